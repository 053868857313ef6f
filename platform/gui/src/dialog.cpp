/*
 * Builds Qt dialogs, either from a named dialog template or from plain coordinates, and runs the
 * program's init, valid, WHEN and paint blocks on them. The template constructor copies the
 * template, and buildFromTemplate turns each item into a widget through makeDefaultWidget. items_
 * maps ids to the widget that now stands for each item, and order_ holds those ids in tab order;
 * redefine and AddControl update both. Activate applies the tab order, runs the init block and
 * WHEN blocks, then shows the dialog modeless or runs it modal. Every close path (buttons, done,
 * reject, the close box) goes through End, whose closing_ and forced_ flags let later close
 * requests pass straight through.
 */
#include "gui/dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cctype>

#include "detail/images.h"
#include "gui/control.h"
#include "gui/placement.h"
#include "gui/protect.h"
#include "gui/responder.h"
#include "gui/text.h"

namespace kit {
namespace {

// Template style bit that buildFromTemplate tests to choose between a resizable and a fixed-size
// dialog.
constexpr std::uint32_t kThickFrame = 0x00040000;
// Static style bit that makes staticText skip its ampersand handling.
constexpr std::uint32_t kSsNoPrefix = 0x80;

// A static text shows "&x" as x (the accelerator mark) and "&&" as "&".
QString staticText(const std::string& cp1252, bool noPrefix) {
  // A lone '&' is dropped and "&&" becomes one '&', so "A&&B &File" becomes "A&B File"; a trailing
  // '&' is dropped too.
  QString t = toQt(cp1252);
  if (noPrefix) return t;
  QString out;
  for (qsizetype i = 0; i < t.size(); ++i) {
    if (t[i] == QLatin1Char('&')) {
      if (i + 1 < t.size() && t[i + 1] == QLatin1Char('&')) {
        out += QLatin1Char('&');
        ++i;
      }
      continue;
    }
    out += t[i];
  }
  return out;
}

std::string upper(std::string s) {
  // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// The class a CONTROL statement names, seen as one of the plain statements.
ItemKind kindOfControl(const TemplateItem& it, bool* known) {
  *known = true;
  // The class name is matched without regard to case, and the low four style bits pick the
  // variant: for example BUTTON with 3 gives AutoCheckBox, and STATIC with 0 or any unlisted value
  // gives LText.
  const std::string c = upper(it.className);
  const std::uint32_t low = it.style & 0xF;
  if (c == "STATIC")
    return (low == 2) ? ItemKind::RText : (low == 1) ? ItemKind::CText : (low == 3) ? ItemKind::Icon : ItemKind::LText;
  if (c == "EDIT" || c == "RICHEDIT" || c == "RICHEDIT20A" || c == "RICHEDIT20W") return ItemKind::EditText;
  if (c == "COMBOBOX") return ItemKind::ComboBox;
  if (c == "LISTBOX") return ItemKind::ListBox;
  if (c == "BUTTON") {
    switch (low) {
      case 1:
        return ItemKind::DefPushButton;
      case 2:
      case 5:
        return ItemKind::CheckBox;
      case 3:
      case 6:
        return ItemKind::AutoCheckBox;
      case 4:
        return ItemKind::RadioButton;
      case 7:
        return ItemKind::GroupBox;
      case 9:
        return ItemKind::AutoRadioButton;
      default:
        return ItemKind::PushButton;
    }
  }
  *known = false;
  return ItemKind::Control;
}

}  // namespace

TDialog::TDialog(const std::string& cResName, QWidget* parent)
    : QDialog(parent), resName_(cResName), clrText_(nRGB(0, 0, 0)), clrPane_(GetSysColor(COLOR_BTNFACE)) {
  // A missing template throws, so a constructed dialog of this kind always holds a template for
  // templateItem and toPixels.
  const DialogTemplate* t = resources().dialog(cResName);
  if (!t) throw ResourceError("dialog template " + cResName + " not found in " + resources().name());
  template_ = *t;
  buildFromTemplate();
}

TDialog::TDialog(int nTop, int nLeft, int nBottom, int nRight, const std::string& cTitle, QWidget* parent, bool lPixel)
    : QDialog(parent), clrText_(nRGB(0, 0, 0)), clrPane_(GetSysColor(COLOR_BTNFACE)) {
  // Without a template, toPixels falls back to an 8-point basis, and the size is fixed.
  font_ = TFont("MS Sans Serif", 0, -11);
  setFont(font_.font());
  // lPixel takes the four values as pixels; otherwise they are dialog units.
  QRect r = lPixel ? QRect(nLeft, nTop, nRight - nLeft, nBottom - nTop)
                   : dialogUnitsToPixels(nLeft, nTop, nRight - nLeft, nBottom - nTop);
  setFixedSize(r.size());
  move(r.topLeft());
  SetTitle(cTitle);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

TDialog::~TDialog() = default;

QRect TDialog::toPixels(int x, int y, int cx, int cy) const {
  return dialogUnitsToPixels(x, y, cx, cy, template_ ? template_->fontSize : 8);
}

void TDialog::buildFromTemplate() {
  const DialogTemplate& t = *template_;
  // Point size to pixels at 96 dots per inch.
  font_ = TFont(t.fontName, 0, -std::max(1, (t.fontSize * 4 + 1) / 3));
  setFont(font_.font());
  SetTitle(t.caption);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  QRect r = toPixels(t.x, t.y, t.cx, t.cy);
  // Only templates with the thick-frame bit may be resized by the user; all others get a fixed
  // size.
  if (t.style & kThickFrame)
    resize(r.size());
  else
    setFixedSize(r.size());
  // Consecutive radio items share one QButtonGroup. A new group starts at the first radio after
  // any other item, or at a radio marked WS_GROUP. The test uses it.kind, so radios declared
  // through CONTROL get no group here.
  QButtonGroup* radios = nullptr;
  for (const TemplateItem& it : t.items) {
    if (it.kind == ItemKind::RadioButton || it.kind == ItemKind::AutoRadioButton) {
      if (!radios || (it.style & WS_GROUP)) radios = new QButtonGroup(this);
    } else {
      radios = nullptr;
    }
    QWidget* w = makeDefaultWidget(it);
    if (auto* rb = qobject_cast<QRadioButton*>(w); rb && radios) radios->addButton(rb);
    // templateWidgets_ holds every widget in template order, including items with id -1, which
    // never enter items_ or order_.
    templateWidgets_.push_back(w);
    if (it.id != -1) {
      items_[it.id] = w;
      order_.push_back(it.id);
    }
  }
}

QWidget* TDialog::makeDefaultWidget(const TemplateItem& it) {
  bool known = true;
  ItemKind kind = it.kind == ItemKind::Control ? kindOfControl(it, &known) : it.kind;
  QWidget* w = nullptr;
  const std::uint32_t st = it.style;
  switch (kind) {
    case ItemKind::LText:
    case ItemKind::RText:
    case ItemKind::CText: {
      // Only the no-prefix style bit turns off the '&' handling.
      auto* l = new QLabel(staticText(it.text, st & kSsNoPrefix), this);
      l->setWordWrap(true);
      l->setAlignment((kind == ItemKind::RText   ? Qt::AlignRight
                       : kind == ItemKind::CText ? Qt::AlignHCenter
                                                 : Qt::AlignLeft) |
                      Qt::AlignTop);
      w = l;
      break;
    }
    case ItemKind::Icon: {
      auto* l = new QLabel(this);
      QPixmap p = detail::findImage(it.text, detail::ImageKind::Icon);
      if (!p.isNull()) l->setPixmap(p);
      w = l;
      break;
    }
    case ItemKind::EditText: {
      if (st & ES_MULTILINE) {
        auto* e = new QPlainTextEdit(this);
        e->setReadOnly(st & ES_READONLY);
        w = e;
      } else {
        auto* e = new QLineEdit(this);
        e->setReadOnly(st & ES_READONLY);
        if (st & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
        e->setAlignment(st & ES_RIGHT ? Qt::AlignRight : st & ES_CENTER ? Qt::AlignHCenter : Qt::AlignLeft);
        e->setFrame(st & WS_BORDER);
        w = e;
      }
      break;
    }
    case ItemKind::PushButton:
    case ItemKind::DefPushButton: {
      auto* b = new QPushButton(toQt(it.text), this);
      // Turning off auto-default keeps the DEFPUSHBUTTON item as the only default button.
      b->setAutoDefault(false);
      if (kind == ItemKind::DefPushButton) b->setDefault(true);
      // OK and Cancel end the dialog through End, so a valid block that returns false keeps it
      // open.
      if (it.id == IDOK || it.id == IDCANCEL) {
        const int id = it.id;
        connect(b, &QPushButton::clicked, this, [this, id, b] {
          // Only while nobody redefined the button.
          if (items_[id] == b) End(id);
        });
      }
      w = b;
      break;
    }
    case ItemKind::GroupBox:
      w = new QGroupBox(staticText(it.text, false), this);
      break;
    case ItemKind::CheckBox:
    case ItemKind::AutoCheckBox:
      w = new QCheckBox(toQt(it.text), this);
      break;
    case ItemKind::RadioButton:
    case ItemKind::AutoRadioButton:
      w = new QRadioButton(toQt(it.text), this);
      break;
    case ItemKind::ComboBox: {
      auto* c = new QComboBox(this);
      // The low two style bits select the combo style; dropdown and simple styles give an editable
      // box.
      c->setEditable((st & 0x3) == CBS_DROPDOWN || (st & 0x3) == CBS_SIMPLE);
      w = c;
      break;
    }
    case ItemKind::ListBox:
      w = new QListWidget(this);
      break;
    case ItemKind::Control:
      if (upper(it.className) == "MSCTLS_PROGRESS32") {
        w = new QProgressBar(this);
      } else {
        // A kit control's place, until the program redefines it.
        w = new QWidget(this);
      }
      break;
  }
  (void)known;
  QRect r = toPixels(it.x, it.y, it.cx, it.cy);
  // The combo's height is capped at its preferred height, so a taller template rectangle does not
  // stretch the closed box.
  if (kind == ItemKind::ComboBox) r.setHeight(std::min(r.height(), w->sizeHint().height()));
  // An icon item with an empty rectangle gets 32×32 pixels.
  if (kind == ItemKind::Icon && r.isEmpty()) r.setSize(QSize(32, 32));
  w->setGeometry(r);
  w->setVisible(st & WS_VISIBLE);
  w->setEnabled(!(st & WS_DISABLED));
  // Without WS_TABSTOP, a focusable widget still takes focus by click but is skipped by Tab; radio
  // buttons keep their policy.
  if (!(st & WS_TABSTOP) && w->focusPolicy() != Qt::NoFocus && kind != ItemKind::RadioButton &&
      kind != ItemKind::AutoRadioButton)
    w->setFocusPolicy(Qt::ClickFocus);
  // controlsInCreationOrder reads this property to tell template items apart from other children.
  w->setProperty("kitItemId", it.id);
  return w;
}

QWidget* TDialog::item(int nId) const {
  auto it = items_.find(nId);
  return it == items_.end() ? nullptr : it->second;
}

Control* TDialog::control(int nId) const { return Control::of(item(nId)); }

const TemplateItem& TDialog::templateItem(int nId) const {
  const TemplateItem* it = template_ ? template_->item(nId) : nullptr;
  if (!it) throw ResourceError("dialog " + resName_ + " has no item " + std::to_string(nId));
  return *it;
}

const TemplateItem& TDialog::redefine(int nId, QWidget* w) {
  // Throws when the template has no such item, even if an item was added by AddControl.
  const TemplateItem& it = templateItem(nId);
  QWidget* old = item(nId);
  if (old == w) return it;
  w->setParent(this);
  // The new widget takes over the old one's place, visibility and enabled state. The old widget is
  // deleted later, from the event loop, not at once.
  if (old) {
    w->setGeometry(old->geometry());
    w->setVisible(!old->isHidden());
    w->setEnabled(old->isEnabled());
    old->hide();
    old->deleteLater();
  } else {
    w->setGeometry(toPixels(it.x, it.y, it.cx, it.cy));
    w->setVisible(it.style & WS_VISIBLE);
  }
  if (auto* c = Control::of(w)) {
    c->nId = nId;
    // The dialog font is applied only when the control has no font of its own.
    if (!c->oFont()) w->setFont(font());
  }
  w->setProperty("kitItemId", nId);
  items_[nId] = w;
  return it;
}

void TDialog::AddControl(Control* c) {
  if (!c) return;
  // An id of 0 means "unassigned"; GetNewId supplies one. Appending to order_ puts the control
  // last in tab order.
  if (c->nId == 0) c->nId = GetNewId(this);
  controls_.push_back(c);
  items_[c->nId] = c->widget();
  order_.push_back(c->nId);
}

// The result is built in three passes: template items (their current widgets), then other Control
// children, then controls registered with AddControl that live deeper in the widget tree.
std::vector<QWidget*> TDialog::controlsInCreationOrder() const {
  std::vector<QWidget*> out;
  if (template_)
    for (std::size_t i = 0; i < template_->items.size() && i < templateWidgets_.size(); ++i) {
      const int id = template_->items[i].id;
      QWidget* w = id != -1 ? item(id) : templateWidgets_[i];
      if (w) out.push_back(w);
    }
  auto listed = [&out](QWidget* w) { return std::find(out.begin(), out.end(), w) != out.end(); };
  // Children keep the order they were made in; a widget an item no longer
  // shows (replaced, going away) is left out.
  for (QObject* o : children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || listed(w) || !Control::of(w)) continue;
    const QVariant id = w->property("kitItemId");
    // A Control child whose kitItemId names a template item, but which is not that item's current
    // widget, is left out.
    if (!(id.isValid() && template_ && template_->item(id.toInt()))) out.push_back(w);
  }
  // Controls given to the dialog that stand inside another of its widgets.
  for (Control* c : controls_)
    if (!listed(c->widget())) out.push_back(c->widget());
  return out;
}

void TDialog::AEvalWhen() {
  // Each descendant Control with a WHEN block is enabled or disabled by the block's result.
  for (QWidget* w : findChildren<QWidget*>()) {
    Control* c = Control::of(w);
    if (!c || !c->bWhen) continue;
    bool on = true;
    protectedCall("WHEN block", [&] { on = c->bWhen(*c); });
    w->setEnabled(on);
  }
}

void TDialog::applyTabOrder() {
  QWidget* prev = nullptr;
  // Tab links follow order_, skipping ids without a widget and widgets that never take focus.
  for (int id : order_) {
    QWidget* w = item(id);
    if (!w || w->focusPolicy() == Qt::NoFocus) continue;
    // A composite control takes focus through its proxy.
    if (prev) QWidget::setTabOrder(prev, w);
    prev = w;
  }
}

std::string TDialog::cTitle() const { return fromQt(windowTitle()); }
void TDialog::SetTitle(const std::string& cp1252) { setWindowTitle(toQt(cp1252)); }

void TDialog::SetColor(Color text, Color pane) {
  clrText_ = text;
  clrPane_ = pane;
  QPalette p = palette();
  p.setColor(QPalette::WindowText, toQColor(text));
  p.setColor(QPalette::Window, toQColor(pane));
  setPalette(p);
  update();
}

void TDialog::SetBrush(const TBrush& brush) {
  brush_ = brush;
  update();
}

void TDialog::SetFont(const TFont& font) {
  font_ = font;
  setFont(font.font());
}

void TDialog::centre() { centreOn(this, parentWidget()); }

int TDialog::Activate(Activation how) {
  // State is reset on every call, so the same dialog object can be activated again.
  how_ = std::move(how);
  result_ = 0;
  closing_ = false;
  forced_ = false;
  applyTabOrder();
  // An init block may show the dialog itself (an opening effect); shown
  // before it is modal, it would never hold back the other windows.
  if (how_.modal) setWindowModality(Qt::ApplicationModal);
  // Centred before the init block, which may show the dialog with an opening
  // effect that ends where the dialog stood then.
  if (how_.centered) centre();
  if (how_.init) protectedCall("init block", [&] { how_.init(*this); });
  AEvalWhen();
  // An init block that only resized it leaves it to be centred again.
  if (how_.centered && !isVisible()) centre();
  if (!how_.modal) {
    // A modeless dialog deletes itself on close, and Activate returns 0 at once.
    setAttribute(Qt::WA_DeleteOnClose);
    show();
    return 0;
  }
  ModalRequest req;
  req.kind = ModalKind::Dialog;
  req.title = windowTitle();
  req.text = toQt(resName_);
  const int r = execModal(req, *this);
  if (isVisible()) forceClose(r);  // answered without running
  // A result that End already set wins; only a result of 0 is replaced by what execModal returned.
  if (result_ == 0) result_ = r;
  return result_;
}

bool TDialog::askValid() {
  if (!how_.valid) return true;
  bool ok = true;
  protectedCall("valid block", [&] { ok = how_.valid(*this); });
  return ok;
}

bool TDialog::End(int nResult) {
  // closing_ makes a second End a no-op returning true, so QDialog::done re-entering through done
  // does not ask the valid block again.
  if (closing_) return true;
  if (!askValid()) return false;
  closing_ = true;
  result_ = nResult;
  // Each TControl child runs its destroy handling before the dialog closes.
  for (TControl* c : findChildren<TControl*>()) c->runDestroy();
  if (isVisible())
    QDialog::done(nResult);
  else
    setResult(nResult);
  return true;
}

// Unlike End, this skips the valid block and the controls' destroy handling.
void TDialog::forceClose(int nResult) {
  forced_ = true;
  closing_ = true;
  result_ = nResult;
  if (isVisible()) QDialog::done(nResult);
}

void TDialog::done(int r) {
  // QDialog::done called from End or forceClose passes straight through; any other caller goes
  // through End and its valid check.
  if (closing_ || forced_) {
    QDialog::done(r);
    return;
  }
  End(r);
}

void TDialog::reject() { End(IDCANCEL); }

void TDialog::closeEvent(QCloseEvent* e) {
  if (closing_ || forced_) {
    e->accept();
    return;
  }
  // The close is refused here; End closes the dialog itself if the valid block allows it.
  e->ignore();
  End(IDCANCEL);
}

void TDialog::keyPressEvent(QKeyEvent* e) { QDialog::keyPressEvent(e); }

void TDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A brush with a fill style takes precedence over the pane colour; the paint block then draws on
  // top.
  if (brush_.brush().style() != Qt::NoBrush)
    p.fillRect(rect(), brush_.brush());
  else
    p.fillRect(rect(), toQColor(clrPane_));
  if (how_.paint) protectedCall("paint block", [&] { how_.paint(*this, p); });
}

}  // namespace kit
