// The line arithmetic of forms 2, 3 and 9: a table of what the user types
// on which line, in order, and the lines expected after the last edit.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "forms/registry.h"
#include "national/form2_rules.h"
#include "national/form3_rules.h"
#include "national/form9_rules.h"

namespace forms {
namespace {

using Values = std::map<int, double>;

// One confirmed grid entry: the line it goes on and the value stored there; the arithmetic never
// rounds it again.
struct Typed {
  int position;
  double value;  // already rounded, as the grid hands it over
};

// A named scenario for one form. The `before` lines are stored as they are, the edits are applied
// in order, and only the lines listed in `after` are checked.
struct Case {
  const char* what;
  int form;
  Values before;  // lines as stored before the edits (others 0)
  std::vector<Typed> edits;
  Values after;
};

// Gives the number of value lines the form stores, from its constants; this sizes the zeroed
// `Lines` each case starts from.
int linesOf(int form) { return formConstants(form).values; }

// What the grid does after each confirmed edit: the typed value is stored,
// then the form's arithmetic runs.
void type(int form, Lines& r, const Typed& t) {
  // The value is stored before the arithmetic runs, so a recompute sees the new value; the
  // position is assumed to be inside the form's lines.
  r[static_cast<size_t>(t.position)] = t.value;
  // Forms 2 and 9 recompute every total from scratch. Any other form number, apart from 3, only
  // stores the value.
  if (form == 2) form2Recompute(r);
  if (form == 3) form3AfterEdit(r, t.position);
  if (form == 9) form9Recompute(r);
}

const std::vector<Case> kCases = {
    // Form 2.
    {"form 2: gross income, returns and purchases",
     2,
     {{1, 10000}, {3, 2000}},
     {{5, 1000}, {7, 4000}, {9, 3000}, {12, 1000}, {14, 5000}},
     {{6, 13000}, {8, 9000}, {13, 4000}, {15, -1000}}},
    {"form 2: returns above income leave line 8 negative", 2, {{1, 1000}}, {{7, 3000}}, {{6, 1000}, {8, -2000}}},
    {"form 2: generated 9,000 against deductible 12,000 is a balance in favour",
     2,
     {{16, 4000}, {24, 5000}, {26, 12000}},
     {{33, 1000}, {34, 2000}},
     {{25, 9000}, {30, 12000}, {31, 0}, {32, 3000}, {35, 0}, {37, 0}, {38, 6000}}},
    {"form 2: line 36 lowers the balance in favour",
     2,
     {{16, 9000}, {26, 12000}, {33, 1000}, {34, 2000}},
     {{36, 1000}},
     {{31, 0}, {32, 3000}, {35, 0}, {37, 0}, {38, 5000}}},
    {"form 2: a balance to pay, less withholdings, plus penalties",
     2,
     {{16, 20000}, {17, 5000}, {26, 8000}, {29, 2000}},
     {{33, 3000}, {34, 1000}, {36, 4000}},
     {{25, 25000}, {30, 10000}, {31, 15000}, {32, 0}, {35, 11000}, {37, 15000}, {38, 0}}},
    {"form 2: withholdings above the balance clamp line 35 at 0",
     2,
     {{16, 5000}},
     {{34, 7000}, {36, 1000}},
     {{31, 5000}, {35, 0}, {37, 0}, {38, 1000}}},
    {"form 2: the suggested payments add up", 2, {}, {{40, 1000}, {41, 2000}, {42, 4000}}, {{43, 7000}}},
    {"form 2: a later edit moves every total with it",
     2,
     {{1, 5000}, {6, 5000}, {8, 5000}},
     {{1, 2000}},
     {{6, 2000}, {8, 2000}}},
    // Form 3.
    {"form 3: the withholding totals",
     3,
     {},
     {{1, 1000}, {17, 2000}, {19, 3000}, {21, 4000}, {23, 5000}, {24, 6000}, {27, 1000}},
     {{18, 3000},
      {22, 7000},
      {25, 11000},
      {26, 21000},
      {28, 22000},
      {29, 1000},
      {31, 3000},
      {32, 7000},
      {33, 11000},
      {34, 22000}}},
    {"form 3: 5,000 typed on line 31 stays and line 34 takes it",
     3,
     {},
     {{1, 2000}, {31, 5000}},
     {{18, 2000}, {31, 5000}, {34, 5000}}},
    {"form 3: then an edit of line 2 prefills line 31 again from line 18",
     3,
     {},
     {{1, 2000}, {31, 5000}, {2, 1000}},
     {{18, 3000}, {31, 3000}, {34, 3000}}},
    {"form 3: a typed line 29 keeps the other typed suggestions",
     3,
     {},
     {{19, 4000}, {32, 1000}, {29, 9000}},
     {{22, 4000}, {32, 1000}, {29, 9000}, {34, 10000}}},
    {"form 3: interest on line 30 adds to the suggested total",
     3,
     {},
     {{23, 2000}, {30, 1000}},
     {{25, 2000}, {33, 2000}, {34, 3000}}},
    {"form 3: a negative withholding (a reversal) lowers the totals",
     3,
     {{1, 5000}},
     {{2, -2000}},
     {{18, 3000}, {26, 3000}, {31, 3000}, {34, 3000}}},
    // Form 9.
    {"form 9: 1,000, 2,000 and 3,000 make 6,000", 9, {}, {{1, 1000}, {2, 2000}, {3, 3000}}, {{4, 6000}}},
    {"form 9: an edit replaces its part of the total",
     9,
     {{1, 1000}, {2, 2000}, {4, 3000}},
     {{2, 0}},
     {{1, 1000}, {4, 1000}}},
};

// `SCOPED_TRACE` puts the case's description on every failure, so one loop can run all of
// `kCases`.
TEST(NationalRules, EditsLeaveTheExpectedLines) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Lines r = emptyLines(linesOf(c.form));
    for (auto [i, x] : c.before) r[static_cast<size_t>(i)] = x;
    for (const Typed& t : c.edits) type(c.form, r, t);
    // Lines missing from `after` are not checked. The streamed line number says which line
    // differed.
    for (auto [i, x] : c.after) EXPECT_EQ(r[static_cast<size_t>(i)], x) << "line " << i;
  }
}

