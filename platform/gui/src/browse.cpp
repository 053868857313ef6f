#include "gui/browse.h"

#include "gui/protect.h"
#include "gui/text.h"

#include <QApplication>
#include <QHeaderView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>

namespace kit {

namespace detail {

namespace {

// Paints rows with the model's colours; the cursor row takes the cursor colours.
class BrowseDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
    const auto* view = qobject_cast<const QTableView*>(parent());
    bool cursor = view && view->currentIndex().isValid() && view->currentIndex().row() == index.row();
    int backRole = Qt::BackgroundRole, foreRole = Qt::ForegroundRole;
    if (cursor) {
      // The frozen columns' view lies inside the main one: the main view's focus counts.
      const QWidget* host = view;
      if (auto* outer = qobject_cast<const QTableView*>(view->parentWidget())) host = outer;
      QWidget* focus = QApplication::focusWidget();
      bool focused = focus && (focus == host || host->isAncestorOf(focus));
      backRole = focused ? BrowseModel::FocusBackgroundRole : BrowseModel::SelBackgroundRole;
      foreRole = focused ? BrowseModel::FocusForegroundRole : BrowseModel::SelForegroundRole;
    }
    QVariant back = index.data(backRole);
    QVariant fore = index.data(foreRole);
    p->save();
    p->fillRect(opt.rect, back.canConvert<QBrush>() ? back.value<QBrush>() : QBrush(Qt::white));
    p->setPen(fore.canConvert<QBrush>() ? fore.value<QBrush>().color() : QColor(Qt::black));
    p->setFont(opt.font);
    auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    p->drawText(opt.rect.adjusted(2, 0, -2, 0), static_cast<int>(align), index.data().toString());
    p->restore();
  }
};

// Headings drawn in the grid's heading colours, whatever the style.
class BrowseHeader final : public QHeaderView {
 public:
  explicit BrowseHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

 protected:
  void paintSection(QPainter* p, const QRect& rect, int section) const override {
    if (!model() || !rect.isValid()) return;
    QVariant back = model()->headerData(section, Qt::Horizontal, Qt::BackgroundRole);
    QVariant fore = model()->headerData(section, Qt::Horizontal, Qt::ForegroundRole);
    p->save();
    p->fillRect(rect, back.canConvert<QBrush>() ? back.value<QBrush>() : palette().button());
    p->setPen(palette().color(QPalette::Mid));
    p->drawLine(rect.topRight(), rect.bottomRight());
    p->drawLine(rect.bottomLeft(), rect.bottomRight());
    p->setPen(fore.canConvert<QBrush>() ? fore.value<QBrush>().color() : QColor(Qt::black));
    auto align = Qt::Alignment(model()->headerData(section, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
    p->drawText(rect.adjusted(2, 0, -2, 0), static_cast<int>(align),
                model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString());
    p->restore();
  }
};

}  // namespace

class BrowseView final : public QTableView {
 public:
  BrowseView(TSBrowse* owner, QWidget* parent, bool frozen = false)
      : QTableView(parent), owner_(owner), frozen_(frozen) {}

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QTableView::resizeEvent(e);
    if (!frozen_) protectedCall("grid resize", [&] { owner_->layoutFrozen(); });
  }
  // The frozen columns show in the grid's font.
  void changeEvent(QEvent* e) override {
    QTableView::changeEvent(e);
    if (!frozen_ && e->type() == QEvent::FontChange) protectedCall("grid font", [&] { owner_->setupFrozen(); });
  }
  void keyPressEvent(QKeyEvent* e) override {
    // A key the open cell editor left unused stays with the edited row.
    if (owner_->editor()) {
      e->accept();
      return;
    }
    bool handled = false;
    protectedCall("grid key", [&] {
      QString text = e->text();
      bool printable = !text.isEmpty() && text.at(0).isPrint() && !(e->modifiers() & Qt::ControlModifier);
      handled = owner_->eventKey(virtualKeyFromQt(e->key()), static_cast<int>(e->modifiers()), printable, text);
    });
    if (!handled) QTableView::keyPressEvent(e);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    QPoint pos = e->position().toPoint();
    protectedCall("grid double click",
                  [&] { owner_->eventDoubleClick(pos.y(), pos.x(), static_cast<int>(e->modifiers())); });
  }
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
    QTableView::currentChanged(current, previous);
    viewport()->update();
    if (frozen_ || !current.isValid()) return;  // the main view reports for both
    int old = previous.isValid() ? previous.row() : -1;
    protectedCall("grid cursor", [&] { owner_->onCurrentChanged(current.row(), current.column(), old); });
  }

