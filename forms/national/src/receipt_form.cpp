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
ReceiptControls& controls(xb::Runtime& rt) { return rt.extension<ReceiptControls>(); }

ReceiptFields& fieldsOf(FormWindow& w) { return w.session().own<ReceiptFields>(); }

Choice choiceNow(FormWindow& w) {
  const ReceiptFields& f = fieldsOf(w);
  ReceiptControls& c = controls(w.rt());
  return {f.year, f.taxConcept, f.period, c.periods ? c.periods->aItems() : receiptPeriods(ReceiptPeriods::Bimonthly)};
}

void putChoice(FormWindow& w, const Choice& c) {
  ReceiptFields& f = fieldsOf(w);
  f.year = c.year;
  if (f.avar.isArray() && !f.avar.items().empty()) f.avar.items()[0] = Value::text(c.year);
  f.taxConcept = c.taxConcept;
  f.period = c.period;
  ReceiptControls& controls = forms::controls(w.rt());
  if (controls.periods && controls.periods->aItems() != c.periods) controls.periods->SetItems(c.periods);
}

// CHECACAMBIO: the receipt of the present year, concept and period.
void load(FormWindow& w) {
  const ReceiptFields& f = fieldsOf(w);
  loadChoice(w, receiptChoice(f.year, choiceCode(f.taxConcept), choiceCode(f.period)), [](FormSession& s) {
    ReceiptFields& f = s.own<ReceiptFields>();
    f.judicialTitle = std::string(20, ' ');
    f.judicialDate = Date{};
    f.instalment = Number{};
    f.instalments = Number{};
    f.formNumber = std::string(20, ' ');
    f.officialAct = std::string(20, ' ');
    f.officialActDate = Date{};
  });
  controls(w.rt()).shown = choiceNow(w);
}

// A combo's field holds its new entry; `after` is the whole new choice.
void choiceChanged(FormWindow& w, const Choice& after) {
  const Choice before = controls(w.rt()).shown;
  if (!settleEdits(
          w, [&] { putChoice(w, before); }, [&] { putChoice(w, after); }))
    return;
  putChoice(w, after);
  load(w);
}

// CAMBIAPERXCON: the period list of the chosen concept, showing its first
// entry. A concept that names no list leaves the list and the period.
Choice withConcept(FormWindow& w) {
  Choice c = choiceNow(w);
  if (auto list = receiptPeriodsFor(choiceCode(c.taxConcept))) {
    c.periods = receiptPeriods(*list);
    c.period = c.periods.front();
  } else {
    c.period = controls(w.rt()).shown.period;
  }
  return c;
}

void buildHeader(FormWindow& w) {
  xb::Runtime& rt = w.rt();
  ReceiptFields& f = fieldsOf(w);
  ReceiptControls& c = controls(rt);
  c = ReceiptControls{};
  auto combo = [&](int id, std::string& field, const std::vector<std::string>& items, const char* name) {
    auto* box = new kit::TComboBox(w.dialog(), id, bind(field), items);
    box->setAccessibleName(kit::toQt(host::cp1252(name)));
    return box;
  };
  combo(206, f.year, receiptYears(), "Año")->bChange = [&w](kit::Control&) { choiceChanged(w, choiceNow(w)); };
  combo(207, f.taxConcept, receiptConcepts(), "Concepto")->bChange = [&w](kit::Control&) {
    choiceChanged(w, withConcept(w));
  };
  c.periods = combo(208, f.period, receiptPeriods(ReceiptPeriods::Bimonthly), "Período");
  c.periods->bChange = [&w](kit::Control&) { choiceChanged(w, choiceNow(w)); };
  c.shown = choiceNow(w);
  w.field(209, bind(f.judicialTitle), "@!", 109);
  w.field(210, bind(f.judicialDate), "@! 99-99-9999", 110);
  w.field(211, bind(f.instalment), "@! ###", 111);
  w.field(212, bind(f.instalments), "@! ###", 112);
  w.field(213, bind(f.formNumber), "@!", 113);
  w.field(214, bind(f.officialAct), "@!", 114);
  w.field(215, bind(f.officialActDate), "@! 99-99-9999", 115);
  w.value(205, [&rt] {
    Value* v = rt.findVariable("MCODADM");
    return v ? *v : Value::text("");
  });
  const PayerBlock& payer = f.payer;
  w.value(216, [&payer] { return Value::text(payer.documentType); });
  w.value(
      217, [&payer] { return payer.documentNumber != 0 ? Value::number(payer.documentNumber) : Value::text(""); },
      "@RE 99,999,999,999");
  w.value(218, [&payer] { return Value::text(payer.checkDigit); });
  w.value(219, [&payer] { return Value::text(payer.name); });
  for (int i = 0; i < 10 && f.controls.isArray() && i < static_cast<int>(f.controls.items().size()); ++i)
    f.controls.items()[static_cast<size_t>(i)] = kit::objectOf(w.dialog()->item(206 + i));
}

std::string fiscalYear(xb::Runtime& rt) {
  Value* fiscal = rt.findVariable("ANIOFISCIV");
  return fiscal && fiscal->isNumber() ? std::to_string(static_cast<int>(fiscal->asNumber()))
         : fiscal && fiscal->isText() ? fiscal->asText()
                                      : std::string();
}

FormDefinition receiptDefinition() {
  FormDefinition d;
  d.constants = &formConstants(9);
  d.startSession = [](FormSession& s) { startReceiptSession(s, fiscalYear(s.rt())); };
  d.header = receiptHeader();
  // Opening: the declarant is settled; the receipt shows its debtor data
  // and no receipt until one is chosen.
  d.findRecord = [](FormSession& s) {
    s.own<ReceiptFields>().payer = payerBlock(s.rt());
    filterNothing(s.rt());
    return false;
  };
  d.findForSave = findAgain;
  d.afterEdit = [](FormSession&, Lines& r, int, double, double) { form9Recompute(r); };
  d.refusal = [](const FormSession& s, const Lines& r) {
    const ReceiptFields& f = s.own<ReceiptFields>();
    return receiptRefusal(r, f.taxConcept, f.period);
  };
  d.missingItems = [](const FormSession&) { return std::vector<std::string>{}; };
  // No amount: there is nothing the save would take (it refuses a receipt
  // without values to pay), so there is nothing to ask about.
  d.closesAtOnce = [](const FormSession&, const Lines& r) { return allZero(r); };
  d.headerValues[201] = [](const FormSession& s) { return Value::text(s.own<ReceiptFields>().year); };
  d.headerValues[220] = [](const FormSession& s) { return Value::text(s.own<ReceiptFields>().payer.address); };
  d.headerValues[221] = [](const FormSession& s) { return Value::text(s.own<ReceiptFields>().payer.phone); };
  d.headerValues[222] = [](const FormSession& s) { return Value::text(s.own<ReceiptFields>().payer.department); };
  d.headerValues[223] = [](const FormSession& s) { return Value::text(s.own<ReceiptFields>().payer.city); };
  d.headerValues[224] = [](const FormSession& s) { return Value::text(s.own<ReceiptFields>().payer.debtorCode); };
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
