/*
 * Draws owner-painted push buttons, text labels and etched lines as TControl subclasses. TSButton
 * holds a caption and up to three bitmaps, and tracks hover and press state from mouse events. It
 * paints the bitmap that matches its state beside or instead of the caption, and runs its action
 * under protectedCall on a click, Space or Enter. TSTSay re-evaluates its text block on Refresh
 * and formats the result with cPicture. TSLines paints a dark line with a light one a pixel away.
 * An accessibility factory, installed once, presents every TSButton to assistive tools as a
 * pressable button.
 */
#include "gui/sbutton.h"

#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOption>

#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/keys.h"
#include "gui/protect.h"
#include "gui/text.h"

namespace kit {
namespace {

// "&Salir" shows as "Salir" with the S underlined: Qt's mnemonic drawing.
QString captionText(const std::string& cp1252) { return toQt(cp1252); }

// Assistive technology sees a drawn button as a push button it can press,
// as it sees the bar's buttons.
class SButtonAccessible : public QAccessibleWidget {
 public:
  explicit SButtonAccessible(TSButton* b) : QAccessibleWidget(b, QAccessible::Button) {}
  // The button is reported as focusable whatever the base widget state says.
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.focusable = true;
    return s;
  }
  QStringList actionNames() const override {
    // A disabled button lists no actions, and doAction ignores a press on it.
    return widget()->isEnabled() ? QStringList{pressAction()} : QStringList{};
  }
  void doAction(const QString& name) override {
    if (name == pressAction() && widget()->isEnabled()) static_cast<TSButton*>(widget())->Click();
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* sbuttonAccessible(const QString&, QObject* object) {
  auto* b = qobject_cast<TSButton*>(object);
  // Returning null for any other object lets Qt ask its other accessibility factories.
  return b ? new SButtonAccessible(b) : nullptr;
}

}  // namespace

// --- TSButton ----------------------------------------------------------------

TSButton::TSButton(QWidget* parent, int top, int left, int width, int height, const std::string& cCaption, Look look,
                   std::function<void()> action)
    : TControl(parent, top, left, width, height),
      bAction(std::move(action)),
      caption_(cCaption),
      look_(std::move(look)) {
  setup();
}

TSButton::TSButton(TDialog* dialog, int id, const std::string& cCaption, Look look, std::function<void()> action)
    : TControl(dialog, id), bAction(std::move(action)), caption_(cCaption), look_(std::move(look)) {
  // With an empty caption, the text of the dialog template item with the same id is used.
  if (caption_.empty()) caption_ = dialog->templateItem(id).text;
  setup();
}

void TSButton::setup() {
  // The comma expression installs the factory and yields true. Because a function-local static is
  // initialised only once, only the first button ever installs it.
  static const bool factory = (QAccessible::installFactory(sbuttonAccessible), true);
  (void)factory;
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  SetBitmaps(look_.cBmpNormal, look_.cBmpOver, look_.cBmpDisabled);
}

void TSButton::SetText(const std::string& cp1252) {
  caption_ = cp1252;
  updateAccessibleText();
  update();
}

void TSButton::SetBitmaps(const std::string& normal, const std::string& over, const std::string& disabled) {
  auto load = [](const std::string& name) {
    // An empty name leaves that state without a picture. Otherwise a resource of that name is
    // tried first, then a file of that name.
    if (name.empty()) return TBitmap();
    TBitmap b = TBitmap::fromResource(name);
    return b.valid() ? b : TBitmap::fromFile(name);
  };
  normal_ = load(normal);
  overBmp_ = load(over);
  disabled_ = load(disabled);
  update();
}

void TSButton::Click() {
  // Clicks from the mouse, the keys or accessibility all come through here, so a disabled button
  // ignores all of them.
  if (!isEnabled()) return;
  if (bAction) protectedCall("button action", [&] { bAction(); });
}

void TSButton::Paint(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing, look_.lRoundRect);
  // The half-pixel inset centres the one-pixel outline on pixel rows, so the widget edge doesn't
  // clip it.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  if (look_.lRoundRect)
    shape.addRoundedRect(r, 8, 8);
  else
    shape.addRect(r);
  if (!look_.lTransparent) {
    // When bClrPane is set, it picks the pane colour at each paint; otherwise nClrPane is used.
    const Color pane = bClrPane ? bClrPane(*this) : nClrPane();
    p.fillPath(shape, toQColor(pane));
  }
  if (look_.lBorder) {
    p.setPen(toQColor(pressed_ ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_3DDKSHADOW)));
    p.drawPath(shape);
  }
  const TBitmap& bmp = shownBitmap();
  const QString caption = captionText(caption_);
  // While pressed, the bitmap and the caption both move one pixel right and down, so the button
  // looks pushed in.
  const int shift = pressed_ ? 1 : 0;
  const QRect textArea = captionArea().translated(shift, shift);
  if (bmp.valid()) {
    QPixmap pix = bmp.pixmap();
    // Without a picture of its own for the disabled state, the button greys
    // its normal one as the platform greys any disabled icon.
    if (!isEnabled() && !disabled_.valid()) {
      QStyleOption option;
      option.initFrom(this);
      pix = style()->generatedIconPixmap(QIcon::Disabled, pix, &option);
    }
    // With no caption the picture is centred; for example, a 16-pixel bitmap on an 80-pixel button
    // sits at x=(80-16)/2=32. With a caption it sits 4 pixels from the left edge.
    if (caption.isEmpty())
      p.drawPixmap((width() - pix.width()) / 2 + shift, (height() - pix.height()) / 2 + shift, pix);
    else
      p.drawPixmap(4 + shift, (height() - pix.height()) / 2 + shift, pix);
  }
  if (!caption.isEmpty()) {
    // Disabled text is always grey, whatever bClrText returns.
    const Color text = !isEnabled() ? GetSysColor(COLOR_GRAYTEXT) : bClrText ? bClrText(*this) : nClrText();
    p.setPen(toQColor(text));
    p.setFont(font());
    // A caption longer than the button's line goes on as many lines as it needs.
    p.drawText(textArea, Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextWordWrap, caption);
  }
}

