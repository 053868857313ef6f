// The function tables of the program's modules, registered by name.
#include "modules.h"

#include "backup/dialogs.h"
#include "declarants/checkdigit.h"
#include "declarants/module.h"
#include "declarants/prevyear.h"
#include "declarants/window.h"
#include "import/import.h"
#include "engine/engine.h"
#include "ica/ica.h"
#include "income/income.h"
#include "national/national.h"
#include "property_vehicle/records.h"
#include "property_vehicle/tax_forms.h"
#include "render/leame.h"
#include "render/preview.h"
#include "reports/manager.h"
#include "reports/runtime.h"
#include "reports/tools.h"
#include "scripts/channel.h"
#include "scripts/runner.h"
#include "shell/hooks.h"
#include "shell/infoscreens.h"
#include "shell/mainwin.h"
#include "shell/printer_settings.h"
#include "shell/startup.h"
#include "ui/calendar.h"
#include "ui/errors.h"
#include "ui/meter_dialog.h"
#include "ui/record.h"
#include "ui/wait.h"

void registerProgramModules(xb::Runtime& rt) {
  ui::registerRecord(rt);
  ui::registerErrors(rt);
  ui::registerMeter(rt);
  ui::registerCalendar(rt);
  shell::registerShellStartup(rt);
  shell::registerMainWindow(rt);
  shell::registerPrinterSettings(rt);
  backup::registerBackup(rt);
  shell::registerInfoScreens(rt);
  declarants::registerDeclarants(rt);
  forms::registerEngine(rt);
  forms::registerIncomeForms(rt);
  forms::registerNationalForms(rt);
  forms::registerIcaForms(rt);
  propveh::registerRecords(rt);
  propveh::registerTaxForms(rt);
  imp::registerImport(rt);
  ui::registerWait(rt);
  scripts::registerRunner(rt);
  forms::setPrintScript(rt, [](xb::Runtime& rt, const std::string& script) { scripts::runFormPrint(rt, script); });
  // What the start-up reaches in the modules above the shell.
  shell::StartupHooks& startup = shell::startupHooks(rt);
  startup.multiPreview = [](bool mdi) { render::setMultiPreview(mdi); };
  startup.erasePrintFiles = [](xb::Runtime& rt) { scripts::deleteOwnPrintFiles(rt); };
  // The screens the main window's menu and bar open above the shell.
  shell::MainWindowHooks& screens = shell::mainWindowHooks(rt);
  screens.declarants = declarants::openDeclarantsWindow;
  screens.propertyRecords = [](xb::Runtime& rt) { propveh::openWindow(rt, propveh::Subject::Property); };
  screens.vehicleRecords = [](xb::Runtime& rt) { propveh::openWindow(rt, propveh::Subject::Vehicle); };
  screens.backup = backup::selectBackupRestore;
  screens.reportManager = [](xb::Runtime& rt) { reports::storeManager(rt); };
  screens.reportEditor = [](xb::Runtime& rt) { reports::editScript(rt); };
  screens.checkDigit = declarants::showCheckDigitCalculator;
  screens.previousYearImport = declarants::importPreviousYear;
  scripts::registerChannel(rt);
  render::registerRenderFunctions(rt);
  render::registerPreview(rt);
  reports::registerStoreManager(rt);
  reports::registerReportRuntime(rt);
  reports::registerReportTools(rt);
}
