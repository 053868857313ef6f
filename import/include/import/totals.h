// The total lines of forms 1 to 6 recomputed after an import: each form
// recomputes its own from its line values through the form engine's import
// hook (forms 1 and 6 with line 10 of form 1 summed afresh; form 3 with its
// suggested payments, which an import never types, taken as computed).
#pragma once

#include "xb/runtime.h"
#include "xb/value.h"

class QWidget;

namespace imp {

// The line list of the open form n, as its window on the engine keeps it,
// and the bar the import shows its progress on; NIL and null when form n is
// not open.
xb::Value openLineList(xb::Runtime& rt, int form);
QWidget* openFormBar(xb::Runtime& rt, int form);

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
