// Every value the forms' arithmetic can reach fits the field it is stored
// in: the value cells take amounts of up to 13 digits, either sign, and the
// derived lines are computed on ranges of such amounts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "income/form1_rules.h"
#include "income/form6_rules.h"
#include "engine/form_data.h"
#include "forms/registry.h"
#include "structures.h"

namespace forms {
namespace {

// The values a line may take, lo .. hi.
struct Range {
  double lo = 0, hi = 0;
  explicit Range(double v = 0) : lo(v), hi(v) {}
  Range(double a, double b) : lo(a), hi(b) {}
};
Range operator+(Range a, Range b) { return {a.lo + b.lo, a.hi + b.hi}; }
Range operator-(Range a, Range b) { return {a.lo - b.hi, a.hi - b.lo}; }
Range max0(Range a) { return {std::max(a.lo, 0.0), std::max(a.hi, 0.0)}; }
Range larger(Range a, Range b) { return {std::max(a.lo, b.lo), std::max(a.hi, b.hi)}; }

// Characters Str(x) needs for a whole number, sign included.
int digitsOf(double x) {
  int n = x < 0 ? 1 : 0;
  double m = std::abs(x);
  do {
    ++n;
    m = std::floor(m / 10);
  } while (m >= 1);
  return n;
}

const setup::Structure& returnTable(const char* name) {
  static const setup::ParseResult source =
      setup::readStructuresFile(std::string(DRN_SOURCE_DIR) + "/data/structures.txt");
  EXPECT_TRUE(source.ok()) << source.error;
  const setup::Structure* s = setup::findStructure(source.structures, name);
  EXPECT_NE(s, nullptr) << name;
  static const setup::Structure none;
  return s ? *s : none;
}

template <class Rules>
void expectFits(int form, const char* table, Rules rules) {
  const FormConstants& constants = formConstants(form);
  std::vector<Range> r(static_cast<size_t>(constants.values) + 1, Range(-kLargestAmount, kLargestAmount));
  rules(r);
  const setup::Structure& s = returnTable(table);
  for (int i = 1; i <= constants.values; ++i) {
    const setup::Field* f = s.field(constants.valueField(i));
    ASSERT_NE(f, nullptr) << constants.valueField(i);
    const Range& v = r[static_cast<size_t>(i)];
    EXPECT_LE(std::max(digitsOf(v.lo), digitsOf(v.hi)), f->len)
        << "form " << form << " line " << i << " reaches " << v.lo << " .. " << v.hi << " in " << f->name << " N("
        << f->len << ")";
  }
}

TEST(ValueRanges, EveryLineOfFormOneFitsItsField) {
  expectFits(1, "DATRTAJR.INI", [](std::vector<Range>& r) { rules::form1Recompute(r, false); });
}

TEST(ValueRanges, EveryLineOfFormSixFitsItsField) {
  expectFits(6, "DATRTANT.INI", [](std::vector<Range>& r) { rules::form6Recompute(r); });
}

TEST(ValueRanges, TheRangeArithmeticBoundsWhatItComputes) {
  // The bounds are those of the rules themselves: line 19 of form 1 is
  // three incomes less two deductions.
  std::vector<Range> r(60, Range(-kLargestAmount, kLargestAmount));
  rules::form1Recompute(r, false);
  EXPECT_EQ(r[19].lo, -5 * kLargestAmount);
  EXPECT_EQ(r[19].hi, 5 * kLargestAmount);
  EXPECT_EQ(r[12].lo, 0);
  EXPECT_EQ(digitsOf(-5 * kLargestAmount), 15);
  EXPECT_EQ(digitsOf(999), 3);
  EXPECT_EQ(digitsOf(0), 1);
}

}  // namespace
}  // namespace forms
