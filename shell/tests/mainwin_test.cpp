/*
 * Tests the main window that the shell builds from its menu and bar tables. The tests cover
 * opening it, closing it under scripted modal answers, commands that reach screen hooks or outside
 * programs, window lookup by title, the web label, sliding windows, colour lightening and the help
 * file kept per runtime. The fixture registers the kit and main-window functions on one runtime
 * and configures the calculator and help programs. open() builds and shows the frame without
 * entering its event loop, so each test that uses it ends with closeConfirmed, which answers the
 * exit alert and deletes the frame.
 */
#include "shell/mainwin.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <filesystem>
#include <fstream>

#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/text.h"
#include "gui/window.h"
#include "gui/xbase_bridge.h"
#include "gui_test.h"
#include "shell/startup.h"
#include "ui/alphabmp.h"
#include "xb/registry.h"
#include "xb/runtime.h"
#include "host/codepage.h"

namespace {

using kit::ModalKind;

// Converts UTF-8 literals so that accented captions compare correctly with Qt strings.
QString qt(const char* utf8) { return QString::fromUtf8(utf8); }

class MainWindowTest : public kit::test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    kit::registerKitFunctions(rt.functions());
    shell::registerMainWindow(rt);
    // oWin is declared public so the window can be stored in it, as the first test checks.
    rt.declarePublic("oWin");
    host::ServicesConfig config;
    // Both programs point to a command that does nothing, so starting them needs no real program.
    config.programs["calculadora"] = {"/usr/bin/true"};
    config.programs["ayuda"] = {"/usr/bin/true"};
    services.setConfig(config);
  }

  // Built and shown, without its event loop: the test closes it.
  kit::TMdiFrame* open() {
    kit::TMdiFrame* f = shell::buildMainWindow(rt);
    shell::openMainWindow(rt, f);
    // Processing events lets the frame lay out and show before the test looks at it.
    QApplication::processEvents();
    return f;
  }

  void closeConfirmed(kit::TMdiFrame* f) {
    // Answering 1 makes End return true; the test owns the frame and deletes it.
    modal.on(ModalKind::Alert, "Desea terminar").press(1);
    EXPECT_TRUE(f->End());
    delete f;
  }

  // Puts in the screen's slot a C++ call that records itself.
  void watch(shell::ScreenHook shell::MainWindowHooks::*slot, std::string name) {
    // name is captured by value, so the hook still has it after watch returns.
    shell::mainWindowHooks(rt).*slot = [this, name](xb::Runtime&) { calls.push_back(name); };
  }

  static kit::TBtnBmp* button(kit::TMdiFrame* f, const char* tooltipUtf8) {
    // Looks for an exact tooltip match; a missing button records a non-fatal failure and gives
    // null.
    for (kit::TBtnBmp* b : f->oBar()->aControls())
      if (b->toolTip() == qt(tooltipUtf8)) return b;
    ADD_FAILURE() << "no button " << tooltipUtf8;
    return nullptr;
  }

  static QAction* menuItem(kit::TMdiFrame* f, const char* menuUtf8, const char* itemUtf8) {
    // Searches only the first level of items under each top menu whose caption matches.
    for (QAction* top : f->menuBar()->actions())
      if (top->text() == qt(menuUtf8) && top->menu())
        for (QAction* a : top->menu()->actions())
          if (a->text() == qt(itemUtf8)) return a;
    ADD_FAILURE() << "no menu item " << menuUtf8 << " / " << itemUtf8;
    return nullptr;
  }

  xb::Runtime rt;
  std::vector<std::string> calls;
};