 private:
  TSBrowse* owner_;
  bool frozen_;
};

}  // namespace detail

TSBrowse::TSBrowse(QWidget* parent) : QObject(parent) {
  view_ = new detail::BrowseView(this, parent);
  view_->setItemDelegate(new detail::BrowseDelegate(view_));
  view_->setHorizontalHeader(new detail::BrowseHeader(view_));
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 4);
  view_->horizontalHeader()->setSectionsMovable(false);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setSelectionBehavior(QAbstractItemView::SelectItems);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setWordWrap(false);
  view_->setTabKeyNavigation(false);  // Tab leaves the grid, as in the dialogs' other controls
  view_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);  // columns slide under the frozen ones
}

TSBrowse::~TSBrowse() {
  // An editor still open goes with the view, after this object: its last
  // events are not ours to handle.
  if (editor_) editor_->removeEventFilter(this);
  // The view calls back into this object: it cannot outlive it.
  if (view_) {
    view_->setModel(nullptr);
    delete view_.data();
  }
}

QTableView* TSBrowse::view() const { return view_; }
QWidget* TSBrowse::widget() const { return view_; }

AreaCursor* TSBrowse::area() const { return area_.get(); }
ArrayRows* TSBrowse::aArray() const { return rows_.get(); }

void TSBrowse::rebuild(std::unique_ptr<BrowseModel> model) {
  CancelEdit();
  ++programmatic_;
  view_->setModel(nullptr);
  model_ = std::move(model);
  if (model_) {
    model_->bLogicLen = logicLen_;
    model_->reload();
    view_->setModel(model_.get());
    applyColumns();
  }
  --programmatic_;
  setupFrozen();
}

void TSBrowse::SetAlias(std::shared_ptr<AreaCursor> area) {
  area_ = std::move(area);
  rows_.reset();
  if (!area_) {
    rebuild(nullptr);
    return;
  }
  rebuild(std::make_unique<AliasModel>(setup_, area_));
  UpStable();
}

void TSBrowse::SetArray(std::shared_ptr<ArrayRows> rows) {
  rows_ = std::move(rows);
  area_.reset();
  setup_.nAt = 1;
  if (!rows_) {
    rebuild(nullptr);
    return;
  }
  rebuild(std::make_unique<ArrayModel>(setup_, rows_));
  UpStable();
}

TSColumn& TSBrowse::AddColumn(std::shared_ptr<TSColumn> column) {
  setup_.columns.push_back(std::move(column));
  if (model_) {
    ++programmatic_;
    model_->reload();
    applyColumns();
    --programmatic_;
    setupFrozen();
    UpStable();
  }
  return *setup_.columns.back();
}

TSColumn* TSBrowse::Column(int nCol) const {
  if (nCol < 1 || nCol > ColCount()) return nullptr;
  return setup_.columns[static_cast<size_t>(nCol - 1)].get();
}

void TSBrowse::applyColumns() {
  for (int i = 0; i < ColCount(); ++i)
    if (int w = setup_.columns[static_cast<size_t>(i)]->nWidth; w > 0) view_->setColumnWidth(i, w);
}

void TSBrowse::SetColor(int role, ColorSetting value) {
  setup_.colors[role] = std::move(value);
  if (const auto* c = std::get_if<ColorValue>(&setup_.colors[role]); c && role == CLR_LINES) {
    view_->setStyleSheet(QStringLiteral("QTableView { gridline-color: %1; }").arg(detail::brushOf(*c).color().name()));
    if (frozen_) frozen_->setStyleSheet(view_->styleSheet());
  }
  if (model_) model_->invalidateRows();
}

void TSBrowse::SetColor(std::initializer_list<int> roles, std::initializer_list<ColorSetting> values) {
  auto v = values.begin();
  for (int r : roles) {
    if (v == values.end()) break;
    SetColor(r, *v++);
  }
}

void TSBrowse::SetLogicLen(std::function<long()> block) {
  logicLen_ = std::move(block);
  if (model_) model_->bLogicLen = logicLen_;
}

long TSBrowse::nLen() const { return model_ ? model_->nLen() : 0; }

int TSBrowse::nCell() const {
  QModelIndex i = view_->currentIndex();
  return i.isValid() ? i.column() + 1 : 1;
}

