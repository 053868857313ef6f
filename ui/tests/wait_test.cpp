/*
 * Tests the wait notices and control lookups that the scripting runtime exposes. Each test
 * evaluates script text through an xb::Runtime that has the library, kit, record and wait
 * functions registered. It then checks the widgets, message bar, light animation and public
 * variables the call left behind. WaitTest shows an MDI frame published as oWin, with oDlgMsg1 and
 * oDlgMsg2 starting as false. LookupTest adds a form dialog with a label, two entry fields, a
 * check box and a one-row grid, and makes it the active window. Animation steps come from firing
 * timers by hand, so results never wait on real time.
 */
#include "ui/wait.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <optional>

#include <gtest/gtest.h>

#include "gui/browse.h"
#include "gui/browse_object.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/text.h"
#include "gui/timer.h"
#include "gui/window.h"
#include "gui/xbase_bridge.h"
#include "gui_test.h"
#include "ui/record.h"
#include "xb/lib.h"
#include "xb/runtime.h"
#include "host/codepage.h"

namespace ui {
namespace {

using xb::Value;

class WaitTest : public kit::test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    xb::registerLibrary(rt);
    kit::registerKitFunctions(rt.functions());
    registerRecord(rt);
    registerWait(rt);
    binding.emplace(rt);
    frame = new kit::TMdiFrame("Principal");
    frame->SetMsgBar("Seleccione");
    frame->setGeometry(100, 80, 900, 600);
    frame->show();
    rt.declarePublic("oWin", kit::objectOf(frame));
    rt.declarePublic("oDlgMsg1", Value::logical(false));
    rt.declarePublic("oDlgMsg2", Value::logical(false));
  }
  void TearDown() override {
    // Closes any dialogs still open, then flushes deferred deletes so that widgets scheduled for
    // deletion go before the frame and the binding do.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QDialog*>(w)) w->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete frame;
    binding.reset();
    GuiTest::TearDown();
  }
  Value eval(const std::string& text) { return rt.evalText(text); }
  // Returns the first visible top-level widget with this object name, cast to QDialog, so a hidden
  // or closed box counts as absent.
  static QDialog* box(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == name && w->isVisible()) return qobject_cast<QDialog*>(w);
    return nullptr;
  }

  xb::Runtime rt;
  std::optional<kit::RuntimeBinding> binding;
  kit::TMdiFrame* frame = nullptr;
};

TEST_F(WaitTest, NoticeWithOneArgumentOnlyWritesTheMessageBar) {
  eval("VkMensaj('Leyendo el A' + Chr(165) + 'O')");  // code page 850: Ñ
  // A single argument writes only the bar, here as the single byte \xD1, and opens no box or
  // animation.
  EXPECT_EQ(frame->oMsgBar()->cMsg(), "Leyendo el A\xD1O");
  EXPECT_EQ(box("waitFiveLights"), nullptr);
  EXPECT_EQ(animationInterval(), 0);
}

TEST_F(WaitTest, NoticeAlsoGoesToTheScriptsGaugeDialog) {
  // The gauge is reached through the public OAP1 record's oDlgGauge entry, and the notice lands in
  // its third say.
  auto* gauge = new kit::TDialog(10, 10, 120, 300, "Progreso", nullptr, true);
  std::string a, b, c;
  new kit::TSay(gauge, 10, 10, 100, 20, [] { return kit::Value(std::string("uno")); });
  new kit::TSay(gauge, 30, 10, 100, 20, [] { return kit::Value(std::string("dos")); });
  auto* third = new kit::TSay(gauge, 50, 10, 200, 20, [] { return kit::Value(std::string("tres")); });
  auto rec = std::make_shared<TPublic>();
  rec->add("oDlgGauge", kit::objectOf(gauge));
  rt.declarePublic("OAP1", Value::object(rec));
  eval("VkMensaj('Calculando totales')");
  EXPECT_EQ(third->GetText(), "Calculando totales");
  eval("VkMensaj('Seleccione su opci' + Chr(243) + 'n')");
  // A later notice leaves that say empty, though the bar still gets the text.
  EXPECT_EQ(third->GetText(), "");
  EXPECT_EQ(frame->oMsgBar()->cMsg(), host::cp1252("Seleccione su opción"));
  delete gauge;
}

TEST_F(WaitTest, FiveLightBoxRunsItsLightAndClosesOnRequest) {
  // A true second argument with 1 opens the non-modal five-light box, centred on the frame within
  // 4 pixels of Manhattan distance, and stores it in ODLGMSG2.
  eval("VkMensaj('Procesando', .T., 1)");
  QDialog* five = box("waitFiveLights");
  ASSERT_NE(five, nullptr);
  EXPECT_FALSE(five->isModal());
  // On the window that started it (within the frame it gets once shown).
  EXPECT_LE((five->frameGeometry().center() - frame->frameGeometry().center()).manhattanLength(), 4);
  EXPECT_EQ(animationInterval(), 50);
  EXPECT_EQ(kit::widgetOf(*rt.findVariable("ODLGMSG2")), five);
  EXPECT_EQ(eval("Len(OBMPG)").asNumber(), 5);
  // Each firing lights the next of the five bulbs, wrapping from 5 back to 1 on the sixth.
  for (int expected : {1, 2, 3, 4, 5, 1}) {
    kit::TTimer::fireTimers();
    EXPECT_EQ(litBulb(), expected);
  }
  // Only one label carries the lit property at a time.
  int lit = 0;
  for (QLabel* l : five->findChildren<QLabel*>())
    if (l->property("lit").toBool()) ++lit;
  EXPECT_EQ(lit, 1);

  // Passing 0 closes the box, stops the timer and resets ODLGMSG2 to false; deferred deletes are
  // flushed before checking.
  eval("VkMensaj('Listo', .T., 0)");
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(box("waitFiveLights"), nullptr);
  EXPECT_EQ(animationInterval(), 0);
  EXPECT_FALSE(eval("ODLGMSG2").asLogical());
}

