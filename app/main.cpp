// Entry point of the program. The program folder is the current folder.
#include <QApplication>
#include <QScreen>

#include <cstdlib>
#include <string>

#include "host/codepage.h"
#include "host/paths.h"
#include "host/services.h"
#include "shell/startup.h"
#include "xb/lib.h"
#include "xb/lib_areas.h"
#include "xb/runtime.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);

  // Drive C: of the workstation, where its own vkDrn.INI may lie.
  if (const char* c = std::getenv("DRN_DRIVE_C"); c && *c) {
    host::PathConfig config = host::pathConfig();
    config.cFolder = std::filesystem::path(c);
    host::setPathConfig(config);
  }
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect g = screen->geometry();
    host::services().setScreenSize({g.width(), g.height()});
  }

  xb::Runtime rt;
  xb::registerLibrary(rt);
  xb::DbfAreas areas(rt);
  // Function tables of the program's modules.
  shell::registerShellStartup(rt);

  shell::installQuitHook(rt);
  // The run-time error handler, once its module is part of the program;
  // until then the runtime's own behaviour stands.
  if (rt.functions().contains("ERRORSYS")) {
    std::vector<xb::Value> none;
    rt.callFunction("ERRORSYS", none);
  }

  const std::string argument = argc > 1 ? host::fromUtf8(argv[1]) : std::string();
  return shell::runProgram(rt, argument);
}
