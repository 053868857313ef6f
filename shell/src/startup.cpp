#include "shell/startup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

#include "base/catalog.h"
#include "base/maint.h"
#include "base/util.h"
#include "gui/protect.h"
#include "gui/services.h"
#include "gui/text.h"
#include "host/blanks.h"
#include "host/codepage.h"
#include "host/dir.h"
#include "host/file.h"
#include "host/paths.h"
#include "host/services.h"
#include "shell/globals.h"
#include "shell/hooks.h"
#include "shell/mainwin.h"
#include "shell/settings.h"
#include "ui/errors.h"
#include "xb/error.h"
#include "xb/lib.h"
#include "xb/lib_areas.h"
#include "xb/lines.h"
#include "xb/registry.h"
#include "xb/runtime.h"
#include "xb/tables.h"
#include "forms/registry.h"
#include "xb/vars.h"
#include "base/notice.h"

namespace shell {
namespace {

using xb::Value;

// F5 anywhere in the program: the memory report, Ctrl+F5 the alias report.
// The key is taken before any window sees it, as a global key setting is.
class DiagnosticsKey final : public QObject {
 public:
  explicit DiagnosticsKey(xb::Runtime& rt) : QObject(qApp), rt_(rt) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_F5) return false;
    const bool ctrl = k->modifiers().testFlag(Qt::ControlModifier);
    kit::protectedCall("F5", [&] { showMemoryReport(rt_, ctrl); });
    return true;
  }

 private:
  xb::Runtime& rt_;
};

// What the start-up leaves behind for the end of the program.
struct StartState {
  bool claimed = false;
  bool ended = false;
  QPointer<QSocketNotifier> wake;
  QPointer<DiagnosticsKey> keys;
};

StartState& state(xb::Runtime& rt) { return rt.extension<StartState>(); }

// The hooks with the routines of the modules below the shell and its own
// main window in place.
struct WiredHooks : StartupHooks {
  WiredHooks() {
    tableNames = base::publiBases;
    repairTables = base::iniArc;
    mainWindow = runMainWindow;
    aliasReport = base::checkAlias;
  }
};

void makeFolderIfMissing(const char* name) {
  if (host::folderExists(name)) return;
  // A folder that cannot be made shows later, when a table or script in it
  // is used.
  if (auto path = host::resolve(name)) host::makeFolder(*path);
}

bool markerExists() { return host::fileExists(kMarkerFile); }

void eraseMarker() {
  if (auto path = host::resolve(kMarkerFile)) host::eraseFile(*path);
}

bool anyMainTableMissing(xb::Runtime& rt) {
  for (const std::string& var : mainTableVariables(rt)) {
    std::string file = host::rtrimmed(xb::textVariable(rt, var));
    if (file.empty() || !host::fileExists(file)) return true;
  }
  return false;
}

// The single-instance test; false when another instance runs (it has been
// asked to come forward).
bool claimSingleInstance(xb::Runtime& rt) {
  host::Services& s = host::services();
  switch (s.claimInstance([] { bringMainWindowForward(); })) {
    case host::InstanceClaim::AlreadyRunning:
      s.askFirstInstanceToComeForward();  // SHOWAPPLICATION
      return false;
    case host::InstanceClaim::Failed:
      std::fprintf(stderr, "drnimp: the single-instance test could not run\n");
      return true;
    case host::InstanceClaim::First:
      break;
  }
  StartState& st = state(rt);
  st.claimed = true;
  if (qApp && s.instanceWakeHandle() >= 0 && !st.wake) {
    st.wake = new QSocketNotifier(s.instanceWakeHandle(), QSocketNotifier::Read, qApp);
    QObject::connect(st.wake, &QSocketNotifier::activated, qApp,
                     [] { kit::protectedCall("instance", [] { host::services().processInstanceRequests(); }); });
  }
  return true;
}

