// Line arithmetic of form 5, the industry-and-commerce withholdings return
// (10 rows).
//
// Row 3 (withholdings reversed) is cut to row 2 (withholdings made) when a
// user types more; row 8 (the value to pay) is row 7 unless typed over, and
// a typed row 8 gives way on the next edit of any other row. Rows 1 (the
// base) and 6 (the sanction code) take part in no rule.
#pragma once

#include "engine/rules.h"
#include "ica/rows.h"

namespace forms {

// How row i of form 5 (1 .. 10) shows.
const ica::RowSetup& form5Row(int i);
// The line codes of the rows painted darker.
const std::vector<std::string>& form5DarkerCodes();

// After a typed entry in row `row` (already in r, kept by its kind as the grid keeps it).
void form5AfterEdit(Lines& r, int row);
// After an import: row 3 stays as imported even above row 2 (row 4 is then
// negative), and row 8 takes row 7.
void form5AfterImport(Lines& r);

// Something is entered: any row is not 0.
inline bool form5Entered(const Lines& r) { return ica::anyEntered(r); }

}  // namespace forms
