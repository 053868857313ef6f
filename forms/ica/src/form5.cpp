// Form 5, the industry-and-commerce withholdings return: one dialog with
// the use option, the period and the year over the 10 rows.
#include "gui/column.h"
#include "gui/text.h"
#include "gui/xbase_bridge.h"
#include "ica/form5_rules.h"
#include "ica/ica.h"
#include "ica_screen.h"
#include "engine/runtime_access.h"
#include "engine/year_field.h"

namespace forms {

using ica::Screen;
using xb::Value;

namespace {

using ica::fieldsOf;
using ica::IcaFields;

// OPCION is always saved as "DI" but loaded into f.option, and TIP_DECL is always "RC", because
// form 5 has no return types.
std::vector<HeaderField> header() {
  HeaderField option{"OPCION", [](const FormSession&) { return Value::text("DI"); }};
  option.load = [](FormSession& s, const Value& v) { fromValue(fieldsOf(s).option, v); };
  std::vector<HeaderField> h = ica::headerStart();
  const std::vector<HeaderField> more = {
      {"PER", [](const FormSession& s) { return Value::text(ica::chosenPeriod(s)); }},
      {"TIP_DECL", [](const FormSession&) { return Value::text("RC"); }},
      std::move(option),
      saved("TP_ACT", &IcaFields::actType),
      saved("NUM_ACT", &IcaFields::actNumber),
      saved("FEC_ACT", &IcaFields::actDate),
      saved("COD_SAN", &IcaFields::sanctionCode),
      saved("AUTOADHSP", &IcaFields::withholdingSticker),
      saved("USO_DECL", &IcaFields::use, false),
  };
  h.insert(h.end(), more.begin(), more.end());
  return h;
}

// Form 5 has no bases, activities or establishments, so only the act data, stickers, sanction code
// and correction flag are reset when no stored return matches.
void clearMissing(FormSession& s) {
  IcaFields& f = fieldsOf(s);
  s.common.sticker = std::string(20, ' ');
  f.withholdingSticker = std::string(20, ' ');
  f.sanctionCode = std::string(2, ' ');
  f.actType = std::string(2, ' ');
  f.actNumber = std::string(10, ' ');
  f.actDate = Date{};
  f.correction = false;
}

// No return types, no afterLoad (a loaded row 8 stays as stored) and no headerEntered, so with no
// return loaded only the rows count as changes.
const ica::IcaSetup kSetup{5, "MANIOFORM5", false, form5Row, form5DarkerCodes, nullptr, clearMissing, nullptr};

void startSession(FormSession& s) {
  const std::string year = textVariable(s.rt(), "ANIOFISCIV");
  // Both previous years become the fiscal year less one, so "2024" gives "2023".
  const std::string before = std::to_string(std::atoi(year.c_str()) - 1);
  IcaFields& f = ica::startIcaSession(s, kSetup, year);
  f.previousYear = before;
  f.previousYearDa = before;
  s.publish("MNUMADHESP", f.withholdingSticker);
}

void buildChoices(FormWindow& w) {
  xb::Runtime& rt = w.rt();
  Screen& s = ica::screenOf(rt);
  s = Screen{};
  s.setup = &kSetup;
  s.loaded = ica::currentChoice(w.session(), kSetup);
  // Form 5 has one dialog, so page1 and page2 both point to it; refreshAll and buildRowGrid work
  // on it unchanged.
  s.page1 = s.page2 = w.dialog();
  IcaFields& f = fieldsOf(w.session());
  auto* use = new kit::TRadMenu(w.dialog(), {250, 251, 252}, bind(f.use));
  use->bChange = [&w](kit::Control&) { ica::choiceChanged(w); };
  auto* period = new kit::TComboBox(w.dialog(), 209, bind(f.period), ica::periodItems());
  period->bChange = [&w](kit::Control&) { ica::choiceChanged(w); };
  // Form 5's year field is id 240; its list starts at the fiscal year, and, as on form 4, bValid
  // never refuses.
  auto* year = ica::pageField(w.dialog(), 240, bind(f.year), "@ 9999");
  year->bValid = [&w, &rt, &f](kit::Control& c) {
    ica::yearLeft(w, c, f.year, yearList(std::atoi(textVariable(rt, "ANIOFISCIV").c_str()), 10));
    return true;
  };
  s.controls = {use, period, year};
}

}  // namespace

const FormDefinition& form5Definition() {
  static const FormDefinition def = [] {
    FormDefinition d = ica::icaDefinition(kSetup);
    d.startSession = startSession;
    d.header = header();
    d.afterEdit = [](FormSession&, Lines& r, int row, double, double) { form5AfterEdit(r, row); };
    d.afterImport = [](FormSession&, Lines& r) { form5AfterImport(r); };
    d.missingItems = ica::periodMissing;
    d.buildHeader = buildChoices;
    // Without the row element and without a key handler: form 5 has no choice row to open a dialog
    // from.
    d.buildGrid = [](FormWindow& w) {
      ica::shapeLineList(w, false);
      ica::buildRowGrid(w, w.dialog());
    };
    return d;
  }();
  return def;
}

// The formatter applies to every grid: values that are text under a picture starting "@)", such as
// form 4's row picture, are shown as they are, and all others go to the built-in formatting.
void registerIcaForms(xb::Runtime& rt) {
  // Row 18 of form 4 holds its "S"/"N" in the column of amounts: a text
  // under the amounts' picture shows as it is.
  kit::setPictureFormatter([](const kit::GridValue& v, const std::string& picture) {
    if (const auto* text = std::get_if<std::string>(&v); text && picture.rfind("@)", 0) == 0) return *text;
    return kit::builtinFormat(v, picture);
  });
  registerForm(rt, form4Definition());
  registerForm(rt, form5Definition());
}

}  // namespace forms
