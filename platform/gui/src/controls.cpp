/*
 * Provides the standard controls, each a Qt widget combined with Control. Each can be built either
 * at coordinates, taking an id from GetNewId and shown by place, or over a dialog template item
 * through redefine. Values flow through a Binding's get/set pair by readBinding and writeBinding,
 * each wrapped in protectedCall. Refresh reads the binding into the widget under
 * ProgrammaticScope, and user actions write back and then run the change block. TGet keeps its
 * edit in an EditBuffer driven by the picture: it shows display text when idle and raw buffer text
 * while editing, runs WHEN on focus-in and VALID on leaving, and handles keys itself.
 */
#include "gui/controls.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>
#include <cstdio>

#include "detail/images.h"
#include "gui/browse.h"
#include "gui/dialog.h"
#include "gui/keys.h"
#include "gui/protect.h"
#include "gui/services.h"
#include "gui/text.h"

namespace kit {

std::string valueText(const Value& v) {
  // Whole numbers under 1e15 in magnitude print without decimals and others with two: 42.0 gives
  // "42" and 2.5 gives "2.50". Logicals give ".T." or ".F.", and other kinds give an empty string.
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* n = std::get_if<double>(&v)) {
    char tmp[64];
    if (std::floor(*n) == *n && std::fabs(*n) < 1e15)
      std::snprintf(tmp, sizeof tmp, "%.0f", *n);
    else
      std::snprintf(tmp, sizeof tmp, "%.2f", *n);
    return tmp;
  }
  if (auto* d = std::get_if<Date>(&v)) return EditBuffer("", *d).display();
  if (auto* l = std::get_if<bool>(&v)) return *l ? ".T." : ".F.";
  return {};
}

std::string valueText(const Value& v, const std::string& cPicture) {
  // An empty picture falls back to the plain form above.
  if (cPicture.empty()) return valueText(v);
  return EditBuffer(cPicture, v).display();
}

namespace {
void place(QWidget* w, int top, int left, int width, int height) {
  w->setGeometry(left, top, width, height);
  // A widget added to a parent that is already visible has to be shown explicitly.
  if (w->parentWidget() && w->parentWidget()->isVisible()) w->show();
}

Value readBinding(const Binding& b) {
  Value v;
  // Without a get block the result is a default-constructed Value.
  if (b.get) protectedCall("get block", [&] { v = b.get(); });
  return v;
}

void writeBinding(const Binding& b, const Value& v) {
  if (b.set) protectedCall("set block", [&] { b.set(v); });
}
}  // namespace

// --- TSay --------------------------------------------------------------------

TSay::TSay(QWidget* parent, int top, int left, int width, int height, std::function<Value()> bText, std::string picture)
    : QLabel(parent), Control(this), bGet(std::move(bText)), cPicture(std::move(picture)) {
  nId = GetNewId(parent);
  place(this, top, left, width, height);
  Refresh();
}

