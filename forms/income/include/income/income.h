// The income-tax returns (forms 1 and 6): registration of their routines,
// and what other modules call of them.
#pragma once

#include "engine/engine.h"
#include "xb/runtime.h"

namespace kit {
class Control;
class TSBrowse;
}  // namespace kit

namespace forms {

// Registers FORMULAR1, PONECTRL1, SUMALINEAS, GUARDAFORM1, SALEFORMU1,
// CHECKCAMBFIELD, ACTUASUMAS1, CAMBTIPODEC, ESCONDE1_2008, FORMULAR6,
// PONECTRL6, SUMALINEAS6, GUARDAFORM6, SALEFORMU6, CHECKCAMBFIELD6 and
// ESCONDE2_2008.
void registerIncomeForms(xb::Runtime& rt);
void registerForm1(xb::Runtime& rt);
void registerForm6(xb::Runtime& rt);

const FormDefinition& form1Definition();
const FormDefinition& form6Definition();

// Form 1's declaration type: the declarant's ING_PAT (true: a return of
// income and assets only), read from and written to the declarants
// window's current record (DatosDecl) at once, and kept in MING_PAT.
bool incomeAndAssetsOnly(xb::Runtime& rt);
void setIncomeAndAssetsOnly(xb::Runtime& rt, bool on);
// ACTUASUMAS1: applies a declaration type (1 or 2) to ABDFORM1 and redraws.
void applyDeclarationType(xb::Runtime& rt, int type, kit::TSBrowse* grid);
// CAMBTIPODEC: the declaration-type dialog; button is the type button.
void chooseDeclarationType(xb::Runtime& rt, kit::TSBrowse* grid, kit::Control* button);

}  // namespace forms