std::string memoryFigure(xb::Runtime& rt, std::uint64_t bytes) {
  std::vector<Value> args{Value::number(static_cast<double>(bytes)), Value::text("999,999,999,999")};
  Value t = rt.callFunction("TRANSFORM", args);
  std::string s = t.isText() ? t.asText() : std::string();
  std::size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The share of physical memory still free, the nearest thing this system
// has to the free system resources of the old desktop.
int freeResourcesPercent() {
  long total = sysconf(_SC_PHYS_PAGES), avail = sysconf(_SC_AVPHYS_PAGES);
  if (total <= 0 || avail < 0) return 0;
  return static_cast<int>(100.0 * static_cast<double>(avail) / static_cast<double>(total) + 0.5);
}

Value fnInicial(xb::Runtime& rt, xb::Args& a) {
  startProgram(rt, a[1].isText() ? a[1].asText() : std::string());
  return {};
}

Value fnChecaResolucion(xb::Runtime& rt, xb::Args&) {
  storeDesktopSize(rt);
  return {};
}

Value fnShowApplication(xb::Runtime&, xb::Args&) {
  host::services().askFirstInstanceToComeForward();
  return {};
}

Value fnFindWnd(xb::Runtime&, xb::Args& a) {
  QWidget* w = findWindow(a.text(1));
  if (!w) return {};
  return Value::number(static_cast<double>(w->winId()));
}

Value fnCheckMiMemoria(xb::Runtime& rt, xb::Args&) {
  const bool ctrl = qApp && QApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
  showMemoryReport(rt, ctrl);
  return {};
}

Value fnFinal(xb::Runtime& rt, xb::Args&) {
  endProgram(rt);
  return {};
}

const xb::FunctionEntry kStartupFunctions[] = {
    {"INICIAL", fnInicial}, {"CHECARESOLUCION", fnChecaResolucion}, {"SHOWAPPLICATION", fnShowApplication},
    {"FINDWND", fnFindWnd}, {"CHECKMIMEMORIA", fnCheckMiMemoria},   {"FINAL", fnFinal},
};

}  // namespace

StartupHooks& startupHooks(xb::Runtime& rt) { return rt.extension<WiredHooks>(); }

std::vector<std::string> mainTableVariables(xb::Runtime& rt) {
  // The returns kept with their declarant, then the declarants.
  std::vector<std::string> out;
  for (const forms::FormConstants& f : forms::registry(rt).rows())
    if (f.deletedWithSubject()) out.push_back(f.tableVar);
  out.push_back("DATDECLA");
  return out;
}

void applyGlobalSettings(xb::Runtime& rt) {
  // Dates dd-mm-yyyy with the century, epoch 1950, shared opening, deleted
  // records hidden; openers name their index files themselves.
  xb::applyStartupSettings(rt);
  xb::Settings& s = rt.settings();
  s.console = false;
  s.printer = false;
  s.exclusive = false;
  s.deleted = true;
  if (auto* areas = xb::dbfAreas(rt)) areas->syncSettings();

  StartState& st = state(rt);
  if (qApp && !st.keys) {
    st.keys = new DiagnosticsKey(rt);
    qApp->installEventFilter(st.keys);
  }
  // The print preview is a window of its own, not a child of the frame.
  callHook(startupHooks(rt).multiPreview, "SETMULTIPREVIEW", false);
}

void storeDesktopSize(xb::Runtime& rt) {
  host::ScreenSize size = host::services().screenSize();
  rt.declarePublic("oResMon", newRecord({{"nTop", Value::integer(0)},
                                         {"nLeft", Value::integer(0)},
                                         {"nAncho", Value::integer(0)},
                                         {"nAlto", Value::integer(0)}}));
  Value* rec = rt.findVariable("oResMon");
  if (!rec || !rec->isObject()) return;
  const std::pair<const char*, int> members[] = {
      {"_NTOP", 0}, {"_NLEFT", 0}, {"_NANCHO", size.width}, {"_NALTO", size.height}};
  for (const auto& [msg, value] : members) {
    std::vector<Value> args{Value::integer(value)};
    rec->asObject()->send(rt, msg, args);
  }
}

bool loadConversionTable(xb::Runtime& rt) {
  if (!host::fileExists(kCodCharFile)) {
    kit::MsgStop(host::cp1252("Falta archivo [CodChar.dbf] necesario para conversión de Informes"),
                 base::noticeTitle());
    return false;
  }
  Value* codes = rt.findVariable("aCodigos");
  if (!codes || !codes->isArray()) codes = &rt.declarePublic("aCodigos", Value::newArray());

  xb::DbfAreas* areas = xb::dbfAreas(rt);
  const int previous = areas ? areas->currentArea() : 0;
  xb::UseArgs use;
  use.shared = true;
  // A refused open (another workstation holds the file) leaves the caller's
  // table current: nothing is read from it, and it stays open.
  if (xb::useArea(rt, "codchar", use) && xb::selectedArea(rt)) {
    for (xb::goTop(rt); !xb::atEof(rt); xb::skipRecords(rt)) {
      dbf::WorkArea& w = *xb::selectedArea(rt);
      codes->items().push_back(xb::arrayOf({xb::fieldValue(rt, w, "CODCHAR"), xb::fieldValue(rt, w, "TYPE")}));
    }
    xb::closeCurrentArea(rt);
  }
  xb::selectByNumber(rt, previous);
  return true;
}