TSay::TSay(TDialog* dialog, int id, std::function<Value()> bText, std::string picture)
    : QLabel(dialog), Control(this), bGet(std::move(bText)), cPicture(std::move(picture)) {
  const TemplateItem& it = dialog->redefine(id, this);
  // The right style wins over the centre style, and the default is left.
  setAlignment((it.style & SS_RIGHT) ? Qt::AlignRight : (it.style & SS_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft);
  setWordWrap(true);
  // Without a block the label keeps the template text, with '&' markers removed.
  if (bGet)
    Refresh();
  else
    setText(toQt(it.text).remove(QLatin1Char('&')));
}

void TSay::Refresh() {
  // Without a block the text stays as it was set.
  if (!bGet) return;
  Value v;
  protectedCall("say block", [&] { v = bGet(); });
  ProgrammaticScope quiet(*this);
  setText(toQt(valueText(v, cPicture)));
}

void TSay::SetText(const std::string& cp1252) {
  ProgrammaticScope quiet(*this);
  setText(toQt(cp1252));
}

std::string TSay::GetText() const { return fromQt(text()); }

void TSay::mouseDoubleClickEvent(QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  // Double-click hooks get y, x and flags 0.
  if (bLDblClick) protectedCall("double click", [&] { bLDblClick(p.y(), p.x(), 0); });
}

// --- TGet --------------------------------------------------------------------

TGet::TGet(QWidget* parent, int top, int left, int width, int height, Binding bSetGet, std::string picture)
    : QLineEdit(parent), Control(this), binding_(std::move(bSetGet)), picture_(std::move(picture)) {
  nId = GetNewId(parent);
  place(this, top, left, width, height);
  setup();
}

TGet::TGet(TDialog* dialog, int id, Binding bSetGet, std::string picture)
    : QLineEdit(dialog), Control(this), binding_(std::move(bSetGet)), picture_(std::move(picture)) {
  const TemplateItem& it = dialog->redefine(id, this);
  setAlignment(it.style & ES_RIGHT ? Qt::AlignRight : it.style & ES_CENTER ? Qt::AlignHCenter : Qt::AlignLeft);
  setFrame(it.style & WS_BORDER);
  if (it.style & ES_READONLY) setReadOnly(true);
  setup();
}

void TGet::setup() {
  // Menus, drag and drop and input methods are switched off, so text changes only through the
  // handlers below, which keep the widget in step with buffer_.
  setContextMenuPolicy(Qt::NoContextMenu);
  setDragEnabled(false);
  setAcceptDrops(false);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  Control::SetColor(nRGB(0, 0, 0), GetSysColor(COLOR_WINDOW));
  buffer_ = EditBuffer(picture_, readBinding(binding_));
  // The field starts in display mode, showing the formatted value.
  show(false);
}

void TGet::show(bool editing) {
  // Editing shows the raw buffer at the buffer's cursor; display mode shows the formatted text
  // with the cursor at 0. Both run under ProgrammaticScope.
  editing_ = editing;
  ProgrammaticScope quiet(*this);
  if (editing) {
    setText(toQt(buffer_.buffer()));
    setCursorPosition(buffer_.cursor());
  } else {
    setText(toQt(buffer_.display()));
    setCursorPosition(0);
  }
}

Value TGet::VarGet() const { return readBinding(binding_); }

void TGet::VarPut(const Value& v) {
  // The value is written and then read back, so the field shows what the binding actually stored.
  writeBinding(binding_, v);
  Refresh();
}

void TGet::Refresh() {
  // The buffer is rebuilt from the binding. If editing is under way, begin() restarts the edit so
  // the field stays in edit mode.
  buffer_ = EditBuffer(picture_, readBinding(binding_));
  if (editing_) buffer_.begin();
  show(editing_);
}

// Text set from code goes through the binding, like a typed value.
void TGet::SetText(const std::string& cp1252) { VarPut(Value(cp1252)); }

std::string TGet::GetText() const { return fromQt(text()); }

void TGet::SetPicture(const std::string& cPicture) {
  picture_ = cPicture;
  Refresh();
}

void TGet::SetColor(Color text, Color pane) { Control::SetColor(text, pane); }

void TGet::applyColors() {
  QPalette p = palette();
  p.setColor(QPalette::Text, toQColor(nClrText()));
  // A focused field shows kFocusedGetColor as its background instead of the pane colour.
  p.setColor(QPalette::Base, toQColor(hasFocus() ? kFocusedGetColor : nClrPane()));
  setPalette(p);
}

void TGet::assign() {
  // An unchanged buffer writes nothing, so simply entering and leaving the field never rewrites
  // the binding.
  if (!buffer_.changed()) return;
  writeBinding(binding_, buffer_.value());
}

bool TGet::eraseSelection() {
  // The erased range runs from the selection start for the length of the selected text. It returns
  // false when not editing or when nothing is selected.
  if (!editing_ || !hasSelectedText()) return false;
  const int from = selectionStart();
  return buffer_.erase(from, from + static_cast<int>(selectedText().size()));
}

void TGet::typeText(const QString& text) {
  // A selection is erased first. Each character is then offered to the buffer, and a refused one
  // beeps and runs bRefused with that character. Pasting "12a" into a numeric picture takes '1'
  // and '2' and beeps on 'a'.
  bool any = eraseSelection();
  for (char c : fromQt(text)) {
    if (buffer_.type(c)) {
      any = true;
    } else {
      MSGBEEP();
      if (bRefused) protectedCall("refused key", [&] { bRefused(c); });
    }
  }
  // The field is redrawn, written and reported as changed only if something was accepted or
  // erased.
  if (any) {
    show(true);
    assign();
    runChange();
  }
}

void TGet::extendSelection(int from) {
  // The anchor stays where the selection began; the cursor end moves.
  const int anchor = !hasSelectedText()                     ? from
                     : cursorPosition() == selectionStart() ? selectionEnd()
                                                            : selectionStart();
  // The buffer cursor is capped at the shown text length.
  const int to = std::min(buffer_.cursor(), static_cast<int>(text().size()));
  ProgrammaticScope quiet(*this);
  setSelection(anchor, to - anchor);
}

void TGet::keyPressEvent(QKeyEvent* e) {
  protectedCall("key", [&] {
    // The first key after focus starts editing if it has not begun.
    if (!editing_ && !isReadOnly()) enterEditing();
    const int vk = virtualKeyFromQt(e->key());
    // bKeyDown sees every key before the field handles it.
    if (bKeyDown) {
      bKeyDown(vk, 0);
    }
    // A read-only field passes on only the keys that move focus.
    if (isReadOnly() && vk != VK_TAB && vk != VK_RETURN && vk != VK_ESCAPE && vk != VK_UP && vk != VK_DOWN) return;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const int before = cursorPosition();
    bool edited = false;
    bool selecting = false;
    switch (e->key()) {
      case Qt::Key_Escape:
        // Escape and Tab are ignored here so the parent (the dialog) handles them.
        e->ignore();  // the dialog's business
        return;
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Down:
        // Moving focus calls focusOutEvent, which runs leave and therefore VALID.
        focusNextChild();
        return;
      case Qt::Key_Up:
        focusPreviousChild();
        return;
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
        e->ignore();
        return;
      case Qt::Key_Left:
        // Arrows, Home and End move the buffer cursor. With Shift held they extend the selection
        // instead of redrawing.
        buffer_.left();
        selecting = shift;
        break;
      case Qt::Key_Right:
        buffer_.right();
        selecting = shift;
        break;
      case Qt::Key_Home:
        buffer_.home();
        selecting = shift;
        break;
      case Qt::Key_End:
        buffer_.end();
        selecting = shift;
        break;
      case Qt::Key_Insert:
        // The insert mode is static, so one setting covers every field.
        EditBuffer::setInsertMode(!EditBuffer::insertMode());
        break;
      case Qt::Key_Backspace:
        // With a selection, Backspace and Delete erase it instead of a single character.
        edited = eraseSelection() || buffer_.backspace();
        break;
      case Qt::Key_Delete:
        edited = eraseSelection() || buffer_.del();
        break;
      default:
        if (ctrl && e->key() == Qt::Key_A) {
          ProgrammaticScope quiet(*this);
          selectAll();
          return;
        }
        if (ctrl && e->key() == Qt::Key_V) {
          // Line breaks are removed from pasted text, which is then typed like keys.
          typeText(QApplication::clipboard()->text().remove(QLatin1Char('\n')));
          return;
        }
        if (!e->text().isEmpty() && e->text().at(0).isPrint() && !ctrl) {
          typeText(e->text());
          return;
        }
        // Control combinations and other unhandled keys go to the parent.
        e->ignore();
        return;
    }
    if (selecting) {
      extendSelection(before);
      return;
    }
    // The buffer is redrawn at its new cursor. Only an edit writes the binding and runs the change
    // block.
    show(true);
    if (edited) {
      assign();
      runChange();
    }
  });
}

void TGet::inputMethodEvent(QInputMethodEvent* e) {
  // Only committed input-method text is typed; pre-edit text is ignored.
  if (!e->commitString().isEmpty()) typeText(e->commitString());
  e->accept();
}

void TGet::enterEditing() {
  // The edit starts from the binding's current value, and the colours switch to the focused
  // background.
  buffer_ = EditBuffer(picture_, readBinding(binding_));
  buffer_.begin();
  show(true);
  applyColors();
}

void TGet::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  // refocusing_ is set by focusOutEvent when VALID failed. Coming back then skips WHEN.
  if (editing_) return;  // back from another window: the edit goes on
  if (refocusing_) {
    refocusing_ = false;
  } else if (!runWhen()) {
    // WHEN said no: the focus goes on, as if the field were not there.
    QTimer::singleShot(0, this, [this, back = e->reason() == Qt::BacktabFocusReason] {
      // The focus may have moved on already by the time this runs.
      if (hasFocus()) back ? focusPreviousChild() : focusNextChild();
    });
    return;
  }
  enterEditing();
  if (bGotFocus) protectedCall("got focus", [&] { bGotFocus(*this); });
}

