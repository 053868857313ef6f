// The run-time error handler: trace file, quiet cases, the error table and
// the end path. The report is built in errors_report.cpp, the windows in
// errors_dialog.cpp.
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "gui/services.h"
#include "host/codepage.h"
#include "host/file.h"
#include "host/paths.h"
#include "host/services.h"
#include "ui/errors.h"
#include "xb/lib.h"
#include "xb/lib_areas.h"
#include "xb/registry.h"
#include "xb/areas.h"
#include "base/notice.h"

namespace ui {

using xb::Value;

namespace {

constexpr const char* kEol = "\r\n";
constexpr const char* kTraceFile = "trace.log";
constexpr const char* kErrorAlias = "Error";
constexpr const char* kErrorTag = "Err_DDHH";
constexpr const char* kErrorKey = "( DtoS( Fecha ) + Hora )";
// The third nested call of handleError, counted by the depth guard, ends the program.
constexpr int kEndNesting = 3;  // an error this deep inside the handler ends the program

// One instance per runtime, got through rt.extension.
struct HandlerState {
  int depth = 0;
  // When unset, the Qt event loop level of the current thread decides.
  std::optional<bool> mainLoopRunning;
  ScriptErrorScope* script = nullptr;  // the innermost script run
  bool scriptFailed = false;           // for the outermost run and all inside it
  // Run by endProgram after the tables are closed.
  std::function<void(xb::Runtime&)> final;
};

HandlerState& state(xb::Runtime& rt) { return rt.extension<HandlerState>(); }

// The default hook exits the process; setProgramEndHook can replace it.
ProgramEndHook& endHook() {
  static ProgramEndHook hook = [](int code) { std::exit(code); };
  return hook;
}

// Pads to two digits: 7 gives "07".
std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

struct Stamp {
  std::int32_t julian = 0;
  std::string date;  // dd-mm-yyyy
  std::string time;  // hh:mm:ss
};

Stamp now() {
  host::DateTime t = host::services().localNow();
  Stamp s;
  s.julian = xb::julianFromYmd(t.year, t.month, t.day);
  s.date = two(t.day) + "-" + two(t.month) + "-" + std::to_string(t.year);
  s.time = two(t.hour) + ":" + two(t.minute) + ":" + two(t.second);
  return s;
}

// The routine that raised the error: the innermost named frame.
const xb::FrameInfo* raisingFrame(xb::Runtime& rt) {
  // Searches from the innermost frame outwards, skipping frames with no name.
  const auto& frames = rt.frames();
  for (auto it = frames.rbegin(); it != frames.rend(); ++it)
    if (!it->name.empty()) return &*it;
  return nullptr;
}

// One entry per error: a header naming the raising routine and its line,
// then the operation, the description and the line as typed values.
void trace(xb::Runtime& rt, const xb::Error& err) {
  // No trace is written when the trace file's path cannot be resolved.
  auto path = host::resolve(kTraceFile);
  if (!path) return;
  const xb::FrameInfo* f = raisingFrame(rt);
  const int line = f ? f->line : 0;
  // Falls back to the generic text for the error's code when the error has no description.
  std::string description =
      err.description.empty() ? std::string(xb::genCodeDescription(err.genCode)) : err.description;
  Stamp s = now();
  std::string entry = s.date + " " + s.time + " ERRORDIALOG <- " + (f ? f->name : std::string("MAIN")) + "(" +
                      std::to_string(line) + ")" + kEol;
  entry += "Type: C >>>" + err.operation + "<<<" + kEol;
  entry += "Type: C >>>" + description + "<<<" + kEol;
  entry += "Type: N >>>" + std::to_string(line) + "<<<" + kEol;
  host::File file;
  // OpenAlways creates the file when missing; writing at the current size appends the entry.
  if (!file.open(*path, host::Access::ReadWrite, host::Share::Shared, host::Disposition::OpenAlways)) return;
  auto size = file.size();
  // When the size cannot be read, nothing is written.
  if (size) (void)file.write(*size, entry.data(), entry.size());
  (void)file.close();
}

bool isQuietNetworkCase(const xb::Error& err) {
  if (!err.canDefault) return false;
  // Open errors count only with OS codes 32 or 5, and only when the error allows a default result.
  if (err.genCode == xb::kErrOpen) return err.osCode == 32 || err.osCode == 5;
  return err.genCode == xb::kErrAppendLock;
}

bool mainLoopRunning(xb::Runtime& rt) {
  // An explicit setLainLoopRunning value wins over the thread check.
  if (auto set = state(rt).mainLoopRunning) return *set;
  return QThread::currentThread()->loopLevel() > 0;
}

[[noreturn]] void endProgram(xb::Runtime& rt) {
  constexpr int kExitCode = 1;
  try {
    // Tables are committed and closed before the FINAL callback runs; a break from either step is
    // swallowed.
    finalCleanup(rt);
  } catch (const xb::BreakException&) {
  }
  if (const auto& final = state(rt).final) {
    try {
      xb::nativeBoundary(rt, "FINAL", [&] {
        final(rt);
        return Value();
      });
    } catch (const xb::BreakException&) {
      // The program ends all the same.
    }
  }
  // If the hook returns, QuitException with code 1 carries the end up the stack instead.
  if (endHook()) endHook()(kExitCode);
  throw xb::QuitException{kExitCode};
}

// The folder of the error table; the program folder when "Error" cannot be made.
std::filesystem::path errorFolder() {
  // A name that cannot be resolved falls back to the program folder at once, with no alert.
  auto folder = host::resolve("Error");
  if (!folder) return host::programFolder();
  std::error_code ec;
  if (std::filesystem::is_directory(*folder, ec)) return *folder;
  if (std::filesystem::create_directory(*folder, ec)) return *folder;
  const std::string shown = host::fileNameToRuntime(folder->string());
  kit::ALERT("NO se pudo crear " + shown + kEol + host::cp1252("se usará el directorio ") +
             shown.substr(0, shown.size() > 6 ? shown.size() - 6 : 0));
  return host::programFolder();
}

std::filesystem::path findFile(const std::filesystem::path& folder, const std::string& name) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    std::string n = e.path().filename().string();
    // Names are matched in upper case, so an existing file of any case is reused; with no match
    // the name is joined to the folder as given.
    if (xb::upperName(n) == xb::upperName(name)) return e.path();
  }
  return folder / name;
}

