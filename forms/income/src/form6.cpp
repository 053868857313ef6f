// Form 6, the income-tax return of individuals: a reduced sibling of
// form 1 with its own arithmetic and a column of line numbers.
#include "gui/controls.h"
#include "gui/xbase_bridge.h"
#include "engine/engine.h"
#include "income/form6_rules.h"
#include "income/income.h"
#include "income_tax.h"
#include "engine/runtime_access.h"
#include "xb/registry.h"

namespace forms {

using xb::Value;

namespace {

// ESCONDE2_2008(aControls): the boxes form 6 keeps but never shows.
Value fnEsconde2(xb::Runtime& rt, xb::Args& a) {
  if (a[1].isArray()) hideObjects(rt, a[1].items());
  return {};
}

}  // namespace

const FormDefinition& form6Definition() {
  static const FormDefinition def = [] {
    FormDefinition d;
    d.constants = &formConstants(6);
    d.startSession = startIncomeTaxSession;
    // The display name is built afresh at every opening, never loaded.
    d.header = incomeTaxHeader(saved("NOMBRE", &CommonFields::name, false, true));
    d.afterEdit = [](FormSession&, Lines& r, int, double, double) { form6Recompute(r); };
    d.afterImport = [](FormSession&, Lines& r) { form6Recompute(r); };
    d.buildHeader = buildCorrectionBlock;
    // The boxes form 6 keeps but never shows.
    d.init = [](FormWindow& w) {
      hideObjects(w.rt(), {objectOfItem(w, 215), objectOfItem(w, 218)});
      showCorrection(w);
    };
    d.positionColumn = true;
    return d;
  }();
  return def;
}

void registerForm6(xb::Runtime& rt) {
  registerForm(rt, form6Definition());
  rt.functions().add("ESCONDE2_2008", fnEsconde2);
}

void registerIncomeForms(xb::Runtime& rt) {
  registerForm1(rt);
  registerForm6(rt);
}

}  // namespace forms
