// Form 5's rows: a table of what the user does and the rows it must leave.
#include "ica/form5_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "ica_steps.h"

namespace forms {
namespace {

using test::Case;
using test::edit;
using test::imported;
using test::Step;

// Applies one step to the rows as the open form would. An import runs form5AfterImport over all
// rows. Any other kind must be an Edit, so a Bases, Choose or Load step fails the case here. An
// edit stores the typed value as the installed kind of form 5's row keeps it, and only then runs
// form5AfterEdit for that row.
void run(Lines& r, const Step& s) {
  if (s.kind == Step::Import) {
    form5AfterImport(r);
    return;
  }
  ASSERT_EQ(s.kind, Step::Edit);
  test::typeInto(5, r, s.row, s.typed);
  form5AfterEdit(r, s.row);
}

// Each case fills its start rows into empty lines, runs its steps in order and checks only the
// expected rows. When the last field is true, every other row must also keep its start value. For
// example, in the first case row 2 = 5,000,000 and row 3 is typed as 6,000,000, so row 3 is cut to
// 5,000,000 and row 4 ends at 0. In the second, row 7 = row 4 + row 5 = 1,000,000 + 250,000 =
// 1,250,000.
const std::vector<Case> kCases = {
    {"row 3 typed above row 2 is cut to row 2 and row 4 is then 0",
     {},
     {edit(2, 5000000), edit(3, 6000000)},
     {{3, 5000000}, {4, 0}}},
    {"rows 4 and 5 make row 7, and row 8 follows it",
     {},
     {edit(2, 1000000), edit(5, 250000)},
     {{4, 1000000}, {7, 1250000}, {8, 1250000}, {10, 1250000}}},
    {"a typed row 8 makes row 10 with row 9",
     {},
     {edit(2, 1000000), edit(5, 250000), edit(9, 30000), edit(8, 1000000)},
     {{8, 1000000}, {10, 1030000}}},
    {"... and gives way to the next edit of row 9 below it",
     {},
     {edit(2, 1000000), edit(5, 250000), edit(8, 1000000), edit(9, 40000)},
     {{8, 1250000}, {10, 1290000}}},
    {"row 1 is rounded and moves no other row",
     {{2, 7000}, {4, 7000}, {7, 7000}, {8, 7000}, {10, 7000}},
     {edit(1, 1499)},
     {{1, 1000}},
     true},
    {"row 6 keeps unrounded digits and moves no other row",
     {{2, 7000}, {4, 7000}, {7, 7000}, {8, 7000}, {10, 7000}},
     {edit(6, 12)},
     {{6, 12}},
     true},
    {"rounding on entry: halves away from zero", {}, {edit(9, -1500)}, {{9, -2000}, {10, -2000}}},
    {"an import keeps row 3 above row 2, so row 4 is negative, and row 8 takes row 7",
     {{2, 1000000}, {3, 3000000}, {5, 500000}, {8, 4000}, {9, 1000}},
     {imported()},
     {{3, 3000000}, {4, -2000000}, {7, -1500000}, {8, -1500000}, {10, -1499000}}},
    {"an import replaces a typed row 8",
     {{2, 1000}, {3, 3000}, {5, 500}, {8, 9}, {9, 100}},
     {imported()},
     {{3, 3000}, {4, -2000}, {7, -1500}, {8, -1500}, {10, -1400}}},
};

// Every case starts from fresh rows of formConstants(5).values lines, so no case sees the rows
// left by the one before it.
TEST(Form5Rules, StepsLeaveTheirRows) { test::runCases(kCases, formConstants(5).values, run); }

TEST(Form5Rules, RowsNumberedAndTypedAsTheFormPrintsThem) {
  const std::string shown = test::rowsAsShown(5, form5Row);
  const std::string typing = test::typedLines(5);
  EXPECT_EQ(shown, "8|9|10|11|12|  |13|14|15|16|");
  EXPECT_EQ(typing, "yyy-yy-yy-");
  // The concept shown for row 6 is 100 characters long even for a one-letter text.
  EXPECT_EQ(ica::shownConcept(form5Row(6), "x").size(), 100u);
  EXPECT_EQ(test::installedKind(5, 6), LineKind::Unrounded) << "the sanction code is kept as typed";
  // Asking for one row past the last one throws rather than returning a row.
  EXPECT_THROW(form5Row(formConstants(5).values + 1), std::out_of_range);
  EXPECT_TRUE(ica::darkerRow(form5DarkerCodes(), "BH"));
  EXPECT_FALSE(ica::darkerRow(form5DarkerCodes(), "BT"));
}

}  // namespace
}  // namespace forms
