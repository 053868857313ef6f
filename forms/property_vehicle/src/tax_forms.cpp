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
#include "forms/registry.h"
#include "engine/form_data.h"
#include "engine/picker.h"
#include "engine/runtime_access.h"
#include "xb/tables.h"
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
#include "engine/contribution.h"
#include "engine/year_field.h"
#include "property_vehicle/form_rules.h"
#include "property_vehicle/records.h"
#include "xb/areas.h"
#include "xb/lib_areas.h"
#include "xb/registry.h"
#include "xb/vars.h"
#include "host/blanks.h"
#include "engine/pending_changes.h"

namespace propveh {

namespace {

using forms::bind;
using forms::call;
using forms::CommonFields;
using forms::Date;
using forms::FormDefinition;
using forms::FormSession;
using forms::FormWindow;
using forms::HeaderField;
using forms::Number;
using forms::saved;
using forms::textOf;
using forms::textVariable;
using host::cp1252;
using xb::Value;

constexpr int kNewestYear = 2011;
constexpr int kYears = 10;

// The header fields the two forms add to the engine's, as their print
// scripts know them.
struct TaxFields {
  std::string year;               // the form year: MANIOFORM7, MANIOFORM8
  xb::Value avar;                 // AVAR: element 1 the year the form opened with
  xb::Value controls;             // OAGET
  std::string subject;            // MMMATINMOB, MMPLACA: the registration number or plate, trimmed
  Number rates[3];                // the rate fields of the form (RateField::variable)
  Number use = Number{1};         // MUSO_DECL
  std::string returnType = "RC";  // MTIP_DECL
  std::string option = "DI";      // MOPCION
  bool correction = false;        // MLCORR
  std::string withholdingSticker = std::string(20, ' ');  // MNUMADHESP
  std::string actType = std::string(2, ' ');              // MTP_ACT
  std::string actNumber = std::string(15, ' ');           // MNUM_ACT
  Date actDate;                                           // MFEC_ACT
  bool voluntaryPayment = false;                          // MLPAG_VOL
  std::string projectNumber = std::string(2, ' ');        // MNUM_PROY
  std::string sanctionCode = std::string(2, ' ');         // MCOD_SAN
  std::string contributorType = std::string(2, ' ');      // MTIPCONT
  std::string declarantClass = std::string(2, ' ');       // MCLADECL
  std::string declarationKind = std::string(2, ' ');      // MELTIPDEC
  Number establishments;                                  // MNUM_ESTB
  bool transfer = false;                                  // MPRCTRANS
  std::string previousYear;                               // MANIO_ANTRS
  std::string previousYearDa;                             // MANIO_ANTDA
  std::string activityCode = std::string(4, ' ');         // MACTECON
};
TaxFields& fieldsOf(FormSession& s) { return s.own<TaxFields>(); }
const TaxFields& fieldsOf(const FormSession& s) { return s.own<TaxFields>(); }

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
  const char* yearVar;     // the form year's published name, "MANIOFORM7"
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

// --- the return -----------------------------------------------------------------------

// Moves the return table (current) onto the first return of the subject
// for the form year and use option (0: any); at end of file when there is
// none, so that a save appends. The index leads to the first key starting
// with the subject; only a whole match counts.
bool findReturn(const FormSession& s, const TaxForm& f, int use) {
  xb::Runtime& rt = s.rt();
  const ReturnKey key{host::trimmed(textVariable(rt, f.subjectVar)), fieldsOf(s).year, use};
  if (!key.subject.empty()) {
    // A soft seek: the first key not below the subject.
    xb::seekKey(rt, dbf::KeyValue::character(key.subject), true);
    while (!xb::atEof(rt)) {
      const std::string stored = textOf(forms::fieldByName(rt, keyField(f)));
      if (stored.compare(0, key.subject.size(), key.subject) != 0) break;
      const Value storedUse = forms::fieldByName(rt, "USO_DECL");
      if (returnMatches(key, stored, textOf(forms::fieldByName(rt, "ANIO")),
                        storedUse.isNumber() ? storedUse.asNumber() : 0))
        return true;
      xb::skipRecords(rt);
    }
  }
  xb::goPastEnd(rt);
  return false;
}

// Every header field the save writes that the form does not choose itself
// is loaded from the stored return and written back as it was, so a second
// save keeps what the first stored. A blank return type or option stands
// for the form's only one, a stored use option 0 for option 1.
std::vector<HeaderField> header(const TaxForm& f) {
  auto blankIs = [](const char* start) {
    return [start](const Value& stored) { return host::trimmed(textOf(stored)).empty() ? Value::text(start) : stored; };
  };
  HeaderField type = saved("TIP_DECL", &TaxFields::returnType);
  type.asLoaded = blankIs("RC");
  HeaderField option = saved("OPCION", &TaxFields::option);
  option.asLoaded = blankIs("DI");
  HeaderField use = saved("USO_DECL", &TaxFields::use);
  use.asLoaded = [](const Value& stored) {
    return Value::integer(useOption(stored.isNumber() ? stored.asNumber() : 0));
  };
  std::vector<HeaderField> h = {
      forms::fromEditVariable(keyField(f), f.subjectVar),
      saved("ANIO", &TaxFields::year, false),
      type,
      option,
      saved("LCORR", &TaxFields::correction),
      saved("AUTOADH", &CommonFields::sticker, true, true),
      saved("AUTOADHSP", &TaxFields::withholdingSticker, true, true),
      saved("TP_ACT", &TaxFields::actType),
      saved("NUM_ACT", &TaxFields::actNumber),
      saved("FEC_ACT", &TaxFields::actDate),
      saved("LPAG_VOL", &TaxFields::voluntaryPayment),
  };
  if (f.number == 8) h.push_back(use);
  h.push_back(saved("NUM_PROY", &TaxFields::projectNumber));
  for (std::size_t i = 0; i < f.rates.size(); ++i) {
    HeaderField rate{f.rates[i].field, [i](const FormSession& s) { return forms::toValue(fieldsOf(s).rates[i]); }};
    rate.load = [i](FormSession& s, const Value& v) { forms::fromValue(fieldsOf(s).rates[i], v); };
    h.push_back(std::move(rate));
  }
  if (f.number == 7) h.push_back(use);
  return h;
}

// A return not stored yet starts the fields the form carries from a stored
// return to the next save without a control of its own, and the rates, anew.
void clearMissing(FormSession& s) {
  TaxFields& f = fieldsOf(s);
  const TaxFields blank;
  f.returnType = blank.returnType;
  f.option = blank.option;
  f.correction = blank.correction;
  s.common.sticker = CommonFields{}.sticker;
  f.withholdingSticker = blank.withholdingSticker;
  f.actType = blank.actType;
  f.actNumber = blank.actNumber;
  f.actDate = blank.actDate;
  f.voluntaryPayment = blank.voluntaryPayment;
  f.projectNumber = blank.projectNumber;
  f.sanctionCode = blank.sanctionCode;
  for (Number& rate : f.rates) rate = Number{0};
}

void recompute(const FormSession& s, const TaxForm& f, Lines& r, Edit e) {
  const TaxFields& t = fieldsOf(s);
  const bool contribution = r[static_cast<std::size_t>(choiceRow(f.number))] != 0;
  if (f.number == 7)
    form7Recompute(r, {t.rates[0], t.rates[1], t.rates[2]}, contribution, e);
  else
    form8Recompute(r, t.rates[0], dailyMinimumWage(t.year), contribution, e);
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

// Puts the year and use option the screen was loaded for back into the
// form's fields.
void putLoaded(FormSession& s, const Loaded& loaded) {
  fieldsOf(s).year = loaded.year;
  fieldsOf(s).use = Number{static_cast<double>(loaded.use)};
}

// Changes not saved: against the return loaded, or, with none stored,
// any row or rate entered. The return table is left on the loaded return
// (at end of file when there is none), where a save writes.
bool changesPending(FormWindow& w, const TaxForm& f, const Loaded& loaded) {
  xb::Runtime& rt = w.rt();
  {
    xb::KeepArea keep(rt);
    xb::selectByAlias(rt, w.constants().dataAlias);
    if (findReturn(w.session(), f, loaded.use)) return forms::formChanged(w);
  }
  const Lines r = w.values();
  for (std::size_t i = 1; i < r.size(); ++i)
    if (r[i] != 0) return true;
  for (std::size_t i = 0; i < f.rates.size(); ++i)
    if (fieldsOf(w.session()).rates[i] != 0) return true;
  return false;
}

// CAMBIAPERIODOn: the return of the form year and the use option chosen,
// or zeros; what was typed and not saved is replaced.
void reload(FormWindow& w, const TaxForm& f, Loaded& loaded) {
  xb::Runtime& rt = w.rt();
  TaxFields& t = fieldsOf(w.session());
  {
    xb::KeepArea keep(rt);
    xb::selectByAlias(rt, w.constants().dataAlias);
    const int use = static_cast<int>(t.use);
    Lines r = emptyRows(f.number);
    if (findReturn(w.session(), f, use)) {
      forms::loadHeader(w.session(), w.definition().header);
      r = forms::readStoredValues(rt, w.constants());
    } else {
      clearMissing(w.session());
    }
    w.setValues(r);
  }
  loaded.year = t.year;
  loaded.use = static_cast<int>(t.use);
  refreshAll(w, loaded);
}

// After a change of year or use option: reloads when the choice really
// changed. Pending changes belong to the return loaded: the user is asked
// first, and they are saved under its choice ("Cancelar" puts it back).
void choiceChanged(FormWindow& w, const TaxForm& f, Loaded& loaded) {
  TaxFields& t = fieldsOf(w.session());
  const std::string year = t.year;
  const int use = static_cast<int>(t.use);
  if (year == loaded.year && use == loaded.use) return;
  putLoaded(w.session(), loaded);
  if (changesPending(w, f, loaded) && !forms::pendingChangesSettled(w)) {
    refreshAll(w, loaded);
    return;
  }
  t.year = year;
  t.use = Number{static_cast<double>(use)};
  reload(w, f, loaded);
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
  s = host::trimmed(s);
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
    recompute(w.session(), f, r, {static_cast<int>(g->nAt()), typed});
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

// An edit variable of the owner's or the subject's record.
Value recordValue(const FormSession& s, const char* name) {
  Value* v = s.rt().findVariable(name);
  return v ? *v : Value();
}

// The owner's and signer's blocks, with the document numbers grouped.
std::map<int, std::function<Value(const FormSession&)>> ownerBlocks() {
  auto var = [](const char* name) { return [name](const FormSession& s) { return recordValue(s, name); }; };
  auto document = [](const char* name) {
    return [name](const FormSession& s) {
      Value v = recordValue(s, name);
      return v.isNumber() && v.asNumber() != 0 ? v : Value::text("");
    };
  };
  return {{225, document("MDOC_NUM")},  {226, var("MDIGV")}, {227, var("MNOMBREFORM")},
          {228, document("MDOC_NUMF")}, {229, var("MDIGV")}, {230, var("MNOMBRE_F")}};
}

std::map<int, std::function<Value(const FormSession&)>> subjectBlocks(const TaxForm& f) {
  auto var = [](const char* name) { return [name](const FormSession& s) { return recordValue(s, name); }; };
  std::map<int, std::function<Value(const FormSession&)>> b = ownerBlocks();
  b[201] = [](const FormSession& s) { return Value::text(fieldsOf(s).year); };
  if (f.number == 7) {
    b[202] = [](const FormSession& s) {
      return Value::text(textVariable(s.rt(), "MCHIP1") + " " + textVariable(s.rt(), "MCHIP2"));
    };
    b[203] = var("MMATINM");
    b[204] = var("MCEDCAT");
    b[233] = var("MESTRT");
    b[205] = [](const FormSession& s) { return Value::text(textVariable(s.rt(), "MDIRECC").substr(0, 55)); };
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
  TaxFields& t = fieldsOf(w.session());
  *loaded = Loaded{t.year, static_cast<int>(t.use), {}};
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
        loaded->controls.push_back(w.value(id, [&w, fn = it->second] { return fn(w.session()); }));
    }

  auto* use = new kit::TRadMenu(w.dialog(), {250, 251, 252}, bind(t.use));
  use->bChange = [&w, &f, loaded](kit::Control&) { choiceChanged(w, f, *loaded); };
  loaded->controls.push_back(use);

  kit::Control* year = w.field(240, bind(t.year), "@ 9999", 141);
  year->bValid = [&w, &f, loaded, &t](kit::Control& c) {
    const std::vector<std::string> years = forms::yearList(kNewestYear, kYears);
    const std::string chosen = forms::yearOnLeaving(years, host::trimmed(c.GetText()), loaded->year, [&] {
      return forms::pickYear(years, loaded->year, nullptr, std::nullopt);
    });
    t.year = chosen;
    choiceChanged(w, f, *loaded);
    c.Refresh();
    return true;
  };
  loaded->controls.push_back(year);

  for (std::size_t i = 0; i < f.rates.size(); ++i) {
    const RateField& r = f.rates[i];
    kit::Control* rate = w.field(r.id, bind(t.rates[i]), r.picture, r.caption);
    rate->bValid = [&w, &f](kit::Control&) {
      Lines rows = w.values();
      recompute(w.session(), f, rows, Edit{});
      w.setValues(rows);
      if (w.grid()) w.grid()->Refresh();
      return true;
    };
    loaded->controls.push_back(rate);
  }
}

void startSession(FormSession& s, const TaxForm& f) {
  const std::string year = textVariable(s.rt(), "ANIOFISCIV");
  TaxFields& t = s.own(TaxFields{});
  t.year = year;
  t.avar = Value::newArray(10);
  t.avar.items()[0] = Value::text(year);
  t.controls = Value::newArray(30);
  const int fiscal = std::atoi(year.c_str());
  t.previousYear = t.previousYearDa = std::to_string(fiscal - 1);
  s.publish(f.yearVar, t.year);
  s.publish("AVAR", t.avar);
  s.publish("OAGET", t.controls);
  s.publish(f.number == 7 ? "MMMATINMOB" : "MMPLACA", t.subject);
  for (std::size_t i = 0; i < f.rates.size(); ++i) s.publish(f.rates[i].variable, t.rates[i]);
  s.publish("MUSO_DECL", t.use);
  s.publish("MTIP_DECL", t.returnType);
  s.publish("MOPCION", t.option);
  s.publish("MLCORR", t.correction);
  s.publish("MNUMADHESP", t.withholdingSticker);
  s.publish("MTP_ACT", t.actType);
  s.publish("MNUM_ACT", t.actNumber);
  s.publish("MFEC_ACT", t.actDate);
  s.publish("MLPAG_VOL", t.voluntaryPayment);
  s.publish("MNUM_PROY", t.projectNumber);
  s.publish("MCOD_SAN", t.sanctionCode);
  s.publish("MTIPCONT", t.contributorType);
  s.publish("MCLADECL", t.declarantClass);
  s.publish("MELTIPDEC", t.declarationKind);
  s.publish("MNUM_ESTB", t.establishments);
  s.publish("MPRCTRANS", t.transfer);
  s.publish("MANIO_ANTRS", t.previousYear);
  s.publish("MANIO_ANTDA", t.previousYearDa);
  s.publish("MACTECON", t.activityCode);
}

FormDefinition definition(const TaxForm& f) {
  FormDefinition d;
  d.constants = &forms::formConstants(f.number);
  d.startSession = [&f](FormSession& s) { startSession(s, f); };
  d.header = header(f);
  d.findRecord = [&f](FormSession& s) {
    xb::Runtime& rt = s.rt();
    fieldsOf(s).subject = host::trimmed(textVariable(rt, f.subjectVar));
    // The vehicle record's class code shows, and prints, as its text.
    if (f.number == 8) rt.assign("MCLASE", Value::text(classText(textVariable(rt, "MCLASE"))));
    s.common.name = host::trimmed(textVariable(rt, "MNOMBREFORM"));
    if (!findReturn(s, f, 0)) return false;
    forms::loadHeader(s, header(f));
    return true;
  };
  d.pick = [&f](xb::Runtime& rt) { return pickRecord(rt, f.subject); };
  d.afterEdit = [&f](FormSession& s, forms::Lines& r, int row, double nNew, double) {
    recompute(s, f, r, {row, nNew});
  };
  d.missingItems = [](const FormSession&) { return std::vector<std::string>{}; };
  // Nothing entered (every row 0, "N" on row 11): the form closes at once.
  d.closesAtOnce = [](const FormSession&, const forms::Lines& r) {
    for (std::size_t i = 1; i < r.size(); ++i)
      if (r[i] != 0) return false;
    return true;
  };
  auto loaded = std::make_shared<Loaded>();
  d.buildHeader = [&f, loaded](FormWindow& w) { buildHeader(w, f, loaded); };
  // The save writes under the year and use option the screen was loaded
  // for, even when a year typed and not yet left says otherwise (the bar's
  // buttons leave the field first; a script's GUARDAFORMn does not), and
  // finds that return again, so two workstations saving the same new return
  // keep one record.
  d.findForSave = [&f, loaded](FormSession& s) {
    putLoaded(s, *loaded);
    if (FormWindow* w = forms::openFormWindow(s.rt(), f.number)) refreshAll(*w, *loaded);
    findReturn(s, f, loaded->use);
  };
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
