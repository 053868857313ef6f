/*
 * Shows a tree of linked nodes as a flat list, one list row per visible node, with each row
 * painted by hand. TTreeLink nodes hold parent, child and sibling pointers and belong to their
 * tree's links_. UpdateTV rebuilds the list from root_ through addLinks, which keeps rows_
 * parallel to the list items. OpenLink and CloseLink splice only one branch's rows in or out. The
 * delegate asks rowDraw for each row's data and drawTreeRow paints lines, boxes, bitmap, label and
 * focus frame. Mouse handling adds a delayed label editor and a shared tip window that shows a
 * label cut off at the right edge.
 */
#include "ui/treeview.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

#include "gui/colors.h"
#include "gui/protect.h"
#include "gui/text.h"
#include "gui/timer.h"
#include "host/blanks.h"

namespace ui {

namespace {

using host::trimmed;

QColor qc(kit::Color c) { return kit::toQColor(c); }

// A one-pixel line of alternate pixels: the pattern's set pixels in the text
// colour, the others in the background colour, both ends included.
void dotted(QPainter& p, int x1, int y1, int x2, int y2, const QRect& clip, const QColor& on, const QColor& off) {
  // The ends are put in order so that either direction draws the same span.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      if (!clip.contains(x, y)) continue;
      // (x + y) parity makes a checkerboard, so touching horizontal and vertical segments stay in
      // step at their joins.
      p.setPen((x + y) % 2 == 0 ? on : off);
      p.drawPoint(x, y);
    }
}

// The shared tip window of every tree.
QPointer<QLabel>& sharedTip() {
  // One static tip for all trees: opening a tip on one tree replaces any other tree's tip.
  static QPointer<QLabel> tip;
  return tip;
}

}  // namespace

void TVItem::SetText(const std::string& text) { cPrompt = trimmed(text); }

TTreeLink* TTreeLink::make(const std::string& text, int open, int close, bool opened) {
  // The node comes from the tree's own store, so TreeWnd must already be set on this link.
  TTreeLink* l = TreeWnd->newLink();
  l->TreeItem = std::make_unique<TVItem>();
  l->TreeItem->SetText(text);
  l->TreeItem->iBmpOpen = open;
  l->TreeItem->iBmpClose = close;
  l->lOpened = opened;
  return l;
}

TTreeLink* TTreeLink::AddFirstChild(const std::string& text, int open, int close, bool opened) {
  TTreeLink* l = make(text, open, close, opened);
  l->ParentLink = this;
  l->NextSibling = FirstChild;
  if (FirstChild) FirstChild->PrevSibling = l;
  FirstChild = l;
  if (!LastChild) LastChild = l;
  return l;
}

TTreeLink* TTreeLink::AddLastChild(const std::string& text, int open, int close, bool opened) {
  TTreeLink* l = make(text, open, close, opened);
  l->ParentLink = this;
  l->PrevSibling = LastChild;
  if (LastChild) LastChild->NextSibling = l;
  LastChild = l;
  if (!FirstChild) FirstChild = l;
  return l;
}

TTreeLink* TTreeLink::AddAfter(const std::string& text, int open, int close, bool opened) {
  TTreeLink* l = make(text, open, close, opened);
  l->ParentLink = ParentLink;
  l->PrevSibling = this;
  l->NextSibling = NextSibling;
  if (NextSibling) NextSibling->PrevSibling = l;
  NextSibling = l;
  // Only the parent's LastChild needs updating, since a node inserted after this one can never be
  // first.
  if (ParentLink && ParentLink->LastChild == this) ParentLink->LastChild = l;
  return l;
}

TTreeLink* TTreeLink::AddAtHead(const std::string& text, int open, int close, bool opened) {
  // Nodes with a parent go through it. A parentless node's new head sibling is linked before the
  // first sibling and gets no ParentLink.
  if (ParentLink) return ParentLink->AddFirstChild(text, open, close, opened);
  TTreeLink* first = this;
  while (first->PrevSibling) first = first->PrevSibling;
  TTreeLink* l = make(text, open, close, opened);
  l->NextSibling = first;
  first->PrevSibling = l;
  return l;
}

TTreeLink* TTreeLink::AddAtTail(const std::string& text, int open, int close, bool opened) {
  if (ParentLink) return ParentLink->AddLastChild(text, open, close, opened);
  TTreeLink* last = this;
  while (last->NextSibling) last = last->NextSibling;
  return last->AddAfter(text, open, close, opened);
}