// After an import: the imported lines and the totals the form's own rules
// give them.
TEST(NationalRules, TotalsAfterAnImport) {
  // An import writes lines with no typing, so each case gets one full recompute, with no edit
  // position, before its lines are checked.
  struct Imported {
    const char* what;
    int form;
    Values lines;
    Values expected;
  };
  const Imported cases[] = {
      {"form 2: a balance to pay",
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
      {"form 3: the suggestions take their computed value",
       3,
       {{1, 1}, {17, 2}, {19, 10}, {21, 20}, {23, 100}, {24, 200}, {27, 1000}, {29, 77}, {30, 5000}, {31, 88}},
       {{18, 3}, {22, 30}, {25, 300}, {26, 333}, {28, 1333}, {29, 1000}, {31, 3}, {32, 30}, {33, 300}, {34, 6333}}},
  };
  for (const Imported& c : cases) {
    SCOPED_TRACE(c.what);
    Lines r = emptyLines(linesOf(c.form));
    for (auto [i, x] : c.lines) r[static_cast<size_t>(i)] = x;
    // Only forms 2 and 3 are recomputed here; a form 9 case would be checked as imported.
    if (c.form == 2) form2Recompute(r);
    // `form3Recompute` takes no position, so unlike `form3AfterEdit` it refills every suggestion
    // line.
    if (c.form == 3) form3Recompute(r);
    for (auto [i, x] : c.expected) EXPECT_EQ(r[static_cast<size_t>(i)], x) << "line " << i;
  }
}

// After an import nothing was typed: form 3's suggestions take their
// computed values, whatever they held.
TEST(NationalRules, Form3RecomputationAfterAnImportPrefillsTheSuggestions) {
  Lines r = emptyLines(formConstants(3).values);
  for (auto [i, x] : Values{{1, 1000}, {17, 2000}, {19, 10000}, {23, 100000}, {27, 5000}, {29, 77000}, {31, 88000}})
    r[static_cast<size_t>(i)] = x;
  form3Recompute(r);
  for (auto [i, x] :
       Values{{18, 3000}, {22, 10000}, {25, 100000}, {29, 5000}, {31, 3000}, {32, 10000}, {33, 100000}, {34, 118000}})
    EXPECT_EQ(r[static_cast<size_t>(i)], x) << "line " << i;
}

}  // namespace
}  // namespace forms