TEST_F(MainWindowTest, IniciaRunsMaximisedUntilTheUserConfirms) {
  // A small logo: opaque red, so the picture shows where it lands.
  QImage logo(20, 10, QImage::Format_ARGB32);
  logo.fill(qRgba(255, 0, 0, 255));
  // Writes the logo as a 32-bit BMP under kLogoFile; it is removed once INICIA returns.
  const auto bytes = ui::encodeBmp32(logo);
  std::ofstream(shell::kLogoFile, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  // Answers are taken in order: the End() call below gets 2 and the window stays open, then the
  // close button's question gets 1.
  modal.on(ModalKind::Alert, "Desea terminar su sesión ?").withTitle("Seleccione su opción").press(2);
  modal.on(ModalKind::Alert, "Desea terminar su sesión ?").press(1);
  bool checked = false;
  // INICIA runs the frame's loop and returns only when the frame closes, so the checks run from a
  // zero-delay timer inside that loop.
  QTimer::singleShot(0, [&] {
    kit::TMdiFrame* f = shell::mainWindow();
    ASSERT_NE(f, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(f->isMaximized());
    EXPECT_EQ(f->windowTitle(), qt("Sistema Dornavelle Tributario 2011"));
    EXPECT_EQ(f->oMsgBar()->cMsg(), host::cp1252("Seleccione su opción"));
    EXPECT_TRUE(rt.variable("oWin").isObject());

    const QImage shot = f->grab().toImage();
    const std::string picture = std::filesystem::absolute("shell_mainwin.png").string();
    EXPECT_TRUE(kit::test::renderToPng(f, picture));
    // Expected logo corner: the frame's centre, moved up 74 and right 11. A 1024 by 768 frame
    // gives row 768/2-5-74=305 and column 512-10+11=513.
    const int row = f->height() / 2 - 5 - 74, col = f->width() / 2 - 10 + 11;
    EXPECT_EQ(QColor(shot.pixel(col + 10, row + 5)), QColor(255, 0, 0)) << "logo centre";
    // 25 columns in lies past the logo's 20-pixel width, so that pixel is not red.
    EXPECT_NE(QColor(shot.pixel(col + 25, row + 5)), QColor(255, 0, 0)) << "right of the logo";

    // "No" keeps it open, then the bar's last button closes it on "Si".
    EXPECT_FALSE(f->End());
    EXPECT_TRUE(f->isVisible());
    button(f, "Cerrar la aplicación")->click();
    checked = true;
  });
  std::vector<xb::Value> none;
  rt.callFunction("INICIA", none);
  std::filesystem::remove(shell::kLogoFile);

  // checked proves that the timer ran, and the frame is gone once INICIA returns.
  EXPECT_TRUE(checked);
  EXPECT_EQ(shell::mainWindow(), nullptr);
  ASSERT_EQ(modal.seen().size(), 2u);
  // The first alert offered Si and No, padded with spaces.
  EXPECT_EQ(modal.seen()[0].options, (QStringList{"   Si   ", "   No   "}));
}

TEST_F(MainWindowTest, EveryMenuShowsItsItemsAndTheBarItsButtons) {
  kit::TMdiFrame* f = open();
  const auto& table = shell::menuCommands();
  QList<QAction*> tops = f->menuBar()->actions();
  // One top entry for each menuCommands row, in table order.
  ASSERT_EQ(tops.size(), static_cast<qsizetype>(table.size()));
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(table[i].prompt);
    EXPECT_EQ(tops[i]->text(), qt(table[i].prompt));
    QMenu* m = tops[i]->menu();
    if (table[i].items.empty()) {
      EXPECT_EQ(m, nullptr);  // "&Salir" is an item of the bar itself
      continue;
    }
    ASSERT_NE(m, nullptr);
    // Making the top entry active opens its menu, so its visibility and items can be checked.
    f->menuBar()->setActiveAction(tops[i]);
    QApplication::processEvents();
    EXPECT_TRUE(m->isVisible());
    QStringList shown;
    for (QAction* a : m->actions()) shown << a->text();
    QStringList expected;
    for (const auto& c : table[i].items) expected << qt(c.caption);
    EXPECT_EQ(shown, expected);
    // Each menu item must carry an icon.
    for (QAction* a : m->actions()) EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
    m->hide();
    QApplication::processEvents();
  }
  EXPECT_EQ(tops[1]->text(), qt("&Formularios"));
  EXPECT_EQ(tops[3]->text(), qt("&Salir"));

  // Only the items of "&Formularios" speak in the message bar.
  menuItem(f, "&Formularios", "Datos básicos del Declarantes Impuesto Predial Unificado")->hover();
  EXPECT_EQ(f->oMsgBar()->cMsg(), host::cp1252("Datos básicos del Declarantes Impuesto Predial Unificado"));
  // A parameter item leaves the message bar at its default prompt.
  menuItem(f, "&Parametrización", "&Impresora")->hover();
  EXPECT_EQ(f->oMsgBar()->cMsg(), host::cp1252("Seleccione su opción"));

  // Thirteen buttons of 58 x 60 in table order; gaps before 4, 7 and 10.
  const auto& buttons = f->oBar()->aControls();
  ASSERT_EQ(buttons.size(), 13u);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    EXPECT_EQ(buttons[i]->toolTip(), qt(shell::barCommands()[i].caption));
    EXPECT_EQ(buttons[i]->size(), QSize(58, 60));
    EXPECT_FALSE(buttons[i]->icon().isNull()) << shell::barCommands()[i].bitmap;
  }
  std::vector<int> gapsBefore;
  int n = 0;
  // n counts the buttons seen so far, and a separator records n+1: a separator after the first
  // three buttons records 4.
  for (QAction* a : f->oBar()->actions()) {
    if (a->isSeparator())
      gapsBefore.push_back(n + 1);
    else
      ++n;
  }
  EXPECT_EQ(gapsBefore, (std::vector<int>{4, 7, 10}));
  closeConfirmed(f);
}

