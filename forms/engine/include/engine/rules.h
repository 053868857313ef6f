// What every form's line arithmetic shares: line values by position and the
// two clamps the arithmetic uses.
//
// Line values are whole pesos held in a vector indexed by the line's
// position, 1 .. N (element 0 is unused), so the rules read as the forms
// number their lines. The rules are templates over the number type: the
// program runs them on double, and the tests also run them on value ranges
// to learn how large each computed line can get.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "forms/registry.h"

namespace forms {

using Lines = std::vector<double>;

// A form's N values as Lines (all 0).
inline Lines emptyLines(int n) { return Lines(static_cast<std::size_t>(n) + 1, 0.0); }

// ROUND(v, -3): the nearest thousand, halves away from zero.
double roundThousands(double v);

// A value typed into a line of that kind as the cell keeps it: an amount
// rounded to thousands, an unrounded one as it is.
double typedValue(LineKind kind, double typed);
// The largest amount a value cell shows (picture 9,999,999,999,999); the
// return tables are sized for totals of such values.
inline constexpr double kLargestAmount = 9'999'999'999'999.0;
// What a value cell keeps of a typed value (typedValue), or nothing when it
// has more digits than the cell shows: the cell then refuses it.
std::optional<double> cellValue(LineKind kind, double typed);
// What a return stores of a line (its value fields hold 15 characters): up
// to fifteen digits, or fourteen and the minus sign.
inline constexpr double kLargestStored = 999'999'999'999'999.0;
inline constexpr double kSmallestStored = -99'999'999'999'999.0;
inline bool storable(double v) { return v >= kSmallestStored && v <= kLargestStored; }
// The first line a step from `before` to `after` moved to a value the return
// cannot store; 0 when every line it moved fits. A line the step left alone
// is not held against it.
int lineNotStored(const Lines& before, const Lines& after);

namespace rules {

// x when positive, else 0: the clamp of a result line whose counterpart
// line carries the difference.
inline double max0(double x) { return x > 0 ? x : 0; }
inline double larger(double a, double b) { return a > b ? a : b; }

}  // namespace rules
}  // namespace forms
