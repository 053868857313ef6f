/*
 * Builds form 3's period combo entries once, in cp1252: the placeholder, then twelve months, where
 * choiceCode keeps the two leading digits, as "03  Marzo" gives "03".
 */
#include "national/form3_rules.h"

#include "national/periodic_return.h"

namespace forms {

const std::vector<std::string>& form3Periods() {
  static const std::vector<std::string> periods = entriesOf({
      "Seleccione período",
      "01  Enero",
      "02  Febrero",
      "03  Marzo",
      "04  Abril",
      "05  Mayo",
      "06  Junio",
      "07  Julio",
      "08  Agosto",
      "09  Septiembre",
      "10  Octubre",
      "11  Noviembre",
      "12  Diciembre",
  });
  return periods;
}

}  // namespace forms