int TTreeLink::currentBitmap() const {
  // 0 means no bitmap. Bitmap numbers start at 1, as drawTreeRow indexes bitmaps with bitmap - 1.
  if (!TreeItem) return 0;
  return lOpened ? TreeItem->iBmpOpen : TreeItem->iBmpClose;
}

bool TTreeLink::Kill() {
  // The root has no parent and cannot be removed. The node is only unlinked; its storage stays in
  // the tree's links_.
  if (!ParentLink) return false;
  if (ParentLink->FirstChild == this && ParentLink->LastChild == this) {
    ParentLink->FirstChild = ParentLink->LastChild = nullptr;
  } else if (ParentLink->LastChild == this) {
    ParentLink->LastChild = PrevSibling;
    if (PrevSibling) PrevSibling->NextSibling = nullptr;
  } else if (ParentLink->FirstChild == this) {
    ParentLink->FirstChild = NextSibling;
    if (NextSibling) NextSibling->PrevSibling = nullptr;
  } else {
    if (PrevSibling) PrevSibling->NextSibling = NextSibling;
    if (NextSibling) NextSibling->PrevSibling = PrevSibling;
  }
  return true;
}

QRect drawTreeRow(QPainter& p, const TreeRowDraw& r) {
  const QRect rc = r.rect;
  const int top = rc.top(), bottom = rc.top() + rc.height();  // bottom: the edge below the row
  const int midY = top + (bottom - top) / 2;
  const QColor on = qc(r.textColor), off = qc(r.pane);
  // Column c, counted from 1, starts at indent*(c-1). Example: with indent 20 and left 0, level 2
  // gives colStart 20, midX 30, and a horizontal stub reaching x=39.
  auto colStart = [&](int c) { return rc.left() + r.indent * (c - 1); };
  auto midX = [&](int c) { return colStart(c) + r.indent / 2; };
  const int L = r.level;
  // rowStyle[L-1] holds this node's own bits, and lower indexes hold its ancestors' bits.
  const int own = L >= 1 && static_cast<int>(r.rowStyle.size()) >= L ? r.rowStyle[L - 1] : 0;
  if (r.style & kTreeLines) {
    const int x = midX(L), right = colStart(L) + r.indent - 1;
    // The first row at level 1 has nothing above it, so its line starts at mid-height. A last
    // child's line stops at mid-height.
    if ((own & kRowFirst) && L == 1) {
      dotted(p, x, midY, x, bottom, rc, on, off);
    } else if (own & kRowLast) {
      dotted(p, x, top, x, midY, rc, on, off);
    } else {
      dotted(p, x, top, x, bottom, rc, on, off);
    }
    dotted(p, x, midY, right, midY, rc, on, off);
    // Each ancestor column keeps a vertical line only while that ancestor has siblings still to
    // come below.
    for (int c = L - 1; c >= 1; --c)
      if (!(r.rowStyle[c - 1] & kRowLast)) dotted(p, midX(c), top, midX(c), bottom, rc, on, off);
  }
  if ((r.style & kTreeBoxes) && (own & kRowParent)) {
    const int x = midX(L);
    p.setPen(qc(kit::GetSysColor(kit::COLOR_GRAYTEXT)));
    p.setBrush(qc(kit::GetSysColor(kit::COLOR_WINDOW)));
    // An 8x8 box centred on the column line. It shows a minus sign, plus a vertical stroke making
    // a plus when the branch is closed.
    p.drawRect(x - 4, midY - 4, 8, 8);
    p.setPen(qc(kit::GetSysColor(kit::COLOR_BTNTEXT)));
    p.drawLine(x - 2, midY, x + 2, midY);
    if (!r.opened) p.drawLine(x, midY - 2, x, midY + 2);
    p.setBrush(Qt::NoBrush);
  }
  // The label follows the node's columns: level 2 with indent 20 starts at 40, or at 58 when there
  // is a bitmap.
  int labelStart = rc.left() + L * r.indent;
  if (r.bitmap > 0 && r.bitmaps && r.bitmap <= static_cast<int>(r.bitmaps->size())) {
    const kit::TBitmap& b = (*r.bitmaps)[r.bitmap - 1];
    if (b.valid()) p.drawPixmap(labelStart, top, b.pixmap());
    labelStart += 18;
  } else if (r.bitmap > 0) {
    labelStart += 18;  // a bitmap that could not be loaded still takes its place
  }
  const QString text = kit::toQt(r.text);
  const QFontMetrics fm(r.font);
  const QRect label(labelStart, top, fm.horizontalAdvance(text) + 4, rc.height());
  p.setFont(r.font);
  if (r.selected) {
    p.fillRect(label, qc(kit::GetSysColor(kit::COLOR_HIGHLIGHT)));
    p.setPen(qc(kit::GetSysColor(kit::COLOR_HIGHLIGHTTEXT)));
  } else {
    p.fillRect(label, off);
    p.setPen(on);
  }
  p.drawText(QRect(labelStart + 2, top + 1, label.width() - 2, rc.height() - 1), Qt::AlignLeft | Qt::AlignTop, text);
  if (r.focus) {
    // A dotted frame of inverted pixels, like the system's focus rectangle.
    p.save();
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPen pen(Qt::white);
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    p.drawRect(label.adjusted(0, 0, -1, -1));
    p.restore();
  }
  return label;
}

