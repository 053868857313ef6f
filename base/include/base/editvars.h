// Edit variables: a record is edited through one program-wide variable per
// field, named "M" + the field name (MDOC_NUM, MRAZONSOC ...). Dialogs bind
// their controls to them and print scripts read them by name.
//
// The field list they follow is the program-wide variable _ME (the table's
// structure, one {name, type, length, decimals} entry per field). It is taken
// from the current work area only while _ME is empty, so a caller that moves
// to another table empties _ME first. Each routine acts on the current work
// area and returns nothing; all are registered under their names.
#pragma once

#include "xb/runtime.h"
#include "xb/value.h"

namespace base {

// Registers INIC_VAR, IGUAL_VAR, REPL_VAR and LIB_VAR.
void registerEditVars(xb::Runtime& rt);

// Creates the edit variables as needed and blanks them: blanks of the field's
// length, 0, the empty date, .F., one blank for a memo.
void inicVar(xb::Runtime& rt);
// Creates the edit variables as needed and loads the current record.
void igualVar(xb::Runtime& rt);
// Writes every edit variable that holds a value into the current record
// under PROTEGER(0) / DESPROTEGER (nothing at the end of the table).
void replVar(xb::Runtime& rt);
// Releases the edit variables of every field but the memo fields.
void libVar(xb::Runtime& rt);

// The blank value of a field of that type.
xb::Value blankFieldValue(char type, int length, int decimals);

}  // namespace base
