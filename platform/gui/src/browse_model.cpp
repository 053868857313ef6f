/*
 * Serves a grid's rows to Qt views from its column definitions, evaluating whole rows into a cache
 * window instead of one cell at a time. Grid rows count from 1 and Qt rows from 0, so data() adds
 * one before calling row(). On a cache miss the subclass's readWindow reaches each row and calls
 * evalRow, which points setup_.nAt at that row while column blocks run and then restores it.
 * AliasModel walks a work-area cursor and puts the record back afterwards; ArrayModel reads array
 * elements by row number and keeps its current row in setup_.nAt.
 */
#include "gui/browse_model.h"

#include "gui/colors.h"
#include "gui/text.h"

#include <QLinearGradient>
#include <algorithm>

namespace kit {

namespace {

// Rows read at a time around a row that is not in the cache: a few screens.
constexpr long kWindow = 64;

}  // namespace

namespace detail {

// Object-bounding mode stretches 0..1 over each cell, so a gradient runs from its first colour at
// the top to its second at the bottom; a plain colour gives a solid brush.
QBrush brushOf(const ColorValue& c) {
  if (const auto* g = std::get_if<Grade>(&c)) {
    QLinearGradient grad(0, 0, 0, 1);
    grad.setCoordinateMode(QGradient::ObjectBoundingMode);
    grad.setColorAt(0, toQColor(g->from));
    grad.setColorAt(1, toQColor(g->to));
    return QBrush(grad);
  }
  return QBrush(toQColor(std::get<std::uint32_t>(c)));
}

}  // namespace detail

using detail::RowData;

// --- BrowseModel -------------------------------------------------------------

BrowseModel::BrowseModel(BrowseSetup& def, QObject* parent) : QAbstractTableModel(parent), setup_(def) {}

int BrowseModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(len_); }

int BrowseModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(setup_.columns.size());
}

// On a miss, reads a window starting a quarter back from nAt, clipped to 1..len_: with 500 rows,
// nAt 100 reads 84 to 147 and nAt 500 reads 484 to 500. readWindow is not const, hence the cast.
const RowData& BrowseModel::row(long nAt) const {
  long cached = static_cast<long>(cache_.size());
  if (nAt < cacheFirst_ || nAt >= cacheFirst_ + cached) {
    auto* self = const_cast<BrowseModel*>(this);
    long first = std::max(1L, nAt - kWindow / 4);
    long n = std::min(kWindow, len_ - first + 1);
    cache_.clear();
    cacheFirst_ = first;
    if (n > 0) self->readWindow(first, n, cache_);
    // Holds the cache at exactly n slots so the index below stays in range; slots readWindow left
    // unfilled have present false.
    cache_.resize(static_cast<size_t>(std::max(n, 0L)));
  }
  return cache_[static_cast<size_t>(nAt - cacheFirst_)];
}

// Never refills the cache: null for rows outside it or not read.
const RowData* BrowseModel::cachedRow(long nAt) const {
  if (nAt < cacheFirst_ || nAt >= cacheFirst_ + static_cast<long>(cache_.size())) return nullptr;
  const RowData& r = cache_[static_cast<size_t>(nAt - cacheFirst_)];
  return r.present ? &r : nullptr;
}

GridValue BrowseModel::element(long, int) { return {}; }
bool BrowseModel::setElement(long, int, const GridValue&) { return false; }

// An array column reads its element, otherwise the data block runs; a column with neither yields
// an empty value.
GridValue BrowseModel::readColumn(const TSColumn& c, long nAt) {
  if (c.nArrayCol > 0) return element(nAt, c.nArrayCol);
  return c.bData ? c.bData() : GridValue{};
}

// Tries role, then fallbackRole when nonzero, each in the column's map before the grid's; a fixed
// colour is used directly, a block is called with the row and column, and empty blocks are passed
// over. So a column entry beats a grid entry. Returns dflt when nothing matches.
QBrush BrowseModel::resolve(int role, int fallbackRole, const TSColumn& c, long nAt, int nCol,
                            const QBrush& dflt) const {
  for (int r : {role, fallbackRole}) {
    if (r == 0) continue;
    for (const ColorMap* m : std::initializer_list<const ColorMap*>{&c.colors, &setup_.colors}) {
      auto it = m->find(r);
      if (it == m->end()) continue;
      if (const auto* v = std::get_if<ColorValue>(&it->second)) return detail::brushOf(*v);
      if (const auto* b = std::get_if<ColorBlock>(&it->second); b && *b) return detail::brushOf((*b)(nAt, nCol));
    }
  }
  return dflt;
}

