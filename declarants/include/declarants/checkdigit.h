// The check digit (dígito de verificación) of a Colombian tax identification
// number or identity-card number, and the small calculator that shows it.
//
// The rule is in declarants/digit.h.
#pragma once

#include <string_view>

#include "declarants/digit.h"

namespace xb {
class Runtime;
}

namespace declarants {

// CALCULDIGVERIF: the modal calculator (template "DLG_DIGVERIF"). The user
// types a number and leaves the field; the digit shows until the next number
// is left. Tab from the number comes back to it; a click on "&Terminar" ends.
void showCheckDigitCalculator(xb::Runtime& rt);

// CALCULDIGVERIF, and CALCULADIGV(cNumber, oResult, @cDigit) -> .T., which
// stores the digit of cNumber as a one-character text in cDigit and
// refreshes the label oResult.
void registerCheckDigit(xb::Runtime& rt);

}  // namespace declarants