// Draws each row through the tree; the list stores nothing the tree does not.
class TreeDelegate : public QStyledItemDelegate {
 public:
  explicit TreeDelegate(TTreeView* tree) : QStyledItemDelegate(tree), tree_(tree) {}
  void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
    TreeRowDraw r = tree_->rowDraw(index.row());
    r.rect = opt.rect;
    r.selected = opt.state & QStyle::State_Selected;
    // The focus frame is drawn only while the tree itself holds focus, a state tracked by
    // focusInEvent and focusOutEvent.
    r.focus = (opt.state & QStyle::State_HasFocus) && tree_->drawFocusRect_;
    p->fillRect(opt.rect, qc(tree_->nClrPane()));
    drawTreeRow(*p, r);
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    // Every row has the same size. Its width is the longest row's extent, so the horizontal bar
    // covers all labels.
    return QSize(tree_->horExt_, tree_->rowHeight());
  }

 private:
  TTreeView* tree_;
};

TTreeView::TTreeView(QWidget* parent, int nTop, int nLeft, int nWidth, int nHeight, Options o)
    : QListWidget(parent), Control(this), bChange(std::move(o.bChange)), bDblClick(std::move(o.bDblClick)) {
  nId = kit::GetNewId(parent);
  setGeometry(nLeft, nTop, nWidth, nHeight);
  style_ = o.nTreeStyle;
  indent_ = 20;
  // The root is never shown; its children make up the top level.
  root_ = newLink();
  setItemDelegate(new TreeDelegate(this));
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setMouseTracking(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  if (o.lNoBorder) setFrameShape(QFrame::NoFrame);
  if (o.lNoVScroll) setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  if (o.lNoHScroll) setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Without a font in the options, the tree falls back to a fixed default font.
  SetFont(o.oFont ? *o.oFont : kit::TFont("MS Sans Serif", 0, -8));
  if (!o.aBitmaps.empty()) SetBitmaps(o.aBitmaps);
  if (o.nClrText)
    SetColor(*o.nClrText, o.nClrPane);
  else
    SetColor(kit::GetSysColor(kit::COLOR_WINDOWTEXT), kit::GetSysColor(kit::COLOR_WINDOW));
  if (!o.cMsg.empty()) setAccessibleName(kit::toQt(o.cMsg));
  connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
    // Rebuilds and programmatic selection run inside ProgrammaticScope, so bChange only sees
    // changes the user made.
    if (programmatic() || row < 0) return;
    kit::protectedCall("tree change", [&] {
      if (bChange) bChange(*this, GetLinkAt(row));
    });
  });
}

TTreeView::~TTreeView() {
  // Closing here also closes a tip that another tree opened, because the tip is shared.
  closeTip();
  if (editTimer_) editTimer_->End();
  if (tipTimer_) tipTimer_->End();
}

TTreeLink* TTreeView::newLink() {
  links_.push_back(std::make_unique<TTreeLink>());
  links_.back()->TreeWnd = this;
  return links_.back().get();
}

// The 3 pixels beyond the font height are what IndexFromPoint divides by, so both must stay in
// step.
int TTreeView::rowHeight() const { return QFontMetrics(font()).height() + 3; }

int TTreeView::textWidth(const std::string& text) const {
  return QFontMetrics(font()).horizontalAdvance(kit::toQt(text));
}

void TTreeView::itemSizes() {
  // The items' size decides the rows' height and the horizontal extent.
  doItemsLayout();
}

void TTreeView::showEvent(QShowEvent* e) {
  // The list is built the first time the widget is shown, unless Init has already run.
  if (!processInit_) Init();
  QListWidget::showEvent(e);
}

