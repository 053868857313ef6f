// The industry-and-commerce returns on the form engine: the tax return
// (form 4, a two-page folder) and the withholdings return (form 5).
#pragma once

#include "xb/runtime.h"

namespace forms {

struct FormDefinition;
class FormWindow;

const FormDefinition& form4Definition();
const FormDefinition& form5Definition();

// Registers the routines of forms 4 and 5 (FORMULAR4, FORMULAR5 ...).
void registerIcaForms(xb::Runtime& rt);

}  // namespace forms
