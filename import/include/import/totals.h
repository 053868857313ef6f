// The total lines of forms 1 to 6 recomputed after an import: each form
// recomputes its own from its line values through the form engine's import
// hook (forms 1 and 6 with line 10 of form 1 summed afresh; form 3 with its
// suggested payments, which an import never types, taken as computed).
#pragma once

#include "xb/runtime.h"
#include "xb/value.h"

class QWidget;

namespace forms {
class FormSession;
}

namespace imp {

// The session of the open form n (its header fields and lines), and the bar
// the import shows its progress on; null when form n is not open.
forms::FormSession* openSession(xb::Runtime& rt, int form);
QWidget* openFormBar(xb::Runtime& rt, int form);

// The number of lines of forms 1 to 6 (0 for any other form).
int formLines(int form);

// CUADRASUMAS1 .. CUADRASUMAS6 (oDlg, oBrw): recompute the open form's
// lines (with the form's own recomputation when it has one), then refresh
// its grid (forms 4 and 5: the dialog too).
void registerTotals(xb::Runtime& rt);
// The same from C++: recomputes the open form's lines, refreshes the grid
// and dialog when given (xBase objects or NIL).
void recomputeOpenForm(xb::Runtime& rt, int form, const xb::Value& dialog, const xb::Value& grid);

}  // namespace imp
