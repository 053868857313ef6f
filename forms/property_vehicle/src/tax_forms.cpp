// The property-tax and vehicle-tax forms (see property_vehicle/tax_forms.h).
#include "property_vehicle/tax_forms.h"

#include <QApplication>
#include <QTableView>

#include <memory>
#include <optional>

#include "base/editvars.h"
#include "base/opener.h"
#include "declarants/record.h"
#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/form_data.h"
#include "engine/picker.h"
#include "engine/runtime_access.h"
#include "gui/browse.h"
#include "gui/browse_xbase.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/gdi.h"
#include "gui/keys.h"
#include "gui/sbutton.h"
#include "gui/services.h"
#include "gui/text.h"
#include "gui/xbase_bridge.h"
#include "host/codepage.h"
#include "ica/ica.h"
#include "ica/return_choice.h"
#include "property_vehicle/form_rules.h"
#include "property_vehicle/records.h"
#include "xb/areas.h"
#include "xb/lib_areas.h"
#include "xb/registry.h"

namespace propveh {

namespace {

using forms::call;
using forms::FormDefinition;
using forms::FormWindow;
using forms::HeaderField;
using forms::textOf;
using forms::textVariable;
using host::cp1252;
using xb::Value;

constexpr int kNewestYear = 2011;
constexpr int kYears = 10;

struct RateField {
  int id;
  int caption;
  const char* variable;
  const char* field;
  const char* picture;
};

// What differs between the two forms.
struct TaxForm {
  int number;
  Subject subject;
  const char* yearVar;     // the form year, "MANIOFORM7"
  const char* subjectVar;  // the edit variable of the registration number or plate
  const RowLayout& (*layout)();
  std::vector<RateField> rates;
};

const TaxForm& propertyForm() {
  static const TaxForm f{7,
                         Subject::Property,
                         "MANIOFORM7",
                         "MMATINM",
                         form7Layout,
                         {{242, 144, "MTARIFPLE", "TARIFPLE", "@ 99.9"},
                          {243, 146, "MAJTARIF", "AJTARIF", "@ 999,999"},
                          {244, 148, "MPORCEXEN", "PORCEXEN", "@ 999"}}};
  return f;
}

const TaxForm& vehicleForm() {
  static const TaxForm f{8,        Subject::Vehicle, "MANIOFORM8",
                         "MPLACA", form8Layout,      {{242, 142, "MTARIFPLE", "TARIFPLE", "@ 99.9"}}};
  return f;
}

// The return's field holding the registration number or plate.
const char* keyField(const TaxForm& f) { return forms::formConstants(f.number).subject.keyField; }

double number(xb::Runtime& rt, const char* name) {
  Value* v = rt.findVariable(name);
  return v && v->isNumber() ? v->asNumber() : 0;
}

std::string trimmed(const std::string& s) { return declarants::allTrim(s); }

// --- the return -----------------------------------------------------------------------

// Moves the return table (current) onto the first return of the subject
// for the form year and use option (0: any); at end of file when there is
// none, so that a save appends. The index leads to the first key starting
// with the subject; only a whole match counts.
bool findReturn(xb::Runtime& rt, const TaxForm& f, int use) {
  const ReturnKey key{trimmed(textVariable(rt, f.subjectVar)), textVariable(rt, f.yearVar), use};
  if (!key.subject.empty()) {
    // A soft seek: the first key not below the subject.
    call(rt, "DBSEEK", {Value::text(key.subject), Value::logical(true)});
    while (!call(rt, "EOF").asLogical()) {
      const std::string stored = textOf(forms::fieldByName(rt, keyField(f)));
      if (stored.compare(0, key.subject.size(), key.subject) != 0) break;
      const Value storedUse = forms::fieldByName(rt, "USO_DECL");
      if (returnMatches(key, stored, textOf(forms::fieldByName(rt, "ANIO")),
                        storedUse.isNumber() ? storedUse.asNumber() : 0))
        return true;
      call(rt, "DBSKIP", {Value::integer(1)});
    }
  }
  call(rt, "DBGOBOTTOM");
  call(rt, "DBSKIP", {Value::integer(1)});
  return false;
}

// The start values of the header variables the form carries from a stored
// return to the next save without a control of its own (a return not yet
// stored starts with them).
struct Carried {
  const char* variable;
  Value start;
};
const std::vector<Carried>& carried() {
  static const std::vector<Carried> c = {
      {"MTIP_DECL", Value::text("RC")},
      {"MOPCION", Value::text("DI")},
      {"MLCORR", Value::logical(false)},
      {"MNUMADHE", Value::text(std::string(20, ' '))},
      {"MNUMADHESP", Value::text(std::string(20, ' '))},
      {"MTP_ACT", Value::text(std::string(2, ' '))},
      {"MNUM_ACT", Value::text(std::string(15, ' '))},
      {"MFEC_ACT", Value::emptyDate()},
      {"MLPAG_VOL", Value::logical(false)},
      {"MNUM_PROY", Value::text(std::string(2, ' '))},
  };
  return c;
}

// Every header field the save writes that the form does not choose itself
// is loaded from the stored return and written back as it was, so a second
// save keeps what the first stored. A blank return type or option stands
// for the form's only one, a stored use option 0 for option 1.
std::vector<HeaderField> header(const TaxForm& f) {
  auto blankIs = [](const char* start) {
    return [start](const Value& stored) { return trimmed(textOf(stored)).empty() ? Value::text(start) : stored; };
  };
  auto loaded = [](std::string field, const char* variable, bool trim = false) {
    return forms::fromVariable(std::move(field), variable, true, trim);
  };
  HeaderField type = loaded("TIP_DECL", "MTIP_DECL");
  type.asLoaded = blankIs("RC");
  HeaderField option = loaded("OPCION", "MOPCION");
  option.asLoaded = blankIs("DI");
  HeaderField use = loaded("USO_DECL", "MUSO_DECL");
  use.asLoaded = [](const Value& stored) {
    return Value::integer(useOption(stored.isNumber() ? stored.asNumber() : 0));
  };
  std::vector<HeaderField> h = {
      forms::fromVariable(keyField(f), f.subjectVar, false),
      forms::fromVariable("ANIO", f.yearVar, false),
      type,
      option,
      loaded("LCORR", "MLCORR"),
      loaded("AUTOADH", "MNUMADHE", true),
      loaded("AUTOADHSP", "MNUMADHESP", true),
      loaded("TP_ACT", "MTP_ACT"),
      loaded("NUM_ACT", "MNUM_ACT"),
      loaded("FEC_ACT", "MFEC_ACT"),
      loaded("LPAG_VOL", "MLPAG_VOL"),
  };
  if (f.number == 8) h.push_back(use);
  h.push_back(loaded("NUM_PROY", "MNUM_PROY"));
  for (const RateField& r : f.rates) h.push_back(forms::fromVariable(r.field, r.variable));
  if (f.number == 7) h.push_back(use);
  return h;
}

void clearMissing(xb::Runtime& rt, const TaxForm& f) {
  for (const Carried& c : carried()) rt.assign(c.variable, c.start);
  rt.assign("MCOD_SAN", Value::text(std::string(2, ' ')));
  for (const RateField& r : f.rates) rt.assign(r.variable, Value::number(0));
}

void recompute(xb::Runtime& rt, const TaxForm& f, Lines& r, Edit e) {
  const bool contribution = r[static_cast<std::size_t>(choiceRow(f.number))] != 0;
  if (f.number == 7)
    form7Recompute(r, {number(rt, "MTARIFPLE"), number(rt, "MAJTARIF"), number(rt, "MPORCEXEN")}, contribution, e);
  else
    form8Recompute(r, number(rt, "MTARIFPLE"), dailyMinimumWage(textVariable(rt, "MANIOFORM8")), contribution, e);
}

// --- the open form ----------------------------------------------------------------------

// What the open form last loaded: a reload happens only when the year or
// the use option chosen differs from it.
struct Loaded {
  std::string year;
  int use = 1;
  std::vector<kit::Control*> controls;  // refreshed after a reload
};

void refreshAll(FormWindow& w, Loaded& loaded) {
  for (kit::Control* c : loaded.controls) c->Refresh();
  if (w.grid()) w.grid()->Refresh();
}

// CAMBIAPERIODOn: the return of the form year and the use option chosen,
// or zeros; what was typed and not saved is replaced.
void reload(FormWindow& w, const TaxForm& f, Loaded& loaded) {
  xb::Runtime& rt = w.rt();
  {
    xb::KeepArea keep(rt);
    call(rt, "DBSELECTAREA", {Value::text(w.constants().dataAlias)});
    const int use = static_cast<int>(number(rt, "MUSO_DECL"));
    Lines r = emptyRows(f.number);
    if (findReturn(rt, f, use)) {
      forms::loadHeader(rt, w.definition().header);
      r = forms::readStoredValues(rt, w.constants());
    } else {
      clearMissing(rt, f);
    }
    w.setValues(r);
  }
  loaded.year = textVariable(rt, f.yearVar);
  loaded.use = static_cast<int>(number(rt, "MUSO_DECL"));
  refreshAll(w, loaded);
}

// HACEDLGVOLPRED / HACEDLGVOLVEH: the contribution's "S"/"N" on row 11;
// closed without a choice, row 11 stays. Rows 13 and 14 follow row 11 in
// either case.
void chooseContribution(FormWindow& w, const TaxForm& f) {
  const std::optional<bool> chosen = forms::askContribution(w);
  Lines r = w.values();
  auto& choice = r[static_cast<std::size_t>(choiceRow(f.number))];
  if (chosen) choice = *chosen ? 1 : 0;
  const bool yes = choice != 0;
  if (f.number == 7)
    form7ApplyChoice(r, yes);
  else
    form8ApplyChoice(r, yes);
  w.setValues(r);
  if (w.grid()) w.grid()->Refresh();
}

// --- the screen ------------------------------------------------------------------------------

// 30 darker on each channel, as the total rows of the other forms.
kit::Color darker(kit::Color c) {
  auto channel = [c](int shift) { return std::max(0, static_cast<int>((c >> shift) & 0xFF) - 30); };
  return kit::nRGB(channel(0), channel(8), channel(16));
}

std::string padLeft(std::string s, std::size_t width) {
  s = trimmed(s);
  return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

// The rows as the grid shows them: element 4 the line number the printed
// form gives the row, the two unnumbered rows' concepts right-aligned.
void shapeLines(const FormWindow& w, const TaxForm& f, xb::Value& list) {
  for (int row = 1; row <= w.constants().values && row <= static_cast<int>(list.items().size()); ++row) {
    xb::Value& line = list.items()[static_cast<std::size_t>(row - 1)];
    if (!line.isArray() || line.items().size() < forms::kPosition) continue;
    const std::string shown = f.layout().lineNumber(row);
    line.items()[forms::kPosition - 1] = Value::text(shown.empty() ? std::string(2, ' ') : shown);
    if (shown.empty())
      line.items()[forms::kConcept - 1] = Value::text(padLeft(textOf(line.items()[forms::kConcept - 1]), 90));
  }
}

void buildGrid(FormWindow& w, const TaxForm& f) {
  auto* g = new kit::TSBrowse(w.dialog());
  xb::Value list = w.lineList();
  shapeLines(w, f, list);
  g->SetArray(std::make_shared<kit::XbArrayRows>(list.asArray()));
  g->AddColumn(kit::TSColumn::Element(forms::kPosition, cp1252("Línea"), 20, kit::Align::Center));
  g->AddColumn(kit::TSColumn::Element(forms::kConcept, "Concepto", 480));
  g->AddColumn(kit::TSColumn::Element(forms::kItem, cp1252("Renglón"), 33, kit::Align::Center));
  auto value = kit::TSColumn::Element(forms::kValue, "Valor", 127, kit::Align::Right, "@) 9,999,999,999,999");
  value->lEdit = true;
  forms::typedValueColumn(w, *g, *value);
  value->bPostEdit = [&w, &f, g](const kit::Value& v, bool) {
    const double typed = std::holds_alternative<double>(v) ? std::get<double>(v) : 0.0;
    Lines r = w.values();
    recompute(w.rt(), f, r, {static_cast<int>(g->nAt()), typed});
    w.setValues(r);
    g->Refresh();
  };
  g->AddColumn(value);
  g->SetColor(kit::CLR_TEXT, kit::ColorValue(kit::nRGB(0, 0, 0)));
  g->SetColor(kit::CLR_PANE, kit::ColorBlock([&w, &f](long nAt, int) -> kit::ColorValue {
                xb::Value l = w.lineList();
                if (!l.isArray() || nAt < 1 || nAt > static_cast<long>(l.items().size()))
                  return kit::nRGB(255, 255, 255);
                const xb::Value& row = l.items()[static_cast<std::size_t>(nAt - 1)];
                const std::string item = textOf(row.items()[forms::kItem - 1]);
                kit::Color c = forms::rowBackground(textOf(row.items()[forms::kColor - 1]), item, {});
                if (f.layout().darker(item)) c = darker(c);
                return c;
              }));
  g->SetNoHeader(true);
  g->SetNoHScroll(true);
  g->SetRowHeight(g->view()->fontMetrics().height() + 5);
  g->SetFreeze(3, true);
  g->view()->setAccessibleName(kit::toQt(cp1252("Líneas del formulario")));
  g->bKeyDown = [&w, &f, g](int key, int) {
    if (key == kit::VK_RETURN && g->nAt() == choiceRow(f.number)) chooseContribution(w, f);
  };
  w.dialog()->redefine(350, g->widget());
  w.setGrid(g);
  g->GoTop();
}

// The owner's and signer's blocks, with the document numbers grouped.
std::map<int, std::function<Value(xb::Runtime&)>> ownerBlocks() {
  auto var = [](const char* name) {
    return [name](xb::Runtime& rt) {
      Value* v = rt.findVariable(name);
      return v ? *v : Value();
    };
  };
  auto document = [](const char* name) {
    return [name](xb::Runtime& rt) {
      Value* v = rt.findVariable(name);
      return v && v->isNumber() && v->asNumber() != 0 ? *v : Value::text("");
    };
  };
  return {{225, document("MDOC_NUM")},  {226, var("MDIGV")}, {227, var("MNOMBREFORM")},
          {228, document("MDOC_NUMF")}, {229, var("MDIGV")}, {230, var("MNOMBRE_F")}};
}

std::map<int, std::function<Value(xb::Runtime&)>> subjectBlocks(const TaxForm& f) {
  auto var = [](const char* name) {
    return [name](xb::Runtime& rt) {
      Value* v = rt.findVariable(name);
      return v ? *v : Value();
    };
  };
  std::map<int, std::function<Value(xb::Runtime&)>> b = ownerBlocks();
  b[201] = var(f.yearVar);
  if (f.number == 7) {
    b[202] = [](xb::Runtime& rt) { return Value::text(textVariable(rt, "MCHIP1") + " " + textVariable(rt, "MCHIP2")); };
    b[203] = var("MMATINM");
    b[204] = var("MCEDCAT");
    b[233] = var("MESTRT");
    b[205] = [](xb::Runtime& rt) { return Value::text(textVariable(rt, "MDIRECC").substr(0, 55)); };
    b[207] = var("MCODMUNIC");
    b[241] = var("MDEST");
  } else {
    b[202] = var("MPLACA");
    b[203] = var("MMODELO");
    b[204] = var("MCLASE");
    b[205] = var("MCOD_MAR");
    b[206] = var("MNOM_MAR");
    b[207] = var("MCOD_LIN");
    b[208] = var("MNOM_LIN");
    b[209] = var("MCODMUNIC");
  }
  return b;
}

void buildHeader(FormWindow& w, const TaxForm& f, const std::shared_ptr<Loaded>& loaded) {
  xb::Runtime& rt = w.rt();
  *loaded = Loaded{textVariable(rt, f.yearVar), static_cast<int>(number(rt, "MUSO_DECL")), {}};
  for (int id : {201, 202, 203, 204, 225, 226, 227, 228, 229, 230})
    if (kit::Control* c = w.dialog()->control(id)) loaded->controls.push_back(c);
  // The plate or the C.H.I.P. is text; the owner's and signer's numbers are
  // grouped in thousands.
  for (int id : {202, 225, 228})
    if (auto* say = dynamic_cast<kit::TSay*>(w.dialog()->control(id))) {
      say->cPicture = id == 202 ? std::string() : std::string("@RE 99,999,999,999");
      say->Refresh();
    }
  for (int id : {205, 206, 207, 208, 209, 233, 241})
    if (w.dialog()->dialogTemplate() && w.dialog()->dialogTemplate()->item(id) && !w.dialog()->control(id)) {
      const auto blocks = subjectBlocks(f);
      if (auto it = blocks.find(id); it != blocks.end())
        loaded->controls.push_back(w.value(id, [&rt, fn = it->second] { return fn(rt); }));
    }

  auto* use = new kit::TRadMenu(w.dialog(), {250, 251, 252}, forms::variableBinding(rt, "MUSO_DECL"));
  use->bChange = [&w, &f, loaded, &rt](kit::Control&) {
    if (static_cast<int>(number(rt, "MUSO_DECL")) != loaded->use) reload(w, f, *loaded);
  };
  loaded->controls.push_back(use);

  kit::Control* year = w.field(240, f.yearVar, "@ 9999", 141);
  year->bValid = [&w, &f, loaded, &rt](kit::Control& c) {
    const std::vector<std::string> years = forms::ica::yearList(kNewestYear, kYears);
    const std::string chosen =
        forms::ica::yearOnLeaving(years, trimmed(c.GetText()), loaded->year,
                                  [&] { return forms::pickYear(years, loaded->year, nullptr, std::nullopt); });
    rt.assign(f.yearVar, Value::text(chosen));
    c.Refresh();
    if (chosen != loaded->year) reload(w, f, *loaded);
    return true;
  };
  loaded->controls.push_back(year);

  for (const RateField& r : f.rates) {
    kit::Control* rate = w.field(r.id, r.variable, r.picture, r.caption);
    rate->bValid = [&w, &f](kit::Control&) {
      Lines rows = w.values();
      recompute(w.rt(), f, rows, Edit{});
      w.setValues(rows);
      if (w.grid()) w.grid()->Refresh();
      return true;
    };
    loaded->controls.push_back(rate);
  }
}

void declareVariables(xb::Runtime& rt, const TaxForm& f) {
  const std::string year = textVariable(rt, "ANIOFISCIV");
  auto text = [&rt](const char* name, std::string v) { rt.declarePrivate(name, Value::text(std::move(v))); };
  text(f.yearVar, year);
  Value avar = Value::newArray(10);
  avar.items()[0] = Value::text(year);
  rt.declarePrivate("AVAR", avar);
  rt.declarePrivate("OAGET", Value::newArray(30));
  text(f.number == 7 ? "MMMATINMOB" : "MMPLACA", "");
  for (const RateField& r : f.rates) rt.declarePrivate(r.variable, Value::number(0));
  rt.declarePrivate("MUSO_DECL", Value::integer(1));
  for (const Carried& c : carried()) rt.declarePrivate(c.variable, c.start);
  for (const char* two : {"MCOD_SAN", "MTIPCONT", "MCLADECL", "MELTIPDEC"}) text(two, std::string(2, ' '));
  rt.declarePrivate("MNUM_ESTB", Value::integer(0));
  rt.declarePrivate("MPRCTRANS", Value::logical(false));
  const int fiscal = std::atoi(year.c_str());
  text("MANIO_ANTRS", std::to_string(fiscal - 1));
  text("MANIO_ANTDA", std::to_string(fiscal - 1));
  text("MACTECON", std::string(4, ' '));
}

FormDefinition definition(const TaxForm& f) {
  FormDefinition d;
  d.constants = &forms::formConstants(f.number);
  d.declareVariables = [&f](xb::Runtime& rt) { declareVariables(rt, f); };
  d.header = header(f);
  d.findRecord = [&f](xb::Runtime& rt) {
    rt.assign(f.number == 7 ? "MMMATINMOB" : "MMPLACA", Value::text(trimmed(textVariable(rt, f.subjectVar))));
    if (f.number == 8) rt.assign("MCLASE", Value::text(classText(textVariable(rt, "MCLASE"))));
    rt.assign("CMNOMBRE", Value::text(declarants::allTrim(textVariable(rt, "MNOMBREFORM"))));
    if (!findReturn(rt, f, 0)) return false;
    forms::loadHeader(rt, header(f));
    return true;
  };
  d.pick = [&f](xb::Runtime& rt) { return pickRecord(rt, f.subject); };
  d.afterEdit = [&f](xb::Runtime& rt, forms::Lines& r, int row, double nNew, double) {
    recompute(rt, f, r, {row, nNew});
  };
  d.missingItems = [](xb::Runtime&) { return std::vector<std::string>{}; };
  // Nothing entered (every row 0, "N" on row 11): the form closes at once.
  d.closesAtOnce = [](xb::Runtime&, const forms::Lines& r) {
    for (std::size_t i = 1; i < r.size(); ++i)
      if (r[i] != 0) return false;
    return true;
  };
  auto loaded = std::make_shared<Loaded>();
  d.buildHeader = [&f, loaded](FormWindow& w) { buildHeader(w, f, loaded); };
  for (auto& [id, fn] : subjectBlocks(f))
    if (id == 201 || id == 202 || id == 203 || id == 204 || (id >= 225 && id <= 230)) d.headerValues[id] = fn;
  d.buildGrid = [&f](FormWindow& w) { buildGrid(w, f); };
  return d;
}

const FormDefinition& form7Definition() {
  static const FormDefinition d = definition(propertyForm());
  return d;
}
const FormDefinition& form8Definition() {
  static const FormDefinition d = definition(vehicleForm());
  return d;
}

}  // namespace

bool pickRecord(xb::Runtime& rt, Subject s) {
  const bool property = s == Subject::Property;
  const char* alias = property ? "DatosPred2" : "DatosVeh2";
  const char* key = property ? "MATINM" : "PLACA";
  forms::GridPicker p{alias,
                      property ? "DATPREDI" : "DATVEHIC",
                      property ? "DATPREDX" : "DATVEHIX",
                      property ? "Matricula" : "Placa",
                      cp1252(property ? "Seleccione Predio" : "Seleccione Vehículo"),
                      cp1252(property ? "Predios" : "Vehículos"),
                      {}};
  p.columns = {
      {cp1252(property ? "Matrícula" : "Placa"), [&rt, key] { return textOf(forms::fieldByName(rt, key)); },
       kit::Align::Left, 110},
      {"Propietario", [&rt, alias] { return declarants::poneNombre(rt, alias); }, kit::Align::Left, 415},
  };
  return forms::pickFromGrid(rt, p);
}

void registerTaxForms(xb::Runtime& rt) {
  forms::registerForm(rt, form7Definition());
  forms::registerForm(rt, form8Definition());
  xb::FunctionRegistry& r = rt.functions();
  r.add("SELEDECLA2", [](xb::Runtime& rt, xb::Args&) { return Value::logical(pickRecord(rt, Subject::Property)); });
  r.add("SELEDECLA3", [](xb::Runtime& rt, xb::Args&) { return Value::logical(pickRecord(rt, Subject::Vehicle)); });
  r.add("PUTSMVDLXANIO", [](xb::Runtime& rt, xb::Args&) {
    return Value::number(dailyMinimumWage(textVariable(rt, "MANIOFORM8")), 0, 2);
  });
  for (const TaxForm* f : {&propertyForm(), &vehicleForm()}) {
    r.add(f->number == 7 ? "HACEDLGVOLPRED" : "HACEDLGVOLVEH", [f](xb::Runtime& rt, xb::Args&) {
      if (FormWindow* w = forms::openFormWindow(rt, f->number)) chooseContribution(*w, *f);
      return Value();
    });
  }
}

}  // namespace propveh