void TGet::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  if (!editing_) return;
  const Qt::FocusReason r = e->reason();
  QWidget* next = QApplication::focusWidget();
  // Focus moving to a control marked kitCancel, to another window, to a popup or through window
  // activation keeps the edit open without validation.
  const bool toCancel = next && next->property("kitCancel").toBool();
  const bool inWindow = next && next->window() == window();
  if (r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason || !inWindow || toCancel) {
    // Leaving the window (a message box, another window) is no exit from the field.
    return;
  }
  // When leaving fails, focus returns on the next event-loop turn, and refocusing_ keeps WHEN from
  // running again.
  if (!leave()) {
    refocusing_ = true;
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
  }
}

// A field that is not editing always commits.
bool TGet::Commit() { return !editing_ || leave(); }

bool TGet::leave() {
  // An invalid buffer beeps and the field stays in edit mode.
  if (!buffer_.valid()) {
    MSGBEEP();
    return false;
  }
  // The value is written before VALID runs, so the block sees it. If VALID refuses, the binding
  // keeps the new value and editing goes on.
  assign();
  if (!runValid()) return false;
  // The buffer is rebuilt from the binding so display mode shows the stored value.
  buffer_ = EditBuffer(picture_, readBinding(binding_));
  show(false);
  applyColors();
  if (bLostFocus) protectedCall("lost focus", [&] { bLostFocus(*this); });
  // A value just entered may open or close other fields.
  if (auto* d = qobject_cast<TDialog*>(window())) d->AEvalWhen();
  return true;
}

void TGet::mousePressEvent(QMouseEvent* e) {
  QLineEdit::mousePressEvent(e);
  if (editing_ && !(e->modifiers() & Qt::ShiftModifier)) {
    // A click puts the buffer cursor at the clicked spot. Shift-clicks are left to QLineEdit's
    // selection.
    buffer_.moveTo(cursorPositionAt(e->position().toPoint()));
    show(true);
  }
}

void TGet::mouseReleaseEvent(QMouseEvent* e) {
  QLineEdit::mouseReleaseEvent(e);
  // A drag leaves its selection for the next key to replace or erase.
  if (editing_ && !hasSelectedText()) setCursorPosition(buffer_.cursor());
}

void TGet::mouseDoubleClickEvent(QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  if (bLDblClick) protectedCall("double click", [&] { bLDblClick(p.y(), p.x(), 0); });
}

bool CommitFocusedField(QWidget* window) {
  // A null window or no focused widget counts as committed.
  QWidget* focus = window ? window->focusWidget() : nullptr;
  if (!focus) return true;
  // A grid's cell editor commits through the grid; other widgets have nothing to commit.
  if (TSBrowse* grid = TSBrowse::ofEditor(focus)) return grid->CommitEdit();
  if (auto* get = qobject_cast<TGet*>(focus)) return get->Commit();
  return true;
}

// --- TCheckBox ---------------------------------------------------------------

TCheckBox::TCheckBox(QWidget* parent, int top, int left, int width, int height, Binding bSetGet,
                     const std::string& cPrompt)
    : QCheckBox(toQt(cPrompt), parent), Control(this), binding_(std::move(bSetGet)) {
  nId = GetNewId(parent);
  place(this, top, left, width, height);
  setup();
}

