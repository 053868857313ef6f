// Forms 2 and 3, the sales-tax and withholding returns: one design over
// their own periods and arithmetic. The choice is the year (MANIOIVA), the
// period (MPER) and the correction box (MCORRECC); ticking the box asks for
// the year being corrected.
#include "choice.h"
#include "engine/picker.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/text.h"
#include "gui/xbase_bridge.h"
#include "host/codepage.h"
#include "national/form2_rules.h"
#include "national/form3_rules.h"
#include "national/national.h"
#include "national/periodic_return.h"

namespace forms {

using xb::Value;

namespace {

// The six correction controls: captions 114, 125, 111 and their 215, 230, 212.
void showCorrection(FormWindow& w) {
  w.show({114, 125, 111, 215, 230, 212}, flagOf(w.rt(), "MCORRECC"));
  if (QWidget* previous = w.dialog()->item(212)) previous->setEnabled(flagOf(w.rt(), "MCORRECC"));
}

void setYear(xb::Runtime& rt, const std::string& year) {
  rt.assign("MANIOIVA", Value::text(year));
  Value avar = rt.variable("AVAR");
  if (avar.isArray() && !avar.items().empty()) avar.items()[0] = Value::text(year);
}

std::string fiscalYear(xb::Runtime& rt) {
  Value* v = rt.findVariable("ANIOFISCIV");
  if (v && v->isNumber()) return std::to_string(static_cast<int>(v->asNumber()));
  return v && v->isText() ? v->asText() : std::string();
}

// CAMBIAPERIODO: the return of the present year, period and flag.
void reload(FormWindow& w) {
  xb::Runtime& rt = w.rt();
  loadChoice(w, returnChoice(textOf(rt, "MANIOIVA"), choiceCode(textOf(rt, "MPER")), flagOf(rt, "MCORRECC")),
             {{"MNUMADHE", Value::text(std::string(20, ' '))},
              {"MFECHADH", Value::emptyDate()},
              {"MCODCORR", Value::text(" ")},
              {"MSALV", Value::logical(false)}});
  showCorrection(w);
}

// The present choice, to put back when a reload is called off.
struct Choice {
  std::string year, period;
  bool correction;
};
Choice choiceNow(xb::Runtime& rt) { return {textOf(rt, "MANIOIVA"), textOf(rt, "MPER"), flagOf(rt, "MCORRECC")}; }
void putChoice(xb::Runtime& rt, const Choice& c) {
  setYear(rt, c.year);
  rt.assign("MPER", Value::text(c.period));
  rt.assign("MCORRECC", Value::logical(c.correction));
}

// The combo's new entry is in MPER; `before` is what the form showed.
void periodChanged(FormWindow& w, const Choice& before) {
  xb::Runtime& rt = w.rt();
  const Choice after{fiscalYear(rt), textOf(rt, "MPER"), false};
  if (!settleEdits(
          w, [&] { putChoice(rt, before); }, [&] { putChoice(rt, after); }))
    return;
  putChoice(rt, after);
  reload(w);
}

// "Seleccione año": the year whose return the correction corrects. Moving
// in the list sets MANIOIVA; a double click or Enter takes the year.
void chooseCorrectionYear(FormWindow& w) {
  xb::Runtime& rt = w.rt();
  QWidget* box = w.dialog()->item(211);
  const std::optional<std::string> year =
      pickYear(correctionYears(), textOf(rt, "MANIOIVA"), w.dialog(),
               box ? std::optional<QPoint>(box->mapToGlobal(QPoint(30, -60))) : std::nullopt,
               [&rt](const std::string& highlighted) { setYear(rt, highlighted); });
  if (year) setYear(rt, *year);
}

// CAMBIACHECKBOX: MCORRECC holds the box's new state.
void correctionChanged(FormWindow& w) {
  xb::Runtime& rt = w.rt();
  const bool ticked = flagOf(rt, "MCORRECC");
  const Choice before{textOf(rt, "MANIOIVA"), textOf(rt, "MPER"), !ticked};
  Choice after{ticked ? before.year : fiscalYear(rt), before.period, ticked};
  if (!settleEdits(
          w, [&] { putChoice(rt, before); }, [&] { putChoice(rt, after); }))
    return;
  putChoice(rt, after);
  if (ticked) {
    chooseCorrectionYear(w);
    setYear(rt, textOf(rt, "MANIOIVA"));
  } else {
    rt.assign("MFECHADH", Value::emptyDate());
  }
  reload(w);
}

std::vector<std::string> missingItems(xb::Runtime& rt) {
  std::vector<std::string> items = stickerNumberMissing(rt);
  if (!periodChosen(textOf(rt, "MPER"))) items.push_back(host::cp1252("- Debe seleccionar período"));
  return items;
}

void buildHeader(FormWindow& w, const std::vector<std::string>& periods) {
  xb::Runtime& rt = w.rt();
  auto* period = new kit::TComboBox(w.dialog(), 210, variableBinding(rt, "MPER"), periods);
  period->setAccessibleName(kit::toQt(host::cp1252("Período")));
  // The choice the form shows, kept for the period combo: its binding has
  // taken the new entry by the time the change block runs.
  auto shown = std::make_shared<Choice>(choiceNow(rt));
  period->bChange = [&w, shown](kit::Control&) {
    periodChanged(w, *shown);
    *shown = choiceNow(w.rt());
  };
  kit::Control* correction = w.checkBox(211, "MCORRECC");
  correction->bChange = [&w, shown](kit::Control&) {
    correctionChanged(w);
    *shown = choiceNow(w.rt());
  };
  w.value(215, [&rt] { return Value::text(textOf(rt, "MANIOIVA")); });
  w.value(214, [&rt] {
    Value* v = rt.findVariable("MTIP_CNTY");
    return v ? *v : Value::text("");
  });
  w.field(230, "MCODCORR", "@!", 125);
  w.field(212, "MNUMADHE", "@!", 111);
  w.checkBox(231, "MSALV");
  // OAGET: the header controls, for the routines and scripts that take them.
  Value controls = rt.variable("OAGET");
  const std::pair<int, int> places[] = {{1, 210}, {2, 211}, {3, 212}, {5, 214}, {6, 215}, {7, 230}, {8, 231}};
  for (auto [slot, id] : places)
    if (controls.isArray() && static_cast<int>(controls.items().size()) >= slot)
      controls.items()[static_cast<size_t>(slot - 1)] = kit::objectOf(w.dialog()->item(id));
}

FormDefinition periodicDefinition(int number, const std::vector<std::string>& periods,
                                  std::function<void(Lines&, int)> afterEdit, std::function<void(Lines&)> recompute) {
  FormDefinition d;
  d.constants = &formConstants(number);
  d.declareVariables = [](xb::Runtime& rt) {
    rt.declarePrivate("MANIOIVA", Value::text(fiscalYear(rt)));
    rt.declarePrivate("MPER", Value::text(periodPlaceholder()));
    Value avar = Value::newArray(10);
    avar.items()[0] = Value::text(fiscalYear(rt));
    rt.declarePrivate("AVAR", avar);
    rt.declarePrivate("OAGET", Value::newArray(10));
  };
  d.header = periodicReturnHeader();
  d.findRecord = [](xb::Runtime& rt) {
    filterNothing(rt);
    return false;
  };
  d.findForSave = findAgain;
  d.afterEdit = [afterEdit](xb::Runtime&, Lines& r, int position, double, double) { afterEdit(r, position); };
  d.afterImport = [recompute](xb::Runtime&, Lines& r) { recompute(r); };
  d.missingItems = missingItems;
  d.closesAtOnce = [](xb::Runtime& rt, const Lines& r) { return !periodChosen(textOf(rt, "MPER")) && allZero(r); };
  d.headerValues[201] = [](xb::Runtime& rt) { return Value::text(textOf(rt, "MANIOIVA")); };
  d.buildHeader = [&periods](FormWindow& w) { buildHeader(w, periods); };
  d.init = showCorrection;
  return d;
}

}  // namespace

const FormDefinition& form2Definition() {
  static const FormDefinition def = periodicDefinition(
      2, form2Periods(), [](Lines& r, int) { form2Recompute(r); }, [](Lines& r) { form2Recompute(r); });
  return def;
}

const FormDefinition& form3Definition() {
  static const FormDefinition def = periodicDefinition(
      3, form3Periods(), [](Lines& r, int position) { form3AfterEdit(r, position); },
      [](Lines& r) { form3Recompute(r); });
  return def;
}

}  // namespace forms
