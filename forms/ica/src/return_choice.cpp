/*
 * Maps the period combo's entries to two-digit period codes and back, and picks what a change of
 * return choice calls for: nothing, a reload, or asking first while changes are pending.
 */
#include "ica/return_choice.h"

#include "host/codepage.h"

namespace forms::ica {

// Built once, on first call; the first entry is the prompt, which periodCode turns into an empty
// code.
const std::vector<std::string>& periodItems() {
  static const std::vector<std::string> items = {
      host::cp1252("Seleccione período"),
      "01  Enero-Febrero",
      "02  Marzo-Abril",
      "03  Mayo-Junio",
      "04  Julio-Agosto",
      "05  Septiembre-Octubre",
      "06  Noviembre-Diciembre",
  };
  return items;
}

// Reads only the first two characters: "03  Mayo-Junio" gives "03"; the prompt or any text without
// two leading digits gives "".
std::string periodCode(const std::string& text) {
  if (text.size() < 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') return {};
  return text.substr(0, 2);
}

// A code not two characters long, or matching no entry, shows the prompt, the first entry.
const std::string& periodItem(const std::string& code) {
  const std::vector<std::string>& items = periodItems();
  if (code.size() == 2)
    for (const std::string& item : items)
      if (item.compare(0, 2, code) == 0) return item;
  return items.front();
}

// Equal choices never reload, even with changes pending.
ChoiceStep stepFor(const ReturnChoice& loaded, const ReturnChoice& chosen, bool changesPending) {
  if (loaded == chosen) return ChoiceStep::Nothing;
  return changesPending ? ChoiceStep::Ask : ChoiceStep::Reload;
}


}  // namespace forms::ica