// Frozen columns are a second view laid over the left edge of the main one,
// sharing its model and cursor and following its vertical scrolling.
void TSBrowse::setupFrozen() {
  if (freeze_ <= 0 || !model_ || freeze_ >= ColCount()) {
    if (frozen_) frozen_->hide();
    return;
  }
  if (!frozen_) {
    frozen_ = new detail::BrowseView(this, view_, true);
    frozen_->setItemDelegate(new detail::BrowseDelegate(frozen_));
    frozen_->setHorizontalHeader(new detail::BrowseHeader(frozen_));
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->verticalHeader()->hide();
    frozen_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->horizontalHeader()->setSectionsMovable(false);
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    frozen_->setTabKeyNavigation(false);
    frozen_->setWordWrap(false);
    frozen_->setStyleSheet(view_->styleSheet());
    view_->viewport()->stackUnder(frozen_);
    connect(view_->verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, view_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int i, int, int size) {
      if (frozen_ && i < freeze_) {
        frozen_->setColumnWidth(i, size);
        layoutFrozen();
      }
    });
  }
  frozen_->setFont(view_->font());
  frozen_->horizontalHeader()->setFont(view_->horizontalHeader()->font());
  if (frozen_->model() != model_.get()) {
    frozen_->setModel(model_.get());
    frozen_->setSelectionModel(view_->selectionModel());
  }
  for (int c = 0; c < ColCount(); ++c) {
    frozen_->setColumnHidden(c, c >= freeze_);
    if (c < freeze_) frozen_->setColumnWidth(c, view_->columnWidth(c));
  }
  frozen_->verticalHeader()->setDefaultSectionSize(view_->verticalHeader()->defaultSectionSize());
  frozen_->show();
  layoutFrozen();
}

void TSBrowse::layoutFrozen() {
  if (!frozen_ || !frozen_->isVisibleTo(view_)) return;
  int w = 0;
  for (int c = 0; c < freeze_; ++c) w += view_->columnWidth(c);
  int headerHeight = view_->horizontalHeader()->isVisible() ? view_->horizontalHeader()->height() : 0;
  frozen_->horizontalHeader()->setFixedHeight(headerHeight);
  frozen_->horizontalHeader()->setVisible(headerHeight > 0);
  frozen_->setGeometry(view_->frameWidth(), view_->frameWidth(), w, view_->viewport()->height() + headerHeight);
  frozen_->verticalScrollBar()->setValue(view_->verticalScrollBar()->value());
}

int TSBrowse::frozenWidth() const {
  int w = 0;
  if (frozen_ && frozen_->isVisibleTo(view_))
    for (int c = 0; c < freeze_; ++c) w += view_->columnWidth(c);
  return w;
}

void TSBrowse::SetFreeze(int nFreeze, bool lLockFreeze) {
  freeze_ = std::max(0, nFreeze);
  lockFreeze_ = lLockFreeze;
  setupFrozen();
  if (lockFreeze_ && freeze_ < ColCount() && nCell() <= freeze_) placeCursor(nAt(), freeze_ + 1);
}

void TSBrowse::SetRowHeight(int pixels) {
  if (pixels > 0) view_->verticalHeader()->setDefaultSectionSize(pixels);
  if (frozen_) frozen_->verticalHeader()->setDefaultSectionSize(pixels);
}

void TSBrowse::SetHeaderHeight(int pixels) {
  if (pixels > 0) view_->horizontalHeader()->setFixedHeight(pixels);
  layoutFrozen();
}

void TSBrowse::SetNoHeader(bool none) {
  view_->horizontalHeader()->setVisible(!none);
  layoutFrozen();
}

