// The two tax forms' line arithmetic: tables of typed rows and rates and the
// rows they must give.
#include "property_vehicle/form_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "installed_kinds.h"

namespace propveh {
namespace {

using Rows = std::map<int, double>;

// Builds a row vector for either form by starting from emptyRows(7), which has 15 entries like
// form 8's, and overwriting only the typed rows; every other row starts as emptyRows leaves it.
Lines rowsOf(const Rows& typed) {
  Lines r = emptyRows(7);
  for (auto [i, x] : typed) r[static_cast<std::size_t>(i)] = x;
  return r;
}

// Checks only the rows named in the expected map, so a case says nothing about the rows it leaves
// out; exact equality works because the results are whole thousands or values kept as typed.
void expectRows(const Lines& r, const Rows& expected) {
  for (auto [i, x] : expected) EXPECT_EQ(r[static_cast<std::size_t>(i)], x) << "row " << i;
}

// One form 7 case: the rows typed beforehand, the per-thousand rate, adjustment and exemption
// percent, the contribution choice, the row being edited with its value (empty when the rates were
// edited), and the rows that must result.
struct Form7Case {
  const char* what;
  Rows typed;
  Form7Rates rates;
  bool contribution;
  Edit edit;
  Rows expected;
};

// Worked case 1: 100,000,000 × 8/1000 = 800,000, less 5,000 is 795,000, less 10 % is 715,500,
// rounded to 716,000. Case 4: row 5 is 716,000 − 16,000 = 700,000, row 13 is 70,000, row 10 is
// 50,000 − 2,000 + 1,000 = 49,000, and row 14 is 49,000 + 70,000. Case 7: 10 % of 716,000 is
// 71,600, rounded to 72,000, which replaces the typed 12,000.
const std::vector<Form7Case> kForm7 = {
    {"8 per thousand less 5,000 with a 10 % exemption",
     {{1, 100'000'000}},
     {8.0, 5000, 10},
     false,
     {},
     {{2, 716'000}, {5, 716'000}, {6, 716'000}, {13, 0}, {14, 0}}},
    {"a full exemption leaves no tax", {{1, 100'000'000}}, {8.0, 5000, 100}, false, {}, {{2, 0}, {5, 0}}},
    {"an adjustment above the tax gives a negative tax, not clamped",
     {{1, 1'000'000}},
     {2.0, 5000, 0},
     false,
     {},
     {{2, -3000}, {5, -3000}, {6, -3000}}},
    {"the contribution is 10 % of row 5",
     {{1, 100'000'000}, {4, 16'000}, {7, 50'000}, {8, 2'000}, {9, 1'000}},
     {8.0, 5000, 10},
     true,
     {},
     {{5, 700'000}, {10, 49'000}, {13, 70'000}, {14, 119'000}}},
    {"a value typed into row 2 is replaced by the computed one",
     {{1, 100'000'000}, {2, 5'000}},
     {8.0, 5000, 10},
     false,
     {2, 5'000},
     {{2, 716'000}}},
    {"a typed row 13 stands while row 13 is the edited row",
     {{1, 100'000'000}},
     {8.0, 5000, 10},
     true,
     {13, 12'000},
     {{13, 12'000}, {14, 12'000}}},
    {"a typed row 13 goes back to its rule at the next edit of another row",
     {{1, 100'000'000}, {13, 12'000}},
     {8.0, 5000, 10},
     true,
     {1, 100'000'000},
     {{13, 72'000}}},
    {"without the contribution row 13 is 0 after a rate edit", {{13, 12'000}}, {}, false, {}, {{13, 0}, {14, 0}}},
    {"half a thousand rounds away from zero", {{1, 62'500}}, {8.0, 0, 0}, false, {}, {{2, 1'000}}},
    {"row 12 is read by no rule", {{12, 123.45}}, {}, false, {12, 123.45}, {{12, 123.45}, {14, 0}}},
};

// SCOPED_TRACE puts each case's description on any failure inside the loop, because every case
// runs in one test.
TEST(Form7Rules, RowsAndRatesGiveTheirResults) {
  for (const Form7Case& c : kForm7) {
    SCOPED_TRACE(c.what);
    Lines r = rowsOf(c.typed);
    form7Recompute(r, c.rates, c.contribution, c.edit);
    expectRows(r, c.expected);
  }
}

// form7Tax gives the tax before the exemption and the rounding: 800,000 − 5,000 = 795,000. A zero
// value leaves only the negated adjustment.
TEST(Form7Rules, TheTaxOfTheAppraisedValue) {
  EXPECT_EQ(form7Tax(100'000'000, {8.0, 5000, 10}), 795'000);
  EXPECT_EQ(form7Tax(0, {8.0, 5000, 0}), -5000);
}

// Row 13 becomes 10 % of row 5, which is 716,000 − 16,000 = 700,000, so 70,000. Row 14 is row 10
// plus row 13. Turning the choice off sets row 13 to 0 and row 14 back to row 10.
TEST(Form7Rules, TheContributionChoiceChangesRows13And14Only) {
  Lines r = rowsOf({{1, 100'000'000}, {4, 16'000}, {7, 30'000}});
  form7Recompute(r, {8.0, 5000, 10}, false);
  const Lines before = r;
  form7ApplyChoice(r, true);
  EXPECT_EQ(r[13], 70'000);
  EXPECT_EQ(r[14], r[10] + 70'000);
  // Rows 1 to 12 must come through both choice changes unchanged.
  for (int i = 1; i <= 12; ++i) EXPECT_EQ(r[static_cast<std::size_t>(i)], before[static_cast<std::size_t>(i)]);
  form7ApplyChoice(r, false);
  EXPECT_EQ(r[13], 0);
  EXPECT_EQ(r[14], r[10]);
}

// One form 8 case: the rate is a percent, and the year text is passed through dailyMinimumWage
// before the recompute.
struct Form8Case {
  const char* what;
  Rows typed;
  double rate;
  const char* year;
  bool contribution;
  Edit edit;
  Rows expected;
};

// Worked case 1: 1.5 % of 50,000,000 is 750,000; row 7 for 2011 is 36,000; row 10 is 786,000; row
// 13 is 75,000 and row 14 is 861,000. Case 2: 200,000 − 20,000 = 180,000 in row 4, plus 7,000 is
// 187,000 in row 6, and row 10 is 187,000 + 36,000 − 4,000 + 2,000 = 221,000.
const std::vector<Form8Case> kForm8 = {
    {"1.5 % of 50,000,000 in 2011, with the contribution",
     {{1, 50'000'000}},
     1.5,
     "2011",
     true,
     {},
     {{2, 750'000}, {4, 750'000}, {6, 750'000}, {7, 36'000}, {10, 786'000}, {13, 75'000}, {14, 861'000}}},
    {"discounts, penalties and interest",
     {{1, 10'000'000}, {3, 20'000}, {5, 7'000}, {8, 4'000}, {9, 2'000}},
     2.0,
     "2011",
     false,
     {},
     {{2, 200'000}, {4, 180'000}, {6, 187'000}, {10, 221'000}, {13, 0}, {14, 221'000}}},
    {"two daily wages of 2003", {}, 0, "2003", false, {}, {{7, 22'000}, {10, 22'000}}},
    {"a year outside the table gives no wage line", {}, 0, "2012", false, {}, {{7, 0}}},
    {"a tax typed into row 2 stands while row 2 is the edited row",
     {{1, 50'000'000}},
     1.5,
     "2011",
     true,
     {2, 800'000},
     {{2, 800'000}, {13, 80'000}}},
    {"the next edit of another row computes row 2 again",
     {{1, 50'000'000}, {2, 800'000}},
     1.5,
     "2011",
     false,
     {3, 0},
     {{2, 750'000}}},
    {"a typed row 7 stands while row 7 is the edited row", {}, 0, "2011", false, {7, 50'000}, {{7, 50'000}}},
    {"a typed row 13 stands while row 13 is the edited row",
     {{1, 50'000'000}},
     1.5,
     "2011",
     true,
     {13, 1'000},
     {{13, 1'000}, {14, 787'000}}},
};

// form8Recompute takes the wage, not the year, so a year missing from the table arrives as a wage
// of 0.
TEST(Form8Rules, RowsAndRateGiveTheirResults) {
  for (const Form8Case& c : kForm8) {
    SCOPED_TRACE(c.what);
    Lines r = rowsOf(c.typed);
    form8Recompute(r, c.rate, dailyMinimumWage(c.year), c.contribution, c.edit);
    expectRows(r, c.expected);
  }
}

TEST(Form8Rules, TwiceTheDailyMinimumWageOfEachYear) {
  const std::pair<const char*, double> kYears[] = {
      {"2002", 21'000}, {"2003", 22'000}, {"2004", 24'000}, {"2005", 25'000}, {"2006", 27'000},
      {"2007", 29'000}, {"2008", 31'000}, {"2009", 33'000}, {"2010", 34'000}, {"2011", 36'000}};
  // Row 7's value for each year is twice that year's wage, rounded to thousands.
  for (auto [year, line] : kYears) EXPECT_EQ(roundThousands(2 * dailyMinimumWage(year)), line) << year;
  // The year is compared whole.
  for (const char* year : {"", "201", "2011 ", " 2011", "2001", "2012"}) EXPECT_EQ(dailyMinimumWage(year), 0) << year;
}

// 10 % of 750,000 is 75,000, and row 14 becomes row 10's 786,000 plus 75,000.
TEST(Form8Rules, TheContributionChoiceIsTenPercentOfTheTax) {
  Lines r = rowsOf({{1, 50'000'000}});
  form8Recompute(r, 1.5, dailyMinimumWage("2011"), false);
  form8ApplyChoice(r, true);
  EXPECT_EQ(r[13], 75'000);
  EXPECT_EQ(r[14], 861'000);
}

// Row 1 entries round to thousands with halves away from zero (1,499 → 1,000; ±1,500 → ±2,000),
// while row 12 keeps what was typed. The two typed-line strings differ only at row 4, which form 8
// computes.
TEST(FormRows, EntryRoundingAndTheGridsRows) {
  using forms::test::installedKind;
  for (int form : {7, 8}) {
    SCOPED_TRACE(form);
    EXPECT_EQ(forms::typedValue(installedKind(form, 1), 1'499), 1'000);
    EXPECT_EQ(forms::typedValue(installedKind(form, 1), 1'500), 2'000);
    EXPECT_EQ(forms::typedValue(installedKind(form, 1), -1'500), -2'000);
    EXPECT_EQ(forms::typedValue(installedKind(form, 12), 1'499), 1'499) << "the free number is kept as typed";
    EXPECT_EQ(choiceRow(form), 11);
    EXPECT_EQ(emptyRows(form).size(), 15u);
  }
  // Rows 2 and 5 of form 7 take typing though the rules replace it; row 11
  // is chosen in a dialog.
  EXPECT_EQ(forms::test::typedLines(7), "yyyyy-yyy--yy-");
  EXPECT_EQ(forms::test::typedLines(8), "yyy-y-yyy--yy-");

  const RowLayout& f7 = form7Layout();
  EXPECT_EQ(f7.lineNumber(1), "19");
  EXPECT_EQ(f7.lineNumber(10), "28");
  EXPECT_EQ(f7.lineNumber(11), "");
  EXPECT_EQ(f7.lineNumber(12), "");
  EXPECT_EQ(f7.lineNumber(13), "29");
  EXPECT_EQ(f7.lineNumber(14), "30");
  // The same text can be darkened on one form and not on the other, as "FU" is on form 8.
  EXPECT_TRUE(f7.darker("TA "));
  EXPECT_FALSE(f7.darker("FU"));

  const RowLayout& f8 = form8Layout();
  EXPECT_EQ(f8.lineNumber(1), "18");
  EXPECT_EQ(f8.lineNumber(14), "29");
  EXPECT_TRUE(f8.darker("FU"));
}

}  // namespace
}  // namespace propveh
