// The voluntary contribution's question of forms 4, 7 and 8: a small dialog
// over the form with "No" and "Sí".
#pragma once

#include <optional>

namespace forms {

class FormWindow;

// True for "Sí", false for "No"; nothing when the dialog was closed without
// a choice.
std::optional<bool> askContribution(FormWindow& w);

}  // namespace forms
