// The total lines of forms 2 and 3 after an import: each form's rules on a
// small set of line values, worked out by hand. (Forms 1, 4, 5 and 6
// recompute with their own module's rules.)
#include <gtest/gtest.h>

#include <map>

#include "import/totals.h"

namespace imp {
namespace {

struct Case {
  const char* what;
  int form;
  std::map<int, double> lines;     // line -> value before (others 0)
  std::map<int, double> expected;  // line -> value after
};

TEST(Totals, EachFormsRulesOnImportedValues) {
  const Case cases[] = {
      {"form 2",
       2,
       {{1, 10},
        {5, 20},
        {7, 5},
        {9, 1},
        {12, 2},
        {14, 1},
        {16, 100},
        {24, 50},
        {26, 30},
        {29, 10},
        {33, 5},
        {36, 7},
        {40, 1},
        {42, 2}},
       {{6, 30},
        {8, 25},
        {13, 3},
        {15, 2},
        {25, 150},
        {30, 40},
        {31, 110},
        {32, 0},
        {35, 105},
        {37, 112},
        {38, 0},
        {43, 3}}},
      {"form 2: more deductible than generated",
       2,
       {{16, 10}, {26, 40}, {36, 5}},
       {{31, 0}, {32, 30}, {35, 0}, {37, 0}, {38, 25}}},
      {"form 3: the cursor's lines take their computed value",
       3,
       {{1, 1}, {17, 2}, {19, 10}, {21, 20}, {23, 100}, {24, 200}, {27, 1000}, {29, 77}, {30, 5000}, {31, 88}},
       {{18, 3}, {22, 30}, {25, 300}, {26, 333}, {28, 1333}, {29, 1000}, {31, 3}, {32, 30}, {33, 300}, {34, 6333}}},
  };
  for (const Case& c : cases) {
    std::vector<double> r(static_cast<std::size_t>(formLines(c.form)), 0.0);
    for (auto [line, v] : c.lines) r[static_cast<std::size_t>(line - 1)] = v;
    ASSERT_TRUE(recomputeTotals(c.form, r)) << c.what;
    for (auto [line, v] : c.expected)
      EXPECT_EQ(r[static_cast<std::size_t>(line - 1)], v) << c.what << ", line " << line;
  }
}

TEST(Totals, ALineListShorterThanTheFormIsLeftAlone) {
  std::vector<double> r(20, 1000.0);
  EXPECT_FALSE(recomputeTotals(2, r));
  EXPECT_EQ(r[0], 1000.0);
  std::vector<double> seven(20, 0.0);
  EXPECT_FALSE(recomputeTotals(7, seven));
  EXPECT_EQ(formLines(4), 21);
  EXPECT_EQ(formLines(9), 0);
}

}  // namespace
}  // namespace imp
