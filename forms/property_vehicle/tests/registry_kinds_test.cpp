// The registry's line kinds of forms 7 and 8 held against the forms' rules:
// the choice and the unrounded row are the rows the rules treat so, every
// computed row is what the rules give whatever it held, and a typed row
// keeps what was typed, but for the rows the rules replace.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "installed_kinds.h"
#include "property_vehicle/form_rules.h"

namespace propveh {
namespace {

using forms::LineKind;
using forms::test::installedKind;

struct FormCase {
  int form;
  // The form's recomputation with fixed rates, the contribution chosen.
  std::function<void(Lines&, Edit)> recompute;
  // Rows the grid takes typing into but the rules compute again at once.
  std::set<int> replacedWhenTyped;
};

const FormCase kForms[] = {
    {7,
     [](Lines& r, Edit e) {
       form7Recompute(r, {8.0, 5000, 10}, true, e);
     },
     {2, 5}},
    {8, [](Lines& r, Edit e) { form8Recompute(r, 1.5, dailyMinimumWage("2011"), true, e); }, {}},
};

// Every row holding an amount, as a return being filled in.
Lines filledRows(const FormCase& c) {
  Lines r = emptyRows(c.form);
  for (std::size_t i = 1; i < r.size(); ++i) r[i] = 1'000'000.0 * static_cast<double>(i);
  r[1] = 100'000'000;
  r[static_cast<std::size_t>(choiceRow(c.form))] = 1;
  return r;
}

// Row `row` after `typed` was typed into it.
double afterTyping(const FormCase& c, int row, double typed) {
  Lines r = filledRows(c);
  r[static_cast<std::size_t>(row)] = typed;
  c.recompute(r, {row, typed});
  return r[static_cast<std::size_t>(row)];
}

// Row `row` holding `held` after an edit of row 1.
double afterAnotherEdit(const FormCase& c, int row, double held) {
  Lines r = filledRows(c);
  r[static_cast<std::size_t>(row)] = held;
  c.recompute(r, {1, r[1]});
  return r[static_cast<std::size_t>(row)];
}

TEST(RegistryKinds, Forms7And8HoldTheKindsTheirRulesGive) {
  for (const FormCase& c : kForms) {
    SCOPED_TRACE("form " + std::to_string(c.form));
    const int rows = forms::formConstants(c.form).values;
    ASSERT_EQ(rows, 14);
    for (int row = 1; row <= rows; ++row) {
      SCOPED_TRACE("row " + std::to_string(row));
      const LineKind kind = installedKind(c.form, row);
      EXPECT_EQ(kind == LineKind::Choice, row == choiceRow(c.form));
      EXPECT_EQ(kind == LineKind::Unrounded, row == 12) << "the free number";
      if (kind == LineKind::Choice) continue;
      if (kind == LineKind::Computed) {
        // The rules give the row, whatever it held.
        const double ruled = afterAnotherEdit(c, row, 4'321'000);
        EXPECT_NE(ruled, 4'321'000);
        EXPECT_EQ(afterAnotherEdit(c, row, 1'234'000), ruled);
        continue;
      }
      const double typed = forms::typedValue(kind, 1'234'567);
      EXPECT_EQ(typed, kind == LineKind::Unrounded ? 1'234'567 : 1'235'000);
      if (c.replacedWhenTyped.count(row))
        EXPECT_EQ(afterTyping(c, row, typed), afterTyping(c, row, 4'321'000)) << "the rules replace it";
      else
        EXPECT_EQ(afterTyping(c, row, typed), typed) << "a typed row stands";
    }
  }
}

}  // namespace
}  // namespace propveh