bool createErrorTable(xb::DbfAreas& areas, const std::string& path) {
  std::error_code ec;
  // A missing table is created with date, time, 50-character error and memo fields.
  if (!std::filesystem::exists(path, ec)) {
    const dbf::Structure structure = {
        {"FECHA", 'D', 8, 0}, {"HORA", 'C', 8, 0}, {"ERROR", 'C', 50, 0}, {"TEXTO", 'M', 10, 0}};
    if (!dbf::Table::create(path, structure)) return false;
  }
  // The index is built only when its file is absent: the table is opened exclusively under a
  // temporary alias, given a descending tag on date plus time, and closed again.
  if (std::filesystem::exists(dbf::indexPathFor(path), ec)) return true;
  dbf::Workspace& ws = areas.workspace();
  dbf::UseOptions opt;
  opt.alias = "ERRORNEW";
  opt.exclusive = true;
  opt.openStructuralIndex = false;
  int area = 0;
  dbf::Status opened = ws.use(path, opt, &area);
  // The area layout is reported after every open and close so the runtime's view of areas stays
  // current.
  areas.layoutChanged();
  if (!opened) return false;
  dbf::TagOptions tag;
  tag.name = kErrorTag;
  tag.keyText = kErrorKey;
  tag.descending = true;
  bool ok = static_cast<bool>(ws.area(area)->createTag(std::move(tag)));
  (void)ws.close(area);
  areas.layoutChanged();
  return ok;
}

}  // namespace

ScriptErrorScope::ScriptErrorScope(xb::Runtime& rt, std::string script)
    : rt_(rt), script_(std::move(script)), outer_(state(rt).script) {
  HandlerState& st = state(rt_);
  if (!outer_) st.scriptFailed = false;
  st.script = this;
}

ScriptErrorScope::~ScriptErrorScope() {
  HandlerState& st = state(rt_);
  st.script = outer_;
  if (!outer_) st.scriptFailed = false;
}

// Reports a failure anywhere in the outermost run, not only in this scope.
bool ScriptErrorScope::failed() const { return state(rt_).scriptFailed; }

