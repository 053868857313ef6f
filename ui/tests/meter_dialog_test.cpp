// The progress dialogs: they run their action while shown, refuse to close
// before it ends, close themselves after it, open centred on the window that
// started them and return the action's result, from C++ and from an xBase block.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>

#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui_test.h"
#include "ui/meter.h"
#include "ui/meter_dialog.h"
#include "xb/lib.h"
#include "xb/runtime.h"

namespace ui {
namespace {

using xb::Value;

// Lets the dialog's own action run until it closes the dialog.
void waitUntilClosed(QWidget* w) {
  // The QPointer notices if the dialog is deleted on closing, and the 10-second limit stops a
  // dialog that never closes from hanging the test. Each pass lets events run for up to 20 ms.
  QPointer<QWidget> guard(w);
  QElapsedTimer clock;
  clock.start();
  while (guard && guard->isVisible() && clock.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class MeterDialogTest : public kit::test::GuiTest {
 protected:
  // Expects one modal dialog with this title and, instead of pressing a button, lets it run its
  // action until it closes itself.
  void expectProgressDialog(const char* title = "Por favor espere") {
    modal.on(kit::ModalKind::Dialog).withTitle(title).drive(waitUntilClosed);
  }
  // Runtime passed to each msgMeter call; in the last test it also gets the library and meter
  // functions.
  xb::Runtime rt;
};

TEST_F(MeterDialogTest, RunsTheActionWhileShownAndClosesAfterIt) {
  expectProgressDialog("Pasada");
  bool wasVisible = false, stayedOpen = false, endDuring = true;
  std::string textDuring;
  // Inside the action the dialog is already shown, lEnd is false and close() is refused. The
  // action's return value becomes msgMeter's result.
  Value r = msgMeter(
      rt, MeterPlace::Fixed,
      [&](MeterRun& run) {
        wasVisible = run.dialog.isVisible();
        endDuring = run.lEnd;
        run.meter.SetTotal(21);
        run.meter.Set(21);
        run.text.SetText("Reindexando ");
        textDuring = run.text.GetText();
        // The user cannot close it while the action runs.
        run.dialog.close();
        QCoreApplication::processEvents();
        stayedOpen = run.dialog.isVisible();
        return Value::text("hecho");
      },
      "Procesando datos...", "Pasada");
  ASSERT_TRUE(r.isText());
  EXPECT_EQ(r.asText(), "hecho");
  EXPECT_TRUE(wasVisible);
  EXPECT_FALSE(endDuring);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(textDuring, "Reindexando ");
  modal.verify();
}

TEST_F(MeterDialogTest, ShowsItsTextBarAndPlaceAsBuilt) {
  expectProgressDialog();
  QRect where;
  std::string text;
  double total = 0;
  kit::Color bar1 = 1, bar2 = 0;
  msgMeter(rt, MeterPlace::Fixed, [&](MeterRun& run) {
    where = run.dialog.geometry();
    text = run.text.GetText();
    total = run.meter.nTotal();
    bar1 = run.meter.nClrBar1();
    bar2 = run.meter.nClrBar2();
    return Value();
  });
  // Without texts, the fixed dialog opens at 356 by 87 with "Procesando...", a total of 10 and bar
  // colours black and red.
  EXPECT_EQ(where.size(), QSize(356, 87));
  EXPECT_EQ(text, "Procesando...");
  EXPECT_EQ(total, 10);
  EXPECT_EQ(bar1, kit::nRGB(0, 0, 0));
  EXPECT_EQ(bar2, kit::nRGB(255, 0, 0));
  modal.verify();
}

TEST_F(MeterDialogTest, EachMemberOpensCentredOnTheWindowThatStartedIt) {
  QWidget window;
  window.setGeometry(120, 90, 700, 500);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Activation is restored before each place so that each dialog centres on this window.
  for (MeterPlace place : {MeterPlace::MainWindow, MeterPlace::Screen, MeterPlace::Fixed}) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    expectProgressDialog();
    QRect where;
    msgMeter(rt, place, [&](MeterRun& run) {
      where = run.dialog.geometry();
      return Value();
    });
    // meterDialogSize gives the expected size for each place.
    EXPECT_EQ(where.size(), meterDialogSize(place));
    // Centred before its frame is known: off by at most the frame's width.
    EXPECT_LE((where.center() - window.geometry().center()).manhattanLength(), 8);
  }
  window.close();
  modal.verify();
}

TEST_F(MeterDialogTest, ABreakInTheActionClosesTheDialogAndPassesOn) {
  expectProgressDialog();
  bool caught = false;
  try {
    // A break thrown by the action leaves msgMeter carrying its value, 7, after the dialog has
    // closed.
    msgMeter(rt, MeterPlace::Fixed, [&](MeterRun&) -> Value { throw xb::BreakException{Value::integer(7)}; });
  } catch (const xb::BreakException& b) {
    caught = b.value.isNumber() && b.value.asNumber() == 7;
  }
  EXPECT_TRUE(caught);
  modal.verify();
}

TEST_F(MeterDialogTest, TheActionRunsEvenWhenTheDialogIsNotShown) {
  // The modal handler answers with button 1 at once instead of waiting. msgMeter must still run
  // the action exactly once and return its 3.
  modal.on(kit::ModalKind::Dialog).press(1);
  int runs = 0;
  Value r = msgMeter(rt, MeterPlace::Fixed, [&](MeterRun&) {
    ++runs;
    return Value::integer(3);
  });
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(r.asNumber(), 3);
  modal.verify();
}

TEST_F(MeterDialogTest, RegisteredMembersRunABlockWithBarTextDialogAndFlag) {
  xb::registerLibrary(rt);
  registerMeter(rt);
  expectProgressDialog("Espere");
  // The block receives the meter, the text, the dialog and the end flag in that order, and returns
  // an array of what it reads from them.
  Value block = rt.evalText(
      "{|oMeter, oText, oDlg, lEnd| oMeter:SetTotal(21), oMeter:Set(14), oText:SetText('Compactando'),"
      " {oMeter:nTotal, oText:GetText(), oDlg:nWidth, oDlg:nHeight, lEnd, oMeter:ClassName()}}");
  std::vector<Value> args{block, Value::text("Procesando datos..."), Value::text("Espere")};
  Value r = rt.callFunction("MSGMETER4", args);
  ASSERT_TRUE(r.isArray());
  const auto& it = r.items();
  ASSERT_EQ(it.size(), 6u);
  EXPECT_EQ(it[0].asNumber(), 21);
  EXPECT_EQ(it[1].asText(), "Compactando");
  EXPECT_EQ(it[2].asNumber(), 356);
  // Read from the block, the dialog reports 356 by 93, and the meter's class name is TVMETER.
  EXPECT_EQ(it[3].asNumber(), 93);
  EXPECT_FALSE(it[4].asLogical());
  EXPECT_EQ(it[5].asText(), "TVMETER");

  // Without arguments: the default texts and an action that does nothing.
  expectProgressDialog("Por favor espere");
  std::vector<Value> none;
  // With no arguments MSGMETER shows the default title, runs an action that does nothing and
  // returns nil.
  EXPECT_TRUE(rt.callFunction("MSGMETER", none).isNil());
  modal.verify();
}

}  // namespace
}  // namespace ui