TCheckBox::TCheckBox(TDialog* dialog, int id, Binding bSetGet)
    : QCheckBox(dialog), Control(this), binding_(std::move(bSetGet)) {
  const TemplateItem& it = dialog->redefine(id, this);
  setText(toQt(it.text));
  setup();
}

void TCheckBox::setup() {
  Refresh();
  // clicked comes from the user only; setChecked does not emit it.
  connect(this, &QCheckBox::clicked, this, [this](bool on) {
    writeBinding(binding_, Value(on));
    runChange();
  });
}

void TCheckBox::SetCheck(bool on) {
  // Code sets the state and the binding without running the change block.
  ProgrammaticScope quiet(*this);
  setChecked(on);
  writeBinding(binding_, Value(on));
}

void TCheckBox::Refresh() {
  Value v = readBinding(binding_);
  ProgrammaticScope quiet(*this);
  // A binding that does not hold a bool shows the box unchecked.
  setChecked(std::holds_alternative<bool>(v) && std::get<bool>(v));
}

void TCheckBox::SetText(const std::string& cp1252) { setText(toQt(cp1252)); }

// --- TRadMenu ----------------------------------------------------------------

TRadMenu::TRadMenu(TDialog* dialog, const std::vector<int>& aIds, Binding bSetGet)
    : QObject(dialog),
      Control(dialog->item(aIds.empty() ? 0 : aIds.front()) ? dialog->item(aIds.front()) : dialog),
      binding_(std::move(bSetGet)),
      host_(dialog) {
  // Each id names a template item. One that is not a radio button is replaced by a new radio
  // button that takes its place.
  for (int id : aIds) {
    auto* rb = qobject_cast<QRadioButton*>(dialog->item(id));
    if (!rb) {
      // Not a radio button in the template: take the place with one.
      rb = new QRadioButton(dialog);
      const TemplateItem& it = dialog->redefine(id, rb);
      rb->setText(toQt(it.text));
    }
    items_.push_back(rb);
  }
  // The menu's id is that of its first button.
  if (!aIds.empty()) nId = aIds.front();
  setup();
}

TRadMenu::TRadMenu(QWidget* parent, int top, int left, int width, int itemHeight,
                   const std::vector<std::string>& aPrompts, Binding bSetGet)
    : QObject(parent), Control(new QWidget(parent)), binding_(std::move(bSetGet)), host_(widget()) {
  // The group's own widget holds the buttons so they exclude each other.
  place(host_, top, left, width, itemHeight * static_cast<int>(aPrompts.size()));
  nId = GetNewId(parent);
  int y = 0;
  for (const std::string& p : aPrompts) {
    auto* rb = new QRadioButton(toQt(p), host_);
    rb->setGeometry(0, y, width, itemHeight);
    y += itemHeight;
    items_.push_back(rb);
  }
  setup();
}

void TRadMenu::setup() {
  // The buttons of one menu exclude each other and no others: a template
  // groups its radio buttons, the rest get a group of their own. Grouped,
  // they stay auto-exclusive, which is what tells assistive technology they
  // are radio buttons (a button that is not reads as a check box).
  QButtonGroup* own = nullptr;
  for (QRadioButton* rb : items_) {
    if (rb->group()) continue;
    // Only buttons without a group join the menu's own group, which is created on first need.
    if (!own) own = new QButtonGroup(this);
    own->addButton(rb);
  }
  Value v = readBinding(binding_);
  const double* n = std::get_if<double>(&v);
  // A binding that is not a number, or is 0, is set to 1 so the first option is selected.
  if (!n || *n == 0) writeBinding(binding_, Value(1.0));
  Refresh();
  for (size_t i = 0; i < items_.size(); ++i) {
    // A click stores the button's 1-based position and then runs the change block.
    connect(items_[i], &QRadioButton::clicked, this, [this, i] {
      SetOption(static_cast<int>(i) + 1);
      runChange();
    });
  }
}

// Positions are 1-based, and 0 means no button is checked.
int TRadMenu::nOption() const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i]->isChecked()) return static_cast<int>(i) + 1;
  return 0;
}

void TRadMenu::SetOption(int n) {
  showOption(n);
  writeBinding(binding_, Value(static_cast<double>(n)));
}

void TRadMenu::Refresh() {
  Value v = readBinding(binding_);
  const double* n = std::get_if<double>(&v);
  // A binding that is not a number shows no option.
  showOption(n ? static_cast<int>(*n) : 0);
}

void TRadMenu::showOption(int n) {
  // An exclusive group keeps its checked button: a value outside the menu
  // shows no option only with the groups let go for the moment.
  std::vector<QButtonGroup*> groups;
  for (QRadioButton* rb : items_)
    if (QButtonGroup* g = rb->group(); g && g->exclusive()) {
      g->setExclusive(false);
      groups.push_back(g);
    }
  // Only the button at position n is checked; any n outside 1..size checks none.
  for (size_t i = 0; i < items_.size(); ++i) items_[i]->setChecked(static_cast<int>(i) + 1 == n);
  for (QButtonGroup* g : groups) g->setExclusive(true);
}

void TRadMenu::EnableItem(int n, bool on) {
  // Positions outside the menu are ignored.
  if (n >= 1 && n <= static_cast<int>(items_.size())) items_[static_cast<size_t>(n - 1)]->setEnabled(on);
}

// --- TComboBox ---------------------------------------------------------------

