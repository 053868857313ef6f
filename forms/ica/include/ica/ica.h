// The industry-and-commerce returns on the form engine: the tax return
// (form 4, a two-page folder) and the withholdings return (form 5).
#pragma once

#include <optional>

#include "xb/runtime.h"

namespace kit {
class TSBrowse;
class TSColumn;
}  // namespace kit

namespace forms {

struct FormDefinition;
class FormWindow;

const FormDefinition& form4Definition();
const FormDefinition& form5Definition();

// The voluntary contribution's question (DLG_APORTEVOL) over the open form
// (4, 7 or 8): true for "Sí", false for "No", nothing when it was closed.
std::optional<bool> askContribution(FormWindow& w);

// The value cell of a grid of numbered rows (forms 4, 5, 7 and 8): it opens
// only on a line the user types into, keeps a typed value by the line's
// kind and refuses one of more digits than it shows.
void typedByKind(FormWindow& w, kit::TSBrowse& grid, kit::TSColumn& value);

// Registers the routines of forms 4 and 5 (FORMULAR4, FORMULAR5 ...).
void registerIcaForms(xb::Runtime& rt);

}  // namespace forms