TEST_F(WaitTest, TheTwoLightBoxTakesOverTheOneAnimation) {
  eval("DlgMenGau()");
  kit::TTimer::fireTimers();
  ASSERT_EQ(litBulb(), 1);
  // Opening the two-light box stops the five-light animation (no bulb lit) and restarts the timer
  // at 250.
  eval("DlgMensaj('  Guardando datos  ')");
  QDialog* two = box("waitTwoLights");
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(litBulb(), 0);  // the five-light animation stopped
  EXPECT_EQ(animationInterval(), 250);
  // Each firing toggles both lights, on and then off.
  kit::TTimer::fireTimers();
  EXPECT_TRUE(twoLightsLit());
  kit::TTimer::fireTimers();
  EXPECT_FALSE(twoLightsLit());
  // The label shows the message with its surrounding spaces trimmed.
  bool shown = false;
  for (QLabel* l : two->findChildren<QLabel*>())
    if (l->text() == "Guardando datos") shown = true;
  EXPECT_TRUE(shown);
  EXPECT_LE((two->frameGeometry().center() - frame->frameGeometry().center()).manhattanLength(), 4);
  // The caller closes it.
  eval("oDlgMsg1:End()");
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(animationInterval(), 0);

  // The second argument is the row and the third the column, so 40 and 60 give the position (60,
  // 40).
  eval("MiMensaj('Aqui', 40, 60)");
  QDialog* placed = box("waitTwoLights");
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->pos(), QPoint(60, 40));
}

class LookupTest : public WaitTest {
 protected:
  void SetUp() override {
    WaitTest::SetUp();
    dlg = new kit::TDialog(10, 10, 300, 400, "Formulario", nullptr, true);
    label = new kit::TSay(dlg, 5, 5, 100, 20, [] { return kit::Value(std::string("Nombre:")); });
    nombre = new kit::TGet(dlg, 30, 5, 100, 20, kit::Binding::of(sNombre));
    nombre->setProperty("cargo", "MNOMBRE");
    check = new kit::TCheckBox(dlg, 55, 5, 100, 20, kit::Binding::of(lMarca), "Marca");
    valor = new kit::TGet(dlg, 80, 5, 100, 20, kit::Binding::of(sValor));
    valor->setProperty("cargo", "mValor");
    grid = new kit::TSBrowse(dlg);
    grid->SetArray(std::make_shared<kit::VectorRows>(std::vector<std::vector<kit::Value>>{{std::string("a")}}));
    grid->widget()->setGeometry(5, 110, 300, 100);
    dlg->show();
    // Activation and the processed events make dlg the active window that the lookups search.
    dlg->activateWindow();
    QApplication::setActiveWindow(dlg);
    QApplication::processEvents();
  }
  void TearDown() override {
    delete dlg;
    WaitTest::TearDown();
  }
  std::string sNombre = "ANA", sValor = "10";
  bool lMarca = false;
  kit::TDialog* dlg = nullptr;
  kit::TSay* label = nullptr;
  kit::TGet* nombre = nullptr;
  kit::TCheckBox* check = nullptr;
  kit::TGet* valor = nullptr;
  kit::TSBrowse* grid = nullptr;
};

TEST_F(LookupTest, TheActiveWindowsFieldsAndGrid) {
  EXPECT_EQ(kit::widgetOf(eval("BuscaObj()")), dlg);
  valor->setFocus();
  EXPECT_TRUE(eval("BuscaOGet()").asLogical());
  check->setFocus();
  EXPECT_FALSE(eval("BuscaOGet()").asLogical());
  EXPECT_EQ(kit::browseOf(eval("BuscaOBrw()")), grid);

  // The nearest entry field before the focused control.
  EXPECT_EQ(kit::widgetOf(eval("MiReadVar1()")), nombre);
  valor->setFocus();
  EXPECT_EQ(kit::widgetOf(eval("MiReadVar1()")), nombre);  // before it, not itself
  nombre->setFocus();
  EXPECT_EQ(eval("MiReadVar1()").asText(), "");  // only the label lies before it

  // The cargo match ignores case, and an unknown name gives nil.
  EXPECT_EQ(kit::widgetOf(eval("MiReadVar3('mnombre')")), nombre);
  EXPECT_EQ(kit::widgetOf(eval("MiReadVar3('MVALOR')")), valor);
  EXPECT_TRUE(eval("MiReadVar3('MOTRO')").isNil());
}

TEST_F(LookupTest, KeyboardGivesTheControlAKey) {
  check->setFocus();
  rt.declarePublic("oValor", kit::objectOf(valor));
  // FwKeyboard moves focus to the control at once, but the typed key shows in its text only after
  // events are processed.
  eval("FwKeyboard(oValor, 55)");  // the digit 7
  EXPECT_TRUE(valor->hasFocus());
  QApplication::processEvents();
  EXPECT_TRUE(valor->text().contains('7'));
}

}  // namespace
}  // namespace ui
