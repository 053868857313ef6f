/*
 * Builds form 2's period combo entries once, in cp1252: a placeholder, then six two-month periods
 * coded by their first two characters.
 */
#include "national/form2_rules.h"

#include "national/periodic_return.h"

namespace forms {

const std::vector<std::string>& form2Periods() {
  static const std::vector<std::string> periods = entriesOf({
      "Seleccione período",
      "01  Enero-Febrero",
      "02  Marzo-Abril",
      "03  Mayo-Junio",
      "04  Julio-Agosto",
      "05  Septiembre-Octubre",
      "06  Noviembre-Diciembre",
  });
  return periods;
}

}  // namespace forms