TComboBox::TComboBox(QWidget* parent, int top, int left, int width, int height, Binding bSetGet,
                     const std::vector<std::string>& items)
    : QComboBox(parent), Control(this), binding_(std::move(bSetGet)) {
  nId = GetNewId(parent);
  // The height is capped at the combo's preferred height.
  place(this, top, left, width, std::min(height, sizeHint().height()));
  setup(items);
}

TComboBox::TComboBox(TDialog* dialog, int id, Binding bSetGet, const std::vector<std::string>& items)
    : QComboBox(dialog), Control(this), binding_(std::move(bSetGet)) {
  dialog->redefine(id, this);
  setup(items);
}

void TComboBox::setup(const std::vector<std::string>& items) {
  SetItems(items);
  // activated comes from the user only.
  connect(this, &QComboBox::activated, this, [this](int index) { userChose(index); });
}

void TComboBox::userChose(int index) {
  // The binding's current kind decides what is stored: a number binding gets the 1-based index,
  // any other gets the item text.
  Value old = readBinding(binding_);
  if (std::holds_alternative<double>(old))
    writeBinding(binding_, Value(static_cast<double>(index + 1)));
  else
    writeBinding(binding_, Value(fromQt(itemText(index))));
  runChange();
}

void TComboBox::SetItems(const std::vector<std::string>& items) {
  ProgrammaticScope quiet(*this);
  clear();
  for (const std::string& s : items) addItem(toQt(s));
  // After the list is reloaded, the selection is taken again from the binding.
  Refresh();
}

std::vector<std::string> TComboBox::aItems() const {
  std::vector<std::string> out;
  for (int i = 0; i < count(); ++i) out.push_back(fromQt(itemText(i)));
  return out;
}

void TComboBox::Select(int n) {
  ProgrammaticScope quiet(*this);
  // n is 1-based, so 0 clears the selection. A text binding is written only for n of 1 or more; a
  // number binding gets n as given.
  setCurrentIndex(n - 1);
  Value old = readBinding(binding_);
  if (std::holds_alternative<double>(old))
    writeBinding(binding_, Value(static_cast<double>(n)));
  else if (n >= 1)
    writeBinding(binding_, Value(fromQt(itemText(n - 1))));
}

void TComboBox::Refresh() {
  // A number selects index n-1, so 0 selects nothing. With text, trailing blanks are ignored on
  // both sides, so "ABC  " finds "ABC"; with no match nothing is selected. Other kinds leave the
  // selection as it is.
  Value v = readBinding(binding_);
  ProgrammaticScope quiet(*this);
  if (auto* n = std::get_if<double>(&v)) {
    setCurrentIndex(static_cast<int>(*n) - 1);
  } else if (auto* s = std::get_if<std::string>(&v)) {
    // Trailing blanks of a field do not keep its item from being found.
    std::string t = *s;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    int found = -1;
    for (int i = 0; i < count() && found < 0; ++i) {
      std::string item = fromQt(itemText(i));
      while (!item.empty() && item.back() == ' ') item.pop_back();
      if (item == t) found = i;
    }
    setCurrentIndex(found);
  }
}

std::string TComboBox::GetText() const { return fromQt(currentText()); }

// --- TListBox ----------------------------------------------------------------

TListBox::TListBox(QWidget* parent, int top, int left, int width, int height, Binding bSetGet,
                   const std::vector<std::string>& items)
    : QListWidget(parent), Control(this), binding_(std::move(bSetGet)) {
  nId = GetNewId(parent);
  place(this, top, left, width, height);
  setup(items);
}

TListBox::TListBox(TDialog* dialog, int id, Binding bSetGet, const std::vector<std::string>& items)
    : QListWidget(dialog), Control(this), binding_(std::move(bSetGet)) {
  dialog->redefine(id, this);
  setup(items);
}

void TListBox::setup(const std::vector<std::string>& items) {
  SetItems(items);
  connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
    // The signal also fires for changes made by code and for a cleared list (row -1); neither is
    // written back.
    if (programmatic() || row < 0) return;
    Value old = readBinding(binding_);
    if (std::holds_alternative<double>(old))
      writeBinding(binding_, Value(static_cast<double>(row + 1)));
    else
      writeBinding(binding_, Value(fromQt(item(row)->text())));
    runChange();
  });
  connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) {
    // The list passes 0, 0, 0 as position and flags.
    if (bLDblClick) protectedCall("double click", [&] { bLDblClick(0, 0, 0); });
  });
}

void TListBox::SetItems(const std::vector<std::string>& items) {
  ProgrammaticScope quiet(*this);
  clear();
  for (const std::string& s : items) addItem(toQt(s));
  Refresh();
}

void TListBox::Add(const std::string& cItem) {
  ProgrammaticScope quiet(*this);
  // Unlike SetItems, adding an item does not re-read the binding.
  addItem(toQt(cItem));
}

void TListBox::Del(int n) {
  ProgrammaticScope quiet(*this);
  // n is 1-based. An out-of-range n makes takeItem return null, and deleting null does nothing.
  delete takeItem(n - 1);
}

void TListBox::Select(int n) {
  ProgrammaticScope quiet(*this);
  setCurrentRow(n - 1);
  Value old = readBinding(binding_);
  // A text binding is written only for n within 1..count().
  if (std::holds_alternative<double>(old))
    writeBinding(binding_, Value(static_cast<double>(n)));
  else if (n >= 1 && n <= count())
    writeBinding(binding_, Value(fromQt(item(n - 1)->text())));
}

