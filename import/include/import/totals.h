// The total lines of forms 1 to 6 recomputed after an import, from the
// line values alone.
//
// A form whose module gives its own recomputation after an import (forms 1
// and 6: the form's line arithmetic with line 10 of form 1 summed afresh;
// forms 4 and 5) is recomputed by it. For forms 2 and 3 the rules are kept
// here: the forms' line arithmetic, except that nothing depends on where the
// grid's cursor stands (an import types no line), so the lines a user may
// type over (form 3: 29, 31 to 33) take their computed value.
#pragma once

#include <vector>

#include "xb/runtime.h"

namespace imp {

// The rules of forms 2 and 3: r[i - 1] is the value of line i. Other forms,
// or fewer lines than the form has, leave r as it is and return false.
bool recomputeTotals(int form, std::vector<double>& r);

// The number of lines of forms 1 to 6 (0 for any other form).
int formLines(int form);

// CUADRASUMAS1 .. CUADRASUMAS6 (oDlg, oBrw): recompute the open form's line
// list ABDFORMn (with the form's own recomputation when it has one), then
// refresh its grid (forms 4 and 5: the dialog too).
void registerTotals(xb::Runtime& rt);
// The same from C++: recomputes ABDFORMn, refreshes the grid and dialog
// when given (xBase objects or NIL).
void recomputeOpenForm(xb::Runtime& rt, int form, const xb::Value& dialog, const xb::Value& grid);

}  // namespace imp
