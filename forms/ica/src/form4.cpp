// Form 4, the industry-and-commerce tax return: a folder whose first page
// chooses the return (use option, current-year or previous-year return,
// period, year) and whose second holds the establishments, the four
// activities with their taxable bases and the 21 rows.
#include <memory>

#include "gui/services.h"
#include "gui/sbutton.h"
#include "gui/text.h"
#include "gui/xbase_bridge.h"
#include "ica/form4_rules.h"
#include "ica/ica.h"
#include "ica_screen.h"
#include "engine/runtime_access.h"
#include "xb/registry.h"
#include "host/codepage.h"
#include "xb/vars.h"
#include "base/notice.h"
#include "engine/contribution.h"
#include "engine/year_field.h"

namespace forms {

using ica::Screen;
using xb::Value;

namespace {

// The variable names under which startSession publishes the four bases and the four activity
// codes, in activity order (index 0 is the principal activity).
const char* const kBases[] = {"MBAS_GRAV01", "MBAS_GRAV02", "MBAS_GRAV03", "MBAS_GRAV04"};
const char* const kCodes[] = {"MCOD_ACTI01", "MCOD_ACTI02", "MCOD_ACTI03", "MCOD_ACTI04"};

using ica::fieldsOf;
using ica::IcaFields;

// atoi yields 0 for a blank or non-numeric ANIOFISCIV, so the year lists and the RS year then
// start from 0.
int fiscalYear(xb::Runtime& rt) { return std::atoi(textVariable(rt, "ANIOFISCIV").c_str()); }

// The four bases as doubles, in the order form4AfterBases and form4AfterImport add them into row
// 1.
TaxableBases basesOf(const FormSession& s) {
  const IcaFields& f = fieldsOf(s);
  return {f.bases[0], f.bases[1], f.bases[2], f.bases[3]};
}

// True only when item 1 of the choices array holds 2, because form 4's setup allows return types;
// any other value is RC.
bool isRs(const FormSession& s) { return ica::currentChoice(s, *ica::screenOf(s.rt()).setup).type == "RS"; }

// The principal activity as stored: its four digits, a hyphen, its fifth.
std::string principalActivity(xb::Runtime& rt) {
  // resize pads a short or empty MACTECO with blanks and cuts a longer one, so the result always
  // has the shape "dddd-d": "47111" becomes "4711-1", and an empty code becomes four blanks, a
  // hyphen and a blank.
  std::string a = textVariable(rt, "MACTECO");
  a.resize(5, ' ');
  return a.substr(0, 4) + "-" + a.substr(4, 1);
}

// The stored fields of a form 4 return: the common ones from headerStart, then the form's own.
// Each entry gives the value a save writes, and those given a load also say how a loaded record
// fills the session.
std::vector<HeaderField> header() {
  auto constant = [](std::string field, const char* v) {
    return HeaderField{std::move(field), [v](const FormSession&) { return Value::text(v); }};
  };
  std::vector<HeaderField> h = ica::headerStart();
  // PER, TIP_DECL and ANIO_ANTRS follow the return type: an RS return stores period "07", type
  // "RS" and its year as the previous year, while an RC return stores the chosen period code, "RC"
  // and an empty text. COD_ACTI01 is computed from MACTECO, not edited on the form.
  const std::vector<HeaderField> more = {
      {"PER", [](const FormSession& s) { return Value::text(isRs(s) ? std::string("07") : ica::chosenPeriod(s)); }},
      {"TIP_DECL", [](const FormSession& s) { return Value::text(isRs(s) ? "RS" : "RC"); }},
      {"ANIO_ANTRS",
       [](const FormSession& s) { return Value::text(isRs(s) ? fieldsOf(s).previousYear : std::string()); }},
      constant("OPCION", "DI"),
      saved("TP_ACT", &IcaFields::actType),
      saved("NUM_ACT", &IcaFields::actNumber),
      saved("FEC_ACT", &IcaFields::actDate),
      saved("COD_SAN", &IcaFields::sanctionCode),
      {"COD_ACTI01", [](const FormSession& s) { return Value::text(principalActivity(s.rt())); }},
  };
  h.insert(h.end(), more.begin(), more.end());
  // The bases and the secondary activities, each pair by its number.
  for (int i = 0; i < 4; ++i) {
    // A single leading "0" is enough because i + 1 is at most 4, giving "01" .. "04" as the field
    // names need.
    const std::string n = "0" + std::to_string(i + 1);
    // Activity 1 is stored as COD_ACTI01 above and computed, so only activities 2 to 4 get a field
    // with a load.
    if (i > 0) {
      HeaderField code{"COD_ACTI" + n, [i](const FormSession& s) { return Value::text(fieldsOf(s).activities[i]); }};
      code.load = [i](FormSession& s, const Value& v) { fromValue(fieldsOf(s).activities[i], v); };
      h.push_back(std::move(code));
    }
    HeaderField base{"BAS_GRAV" + n, [i](const FormSession& s) { return toValue(fieldsOf(s).bases[i]); }};
    base.load = [i](FormSession& s, const Value& v) { fromValue(fieldsOf(s).bases[i], v); };
    h.push_back(std::move(base));
  }
  h.push_back(saved("NUM_ESTB", &IcaFields::establishments));
  h.push_back(saved("LPAG_VOL", &IcaFields::voluntaryPayment));
  h.push_back(saved("NUM_PROY", &IcaFields::projectNumber));
  h.push_back(saved("USO_DECL", &IcaFields::use, false));
  return h;
}

// Run by reload when no stored return matches the new choice: resets the header fields to blanks
// of their stored widths and the numbers to empty. Activity 1 is not touched, since it is shown
// and stored from MACTECO.
void clearMissing(FormSession& s) {
  IcaFields& f = fieldsOf(s);
  s.common.sticker = std::string(20, ' ');
  f.sanctionCode = std::string(2, ' ');
  f.actType = std::string(2, ' ');
  f.actNumber = std::string(10, ' ');
  f.actDate = Date{};
  f.establishments = Number{};
  f.correction = false;
  for (Number& base : f.bases) base = Number{};
  for (int i = 1; i < 4; ++i) f.activities[i] = std::string(6, ' ');
}

// Asked by changesPending only when no return is loaded. An activity code counts only when it
// holds something besides blanks and hyphens, so the empty "    - " mask does not make the header
// entered.
bool headerEntered(const FormSession& s) {
  const IcaFields& f = fieldsOf(s);
  if (f.establishments != 0) return true;
  for (const Number& base : f.bases)
    if (base != 0) return true;
  for (int i = 1; i < 4; ++i)
    if (f.activities[i].find_first_not_of(" -") != std::string::npos) return true;
  return false;
}

// Form 4 enables the RC/RS type choice (true), recomputes row 20 after every load through
// form4AfterLoad, and gives the grid the picture whose largest value sizes the value column.
const ica::IcaSetup kSetup{
    4, "CANIOFORM4", true, form4Row, form4DarkerCodes, form4AfterLoad, clearMissing, headerEntered, kForm4RowPicture};

void startSession(FormSession& s) {
  const std::string year = textVariable(s.rt(), "ANIOFISCIV");
  IcaFields& f = ica::startIcaSession(s, kSetup, year);
  // Item 1 of the choices array starts at 1, which currentChoice reads as RC; 2 would mean RS.
  f.choices.items()[0] = Value::integer(1);
  // Both previous years start as four blanks, the stored width, because a session opens on an RC
  // return.
  f.previousYear = std::string(4, ' ');
  f.previousYearDa = std::string(4, ' ');
  // The print script's ALOSCMP has room for 58 values.
  s.loadedSlots = 58;
  s.publish("MTIPCONT", f.contributorType);
  s.publish("MCLADECL", f.declarantClass);
  s.publish("MELTIPDEC", f.declarationKind);
  s.publish("MNUM_ESTB", f.establishments);
  for (int i = 0; i < 4; ++i) {
    s.publish(kCodes[i], f.activities[i]);
    s.publish(kBases[i], f.bases[i]);
  }
  s.publish("MPRCTRANS", f.transfer);
  s.publish("MACTECON", f.activityCode);
}

// The grid is absent until buildGrid has run, so the refresh is skipped before then.
void refreshGrid(FormWindow& w) {
  if (w.grid()) w.grid()->Refresh();
}

// The contribution's "S"/"N", chosen in a small dialog from row 18; closed
// without a choice, row 18 stays. Rows 20 and 21 follow row 18 in either case.
void chooseContribution(FormWindow& w) {
  // An empty optional means the dialog closed without a choice: row 18 keeps its value, but rows
  // 20 and 21 are still recomputed from it.
  const std::optional<bool> yes = askContribution(w);
  Lines r = w.values();
  form4SetContribution(r, yes ? *yes : form4Contributes(r));
  w.setValues(r);
  refreshGrid(w);
}

// Screen is one per runtime and shared with form 5, so it is reset before the new controls are
// stored. s.loaded records the choice the session starts with, which choiceChanged compares
// against.
void buildPages(FormWindow& w) {
  xb::Runtime& rt = w.rt();
  Screen& s = ica::screenOf(rt);
  s = Screen{};
  s.setup = &kSetup;
  s.loaded = ica::currentChoice(w.session(), kSetup);
  IcaFields& f = fieldsOf(w.session());
  auto* folder =
      new kit::TFolder(w.dialog(), 200, {host::cp1252("Datos &Generales"), host::cp1252("&Valores Formulario")},
                       {"DLG_FOLD_FORM4_1", "DLG_FOLD_FORM4_2"});
  s.folder = folder;
  kit::TDialog* p1 = folder->aDialogs().at(0);
  kit::TDialog* p2 = folder->aDialogs().at(1);
  s.page1 = p1;
  s.page2 = p2;
  for (kit::TDialog* p : {p1, p2}) p->SetColor(kit::nRGB(0, 0, 0), kit::nRGB(255, 255, 255));

  // Page 1: the choice of the return, the representative and the signer.
  auto* use = new kit::TRadMenu(p1, {250, 251, 252}, bind(f.use));
  use->bChange = [&w](kit::Control&) { ica::choiceChanged(w); };
  // The type radio menu reads and writes item 1 of the choices array directly, and does nothing
  // while choices is not an array.
  kit::Binding type{[&f] { return f.choices.isArray() ? kit::fromXb(f.choices.items()[0]) : kit::Value(); },
                    [&f](const kit::Value& v) {
                      if (f.choices.isArray()) f.choices.items()[0] = kit::toXb(v);
                    }};
  auto* types = new kit::TRadMenu(p1, {210, 211}, type);
  // Runs after the binding has written the new type, so isRs already sees it. With fiscal year
  // 2024, RS sets year and previous year to "2023" and period to "07"; RC sets year "2024", blanks
  // the previous year and puts the period back to item 0 (no period chosen).
  types->bChange = [&w, &rt, &f](kit::Control&) {
    // A previous-year return stands under period "07" of the year before.
    const int fiscal = fiscalYear(rt);
    const bool rs = isRs(w.session());
    const std::string year = std::to_string(rs ? fiscal - 1 : fiscal);
    f.year = year;
    f.previousYear = rs ? year : std::string(4, ' ');
    f.period = rs ? std::string("07") : ica::periodItems().front();
    ica::choiceChanged(w);
  };
  auto* period = new kit::TComboBox(p1, 209, bind(f.period), ica::periodItems());
  period->bChange = [&w](kit::Control&) { ica::choiceChanged(w); };
  // bValid always returns true: the field never holds the focus, because yearLeft itself decides
  // the year kept and the picker it may show.
  auto* year = ica::pageField(p1, 93, bind(f.year), "@ 9999");
  year->bValid = [&w, &rt, &f](kit::Control& c) {
    ica::yearLeft(w, c, f.year, yearList(fiscalYear(rt), 10));
    return true;
  };
  // For an RS return the year list starts one year before the fiscal year; yearLeft writes the
  // kept year into f.year too, since an RS return is stored under that year.
  auto* previous = ica::pageField(p1, 240, bind(f.previousYear), "@ 9999");
  previous->bValid = [&w, &rt, &f](kit::Control& c) {
    ica::yearLeft(w, c, f.previousYear, yearList(fiscalYear(rt) - 1, 11));
    return true;
  };
  s.controls = {use, types, period, year, previous};
  // Ids below 225 (address, telephone, city) are not shown on page 1; ids 225 and up appear there
  // as read-only texts. form4Definition drops those ids from headerValues for that reason.
  for (auto& [id, fn] : ica::declarantBlocks())
    if (id >= 225) s.controls.push_back(ica::pageValue(p1, id, fn, w.session()));

  // Page 2: establishments and activities; their bases make row 1.
  s.controls.push_back(ica::pageField(p2, 203, bind(f.establishments), "@K 999"));
  s.controls.push_back(ica::pageValue(
      p2, 204, [](const FormSession& s) { return Value::text(principalActivity(s.rt())); }, w.session()));
  const int baseIds[] = {205, 207, 209, 211};
  for (int i = 0; i < 4; ++i) {
    auto* base = ica::pageField(p2, baseIds[i], bind(f.bases[i]), "@ 999,999,999,999,999");
    // A digit past the field's fifteen is refused; the user is told once a visit.
    auto told = std::make_shared<bool>(false);
    base->bGotFocus = [told](kit::Control&) { *told = false; };
    base->bRefused = [told](char c) {
      if (*told || c < '0' || c > '9') return;
      *told = true;
      kit::MsgStop(host::cp1252("La base gravable admite hasta 15 dígitos."), base::noticeTitle());
    };
    // Bases that would make a row larger than the return stores stay in
    // their field until corrected. Only the field typed into is asked: the
    // others (the focus passes them on its way back) keep the rows as they are.
    base->bValid = [&w, base](kit::Control&) {
      // Fields the focus merely passes through are not changed, so they neither recompute nor
      // block.
      if (!base->lChanged()) return true;
      const Lines before = w.values();
      Lines r = before;
      form4AfterBases(r, basesOf(w.session()));
      // lineNotStored returns 0 when every row fits; otherwise the row that would not fit. The
      // screen then keeps the rows as they were before the edit.
      if (const int row = lineNotStored(before, r)) {
        kit::MsgStop(
            lineNotStoredNotice(w, row, r[static_cast<std::size_t>(row)], host::cp1252("Con estas bases gravables"),
                                host::cp1252("Corrija la base gravable.")),
            base::noticeTitle());
        return false;
      }
      w.setValues(r);
      refreshGrid(w);
      return true;
    };
    s.controls.push_back(base);
  }
  // Activities 2 to 4 sit at ids 206, 208 and 210, between the base fields 205, 207, 209 and 211.
  for (int i = 0; i < 3; ++i) {
    std::string& activity = f.activities[i + 1];
    auto* code = ica::pageField(p2, 206 + 2 * i, bind(activity), "####-#");
    code->bValid = [&activity](kit::Control&) {
      // Accepts a blank field or exactly "dddd-d" with trailing blanks ignored; otherwise the
      // focus stays in the field.
      if (form4ActivityCodeValid(activity)) return true;
      kit::MsgStop(host::cp1252("El código de actividad económica lleva cuatro dígitos, un guion y un dígito "
                                "(por ejemplo 4711-1)."),
                   base::noticeTitle());
      return false;
    };
    s.controls.push_back(code);
  }

  // Turning the page reloads only when the choice changed meanwhile.
  folder->bPageChange = [&w](int) { ica::choiceChanged(w); };
}

// shapeLineList with true appends each line's row number to its array. Enter on the choice row
// opens the contribution dialog; other keys and rows are left to the grid.
void buildGrid(FormWindow& w) {
  ica::shapeLineList(w, true);
  kit::TSBrowse* grid = ica::buildRowGrid(w, ica::screenOf(w.rt()).page2);
  grid->bKeyDown = [&w, grid](int key, int) {
    if (key == kit::VK_RETURN && grid->nAt() == form4ChoiceRow()) chooseContribution(w);
  };
}

}  // namespace

// Built once, on the first call, from the shared ICA definition, then given form 4's hooks.
const FormDefinition& form4Definition() {
  static const FormDefinition def = [] {
    FormDefinition d = ica::icaDefinition(kSetup);
    d.startSession = startSession;
    d.header = header();
    // The new and old values the engine passes are not needed: form4AfterEdit works from the row
    // and the values already in r.
    d.afterEdit = [](FormSession&, Lines& r, int row, double, double) { form4AfterEdit(r, row); };
    d.afterImport = [](FormSession& s, Lines& r) { form4AfterImport(r, basesOf(s)); };
    // An RS return always has period "07", so only RC returns can lack a period.
    d.missingItems = [](const FormSession& s) { return isRs(s) ? std::vector<std::string>{} : ica::periodMissing(s); };
    for (int id = 225; id <= 232; ++id) d.headerValues.erase(id);
    d.buildHeader = buildPages;
    d.buildGrid = buildGrid;
    d.init = [](FormWindow& w) {
      Screen& s = ica::screenOf(w.rt());
      // A session opens on an RC return, so the RS-only controls 140 and 240 start hidden;
      // refreshAll toggles them afterwards.
      for (int id : {140, 240})
        if (QWidget* it = s.page1->item(id)) it->setVisible(false);
    };
    return d;
  }();
  return def;
}

}  // namespace forms