void TListBox::Refresh() {
  Value v = readBinding(binding_);
  ProgrammaticScope quiet(*this);
  if (auto* n = std::get_if<double>(&v)) {
    setCurrentRow(static_cast<int>(*n) - 1);
  } else if (auto* s = std::get_if<std::string>(&v)) {
    // Unlike the combo box, text must match exactly, including trailing blanks.
    auto found = findItems(toQt(*s), Qt::MatchExactly);
    setCurrentRow(found.isEmpty() ? -1 : row(found.first()));
  }
}

std::string TListBox::GetText() const { return currentItem() ? fromQt(currentItem()->text()) : std::string(); }

// --- TGroup, TButton ---------------------------------------------------------

TGroup::TGroup(QWidget* parent, int top, int left, int bottom, int right, const std::string& cLabel)
    : QGroupBox(toQt(cLabel), parent), Control(this) {
  nId = GetNewId(parent);
  // Bottom and right are inclusive: top 10 and bottom 49 give a height of 40.
  place(this, top, left, right - left + 1, bottom - top + 1);
  lower();  // behind the controls it frames
}

TGroup::TGroup(TDialog* dialog, int id, const std::string& cLabel) : QGroupBox(dialog), Control(this) {
  const TemplateItem& it = dialog->redefine(id, this);
  // An empty label keeps the template's text.
  setTitle(toQt(cLabel.empty() ? it.text : cLabel));
  lower();
}

void TGroup::SetText(const std::string& cp1252) { setTitle(toQt(cp1252)); }
std::string TGroup::GetText() const { return fromQt(title()); }

TButton::TButton(QWidget* parent, int top, int left, int width, int height, const std::string& cCaption,
                 std::function<void()> action)
    : QPushButton(toQt(cCaption), parent), Control(this), bAction(std::move(action)) {
  nId = GetNewId(parent);
  place(this, top, left, width, height);
  // With auto-default off, a focused button does not become the dialog's default button.
  setAutoDefault(false);
  connect(this, &QPushButton::clicked, this, [this] {
    if (bAction) protectedCall("button action", [&] { bAction(); });
  });
}

TButton::TButton(TDialog* dialog, int id, std::function<void()> action)
    : QPushButton(dialog), Control(this), bAction(std::move(action)) {
  const TemplateItem& it = dialog->redefine(id, this);
  setText(toQt(it.text));
  setAutoDefault(false);
  // Only a template item of the default-button kind is made the default.
  setDefault(it.kind == ItemKind::DefPushButton);
  connect(this, &QPushButton::clicked, this, [this] {
    if (bAction) protectedCall("button action", [&] { bAction(); });
  });
}

void TButton::SetText(const std::string& cp1252) { setText(toQt(cp1252)); }
std::string TButton::GetText() const { return fromQt(text()); }
// TGet::focusOutEvent reads this property to let focus move here without validating the field.
void TButton::SetCancel(bool on) { setProperty("kitCancel", on); }

// --- TFolder -----------------------------------------------------------------

TFolder::TFolder(QWidget* parent, int top, int left, int width, int height, const std::vector<std::string>& prompts,
                 const std::vector<std::string>& dialogs)
    : QTabWidget(parent), Control(this) {
  nId = GetNewId(parent);
  place(this, top, left, width, height);
  setup(prompts, dialogs);
}

TFolder::TFolder(TDialog* dialog, int id, const std::vector<std::string>& prompts,
                 const std::vector<std::string>& dialogs)
    : QTabWidget(dialog), Control(this) {
  dialog->redefine(id, this);
  setup(prompts, dialogs);
}

void TFolder::setup(const std::vector<std::string>& prompts, const std::vector<std::string>& dialogs) {
  for (size_t i = 0; i < prompts.size(); ++i) {
    // A page with a dialog name is built from that dialog. Otherwise it is a blank dialog, and
    // names beyond the prompt count are ignored.
    TDialog* page = i < dialogs.size() && !dialogs[i].empty() ? new TDialog(dialogs[i], this)
                                                              : new TDialog(0, 0, 10, 10, "", this, true);
    // Flagged as a plain widget, the dialog sits inside the tab instead of opening as a window.
    // Its size limits are lifted so the tab widget can size it.
    page->setWindowFlags(Qt::Widget);
    page->setMinimumSize(0, 0);
    page->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    addTab(page, toQt(prompts[i]));
    pages_.push_back(page);
  }
  connect(this, &QTabWidget::currentChanged, this, [this](int index) {
    // Tab changes made by SetOption are skipped. The page-change block gets a 1-based page number.
    if (programmatic() || index < 0) return;
    if (bPageChange) protectedCall("page change", [&] { bPageChange(index + 1); });
    runChange();
  });
}

void TFolder::SetOption(int n) {
  ProgrammaticScope quiet(*this);
  // n is 1-based.
  setCurrentIndex(n - 1);
}

// --- TSplitter ---------------------------------------------------------------

TSplitter::TSplitter(QWidget* parent, int top, int left, int width, int height, bool lVertical,
                     std::vector<QWidget*> aPrevCtrls, std::vector<QWidget*> aHindCtrls, int nMin, int nMax)
    : QWidget(parent),
      Control(this),
      vertical_(lVertical),
      prev_(std::move(aPrevCtrls)),
      next_(std::move(aHindCtrls)),
      min_(nMin),
      max_(nMax) {
  nId = GetNewId(parent);
  place(this, top, left, width, height);
  // The cursor shows the direction the bar can be dragged.
  setCursor(vertical_ ? Qt::SplitHCursor : Qt::SplitVCursor);
}

