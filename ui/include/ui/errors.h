// The program's run-time error handler.
//
// One handler receives every error the runtime raises (installErrorHandler,
// or ERRORSYS by name, before anything else runs). For each error, in order:
//   1. a trace entry in trace.log in the program folder (emptied when the
//      handler is installed, so it holds the current run only);
//   2. quiet cases, answered without report or dialog:
//        zero divisor (code 5)                       -> 0 as the result
//        open error (21) with os code 32 or 5, or
//        append lock failed (40), both defaultable   -> NetErr() set, .F.
//   3. the report (errorReport below) appended to Error\Error.Dbf;
//   4. the error dialog: "Reintentar" answers .T., "Omitir" answers .F.,
//      "Salir" (or closing it) takes the end path. A retry during start-up,
//      before the main window's event loop runs, takes the end path too.
// The end path runs _FINAL, then the program's exit procedure FINAL as the
// shell handed it over (setProgramFinal), then ends the process with exit
// code 1 through the program-end hook. Tables are closed only on that path: an error the user
// retries or skips leaves every open form and table as it was.
//
// Re-entry: an error raised while the handler is busy with another is traced
// and abandons only the step that raised it (Break); an error at the third
// nesting level takes the end path instead of recursing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/error_words.h"
#include "dbf/status.h"
#include "xb/error.h"
#include "xb/runtime.h"

namespace ui {

// While a print or report script runs, an error ends that run instead of
// asking: the handler traces and logs it as always, tells the user with a
// notice naming the error, the script and its line ("Atención....."), and
// abandons the line (Break); the runner then stops the run and every run
// that called it, and the screen that started the script goes on with its
// values, tables and windows as they were. The quiet cases stay quiet.
// The runner opens one scope per run; the outermost one owns the failure.
class ScriptErrorScope {
 public:
  ScriptErrorScope(xb::Runtime& rt, std::string script);
  ~ScriptErrorScope();
  ScriptErrorScope(const ScriptErrorScope&) = delete;
  ScriptErrorScope& operator=(const ScriptErrorScope&) = delete;

  void setLine(int line) { line_ = line; }
  // True once an error ended a line of this run or of one it called.
  bool failed() const;
  // True inside another script's run.
  bool nested() const { return outer_ != nullptr; }

 private:
  friend xb::Value handleError(xb::Runtime& rt, const xb::ErrorRef& err);
  xb::Runtime& rt_;
  std::string script_;
  int line_ = 0;
  ScriptErrorScope* outer_;
};

// Installs the handler as rt's error block and empties trace.log.
void installErrorHandler(xb::Runtime& rt);

// The handler itself (ERRORDIALOG): the value handed back to the raising
// site (0 for a zero divisor, .T. retry, .F. default). Takes the end path
// when the user leaves the program.
xb::Value handleError(xb::Runtime& rt, const xb::ErrorRef& err);

// How the process ends once FINAL has run. The default exits with the code;
// tests replace it. Should the hook return, the handler throws
// xb::QuitException with the code, so the raising site never goes on.
using ProgramEndHook = std::function<void(int exitCode)>;
ProgramEndHook setProgramEndHook(ProgramEndHook hook);

// The program's own last steps (the shell's FINAL), which the handler runs
// before the program ends; the shell, which sits below, hands them over.
void setProgramFinal(xb::Runtime& rt, std::function<void(xb::Runtime&)> final);

// Whether the main window's event loop runs (a retry is then honoured).
// Set by the main window; while never set, a Qt event loop on the stack
// counts as running.
void setMainLoopRunning(xb::Runtime& rt, bool running);

// The one-line name of an error: "Error BASE/1340  División por cero: /",
// "(DOS Error 32) DBFCDX/1001  ...", "Atención ..." for warnings.
std::string errorMessageLine(const xb::Error& err);

// An error's description and a file's problem in the user's words.
using base::fileProblem;
using base::shownDescription;

// Figures about the machine for the report's system and memory sections.
// Tests give fixed ones; systemFigures() reads the real ones.
struct SystemFigures {
  std::string programPath;             // the program file, full path
  unsigned long long programSize = 0;  // bytes
  int fileHandleLimit = 0;
  std::string cpuName;
  unsigned long long freeMemoryKb = 0;
  int freeResourcesPercent = 0;
  std::vector<int> osVersion;          // up to four numbers
  std::vector<std::string> tasks;      // running programs of this user
  unsigned long long stackLimit = 0;   // bytes
  unsigned long long memoryInUse = 0;  // bytes
  unsigned long long memoryPeak = 0;   // bytes
};
SystemFigures systemFigures(xb::Runtime& rt);

// The whole report of one error: application, call, system, variables,
// drivers, open tables, classes and memory sections, CR LF line ends.
// date is "dd-mm-yyyy", time "hh:mm:ss".
struct ErrorReport {
  std::string text;                    // the whole report (Error.Dbf's memo)
  std::string printout;                // application and call sections (Imprimir)
  std::vector<std::string> callLines;  // "   Llamado por NAME(line)", innermost first
};
ErrorReport errorReport(xb::Runtime& rt, const xb::Error& err, const SystemFigures& sys, const std::string& date,
                        const std::string& time);

// ABREERROR: makes Error\Error.Dbf (with its memo and the descending tag
// Err_DDHH) when missing and opens it shared under the alias "Error" unless
// an area of that alias is open. False when it could not be opened.
bool openErrorTable(xb::Runtime& rt);

// Appends one entry to the error table (opened and closed around it). An
// error while logging abandons the rest of it; false then.
bool logError(xb::Runtime& rt, const std::string& date, const std::string& time, const std::string& messageLine,
              const std::string& report);

// _FINAL: commits and closes every table and selects area 1.
void finalCleanup(xb::Runtime& rt);

// The error dialog's results.
inline constexpr int kErrorDialogLeave = 2;  // "Salir", Esc or the close box
inline constexpr int kErrorDialogRetry = 10;
inline constexpr int kErrorDialogDefault = 11;
// Shows the dialog (through the kit's responder) and returns its result.
int showErrorDialog(xb::Runtime& rt, const xb::Error& err, const ErrorReport& report);

// IMPERROR: prints a text through the kit's report object into its preview.
void printErrorText(xb::Runtime& rt, const std::string& text);
// _SHOWERROR: the error-log browser.
void showErrorLog(xb::Runtime& rt);

// ERRORSYS ERRORDIALOG ABREERROR _SHOWERROR IMPERROR _FINAL.
void registerErrors(xb::Runtime& rt);

}  // namespace ui