void setProgramFinal(xb::Runtime& rt, std::function<void(xb::Runtime&)> final) { state(rt).final = std::move(final); }

ProgramEndHook setProgramEndHook(ProgramEndHook hook) {
  ProgramEndHook old = std::move(endHook());
  // A null hook restores the default exit; the previous hook is returned so a caller can put it
  // back.
  endHook() = hook ? std::move(hook) : [](int code) { std::exit(code); };
  return old;
}

void setMainLoopRunning(xb::Runtime& rt, bool running) { state(rt).mainLoopRunning = running; }

bool openErrorTable(xb::Runtime& rt) {
  xb::DbfAreas* areas = xb::dbfAreas(rt);
  if (!areas) return false;
  dbf::Workspace& ws = areas->workspace();
  // A table already open under the alias is reused as it is.
  if (ws.area(std::string_view(kErrorAlias))) return true;
  const std::string path = findFile(errorFolder(), "Error.Dbf").string();
  xb::KeepArea keep(areas);
  if (!createErrorTable(*areas, path)) return false;
  dbf::UseOptions opt;
  opt.alias = kErrorAlias;
  opt.exclusive = false;
  // The bag is added once the area is in place, so its key finds the fields.
  opt.openStructuralIndex = false;
  int area = 0;
  dbf::Status st = ws.use(path, opt, &area);
  areas->layoutChanged();
  if (!st) return false;
  dbf::WorkArea* a = ws.area(area);
  // If the index bag or its tag cannot be set, the area is closed again so no table is left open
  // without its order.
  if (!a->addBag(dbf::indexPathFor(path)) || !a->setOrder(std::string_view(kErrorTag))) {
    (void)ws.close(area);
    areas->layoutChanged();
    return false;
  }
  return true;
}

bool logError(xb::Runtime& rt, const std::string& date, const std::string& time, const std::string& messageLine,
              const std::string& report) {
  xb::DbfAreas* areas = xb::dbfAreas(rt);
  if (!areas) return false;
  dbf::Workspace& ws = areas->workspace();
  // Remembered so the table is closed afterwards only if this call opened it.
  const bool wasOpen = ws.area(std::string_view(kErrorAlias)) != nullptr;
  bool ok = false;
  try {
    if (!openErrorTable(rt)) return false;
    dbf::WorkArea* a = ws.area(std::string_view(kErrorAlias));
    // Turns dd-mm-yyyy into yyyymmdd for dateFromDtos by taking the year, month and day pieces.
    std::int32_t julian = xb::dateFromDtos(date.substr(6, 4) + date.substr(3, 2) + date.substr(0, 2));
    // The steps stop at the first failure; the message line is cut to the 50 characters of the
    // ERROR field.
    ok = a->appendBlank() && a->putDate(a->fieldIndex("FECHA"), julian) && a->putString(a->fieldIndex("HORA"), time) &&
         a->putString(a->fieldIndex("ERROR"), messageLine.substr(0, 50)) &&
         a->putMemo(a->fieldIndex("TEXTO"), report) && a->commit();
    (void)a->unlockRecord(a->recno());
  } catch (const xb::BreakException&) {
    ok = false;
  }
  if (!wasOpen) {
    if (dbf::WorkArea* a = ws.area(std::string_view(kErrorAlias))) (void)ws.close(a->number());
    areas->layoutChanged();
  }
  return ok;
}

// Commits and closes every area, then selects area 1.
void finalCleanup(xb::Runtime& rt) {
  xb::DbfAreas* areas = xb::dbfAreas(rt);
  if (!areas) return;
  dbf::Workspace& ws = areas->workspace();
  (void)ws.commitAll();
  (void)ws.closeAll();
  (void)ws.select(1);
  areas->layoutChanged();
}

