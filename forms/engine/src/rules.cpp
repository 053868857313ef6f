/*
 * Rules for typed line values: amounts round to whole thousands, halves away from zero, Unrounded
 * lines keep the typed value, and a kept value whose magnitude exceeds kLargestAmount is refused
 * with nullopt.
 */
#include "engine/rules.h"

#include <cmath>

#include "forms/registry.h"
#include "xb/lib_format.h"

namespace forms {

double roundThousands(double v) { return xb::fmt::roundHalfAway(v, -3); }

int lineNotStored(const Lines& before, const Lines& after) {
  for (std::size_t i = 1; i < after.size(); ++i)
    if (!storable(after[i]) && (i >= before.size() || after[i] != before[i])) return static_cast<int>(i);
  return 0;
}

double typedValue(LineKind kind, double typed) { return kind == LineKind::Unrounded ? typed : roundThousands(typed); }

std::optional<double> cellValue(LineKind kind, double typed) {
  const double kept = typedValue(kind, typed);
  if (std::abs(kept) > kLargestAmount) return std::nullopt;
  return kept;
}

}  // namespace forms
