// Forms 2 and 3, the sales-tax and withholding returns: one design over
// their own periods and arithmetic. The choice is the year, the period and
// the correction box; ticking the box asks for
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

PeriodicFields& fieldsOf(FormWindow& w) { return w.session().own<PeriodicFields>(); }

// The six correction controls: captions 114, 125, 111 and their 215, 230, 212.
void showCorrection(FormWindow& w) {
  const bool ticked = w.session().common.correction;
  w.show({114, 125, 111, 215, 230, 212}, ticked);
  if (QWidget* previous = w.dialog()->item(212)) previous->setEnabled(ticked);
}

void setYear(PeriodicFields& f, const std::string& year) {
  f.year = year;
  if (f.avar.isArray() && !f.avar.items().empty()) f.avar.items()[0] = Value::text(year);
}

std::string fiscalYear(xb::Runtime& rt) {
  Value* v = rt.findVariable("ANIOFISCIV");
  if (v && v->isNumber()) return std::to_string(static_cast<int>(v->asNumber()));
  return v && v->isText() ? v->asText() : std::string();
}

// CAMBIAPERIODO: the return of the present year, period and flag.
void reload(FormWindow& w) {
  const PeriodicFields& f = fieldsOf(w);
  loadChoice(w, returnChoice(f.year, choiceCode(f.period), w.session().common.correction), [](FormSession& s) {
    s.common.sticker = std::string(20, ' ');
    s.common.stickerDate = Date{};
    s.common.correctionCode = " ";
    s.common.salv = false;
  });
  showCorrection(w);
}

// The present choice, to put back when a reload is called off.
struct Choice {
  std::string year, period;
  bool correction;
};
Choice choiceNow(FormWindow& w) {
  const PeriodicFields& f = fieldsOf(w);
  return {f.year, f.period, w.session().common.correction};
}
void putChoice(FormWindow& w, const Choice& c) {
  PeriodicFields& f = fieldsOf(w);
  setYear(f, c.year);
  f.period = c.period;
  w.session().common.correction = c.correction;
}

// The combo's new entry is in the period field; `before` is what the form showed.
void periodChanged(FormWindow& w, const Choice& before) {
  const Choice after{fiscalYear(w.rt()), fieldsOf(w).period, false};
  if (!settleEdits(
          w, [&] { putChoice(w, before); }, [&] { putChoice(w, after); }))
    return;
  putChoice(w, after);
  reload(w);
}

// "Seleccione año": the year whose return the correction corrects. Moving
// in the list sets the year; a double click or Enter takes it.
void chooseCorrectionYear(FormWindow& w) {
  PeriodicFields& f = fieldsOf(w);
  QWidget* box = w.dialog()->item(211);
  const std::optional<std::string> year =
      pickYear(correctionYears(), f.year, w.dialog(),
               box ? std::optional<QPoint>(box->mapToGlobal(QPoint(30, -60))) : std::nullopt,
               [&f](const std::string& highlighted) { setYear(f, highlighted); });
  if (year) setYear(f, *year);
}

// CAMBIACHECKBOX: the correction field holds the box's new state.
void correctionChanged(FormWindow& w) {
  PeriodicFields& f = fieldsOf(w);
  const bool ticked = w.session().common.correction;
  const Choice before{f.year, f.period, !ticked};
  Choice after{ticked ? before.year : fiscalYear(w.rt()), before.period, ticked};
  if (!settleEdits(
          w, [&] { putChoice(w, before); }, [&] { putChoice(w, after); }))
    return;
  putChoice(w, after);
  if (ticked) {
    chooseCorrectionYear(w);
    setYear(f, f.year);
  } else {
    w.session().common.stickerDate = Date{};
  }
  reload(w);
}

std::vector<std::string> missingItems(const FormSession& s) {
  std::vector<std::string> items = stickerNumberMissing(s);
  if (!periodChosen(s.own<PeriodicFields>().period)) items.push_back(host::cp1252("- Debe seleccionar período"));
  return items;
}

void buildHeader(FormWindow& w, const std::vector<std::string>& periods) {
  PeriodicFields& f = fieldsOf(w);
  CommonFields& common = w.session().common;
  auto* period = new kit::TComboBox(w.dialog(), 210, bind(f.period), periods);
  period->setAccessibleName(kit::toQt(host::cp1252("Período")));
  // The choice the form shows, kept for the period combo: its binding has
  // taken the new entry by the time the change block runs.
  auto shown = std::make_shared<Choice>(choiceNow(w));
  period->bChange = [&w, shown](kit::Control&) {
    periodChanged(w, *shown);
    *shown = choiceNow(w);
  };
  kit::Control* correction = w.checkBox(211, bind(common.correction));
  correction->bChange = [&w, shown](kit::Control&) {
    correctionChanged(w);
    *shown = choiceNow(w);
  };
  w.value(215, [&f] { return Value::text(f.year); });
  xb::Runtime& rt = w.rt();
  w.value(214, [&rt] {
    Value* v = rt.findVariable("MTIP_CNTY");
    return v ? *v : Value::text("");
  });
  w.field(230, bind(common.correctionCode), "@!", 125);
  w.field(212, bind(common.sticker), "@!", 111);
  w.checkBox(231, bind(common.salv));
  const std::pair<int, int> places[] = {{1, 210}, {2, 211}, {3, 212}, {5, 214}, {6, 215}, {7, 230}, {8, 231}};
  for (auto [slot, id] : places)
    if (f.controls.isArray() && static_cast<int>(f.controls.items().size()) >= slot)
      f.controls.items()[static_cast<size_t>(slot - 1)] = kit::objectOf(w.dialog()->item(id));
}

FormDefinition periodicDefinition(int number, const std::vector<std::string>& periods,
                                  std::function<void(Lines&, int)> afterEdit, std::function<void(Lines&)> recompute) {
  FormDefinition d;
  d.constants = &formConstants(number);
  d.startSession = [](FormSession& s) { startPeriodicSession(s, fiscalYear(s.rt())); };
  d.header = periodicReturnHeader();
  d.findRecord = [](FormSession& s) {
    filterNothing(s.rt());
    return false;
  };
  d.findForSave = findAgain;
  d.afterEdit = [afterEdit](FormSession&, Lines& r, int position, double, double) { afterEdit(r, position); };
  d.afterImport = [recompute](FormSession&, Lines& r) { recompute(r); };
  d.missingItems = missingItems;
  d.closesAtOnce = [](const FormSession& s, const Lines& r) {
    return !periodChosen(s.own<PeriodicFields>().period) && allZero(r);
  };
  d.headerValues[201] = [](const FormSession& s) { return Value::text(s.own<PeriodicFields>().year); };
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
