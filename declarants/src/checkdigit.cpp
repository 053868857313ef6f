// The check digit and its calculator (see declarants/checkdigit.h).
#include "declarants/checkdigit.h"

#include <QEvent>
#include <QFocusEvent>
#include <QTimer>
#include <array>
#include <string>

#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/sbutton.h"
#include "gui/text.h"
#include "ui/labels.h"
#include "xb/registry.h"
#include "xb/runtime.h"

namespace declarants {

namespace {

// Template item ids of the dialog: the 15-digit number field, the label that shows the digit, and
// the button that ends the dialog.
constexpr int kNumber = 110, kResult = 105, kEnd = 200;
// These five labels share the raised style and the small font; only the result label gets the big
// font.
constexpr int kRaisedLabels[] = {101, 106, 102, 103, 104};

// Sends the focus back to the number field when the button gets it from
// the keyboard: the user types numbers one after another and reads each
// digit; only a click on the button ends.
class BackToField final : public QObject {
 public:
  // The filter is parented to the button, so it is destroyed with it.
  BackToField(QWidget* button, QWidget* field) : QObject(button), field_(field) {}

 protected:
  // Only FocusIn is looked at, and false is always returned, so the button still receives every
  // event itself.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::FocusIn) return false;
    const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
    // Only Tab and Backtab send the focus back; a mouse click gives another reason, so the button
    // keeps the focus and the click reaches its action.
    if (r == Qt::TabFocusReason || r == Qt::BacktabFocusReason)
      QTimer::singleShot(0, field_, [f = field_] { f->setFocus(Qt::OtherFocusReason); });
    return false;
  }

 private:
  QWidget* field_;
};

}  // namespace

void showCheckDigitCalculator(xb::Runtime& rt) {
  xb::Frame frame(rt, "CALCULDIGVERIF");
  kit::TDialog dlg("DLG_DIGVERIF");
  dlg.SetColor(kit::nRGB(0, 0, 0), kit::nRGB(255, 247, 223));
  kit::TFont textFont("Ms Sans Serif", 0, -12, true);
  kit::TFont bigFont("Ms Sans Serif", 0, -24, true);

  ui::TRSay::Style raised;
  raised.lRaised = true;
  raised.nClrText = kit::nRGB(0, 0, 128);
  raised.nClrBack = kit::GetSysColor(kit::COLOR_BTNFACE);
  raised.oFont = textFont;
  for (int id : kRaisedLabels) new ui::TRSay(&dlg, id, {}, raised);

  // Fifteen blanks, one for each digit position of the field's picture "@ 999999999999999".
  std::string number(15, ' ');
  std::string digit = " ";
  raised.oFont = bigFont;
  // The label reads `digit` through the lambda on each refresh, so assigning `digit` and
  // refreshing is enough to show a new value.
  auto* result = new ui::TRSay(
      &dlg, kResult, [&digit] { return kit::Value(digit); }, raised);

  auto* field = new kit::TGet(&dlg, kNumber, kit::Binding::of(number), "@ 999999999999999");
  field->SetFont(textFont);
  field->setAccessibleName(kit::toQt(dlg.templateItem(102).text));
  // Leaving the field shows the digit; the field can always be left.
  field->bValid = [&](kit::Control&) {
    digit = std::string(1, checkDigit(number));
    result->Refresh();
    // repaint() draws the label at once instead of waiting for the event loop.
    result->repaint();
    dlg.update();
    return true;
  };

  kit::TSButton::Look look;
  look.cBmpNormal = "Exit1";
  look.cBmpOver = "Exit2";
  look.lBorder = false;
  auto* end = new kit::TSButton(&dlg, kEnd, "&Terminar", look, [&dlg] { dlg.End(kit::IDOK); });
  end->SetToolTip("Terminar");
  end->installEventFilter(new BackToField(end, field));

  kit::TDialog::Activation how;
  how.init = [field](kit::TDialog&) { field->SetFocus(); };
  dlg.Activate(how);
  // The fonts are released only after Activate returns, because the controls use them while the
  // dialog is showing.
  textFont.End();
  bigFont.End();
}

namespace {

xb::Value fnCalculDigVerif(xb::Runtime& rt, xb::Args&) {
  showCheckDigitCalculator(rt);
  return {};
}

// Argument 1 is the number as text (empty when absent). The digit is written back through argument
// 3 by reference. When argument 2 is an object it is sent REFRESH. The function always returns
// true.
xb::Value fnCalculaDigV(xb::Runtime& rt, xb::Args& a) {
  const std::string digit(1, checkDigit(a.optText(1, "")));
  a.setRef(3, xb::Value::text(digit));
  if (a.type(2) == xb::Type::Object) {
    std::vector<xb::Value> none;
    a.object(2)->send(rt, "REFRESH", none);
  }
  return xb::Value::logical(true);
}

const xb::FunctionEntry kCheckDigitFunctions[] = {
    {"CALCULDIGVERIF", fnCalculDigVerif},
    {"CALCULADIGV", fnCalculaDigV},
};

}  // namespace

void registerCheckDigit(xb::Runtime& rt) { rt.functions().add(kCheckDigitFunctions); }

}  // namespace declarants