void TTreeView::Init() {
  processInit_ = true;
  UpdateTV();
}

void TTreeView::clearList() {
  kit::Control::ProgrammaticScope quiet(*this);
  rows_.clear();
  clear();
}

int TTreeView::insertRow(TTreeLink* node, int row) {
  kit::Control::ProgrammaticScope quiet(*this);
  // Any row outside 0..count() becomes an append. rows_ is inserted at the same index, which keeps
  // rows_[i] the node of list item i.
  if (row < 0 || row > count()) row = count();
  auto* it = new QListWidgetItem(kit::toQt(node->text()));
  insertItem(row, it);
  rows_.insert(rows_.begin() + row, node);
  return row;
}

// Returns the node's own row, or -1 for the root. Children are added last-first at the row just
// below the parent, so each one pushes its later siblings down. For example, children A, B and C
// end up in that order under the parent.
int TTreeView::addLinks(TTreeLink* node, int level, int row) {
  int working = -1;
  if (!node->IsRoot())
    working = insertRow(node, row);
  else
    level = 0;
  if (node->IsRoot() || (node->IsParent() && node->lOpened))
    for (TTreeLink* c = node->LastChild; c; c = c->PrevSibling) addLinks(c, level + 1, working + 1);
  // Levels are set while the tree is walked: the root is 0 and top rows are 1. The stored level
  // feeds indentation, GetStyle and CloseLink's stop test.
  node->IndentLevel = level;
  return working;
}

void TTreeView::UpdateTV() {
  // The scroll position and current row are restored after the rebuild. If the old current row no
  // longer exists, row 0 is selected.
  const int top = GetTopIndex();
  const int cur = currentRow();
  setUpdatesEnabled(false);
  clearList();
  addLinks(root_, 0, 0);
  SetHorExt();
  SetTopIndex(top);
  SetCurSel(cur >= 0 && cur < count() ? cur : 0);
  setUpdatesEnabled(true);
}

TTreeLink* TTreeView::GetLinkAt(int row) const {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
  return rows_[static_cast<std::size_t>(row)];
}

TTreeLink* TTreeView::InsertChild(const std::string& text, int open, int close, int mode, int row) {
  // A negative row means the current row. Modes 1 to 5 pick head sibling, tail sibling, next
  // sibling, first child or last child. Any other mode returns null and adds nothing.
  TTreeLink* at = GetLinkAt(row < 0 ? currentRow() : row);
  if (!at) return nullptr;
  TTreeLink* added = nullptr;
  switch (mode) {
    case 1:
      added = at->AddAtHead(text, open, close);
      break;
    case 2:
      added = at->AddAtTail(text, open, close);
      break;
    case 3:
      added = at->AddAfter(text, open, close);
      break;
    case 4:
      added = at->AddFirstChild(text, open, close);
      break;
    case 5:
      added = at->AddLastChild(text, open, close);
      break;
    default:
      return nullptr;
  }
  UpdateTV();
  return added;
}

void TTreeView::Modify(int row, const std::string& text, std::optional<int> open, std::optional<int> close) {
  TTreeLink* n = GetLinkAt(row < 0 ? currentRow() : row);
  if (!n) return;
  n->TreeItem->SetText(text);
  if (open) n->TreeItem->iBmpOpen = *open;
  if (close) n->TreeItem->iBmpClose = *close;
  UpdateTV();
}

void TTreeView::Del(int row) {
  TTreeLink* n = GetLinkAt(row < 0 ? currentRow() : row);
  // The list is rebuilt only when a node was actually unlinked.
  if (n && n->Kill()) UpdateTV();
}

TTreeLink* TTreeView::GetNext(int row, int relation) const {
  TTreeLink* n = GetLinkAt(row < 0 ? currentRow() : row);
  if (!n) return nullptr;
  // Relation 0 returns the root whatever the row. Any relation outside 0 to 5 returns null.
  switch (relation) {
    case 0:
      return root_;
    case 1:
      return n->NextSibling;
    case 2:
      return n->PrevSibling;
    case 3:
      return n->ParentLink;
    case 4:
      return n->IsParent() ? n->FirstChild : nullptr;
    case 5:
      return n;
    default:
      return nullptr;
  }
}

