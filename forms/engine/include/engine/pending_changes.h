// Before a form leaves the return it shows for another choice (another year,
// period or use option of forms 4, 5, 7 and 8) with changes pending: the
// unsaved-changes question and what its answer asks of the form.
#pragma once

namespace forms {

class FormWindow;

// The answer to the unsaved-changes question (ALERT's 1, 2, 3; 0 closed).
enum class PendingAnswer { Save, Discard, Keep };
PendingAnswer pendingAnswer(int alertChoice);

// Asks, with the choice the form was loaded for back in its variables.
// True when the form may go on (the changes were saved, or the user lets
// them go); false when the user keeps them ("Cancelar", the box closed) or
// the save was refused.
bool pendingChangesSettled(FormWindow& w);

}  // namespace forms
