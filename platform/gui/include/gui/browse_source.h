// What a grid reads: cell values, the table cursor of an alias and the rows of
// an array. The grid never reaches the table engine or the runtime directly;
// adapters over a work area and over runtime arrays implement these.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "gui/value.h"

namespace kit {

// One cell value: the kit's value (nil, Windows-1252 text, number, logical,
// date as a Julian day number).
using GridValue = Value;
using GridDate = Date;

// The work area under an alias grid, as the grid needs it. Logical numbers are
// 1-based positions in the controlling order (record order when there is no
// order); filters and scopes are the cursor's business: the grid asks only
// for the count, the position and the skip.
class AreaCursor {
 public:
  virtual ~AreaCursor() = default;
  virtual long keyCount() = 0;     // rows the order presents
  virtual long keyNo() = 0;        // logical number of the current record, 0 at eof
  virtual bool goKey(long n) = 0;  // position on logical number n; false when out of range
  virtual long skip(long n) = 0;   // rows moved (signed); stops on the first or last row
  virtual bool eof() = 0;
  virtual std::uint32_t recNo() = 0;
  virtual void goRec(std::uint32_t recno) = 0;
};

// The rows of an array grid: one element per row, each an array of values.
// Shared by reference, as the runtime shares arrays.
class ArrayRows {
 public:
  virtual ~ArrayRows() = default;
  virtual long count() const = 0;
  virtual int width(long row) const = 0;               // elements of a row (1-based row)
  virtual GridValue get(long row, int col) const = 0;  // 1-based row and element; nil outside
  virtual void set(long row, int col, const GridValue& v) = 0;
};

// An array held in C++ vectors.
class VectorRows final : public ArrayRows {
 public:
  VectorRows() = default;
  explicit VectorRows(std::vector<std::vector<GridValue>> rows) : rows_(std::move(rows)) {}

  long count() const override { return static_cast<long>(rows_.size()); }
  int width(long row) const override;
  GridValue get(long row, int col) const override;
  void set(long row, int col, const GridValue& v) override;

  std::vector<std::vector<GridValue>>& rows() { return rows_; }

 private:
  std::vector<std::vector<GridValue>> rows_;
};

}  // namespace kit
