// Every command of the main window's menu bar and button bar, chosen in turn
// on a fresh installation: only the commands whose modules are named below
// as not built yet tell the user that their screen is not available.
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "gui/protect.h"
#include "gui/resources.h"
#include "gui/responder.h"
#include "gui/window.h"
#include "gui/xbase_bridge.h"
#include "gui_test.h"
#include "host/paths.h"
#include "install.h"
#include "modules.h"
#include "program_test.h"
#include "render/preview.h"
#include "scripts/channel.h"
#include "shell/globals.h"
#include "shell/infoscreens.h"
#include "shell/mainwin.h"
#include "shell/startup.h"
#include "xb/lib.h"
#include "xb/lib_areas.h"
#include "xb/runtime.h"

namespace {

namespace fs = std::filesystem;

// Answers every box, chooser and dialog as a user who closes it at once,
// and remembers what was asked.
class CloseEverything : public kit::Responder {
 public:
  kit::ModalAnswer respond(const kit::ModalRequest& r) override {
    seen.push_back(r.title + " | " + r.text);
    return kit::ModalAnswer::cancel();
  }
  void leftOpen(const kit::ModalRequest&) override {}
  std::vector<QString> seen;
};

// The routine names scripts and data files know the main window's screens
// by. The menu and the bar must reach the screens without them.
const char* const kScreenRoutines[] = {
    "MICALENDAR", "CALENDDIAN", "DATOSBASEDEC",   "DATOSBASEPRED", "DATOSBASEVEHI", "PARAMETRIZA",
    "AUTOMANTEN", "SELEBACRES", "PRODDORNAVEL",   "SOPORTE",       "MAKEVKFTE",     "EDITRPO",
    "CALCULDIGVERIF", "IMPORFICH2006", "OTROSPRODU", "DERECHOSAUT", "CHECHAPRIMVEZ",
};

class CommandsTest : public ProgramTest {
 protected:
  CommandsTest() : ProgramTest("app_commands") {}
  void SetUp() override {
    ProgramTest::SetUp();
    previous = kit::setResponder(&answers);
  }
  void TearDown() override {
    kit::setResponder(previous);
    ProgramTest::TearDown();
  }

  // Each routine of the screens replaced by one that only notes its call.
  void trapScreenRoutines() {
    for (const char* name : kScreenRoutines)
      rt.functions().add(name, [this, n = std::string(name)](xb::Runtime&, xb::Args&) {
        calledByName.push_back(n);
        return xb::Value();
      });
  }