bool TTreeView::Expand(int row, int action) {
  if (row < 0) row = currentRow();
  TTreeLink* n = GetLinkAt(row);
  if (!n || !n->IsParent()) return false;
  // Action 0 closes, 1 opens and 2 toggles. All three report true even when the branch was already
  // in the asked state. Rows that are not parents report false.
  switch (action) {
    case 0:
      if (n->lOpened) CloseLink(n, row);
      return true;
    case 1:
      if (!n->lOpened) OpenLink(n, row);
      return true;
    case 2:
      n->lOpened ? CloseLink(n, row) : OpenLink(n, row);
      return true;
    default:
      return false;
  }
}

std::vector<int> TTreeView::GetStyle(const TTreeLink* node) const {
  // One entry per level, filled from this node up through its ancestors. The walk stops at a level
  // outside the vector, which guards against stale IndentLevel values.
  std::vector<int> style(static_cast<std::size_t>(std::max(0, node->IndentLevel)), 0);
  for (const TTreeLink* n = node; n && !n->IsRoot(); n = n->ParentLink) {
    const int level = n->IndentLevel;
    if (level < 1 || level > static_cast<int>(style.size())) break;
    int bits = 0;
    if (n->IsFirstChild()) bits |= kRowFirst;
    if (n->IsLastChild()) bits |= kRowLast;
    if (n->IsParent()) bits |= kRowParent;
    if (n->lOpened) bits |= kRowOpen;
    style[static_cast<std::size_t>(level - 1)] = bits;
  }
  return style;
}

void TTreeView::SetCurSel(int row) {
  kit::Control::ProgrammaticScope quiet(*this);
  setCurrentRow(row);
}

int TTreeView::GetTopIndex() const {
  if (count() == 0) return 0;
  // The item under the viewport's top-left corner. When there is none, the bar's value, which
  // counts rows in per-item scroll mode.
  const QModelIndex i = indexAt(QPoint(1, 1));
  return i.isValid() ? i.row() : verticalScrollBar()->value();
}

void TTreeView::SetTopIndex(int row) { verticalScrollBar()->setValue(std::max(0, row)); }

QRect TTreeView::GetRect(int row) const {
  if (row < 0) row = currentRow();
  const QListWidgetItem* it = item(row);
  return it ? visualItemRect(it) : QRect();
}

int TTreeView::GetExtent(int row) const {
  const TTreeLink* n = GetLinkAt(row < 0 ? currentRow() : row);
  // With no node a fixed width is returned instead of a measured one.
  if (!n) return 77;
  // Indentation plus text width, plus 18 pixels when the node shows a bitmap. These 18 pixels
  // match drawTreeRow's bitmap slot.
  return n->IndentLevel * indent_ + textWidth(n->text()) + (n->currentBitmap() ? 18 : 0);
}

int TTreeView::GetLongest() const {
  int longest = 0;
  for (int r = 0; r < count(); ++r) longest = std::max(longest, GetExtent(r));
  return longest;
}

void TTreeView::SetHorExt() {
  horExt_ = GetLongest() + 4;
  itemSizes();
}

int TTreeView::IndexFromPoint(int y, int) const {
  if (count() == 0) return -1;
  // The height the rows are drawn at, whatever the font.
  const int row = GetTopIndex() + std::max(0, y) / rowHeight();
  // Only y matters. Example: top row 10, row height 15 and y=45 give row 13, which is clamped to
  // the last row.
  return std::min(row, count() - 1);
}

bool TTreeView::IsVisible(int row) const {
  if (row < 0) row = currentRow();
  // True when the row's full extent ends inside the visible width after horizontal scrolling, so
  // the label is not cut off at the right.
  return GetExtent(row) <= viewport()->width() + horizontalScrollBar()->value();
}

bool TTreeView::IsOverLabel(int row, int, int x) const {
  const TTreeLink* n = GetLinkAt(row);
  if (!n) return false;
  // True when x, once scrolled, lies at or past the start of the label text. Indentation and the
  // bitmap slot do not count.
  return x + horizontalScrollBar()->value() >= n->IndentLevel * indent_ + (n->currentBitmap() ? 18 : 0);
}

void TTreeView::OpenLink(TTreeLink* node, int row) {
  setUpdatesEnabled(false);
  node->ToggleOpened();
  // The node is already marked open here, so addLinks also adds the rows of any opened
  // grandchildren.
  for (TTreeLink* c = node->LastChild; c; c = c->PrevSibling) addLinks(c, node->IndentLevel + 1, row + 1);
  setUpdatesEnabled(true);
  viewport()->update();
}

