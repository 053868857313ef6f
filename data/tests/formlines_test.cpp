// The forms' line definitions held against what each form's arithmetic and
// grid rely on, and the reader of their source.
#include "formlines.h"
#include "forms/registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

namespace setup {
namespace {

const std::vector<LineTable>& installed() {
  static const std::vector<LineTable> tables = [] {
    std::ifstream in(std::string(DRN_SOURCE_DIR) + "/data/formlines.txt", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    LineTablesResult r = parseLineTables(ss.str());
    if (!r.ok()) ADD_FAILURE() << r.error;
    return r.tables;
  }();
  return tables;
}

// The number of lines of each form is its row in the forms' registry.
struct FormCase {
  int form;
  std::set<int> totals;             // positions the form computes and never lets the user type
  std::set<std::string> darkCodes;  // forms 4, 5, 7, 8 shade these codes (empty: by total codes)
};

const std::vector<FormCase> kForms = {
    {1, {10, 12, 16, 19, 22, 27, 28, 29, 31, 35, 39, 42, 45, 50, 52, 54, 55, 59}, {}},
    {2, {6, 8, 13, 15, 25, 30, 31, 32, 35, 37, 38, 43}, {}},
    // Lines 29, 31, 32 and 33 are prefilled but may be typed over.
    {3, {18, 22, 25, 26, 28, 34}, {}},
    {4, {3, 6, 10, 14, 17, 21}, {"BT", "BE", "FU", "HA", "TP", "TA"}},
    {5, {4, 7, 10}, {"BH", "HA", "TP"}},
    {6, {6, 11, 13, 16, 17, 18, 20, 24, 28, 31, 33, 38, 40, 41, 45}, {}},
    // Rows 2 and 5 are recomputed as soon as an edit ends.
    {7, {2, 5, 6, 10, 14}, {"HA", "TP", "TA"}},
    {8, {4, 6, 10, 14}, {"FU", "HA", "VP", "TP", "TA"}},
    {9, {4}, {}},
};

TEST(LineSource, EachFormHasItsLinesWithTheTotalsItsArithmeticComputes) {
  ASSERT_EQ(installed().size(), 9u);
  for (const FormCase& c : kForms) {
    const std::string file = "BdFormu" + std::to_string(c.form) + ".dbf";
    SCOPED_TRACE(file);
    const LineTable* t = findLineTable(installed(), file);
    ASSERT_NE(t, nullptr);
    const forms::FormConstants& form = forms::formConstants(c.form);
    ASSERT_EQ(static_cast<int>(t->lines.size()), form.values);
    std::set<int> totals;
    std::set<std::string> codes;
    for (int i = 1; i <= form.values; ++i) {
      const FormLine& l = t->lines[static_cast<size_t>(i - 1)];
      if (l.total) totals.insert(i);
      // A line the registry makes a choice or keeps as typed is no total line.
      const forms::LineKind kind = form.kindOf(i, false);
      if (kind == forms::LineKind::Choice || kind == forms::LineKind::Unrounded) {
        EXPECT_FALSE(l.total) << "line " << i;
      }
      codes.insert(l.item);
      EXPECT_FALSE(l.concepto.empty()) << "line " << i;
    }
    EXPECT_EQ(totals, c.totals);
    for (const std::string& dark : c.darkCodes) EXPECT_TRUE(codes.count(dark)) << "no line coded " << dark;
  }
}

TEST(LineSource, NumberedFormsCodeTheirLinesWithTheBoxNumbersTheyAreStoredUnder) {
  // Value i of forms 1, 2, 3, 6 and 9 lives in the field F(first F + i - 1),
  // and the form's box i carries that number.
  for (int form : {1, 2, 3, 6, 9}) {
    const int first = forms::formConstants(form).firstF;
    const LineTable* t = findLineTable(installed(), "BDFORMU" + std::to_string(form) + ".DBF");
    ASSERT_NE(t, nullptr);
    for (size_t i = 0; i < t->lines.size(); ++i)
      EXPECT_EQ(t->lines[i].item, std::to_string(first + static_cast<int>(i))) << "form " << form;
  }
}

TEST(LineSource, ConceptsAreWindows1252) {
  const LineTable* t = findLineTable(installed(), "BdFormu1.dbf");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->lines[0].concepto, "Total costos y gastos de n\xF3mina");
}

TEST(LineReader, RefusesMalformedSources) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"table A.dbf 2\n1 1 - Uno\n", "t.txt:1: A.dbf declares 2 lines and lists 1"},
      {"table A.dbf 1\n1 1 - Uno\ntable B.dbf 2\n1 1 - Uno\n", "t.txt:3: B.dbf declares 2 lines and lists 1"},
      {"table A.dbf 2\n1 1 - Uno\n1 1 - Dos\n", "t.txt:3: code 1 appears twice in A.dbf"},
      {"table A.dbf 1\n1000 1 - Uno\n", "t.txt:2: code 1000 is longer than 3 characters"},
      {"table A.dbf 1\n1 3 - Uno\n", "t.txt:2: COLOR is 1 (white) or 2 (cream), not 3"},
      {"table A.dbf 1\n1 1 S Uno\n", "t.txt:2: TOTAL is T or -, not S"},
      {"table A.dbf 1\n1 1 -\n", "t.txt:2: a line is written: ITEM COLOR TOTAL CONCEPTO"},
      {"1 1 - Uno\n", "t.txt:1: a line before the first table"},
      {"table A.dbf\n", "t.txt:1: a table starts with: table FILE COUNT"},
      {"table A.dbf 1\n1 1 - Uno\ntable a.DBF 1\n", "t.txt:3: a.DBF is listed twice"},
      {"table A.dbf 1\n1 1 - \xC5\x91\n", "t.txt:2: the concepto holds a character Windows-1252 lacks"},
      {"table A.dbf 1\n1 1 - \xFF\n", "t.txt:2: the concepto is not UTF-8"},
  };
  for (const auto& c : cases) {
    LineTablesResult r = parseLineTables(c.text, "t.txt");
    EXPECT_EQ(r.error, c.error) << c.text;
    EXPECT_TRUE(r.tables.empty());
  }
  std::string longConcept = "table A.dbf 1\n1 1 - " + std::string(101, 'x') + "\n";
  EXPECT_EQ(parseLineTables(longConcept, "t.txt").error, "t.txt:2: the concepto is longer than 100 characters");
}

TEST(LineReader, ReadsCodesFlagsAndTheWholeConcept) {
  LineTablesResult r = parseLineTables("# c\ntable X.dbf 2\n  AB 2 T  Total a  pagar  \n7 1 - Año\n");
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_EQ(r.tables.size(), 1u);
  ASSERT_EQ(r.tables[0].lines.size(), 2u);
  const FormLine& a = r.tables[0].lines[0];
  EXPECT_EQ(a.item, "AB");
  EXPECT_EQ(a.color, "2");
  EXPECT_TRUE(a.total);
  EXPECT_EQ(a.concepto, "Total a  pagar");
  EXPECT_FALSE(r.tables[0].lines[1].total);
  EXPECT_EQ(r.tables[0].lines[1].concepto, "A\xF1o");
}

}  // namespace
}  // namespace setup