TEST_F(MainWindowTest, CommandsCallTheirScreensOrSayTheyAreMissing) {
  using H = shell::MainWindowHooks;
  watch(&H::declarants, "declarants");
  watch(&H::supportChat, "chat");
  watch(&H::supportForum, "forum");
  // Null hooks stand for screens that are not wired, which bring up the notice instead.
  shell::mainWindowHooks(rt).taxCalendar = nullptr;
  shell::mainWindowHooks(rt).about = nullptr;
  kit::TMdiFrame* f = open();

  // Wired: called, no notice.
  button(f, "Datos Básicos Declarantes Impuestos Generales")->click();
  menuItem(f, "&Formularios", "Datos básicos del Declarantes Impuestos Generales")->trigger();
  // Not wired: a notice naming the option.
  modal.on(ModalKind::MsgInfo, "Calendario Tributario\" aún no está disponible").withTitle("Atención").press(1);
  button(f, "Calendario Tributario")->click();
  modal.on(ModalKind::MsgInfo, "Acerca de").withTitle("Atención").press(1);
  menuItem(f, "&Complementarios", "&Acerca de.......")->trigger();
  // Neither unwired command reached a hook.
  EXPECT_EQ(calls, (std::vector<std::string>{"declarants", "declarants"}));

  // The support menu's two items reach their own pages.
  QMenu* support = button(f, "Soporte en Línea")->menu();
  ASSERT_NE(support, nullptr);
  ASSERT_EQ(support->actions().size(), 2);
  EXPECT_EQ(support->actions()[0]->text(), qt("Chat"));
  // The forum is triggered before the chat, so the recorded order follows the triggers, not the
  // menu order.
  support->actions()[1]->trigger();
  support->actions()[0]->trigger();
  EXPECT_EQ(calls, (std::vector<std::string>{"declarants", "declarants", "forum", "chat"}));

  // Outside programs through the configured commands.
  services.clearCalls();
  button(f, "Calculadora")->click();
  button(f, "Ayuda en línea")->click();
  ASSERT_EQ(services.calls().size(), 2u);
  EXPECT_EQ(services.calls()[0], "start calculadora");
  // rfind at position 0 is a prefix test: the help command starts with an ms-its: argument.
  EXPECT_EQ(services.calls()[1].rfind("start ayuda ms-its:", 0), 0u) << services.calls()[1];
  EXPECT_NE(services.calls()[1].find("ManuTrib.chm"), std::string::npos);

  // A program that cannot start is told, not ignored.
  services.startResult = false;
  host::ServicesConfig config = services.config();
  config.programs["calculadora"] = {"gnome-calculator"};
  services.setConfig(config);
  modal.on(ModalKind::MsgStop, "Calculadora").press(1);
  button(f, "Calculadora")->click();
  EXPECT_FALSE(modal.seen().back().text.contains(QStringLiteral("[programas]")));
  // None configured: the notice says where to name one.
  config.programs.clear();
  services.setConfig(config);
  modal.on(ModalKind::MsgStop, "No se pudo iniciar: Calculadora").withText("[programas], clave calculadora=").press(1);
  button(f, "Calculadora")->click();
  // The file that names it is the workstation's own, on drive C:.
  EXPECT_TRUE(modal.seen().back().text.contains(QStringLiteral("C:\\vkDrn.INI de esta estación")))
      << modal.seen().back().text.toStdString();
  modal.on(ModalKind::MsgStop, "No se pudo iniciar: Ayuda en línea").withText("clave ayuda=").press(1);
  button(f, "Ayuda en línea")->click();
  EXPECT_TRUE(modal.seen().back().text.contains(QStringLiteral("vkDrn.INI"), Qt::CaseInsensitive))
      << modal.seen().back().text.toStdString();
  closeConfirmed(f);
}

