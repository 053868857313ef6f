/*
 * Wraps script code blocks as grid callbacks and serves an xb array of row arrays as a grid
 * source. Each wrapper captures the runtime by reference, so it must outlive them, and values
 * cross with toXb and fromXb.
 */
#include "gui/browse_xbase.h"

#include <cmath>

#include "xb/runtime.h"

namespace kit {

// --- XbArrayRows -------------------------------------------------------------

long XbArrayRows::count() const { return rows_ ? static_cast<long>(rows_->items.size()) : 0; }

// Rows and columns count from 1; a row out of range or not itself an array reads as null, so width
// is 0 and get gives an empty value.
xb::Array* XbArrayRows::row(long n) const {
  if (n < 1 || n > count()) return nullptr;
  const xb::Value& r = rows_->items[static_cast<size_t>(n - 1)];
  return r.isArray() ? r.asArray().get() : nullptr;
}

int XbArrayRows::width(long n) const {
  xb::Array* r = row(n);
  return r ? static_cast<int>(r->items.size()) : 0;
}

GridValue XbArrayRows::get(long n, int col) const {
  xb::Array* r = row(n);
  if (!r || col < 1 || col > static_cast<int>(r->items.size())) return {};
  return fromXb(r->items[static_cast<size_t>(col - 1)]);
}

void XbArrayRows::set(long n, int col, const GridValue& v) {
  xb::Array* r = row(n);
  if (!r || col < 1 || col > static_cast<int>(r->items.size())) return;
  xb::Value& cell = r->items[static_cast<size_t>(col - 1)];
  xb::Value nv = toXb(v);
  // A number keeps the width and decimals its element had.
  if (cell.isNumber() && nv.isNumber()) nv = nv.withFormat(cell.width(), cell.decimals());
  cell = std::move(nv);
}

// --- blocks --------------------------------------------------------------------

namespace {

// An empty block returns nil, which the wrappers below treat as their default.
xb::Value run(xb::Runtime& rt, const xb::BlockRef& b, std::vector<xb::Value> args) {
  return b ? b->call(rt, args) : xb::Value();
}

}  // namespace

std::function<GridValue()> xbData(xb::Runtime& rt, xb::BlockRef block) {
  return [&rt, block] { return fromXb(run(rt, block, {})); };
}

std::function<void(const GridValue&)> xbAssign(xb::Runtime& rt, xb::BlockRef block) {
  return [&rt, block](const GridValue& v) { run(rt, block, {toXb(v)}); };
}

// Any result that is not logical, nil included, allows the action; only false refuses.
std::function<bool()> xbWhen(xb::Runtime& rt, xb::BlockRef block) {
  return [&rt, block] {
    xb::Value r = run(rt, block, {});
    return !r.isLogical() || r.asLogical();
  };
}

std::function<bool(const GridValue&)> xbPrevEdit(xb::Runtime& rt, xb::BlockRef block) {
  return [&rt, block](const GridValue& v) {
    xb::Value r = run(rt, block, {toXb(v)});
    return !r.isLogical() || r.asLogical();
  };
}

// A logical result accepts or rejects; any other non-nil result replaces the value and accepts, so
// a block can correct input.
std::function<bool(GridValue&)> xbValid(xb::Runtime& rt, xb::BlockRef block) {
  return [&rt, block](GridValue& v) {
    xb::Value r = run(rt, block, {toXb(v)});
    if (r.isLogical()) return r.asLogical();
    if (!r.isNil()) v = fromXb(r);
    return true;
  };
}

std::function<void(const GridValue&, bool)> xbPostEdit(xb::Runtime& rt, xb::BlockRef block) {
  return [&rt, block](const GridValue& v, bool changed) { run(rt, block, {toXb(v), xb::Value::logical(changed)}); };
}

// An array of at least two elements gives a top-to-bottom gradient from the first to the second; a
// number is one colour, and anything that is not a number becomes 0.
ColorBlock xbColor(xb::Runtime& rt, xb::BlockRef block) {
  return [&rt, block](long nAt, int nCol) -> ColorValue {
    xb::Value r = run(rt, block, {xb::Value::integer(nAt), xb::Value::integer(nCol)});
    auto colorOf = [](const xb::Value& x) {
      return x.isNumber() ? static_cast<std::uint32_t>(x.asNumber()) : std::uint32_t{0};
    };
    if (r.isArray() && r.items().size() >= 2) return Grade{colorOf(r.items()[0]), colorOf(r.items()[1])};
    return colorOf(r);
  };
}

}  // namespace kit
