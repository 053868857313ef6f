// Running expression lines one by one, the way print scripts run, and the
// canonical one-line rendering of a result. The xbrun tool and the tests'
// oracle tables both go through here.
//
// Rendering (type letter, a tab, the value's text):
//   C  "text"     (M for a memo field's text) bytes outside 0x20..0x7E, '"' and '\' written \xNN (upper-case hex)
//   N  Str(n)     as Str() with one argument gives it, leading blanks kept
//   D  yyyymmdd   DToS; eight blanks for the empty date
//   L  .T. / .F.
//   U  NIL
//   A, B, O       the letter alone
//   E  <general code> <description>     an error that ended the line
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "xb/error.h"
#include "xb/runtime.h"
#include "xb/value.h"

namespace xb {

std::string quoteText(std::string_view bytes);
std::string renderValue(const Value& v);
std::string renderError(const Error& e);

// The settings the program's start-up makes: dates "dd-mm-yyyy", century
// on, epoch 1950, exact off, deleted on, shared opening, console and printer
// output off.
void applyStartupSettings(Runtime& rt);

// Runs lines as one run: opens a frame with the private run variables G_REP
// (the line, then its value), _EXIT (.F.; a line that sets it .T. ends the
// run) and A_P (the area current at the start, selected again at the end).
// Variables that lines create live until the LineRun ends.
class LineRun {
 public:
  explicit LineRun(Runtime& rt);
  ~LineRun();

  // One line:
  //   blank, or "//" first after leading blanks   nothing (nullopt)
  //   contains ":="                               evaluated unless it starts
  //                                               with "["; nothing printed
  //   starts with "["                             the text itself, unevaluated
  //   anything else                               evaluated and rendered; a
  //                                               code block is also run once
  //                                               per record of the current
  //                                               area (DbEval), when one is
  //                                               in use
  // An error (or a Break) that leaves the line renders as "E\t..."; the run
  // goes on. Any other C++ exception is first raised as a runtime error
  // (foreignError in runtime.h) so the handler sees it. QuitException
  // passes through.
  std::optional<std::string> run(std::string_view line);
  // True once a line has set _EXIT to .T.
  bool exited();
  int lineNumber() const { return line_; }

 private:
  void runForEachRecord(const Value& block);
  // The run variable of that name as the line sees it, found again only
  // when variables were created or dropped; null when none is visible.
  Value* runVariable(const char* name, Value*& cached, std::uint64_t& version);
  void setLineText(std::string_view line);
  Value evaluate(std::string_view line, bool assignment);
  Runtime& rt_;
  Frame frame_;
  int line_ = 0;
  // The line evaluated last: its text, compiled form and whether it assigns.
  std::string lastText_;
  ExprRef last_;
  bool lastAssignment_ = false;
  Value* lineVar_ = nullptr;
  std::uint64_t lineVarVersion_ = 0;
  Value* exitVar_ = nullptr;
  std::uint64_t exitVarVersion_ = 0;
};

}  // namespace xb