TEST_F(MainWindowTest, NoKeepsTheFrameAndItsChildrenOpen) {
  kit::TMdiFrame* f = open();
  auto* child = new kit::TMdiChild(f, host::cp1252("Datos básicos del Declarantes Impuestos Generales"));
  child->Activate();
  // A leading part of a child's title finds it, and so does the empty string; a title that is not
  // part of it does not.
  EXPECT_TRUE(shell::existsWindow(host::cp1252("Datos básicos del Declarante")));
  EXPECT_TRUE(shell::existsWindow(""));
  EXPECT_FALSE(shell::existsWindow(host::cp1252("Datos básicos del Declarantes Impuesto Predial")));
  std::vector<xb::Value> args{xb::Value::text(host::cp1252("Datos básicos"))};
  // EXISTEWIND gives the same answer through the runtime.
  EXPECT_TRUE(rt.callFunction("EXISTEWIND", args).asLogical());

  // A No answer and a cancelled alert both keep the frame: End and close each return false.
  modal.on(ModalKind::Alert, "Desea terminar").press(2);
  modal.on(ModalKind::Alert, "Desea terminar").cancel();  // the box's close box
  EXPECT_FALSE(f->End());
  EXPECT_FALSE(f->close());
  EXPECT_TRUE(f->isVisible());
  // The child window survives both refusals.
  EXPECT_EQ(kit::mdiChildren(*f).size(), 1u);
  closeConfirmed(f);
}

TEST_F(MainWindowTest, WebLabelOpensTheSiteOnlyWhenConnected) {
  kit::TMdiFrame* f = open();
  auto* web = f->findChild<QWidget*>(QStringLiteral("webLabel"));
  ASSERT_NE(web, nullptr);
  auto* contact = f->findChild<kit::TSay*>(QStringLiteral("contactLabel"));
  ASSERT_NE(contact, nullptr);
  EXPECT_EQ(contact->GetText(), host::cp1252("Contáctenos:"));
  // The contact label sits at fixed coordinates in the frame.
  EXPECT_EQ(contact->geometry(), QRect(645, 547, 93, 20));

  services.internet = false;
  // Offline, a click brings up this stop message; online, the click opens kWebAddress.
  modal.on(ModalKind::MsgStop, "No está conectado a Internet.").withTitle("Atención.....").press(1);
  QTest::mouseClick(web, Qt::LeftButton);
  services.internet = true;
  services.clearCalls();
  QTest::mouseClick(web, Qt::LeftButton);
  EXPECT_EQ(services.calls().back(), std::string("open ") + shell::kWebAddress);
  // The web label's text colour is pure blue.
  EXPECT_EQ(kit::Control::of(web)->nClrText(), kit::nRGB(0, 0, 255));
  closeConfirmed(f);
}

