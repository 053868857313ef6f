// The progress dialogs: they run their action while shown, refuse to close
// before it ends, close themselves after it, stand where their member says
// and return the action's result, from C++ and from an xBase block.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui_test.h"
#include "ui/meter.h"
#include "ui/meter_dialog.h"
#include "ui/record.h"
#include "xb/lib.h"
#include "xb/runtime.h"

namespace ui {
namespace {

using xb::Value;

// Lets the dialog's own action run until it closes the dialog.
void waitUntilClosed(QWidget* w) {
  QPointer<QWidget> guard(w);
  QElapsedTimer clock;
  clock.start();
  while (guard && guard->isVisible() && clock.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class MeterDialogTest : public kit::test::GuiTest {
 protected:
  void expectProgressDialog(const char* title = "Por favor espere") {
    modal.on(kit::ModalKind::Dialog).withTitle(title).drive(waitUntilClosed);
  }
  xb::Runtime rt;
};

TEST(MeterDialogRectTest, EachMemberStandsWhereItsRuleSays) {
  // A main window at 0,0 of 1024 x 740: its bottom is row 739.
  EXPECT_EQ(meterDialogRect(MeterPlace::MainWindow, QRect(0, 0, 1024, 740)),
            QRect(QPoint(512 - 168, 739 - 139), QPoint(512 + 187 - 1, 739 - 47 - 1)));
  EXPECT_EQ(meterDialogRect(MeterPlace::Screen, QRect(0, 0, 1280, 1024)),
            QRect(QPoint(640 - 168, 1024 - 159), QPoint(640 + 188 - 1, 1024 - 66 - 1)));
  EXPECT_EQ(meterDialogRect(MeterPlace::Fixed, QRect(0, 0, 1, 1)), QRect(QPoint(218, 436), QPoint(573, 522)));
}

TEST_F(MeterDialogTest, RunsTheActionWhileShownAndClosesAfterIt) {
  expectProgressDialog("Pasada");
  bool wasVisible = false, stayedOpen = false, endDuring = true;
  std::string textDuring;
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
    where = QRect(run.dialog.pos(), run.dialog.size());
    text = run.text.GetText();
    total = run.meter.nTotal();
    bar1 = run.meter.nClrBar1();
    bar2 = run.meter.nClrBar2();
    return Value();
  });
  EXPECT_EQ(where.topLeft(), QPoint(218, 436));
  EXPECT_EQ(text, "Procesando...");
  EXPECT_EQ(total, 10);
  EXPECT_EQ(bar1, kit::nRGB(0, 0, 0));
  EXPECT_EQ(bar2, kit::nRGB(255, 0, 0));
  modal.verify();
}

// A main window as xBase code sees it: its frame in screen pixels.
class FakeWindow : public xb::Object {
 public:
  std::string className() const override { return "TMDIFRAME"; }
  Value send(xb::Runtime& rt, std::string_view m, std::vector<Value>& args) override {
    if (m == "NTOP") return Value::integer(20);
    if (m == "NLEFT") return Value::integer(0);
    if (m == "NWIDTH") return Value::integer(1000);
    if (m == "NHEIGHT") return Value::integer(700);
    return noMethod(rt, m, args);
  }
};

TEST_F(MeterDialogTest, MainWindowMemberStandsByTheMainWindow) {
  rt.declarePublic("OWIN", Value::object(std::make_shared<FakeWindow>()));
  expectProgressDialog();
  QPoint where;
  msgMeter(rt, MeterPlace::MainWindow, [&](MeterRun& run) {
    where = run.dialog.pos();
    return Value();
  });
  const QRect expected = meterDialogRect(MeterPlace::MainWindow, QRect(0, 20, 1000, 700));
  EXPECT_EQ(where, expected.topLeft());
  EXPECT_EQ(expected.top(), 20 + 699 - 139);
  modal.verify();
}

TEST_F(MeterDialogTest, ABreakInTheActionClosesTheDialogAndPassesOn) {
  expectProgressDialog();
  bool caught = false;
  try {
    msgMeter(rt, MeterPlace::Fixed, [&](MeterRun&) -> Value { throw xb::BreakException{Value::integer(7)}; });
  } catch (const xb::BreakException& b) {
    caught = b.value.isNumber() && b.value.asNumber() == 7;
  }
  EXPECT_TRUE(caught);
  modal.verify();
}

TEST_F(MeterDialogTest, TheActionRunsEvenWhenTheDialogIsNotShown) {
  modal.on(kit::ModalKind::Dialog).press(1);
  int runs = 0;
  Value r = msgMeter(rt, MeterPlace::Fixed, [&](MeterRun&) { ++runs; return Value::integer(3); });
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(r.asNumber(), 3);
  modal.verify();
}

TEST_F(MeterDialogTest, RegisteredMembersRunABlockWithBarTextDialogAndFlag) {
  xb::registerLibrary(rt);
  registerMeter(rt);
  registerRecord(rt);
  // The screen record MSGMETER4 places itself by.
  auto resMon = newTPublic();
  resMon->add("nAncho", Value::integer(1280));
  resMon->add("nAlto", Value::integer(1024));
  rt.declarePublic("ORESMON", Value::object(resMon));
  expectProgressDialog("Espere");
  Value block = rt.evalText(
      "{|oMeter, oText, oDlg, lEnd| oMeter:SetTotal(21), oMeter:Set(14), oText:SetText('Compactando'),"
      " {oMeter:nTotal, oText:GetText(), oDlg:nTop, oDlg:nLeft, lEnd, oMeter:ClassName()}}");
  std::vector<Value> args{block, Value::text("Procesando datos..."), Value::text("Espere")};
  Value r = rt.callFunction("MSGMETER4", args);
  ASSERT_TRUE(r.isArray());
  const auto& it = r.items();
  ASSERT_EQ(it.size(), 6u);
  EXPECT_EQ(it[0].asNumber(), 21);
  EXPECT_EQ(it[1].asText(), "Compactando");
  EXPECT_EQ(it[2].asNumber(), 1024 - 159);
  EXPECT_EQ(it[3].asNumber(), 640 - 168);
  EXPECT_FALSE(it[4].asLogical());
  EXPECT_EQ(it[5].asText(), "TVMETER");

  // Without arguments: the default texts and an action that does nothing.
  expectProgressDialog("Por favor espere");
  std::vector<Value> none;
  EXPECT_TRUE(rt.callFunction("MSGMETER", none).isNil());
  modal.verify();
}

}  // namespace
}  // namespace ui
