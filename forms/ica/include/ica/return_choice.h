// Which stored return an industry-and-commerce form shows, and when it
// changes.
//
// A return is kept per declarant, year, period and use option (form 4 also
// tells a current-year return "RC" from a previous-year one "RS", always
// under period "07"). The form shows the return of the choice it last
// loaded; a new choice loads another return and replaces what is on screen.
// So the form reloads only when the choice really changed (leaving a year
// field unchanged or switching pages reloads nothing), and, with changes
// pending, asks first whether to save them: "Cancelar" puts the changed
// choice back.
#pragma once

#include <string>
#include <vector>

namespace forms::ica {

// The period list of both forms; item 0 is "no period chosen".
const std::vector<std::string>& periodItems();
// The two-character period code of a period text ("01  Enero-Febrero" ->
// "01"); "" for "Seleccione período" or a blank text.
std::string periodCode(const std::string& text);
// The period list's item for a code ("01" -> "01  Enero-Febrero"); item 0
// for a code not in the list.
const std::string& periodItem(const std::string& code);

struct ReturnChoice {
  std::string year;    // ANIO, 4 characters
  std::string period;  // PER: "01" .. "06", "07" for RS, "" when none chosen
  std::string type;    // TIP_DECL: "RC" or "RS"
  int use = 1;         // USO_DECL, 1 .. 3
  bool operator==(const ReturnChoice&) const = default;
};

// What a change of the choice asks of the form.
enum class ChoiceStep {
  Nothing,  // the choice is the one loaded: keep everything on screen
  Reload,   // load the return of the new choice
  Ask,      // changes pending: ask whether to save them first
};
ChoiceStep stepFor(const ReturnChoice& loaded, const ReturnChoice& chosen, bool changesPending);

}  // namespace forms::ica