void TTreeView::CloseLink(TTreeLink* node, int row) {
  node->ToggleOpened();
  // Rows below are removed until one is reached at this node's level or higher. Open children are
  // closed first, through recursion, so their subtrees come out and they are marked closed. The
  // index stays fixed because each removal pulls the next row up.
  kit::Control::ProgrammaticScope quiet(*this);
  const int below = row + 1;
  while (below < count()) {
    TTreeLink* n = GetLinkAt(below);
    if (!n || n->IndentLevel <= node->IndentLevel) break;
    if (n->lOpened && n->IsParent()) {
      CloseLink(n, below);
      continue;
    }
    rows_.erase(rows_.begin() + below);
    delete takeItem(below);
  }
  viewport()->update();
}

void TTreeView::OpenAll() {
  Init();
  TTreeLink* first = GetLinkAt(0);
  if (!first) return;
  const int oldRow = currentRow();
  TTreeLink* current = GetLinkAt(oldRow);
  bool inside = false;
  // Opens the first row's node and everything under it, while noting whether the current node lies
  // inside that subtree.
  std::function<void(TTreeLink*)> open = [&](TTreeLink* n) {
    if (n == current) inside = true;
    if (n->IsParent()) n->lOpened = true;
    for (TTreeLink* c = n->FirstChild; c; c = c->NextSibling) open(c);
  };
  open(first);
  UpdateTV();
  int target = oldRow;
  // A current node inside the opened subtree may have moved, so its new row is searched for.
  // Otherwise the old row number is kept.
  if (inside)
    for (int r = 0; r < count(); ++r)
      if (GetLinkAt(r) == current) target = r;
  SetCurSel(target);
  viewport()->update();
}

void TTreeView::CloseAll() {
  Init();
  TTreeLink* first = GetLinkAt(0);
  if (!first) return;
  // Selection moves to row 0 before closing, so it cannot be left on a removed row.
  SetCurSel(0);
  if (first->lOpened) {
    CloseLink(first, 0);
    SetHorExt();
  }
  viewport()->update();
}

void TTreeView::SetBitmaps(const std::vector<std::string>& names) {
  bitmaps_.clear();
  for (const std::string& n : names) {
    kit::TBitmap b = kit::TBitmap::fromResource(n);
    // A name is tried as a resource first, then as a file. Failed loads are still kept, so bitmap
    // numbers keep their positions.
    if (!b.valid()) b = kit::TBitmap::fromFile(n);
    bitmaps_.push_back(b);
  }
  applyColors();
}

void TTreeView::SetColor(kit::Color text, kit::Color pane) { Control::SetColor(text, pane); }

void TTreeView::applyColors() {
  // Each bitmap's background (its top-left pixel's colour) takes the pane colour.
  for (kit::TBitmap& b : bitmaps_) {
    if (!b.valid()) continue;
    QImage img = b.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    // Each pixel matching the top-left pixel is repainted in the pane colour, in every valid
    // bitmap.
    const QRgb key = img.pixel(0, 0);
    const QRgb pane = qc(nClrPane()).rgb();
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixel(x, y) == key) img.setPixel(x, y, pane);
    b = kit::TBitmap(QPixmap::fromImage(img));
  }
  QPalette p = palette();
  p.setColor(QPalette::Base, qc(nClrPane()));
  p.setColor(QPalette::Text, qc(nClrText()));
  setPalette(p);
  viewport()->update();
}

TreeRowDraw TTreeView::rowDraw(int row) const {
  TreeRowDraw r;
  const TTreeLink* n = GetLinkAt(row);
  if (!n) return r;
  r.text = n->text();
  r.level = n->IndentLevel;
  r.indent = indent_;
  r.style = style_;
  r.rowStyle = GetStyle(n);
  r.opened = n->lOpened;
  r.bitmap = n->currentBitmap();
  r.bitmaps = &bitmaps_;
  r.textColor = nClrText();
  r.pane = nClrPane();
  r.font = font();
  return r;
}