int TSplitter::nPos() const { return vertical_ ? x() : y(); }

void TSplitter::SetPosition(int pos) {
  // The position is kept within min_ and max_. If max_ is below min_, it is always min_: with min
  // 50 and max 30, every position becomes 50.
  pos = std::clamp(pos, min_, std::max(min_, max_));
  const int delta = pos - nPos();
  if (delta == 0) return;
  if (vertical_)
    move(pos, y());
  else
    move(x(), pos);
  // Controls before the bar grow by the distance moved, and controls after it shift and shrink by
  // the same amount. Moving by +10 widens the first by 10 and moves the second 10 right while
  // narrowing it by 10. Sizes never drop below 0.
  for (QWidget* w : prev_) {
    if (vertical_)
      w->resize(std::max(0, w->width() + delta), w->height());
    else
      w->resize(w->width(), std::max(0, w->height() + delta));
  }
  for (QWidget* w : next_) {
    if (vertical_)
      w->setGeometry(w->x() + delta, w->y(), std::max(0, w->width() - delta), w->height());
    else
      w->setGeometry(w->x(), w->y() + delta, w->width(), std::max(0, w->height() - delta));
  }
}

void TSplitter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), toQColor(GetSysColor(COLOR_BTNFACE)));
}

void TSplitter::mousePressEvent(QMouseEvent* e) {
  const QPoint g = e->position().toPoint();
  // The grab point is kept relative to the bar.
  grab_ = vertical_ ? g.x() : g.y();
}

void TSplitter::mouseMoveEvent(QMouseEvent* e) {
  // A negative grab_ means no drag is under way.
  if (grab_ < 0) return;
  const QPoint g = e->position().toPoint();
  SetPosition(nPos() + (vertical_ ? g.x() : g.y()) - grab_);
}

void TSplitter::mouseReleaseEvent(QMouseEvent*) {
  grab_ = -1;
  // The change block runs once per drag, when it ends.
  runChange();
}

// --- TRichEdit ---------------------------------------------------------------

QString rtfToHtml(const std::string& rtf) {
  // A subset of RTF is turned into HTML. Only bold, italic, underline, plain, par, line and tab
  // are rendered, escaped and Windows-1252 characters become text, and destination groups are
  // skipped.
  QString html;
  int depth = 0;
  std::vector<int> skipBelow;  // groups whose text is not shown
  bool bold = false, italic = false, underline = false;
  // A tag is written only when the state actually changes.
  auto style = [&](bool& flag, bool on, const char* tag) {
    if (flag == on) return;
    flag = on;
    html += on ? QStringLiteral("<%1>").arg(QLatin1String(tag)) : QStringLiteral("</%1>").arg(QLatin1String(tag));
  };
  // Text is hidden while the current depth is at or below the innermost skipped group.
  auto skipping = [&] { return !skipBelow.empty() && depth >= skipBelow.back(); };
  // A group's character formatting ends with the group: "{\\b Title} text".
  struct Formatting {
    bool bold, italic, underline;
  };
  std::vector<Formatting> outer;
  for (size_t i = 0; i < rtf.size(); ++i) {
    const char c = rtf[i];
    if (c == '{') {
      ++depth;
      outer.push_back({bold, italic, underline});
      continue;
    }
    if (c == '}') {
      // Closing the group that started a skip ends it. Tags are then closed in the reverse of
      // their usual opening order.
      if (!skipBelow.empty() && depth == skipBelow.back()) skipBelow.pop_back();
      --depth;
      if (!outer.empty()) {
        style(underline, outer.back().underline, "u");
        style(italic, outer.back().italic, "i");
        style(bold, outer.back().bold, "b");
        outer.pop_back();
      }
      continue;
    }
    if (c == '\r' || c == '\n') continue;
    if (c == '\\') {
      if (i + 1 >= rtf.size()) break;
      const char n = rtf[i + 1];
      if (n == '\\' || n == '{' || n == '}') {
        if (!skipping()) html += QString(QChar(n)).toHtmlEscaped();
        ++i;
        continue;
      }
      if (n == '\'') {  // \'hh: a Windows-1252 byte
        if (i + 3 < rtf.size()) {
          // The two hex digits after the quote form one byte.
          const int b = std::stoi(rtf.substr(i + 2, 2), nullptr, 16);
          if (!skipping()) html += toQt(std::string(1, static_cast<char>(b))).toHtmlEscaped();
        }
        // The quote and the two hex digits are consumed; the loop's increment then steps past the
        // last one.
        i += 3;
        continue;
      }
      if (n == '*') {
        // "\*" marks the current group as one whose text is not shown.
        skipBelow.push_back(depth);
        ++i;
        continue;
      }
      // A control word is letters followed by an optional signed number. One following blank
      // belongs to the word, so "\b0 text" gives word "b" with param "0" and resumes at "text". i
      // is set one short because the loop increments it.
      size_t j = i + 1;
      while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
      std::string word = rtf.substr(i + 1, j - i - 1);
      size_t k = j;
      if (k < rtf.size() && (rtf[k] == '-' || std::isdigit(static_cast<unsigned char>(rtf[k])))) {
        ++k;
        while (k < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[k]))) ++k;
      }
      const std::string param = rtf.substr(j, k - j);
      if (k < rtf.size() && rtf[k] == ' ') ++k;
      i = k - 1;
      if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info" || word == "pict" ||
          word == "header" || word == "footer")
        skipBelow.push_back(depth);
      if (skipping()) continue;
      if (word == "par" || word == "line")
        html += QStringLiteral("<br>");
      else if (word == "tab")
        html += QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;");
      else if (word == "b")
        style(bold, param != "0", "b");
      else if (word == "i")
        style(italic, param != "0", "i");
      else if (word == "ul")
        style(underline, param != "0", "u");
      else if (word == "ulnone")
        style(underline, false, "u");
      else if (word == "plain") {
        style(bold, false, "b");
        style(italic, false, "i");
        style(underline, false, "u");
      }
      continue;
    }
    if (!skipping()) html += toQt(std::string(1, c)).toHtmlEscaped();
  }
  // Formatting still open at the end of the input is closed.
  style(underline, false, "u");
  style(italic, false, "i");
  style(bold, false, "b");
  return html;
}

