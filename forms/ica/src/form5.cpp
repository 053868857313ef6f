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

void declareVariables(xb::Runtime& rt) {
  const std::string year = textVariable(rt, "ANIOFISCIV");
  const std::string before = std::to_string(std::atoi(year.c_str()) - 1);
  auto text = [&rt](const char* name, std::string v) { rt.declarePrivate(name, Value::text(std::move(v))); };
  text("MANIOFORM5", year);
  Value avar = Value::newArray(10);
  avar.items()[0] = Value::text(year);
  rt.declarePrivate("AVAR", avar);
  Value oaget = Value::newArray(30);
  oaget.items()[2] = Value::integer(1);
  rt.declarePrivate("OAGET", oaget);
  text("MPER", ica::periodItems().front());
  text("MTIP_DECL", "RC");
  text("MANIO_ANTRS", before);
  text("MANIO_ANTDA", before);
  text("MOPCION", "DI");
  rt.declarePrivate("MUSO_DECL", Value::integer(1));
  text("MNUMADHESP", std::string(20, ' '));
  rt.declarePrivate("MFEC_ACT", Value::emptyDate());
  for (const char* two : {"MTP_ACT", "MCOD_SAN", "MNUM_PROY"}) text(two, std::string(2, ' '));
  text("MNUM_ACT", std::string(10, ' '));
  for (const char* flag : {"MLPAG_VOL", "MLCORR"}) rt.declarePrivate(flag, Value::logical(false));
}

std::vector<HeaderField> header() {
  return {
      fromVariable("ANIO", "MANIOFORM5", false),
      fromVariable("DOC_NUM", "MDOC_NUM", false),
      fromVariable("DIGV", "MDIGV", false),
      fromVariable("NOMBRE", "CMNOMBRE", false, true),
      HeaderField{"LCORR", [](xb::Runtime&) { return Value::logical(false); }, "MLCORR", false},
      fromVariable("AUTOADH", "MNUMADHE"),
      {"PER", [](xb::Runtime& rt) { return Value::text(ica::chosenPeriod(rt)); }, "", false},
      {"TIP_DECL", [](xb::Runtime&) { return Value::text("RC"); }, "", false},
      {"OPCION", [](xb::Runtime&) { return Value::text("DI"); }, "MOPCION", false},
      fromVariable("TP_ACT", "MTP_ACT"),
      fromVariable("NUM_ACT", "MNUM_ACT"),
      fromVariable("FEC_ACT", "MFEC_ACT"),
      fromVariable("COD_SAN", "MCOD_SAN"),
      fromVariable("AUTOADHSP", "MNUMADHESP"),
      fromVariable("USO_DECL", "MUSO_DECL", false),
  };
}

void clearMissing(xb::Runtime& rt) {
  rt.assign("MNUMADHE", Value::text(std::string(20, ' ')));
  rt.assign("MNUMADHESP", Value::text(std::string(20, ' ')));
  rt.assign("MCOD_SAN", Value::text(std::string(2, ' ')));
  rt.assign("MTP_ACT", Value::text(std::string(2, ' ')));
  rt.assign("MNUM_ACT", Value::text(std::string(10, ' ')));
  rt.assign("MFEC_ACT", Value::emptyDate());
  rt.assign("MLCORR", Value::logical(false));
}

const ica::IcaSetup kSetup{5, "MANIOFORM5", false, form5Row, form5DarkerCodes, nullptr, clearMissing, nullptr};

void buildChoices(FormWindow& w) {
  xb::Runtime& rt = w.rt();
  Screen& s = ica::screenOf(rt);
  s = Screen{};
  s.setup = &kSetup;
  s.loaded = ica::currentChoice(rt, kSetup);
  s.page1 = s.page2 = w.dialog();
  auto* use = new kit::TRadMenu(w.dialog(), {250, 251, 252}, variableBinding(rt, "MUSO_DECL"));
  use->bChange = [&w](kit::Control&) { ica::choiceChanged(w); };
  auto* period = new kit::TComboBox(w.dialog(), 209, variableBinding(rt, "MPER"), ica::periodItems());
  period->bChange = [&w](kit::Control&) { ica::choiceChanged(w); };
  auto* year = ica::pageField(w.dialog(), 240, rt, "MANIOFORM5", "@ 9999");
  year->bValid = [&w, &rt](kit::Control& c) {
    ica::yearLeft(w, c, "MANIOFORM5", yearList(std::atoi(textVariable(rt, "ANIOFISCIV").c_str()), 10));
    return true;
  };
  s.controls = {use, period, year};
}

}  // namespace

const FormDefinition& form5Definition() {
  static const FormDefinition def = [] {
    FormDefinition d = ica::icaDefinition(kSetup);
    d.declareVariables = declareVariables;
    d.header = header();
    d.afterEdit = [](xb::Runtime&, Lines& r, int row, double, double) { form5AfterEdit(r, row); };
    d.afterImport = [](xb::Runtime&, Lines& r) { form5AfterImport(r); };
    d.missingItems = ica::periodMissing;
    d.buildHeader = buildChoices;
    d.buildGrid = [](FormWindow& w) {
      ica::shapeLineList(w, false);
      ica::buildRowGrid(w, w.dialog());
    };
    return d;
  }();
  return def;
}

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