void TTreeView::keyPressEvent(QKeyEvent* e) {
  lastKey_ = e->key();
  const int row = currentRow();
  TTreeLink* n = GetLinkAt(row);
  const bool keypad = e->modifiers() & Qt::KeypadModifier;
  bool consumed = false;
  kit::protectedCall("tree key", [&] {
    switch (e->key()) {
      case Qt::Key_Right:
        // Right opens a closed parent and Left closes an open one. Only then is the key consumed,
        // which keeps the list from also moving the selection.
        if (n && n->IsParent() && !n->lOpened) {
          OpenLink(n, row);
          consumed = true;
        }
        SetHorExt();
        break;
      case Qt::Key_Left:
        if (n && n->IsParent() && n->lOpened) {
          CloseLink(n, row);
          consumed = true;
        }
        SetHorExt();
        break;
      case Qt::Key_Plus:
        // Keypad plus and minus open or close but are not consumed, so bKeyDown and the list still
        // receive them.
        if (keypad && n && n->IsParent() && !n->lOpened) OpenLink(n, row);
        if (keypad) SetHorExt();
        break;
      case Qt::Key_Minus:
        if (keypad && n && n->IsParent() && n->lOpened) CloseLink(n, row);
        if (keypad) SetHorExt();
        break;
      default:
        break;
    }
  });
  if (consumed) {
    e->accept();
    return;
  }
  if (bKeyDown) bKeyDown(e->key(), 0);
  QListWidget::keyPressEvent(e);
}

void TTreeView::endEditTimer() {
  if (editTimer_) {
    editTimer_->End();
    editTimer_->deleteLater();
    editTimer_ = nullptr;
  }
}

void TTreeView::endTipTimer() {
  if (tipTimer_) {
    tipTimer_->End();
    tipTimer_->deleteLater();
    tipTimer_ = nullptr;
  }
}

void TTreeView::mousePressEvent(QMouseEvent* e) {
  const int row = IndexFromPoint(static_cast<int>(e->position().y()), static_cast<int>(e->position().x()));
  if ((style_ & kTreeEdit) && e->button() == Qt::LeftButton) {
    // A press on the row that is already current starts a delayed edit. A double click, or a press
    // elsewhere, cancels it.
    if (row >= 0 && row == currentRow() && !lEdit()) {
      if (!editTimer_) {
        editTimer_ = new kit::TTimer(
            kEditMs,
            [this] {
              endEditTimer();
              kit::protectedCall("tree edit", [this] { EditLabel(); });
            },
            this);
        editTimer_->Activate();
      }
    } else {
      endEditTimer();
    }
  }
  QListWidget::mousePressEvent(e);
}

void TTreeView::mouseDoubleClickEvent(QMouseEvent* e) {
  // Without this, the edit timer from the double click's first press would open the editor.
  if (style_ & kTreeEdit) endEditTimer();
  const int row = currentRow();
  TTreeLink* n = GetLinkAt(row);
  kit::protectedCall("tree double click", [&] {
    if (n && n->IsParent()) {
      n->lOpened ? CloseLink(n, row) : OpenLink(n, row);
      SetHorExt();
    }
    if (bDblClick) bDblClick(*this, n);
    if (bLDblClick) bLDblClick(static_cast<int>(e->position().y()), static_cast<int>(e->position().x()), 0);
  });
  e->accept();
}

QLabel* TTreeView::tipWindow() { return sharedTip().data(); }

void TTreeView::closeTip() {
  if (QLabel* tip = sharedTip().data()) {
    tip->hide();
    tip->deleteLater();
    sharedTip() = nullptr;
  }
}

void TTreeView::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  const int row = IndexFromPoint(pos.y(), pos.x());
  QListWidget::mouseMoveEvent(e);
  // While a tip is shown, moving only checks whether the mouse has left the tip's area, and closes
  // the tip if it has.
  if (QLabel* tip = sharedTip().data(); tip && tip->isVisible()) {
    if (!tip->geometry().contains(viewport()->mapToGlobal(pos))) closeTip();
    return;
  }
  if (row < 0) return;
  // A tip is scheduled only for cut-off labels under the mouse. Reaching a row that fits cancels
  // any pending tip.
  if (!IsVisible(row) && IsOverLabel(row, pos.y(), pos.x()))
    checkTreeTip(row);
  else if (IsVisible(row))
    endTipTimer();
}

void TTreeView::leaveEvent(QEvent* e) {
  endTipTimer();
  closeTip();
  QListWidget::leaveEvent(e);
}

void TTreeView::checkTreeTip(int row) {
  endTipTimer();
  tipTimer_ = new kit::TTimer(
      kTipMs,
      [this, row] {
        endTipTimer();
        kit::protectedCall("tree tip", [&] {
          // The row is checked again when the timer fires, since scrolling or resizing may have
          // made the label fit by then.
          if (!IsVisible(row)) showTreeTip(row);
        });
      },
      this);
  tipTimer_->Activate();
}