void startProgram(xb::Runtime& rt, const std::string& cProgram) {
  xb::Frame frame(rt, "INICIAL", {Value::text(cProgram)});
  // 1. Settings, and the argument every routine below may read.
  rt.declarePrivate("cProgram", Value::text(cProgram));
  applyGlobalSettings(rt);
  // 2. The desktop size.
  storeDesktopSize(rt);
  // 3. Program-wide variables (may end the program).
  createProgramWideVariables(rt);
  // 4. The conversion table the report renderer needs.
  if (!loadConversionTable(rt)) return;
  // 5. Table and index names.
  StartupHooks& hooks = startupHooks(rt);
  callHook(hooks.tableNames, "PUBLIBASES", rt);
  // 6. One instance per machine: a second one touches no table.
  if (!claimSingleInstance(rt)) return;
  // 7. A missing main table: create the folder and the tables.
  if (anyMainTableMissing(rt)) {
    makeFolderIfMissing("DATA");
    callHook(hooks.repairTables, "INIARC", rt);
    if (markerExists()) eraseMarker();
  }
  // 8. The marker asks for a repair. When the first erasure failed this
  // repairs a second time, and erases again.
  if (markerExists()) {
    callHook(hooks.repairTables, "INIARC", rt);
    if (markerExists()) eraseMarker();
  }
  // 9. Print scripts.
  makeFolderIfMissing("FORMS");
  // 10. The main window and its event loop.
  callHook(hooks.mainWindow, "INICIA", rt);
}

void endProgram(xb::Runtime& rt) {
  StartState& st = state(rt);
  if (st.ended) return;
  st.ended = true;
  if (qApp) kit::SysRefresh();
  if (auto* areas = xb::dbfAreas(rt)) {
    dbf::Status c = areas->workspace().commitAll();
    dbf::Status x = areas->workspace().closeAll();
    areas->layoutChanged();
    if (!c || !x) std::fprintf(stderr, "drnimp: tables could not all be closed at the end\n");
  }
  xb::lib::closeOutputs(rt);
  delete st.wake.data();
  if (st.keys) {
    if (qApp) qApp->removeEventFilter(st.keys);
    delete st.keys.data();
  }
  if (st.claimed) {
    host::services().releaseInstance();
    st.claimed = false;
  }
}

int runProgram(xb::Runtime& rt, const std::string& cProgram) {
  int code = 0;
  try {
    startProgram(rt, cProgram);
  } catch (const xb::QuitException& q) {
    code = q.exitCode;
  } catch (const xb::BreakException& b) {
    // A Break that no routine caught ends the start-up like a Quit.
    if (auto err = xb::asError(b.value)) std::fprintf(stderr, "drnimp: %s\n", err->summary().c_str());
    code = 1;
  }
  endProgram(rt);
  return code;
}

QWidget* findWindow(std::string_view text) {
  if (!qApp) return nullptr;
  const QString wanted = kit::toQt(text).toUpper();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->windowTitle().toUpper().contains(wanted)) return w;
  }
  return nullptr;
}

void bringMainWindowForward() {
  QWidget* w = findWindow(kMainTitle);
  if (!w) return;
  if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
  w->raise();
  w->activateWindow();
}

void showMemoryReport(xb::Runtime& rt, bool ctrl) {
  if (ctrl) {
    dbf::WorkArea* current = xb::selectedArea(rt);
    callHook(startupHooks(rt).aliasReport, "CHECKALIAS", rt,
             "Alias actual:  " + (current ? current->alias() : std::string()) + "\r\n");
    return;
  }
  host::MemoryUse m = host::services().memoryUse();
  std::string text = "MemUsed: " + memoryFigure(rt, m.inUse) + "\r\n" + "MemMax : " + memoryFigure(rt, m.peak) +
                     "\r\n" + "Resources: " + std::to_string(freeResourcesPercent()) + "%";
  kit::MsgInfo(text);
}

void registerStartup(xb::Runtime& rt) {
  rt.functions().add(kStartupFunctions);
  // An error that ends the program ends it through the same last steps.
  ui::setProgramFinal(rt, endProgram);
}

void registerShellStartup(xb::Runtime& rt) {
  registerStartup(rt);
  registerGlobals(rt);
  registerSettings(rt);
}

}  // namespace shell
