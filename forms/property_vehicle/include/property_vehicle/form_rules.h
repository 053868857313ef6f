// Line arithmetic of the property-tax form (form 7) and the vehicle-tax form
// (form 8), without widgets.
//
// Both forms hold 14 rows in Lines indexed 1 .. 14 (element 0 unused). Row 11
// is the taxpayer's choice of a voluntary contribution ("S"/"N", stored as 1
// or 0) and is passed apart as a bool; row 12 is a free number that no rule
// reads and that is kept as typed (not rounded). Every other typed value is
// rounded to thousands when it is entered. Which rows are which, and which
// take typing, are the line kinds of the forms' rows in the registry
// (forms/registry.h).
//
// A recomputation is caused either by the edit of one grid row (row > 0,
// value already rounded as entered) or by a header field (a rate or the
// year: row 0). Rows 2 (form 8), 7 (form 8) and 13 (both) may be typed over:
// the typed value stands until the next edit of another row or of a header
// field, which computes the row again from its rule.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "forms/registry.h"
#include "engine/rules.h"

namespace propveh {

using forms::Lines;
using forms::roundThousands;

// The rows of form 7 or 8, all 0.
inline Lines emptyRows(int form) { return forms::emptyLines(forms::formConstants(form).values); }
// The row of the voluntary contribution's "S"/"N".
inline int choiceRow(int form) { return forms::formConstants(form).choiceLine(); }

// What caused a recomputation: the edit of grid row `row` to `value`, or a
// header field (row 0).
struct Edit {
  int row = 0;
  double value = 0;
};

// --- form 7: unified property tax ----------------------------------------------------

struct Form7Rates {
  double fullRate = 0;    // per thousand of the appraised value, 0.0 .. 99.9
  double adjustment = 0;  // an amount subtracted from the tax, 0 .. 999,999
  double exemption = 0;   // percentage, 0 .. 999
};

// t: Round(r1 * rate / 1000, -3) - adjustment (may be negative).
double form7Tax(double appraised, const Form7Rates& rates);
// SUMALINEAS7. Rows 2 and 5 are always computed, typed or not; results are
// not clamped (an adjustment above the tax gives a negative row 2).
void form7Recompute(Lines& r, const Form7Rates& rates, bool contribution, Edit e = {});
// After the voluntary-contribution choice: rows 13 and 14 only.
void form7ApplyChoice(Lines& r, bool contribution);

// --- form 8: vehicle tax ---------------------------------------------------------------

// The daily legal minimum wage of a form year ("2002" .. "2011", compared
// exactly); 0 for any other year.
double dailyMinimumWage(std::string_view year);
// SUMALINEAS8: rate in percent of the taxable value (row 1); row 7 is twice
// the daily minimum wage of the form year.
void form8Recompute(Lines& r, double rate, double dailyWage, bool contribution, Edit e = {});
// After the voluntary-contribution choice: rows 13 and 14 only.
void form8ApplyChoice(Lines& r, bool contribution);

// --- the grids ------------------------------------------------------------------------------

// The form's look of its rows: the line codes (ITEM) of the darker rows and
// the line number shown for a row ("" for the choice and the free row,
// which the printed form leaves unnumbered).
struct RowLayout {
  int form;
  std::vector<std::string> darkerItems;
  int firstLine;  // the number shown for row 1

  bool darker(std::string_view item) const;
  std::string lineNumber(int row) const;
};
const RowLayout& form7Layout();
const RowLayout& form8Layout();

}  // namespace propveh
