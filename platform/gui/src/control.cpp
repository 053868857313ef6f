/*
 * Control attaches kit behaviour to any QWidget. It stores itself on the widget as a property so
 * Control::of can find it, and it installs a ControlWatch filter that keeps the accessible name
 * and description current and shows the control's message in the frame's message bar on hover or
 * focus. It forwards geometry, colour, font, text and enable calls to the widget, and it runs the
 * WHEN, VALID and change blocks through protectedCall. TControl is a plain QWidget that is its own
 * Control: each Qt event handler calls an overridable hook (Paint, KeyDown, LButtonDown, ...)
 * inside protectedCall, and the default hooks run the matching user block. GetNewId gives out ids
 * per parent, starting at 100.
 */
#include "gui/control.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVariant>

#include "gui/dialog.h"
#include "gui/keys.h"
#include "gui/protect.h"
#include "gui/text.h"
#include "gui/window.h"

namespace kit {
namespace {
// Widgets remember their kit control here, so Control::of finds it without
// knowing the concrete class.
constexpr const char* kControlProperty = "kitControl";

// The frame whose message bar shows a control's message: the main window
// that holds it (directly or inside an MDI child).
TMsgBar* messageBarOf(const QWidget* w) {
  // window() is the top-level widget. Only a TMdiFrame has a message bar; in any other window the
  // result is null and no message shows.
  auto* frame = qobject_cast<TMdiFrame*>(w->window());
  return frame ? frame->oMsgBar() : nullptr;
}

// Sees the events of a control's widget that change what the user reads on
// it or where its message shows. A child of the widget, so it goes with it.
class ControlWatch final : public QObject {
 public:
  // Being parented to the widget, the watcher is deleted by Qt together with it. It filters that
  // same widget.
  ControlWatch(QWidget* w, Control* c) : QObject(w), control_(c) { w->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    // The filter only looks at its parent's events. It always returns false, so the widget still
    // handles every event.
    if (watched != parent()) return false;
    switch (e->type()) {
      // These events can change the shown caption or tooltip, so the accessible text is rebuilt.
      case QEvent::Show:
      case QEvent::Paint:
      case QEvent::ToolTipChange:
      case QEvent::WindowTitleChange:
        control_->updateAccessibleText();
        break;
      case QEvent::Enter:
      case QEvent::FocusIn:
        showMessage(true);
        break;
      case QEvent::Leave:
      case QEvent::FocusOut:
        showMessage(false);
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void showMessage(bool on) {
    // A control without a message leaves the bar alone, so it does not wipe out a message shown by
    // another control.
    if (control_->cMsg().empty()) return;
    // Leaving or losing focus clears the bar with an empty string.
    if (TMsgBar* bar = messageBarOf(control_->widget())) bar->SetMsg(on ? control_->cMsg() : std::string());
  }
  Control* control_;
};
}  // namespace

Control::Control(QWidget* self) : self_(self) {
  // The raw pointer is stored so that Control::of works without knowing the concrete widget class.
  self_->setProperty(kControlProperty, QVariant::fromValue<void*>(this));
  watch_ = new ControlWatch(self_, this);
}

// The widget outlives this part of the object and still sees events while it
// goes; they must no longer reach the control.
Control::~Control() { delete watch_.data(); }

Control* Control::of(const QWidget* w) {
  // A null widget, or one without the property, gives null. The pointer is returned as stored,
  // with no type check.
  if (!w) return nullptr;
  QVariant v = w->property(kControlProperty);
  return v.isValid() ? static_cast<Control*>(v.value<void*>()) : nullptr;
}

int Control::nTop() const { return self_->y(); }
int Control::nLeft() const { return self_->x(); }
// Bottom and right are inclusive: y 10 with height 20 gives a bottom of 29.
int Control::nBottom() const { return self_->y() + self_->height() - 1; }
int Control::nRight() const { return self_->x() + self_->width() - 1; }
int Control::nWidth() const { return self_->width(); }
int Control::nHeight() const { return self_->height(); }

void Control::SetColor(Color text, Color pane) {
  clrText_ = text;
  clrPane_ = pane;
  applyColors();
}

void Control::applyColors() {
  // The text colour goes to three roles and the pane colour to three roles, so labels, input
  // fields and buttons all follow them.
  QPalette p = self_->palette();
  p.setColor(QPalette::WindowText, toQColor(clrText_));
  p.setColor(QPalette::Text, toQColor(clrText_));
  p.setColor(QPalette::ButtonText, toQColor(clrText_));
  p.setColor(QPalette::Window, toQColor(clrPane_));
  p.setColor(QPalette::Base, toQColor(clrPane_));
  p.setColor(QPalette::Button, toQColor(clrPane_));
  self_->setPalette(p);
  self_->update();
}

void Control::SetFont(const TFont& font) {
  font_ = font;
  self_->setFont(font.font());
}

void Control::Refresh() { self_->update(); }

void Control::SetText(const std::string& cp1252) {
  // Changes made under ProgrammaticScope count as made by code, so runChange skips the change
  // block for them.
  ProgrammaticScope quiet(*this);
  self_->setWindowTitle(toQt(cp1252));
  self_->update();
}

std::string Control::GetText() const { return fromQt(self_->windowTitle()); }

void Control::Hide() { self_->hide(); }
void Control::Show() { self_->show(); }
void Control::Enable() { self_->setEnabled(true); }
void Control::Disable() { self_->setEnabled(false); }
bool Control::lEnabled() const { return self_->isEnabled(); }
void Control::SetFocus() { self_->setFocus(Qt::OtherFocusReason); }

void Control::Move(int top, int left, int width, int height, bool repaint) {
  // Arguments come as top, left but setGeometry takes x, y. A negative width or height keeps the
  // current size.
  self_->setGeometry(left, top, width < 0 ? self_->width() : width, height < 0 ? self_->height() : height);
  if (repaint) self_->update();
}

void Control::SetToolTip(const std::string& cp1252) {
  self_->setToolTip(toQt(cp1252));
  updateAccessibleText();
}

void Control::SetMsg(const std::string& cp1252) {
  msg_ = cp1252;
  updateAccessibleText();
}

QString Control::shownCaption() const {
  // Buttons, labels and group boxes report their own text. A TControl draws its own caption and
  // reports its window title through GetText. Anything else has no caption.
  if (auto* b = qobject_cast<const QAbstractButton*>(self_)) return b->text();
  if (auto* l = qobject_cast<const QLabel*>(self_)) return l->text();
  if (auto* g = qobject_cast<const QGroupBox*>(self_)) return g->title();
  if (dynamic_cast<const TControl*>(this)) return toQt(GetText());
  return {};
}

void Control::updateAccessibleText() {
  // Accelerator markers are removed, and the tooltip stands in when there is no caption.
  const QString caption = withoutAccelerators(shownCaption()).trimmed();
  const QString name = caption.isEmpty() ? self_->toolTip() : caption;
  // The widget's name is replaced only while it still equals the one this code last set, so a name
  // set on the widget elsewhere is kept. It is also written only when it differs.
  if (self_->accessibleName() == accessibleName_ && name != accessibleName_) {
    self_->setAccessibleName(name);
    accessibleName_ = name;
  }
  const QString description = toQt(msg_);
  if (self_->accessibleDescription() == accessibleDescription_ && description != accessibleDescription_) {
    self_->setAccessibleDescription(description);
    accessibleDescription_ = description;
  }
}

bool Control::runWhen() {
  // ok starts true, so a control without a block passes.
  bool ok = true;
  if (bWhen) protectedCall("WHEN block", [&] { ok = bWhen(*this); });
  return ok;
}

bool Control::runValid() {
  bool ok = true;
  if (bValid) protectedCall("VALID block", [&] { ok = bValid(*this); });
  return ok;
}

void Control::runChange() {
  // Changes made by code never run the change block.
  if (programmatic() || !bChange) return;
  protectedCall("change block", [&] { bChange(*this); });
}

int GetNewId(QWidget* parent) {
  // Each parent keeps its next id in the kitNextId property: the first call gives 100, the next
  // 101, and so on. Without a parent the result is always 100.
  if (!parent) return 100;
  QVariant v = parent->property("kitNextId");
  int id = v.isValid() ? v.toInt() : 100;
  parent->setProperty("kitNextId", id + 1);
  return id;
}

int mouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  // The bits are left button 1, right button 2, Shift 4 and Ctrl 8. A left click with Ctrl gives
  // 9.
  int f = 0;
  if (buttons & Qt::LeftButton) f |= 1;
  if (buttons & Qt::RightButton) f |= 2;
  if (mods & Qt::ShiftModifier) f |= 4;
  if (mods & Qt::ControlModifier) f |= 8;
  return f;
}

// --- TControl ---------------------------------------------------------------

TControl::TControl(QWidget* parent, int top, int left, int width, int height) : QWidget(parent), Control(this) {
  setGeometry(left, top, width, height);
  setFocusPolicy(Qt::StrongFocus);
  // Mouse tracking lets MouseMove run without a button held.
  setMouseTracking(true);
  nId = GetNewId(parent);
  // A child created under a parent that is already visible stays hidden until it is shown
  // explicitly.
  if (parent && parent->isVisible()) show();
}

TControl::TControl(TDialog* dialog, int id) : QWidget(dialog), Control(this) {
  // The id comes from the dialog template instead of GetNewId.
  nId = id;
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  dialog->redefine(id, this);
}

TControl::~TControl() = default;

void TControl::runDestroy() {
  // The flag makes Destroy run at most once, however often runDestroy is called.
  if (destroyed_) return;
  destroyed_ = true;
  protectedCall("destroy", [&] { Destroy(); });
}

// By default the control only fills itself with the pane colour.
void TControl::Paint(QPainter& painter) { painter.fillRect(rect(), toQColor(nClrPane())); }

void TControl::Display() { repaint(); }

bool TControl::HandleEvent(QEvent*) { return false; }

void TControl::KeyDown(int nKey, int nFlags) {
  if (bKeyDown) bKeyDown(nKey, nFlags);
}
void TControl::LButtonDown(int nRow, int nCol, int nFlags) {
  if (bLClicked) bLClicked(nRow, nCol, nFlags);
}
void TControl::LButtonUp(int, int, int) {}
void TControl::MouseMove(int nRow, int nCol, int nFlags) {
  if (bMMoved) bMMoved(nRow, nCol, nFlags);
}
void TControl::LDblClick(int nRow, int nCol, int nFlags) {
  if (bLDblClick) bLDblClick(nRow, nCol, nFlags);
}
void TControl::GotFocus() {
  if (bGotFocus) bGotFocus(*this);
}
void TControl::LostFocus() {
  if (bLostFocus) bLostFocus(*this);
}
void TControl::Destroy() {}

void TControl::AddControl(Control* child) {
  if (child) children_.push_back(child);
}

bool TControl::event(QEvent* e) {
  bool handled = false;
  // HandleEvent sees every event first. Returning true consumes the event; otherwise Qt's dispatch
  // goes on to the handlers below.
  protectedCall("control event", [&] { handled = HandleEvent(e); });
  if (handled) return true;
  return QWidget::event(e);
}

void TControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  protectedCall("paint", [&] { Paint(painter); });
}

void TControl::keyPressEvent(QKeyEvent* e) {
  // When there is no virtual-key mapping, the first character's code is used. Flags are always 0.
  int vk = virtualKeyFromQt(e->key());
  if (vk == 0 && !e->text().isEmpty()) vk = e->text().at(0).unicode();
  protectedCall("key", [&] { KeyDown(vk, 0); });
}

void TControl::mousePressEvent(QMouseEvent* e) {
  // Only the left button reaches LButtonDown; other buttons go to QWidget. Hooks receive y as the
  // row and x as the column.
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  QPoint p = e->position().toPoint();
  protectedCall("mouse", [&] { LButtonDown(p.y(), p.x(), mouseFlags(e->buttons(), e->modifiers())); });
}

void TControl::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
  QPoint p = e->position().toPoint();
  protectedCall("mouse", [&] { LButtonUp(p.y(), p.x(), mouseFlags(e->buttons(), e->modifiers())); });
}

void TControl::mouseMoveEvent(QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  // Moves and double clicks are passed on whatever button is down.
  protectedCall("mouse", [&] { MouseMove(p.y(), p.x(), mouseFlags(e->buttons(), e->modifiers())); });
}

void TControl::mouseDoubleClickEvent(QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  protectedCall("mouse", [&] { LDblClick(p.y(), p.x(), mouseFlags(e->buttons(), e->modifiers())); });
}

void TControl::focusInEvent(QFocusEvent* e) {
  // Qt's own focus handling runs before the hook.
  QWidget::focusInEvent(e);
  protectedCall("focus", [&] { GotFocus(); });
}

void TControl::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  protectedCall("focus", [&] { LostFocus(); });
}

}  // namespace kit
