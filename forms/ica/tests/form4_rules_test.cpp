// Form 4's rows: a table of what the user does and the rows it must leave.
#include "ica/form4_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "ica_steps.h"

namespace forms {
namespace {

using test::bases;
using test::Case;
using test::choose;
using test::edit;
using test::imported;
using test::loaded;
using test::Step;

// Replays one step as the form meets it: an edit is typed into the row before form4AfterEdit runs
// on that row, and a Choose step with typed 1 means "S".
void run(Lines& r, const Step& s) {
  switch (s.kind) {
    case Step::Edit:
      test::typeInto(4, r, s.row, s.typed);
      form4AfterEdit(r, s.row);
      break;
    case Step::Bases:
      form4AfterBases(r, s.bases);
      break;
    case Step::Choose:
      form4SetContribution(r, s.typed == 1);
      break;
    case Step::Import:
      form4AfterImport(r, s.bases);
      break;
    case Step::Load:
      form4AfterLoad(r);
      break;
  }
}

// Each case gives what it checks, the rows it starts with, its steps and the rows expected after.
// Worked: row 7 typed 1,234,567 rounds to 1,235,000; 15 % is 185,250, to the thousand 185,000; row
// 10 is 1,420,000. 15 % of 1,010,000 is 151,500, a half thousand, so 152,000. Import without a
// contribution: row 3 = 50,000 − 1,000 = 49,000, row 6 = 49,000 − 100 − 200 = 48,700, row 8 =
// 1,500 → 2,000, row 10 = 10,000 + 2,000 + 500 = 12,500, row 11 capped at 10,000, row 14 = 12,500
// − 10,000 + 3,000 = 5,500.
const std::vector<Case> kCases = {
    {"the taxable bases give row 1 wherever the grid stands, and row 3 is row 1 less row 2",
     {{2, 500000}},
     {bases(1000000, 2000000, 0, 0)},
     {{1, 3000000}, {3, 2500000}, {6, 2500000}}},
    {"a later base edit sums afresh over a typed row 1",
     {},
     {edit(1, 7000000), bases(1000000, 0, 0, 4000000)},
     {{1, 5000000}, {3, 5000000}}},
    {"rows 4 and 5 come off row 3", {{1, 9000000}, {2, 1000000}}, {edit(4, 2000000), edit(5, 500000)}, {{6, 5500000}}},
    {"row 7 is rounded on entry and row 8 is 15 % of it, to the thousand",
     {},
     {edit(7, 1234567)},
     {{7, 1235000}, {8, 185000}, {10, 1420000}, {14, 1420000}, {15, 1420000}, {17, 1420000}, {21, 1420000}}},
    {"15 % on a half thousand rounds away from zero", {}, {edit(7, 1010000)}, {{8, 152000}}},
    {"15 % of a negative row 7 rounds away from zero too", {}, {edit(7, -1010000)}, {{8, -152000}}},
    {"a typed row 8 survives an edit below it and gives way to an edit of row 7",
     {},
     {edit(7, 1000000), edit(8, 200000), edit(9, 50000)},
     {{8, 200000}, {10, 1250000}}},
    {"... and after the edit of row 7 row 8 is 15 % again",
     {},
     {edit(7, 1000000), edit(8, 200000), edit(9, 50000), edit(7, 2000000)},
     {{8, 300000}, {10, 2350000}}},
    {"row 11 typed above row 7 is cut to row 7; row 14 is row 10 less row 11 plus row 12",
     {},
     {edit(7, 1000000), edit(12, 30000), edit(11, 5000000)},
     {{10, 1150000}, {11, 1000000}, {14, 180000}, {15, 180000}}},
    {"a typed row 15 survives an edit of row 16 and gives way to an edit of row 12",
     {{7, 1000000}, {8, 150000}, {10, 1150000}, {14, 1150000}},
     {edit(15, 900000), edit(16, 40000)},
     {{15, 900000}, {17, 940000}, {21, 940000}}},
    {"... edit of row 12 above it",
     {{7, 1000000}, {8, 150000}, {10, 1150000}, {14, 1150000}},
     {edit(15, 900000), edit(16, 40000), edit(12, 10000)},
     {{14, 1160000}, {15, 1160000}, {17, 1200000}, {21, 1200000}}},
    {"choosing \"S\" with row 10 at 1,250,000 gives row 20 125,000 and adds it to row 21",
     {{7, 1000000}, {8, 150000}, {9, 100000}, {10, 1250000}, {14, 1250000}, {15, 1250000}, {17, 1250000}},
     {choose(true)},
     {{18, 1}, {20, 125000}, {21, 1375000}}},
    {"choosing \"N\" clears row 20",
     {{10, 1250000}, {17, 700000}, {18, 1}, {20, 125000}},
     {choose(false)},
     {{18, 0}, {20, 0}, {21, 700000}}},
    {"a typed row 20 lasts until the next edit of another row",
     {{7, 1000000}, {8, 150000}, {10, 1150000}, {14, 1150000}, {15, 1150000}, {17, 1150000}, {18, 1}},
     {edit(20, 50000)},
     {{20, 50000}, {10, 1150000}, {17, 1150000}, {21, 1200000}}},
    {"... and then follows row 18 again",
     {{7, 1000000}, {8, 150000}, {10, 1150000}, {14, 1150000}, {15, 1150000}, {17, 1150000}, {18, 1}},
     {edit(20, 50000), edit(16, 0)},
     {{20, 115000}, {21, 1265000}}},
    {"rows 13 and 19 keep what was typed, unrounded, and move no other row",
     {{1, 2000000}, {3, 2000000}, {6, 2000000}},
     {edit(13, 12), edit(19, 7)},
     {{13, 12}, {19, 7}},
     true},
    {"an import sums the bases into row 1 and recomputes the rows a user may type over",
     {{1, 9000000}, {7, 1000000}, {8, 1000}, {15, 2000}, {18, 1}, {20, 3000}},
     {imported({4000000, 1000000, 0, 0})},
     {{1, 5000000},
      {3, 5000000},
      {8, 150000},
      {10, 1150000},
      {14, 1150000},
      {15, 1150000},
      {20, 115000},
      {21, 1265000},
      {18, 1}}},
    {"an import without a contribution",
     {{2, 1000}, {4, 100}, {5, 200}, {7, 10000}, {9, 500}, {11, 20000}, {12, 3000}, {16, 40}, {20, 999}},
     {imported({50000, 0, 0, 0})},
     {{1, 50000},
      {3, 49000},
      {6, 48700},
      {8, 2000},
      {10, 12500},
      {11, 10000},
      {14, 5500},
      {15, 5500},
      {17, 5540},
      {20, 0},
      {21, 5540}}},
    {"an import with a contribution: no bases make row 1 0",
     {{1, 4000}, {7, 10000}, {9, 500}, {18, 1}},
     {imported()},
     {{1, 0}, {8, 2000}, {10, 12500}, {18, 1}, {20, 1000}, {21, 13500}}},
    {"an import caps row 11 at row 7", {{7, 1000000}, {11, 3000000}}, {imported()}, {{11, 1000000}}},
    {"a loaded return's row 20 follows its row 18; row 21 stays as stored",
     {{10, 1250000}, {18, 1}, {20, 7000}, {21, 999000}},
     {loaded()},
     {{20, 125000}, {21, 999000}}},
    {"a loaded \"N\" return has no contribution", {{10, 1250000}, {20, 7000}}, {loaded()}, {{20, 0}}},
};

// The row count form 4 declares; one past it is out of range for form4Row.
const int kLines = formConstants(4).values;

// Runs every case in kCases through run over kLines rows.
TEST(Form4Rules, StepsLeaveTheirRows) { test::runCases(kCases, kLines, run); }

TEST(Form4Rules, RowsNumberedAndTypedAsTheFormPrintsThem) {
  const std::string shown = test::rowsAsShown(4, form4Row);
  const std::string typing = test::typedLines(4);
  EXPECT_EQ(shown, "11|12|13|14|15|16|17|18|19|20|21|22|  |23|24|25|26|  |  |27|28|");
  // A '-' stands at rows 3, 6, 10, 14, 17, 18 and 21, a 'y' at every other row.
  EXPECT_EQ(typing, "yy-yy-yyy-yyy-yy--yy-");
  EXPECT_THROW(form4Row(kLines + 1), std::out_of_range);
  // Kept as typed: the sanction code and the project number.
  EXPECT_EQ(test::installedKind(4, 13), LineKind::Unrounded);
  EXPECT_EQ(test::installedKind(4, 19), LineKind::Unrounded);
  // Row 18 is also the row whose Enter opens the contribution dialog in the window tests.
  EXPECT_EQ(form4ChoiceRow(), 18);
}

// Either a nonzero row 13 or the 1 ("S") in row 18 makes the form count as entered; all-zero rows
// do not.
TEST(Form4Rules, EnteredMeansARowOrTheChoice) {
  Lines r = emptyLines(kLines);
  EXPECT_FALSE(form4Entered(r));
  r[18] = 1;
  EXPECT_TRUE(form4Entered(r)) << "\"S\" alone";
  r[18] = 0;
  r[13] = 5;
  EXPECT_TRUE(form4Entered(r));
}

// Padding follows each row's padTo: row 13 pads to 100 characters, row 18 to 90, and row 1's width
// is at most the three characters given, so nothing is added. TA is among the darker codes, AV is
// not.
TEST(IcaRows, ConceptsStandRightAligned) {
  EXPECT_EQ(ica::shownConcept(form4Row(13), "abc").size(), 100u);
  EXPECT_EQ(ica::shownConcept(form4Row(18), "abc"), std::string(87, ' ') + "abc");
  EXPECT_EQ(ica::shownConcept(form4Row(1), "abc"), "abc");
  EXPECT_TRUE(ica::darkerRow(form4DarkerCodes(), "TA"));
  EXPECT_FALSE(ica::darkerRow(form4DarkerCodes(), "AV"));
}

}  // namespace
}  // namespace forms