  CloseEverything answers;
  kit::Responder* previous = nullptr;
  std::vector<std::string> calledByName;
};

TEST_F(CommandsTest, NoCommandSaysItsScreenIsNotAvailable) {
  trapScreenRoutines();
  kit::TMdiFrame* frame = shell::buildMainWindow(rt);
  std::vector<const shell::Command*> commands;
  for (const shell::Command& c : shell::barCommands()) commands.push_back(&c);
  for (const shell::MenuCommands& m : shell::menuCommands())
    for (const shell::Command& c : m.items) commands.push_back(&c);
  for (const shell::Command& c : shell::supportCommands()) commands.push_back(&c);

  std::set<std::string> unwired;
  int ran = 0;
  for (const shell::Command* c : commands) {
    if (c->kind == shell::CommandKind::Screen && !(c->screen && shell::mainWindowHooks(rt).*(c->screen)))
      unwired.insert(c->caption);
    // The support button's pop-up runs its own menu loop; its two items are
    // walked through supportCommands().
    if (c->kind == shell::CommandKind::SupportMenu) {
      ++ran;
      continue;
    }
    kit::TBtnBmp* button = nullptr;
    for (kit::TBtnBmp* b : frame->oBar()->aControls())
      if (b->cBitmap() == c->bitmap) button = b;
    answers.seen.clear();
    kit::protectedCall("command", [&] { shell::runCommand(rt, *c, frame, button); });
    ++ran;
    bool notice = false;
    for (const QString& s : answers.seen) notice |= s.contains(QStringLiteral("no está disponible"));
    EXPECT_FALSE(notice) << c->caption;
    frame->CloseAll();
    rt.evalText("DBCLOSEALL()");
  }
  EXPECT_EQ(ran, static_cast<int>(commands.size()));
  EXPECT_EQ(unwired, std::set<std::string>{});
  EXPECT_EQ(calledByName, std::vector<std::string>{});
  delete frame;
}

// The user clicks a button of the bar, and opens a menu with the mouse and
// chooses its item with the keys: the screens open though their routine
// names lead nowhere.
TEST_F(CommandsTest, MenuAndBarReachTheirScreensWithoutTheRoutineNames) {
  trapScreenRoutines();
  kit::TMdiFrame* frame = shell::buildMainWindow(rt);
  frame->resize(1024, 700);
  frame->show();
  QApplication::processEvents();

  kit::TBtnBmp* calendar = nullptr;
  for (kit::TBtnBmp* b : frame->oBar()->aControls())
    if (b->toolTip() == QString::fromUtf8("Calendario Tributario")) calendar = b;
  ASSERT_NE(calendar, nullptr);
  QTest::mouseClick(calendar, Qt::LeftButton, {}, calendar->rect().center());
  ASSERT_FALSE(answers.seen.empty());
  EXPECT_TRUE(answers.seen.front().startsWith(QString::fromUtf8(shell::kCalendarTitle)))
      << answers.seen.front().toStdString();

  QMenu* menu = nullptr;
  QAction* item =
      kit::test::openMenuItem(frame->menuBar(), "&Parametrización", "&Cálculo del Dígito de Verificación", &menu);
  ASSERT_TRUE(item);
  // Down to the item, then Enter.
  answers.seen.clear();
  while (menu->activeAction() != item) QTest::keyClick(menu, Qt::Key_Down);
  QTest::keyClick(menu, Qt::Key_Return);
  for (int i = 0; i < 100 && answers.seen.empty(); ++i) QTest::qWait(10);
  ASSERT_FALSE(answers.seen.empty());
  EXPECT_TRUE(answers.seen.front().startsWith(QString::fromUtf8("Dígito de Verificación")))
      << answers.seen.front().toStdString();

  EXPECT_EQ(calledByName, std::vector<std::string>{});
  frame->CloseAll();
  rt.evalText("DBCLOSEALL()");
  delete frame;
}

TEST_F(CommandsTest, ThePrinterAndScriptCommandsOpenTheirScreens) {
  kit::TMdiFrame* frame = shell::buildMainWindow(rt);
  const struct {
    const char* menu;
    const char* item;
    const char* seen;  // title of the first window the screen opens
  } cases[] = {
      {"&Parametrización", "&Impresora", "Configuración Impresora"},
      {"&Parametrización", "&Manejador de Informes/Procesos", "Precaución"},
      {"&Parametrización", "&Edición de Informes/Procesos", "Seleccione un Informe"},
  };
  for (const auto& c : cases) {
    const shell::Command* command = nullptr;
    for (const shell::MenuCommands& m : shell::menuCommands())
      for (const shell::Command& item : m.items)
        if (QString::fromUtf8(item.caption) == QString::fromUtf8(c.item)) command = &item;
    ASSERT_NE(command, nullptr) << c.item;
    answers.seen.clear();
    kit::protectedCall("command", [&] { shell::runCommand(rt, *command, frame, nullptr); });
    ASSERT_FALSE(answers.seen.empty()) << c.item;
    EXPECT_TRUE(answers.seen.front().startsWith(QString::fromUtf8(c.seen)))
        << c.item << " " << answers.seen.front().toStdString();
    frame->CloseAll();
  }
  delete frame;
}

// The start-up steps that live above the shell are wired in: the print
// preview becomes a window of its own, and this workstation's print files
// of the last run go when the program-wide variables are made.
TEST_F(CommandsTest, StartUpReachesThePreviewAndTheLastRunsPrintFiles) {
  render::setMultiPreview(true);
  shell::applyGlobalSettings(rt);
  EXPECT_FALSE(render::setMultiPreview()) << "the preview is not a child of the frame";

  const fs::path temp = folder / "DRNIMP11" / "TEMP";
  fs::create_directories(temp);
  std::ofstream(temp / "AI000001.txt") << "informe";
  const auto list = host::resolve(scripts::ownListPath(rt));
  ASSERT_TRUE(list);
  std::ofstream(*list, std::ios::binary) << "AI000001.txt\r\n";
  shell::createProgramWideVariables(rt);
  EXPECT_FALSE(fs::exists(temp / "AI000001.txt"));
  shell::endProgram(rt);
}

}  // namespace
