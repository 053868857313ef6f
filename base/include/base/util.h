// Small routines the whole program and the print scripts call by name: the
// older network-aware opener and locks that wait a few seconds before asking
// the user, the yes/no question and the notice, the two-tone bell, loops and
// expressions given as texts, named values and the DOS code-page display
// rule.
//
// Every routine is registered under its xBase name by registerUtil(); the
// C++ functions below are the same routines for callers in C++.
//
// State kept for the whole run (the last file name given to NETUSE, the wait
// time of ACCIONRED, the alias counter of GETNEWALIAS and the store of
// ESTATICA) lives with the runtime (Runtime::extension), one set per runtime.
//
// Waiting: ACCIONRED polls every half second on host::services()' clock and
// sleep; a key press ends the current half-second wait early (see
// setKeyCheck). Sounds go through host::services() too.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "xb/runtime.h"
#include "xb/value.h"

namespace base {

// Registers every routine of this module (and of the older table layer)
// under its name: NETUSE ACCIONRED WAITRED APPENDLOCK LOCKR LOCKF DBUSE AREG
// INDEXAT INDEXAU CHECKALIAS CHECKUSEAREA GETNEWALIAS VACIO DBAPPSDF DECIS
// PARE VKBELL CICLO EVALUA DIV_ZERO ESTATICA PUBLICA OEMTOANSI.
void registerUtil(xb::Runtime& rt);

// --- questions, notices, sounds -------------------------------------------

// "S" for the first button ("   &Si   "), "N" for the second or a closed box.
std::string decis(const std::string& question);
// A one-button notice titled "Atención.....!!!".
void pare(const std::string& message);
// Two tones, 125 Hz then 300 Hz, one clock tick (55 ms) each.
void vkBell();

// --- expressions and named values ------------------------------------------

// True for an empty text, else the expression's value.
xb::Value evalua(xb::Runtime& rt, const std::string& expression);
// While condition is true, evaluates statement.
void ciclo(xb::Runtime& rt, const std::string& statement, const std::string& condition);
// a / b, or 0 when b is 0.
double divZero(double a, double b);
// The value stored under name before the call (NIL for a new name); stores
// value when given (a new name is stored even without one).
xb::Value estatica(xb::Runtime& rt, std::string_view name, const xb::Value* value);
// Creates or reuses the program-wide variable and assigns it.
void publica(xb::Runtime& rt, std::string_view name, xb::Value value);

// The text converted from code page 850 when it holds a byte 0x81..0xA8,
// else unchanged.
std::string oemToAnsi(std::string_view text);

// --- older table layer -----------------------------------------------------

// Runs action until it succeeds: for the wait time (WAITRED) every half
// second, then asks " Reintentar " / " Cancelar " and starts again on retry.
// False when the user cancels (never when noCancel).
bool accionRed(xb::Runtime& rt, const std::function<bool()>& action, const std::string& what, bool noCancel = false);

// Seconds ACCIONRED keeps trying before it asks (3 at start).
int waitRed(xb::Runtime& rt);
void setWaitRed(xb::Runtime& rt, int seconds);

struct NetUseOptions {
  bool shared = true;
  bool newArea = true;
  bool readOnly = false;
  bool noCancel = false;
};
// Opens file under alias, retrying while another workstation holds it.
// False when the user gave up, or when the open failed for another reason
// (that failure went to the error handler).
bool netUse(xb::Runtime& rt, const std::string& file, const std::string& alias, const NetUseOptions& options = {});

// The alias report: heading (a CR LF follows it), then "Area #: " and the
// area number in ten places, " - " and the alias, for every open area 1..20.
void checkAlias(xb::Runtime& rt, const std::string& heading);

// cPrefix followed by the next number of the run's alias counter ("T0001").
std::string getNewAlias(xb::Runtime& rt, const std::string& prefix);

// Appends one record per CR LF line of the fixed-width text file to the
// current table; fields take consecutive slices of their length.
void dbAppSdf(xb::Runtime& rt, const std::string& file);

// Whether the user pressed a key since the last call. The default is the
// kit's keyPressed (pending window messages go through meanwhile); tests
// install their own. Returns the previous check.
using KeyCheck = std::function<bool()>;
KeyCheck setKeyCheck(KeyCheck check);

}  // namespace base