Value handleError(xb::Runtime& rt, const xb::ErrorRef& err) {
  HandlerState& st = state(rt);
  // Counts nested calls; the destructor lowers the count on every exit, throws included.
  struct Depth {
    int& d;
    explicit Depth(int& x) : d(x) { ++d; }
    ~Depth() { --d; }
  } depth(st.depth);

  // Every error is traced first, even those handled quietly below.
  trace(rt, *err);
  if (st.depth >= kEndNesting) endProgram(rt);
  // Division by zero quietly yields 0.
  if (err->genCode == xb::kErrZeroDiv) return Value::integer(0);
  if (isQuietNetworkCase(*err)) {
    // Sets the network error flag and gives the failing operation false.
    xb::lib::setNetErr(rt, true);
    return Value::logical(false);
  }
  // Busy with another error: only the step that failed is given up.
  if (st.depth > 1) throw xb::BreakException{Value::object(err)};

  Stamp s = now();
  ErrorReport report;
  try {
    // Depth 1 here; an error raised while building the report re-enters at depth 2 and only breaks
    // that step.
    report = errorReport(rt, *err, systemFigures(rt), s.date, s.time);
  } catch (const xb::BreakException&) {
    // A report that cannot be built still leaves the error's name.
    report.text = report.printout = "   Nombre del error: " + errorMessageLine(*err) + kEol;
  }
  // The error is logged before any message or dialog is shown.
  logError(rt, s.date, s.time, errorMessageLine(*err), report.text);

  if (st.script) {
    // A script's error ends the script, never the program: the screen that
    // started it keeps its values.
    st.scriptFailed = true;
    // Names the innermost script and its current line.
    kit::MsgStop(errorMessageLine(*err) + kEol + st.script->script_ + " - Lin.: " + std::to_string(st.script->line_) +
                     kEol + host::cp1252("Se suspende la ejecución del guión."),
                 base::noticeTitle());
    throw xb::BreakException{Value::object(err)};
  }

  const int choice = showErrorDialog(rt, *err, report);
  // Retry is honoured only when the error allows it; Default likewise; any other choice ends the
  // program.
  if (choice == kErrorDialogRetry && err->canRetry) {
    // Start-up cannot go on from a failed step: nothing is there to retry it.
    if (!mainLoopRunning(rt)) endProgram(rt);
    return Value::logical(true);
  }
  if (choice == kErrorDialogDefault && err->canDefault) return Value::logical(false);
  endProgram(rt);
}

void installErrorHandler(xb::Runtime& rt) {
  if (auto path = host::resolve(kTraceFile)) {
    std::error_code ec;
    // An existing trace file is emptied when the handler is installed.
    if (std::filesystem::exists(*path, ec)) {
      host::File file;
      (void)file.open(*path, host::Access::ReadWrite, host::Share::Shared, host::Disposition::CreateAlways);
    }
  }
  rt.setErrorBlock(Value::block(xb::makeNativeBlock([](xb::Runtime& r, std::vector<Value>& args) -> Value {
    // A call with no error argument just returns false.
    xb::ErrorRef err = args.empty() ? nullptr : xb::asError(args[0]);
    if (!err) return Value::logical(false);
    return handleError(r, err);
  })));
}

namespace {

Value fnErrorSys(xb::Runtime& rt, xb::Args&) {
  installErrorHandler(rt);
  return {};
}

Value fnErrorDialog(xb::Runtime& rt, xb::Args& a) {
  // The error comes as the first argument.
  xb::ErrorRef err = xb::asError(a[1]);
  if (!err) a.argError();
  return handleError(rt, err);
}

Value fnAbreError(xb::Runtime& rt, xb::Args&) { return Value::logical(openErrorTable(rt)); }

Value fnShowError(xb::Runtime& rt, xb::Args&) {
  showErrorLog(rt);
  return {};
}

Value fnImpError(xb::Runtime& rt, xb::Args& a) {
  // The text to print is the second argument, empty when omitted.
  printErrorText(rt, a.optText(2, ""));
  return {};
}

Value fnFinal(xb::Runtime& rt, xb::Args&) {
  finalCleanup(rt);
  return Value::logical(true);
}

// The names the runtime's programs call these handlers by.
const xb::FunctionEntry kErrorFunctions[] = {
    {"ERRORSYS", fnErrorSys},    {"ERRORDIALOG", fnErrorDialog}, {"ABREERROR", fnAbreError},
    {"_SHOWERROR", fnShowError}, {"IMPERROR", fnImpError},       {"_FINAL", fnFinal},
};

}  // namespace

void registerErrors(xb::Runtime& rt) { rt.functions().add(kErrorFunctions); }

}  // namespace ui
