// Form 9, the national tax payment receipt. The choice is the year, the
// tax concept and the period; the concept sets which periods the period
// combo offers. The payer block shows the declarant's debtor data.
#include <QPointer>

#include "choice.h"
#include "gui/controls.h"
#include "gui/text.h"
#include "gui/xbase_bridge.h"
#include "host/codepage.h"
#include "national/form9_rules.h"
#include "national/national.h"
#include "national/periodic_return.h"

namespace forms {

using xb::Value;

namespace {

// The present choice and the period list the period combo shows.
struct Choice {
  std::string year, taxConcept, period;
  std::vector<std::string> periods;
};

struct ReceiptControls {
  QPointer<kit::TComboBox> periods;
  Choice shown;
};
ReceiptControls& controls(xb::Runtime& rt) { return rt.extension<ReceiptControls>("forms.national.receipt"); }

Choice choiceNow(xb::Runtime& rt) {
  ReceiptControls& c = controls(rt);
  return {textOf(rt, "MANIOIVA"), textOf(rt, "MCONCEPTO"), textOf(rt, "MPER"),
          c.periods ? c.periods->aItems() : receiptPeriods(ReceiptPeriods::Bimonthly)};
}

void putChoice(xb::Runtime& rt, const Choice& c) {
  rt.assign("MANIOIVA", Value::text(c.year));
  Value avar = rt.variable("AVAR");
  if (avar.isArray() && !avar.items().empty()) avar.items()[0] = Value::text(c.year);
  rt.assign("MCONCEPTO", Value::text(c.taxConcept));
  rt.assign("MPER", Value::text(c.period));
  ReceiptControls& controls = forms::controls(rt);
  if (controls.periods && controls.periods->aItems() != c.periods) controls.periods->SetItems(c.periods);
}

// CHECACAMBIO: the receipt of the present year, concept and period.
void load(FormWindow& w) {
  xb::Runtime& rt = w.rt();
  loadChoice(w,
             receiptChoice(textOf(rt, "MANIOIVA"), choiceCode(textOf(rt, "MCONCEPTO")), choiceCode(textOf(rt, "MPER"))),
             {{"MNO_TITJUD", Value::text(std::string(20, ' '))},
              {"MFEC_JUD", Value::emptyDate()},
              {"MCUOT_NO", Value::number(0)},
              {"MTOT_CUOT", Value::number(0)},
              {"MNO_FORMUL", Value::text(std::string(20, ' '))},
              {"MNO_ACTOFI", Value::text(std::string(20, ' '))},
              {"MFEC_ACTOF", Value::emptyDate()}});
  controls(rt).shown = choiceNow(rt);
}

// A combo's variable holds its new entry; `after` is the whole new choice.
void choiceChanged(FormWindow& w, const Choice& after) {
  xb::Runtime& rt = w.rt();
  const Choice before = controls(rt).shown;
  if (!settleEdits(
          w, [&] { putChoice(rt, before); }, [&] { putChoice(rt, after); }))
    return;
  putChoice(rt, after);
  load(w);
}

// CAMBIAPERXCON: the period list of the chosen concept, showing its first
// entry. A concept that names no list leaves the list and the period.
Choice withConcept(xb::Runtime& rt) {
  Choice c = choiceNow(rt);
  if (auto list = receiptPeriodsFor(choiceCode(c.taxConcept))) {
    c.periods = receiptPeriods(*list);
    c.period = c.periods.front();
  } else {
    c.period = controls(rt).shown.period;
  }
  return c;
}

void buildHeader(FormWindow& w) {
  xb::Runtime& rt = w.rt();
  ReceiptControls& c = controls(rt);
  c = ReceiptControls{};
  auto combo = [&](int id, const char* variable, const std::vector<std::string>& items, const char* name) {
    auto* box = new kit::TComboBox(w.dialog(), id, variableBinding(rt, variable), items);
    box->setAccessibleName(kit::toQt(host::cp1252(name)));
    return box;
  };
  combo(206, "MANIOIVA", receiptYears(), "Año")->bChange = [&w](kit::Control&) { choiceChanged(w, choiceNow(w.rt())); };
  combo(207, "MCONCEPTO", receiptConcepts(), "Concepto")->bChange = [&w](kit::Control&) {
    choiceChanged(w, withConcept(w.rt()));
  };
  c.periods = combo(208, "MPER", receiptPeriods(ReceiptPeriods::Bimonthly), "Período");
  c.periods->bChange = [&w](kit::Control&) { choiceChanged(w, choiceNow(w.rt())); };
  c.shown = choiceNow(rt);
  w.field(209, "MNO_TITJUD", "@!", 109);
  w.field(210, "MFEC_JUD", "@! 99-99-9999", 110);
  w.field(211, "MCUOT_NO", "@! ###", 111);
  w.field(212, "MTOT_CUOT", "@! ###", 112);
  w.field(213, "MNO_FORMUL", "@!", 113);
  w.field(214, "MNO_ACTOFI", "@!", 114);
  w.field(215, "MFEC_ACTOF", "@! 99-99-9999", 115);
  auto variable = [&rt](const char* name) {
    return [&rt, name] {
      Value* v = rt.findVariable(name);
      return v ? *v : Value::text("");
    };
  };
  w.value(205, variable("MCODADM"));
  w.value(216, variable("CMTIPDOCDEU"));
  w.value(
      217,
      [&rt] {
        Value* v = rt.findVariable("MNUM_DOCDEU");
        return v && v->isNumber() && v->asNumber() != 0 ? *v : Value::text("");
      },
      "@RE 99,999,999,999");
  w.value(218, variable("MDIGV_DEU"));
  w.value(219, variable("CMNOMBREDEU"));
  // OAGET: the ten header controls 206 .. 215, for the routines and scripts that take them.
  Value controls = rt.variable("OAGET");
  for (int i = 0; i < 10 && controls.isArray() && i < static_cast<int>(controls.items().size()); ++i)
    controls.items()[static_cast<size_t>(i)] = kit::objectOf(w.dialog()->item(206 + i));
}

FormDefinition receiptDefinition() {
  FormDefinition d;
  d.constants = &formConstants(9);
  d.declareVariables = [](xb::Runtime& rt) {
    Value* fiscal = rt.findVariable("ANIOFISCIV");
    const std::string year = fiscal && fiscal->isNumber() ? std::to_string(static_cast<int>(fiscal->asNumber()))
                             : fiscal && fiscal->isText() ? fiscal->asText()
                                                          : std::string();
    rt.declarePrivate("MANIOIVA", Value::text(year));
    rt.declarePrivate("MCONCEPTO", Value::text(receiptPlaceholder()));
    rt.declarePrivate("MPER", Value::text(receiptPlaceholder()));
    rt.declarePrivate("MNO_TITJUD", Value::text(std::string(20, ' ')));
    rt.declarePrivate("MFEC_JUD", Value::emptyDate());
    rt.declarePrivate("MCUOT_NO", Value::number(0));
    rt.declarePrivate("MTOT_CUOT", Value::number(0));
    rt.declarePrivate("MNO_FORMUL", Value::text(std::string(20, ' ')));
    rt.declarePrivate("MNO_ACTOFI", Value::text(std::string(20, ' ')));
    rt.declarePrivate("MFEC_ACTOF", Value::emptyDate());
    Value avar = Value::newArray(10);
    avar.items()[0] = Value::text(year);
    rt.declarePrivate("AVAR", avar);
    rt.declarePrivate("OAGET", Value::newArray(10));
    for (const char* name : {"CMTIPDOCDEU", "CMNOMBREDEU", "CMCOD_DEU"}) rt.declarePrivate(name, Value::text(""));
  };
  d.header = receiptHeader();
  // Opening: the declarant is settled; the receipt shows its debtor data
  // and no receipt until one is chosen.
  d.findRecord = [](xb::Runtime& rt) {
    assignPayerBlock(rt, payerBlock(rt));
    filterNothing(rt);
    return false;
  };
  d.findForSave = findAgain;
  d.afterEdit = [](xb::Runtime&, Lines& r, int, double, double) { form9Recompute(r); };
  d.refusal = [](xb::Runtime& rt, const Lines& r) {
    return receiptRefusal(r, textOf(rt, "MCONCEPTO"), textOf(rt, "MPER"));
  };
  d.missingItems = [](xb::Runtime&) { return std::vector<std::string>{}; };
  // No amount: there is nothing the save would take (it refuses a receipt
  // without values to pay), so there is nothing to ask about.
  d.closesAtOnce = [](xb::Runtime&, const Lines& r) { return allZero(r); };
  d.headerValues[201] = [](xb::Runtime& rt) { return Value::text(textOf(rt, "MANIOIVA")); };
  const std::pair<int, const char*> payer[] = {
      {220, "MDIREC_DEU"}, {221, "MTELEF_DEU"}, {222, "MCOD_DPTDEU"}, {223, "MCOD_CIUDEU"}, {224, "CMCOD_DEU"}};
  for (auto [id, name] : payer)
    d.headerValues[id] = [name](xb::Runtime& rt) {
      Value* v = rt.findVariable(name);
      return v ? *v : Value::text("");
    };
  d.buildHeader = buildHeader;
  return d;
}

}  // namespace

const FormDefinition& form9Definition() {
  static const FormDefinition def = receiptDefinition();
  return def;
}

void registerNationalForms(xb::Runtime& rt) {
  registerForm(rt, form2Definition());
  registerForm(rt, form3Definition());
  registerForm(rt, form9Definition());
}

}  // namespace forms
