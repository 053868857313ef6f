// Entry point of the program. The program folder is the current folder.
#include <QApplication>
#include <QScreen>

#include <cstdlib>
#include <memory>
#include <string>

#include "base/program_runtime.h"
#include "gui/services.h"
#include "gui/xbase_bridge.h"
#include "modules.h"
#include "host/codepage.h"
#include "host/paths.h"
#include "host/services.h"
#include "shell/programs.h"
#include "shell/startup.h"
#include "ui/errors.h"
#include "xb/runtime.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  kit::useSpanishQtTexts();

  // The program folder is the current one; drive C: of the workstation,
  // where its own vkDrn.INI may lie, comes from the environment.
  host::PathConfig folders;
  if (const char* c = std::getenv("DRN_DRIVE_C"); c && *c) folders.cFolder = std::filesystem::path(c);
  host::PathScope paths(std::move(folders));
  // Calculator, editor and help viewer, and the internet check, as the
  // workstation file sets them.
  shell::configureOutsidePrograms();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect g = screen->geometry();
    host::services().setScreenSize({g.width(), g.height()});
  }

  xb::Runtime rt;
  const std::unique_ptr<xb::DbfAreas> areas = base::startRuntime(rt);
  registerProgramModules(rt);

  // A Quit inside any window's handler ends every event loop, so the main
  // window's loop returns and the program ends through its exit procedure.
  kit::RuntimeBinding binding(rt, [] { QCoreApplication::exit(0); });
  // The run-time error handler is in place before anything else runs.
  ui::installErrorHandler(rt);

  const std::string argument = argc > 1 ? host::fromUtf8(argv[1]) : std::string();
  return shell::runProgram(rt, argument);
}
