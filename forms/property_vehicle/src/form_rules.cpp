/*
 * Computes the rows of forms 7 and 8 from their header rates and typed rows, and numbers the rows
 * of their grids. Each recompute first derives its tax row from row 1, then chains subtotals down
 * to row 10 and ends in contributionRows. The choice-only entry points call contributionRows as
 * well, with an empty Edit. The layouts count numbered rows from the registry's line kinds, so the
 * numbering follows the registry and not this file.
 */
#include "property_vehicle/form_rules.h"

#include <algorithm>

namespace propveh {

namespace {

// The printed form numbers every row but the choice and the free number.
bool numbered(const forms::FormConstants& c, int row) {
  const forms::LineKind kind = c.kindOf(row, false);
  return kind != forms::LineKind::Choice && kind != forms::LineKind::Unrounded;
}

double& at(Lines& r, int row) { return r[static_cast<std::size_t>(row)]; }

// Rows 13 and 14: the contribution is 10 % of the base row, unless row 13
// itself was just typed.
void contributionRows(Lines& r, int baseRow, bool contribution, const Edit& e) {
  // Only an edit of row 13 keeps its typed value. Any other edit, a header change (row 0) or the
  // Edit{} passed by the ApplyChoice functions computes row 13 again. Example: a base of 1,234,000
  // with the contribution gives 10 % = 123,400, then rounded to thousands; without it, 0.
  if (e.row == 13)
    at(r, 13) = e.value;
  else
    at(r, 13) = contribution ? roundThousands(at(r, baseRow) * 0.1) : 0;
  // Row 14 is recomputed on every call, so it always follows the current row 10 and row 13.
  at(r, 14) = at(r, 10) + at(r, 13);
}

}  // namespace

double form7Tax(double appraised, const Form7Rates& rates) {
  // Example: 50,000,000 appraised at 8 per thousand gives 400,000; an adjustment of 50,000 leaves
  // 350,000. The adjustment is subtracted after rounding, so the result may not be a multiple of
  // thousands.
  return roundThousands(appraised * rates.fullRate / 1000) - rates.adjustment;
}

void form7Recompute(Lines& r, const Form7Rates& rates, bool contribution, Edit e) {
  // The Edit is only consulted for row 13: a value typed into row 2 or 5 is replaced here on every
  // recompute.
  const double t = form7Tax(at(r, 1), rates);
  // Example: t = 350,000 with a 25 % exemption gives 262,500 before rounding. An exemption above
  // 100 makes row 2 negative.
  at(r, 2) = roundThousands(t * (1 - rates.exemption / 100));
  at(r, 5) = at(r, 2) - at(r, 4);
  at(r, 6) = at(r, 3) + at(r, 5);
  at(r, 10) = at(r, 7) - at(r, 8) + at(r, 9);
  contributionRows(r, 5, contribution, e);
}

void form7ApplyChoice(Lines& r, bool contribution) { contributionRows(r, 5, contribution, Edit{}); }

double dailyMinimumWage(std::string_view year) {
  struct Wage {
    const char* year;
    double amount;
  };
  static constexpr Wage kWages[] = {{"2002", 10300.00}, {"2003", 11066.67}, {"2004", 11933.33}, {"2005", 12716.67},
                                    {"2006", 13600.00}, {"2007", 14456.67}, {"2008", 15383.33}, {"2009", 16563.33},
                                    {"2010", 17166.67}, {"2011", 17853.33}};
  // string_view against a C string compares contents exactly, so " 2005" or "05" falls through to
  // 0.
  for (const Wage& w : kWages)
    if (year == w.year) return w.amount;
  return 0;
}

void form8Recompute(Lines& r, double rate, double dailyWage, bool contribution, Edit e) {
  // A typed row 2 survives only its own edit; the next edit of any other row or header field
  // computes rate percent of row 1 again. Example: 20,000,000 at 1.5 gives 300,000.
  at(r, 2) = e.row == 2 ? roundThousands(e.value) : roundThousands(at(r, 1) * rate / 100);
  at(r, 4) = at(r, 2) - at(r, 3);
  at(r, 6) = at(r, 4) + at(r, 5);
  // With a year outside the table, dailyWage is 0 and row 7 becomes 0 unless row 7 itself was just
  // typed.
  at(r, 7) = e.row == 7 ? roundThousands(e.value) : roundThousands(dailyWage * 2);
  at(r, 10) = at(r, 6) + at(r, 7) - at(r, 8) + at(r, 9);
  // The contribution base is row 2 here, against row 5 in form 7.
  contributionRows(r, 2, contribution, e);
}

void form8ApplyChoice(Lines& r, bool contribution) { contributionRows(r, 2, contribution, Edit{}); }

bool RowLayout::darker(std::string_view item) const {
  const auto b = item.find_first_not_of(' ');
  const auto e = item.find_last_not_of(' ');
  // An all-blank item becomes an empty view and matches only an empty entry, which neither shown
  // layout holds.
  const std::string_view trimmed = b == std::string_view::npos ? std::string_view() : item.substr(b, e - b + 1);
  return std::find(darkerItems.begin(), darkerItems.end(), trimmed) != darkerItems.end();
}

std::string RowLayout::lineNumber(int row) const {
  const forms::FormConstants& c = forms::formConstants(form);
  if (!numbered(c, row)) return "";
  // Counts the numbered rows before `row`. Example, form 7 row 13: rows 1 to 10 are numbered and
  // 11 and 12 are not, so the row shows 19 + 10 = 29.
  int shown = firstLine;
  for (int i = 1; i < row; ++i)
    if (numbered(c, i)) ++shown;
  return std::to_string(shown);
}

const RowLayout& form7Layout() {
  static const RowLayout layout{7, {"HA", "TP", "TA"}, 19};
  return layout;
}

const RowLayout& form8Layout() {
  static const RowLayout layout{8, {"FU", "HA", "VP", "TP", "TA"}, 18};
  return layout;
}

}  // namespace propveh
