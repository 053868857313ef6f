// Declarants: registration of the module's entries.
#include "declarants/module.h"

#include "declarants/checkdigit.h"
#include "declarants/dialog.h"
#include "declarants/prevyear.h"
#include "declarants/record.h"
#include "declarants/window.h"

namespace declarants {

void registerDeclarants(xb::Runtime& rt) {
  registerRecord(rt);
  registerWindow(rt);
  registerDialog(rt);
  registerCheckDigit(rt);
  registerPrevYear(rt);
}

}  // namespace declarants
