// The grid's meeting point with the xBase runtime: arrays of rows and code
// blocks (values convert through the kit's bridge).
#pragma once

#include <functional>

#include "gui/browse_source.h"
#include "gui/column.h"
#include "gui/xbase_bridge.h"  // fromXb, toXb
#include "xb/value.h"

namespace xb {
class Runtime;
}

namespace kit {

// An array grid's rows over a runtime array of arrays. The array stays shared
// with the code that made it: the grid's edits are seen there at once, and
// what that code changes shows on the next Refresh.
class XbArrayRows final : public ArrayRows {
 public:
  explicit XbArrayRows(xb::ArrayRef rows) : rows_(std::move(rows)) {}

  long count() const override;
  int width(long row) const override;
  GridValue get(long row, int col) const override;
  void set(long row, int col, const GridValue& v) override;

  const xb::ArrayRef& array() const { return rows_; }

 private:
  xb::Array* row(long n) const;
  xb::ArrayRef rows_;
};

// Blocks written in xBase, as the grid's callables. Each runs in rt.
std::function<GridValue()> xbData(xb::Runtime& rt, xb::BlockRef block);               // {|| value}
std::function<void(const GridValue&)> xbAssign(xb::Runtime& rt, xb::BlockRef block);  // {|x| ...} gets the new value
std::function<bool()> xbWhen(xb::Runtime& rt, xb::BlockRef block);
std::function<bool(const GridValue&)> xbPrevEdit(xb::Runtime& rt, xb::BlockRef block);
// VALID gets the typed value; a logical result accepts or refuses it, any
// other non-nil result is accepted in its place.
std::function<bool(GridValue&)> xbValid(xb::Runtime& rt, xb::BlockRef block);
std::function<void(const GridValue&, bool)> xbPostEdit(xb::Runtime& rt, xb::BlockRef block);  // {|v, lChanged|}
ColorBlock xbColor(xb::Runtime& rt, xb::BlockRef block);  // {|nAt, nCol| nRGB or {from, to}}

}  // namespace kit
