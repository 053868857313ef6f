// The property-tax form (7) and the vehicle-tax form (8) on the form engine.
//
// Each form shows one stored return of the property (by its registration
// number) or vehicle (by its plate) under the cursor of its window, for one
// form year and use option: at opening the first return of the year whatever
// its use option, after a change of year or use option the return of that
// year and option, or zeros (changes not saved are asked about first). The
// tax follows from the rates typed in the header (form_rules.h); a save
// rewrites the return shown, or appends one, always under the year and use
// option the screen was loaded for.
//
// Opened without its window, the form lets the user pick the property or
// vehicle (SELEDECLA2, SELEDECLA3); the picker closes only the table it
// opened.
#pragma once

#include "property_vehicle/record_rules.h"

namespace xb {
class Runtime;
}

namespace propveh {

// SELEDECLA2 / SELEDECLA3: true when a record was picked and loaded into
// the edit variables.
bool pickRecord(xb::Runtime& rt, Subject s);

// FORMULAR7, FORMULAR8 and their routines, PUTSMVDLXANIO, HACEDLGVOLPRED,
// HACEDLGVOLVEH, CAMBIAPERIODO7/8, SELEDECLA2 and SELEDECLA3.
void registerTaxForms(xb::Runtime& rt);

}  // namespace propveh
