// The industry-and-commerce returns on the form engine: the tax return
// (form 4, a two-page folder) and the withholdings return (form 5).
#pragma once

#include <optional>

#include "xb/runtime.h"

namespace forms {

struct FormDefinition;
class FormWindow;

const FormDefinition& form4Definition();
const FormDefinition& form5Definition();

// The voluntary contribution's question (DLG_APORTEVOL) over the open form
// (4, 7 or 8): true for "Sí", false for "No", nothing when it was closed.
std::optional<bool> askContribution(FormWindow& w);

// Registers the routines of forms 4 and 5 (FORMULAR4, FORMULAR5 ...).
void registerIcaForms(xb::Runtime& rt);

}  // namespace forms