void TSBrowse::SetNoHScroll(bool none) {
  view_->setHorizontalScrollBarPolicy(none ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

// --- cursor ------------------------------------------------------------------

void TSBrowse::placeCursor(long row, int nCol) {
  if (!model_) return;
  long len = model_->nLen();
  if (len == 0) return;
  row = std::clamp(row, 1L, len);
  nCol = std::clamp(nCol, 1, std::max(1, ColCount()));
  if (lockFreeze_ && freeze_ < ColCount() && nCol <= freeze_) nCol = freeze_ + 1;
  ++programmatic_;
  QModelIndex idx = model_->index(static_cast<int>(row - 1), nCol - 1);
  if (idx.isValid()) {
    view_->setCurrentIndex(idx);
    view_->scrollTo(idx);
    keepClearOfFrozen(idx);
  }
  --programmatic_;
  setup_.nAt = row;
}

// The cursor cell starts clear of the frozen columns: scrolling it into view
// may have slid a cell wider than the room left under them.
void TSBrowse::keepClearOfFrozen(const QModelIndex& cell) {
  if (!cell.isValid() || cell.column() < freeze_) return;
  const int left = view_->visualRect(cell).left();
  if (const int fw = frozenWidth(); left < fw)
    view_->horizontalScrollBar()->setValue(view_->horizontalScrollBar()->value() + left - fw);
}

void TSBrowse::onCurrentChanged(int row, int col, int oldRow) {
  if (lockFreeze_ && freeze_ < ColCount() && col < freeze_) {
    placeCursor(row + 1, freeze_ + 1);
    return;
  }
  long nAtNew = row + 1;
  bool moved = nAtNew != setup_.nAt || row != oldRow;
  if (model_ && model_->currentRow() != nAtNew) model_->moveTo(nAtNew);
  setup_.nAt = nAtNew;
  keepClearOfFrozen(model_->index(row, col));
  if (programmatic_ == 0 && moved && row != oldRow && bChange) bChange();
}

void TSBrowse::GoTop() { placeCursor(1, nCell()); }
void TSBrowse::GoBottom() { placeCursor(nLen(), nCell()); }
void TSBrowse::GoUp() { placeCursor(nAt() - 1, nCell()); }
void TSBrowse::GoDown() { placeCursor(nAt() + 1, nCell()); }
void TSBrowse::GoToRow(long row) { placeCursor(row, nCell()); }

void TSBrowse::UpStable() {
  if (!model_) return;
  long row = model_->currentRow();
  if (row < 1) row = 1;
  if (row > model_->nLen()) {
    // The source moved past what the grid holds: read the length again.
    Refresh();
    return;
  }
  placeCursor(row, nCell());
}

void TSBrowse::Refresh() {
  if (!model_) return;
  int col = nCell();
  ++programmatic_;
  model_->reload();
  --programmatic_;
  long row = model_->currentRow();
  placeCursor(row < 1 ? 1 : row, col);
}

// --- user events ---------------------------------------------------------------

bool TSBrowse::eventKey(int vk, int flags, bool printable, const QString& text) {
  if (bKeyDown && vk != 0) bKeyDown(vk, flags);
  if (!model_ || model_->nLen() == 0) return false;
  if (vk == VK_RETURN && editable(nCell())) return EditCell(0) || true;
  if (printable && editable(nCell())) {
    if (EditCell(0) && editor_) editor_->setText(text);  // the key starts the typing
    return true;
  }
  if (vk == VK_LEFT && lockFreeze_ && nCell() <= freeze_ + 1) return true;
  if (vk == VK_HOME && lockFreeze_ && freeze_ < ColCount() && !(flags & Qt::ControlModifier)) {
    placeCursor(nAt(), freeze_ + 1);
    return true;
  }
  return false;
}

void TSBrowse::eventDoubleClick(int y, int x, int flags) {
  QModelIndex idx = view_->indexAt(QPoint(x, y));
  if (idx.isValid() && idx.row() + 1 != nAt()) {
    // The click first moves the cursor there, as a user move.
    view_->setCurrentIndex(idx);
  }
  if (bLDblClick) {
    bLDblClick(y, x, flags);
    return;
  }
  if (idx.isValid() && editable(idx.column() + 1)) EditCell(idx.column() + 1);
}

// --- editing -------------------------------------------------------------------

bool TSBrowse::editable(int nCol) const {
  const TSColumn* c = Column(nCol);
  return c && c->lEdit;
}

bool TSBrowse::EditCell(int nCol) {
  if (editor_ || !model_ || model_->nLen() == 0) return false;
  if (nCol == 0) nCol = nCell();
  TSColumn* c = Column(nCol);
  if (!c || !c->lEdit) return false;
  long row = nAt();
  bool ok = true;
  GridValue old;
  model_->withRow(row, [&] {
    long saved = setup_.nAt;
    setup_.nAt = row;
    if (c->bWhen && !c->bWhen()) ok = false;
    if (ok && c->bPrevEdit && !c->bPrevEdit(GridValue{})) ok = false;
    if (ok)
      old = c->nArrayCol > 0 ? (rows_ ? rows_->get(row, c->nArrayCol) : GridValue{})
                             : (c->bData ? c->bData() : GridValue{});
    if (ok && c->bPrevEdit && !c->bPrevEdit(old)) ok = false;
    setup_.nAt = saved;
  });
  if (!ok) return false;
  if (nCell() != nCol) placeCursor(row, nCol);

  editRow_ = row;
  editCol_ = nCol;
  editOld_ = old;
  auto* e = new QLineEdit(view_->viewport());
  e->setProperty("kitGrid", QVariant::fromValue(static_cast<QObject*>(this)));
  e->setGeometry(view_->visualRect(model_->index(static_cast<int>(row - 1), nCol - 1)));
  e->setFrame(false);
  e->setAlignment(c->nAlign == Align::Right    ? Qt::AlignRight
                  : c->nAlign == Align::Center ? Qt::AlignHCenter
                                               : Qt::AlignLeft);
  QPalette pal = e->palette();
  auto roleBrush = [&](int role, QPalette::ColorRole pr) {
    for (const ColorMap* m : std::initializer_list<const ColorMap*>{&c->colors, &setup_.colors})
      if (auto it = m->find(role); it != m->end())
        if (const auto* v = std::get_if<ColorValue>(&it->second)) {
          pal.setBrush(pr, detail::brushOf(*v));
          return;
        }
  };
  roleBrush(CLR_EDITTEXT, QPalette::Text);
  roleBrush(CLR_EDITPANE, QPalette::Base);
  e->setPalette(pal);
  e->setText(toQt(formatValue(old, c->cPicture)).trimmed());
  e->selectAll();
  e->installEventFilter(this);
  editor_ = e;
  e->show();
  e->setFocus();
  return true;
}

TSBrowse* TSBrowse::ofEditor(const QWidget* w) {
  if (!w) return nullptr;
  auto* grid = qobject_cast<TSBrowse*>(w->property("kitGrid").value<QObject*>());
  return grid && grid->editor_ == w ? grid : nullptr;
}

bool TSBrowse::eventFilter(QObject* watched, QEvent* event) {
  if (watched != editor_) return QObject::eventFilter(watched, event);
  bool eat = false;
  protectedCall("grid editor", [&] {
    if (event->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(event);
      switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
          CommitEdit();
          eat = true;
          break;
        case Qt::Key_Escape:
          CancelEdit();
          eat = true;
          break;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Tab:
        case Qt::Key_Backtab: {
          eat = true;
          // The move waits for the value: a refused one keeps the row.
          if (!CommitEdit()) break;
          QKeyEvent move(QEvent::KeyPress, k->key(), k->modifiers(), k->text());
          QCoreApplication::sendEvent(view_, &move);
          break;
        }
        default:
          break;
      }
    } else if (event->type() == QEvent::FocusOut && !committing_) {
      const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
      const QWidget* next = QApplication::focusWidget();
      // A box or another window taking the focus is no leaving of the cell:
      // the edit goes on when the focus comes back.
      if (why == Qt::ActiveWindowFocusReason || why == Qt::PopupFocusReason ||
          (next && editor_ && next->window() != editor_->window()))
        return;
      // Leaving the cell keeps a valid value and drops a refused one.
      if (!CommitEdit()) CancelEdit();
    }
  });
  return eat;
}

void TSBrowse::refused(TSColumn& c, const std::string& typed) {
  // Another try replaces the text.
  if (editor_) editor_->selectAll();
  if (c.bRefused)
    protectedCall("grid refusal", [&] { c.bRefused(typed); });
  else
    QApplication::beep();
}

void TSBrowse::CancelEdit() {
  if (!editor_) return;
  QLineEdit* e = editor_;
  editor_ = nullptr;
  e->removeEventFilter(this);
  // Focus back first: hiding a focused child makes Qt pass the focus on,
  // which a table view turns into a move to the next cell.
  if (e->hasFocus() && view_->isVisible()) view_->setFocus();
  e->hide();
  e->deleteLater();
}

bool TSBrowse::CommitEdit() {
  if (!editor_ || committing_ || !model_) return false;
  committing_ = true;
  struct Reset {
    bool& b;
    ~Reset() { b = false; }
  } reset{committing_};

  TSColumn* c = Column(editCol_);
  if (!c) {
    CancelEdit();
    return false;
  }
  GridValue v;
  const std::string typed = fromQt(editor_->text());
  bool accepted = parseTyped(typed, editOld_, c->cPicture, v);
  if (accepted)
    model_->withRow(editRow_, [&] {
      long saved = setup_.nAt;
      setup_.nAt = editRow_;
      if (c->bValid) accepted = c->bValid(v);
      setup_.nAt = saved;
    });
  if (!accepted) {
    refused(*c, typed);  // the editor stays open for another try
    return false;
  }

  CancelEdit();
  bool changed = !(v == editOld_);
  c->lChanged = changed;
  lastChanged_ = changed;
  model_->assign(editRow_, editCol_, v);
  if (c->bPostEdit)
    model_->withRow(editRow_, [&] {
      long saved = setup_.nAt;
      setup_.nAt = editRow_;
      c->bPostEdit(v, changed);
      setup_.nAt = saved;
    });
  // Post-edit blocks often change other rows (totals): repaint them all.
  model_->invalidateRows();
  emit cellEdited(editRow_, editCol_, changed);
  return true;
}

}  // namespace kit
