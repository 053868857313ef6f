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

namespace forms {

using ica::Screen;
using xb::Value;

namespace {

const char* const kBases[] = {"MBAS_GRAV01", "MBAS_GRAV02", "MBAS_GRAV03", "MBAS_GRAV04"};
const char* const kCodes[] = {"MCOD_ACTI02", "MCOD_ACTI03", "MCOD_ACTI04"};

int fiscalYear(xb::Runtime& rt) { return std::atoi(textVariable(rt, "ANIOFISCIV").c_str()); }

double number(xb::Runtime& rt, const char* name) {
  Value* v = rt.findVariable(name);
  return v && v->isNumber() ? v->asNumber() : 0;
}

TaxableBases basesOf(xb::Runtime& rt) {
  return {number(rt, kBases[0]), number(rt, kBases[1]), number(rt, kBases[2]), number(rt, kBases[3])};
}

bool isRs(xb::Runtime& rt) { return ica::currentChoice(rt, *ica::screenOf(rt).setup).type == "RS"; }

// The principal activity as stored: its four digits, a hyphen, its fifth.
std::string principalActivity(xb::Runtime& rt) {
  std::string a = textVariable(rt, "MACTECO");
  a.resize(5, ' ');
  return a.substr(0, 4) + "-" + a.substr(4, 1);
}

void declareVariables(xb::Runtime& rt) {
  const std::string year = textVariable(rt, "ANIOFISCIV");
  auto text = [&rt](const char* name, std::string v) { rt.declarePrivate(name, Value::text(std::move(v))); };
  text("CANIOFORM4", year);
  Value avar = Value::newArray(10);
  avar.items()[0] = Value::text(year);
  rt.declarePrivate("AVAR", avar);
  Value oaget = Value::newArray(30);
  oaget.items()[0] = Value::integer(1);
  oaget.items()[2] = Value::integer(1);
  rt.declarePrivate("OAGET", oaget);
  rt.declarePrivate("ALOSCMP", Value::newArray(58));
  text("MPER", ica::periodItems().front());
  text("MTIP_DECL", "RC");
  text("MANIO_ANTRS", std::string(4, ' '));
  text("MANIO_ANTDA", std::string(4, ' '));
  text("MOPCION", "DI");
  rt.declarePrivate("MUSO_DECL", Value::integer(1));
  rt.declarePrivate("MFEC_ACT", Value::emptyDate());
  for (const char* two : {"MTP_ACT", "MCOD_SAN", "MNUM_PROY", "MTIPCONT", "MCLADECL", "MELTIPDEC"})
    text(two, std::string(2, ' '));
  text("MNUM_ACT", std::string(10, ' '));
  rt.declarePrivate("MNUM_ESTB", Value::integer(0));
  for (const char* code : {"MCOD_ACTI01", "MCOD_ACTI02", "MCOD_ACTI03", "MCOD_ACTI04"}) text(code, std::string(6, ' '));
  for (const char* base : kBases) rt.declarePrivate(base, Value::integer(0));
  for (const char* flag : {"MLPAG_VOL", "MLCORR", "MPRCTRANS"}) rt.declarePrivate(flag, Value::logical(false));
  text("MACTECON", std::string(4, ' '));
}

std::vector<HeaderField> header() {
  auto constant = [](std::string field, const char* v) {
    return HeaderField{std::move(field), [v](xb::Runtime&) { return Value::text(v); }, "", false};
  };
  std::vector<HeaderField> h = {
      fromVariable("ANIO", "CANIOFORM4", false),
      fromVariable("DOC_NUM", "MDOC_NUM", false),
      fromVariable("DIGV", "MDIGV", false),
      fromVariable("NOMBRE", "CMNOMBRE", false, true),
      HeaderField{"LCORR", [](xb::Runtime&) { return Value::logical(false); }, "MLCORR", false},
      fromVariable("AUTOADH", "MNUMADHE"),
      {"PER", [](xb::Runtime& rt) { return Value::text(isRs(rt) ? std::string("07") : ica::chosenPeriod(rt)); }, "",
       false},
      {"TIP_DECL", [](xb::Runtime& rt) { return Value::text(isRs(rt) ? "RS" : "RC"); }, "", false},
      {"ANIO_ANTRS",
       [](xb::Runtime& rt) { return Value::text(isRs(rt) ? textVariable(rt, "MANIO_ANTRS") : std::string()); }, "",
       false},
      constant("OPCION", "DI"),
      fromVariable("TP_ACT", "MTP_ACT"),
      fromVariable("NUM_ACT", "MNUM_ACT"),
      fromVariable("FEC_ACT", "MFEC_ACT"),
      fromVariable("COD_SAN", "MCOD_SAN"),
      {"COD_ACTI01", [](xb::Runtime& rt) { return Value::text(principalActivity(rt)); }, "", false},
      fromVariable("BAS_GRAV01", "MBAS_GRAV01"),
      fromVariable("COD_ACTI02", "MCOD_ACTI02"),
      fromVariable("BAS_GRAV02", "MBAS_GRAV02"),
      fromVariable("COD_ACTI03", "MCOD_ACTI03"),
      fromVariable("BAS_GRAV03", "MBAS_GRAV03"),
      fromVariable("COD_ACTI04", "MCOD_ACTI04"),
      fromVariable("BAS_GRAV04", "MBAS_GRAV04"),
      fromVariable("NUM_ESTB", "MNUM_ESTB"),
      fromVariable("LPAG_VOL", "MLPAG_VOL"),
      fromVariable("NUM_PROY", "MNUM_PROY"),
      fromVariable("USO_DECL", "MUSO_DECL", false),
  };
  return h;
}

void clearMissing(xb::Runtime& rt) {
  rt.assign("MNUMADHE", Value::text(std::string(20, ' ')));
  rt.assign("MCOD_SAN", Value::text(std::string(2, ' ')));
  rt.assign("MTP_ACT", Value::text(std::string(2, ' ')));
  rt.assign("MNUM_ACT", Value::text(std::string(10, ' ')));
  rt.assign("MFEC_ACT", Value::emptyDate());
  rt.assign("MNUM_ESTB", Value::integer(0));
  rt.assign("MLCORR", Value::logical(false));
  for (const char* base : kBases) rt.assign(base, Value::integer(0));
  for (const char* code : kCodes) rt.assign(code, Value::text(std::string(6, ' ')));
}

bool headerEntered(xb::Runtime& rt) {
  if (number(rt, "MNUM_ESTB") != 0) return true;
  for (const char* base : kBases)
    if (number(rt, base) != 0) return true;
  for (const char* code : kCodes)
    if (textVariable(rt, code).find_first_not_of(" -") != std::string::npos) return true;
  return false;
}

const ica::IcaSetup kSetup{
    4, "CANIOFORM4", true, form4Row, form4DarkerCodes, form4AfterLoad, clearMissing, headerEntered, kForm4RowPicture};

// A row the return could not store: which line, how much, and the most it holds.
std::string rowNotStoredNotice(int row, double value) {
  const std::string picture = "@E 9,999,999,999,999,999,999";
  auto grouped = [&picture](double v) { return kit::valueText(kit::Value(v), picture); };
  std::string amount = grouped(value), largest = grouped(kForm4LargestRow);
  for (std::string* t : {&amount, &largest}) t->erase(0, t->find_first_not_of(' '));
  const int line = form4Row(row).line;
  return host::cp1252("Con estas bases gravables el renglón ") + std::to_string(line) + host::cp1252(" sería ") +
         amount + host::cp1252(", más de lo que guarda la declaración (") + largest +
         host::cp1252(").\r\n\r\nCorrija la base gravable.");
}

void refreshGrid(FormWindow& w) {
  if (w.grid()) w.grid()->Refresh();
}

// The contribution's "S"/"N", chosen in a small dialog from row 18; closed
// without a choice, row 18 stays. Rows 20 and 21 follow row 18 in either case.
void chooseContribution(FormWindow& w) {
  const std::optional<bool> yes = askContribution(w);
  Lines r = w.values();
  form4SetContribution(r, yes ? *yes : form4Contributes(r));
  w.setValues(r);
  refreshGrid(w);
}

void buildPages(FormWindow& w) {
  xb::Runtime& rt = w.rt();
  Screen& s = ica::screenOf(rt);
  s = Screen{};
  s.setup = &kSetup;
  s.loaded = ica::currentChoice(rt, kSetup);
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
  auto* use = new kit::TRadMenu(p1, {250, 251, 252}, variableBinding(rt, "MUSO_DECL"));
  use->bChange = [&w](kit::Control&) { ica::choiceChanged(w); };
  kit::Binding type{[&rt] {
                      Value* a = rt.findVariable("OAGET");
                      return a && a->isArray() ? kit::fromXb(a->items()[0]) : kit::Value();
                    },
                    [&rt](const kit::Value& v) {
                      Value* a = rt.findVariable("OAGET");
                      if (a && a->isArray()) a->items()[0] = kit::toXb(v);
                    }};
  auto* types = new kit::TRadMenu(p1, {210, 211}, type);
  types->bChange = [&w, &rt](kit::Control&) {
    // A previous-year return stands under period "07" of the year before.
    const int fiscal = fiscalYear(rt);
    const bool rs = isRs(rt);
    const std::string year = std::to_string(rs ? fiscal - 1 : fiscal);
    rt.assign("CANIOFORM4", Value::text(year));
    rt.assign("MANIO_ANTRS", Value::text(rs ? year : std::string(4, ' ')));
    rt.assign("MPER", Value::text(rs ? std::string("07") : ica::periodItems().front()));
    ica::choiceChanged(w);
  };
  auto* period = new kit::TComboBox(p1, 209, variableBinding(rt, "MPER"), ica::periodItems());
  period->bChange = [&w](kit::Control&) { ica::choiceChanged(w); };
  auto* year = ica::pageField(p1, 93, rt, "CANIOFORM4", "@ 9999");
  year->bValid = [&w, &rt](kit::Control& c) {
    ica::yearLeft(w, c, "CANIOFORM4", ica::yearList(fiscalYear(rt), 10));
    return true;
  };
  auto* previous = ica::pageField(p1, 240, rt, "MANIO_ANTRS", "@ 9999");
  previous->bValid = [&w, &rt](kit::Control& c) {
    ica::yearLeft(w, c, "MANIO_ANTRS", ica::yearList(fiscalYear(rt) - 1, 11));
    return true;
  };
  s.controls = {use, types, period, year, previous};
  for (auto& [id, fn] : ica::declarantBlocks())
    if (id >= 225) s.controls.push_back(ica::pageValue(p1, id, fn, rt));

  // Page 2: establishments and activities; their bases make row 1.
  s.controls.push_back(ica::pageField(p2, 203, rt, "MNUM_ESTB", "@K 999"));
  s.controls.push_back(ica::pageValue(
      p2, 204, [](xb::Runtime& rt) { return Value::text(principalActivity(rt)); }, rt));
  const int baseIds[] = {205, 207, 209, 211};
  for (int i = 0; i < 4; ++i) {
    auto* base = ica::pageField(p2, baseIds[i], rt, kBases[i], "@ 999,999,999,999,999");
    // A digit past the field's fifteen is refused; the user is told once a visit.
    auto told = std::make_shared<bool>(false);
    base->bGotFocus = [told](kit::Control&) { *told = false; };
    base->bRefused = [told](char c) {
      if (*told || c < '0' || c > '9') return;
      *told = true;
      kit::MsgStop(host::cp1252("La base gravable admite hasta 15 dígitos."), host::cp1252("Atención....."));
    };
    // Bases that would make a row larger than the return stores stay in
    // their field until corrected. Only the field typed into is asked: the
    // others (the focus passes them on its way back) keep the rows as they are.
    base->bValid = [&w, &rt, base](kit::Control&) {
      if (!base->lChanged()) return true;
      Lines r = w.values();
      form4AfterBases(r, basesOf(rt));
      if (const int row = form4RowNotStored(r)) {
        kit::MsgStop(rowNotStoredNotice(row, r[static_cast<std::size_t>(row)]), host::cp1252("Atención....."));
        return false;
      }
      w.setValues(r);
      refreshGrid(w);
      return true;
    };
    s.controls.push_back(base);
  }
  for (int i = 0; i < 3; ++i) {
    auto* code = ica::pageField(p2, 206 + 2 * i, rt, kCodes[i], "####-#");
    code->bValid = [&rt, variable = kCodes[i]](kit::Control&) {
      if (form4ActivityCodeValid(textVariable(rt, variable))) return true;
      kit::MsgStop(host::cp1252("El código de actividad económica lleva cuatro dígitos, un guion y un dígito "
                                "(por ejemplo 4711-1)."),
                   host::cp1252("Atención....."));
      return false;
    };
    s.controls.push_back(code);
  }

  // Turning the page reloads only when the choice changed meanwhile.
  folder->bPageChange = [&w](int) { ica::choiceChanged(w); };
}

void buildGrid(FormWindow& w) {
  ica::shapeLineList(w, true);
  kit::TSBrowse* grid = ica::buildRowGrid(w, ica::screenOf(w.rt()).page2);
  grid->bKeyDown = [&w, grid](int key, int) {
    if (key == kit::VK_RETURN && grid->nAt() == form4ChoiceRow()) chooseContribution(w);
  };
}

}  // namespace

std::optional<bool> askContribution(FormWindow& w) {
  kit::TDialog dlg("DLG_APORTEVOL", w.dialog());
  dlg.SetColor(kit::nRGB(0, 0, 0), w.constants().background);
  std::optional<bool> chosen;
  auto* no = new kit::TSButton(&dlg, 200, "  &No", kit::TSButton::Look{"NO1", {}, {}}, [&] {
    chosen = false;
    dlg.End(kit::IDOK);
  });
  new kit::TSButton(&dlg, 201, host::cp1252("  &Sí"), kit::TSButton::Look{"SI1", {}, {}}, [&] {
    chosen = true;
    dlg.End(kit::IDOK);
  });
  kit::TDialog::Activation how;
  how.init = [no](kit::TDialog&) { no->setFocus(); };
  dlg.Activate(std::move(how));
  return chosen;
}

const FormDefinition& form4Definition() {
  static const FormDefinition def = [] {
    FormDefinition d = ica::icaDefinition(kSetup);
    d.declareVariables = declareVariables;
    d.header = header();
    d.afterEdit = [](xb::Runtime&, Lines& r, int row, double, double) { form4AfterEdit(r, row); };
    d.afterImport = [](xb::Runtime& rt, Lines& r) { form4AfterImport(r, basesOf(rt)); };
    d.missingItems = [](xb::Runtime& rt) { return isRs(rt) ? std::vector<std::string>{} : ica::periodMissing(rt); };
    for (int id = 225; id <= 232; ++id) d.headerValues.erase(id);
    d.buildHeader = buildPages;
    d.buildGrid = buildGrid;
    d.init = [](FormWindow& w) {
      Screen& s = ica::screenOf(w.rt());
      for (int id : {140, 240})
        if (QWidget* it = s.page1->item(id)) it->setVisible(false);
    };
    return d;
  }();
  return def;
}

}  // namespace forms