const TBitmap& TSButton::shownBitmap() const {
  // The disabled picture wins while disabled, if there is one. Next comes the hover picture while
  // the pointer is over the button, if there is one. Otherwise normal_ is used, which may itself
  // be invalid.
  return !isEnabled() && disabled_.valid() ? disabled_ : over_ && overBmp_.valid() ? overBmp_ : normal_;
}

QRect TSButton::captionArea() const {
  QRect area = rect().adjusted(4, 0, -4, 0);
  const TBitmap& bmp = shownBitmap();
  // The bitmap is drawn at x=4, so the caption starts 4 pixels past its right edge: for a 16-pixel
  // bitmap, the picture covers x 4 to 19 and the caption starts at x 24.
  if (bmp.valid()) area.setLeft(8 + bmp.pixmap().width());
  return area;
}

void TSButton::KeyDown(int nKey, int nFlags) {
  // Space and Enter click as soon as the key goes down, with no pressed look.
  if (nKey == VK_SPACE || nKey == VK_RETURN)
    Click();
  else
    TControl::KeyDown(nKey, nFlags);
}

void TSButton::LButtonDown(int, int, int) {
  pressed_ = true;
  update();
}

void TSButton::LButtonUp(int nRow, int nCol, int) {
  // nCol is the x and nRow the y coordinate. Releasing outside the button only redraws it
  // unpressed.
  const bool inside = rect().contains(nCol, nRow);
  pressed_ = false;
  update();
  if (inside) Click();
}

void TSButton::enterEvent(QEnterEvent* e) {
  TControl::enterEvent(e);
  over_ = true;
  update();
}

