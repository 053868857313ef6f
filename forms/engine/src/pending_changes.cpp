/*
 * Turns the unsaved-changes alert answer into an action and reports whether the form may proceed.
 */
#include "engine/pending_changes.h"

#include "engine/engine.h"

namespace forms {

PendingAnswer pendingAnswer(int alertChoice) {
  if (alertChoice == 1) return PendingAnswer::Save;
  if (alertChoice == 2) return PendingAnswer::Discard;
  return PendingAnswer::Keep;
}

bool pendingChangesSettled(FormWindow& w) {
  // False on Keep or a failed save; true after saving or discarding.
  switch (pendingAnswer(askUnsavedChanges())) {
    case PendingAnswer::Keep:
      return false;
    case PendingAnswer::Save:
      return saveForm(w);
    case PendingAnswer::Discard:
      break;
  }
  return true;
}

}  // namespace forms
