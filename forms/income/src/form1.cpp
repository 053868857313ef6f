// Form 1, the income-tax return of legal entities: its header, the
// declaration type kept in the declarant record, and its arithmetic.
#include <QApplication>

#include "base/opener.h"
#include "declarants/record.h"
#include "gui/browse_object.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/sbutton.h"
#include "gui/text.h"
#include "gui/xbase_bridge.h"
#include "engine/engine.h"
#include "income/form1_rules.h"
#include "income/income.h"
#include "income_tax.h"
#include "engine/runtime_access.h"
#include "xb/tables.h"
#include "xb/areas.h"
#include "xb/registry.h"
#include "host/codepage.h"

namespace forms {

using xb::Value;

namespace {

const char* const kTypeIncome = "Tipo de Declaración:   Renta y Complementarios";
const char* const kTypeAssets = "Tipo de Declaración:   Ingresos y Patrimonio";

int masterArea(xb::Runtime& rt) { return rt.workAreas()->areaOfAlias("DatosDecl"); }

}  // namespace

bool incomeAndAssetsOnly(xb::Runtime& rt) {
  xb::WorkAreas& areas = *rt.workAreas();
  if (const int area = masterArea(rt)) {
    return truthy(areas.fieldGet(rt, area, areas.fieldPos(area, "ING_PAT")));
  }
  // Opened through the picker: the declarant's copy in the edit variables.
  return logicalVariable(rt, "MING_PAT");
}

void setIncomeAndAssetsOnly(xb::Runtime& rt, bool on) {
  xb::WorkAreas& areas = *rt.workAreas();
  if (const int area = masterArea(rt)) {
    xb::KeepArea keep(&areas, area);
    if (!xb::atEof(rt) && base::recLock(rt)) {
      areas.fieldPut(rt, area, areas.fieldPos(area, "ING_PAT"), Value::logical(on));
      xb::commitAndUnlock(rt);
    }
  }
  rt.assign("MING_PAT", Value::logical(on));
}

void applyDeclarationType(xb::Runtime& rt, int type, kit::TSBrowse* grid) {
  FormWindow* w = openFormWindow(rt, 1);
  if (!w) return;
  Lines r = w->values();
  if (static_cast<int>(r.size()) <= kForm1Lines) return;
  form1ApplyType(r, type);
  w->setValues(r);
  if (grid) grid->Refresh();
}

void chooseDeclarationType(xb::Runtime& rt, kit::TSBrowse* grid, kit::Control* button) {
  double option = incomeAndAssetsOnly(rt) ? 2 : 1;
  kit::TDialog dlg("DLG_TIPDECLA");
  dlg.SetColor(kit::nRGB(0, 0, 0), kFormBackground);
  auto* radio = new kit::TRadMenu(&dlg, {100, 101}, kit::Binding::of(option));
  radio->bChange = [&](kit::Control&) {
    const int chosen = radio->nOption();
    setIncomeAndAssetsOnly(rt, chosen == 2);
    if (button) button->SetText(host::cp1252(chosen == 2 ? kTypeAssets : kTypeIncome));
    applyDeclarationType(rt, chosen, grid);
  };
  new kit::TSButton(&dlg, 200, host::cp1252("&Salir"), {"OK1", "OK2", {}}, [&dlg] { dlg.End(kit::IDOK); });
  kit::TDialog::Activation how;
  how.centered = false;
  how.init = [](kit::TDialog& d) { d.move(460, 150); };
  dlg.Activate(std::move(how));
}

const FormDefinition& form1Definition() {
  static const FormDefinition def = [] {
    FormDefinition d;
    d.constants = &formConstants(1);
    d.startSession = startIncomeTaxSession;
    // The name is saved as the declarant's display name now; the opening
    // shows the stored one until then.
    HeaderField name{"NOMBRE", [](const FormSession& s) { return Value::text(displayName(s.rt())); }, true};
    name.load = [](FormSession& s, const Value& v) { fromValue(s.common.name, v); };
    d.header = incomeTaxHeader(std::move(name));
    d.header.push_back(saved("SALV", &CommonFields::salv));
    d.afterEdit = [](FormSession& s, Lines& r, int position, double nNew, double nOld) {
      form1AfterEdit(r, position, nNew, nOld, incomeAndAssetsOnly(s.rt()));
    };
    d.afterImport = [](FormSession& s, Lines& r) { form1Recompute(r, incomeAndAssetsOnly(s.rt())); };
    // The name of the declarants window's current record.
    d.headerValues[204] = [](const FormSession& s) {
      xb::Runtime& rt = s.rt();
      return Value::text(masterArea(rt) ? declarants::poneNombre(rt, "DatosDecl") : displayName(rt));
    };
    d.headerValues[214] = [](const FormSession& s) { return Value::text(textVariable(s.rt(), "MTIP_CNTY")); };
    d.buildHeader = [](FormWindow& w) {
      xb::Runtime& rt = w.rt();
      buildCorrectionBlock(w);
      w.field(216, bind(w.session().own<IncomeTaxFields>().declarantClass), "@ 99", 114);
      w.checkBox(231, bind(w.session().common.salv));
      kit::TSButton::Look look{"Bombi1", "Bombi2", {}};
      auto* type = new kit::TSButton(w.dialog(), 300, host::cp1252(incomeAndAssetsOnly(rt) ? kTypeAssets : kTypeIncome),
                                     look, nullptr);
      type->bClrPane = [](const kit::TSButton& b) {
        return b.lMouseOver() ? kit::nRGB(190, 210, 150) : kit::nRGB(126, 156, 56);
      };
      type->SetToolTip(
          host::cp1252("Define tipo de Declaración:\r\nRenta y Complementarios\r\nó\r\nIngresos y Patrimonio"));
      type->bAction = [&w, &rt, type] { chooseDeclarationType(rt, w.grid(), type); };
    };
    // The boxes form 1 keeps but never shows.
    d.init = [](FormWindow& w) {
      hideObjects(w.rt(), {objectOfItem(w, 114), objectOfItem(w, 216), objectOfItem(w, 218), objectOfItem(w, 215)});
      showCorrection(w);
    };
    d.refreshAfterEdit = true;
    return d;
  }();
  return def;
}

namespace {

Value fnActuaSumas1(xb::Runtime& rt, xb::Args& a) {
  applyDeclarationType(rt, static_cast<int>(a.optInt(1, 1)), kit::browseOf(a[2]));
  return {};
}

Value fnCambTipoDec(xb::Runtime& rt, xb::Args& a) {
  chooseDeclarationType(rt, kit::browseOf(a[1]), kit::Control::of(kit::widgetOf(a[2])));
  return {};
}

// ESCONDE1_2008(oCaption, aControls): the boxes form 1 keeps but never shows.
Value fnEsconde1(xb::Runtime& rt, xb::Args& a) {
  hideObjects(rt, {a[1]});
  if (a[2].isArray()) hideObjects(rt, a[2].items());
  return {};
}

const xb::FunctionEntry kForm1Functions[] = {
    {"ACTUASUMAS1", fnActuaSumas1},
    {"CAMBTIPODEC", fnCambTipoDec},
    {"ESCONDE1_2008", fnEsconde1},
};

}  // namespace

void registerForm1(xb::Runtime& rt) {
  registerForm(rt, form1Definition());
  rt.functions().add(kForm1Functions);
}

}  // namespace forms
