/*
 * Loads a chosen record into an open form and guards a change of choice against unsaved edits.
 * loadChoice narrows the data table's index to the declarant, filters it to the choice and reads
 * the first record that passes. settleEdits asks unsavedEdits about the choice the edits were made
 * under before a new one is let in. findAgain and filterNothing act as the record lookups of the
 * forms built on these.
 */
#include "choice.h"

#include <QWidget>
#include <map>

#include "gui/control.h"
#include "gui/dialog.h"
#include "xb/lib_areas.h"
#include "xb/call.h"
#include "xb/tables.h"

namespace forms {

using xb::Value;

namespace {

using xb::call;

}  // namespace

// Element 0 is never checked, so an empty or one-element Lines counts as all zero.
bool allZero(const Lines& r) {
  for (size_t i = 1; i < r.size(); ++i)
    if (r[i] != 0) return false;
  return true;
}

// The choice filter is still set on the data table, so going to the top lands on the first record
// that passes it.
void findAgain(FormSession& s) { xb::goTop(s.rt()); }

void filterNothing(xb::Runtime& rt) {
  if (dbf::WorkArea* area = xb::dbfAreas(rt)->area()) area->setFilter([](dbf::WorkArea&) { return false; }, "");
  xb::goTop(rt);
}

bool loadChoice(FormWindow& w, std::vector<FieldMatch> choice, const std::function<void(FormSession&)>& blank) {
  xb::Runtime& rt = w.rt();
  const FormConstants& constants = w.constants();
  // The caller's work area is put back before the redraw, whether a record was found or not.
  const int remembered = rt.workAreas()->currentArea();
  xb::selectByAlias(rt, constants.dataAlias);
  const std::string key = declarantKey(rt);
  dbf::WorkArea* area = xb::dbfAreas(rt)->area();
  bool found = false;
  if (area) {
    // The index orders the returns by declarant: the scope keeps the walk
    // to this declarant's records.
    const dbf::KeyValue scope = dbf::KeyValue::character(key);
    xb::engineCall(rt, "ORDSCOPE", [&] { return area->setScopeTop(&scope); });
    xb::engineCall(rt, "ORDSCOPE", [&] { return area->setScopeBottom(&scope); });
    area->setFilter(choiceFilter(*area, key, std::move(choice)), "");
    xb::goTop(rt);
    // Once the filter is set, end of file means no record of this declarant holds the choice.
    found = !xb::atEof(rt);
  }
  Lines values = emptyLines(constants.values);
  if (found) {
    values = readStoredValues(rt, constants);
    loadHeader(w.session(), w.definition().header);
  } else {
    blank(w.session());
  }
  w.session().loaded = values;
  w.setValues(values);
  rt.workAreas()->selectArea(remembered);
  if (w.grid()) w.grid()->Refresh();
  refreshControls(w);
  return found;
}

bool settleEdits(FormWindow& w, const std::function<void()>& putBack, const std::function<void()>& putNew) {
  xb::Runtime& rt = w.rt();
  // The edits belong to the choice the form showed.
  putBack();
  const int remembered = rt.workAreas()->currentArea();
  xb::selectByAlias(rt, w.constants().dataAlias);
  const bool edited = unsavedEdits(w.session(), w.definition().header, w.constants(), w.values());
  rt.workAreas()->selectArea(remembered);
  if (edited) {
    const int answer = askUnsavedChanges();
    // Answers 0 and 3, or answer 1 followed by a failed save, keep the old choice and redraw the
    // controls from it. Any other answer goes on to putNew.
    if (answer == 3 || answer == 0 || (answer == 1 && !saveForm(w))) {
      refreshControls(w);
      return false;
    }
  }
  putNew();
  return true;
}

void refreshControls(FormWindow& w) {
  for (QWidget* child : w.dialog()->findChildren<QWidget*>())
    if (kit::Control* c = kit::Control::of(child); c && child != static_cast<QWidget*>(w.grid()->widget()))
      c->Refresh();
}

}  // namespace forms
