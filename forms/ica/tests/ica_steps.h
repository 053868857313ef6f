// What the user does to the rows of an industry-and-commerce form, as the
// rules tests list it: each step does what the form does after it. A typed
// row takes typing and is kept by its kind, as the open form's grid does.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ica/form4_rules.h"
#include "installed_kinds.h"

namespace forms::test {

using Values = std::map<int, double>;

struct Step {
  enum Kind { Edit, Bases, Choose, Import, Load } kind;
  int row = 0;
  double typed = 0;
  TaxableBases bases{};
};
inline Step edit(int row, double typed) { return {Step::Edit, row, typed, {}}; }
inline Step bases(double a, double b, double c, double d) { return {Step::Bases, 0, 0, {a, b, c, d}}; }
inline Step choose(bool yes) { return {Step::Choose, 0, yes ? 1.0 : 0.0, {}}; }
inline Step imported(TaxableBases b = {}) { return {Step::Import, 0, 0, b}; }
inline Step loaded() { return {Step::Load, 0, 0, {}}; }

struct Case {
  const char* what;
  Values start;                  // the rows before the first step
  std::vector<Step> steps;       // in order
  Values expected;               // rows after the last step
  bool othersUnchanged = false;  // every row not in `expected` keeps its start value
};

// A value typed into row `row` as the grid leaves it in r.
inline void typeInto(int form, Lines& r, int row, double typed) {
  const LineKind kind = installedKind(form, row);
  ASSERT_TRUE(typedInto(kind)) << "row " << row << " takes no typing";
  r[static_cast<std::size_t>(row)] = typedValue(kind, typed);
}

inline Lines linesOf(int n, const Values& v) {
  Lines r = emptyLines(n);
  for (auto [i, x] : v) r[static_cast<std::size_t>(i)] = x;
  return r;
}

inline void expectRows(const Case& c, const Lines& r) {
  for (auto [i, x] : c.expected) EXPECT_EQ(r[static_cast<std::size_t>(i)], x) << "row " << i;
  if (!c.othersUnchanged) return;
  const Lines start = linesOf(static_cast<int>(r.size()) - 1, c.start);
  for (std::size_t i = 1; i < r.size(); ++i) {
    if (!c.expected.count(static_cast<int>(i))) {
      EXPECT_EQ(r[i], start[i]) << "row " << i << " moved";
    }
  }
}

// Runs every case from its start rows, each step through run(rows, step).
template <class Run>
void runCases(const std::vector<Case>& cases, int n, Run run) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lines r = linesOf(n, c.start);
    for (const Step& s : c.steps) run(r, s);
    expectRows(c, r);
  }
}

// The rows' shown line numbers ("11|12|  |").
template <class RowOf>
std::string rowsAsShown(int form, RowOf rowOf) {
  std::string shown;
  for (int i = 1; i <= formConstants(form).values; ++i) shown += ica::shownLine(rowOf(i)) + "|";
  return shown;
}

}  // namespace forms::test