// Text values with a bShown block take their shown text from it; other values are formatted with
// the column's picture. Every colour brush is resolved here, so painting needs no block calls.
RowData BrowseModel::evalRow(long nAt) {
  RowData r;
  r.present = true;
  long saved = setup_.nAt;
  setup_.nAt = nAt;
  size_t n = setup_.columns.size();
  r.values.resize(n);
  r.text.resize(n);
  r.fore.resize(n);
  r.back.resize(n);
  r.focusFore.resize(n);
  r.focusBack.resize(n);
  r.selFore.resize(n);
  r.selBack.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const TSColumn& c = *setup_.columns[i];
    int nCol = static_cast<int>(i) + 1;
    r.values[i] = readColumn(c, nAt);
    if (c.bShown && isText(r.values[i]))
      r.text[i] = QString::fromStdU16String(c.bShown(std::get<std::string>(r.values[i])));
    else
      r.text[i] = toQt(formatValue(r.values[i], c.cPicture));
    r.fore[i] = resolve(CLR_TEXT, 0, c, nAt, nCol, QBrush(Qt::black));
    r.back[i] = resolve(CLR_PANE, 0, c, nAt, nCol, QBrush(Qt::white));
    r.focusFore[i] = resolve(CLR_FOCUSTEXT, 0, c, nAt, nCol, QBrush(Qt::white));
    r.focusBack[i] = resolve(CLR_FOCUSPANE, 0, c, nAt, nCol, QBrush(QColor(0, 0, 128)));
    // Selection colours fall back to a focus entry, then to the focus brush just worked out, so
    // focus colours alone also colour the selection.
    r.selFore[i] = resolve(CLR_SELTEXT, CLR_FOCUSTEXT, c, nAt, nCol, r.focusFore[i]);
    r.selBack[i] = resolve(CLR_SELPANE, CLR_FOCUSPANE, c, nAt, nCol, r.focusBack[i]);
  }
  setup_.nAt = saved;
  ++rowsRead_;
  return r;
}

// Alignment is answered without reading the row and unlisted roles get nothing; the rest go
// through the cache, and a row the source could not supply shows empty.
QVariant BrowseModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= len_ || index.column() >= columnCount()) return {};
  const TSColumn& c = *setup_.columns[static_cast<size_t>(index.column())];
  if (role == Qt::TextAlignmentRole) {
    Qt::Alignment h = c.nAlign == Align::Right    ? Qt::AlignRight
                      : c.nAlign == Align::Center ? Qt::AlignHCenter
                                                  : Qt::AlignLeft;
    return QVariant::fromValue(h | Qt::AlignVCenter);
  }
  if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ForegroundRole && role != Qt::BackgroundRole &&
      role != FocusForegroundRole && role != FocusBackgroundRole && role != SelForegroundRole &&
      role != SelBackgroundRole)
    return {};
  const RowData& r = row(index.row() + 1);
  if (!r.present) return {};
  size_t i = static_cast<size_t>(index.column());
  if (i >= r.text.size()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return r.text[i];
    case Qt::ForegroundRole:
      return r.fore[i];
    case Qt::BackgroundRole:
      return r.back[i];
    case FocusForegroundRole:
      return r.focusFore[i];
    case FocusBackgroundRole:
      return r.focusBack[i];
    case SelForegroundRole:
      return r.selFore[i];
    case SelBackgroundRole:
      return r.selBack[i];
    default:
      return {};
  }
}

// A heading's CRLF pairs become line breaks; unset heading backgrounds take the system button-face
// colour.
QVariant BrowseModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  const TSColumn& c = *setup_.columns[static_cast<size_t>(section)];
  if (role == Qt::DisplayRole) {
    QString h = toQt(c.cHeading);
    h.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return h;
  }
  if (role == Qt::TextAlignmentRole) {
    Qt::Alignment a = c.nAlign == Align::Right    ? Qt::AlignRight
                      : c.nAlign == Align::Center ? Qt::AlignHCenter
                                                  : Qt::AlignLeft;
    return QVariant::fromValue(a | Qt::AlignVCenter);
  }
  // Heading colours: row blocks see row 0.
  if (role == Qt::ForegroundRole) return resolve(CLR_HEADTEXT, 0, c, 0, section + 1, QBrush(Qt::black));
  if (role == Qt::BackgroundRole)
    return resolve(CLR_HEADPANE, 0, c, 0, section + 1, QBrush(toQColor(GetSysColor(COLOR_BTNFACE))));
  return {};
}

Qt::ItemFlags BrowseModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// Drops the cache and retakes the length from bLogicLen when set, else from the source, clamping
// negatives to 0.
void BrowseModel::reload() {
  beginResetModel();
  cache_.clear();
  cacheFirst_ = 1;
  len_ = bLogicLen ? std::max(0L, bLogicLen()) : std::max(0L, sourceLength());
  endResetModel();
}

void BrowseModel::invalidateRows() {
  cache_.clear();
  cacheFirst_ = 1;
  if (len_ > 0 && columnCount() > 0)
    emit dataChanged(index(0, 0), index(static_cast<int>(len_) - 1, columnCount() - 1));
}

