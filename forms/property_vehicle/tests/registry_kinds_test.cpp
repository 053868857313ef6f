// The registry's line kinds of forms 7 and 8 held against the forms' rules
// and line tables: the choice and the unrounded row are the rows the rules
// treat so, every computed row is what the rules give whatever was typed
// there, and every other row keeps what was typed into it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "engine/registry.h"
#include "formlines.h"
#include "property_vehicle/form_rules.h"

namespace propveh {
namespace {

using forms::LineKind;

const std::vector<setup::LineTable>& lineTables() {
  static const std::vector<setup::LineTable> tables = [] {
    std::ifstream in(std::string(DRN_SOURCE_DIR) + "/data/formlines.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    setup::LineTablesResult r = setup::parseLineTables(text.str());
    EXPECT_TRUE(r.ok()) << r.error;
    return r.tables;
  }();
  return tables;
}

struct FormCase {
  int form;
  const char* lineTable;
  const RowLayout& (*layout)();
  // The form's recomputation with fixed rates, the contribution chosen.
  std::function<void(Lines&, Edit)> recompute;
};

const FormCase kForms[] = {
    {7, "BdFormu7.dbf", form7Layout,
     [](Lines& r, Edit e) {
       form7Recompute(r, {8.0, 5000, 10}, true, e);
     }},
    {8, "BdFormu8.dbf", form8Layout,
     [](Lines& r, Edit e) { form8Recompute(r, 1.5, dailyMinimumWage("2011"), true, e); }},
};

// Every row typed, as a return being filled in.
Lines filledRows() {
  Lines r = emptyRows();
  for (int i = 1; i <= kFormRows; ++i) r[static_cast<std::size_t>(i)] = 1'000'000.0 * i;
  r[1] = 100'000'000;
  r[kChoiceRow] = 1;
  return r;
}

// Row `row` after `typed` was typed into it.
double afterTyping(const FormCase& c, int row, double typed) {
  Lines r = filledRows();
  r[static_cast<std::size_t>(row)] = typed;
  c.recompute(r, {row, typed});
  return r[static_cast<std::size_t>(row)];
}

// Row `row` holding `held` after an edit of row 1.
double afterAnotherEdit(const FormCase& c, int row, double held) {
  Lines r = filledRows();
  r[static_cast<std::size_t>(row)] = held;
  c.recompute(r, {1, r[1]});
  return r[static_cast<std::size_t>(row)];
}

TEST(RegistryKinds, Forms7And8HoldTheKindsTheirRulesAndLineTablesGive) {
  for (const FormCase& c : kForms) {
    SCOPED_TRACE("form " + std::to_string(c.form));
    const forms::FormConstants& constants = forms::formConstants(c.form);
    ASSERT_EQ(constants.values, kFormRows);
    const setup::LineTable* table = setup::findLineTable(lineTables(), c.lineTable);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(static_cast<int>(table->lines.size()), kFormRows);
    for (int row = 1; row <= kFormRows; ++row) {
      SCOPED_TRACE("row " + std::to_string(row));
      const LineKind kind = constants.kindOf(row, table->lines[static_cast<std::size_t>(row - 1)].total);
      EXPECT_EQ(kind == LineKind::Choice, row == kChoiceRow);
      EXPECT_EQ(kind == LineKind::Unrounded, row == kFreeRow);
      if (kind == LineKind::Choice) {
        EXPECT_FALSE(c.layout().editable(row)) << "a choice is made in its dialog, not typed";
        continue;
      }
      // What a typed value becomes: rounded to thousands unless unrounded.
      EXPECT_EQ(enteredValue(row, 1'234'567), kind == LineKind::Unrounded ? 1'234'567 : 1'235'000);
      if (kind == LineKind::Computed) {
        // The rules give the row, whatever it held or was typed into it.
        const double ruled = afterAnotherEdit(c, row, 4'321'000);
        EXPECT_EQ(afterAnotherEdit(c, row, 1'234'000), ruled);
        if (c.layout().editable(row)) {
          EXPECT_EQ(afterTyping(c, row, 4'321'000), ruled);
        }
      } else {
        EXPECT_TRUE(c.layout().editable(row));
        EXPECT_EQ(afterTyping(c, row, 4'321'000), 4'321'000) << "a typed row stands";
      }
    }
  }
}

}  // namespace
}  // namespace propveh
