// The window side of a form whose return is chosen in its header: loading
// the chosen record into the open form, and the question about edits made
// since the last load before another choice replaces them.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "national/periodic_return.h"
#include "xb/vars.h"

namespace forms {

// Loads into the open form the declarant's first record whose fields hold
// the choice (the data table stays filtered to it, standing on it or at
// end of file): its values, as the values last loaded too, and the header
// fields the form loads; with none, every value 0 and `blank` empties the
// header fields. Then redraws the grid and refreshes the header controls.
bool loadChoice(FormWindow& w, std::vector<FieldMatch> choice, const std::function<void(FormSession&)>& blank);

// True when every value is 0.
bool allZero(const Lines& r);

// FormDefinition::findForSave of these forms: the data table is filtered
// to the present choice, so its first record is the one to write.
void findAgain(FormSession& s);

// A filter passing no record: the form opens on no return.
void filterNothing(xb::Runtime& rt);

// Before a reload: true when the form may load the new choice, which is
// then in place (putNew). Edits not saved under the old choice (putBack)
// ask first: "Si" saves them under it, "No" drops them; "Cancelar", a
// closed box or a refused save leave the old choice in place.
bool settleEdits(FormWindow& w, const std::function<void()>& putBack, const std::function<void()>& putNew);

// Refreshes every control of the dialog from its binding.
void refreshControls(FormWindow& w);

}  // namespace forms