GridValue BrowseModel::value(long nAt, int nCol) {
  if (nCol < 1 || nCol > columnCount()) return {};
  GridValue v;
  withRow(nAt, [&] {
    long saved = setup_.nAt;
    setup_.nAt = nAt;
    v = readColumn(*setup_.columns[static_cast<size_t>(nCol - 1)], nAt);
    setup_.nAt = saved;
  });
  return v;
}

// Returns false, changing nothing, when the row cannot be reached or the column has neither an
// array element nor a bAssign block.
bool BrowseModel::assign(long nAt, int nCol, const GridValue& v) {
  if (nCol < 1 || nCol > columnCount()) return false;
  const TSColumn& c = *setup_.columns[static_cast<size_t>(nCol - 1)];
  bool done = false;
  withRow(nAt, [&] {
    long saved = setup_.nAt;
    setup_.nAt = nAt;
    if (c.nArrayCol > 0) {
      done = setElement(nAt, c.nArrayCol, v);
    } else if (c.bAssign) {
      c.bAssign(v);
      done = true;
    }
    setup_.nAt = saved;
  });
  if (done && nAt >= cacheFirst_ && nAt < cacheFirst_ + static_cast<long>(cache_.size())) {
    // Re-read just this row so its shown text follows the stored value.
    withRow(nAt, [&] { cache_[static_cast<size_t>(nAt - cacheFirst_)] = evalRow(nAt); });
    emit dataChanged(index(static_cast<int>(nAt - 1), 0), index(static_cast<int>(nAt - 1), columnCount() - 1));
  }
  return done;
}

// --- AliasModel --------------------------------------------------------------

AliasModel::AliasModel(BrowseSetup& def, std::shared_ptr<AreaCursor> area, QObject* parent)
    : BrowseModel(def, parent), area_(std::move(area)) {
  reload();
}

long AliasModel::sourceLength() { return area_ ? area_->keyCount() : 0; }

// Walks the cursor from key first, evaluating rows and noting each record number until eof or a
// failed skip; unread slots stay not present. The saved record is gone back to afterwards.
void AliasModel::readWindow(long first, long n, std::vector<RowData>& out) {
  out.assign(static_cast<size_t>(n), RowData{});
  if (!area_) return;
  std::uint32_t saved = area_->recNo();
  if (area_->goKey(first)) {
    for (long i = 0; i < n && !area_->eof(); ++i) {
      RowData r = evalRow(first + i);
      r.recno = area_->recNo();
      out[static_cast<size_t>(i)] = std::move(r);
      if (i + 1 < n && area_->skip(1) != 1) break;
    }
  }
  area_->goRec(saved);
}

bool AliasModel::positionOn(long nAt) {
  if (nAt < 1 || nAt > nLen()) return false;
  return area_->goKey(nAt) && !area_->eof();
}

// Runs fn only with the cursor on row nAt, then goes back to the earlier record whether or not it
// got there.
bool AliasModel::withRow(long nAt, const std::function<void()>& fn) {
  if (!area_) return false;
  std::uint32_t saved = area_->recNo();
  bool ok = positionOn(nAt);
  if (ok) fn();
  area_->goRec(saved);
  return ok;
}

// Falls back to seeking the key number when the row is not cached or has no record number.
void AliasModel::moveTo(long nAt) {
  if (!area_) return;
  // The record shown on that row, when known, is where the cursor goes.
  if (const RowData* r = cachedRow(nAt); r && r->recno != 0)
    area_->goRec(r->recno);
  else
    positionOn(nAt);
}

long AliasModel::currentRow() {
  if (!area_ || area_->eof()) return 0;
  return area_->keyNo();
}

// --- ArrayModel --------------------------------------------------------------

ArrayModel::ArrayModel(BrowseSetup& def, std::shared_ptr<ArrayRows> rows, QObject* parent)
    : BrowseModel(def, parent), rows_(std::move(rows)) {
  reload();
}

long ArrayModel::sourceLength() { return rows_ ? rows_->count() : 0; }

void ArrayModel::readWindow(long first, long n, std::vector<RowData>& out) {
  out.assign(static_cast<size_t>(n), RowData{});
  for (long i = 0; i < n && first + i <= sourceLength(); ++i) out[static_cast<size_t>(i)] = evalRow(first + i);
}

GridValue ArrayModel::element(long nAt, int k) { return rows_ ? rows_->get(nAt, k) : GridValue{}; }

bool ArrayModel::setElement(long nAt, int k, const GridValue& v) {
  if (!rows_ || k < 1 || k > rows_->width(nAt)) return false;
  rows_->set(nAt, k, v);
  return true;
}

// Array columns read by row number, so there is nothing to position; only the range is checked.
bool ArrayModel::withRow(long nAt, const std::function<void()>& fn) {
  if (nAt < 1 || nAt > sourceLength()) return false;
  fn();
  return true;
}

// setup_.nAt doubles as the current row here, which evalRow, value and assign borrow and restore.
void ArrayModel::moveTo(long nAt) { setup_.nAt = nAt; }

long ArrayModel::currentRow() { return sourceLength() > 0 ? setup_.nAt : 0; }

}  // namespace kit
