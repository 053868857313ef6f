// The national periodic returns on the form engine: the sales-tax return
// (form 2), the withholding return (form 3) and the national tax payment
// receipt (form 9).
//
// Each opens empty; choosing a period (form 9: a year, concept and period)
// loads the declarant's stored return of that choice, and a save writes it,
// appending it the first time. A change of choice with edits not saved yet
// asks the engine's unsaved-changes question first: "Si" saves the return
// the edits belong to and then loads the new choice, "No" loads it and
// drops them, "Cancelar" puts the choice back as it was.
#pragma once

#include "income/engine.h"
#include "xb/runtime.h"

namespace forms {

// Registers FORMULAR2, FORMULAR3 and FORMULAR9 with the routines of each
// form (PONECTRLn, SUMALINEASn, GUARDAFORMn, SALEFORMUn, CHECKCAMBFIELDn).
void registerNationalForms(xb::Runtime& rt);

const FormDefinition& form2Definition();
const FormDefinition& form3Definition();
const FormDefinition& form9Definition();

}  // namespace forms