TRichEdit::TRichEdit(QWidget* parent, int top, int left, int width, int height, bool lReadOnly)
    : QTextEdit(parent), Control(this) {
  nId = GetNewId(parent);
  place(this, top, left, width, height);
  setReadOnly(lReadOnly);
}

TRichEdit::TRichEdit(TDialog* dialog, int id, bool lReadOnly) : QTextEdit(dialog), Control(this) {
  dialog->redefine(id, this);
  setReadOnly(lReadOnly);
}

bool TRichEdit::LoadFile(const std::string& cFile) {
  QFile f(detail::hostPath(cFile));
  ProgrammaticScope quiet(*this);
  // A file that cannot be opened leaves the control empty and returns false.
  if (f.fileName().isEmpty() || !f.open(QIODevice::ReadOnly)) {
    clear();
    return false;
  }
  const QByteArray bytes = f.readAll();
  const std::string content(bytes.constData(), static_cast<size_t>(bytes.size()));
  // Content that starts with "{\rtf" is converted to HTML; anything else is shown as plain text.
  if (content.rfind("{\\rtf", 0) == 0)
    setHtml(rtfToHtml(content));
  else
    setPlainText(toQt(content));
  return true;
}

void TRichEdit::SetText(const std::string& cp1252) {
  ProgrammaticScope quiet(*this);
  setPlainText(toQt(cp1252));
}

std::string TRichEdit::GetText() const { return fromQt(toPlainText()); }

// --- TImage ------------------------------------------------------------------

TImage::TImage(QWidget* parent, int top, int left, int width, int height, const std::string& cFile)
    : QLabel(parent), Control(this) {
  nId = GetNewId(parent);
  place(this, top, left, width, height);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  if (!cFile.empty()) LoadImage(cFile);
}

TImage::TImage(TDialog* dialog, int id, const std::string& cFile) : QLabel(dialog), Control(this) {
  dialog->redefine(id, this);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  if (!cFile.empty()) LoadImage(cFile);
}

bool TImage::LoadImage(const std::string& cFile) {
  QString path = detail::hostPath(cFile);
  // An empty path leaves a null pixmap. The result says whether an image was loaded.
  pixmap_ = path.isEmpty() ? QPixmap() : QPixmap(path);
  showPixmap();
  return !pixmap_.isNull();
}

bool TImage::LoadBmp(const std::string& cResName) {
  pixmap_ = TBitmap::fromResource(cResName).pixmap();
  showPixmap();
  return !pixmap_.isNull();
}

bool TImage::empty() const { return pixmap_.isNull(); }

void TImage::showPixmap() {
  // A null pixmap clears the label. With lStretch set, the image fills the label without keeping
  // its aspect ratio.
  if (pixmap_.isNull()) {
    clear();
    return;
  }
  setPixmap(lStretch ? pixmap_.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : pixmap_);
}

void TImage::resizeEvent(QResizeEvent* e) {
  QLabel::resizeEvent(e);
  // A stretched image is scaled again to each new size.
  if (lStretch) showPixmap();
}

// --- TMeter ------------------------------------------------------------------

TMeter::TMeter(QWidget* parent, int top, int left, int width, int height, Binding bValue, double nTotal)
    : QProgressBar(parent), Control(this), binding_(std::move(bValue)), total_(nTotal) {
  nId = GetNewId(parent);
  place(this, top, left, width, height);
  setup();
}

TMeter::TMeter(TDialog* dialog, int id, Binding bValue, double nTotal)
    : QProgressBar(dialog), Control(this), binding_(std::move(bValue)), total_(nTotal) {
  dialog->redefine(id, this);
  setup();
}

void TMeter::setup() {
  // A range of 0..1000 gives steps of a tenth of a percent.
  setRange(0, 1000);
  setTextVisible(true);
  Refresh();
}

void TMeter::Set(double nValue) {
  writeBinding(binding_, Value(nValue));
  Refresh();
}

void TMeter::SetTotal(double nTotal) {
  total_ = nTotal;
  Refresh();
}

void TMeter::Refresh() {
  Value v = readBinding(binding_);
  const double n = std::holds_alternative<double>(v) ? std::get<double>(v) : 0.0;
  // A total of 0 or less shows 0, and the share is held between 0 and 1. Value 37 of 200 gives a
  // share of 0.185, a bar value of 185 and the text "19%", since lround rounds 18.5 up.
  const double share = total_ > 0 ? std::clamp(n / total_, 0.0, 1.0) : 0.0;
  setValue(static_cast<int>(std::lround(share * 1000)));
  setFormat(QStringLiteral("%1%").arg(std::lround(share * 100)));
}

}  // namespace kit