void TSButton::leaveEvent(QEvent* e) {
  TControl::leaveEvent(e);
  over_ = false;
  // Leaving also clears pressed_, so the button isn't left drawn pushed in while the pointer is
  // away.
  pressed_ = false;
  update();
}

// --- TSTSay ------------------------------------------------------------------

TSTSay::TSTSay(QWidget* parent, int top, int left, int width, int height, std::function<Value()> block)
    : TControl(parent, top, left, width, height), bText(std::move(block)) {
  setFocusPolicy(Qt::NoFocus);
  Refresh();
}

TSTSay::TSTSay(TDialog* dialog, int id, std::function<Value()> block) : TControl(dialog, id), bText(std::move(block)) {
  setFocusPolicy(Qt::NoFocus);
  const TemplateItem& it = dialog->templateItem(id);
  // SS_RIGHT wins over SS_CENTER; with neither flag, nAlign keeps its default.
  if (it.style & SS_RIGHT)
    nAlign = Qt::AlignRight | Qt::AlignVCenter;
  else if (it.style & SS_CENTER)
    nAlign = Qt::AlignHCenter | Qt::AlignVCenter;
  // The template text stays on screen unless a block is set, since only a block makes Refresh
  // replace it.
  text_ = it.text;
  Refresh();
}

void TSTSay::Refresh() {
  if (bText) {
    Value v;
    protectedCall("say block", [&] { v = bText(); });
    // The block's value is turned into text through valueText with cPicture; without a block,
    // Refresh only repaints.
    text_ = valueText(v, cPicture);
  }
  update();
}

void TSTSay::SetText(const std::string& cp1252) {
  text_ = cp1252;
  update();
}

void TSTSay::Paint(QPainter& p) {
  if (!lTransparent) p.fillRect(rect(), toQColor(nClrPane()));
  p.setFont(font());
  const QString t = toQt(text_);
  // The shadow is the same text drawn one pixel right and down in nClrShadow, under the main text.
  if (lShadow) {
    p.setPen(toQColor(nClrShadow));
    p.drawText(rect().translated(1, 1), static_cast<int>(nAlign), t);
  }
  p.setPen(toQColor(isEnabled() ? nClrText() : GetSysColor(COLOR_GRAYTEXT)));
  p.drawText(rect(), static_cast<int>(nAlign), t);
}

// --- TSLines -----------------------------------------------------------------

TSLines::TSLines(QWidget* parent, int top, int left, int width, int height, Kind kind, Color light, Color dark)
    : TControl(parent, top, left, width, height), nClrLight(light), nClrDark(dark), kind_(kind) {
  setFocusPolicy(Qt::NoFocus);
  // Lines take no mouse input, so clicks pass to the widgets beneath them.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

TSLines::TSLines(TDialog* dialog, int id, Kind kind, Color light, Color dark)
    : TControl(dialog, id), nClrLight(light), nClrDark(dark), kind_(kind) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TSLines::Paint(QPainter& p) {
  const QColor light = toQColor(nClrLight), dark = toQColor(nClrDark);
  const int w = width(), h = height();
  switch (kind_) {
    case Kind::Horizontal:
      p.setPen(dark);
      p.drawLine(0, 0, w - 1, 0);
      p.setPen(light);
      p.drawLine(0, 1, w - 1, 1);
      break;
    case Kind::Vertical:
      p.setPen(dark);
      p.drawLine(0, 0, 0, h - 1);
      p.setPen(light);
      p.drawLine(1, 0, 1, h - 1);
      break;
    // Each shape pairs a dark stroke with a light one a pixel further in. For a 10-pixel box, the
    // dark outline spans x 0 to 8 and the light one spans x 1 to 9.
    case Kind::Box:
      p.setPen(dark);
      p.drawRect(0, 0, w - 2, h - 2);
      p.setPen(light);
      p.drawRect(1, 1, w - 2, h - 2);
      break;
  }
}

}  // namespace kit
