// The script runner: EJECUTAR runs a print or report script line by line
// while the calling screen stays open, so the script sees the caller's
// tables, the current record, its private variables and every program-wide
// one.
//
// A script is a text of lines separated by CR LF (a lone CR or LF belongs to
// its line; the text after the last CR LF is the last line). It is looked
// for, by its normalised name (trimmed, upper case, a "." appended when it
// has none):
//   1. among the scripts already kept in memory (see below);
//   2. as the file FORMS\<name>, or <name> in the program folder when the
//      name holds ".VK" (the header scripts VKHEADER.VK and VKCABEZA.VK);
//   3. in the script store: vkFuente.dbf (NOMBRE C12, BEGIN, LENGTH) with
//      its index VKFUENTE.CDX on "nombre", made when missing, and the texts
//      back to back in vkFuente.dbt.
// Nothing found, or an empty text, ends the run silently.
//
// Kept lines: empty and blank lines and lines whose first characters after
// leading blanks are "//" are dropped. The lines of a script whose name
// qualifies are kept for the rest of the program in a program-wide variable
// "V" + the normalised name, so each script has its own; a name qualifies
// when an entry of the program-wide array _FORM begins with the first three
// characters of the name (names with an extension never qualify).
//
// Running (each line in its own protected frame, through xb::LineRun, which
// declares the run's privates G_REP, _EXIT and A_P):
//   line holds ":="             evaluated (unless it starts with "["), no output
//   line starts with "["        its own text is the value, not evaluated
//   otherwise                   evaluated; G_REP := the value
// then, by the value: an array is listed in a message box and a text,
// number or date is written by the line output, both only while the
// printer, console or alternate output is on; a code block runs once per
// record of the current work area. A line that sets _EXIT to .T. is the
// last one. oApEjec:nLinEjec counts the kept line being run.
//
// Scripts come from the shared installation folder, so their lines run
// confined (host/confine.h): every file they create, write or erase lies
// under the program folder, and no outside program starts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xb {
class Runtime;
class Value;
}  // namespace xb

namespace scripts {

struct ScriptName {
  std::string normalised;     // "VKIMRTJR."
  std::string filePath;       // "FORMS\VKIMRTJR." ("" for the empty name)
  std::string storeKey;       // "VKIMRTJR", as NOMBRE holds it (before padding)
  std::string stem;           // "VKI": first three characters and the one after the dot
  std::string cacheVariable;  // "VVKIMRTJR."
};
ScriptName nameScript(std::string_view name);

// True when an entry of form (the _FORM list), upper-cased, begins with stem.
bool stemQualifies(const std::string& stem, const std::vector<std::string>& form);

// The kept lines of a script text, in order.
std::vector<std::string> keptLines(std::string_view text);

// The text stored under key in the script store of the program folder;
// nothing when the key is not there. Creates VKFUENTE.CDX when it is
// missing (retrying with a short pause while another workstation holds the
// table) and waits, after a message, while the table cannot be opened
// shared. The text is read while the table is open, so a rewrite of the
// store (which holds it exclusively) never changes it in between. Errors of
// a missing table go to the error handler.
std::optional<std::string> readFromStore(xb::Runtime& rt, const std::string& key);

// EJECUTAR(cName, [cText]): cText replaces the text read from the store.
// False when no text was found (nothing ran); EJECUTAR itself says nothing.
bool runScript(xb::Runtime& rt, std::string_view name, const std::optional<std::string>& text = std::nullopt);

// A form's print button: its print script run, or, when that script is
// found nowhere, the user told so.
void runFormPrint(xb::Runtime& rt, std::string_view name);

// EJECUTAR.
void registerRunner(xb::Runtime& rt);

}  // namespace scripts