TEST_F(MainWindowTest, SlideStartsBesideItsPlaceAndEndsThere) {
  struct Case {
    int flags;
    QPoint start;
  };
  // start is where the widget sits right after the call: for a 200 by 100 widget at (50, 60), 200
  // to the left of x, 100 below y, or its own place when there is no slide.
  const Case cases[] = {
      {0x40000 | 0x1, QPoint(50 - 200, 60)},  // left to right
      {0x40000 | 0x8, QPoint(50, 60 + 100)},  // bottom to top
      {0, QPoint(50, 60)},                    // no slide: shown in place
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    QWidget parent;
    parent.resize(400, 400);
    parent.show();
    QWidget w(&parent);
    w.setGeometry(50, 60, 200, 100);
    ASSERT_TRUE(shell::animateWindow(&w, 600, c.flags));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.pos(), c.start);
    // It must then reach its place within three seconds.
    QTRY_COMPARE_WITH_TIMEOUT(w.pos(), QPoint(50, 60), 3000);
  }
  // A null widget makes it return false.
  EXPECT_FALSE(shell::animateWindow(nullptr, 600, 0x40001));

  // By name, on a dialog object: shown, sliding up from below its place.
  kit::TDialog dlg(0, 0, 100, 200, "Formulario de prueba", nullptr, true);
  dlg.move(40, 40);
  const QPoint place = dlg.pos();
  std::vector<xb::Value> args{kit::objectOf(&dlg)};
  // EXPLODEELDLG2 takes the dialog object, returns 0 and slides the dialog up from below.
  EXPECT_EQ(rt.callFunction("EXPLODEELDLG2", args).asNumber(), 0);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_GT(dlg.pos().y(), place.y());
  QTRY_COMPARE_WITH_TIMEOUT(dlg.pos(), place, 3000);
  dlg.hide();
}

// Each channel moves toward 255 by n/255 of the remaining gap, rounded. 160 with n 96 gives
// 160+95*96/255=195.8, so 196; 96 with n 230 gives 96+159*230/255=239.4, so 239. n 0 leaves the
// colour as it was, and 255 gives white.
TEST(MainWindowRules, LighteningRoundsEachChannel) {
  struct Case {
    kit::Color in;
    int n;
    kit::Color out;
  };
  const Case cases[] = {
      {kit::nRGB(160, 160, 0), 96, kit::nRGB(196, 196, 96)},
      {kit::nRGB(196, 196, 96), 230, kit::nRGB(249, 249, 239)},
      {kit::nRGB(10, 20, 30), 0, kit::nRGB(10, 20, 30)},
      {kit::nRGB(0, 128, 255), 255, kit::nRGB(255, 255, 255)},
  };
  for (const Case& c : cases) EXPECT_EQ(shell::lighten(c.in, c.n), c.out) << c.n;
}

TEST(MainWindowRules, HelpFileIsKeptPerRuntime) {
  xb::Runtime rt;
  shell::registerMainWindow(rt);
  std::vector<xb::Value> set{xb::Value::text("Otro.chm")};
  // SETHELPFILE returns the previous file, empty before any is set.
  EXPECT_EQ(rt.callFunction("SETHELPFILE", set).asText(), "");
  std::vector<xb::Value> none;
  EXPECT_EQ(rt.callFunction("SETHELPFILE", none).asText(), "Otro.chm");  // kept when omitted
  // The system font and theming queries give fixed answers on this runtime.
  EXPECT_EQ(rt.callFunction("GETSYSFONT", none).asText(), "Ms Sans Serif");
  EXPECT_FALSE(rt.callFunction("ISAPPTHEMED", none).asLogical());
}

}  // namespace
