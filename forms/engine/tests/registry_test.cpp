// The forms' registry held against the table catalogue, and the line list's
// values by line kind, without widgets.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "base/catalog.h"
#include "engine/form_data.h"
#include "forms/registry.h"

namespace forms {
namespace {

using xb::Value;

const base::CatalogTable* catalogued(const std::string& var) {
  for (const base::CatalogTable& t : base::catalogTables())
    if (var == t.tableVar || var == t.indexVar) return &t;
  return nullptr;
}

TEST(FormRegistry, EveryFormsTablesAreInTheCatalogue) {
  ASSERT_EQ(allForms().size(), static_cast<std::size_t>(kFormCount));
  for (const FormConstants& f : allForms()) {
    SCOPED_TRACE("form " + std::to_string(f.number));
    EXPECT_EQ(&formConstants(f.number), &f);
    const base::CatalogTable* data = catalogued(f.tableVar);
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(data->indexVar, f.indexVar);
    const base::CatalogTable* lines = catalogued(f.lineVar);
    ASSERT_NE(lines, nullptr);
    EXPECT_STREQ(lines->indexVar, "") << "line tables have no index";
    // The forms found by the declarant key seek it in the catalogue's tag.
    if (f.subject.kind == SubjectKind::Declarant && f.subject.onePerSubject) {
      ASSERT_FALSE(data->tags.empty());
      EXPECT_STREQ(data->tags.front().key, "Str(DOC_NUM)+DIGV");
    }
  }
  EXPECT_THROW(formConstants(0), std::out_of_range);
  EXPECT_THROW(formConstants(10), std::out_of_range);
}

TEST(FormRegistry, RowsAgreeWithThemselves) {
  std::set<std::string> deleteAliases, buttons, files;
  std::set<int> slots;
  for (const FormConstants& f : allForms()) {
    SCOPED_TRACE("form " + std::to_string(f.number));
    // Form n's routines and line list carry its number.
    EXPECT_EQ(f.formular(), "FORMULAR" + std::to_string(f.number));
    EXPECT_EQ(f.lineList(), "ABDFORM" + std::to_string(f.number));
    EXPECT_EQ(f.valueField(1), "F" + std::to_string(f.firstF));
    // The import's parameter table is ParmForn of the same form.
    EXPECT_EQ(f.hasImport(), f.number <= 6);
    if (f.hasImport()) {
      EXPECT_EQ(std::string(f.import.parm), "ParmFor" + std::string(f.import.code));
    }
    for (const LineKindAt& k : f.kinds) {
      if (k.position != 0) {
        EXPECT_TRUE(k.position >= 1 && k.position <= f.values) << k.position;
      }
    }
    if (f.deletedWithSubject()) {
      EXPECT_TRUE(deleteAliases.insert(f.deleteAlias).second) << f.deleteAlias;
    }
    // Each master window's buttons stand on rows of their own.
    EXPECT_TRUE(buttons.insert(std::string(f.masterAlias()) + std::to_string(f.panelRow)).second);
    // Each form has margins and files of its own.
    EXPECT_TRUE(slots.insert(f.marginSlot).second) << f.marginSlot;
    EXPECT_TRUE(f.marginSlot >= 1 && f.marginSlot <= 99);
    for (const char* file : {f.dataFile, f.indexFile, f.lineFile}) EXPECT_TRUE(files.insert(file).second) << file;
    // A fixed list of import totals only where the line table's total flags
    // decide nothing, and its refused rows are lines of the form.
    if (!f.import.totalCodes.empty()) {
      EXPECT_TRUE(f.fixesKinds());
    }
    for (int row : f.import.refusedRows) EXPECT_TRUE(row >= 1 && row <= f.values) << row;
  }
  EXPECT_STREQ(formConstants(1).sumalineas().c_str(), "SUMALINEAS");
  EXPECT_STREQ(formConstants(6).checkcambfield().c_str(), "CHECKCAMBFIELD6");
}

TEST(FormRegistry, KindsOfTheFormsThatKeepValuesAsTyped) {
  struct Case {
    int form, position;
    bool total;
    LineKind kind;
  };
  const Case cases[] = {
      {1, 10, true, LineKind::Computed},   {1, 4, false, LineKind::Amount},     {4, 18, false, LineKind::Choice},
      {4, 13, false, LineKind::Unrounded}, {4, 19, false, LineKind::Unrounded}, {5, 6, false, LineKind::Unrounded},
      {7, 11, false, LineKind::Choice},    {7, 12, false, LineKind::Unrounded}, {8, 12, false, LineKind::Unrounded},
      {4, 21, true, LineKind::Computed},
      // Forms 4, 5, 7 and 8 take typing into a fixed list of lines, whatever
      // an installed line table's total flags say.
      {4, 2, true, LineKind::Amount},      {4, 3, false, LineKind::Computed},   {5, 7, false, LineKind::Computed},
      {5, 1, true, LineKind::Amount},      {7, 2, true, LineKind::Amount},      {8, 4, false, LineKind::Computed},
      // The others follow their line table.
      {2, 6, true, LineKind::Computed},    {2, 7, false, LineKind::Amount},
  };
  for (const Case& c : cases)
    EXPECT_EQ(formConstants(c.form).kindOf(c.position, c.total), c.kind) << c.form << " " << c.position;
}

// A line list of form 4's shape: line 18 a choice, 13 unrounded, 21 a total.
std::vector<LineDef> form4Lines() {
  std::vector<LineDef> defs(21);
  for (int i = 1; i <= 21; ++i) defs[static_cast<std::size_t>(i - 1)] = {"Renglon", std::to_string(i), "1", i == 21};
  return defs;
}

TEST(LineKinds, AChoiceStaysSOrNThroughTheRulesValues) {
  const LineKinds kinds = lineKindsOf(formConstants(4), form4Lines());
  EXPECT_EQ(kindAt(kinds, 18), LineKind::Choice);
  EXPECT_EQ(kindAt(kinds, 21), LineKind::Computed);
  EXPECT_EQ(kindAt(kinds, 99), LineKind::Amount);

  Value list = makeLineList(form4Lines(), kinds);
  ASSERT_EQ(list.items().size(), 21u);
  EXPECT_EQ(list.items()[17].items()[kValue - 1].asText(), "N");
  EXPECT_TRUE(list.items()[16].items()[kValue - 1].isNumber());

  list.items()[17].items()[kValue - 1] = Value::text("S");
  Lines r = valuesOf(list);
  EXPECT_EQ(r[18], 1);
  r[17] = 1234;
  setValues(list, r, kinds);
  EXPECT_EQ(list.items()[17].items()[kValue - 1].asText(), "S");
  EXPECT_EQ(list.items()[16].items()[kValue - 1].asNumber(), 1234);

  r[18] = 0;
  setValues(list, r, kinds);
  EXPECT_EQ(list.items()[17].items()[kValue - 1].asText(), "N");
  EXPECT_EQ(valuesOf(list)[18], 0);
  // Without kinds a line holding a text stays a choice.
  r[18] = 1;
  setValues(list, r);
  EXPECT_EQ(list.items()[17].items()[kValue - 1].asText(), "S");
}

TEST(LineKinds, TypedValuesAreRoundedByKind) {
  const std::tuple<LineKind, double, double> cases[] = {
      {LineKind::Amount, 1499, 1000},   {LineKind::Amount, 1500, 2000},    {LineKind::Amount, -1500, -2000},
      {LineKind::Amount, 0, 0},         {LineKind::Unrounded, 1499, 1499}, {LineKind::Unrounded, -1500, -1500},
      {LineKind::Computed, 2500, 3000},
  };
  for (auto [kind, typed, kept] : cases)
    EXPECT_EQ(typedValue(kind, typed), kept) << static_cast<int>(kind) << " " << typed;
  // A cell holds 13 digits, counted once the value is rounded.
  EXPECT_EQ(cellValue(LineKind::Amount, 9'999'999'999'499), 9'999'999'999'000);
  EXPECT_FALSE(cellValue(LineKind::Amount, 9'999'999'999'500));
  EXPECT_EQ(cellValue(LineKind::Unrounded, -9'999'999'999'999), -9'999'999'999'999);
  EXPECT_FALSE(cellValue(LineKind::Unrounded, 10'000'000'000'000));
}

}  // namespace
}  // namespace forms
