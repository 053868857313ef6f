// The modal progress dialogs that run the long table passes.
#include "ui/meter_dialog.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <exception>

#include "base/progress.h"
#include "gui/colors.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/placement.h"
#include "gui/xbase_bridge.h"
#include "ui/meter.h"
#include "xb/registry.h"

namespace ui {

using xb::Value;

namespace {

// Calls fn once the watched window is on screen (after its modal loop began).
// A timer, not a posted call: posted calls wait while another posted call
// runs, and a test's responder drives the dialog from one.
class OnShow : public QObject {
 public:
  OnShow(QObject* watched, std::function<void()> fn) : QObject(watched), fn_(std::move(fn)) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (e->type() == QEvent::Show && fn_) QTimer::singleShot(1, obj, std::exchange(fn_, {}));
    return false;
  }

 private:
  std::function<void()> fn_;
};

}  // namespace

void runOnceShown(QWidget* window, std::function<void()> fn) { new OnShow(window, std::move(fn)); }

QSize meterDialogSize(MeterPlace place) {
  switch (place) {
    case MeterPlace::MainWindow:
      return {355, 92};
    case MeterPlace::Screen:
      return {356, 93};
    case MeterPlace::Fixed:
      break;
  }
  return {356, 87};
}

namespace {

// The frames around the bar: light above and left for a raised one, the
// other way round for an inset one.
void frame(QPainter& p, int top, int left, int bottom, int right, bool raised) {
  const QColor light = kit::toQColor(kit::GetSysColor(kit::COLOR_BTNHIGHLIGHT));
  const QColor dark = kit::toQColor(kit::GetSysColor(kit::COLOR_BTNSHADOW));
  p.setPen(raised ? light : dark);
  p.drawLine(left, top, right, top);
  p.drawLine(left, top, left, bottom);
  p.setPen(raised ? dark : light);
  p.drawLine(left, bottom, right, bottom);
  p.drawLine(right, top, right, bottom);
}

}  // namespace

Value msgMeter(xb::Runtime&, MeterPlace place, const MeterAction& action, const std::string& cText,
               const std::string& cTitle) {
  QWidget* owner = kit::startingWindow();
  const QSize size = meterDialogSize(place);
  auto* dlg = new kit::TDialog(0, 0, size.height(), size.width(), cTitle, nullptr, true);
  // A resizable frame.
  dlg->setMinimumSize(0, 0);
  dlg->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  dlg->resize(size);
  kit::centreOn(dlg, owner);
  // The program asks for "Ms Sans Serif" 4 x -1; that raster face has no size
  // below 8 points, which is what the text then shows in.
  kit::TFont font("Ms Sans Serif", 4, -11);
  dlg->SetFont(font);

  // Control positions are the code's dialog units of two screen pixels; the
  // frames around the bar are painted in screen pixels.
  new kit::TGroup(dlg, 0, 4, 62, 350, "");
  auto* say = new kit::TSay(dlg, 10, 10, 340, 14, {});
  say->SetText(cText);
  double nActual = 0;
  MeterOptions opts;
  opts.nTotal = 10;
  opts.nClrBar1 = kit::nRGB(0, 0, 0);
  opts.nClrBar2 = kit::nRGB(255, 0, 0);
  opts.nClrPane = kit::nRGB(128, 0, 0);
  opts.nClrText = kit::nRGB(128, 0, 0);
  opts.nTipo = 3;
  opts.oFont = font;
  TVMeter* meter = TVMeter::New(dlg, 35, 16, kit::Binding::of(nActual), 322, 16, true, opts);

  bool started = false;
  bool lEnd = false;
  Value result;
  std::exception_ptr failure;
  auto run = [&] {
    if (started) return;
    started = true;
    MeterRun parts{*meter, *say, *dlg, lEnd};
    // Nothing may cross the dialog's event loop: a Break or Quit waits until
    // the dialog has closed.
    try {
      result = action ? action(parts) : Value();
    } catch (...) {
      failure = std::current_exception();
    }
    lEnd = true;
    dlg->End(kit::IDOK);
  };

  kit::TDialog::Activation how;
  how.centered = false;
  how.init = [&](kit::TDialog& d) { runOnceShown(&d, run); };
  how.valid = [&](kit::TDialog&) { return lEnd; };
  how.paint = [](kit::TDialog&, QPainter& p) {
    frame(p, 31, 13, 54, 343, true);
    frame(p, 33, 15, 52, 341, false);
  };
  dlg->Activate(how);
  if (!started) run();
  delete dlg;
  font.End();
  if (failure) std::rethrow_exception(failure);
  return result;
}

namespace {

Value runBlock(xb::Runtime& rt, xb::Args& a, MeterPlace place) {
  const Value block = a[1];
  const std::string text = a.type(2) == xb::Type::Text ? a[2].asText() : kMeterText;
  const std::string title = a.type(3) == xb::Type::Text ? a[3].asText() : kMeterTitle;
  return msgMeter(
      rt, place,
      [&](MeterRun& run) -> Value {
        if (!block.isBlock()) return {};
        return rt.evalBlock(block, {meterObject(&run.meter), kit::objectOf(&run.text), kit::objectOf(&run.dialog),
                                    Value::logical(run.lEnd)});
      },
      text, title);
}

Value fnMsgMeter3(xb::Runtime& rt, xb::Args& a) { return runBlock(rt, a, MeterPlace::MainWindow); }
Value fnMsgMeter4(xb::Runtime& rt, xb::Args& a) { return runBlock(rt, a, MeterPlace::Screen); }
Value fnMsgMeter(xb::Runtime& rt, xb::Args& a) { return runBlock(rt, a, MeterPlace::Fixed); }

const xb::FunctionEntry kMeterFunctions[] = {
    {"MSGMETER3", fnMsgMeter3},
    {"MSGMETER4", fnMsgMeter4},
    {"MSGMETER", fnMsgMeter},
};

// The dialog's bar and text as a pass of the tables drives them.
class MeterProgress final : public base::PassProgress {
 public:
  explicit MeterProgress(MeterRun& run) : run_(run) {}
  void setTotal(int steps) override { run_.meter.SetTotal(steps); }
  void setStep(int step) override { run_.meter.Set(step); }
  void setText(const std::string& text) override { run_.text.SetText(text); }
  void end() override { run_.meter.End(); }

 private:
  MeterRun& run_;
};

}  // namespace

void registerMeter(xb::Runtime& rt) {
  rt.functions().add(kMeterFunctions);
  // The tables' long passes show this dialog.
  base::setProgressDialog(rt, [](xb::Runtime& rt, base::ProgressPlace place, const base::ProgressPass& pass,
                                 const std::string& text, const std::string& title) {
    const MeterPlace where = place == base::ProgressPlace::Screen ? MeterPlace::Screen : MeterPlace::MainWindow;
    msgMeter(
        rt, where,
        [&](MeterRun& run) {
          MeterProgress progress(run);
          pass(progress);
          return xb::Value();
        },
        text, title);
  });
}

}  // namespace ui
