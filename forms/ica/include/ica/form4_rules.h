// Line arithmetic of form 4, the industry-and-commerce tax return (21 rows).
//
// Row 1 is the sum of the taxable bases of the four activities when they
// are typed, else typed itself. Row 8 (the signs-and-boards tax) is 15 % of
// row 7 and row 15 (the value to pay) is row 14 unless the user typed over
// them: a typed value survives edits of the rows below it and gives way to
// the computed one on an edit of any row above. Row 11 (the exemption) never
// exceeds row 7. Row 18 holds the voluntary contribution's choice, 1 for "S"
// and 0 for "N" as the return stores it; with "S", row 20 is 10 % of row 10.
// Rows 13 and 19 (sanction code, project number) take part in no rule.
#pragma once

#include <array>
#include <string_view>

#include "forms/registry.h"
#include "engine/rules.h"
#include "ica/rows.h"

namespace forms {

// The row of the voluntary contribution's "S"/"N" choice: the form's choice
// line in the registry.
inline int form4ChoiceRow() { return formConstants(4).choiceLine(); }

// The four activities' taxable bases, principal first.
using TaxableBases = std::array<double, 4>;

// How row i of form 4 (1 .. 21) shows.
const ica::RowSetup& form4Row(int i);
// The line codes of the rows painted darker.
const std::vector<std::string>& form4DarkerCodes();

// The contribution chosen: row 18 holds 1 ("S").
inline bool form4Contributes(const Lines& r) { return r[static_cast<std::size_t>(form4ChoiceRow())] == 1; }

// After a typed entry in row `row` (already in r, kept by its kind as the grid keeps it).
void form4AfterEdit(Lines& r, int row);
// After an edit of a taxable base: row 1 becomes their sum.
void form4AfterBases(Lines& r, const TaxableBases& bases);
// The contribution dialog's choice: row 18, then rows 20 and 21.
void form4SetContribution(Lines& r, bool yes);
// A return just loaded: row 20 follows row 18 again (a typed row 20 is not
// kept); row 21 stays as stored.
void form4AfterLoad(Lines& r);
// After an import: row 1 is the sum of the bases and rows 8, 15 and 20
// take their computed values (an import types none of them).
void form4AfterImport(Lines& r, const TaxableBases& bases);

// Something is entered: a row other than 18 is not 0, or row 18 is "S".
inline bool form4Entered(const Lines& r) { return ica::anyEntered(r); }

// The grid's and the printed form's picture of a row: the largest row the
// return stores (kLargestStored) shows whole.
inline constexpr const char* kForm4RowPicture = "@) 999,999,999,999,999";

// A secondary activity code as its field holds it: four digits, a hyphen and
// one digit ("4711-1"), or none at all (blanks, the hyphen alone).
bool form4ActivityCodeValid(std::string_view code);

}  // namespace forms