void TTreeView::showTreeTip(int row) {
  const TTreeLink* n = GetLinkAt(row);
  if (!n) return;
  closeTip();
  const kit::TFont tipFont("Ms Sans Serif", 0, -8);
  const QString text = kit::toQt(n->text());
  const int width = QFontMetrics(tipFont.font()).horizontalAdvance(text);
  // A tip window that takes no clicks and no focus: the mouse stays free.
  auto* tip = new QLabel(text, nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
  tip->setObjectName(QStringLiteral("treeTip"));
  tip->setAttribute(Qt::WA_TransparentForMouseEvents);
  tip->setAttribute(Qt::WA_ShowWithoutActivating);
  tip->setAttribute(Qt::WA_DeleteOnClose);
  tip->setFont(tipFont.font());
  tip->setStyleSheet(
      QStringLiteral("QLabel { color: black; background: rgb(255,255,225); border: 1px solid black;"
                     " padding-left: 2px; }"));
  const QRect rc = GetRect(row);
  // The row's extent less the tip text's width. When the fonts match, this puts the tip's left
  // edge where the label text starts, shifted by the horizontal scroll.
  const int x = GetExtent(row) - width - horizontalScrollBar()->value() - 1;
  tip->setGeometry(QRect(viewport()->mapToGlobal(QPoint(x, rc.top())), QSize(width + 7, 16)));
  sharedTip() = tip;
  tip->show();
}

void TTreeView::EditLabel() {
  const int row = currentRow();
  TTreeLink* n = GetLinkAt(row);
  if (!n || editor_) return;
  const QRect rc = GetRect(row);
  const std::string text = n->text();
  // Before the editor is placed, the bar scrolls fully right if the row's extent passes the row's
  // right edge, otherwise fully left.
  if (horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
    QScrollBar* h = horizontalScrollBar();
    h->setValue(GetExtent(row) > rc.right() ? h->maximum() : h->minimum());
  }
  const int left = rc.left() + GetExtent(row) - textWidth(text) - horizontalScrollBar()->value();
  const int initial = textWidth(text) + 8;
  editRow_ = row;
  lastKey_ = 0;
  editor_ = new QLineEdit(viewport());
  editor_->setObjectName(QStringLiteral("treeLabelEditor"));
  editor_->setText(kit::toQt(text));
  editor_->setFont(font());
  editor_->setGeometry(left, rc.top(), initial, rc.height());
  const int rightEdge = rc.right();
  connect(editor_, &QLineEdit::textChanged, editor_, [this, left, initial, rightEdge](const QString& t) {
    const int w = QFontMetrics(font()).horizontalAdvance(t) + 20;
    // The editor grows with its text, from its initial width up to the row's right edge. Example:
    // a 50-pixel label starts at 58 wide, and text 70 pixels wide asks for 90, capped at rightEdge
    // - left.
    editor_->resize(std::min(rightEdge - left, std::max(initial, w)), editor_->height());
  });
  editor_->installEventFilter(this);
  editor_->show();
  editor_->setFocus();
  editor_->selectAll();
}

void TTreeView::finishEdit(bool store) {
  if (!editor_) return;
  QLineEdit* ed = editor_;
  // editor_ is cleared before the editor is hidden, so the focus-out that hiding can cause makes
  // any nested finishEdit return at once.
  editor_ = nullptr;
  const std::string text = kit::fromQt(ed->text());
  ed->removeEventFilter(this);
  ed->hide();
  ed->deleteLater();
  // Storing goes through Modify, which trims the text and rebuilds the list.
  if (store) Modify(editRow_, text);
  setFocus();
}

void TTreeView::focusInEvent(QFocusEvent* e) {
  drawFocusRect_ = true;
  viewport()->update();
  QListWidget::focusInEvent(e);
  if (bGotFocus) bGotFocus(*this);
}

void TTreeView::focusOutEvent(QFocusEvent* e) {
  drawFocusRect_ = false;
  viewport()->update();
  QListWidget::focusOutEvent(e);
  if (bLostFocus) bLostFocus(*this);
}

bool TTreeView::eventFilter(QObject* watched, QEvent* e) {
  if (editor_ && watched == editor_) {
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        kit::protectedCall("tree edit", [this] { finishEdit(true); });
        return true;
      }
      if (k->key() == Qt::Key_Escape) {
        finishEdit(false);
        return true;
      }
    } else if (e->type() == QEvent::FocusOut) {
      finishEdit(false);
      // Focus loss cancels the edit but is not swallowed, so the editor still gets its own
      // focus-out handling.
      return false;
    }
  }
  return QListWidget::eventFilter(watched, e);
}

}  // namespace ui
