// Item models under the grids: one source model per alias or per array.
// Rows are read in windows around the rows asked for and kept in a small
// cache, so a grid over a large table reads only what it shows.
#pragma once

#include <QAbstractTableModel>
#include <QBrush>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "gui/browse_source.h"
#include "gui/column.h"

namespace kit {

// What a grid shows: its columns, its colours and its current row (nAt,
// 1-based), which array column blocks read while a row is being evaluated.
struct BrowseSetup {
  std::vector<std::shared_ptr<TSColumn>> columns;
  ColorMap colors;
  long nAt = 1;
};

namespace detail {

struct RowData {
  bool present = false;     // false past the end the source gave
  std::uint32_t recno = 0;  // alias rows: the record shown
  std::vector<GridValue> values;
  std::vector<QString> text;
  std::vector<QBrush> fore, back, focusFore, focusBack, selFore, selBack;
};

QBrush brushOf(const ColorValue& c);

}  // namespace detail

class BrowseModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Data roles beyond Qt's: the colours of the row under the cursor, while
  // the grid has the focus and while it has not.
  enum Role {
    FocusForegroundRole = Qt::UserRole + 1,
    FocusBackgroundRole,
    SelForegroundRole,
    SelBackgroundRole,
  };

  explicit BrowseModel(BrowseSetup& def, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Logical length: bLogicLen when set, else what the source reports.
  std::function<long()> bLogicLen;
  long nLen() const { return len_; }

  // Re-reads the length and forgets every row read so far (columns may have changed too).
  void reload();
  // Forgets the rows read so far and repaints them; the length stays.
  void invalidateRows();

  // Runs fn with the source on row nAt (1-based), then puts the source back.
  // False when the row does not exist.
  virtual bool withRow(long nAt, const std::function<void()>& fn) = 0;
  // Makes row nAt the source's current row (the cursor moved there).
  virtual void moveTo(long nAt) = 0;
  // Row number of the source's current position, 0 when it has none.
  virtual long currentRow() = 0;

  // A column's value on a row, read afresh.
  GridValue value(long nAt, int nCol);
  // Stores a value through the column; false when the column cannot store.
  bool assign(long nAt, int nCol, const GridValue& v);

  // Rows evaluated so far, to watch what scrolling costs.
  long rowsRead() const { return rowsRead_; }

 protected:
  virtual long sourceLength() = 0;
  // Fills out with rows first .. first + n - 1, positioning the source and
  // putting it back; each row by evalRow with the source on it.
  virtual void readWindow(long first, long n, std::vector<detail::RowData>& out) = 0;
  // Evaluates every column on the row the source stands on.
  detail::RowData evalRow(long nAt);
  GridValue readColumn(const TSColumn& c, long nAt);
  // The row as last read, or null when it is not in the cache.
  const detail::RowData* cachedRow(long nAt) const;
  // Element columns (nArrayCol > 0) of array grids.
  virtual GridValue element(long nAt, int k);
  virtual bool setElement(long nAt, int k, const GridValue& v);

  BrowseSetup& setup_;

 private:
  const detail::RowData& row(long nAt) const;
  QBrush resolve(int role, int fallbackRole, const TSColumn& c, long nAt, int nCol, const QBrush& dflt) const;

  long len_ = 0;
  mutable long cacheFirst_ = 1;
  mutable std::vector<detail::RowData> cache_;
  long rowsRead_ = 0;
};

// Over a work area: rows are logical positions of its controlling order.
class AliasModel final : public BrowseModel {
  Q_OBJECT
 public:
  AliasModel(BrowseSetup& def, std::shared_ptr<AreaCursor> area, QObject* parent = nullptr);

  AreaCursor* area() const { return area_.get(); }
  bool withRow(long nAt, const std::function<void()>& fn) override;
  void moveTo(long nAt) override;
  long currentRow() override;

 protected:
  long sourceLength() override;
  void readWindow(long first, long n, std::vector<detail::RowData>& out) override;

 private:
  bool positionOn(long nAt);
  std::shared_ptr<AreaCursor> area_;
};

// Over an array of rows.
class ArrayModel final : public BrowseModel {
  Q_OBJECT
 public:
  ArrayModel(BrowseSetup& def, std::shared_ptr<ArrayRows> rows, QObject* parent = nullptr);

  ArrayRows* rows() const { return rows_.get(); }
  bool withRow(long nAt, const std::function<void()>& fn) override;
  void moveTo(long nAt) override;
  long currentRow() override;

 protected:
  long sourceLength() override;
  void readWindow(long first, long n, std::vector<detail::RowData>& out) override;
  GridValue element(long nAt, int k) override;
  bool setElement(long nAt, int k, const GridValue& v) override;

 private:
  std::shared_ptr<ArrayRows> rows_;
};

}  // namespace kit
