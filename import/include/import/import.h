// The import of accounting balances: registration of every routine the
// program and the print scripts call by name, and the import into an open
// form.
#pragma once

#include <string>

#include "xb/runtime.h"
#include "xb/value.h"

namespace imp {

// IMPORTADATOS2: asks for the period, computes every line of the open form
// n (1..6) from its parameter table (file name in the program-wide variable
// parmVar), writes the rounded values into ABDFORMn only when all of them
// could be computed, and recomputes the form's totals. dialog and grid are
// the form's xBase objects. Nothing happens unless form n is open on the
// form engine.
void importIntoForm(xb::Runtime& rt, const xb::Value& dialog, const xb::Value& grid, int form,
                    const std::string& parmVar);

// The period typed in the period box as the two digits the files carry:
// "3" -> "03", blank or not a number -> "00".
std::string periodText(const std::string& typed);

// Every routine of the import: the context, the computation, the totals,
// the import and the parameter screen.
void registerImport(xb::Runtime& rt);

}  // namespace imp
