/*
 * Screen and session code shared by forms 4 and 5. Each form hands over an IcaSetup with its
 * number, rows and hooks, and the one Screen per runtime holds that setup, the page controls and
 * the choice last loaded; buildPages or buildChoices must set Screen::setup before anything here
 * reads it. A change of use option, type, period or year goes through choiceChanged: it compares
 * the choice with Screen::loaded, restores the loaded choice so pending changes are checked and
 * saved under it, then calls reload. reload seeks the stored return in the data table, reads its
 * header and rows or clears the header, and writes the new choice back. icaDefinition supplies the
 * save lookup and the declarant texts, and buildRowGrid draws the rows.
 */
#include "ica_screen.h"

#include "ica/ica.h"

#include <QTableView>
#include <algorithm>
#include <cmath>

#include "gui/services.h"
#include "gui/browse_object.h"
#include "gui/browse_xbase.h"
#include "gui/text.h"
#include "gui/xbase_bridge.h"
#include "engine/form_data.h"
#include "engine/picker.h"
#include "engine/runtime_access.h"
#include "xb/tables.h"
#include "host/codepage.h"
#include "xb/lib_format.h"
#include "xb/vars.h"
#include "host/blanks.h"
#include "engine/year_field.h"
#include "engine/pending_changes.h"

namespace forms::ica {

using xb::Value;

namespace {

// The data table current for the duration of a scope, the caller's area
// selected again after it.
class OnData {
 public:
  // keep_ is constructed in the initializer list before the body selects the data alias, so it
  // holds the caller's area and selects it again at the end of the scope.
  OnData(xb::Runtime& rt, const FormConstants& c) : keep_(rt) { xb::selectByAlias(rt, c.dataAlias); }

 private:
  xb::KeepArea keep_;
};

// Array elements are addressed from 1, as in the scripts: i beyond the size, or a value that is
// not an array, gives an empty Value.
Value element(const Value& a, int i) {
  if (!a.isArray() || static_cast<int>(a.items().size()) < i) return {};
  return a.items()[static_cast<size_t>(i - 1)];
}

// Writes only when a is an array that holds element i; otherwise nothing happens.
void setElement(const Value& a, int i, Value v) {
  if (a.isArray() && static_cast<int>(a.items().size()) >= i) a.items()[static_cast<size_t>(i - 1)] = v;
}

// Moves the data table onto the declarant's return of choice c; at end of
// file when there is none.
bool findReturn(xb::Runtime& rt, const ReturnChoice& c) {
  // Seeks the declarant's key, then walks the following records while the document number and
  // check digit still match, comparing year, the first two characters of PER and the use option.
  // An empty period is compared as two blanks. When nothing matches, the table goes past the end,
  // which changesPending reads as "no return loaded".
  const double number = xb::numberVariable(rt, "MDOC_NUM");
  const std::string digit = textVariable(rt, "MDIGV");
  const std::string period = c.period.empty() ? std::string(2, ' ') : c.period;
  if (xb::seekKey(rt, dbf::KeyValue::character(declarantKey(rt)))) {
    while (!xb::atEof(rt)) {
      const Value doc = fieldByName(rt, "DOC_NUM");
      if (!doc.isNumber() || doc.asNumber() != number || textOf(fieldByName(rt, "DIGV")) != digit) break;
      const Value use = fieldByName(rt, "USO_DECL");
      if (textOf(fieldByName(rt, "ANIO")) == c.year && textOf(fieldByName(rt, "PER")).substr(0, 2) == period &&
          use.isNumber() && use.asNumber() == c.use)
        return true;
      xb::skipRecords(rt);
    }
  }
  xb::goPastEnd(rt);
  return false;
}

// The largest whole number a numeric picture shows: its nines.
double largestShown(const std::string& picture) {
  // Only the text after the first blank counts, or the whole picture when there is none: "@)
  // 999,999,999,999,999" keeps fifteen nines, giving 999999999999999. A picture without nines
  // gives 0.
  const std::size_t blank = picture.find(' ');
  std::string nines;
  for (char c : picture.substr(blank == std::string::npos ? 0 : blank + 1))
    if (c == '9') nines += '9';
  return nines.empty() ? 0 : std::stod(nines);
}

// Control 201 shows the year. On a form with return types, ids 110, 209, 92 and 93 show only for
// RC and 140 and 240 only for RS.
void refreshAll(FormWindow& w) {
  Screen& s = screenOf(w.rt());
  for (kit::Control* c : s.controls) c->Refresh();
  if (kit::Control* year = w.dialog()->control(201)) year->Refresh();
  if (s.setup->returnTypes && s.page1) {
    const bool rs = currentChoice(w.session(), *s.setup).type == "RS";
    for (int id : {110, 209, 92, 93})
      if (QWidget* it = s.page1->item(id)) it->setVisible(!rs);
    for (int id : {140, 240})
      if (QWidget* it = s.page1->item(id)) it->setVisible(rs);
  }
  if (w.grid()) w.grid()->Refresh();
}

// Changes not saved: against the loaded return, or, with none loaded,
// anything entered at all.
bool changesPending(FormWindow& w) {
  // The table is examined inside its own scope, so the caller's area is back before formChanged
  // runs.
  xb::Runtime& rt = w.rt();
  const IcaSetup& setup = *screenOf(rt).setup;
  bool atEnd = false;
  {
    OnData on(rt, w.constants());
    atEnd = xb::atEof(rt);
  }
  if (!atEnd) return formChanged(w);
  return anyEntered(w.values()) || (setup.headerEntered && setup.headerEntered(w.session()));
}

}  // namespace

// One Screen per runtime, shared by forms 4 and 5; each build resets it.
Screen& screenOf(xb::Runtime& rt) { return rt.extension<Screen>(); }

IcaFields& fieldsOf(FormSession& s) { return s.own<IcaFields>(); }
const IcaFields& fieldsOf(const FormSession& s) { return s.own<IcaFields>(); }

// Sets the year in f.year and in AVAR item 1, creates the choices array with item 3 at 1, starts
// the period at item 0, and publishes the fields under the variable names the scripts read and
// write.
IcaFields& startIcaSession(FormSession& s, const IcaSetup& setup, const std::string& year) {
  IcaFields& f = s.own(IcaFields{});
  f.year = year;
  f.avar = Value::newArray(10);
  f.avar.items()[0] = Value::text(year);
  f.choices = Value::newArray(30);
  f.choices.items()[2] = Value::integer(1);
  f.period = periodItems().front();
  s.publish(setup.yearVar, f.year);
  s.publish("AVAR", f.avar);
  s.publish("OAGET", f.choices);
  s.publish("MPER", f.period);
  s.publish("MTIP_DECL", f.returnType);
  s.publish("MANIO_ANTRS", f.previousYear);
  s.publish("MANIO_ANTDA", f.previousYearDa);
  s.publish("MOPCION", f.option);
  s.publish("MUSO_DECL", f.use);
  s.publish("MFEC_ACT", f.actDate);
  s.publish("MTP_ACT", f.actType);
  s.publish("MCOD_SAN", f.sanctionCode);
  s.publish("MNUM_PROY", f.projectNumber);
  s.publish("MNUM_ACT", f.actNumber);
  s.publish("MLPAG_VOL", f.voluntaryPayment);
  s.publish("MLCORR", f.correction);
  return f;
}

std::vector<HeaderField> headerStart() {
  // LCORR is always saved as false; a loaded value still reaches f.correction.
  HeaderField correction{"LCORR", [](const FormSession&) { return Value::logical(false); }};
  correction.load = [](FormSession& s, const Value& v) { fromValue(fieldsOf(s).correction, v); };
  return {saved("ANIO", &IcaFields::year, false),
          fromEditVariable("DOC_NUM", "MDOC_NUM"),
          fromEditVariable("DIGV", "MDIGV"),
          saved("NOMBRE", &CommonFields::name, false, true),
          std::move(correction),
          saved("AUTOADH", &CommonFields::sticker)};
}

std::string chosenPeriod(const FormSession& s) { return periodCode(fieldsOf(s).period); }

// An empty list means nothing is missing; otherwise the one message shown before saving.
std::vector<std::string> periodMissing(const FormSession& s) {
  if (!chosenPeriod(s).empty()) return {};
  return {host::cp1252("- Debe seleccionar período")};
}

// A 2 in choices item 1 means RS only when the setup has return types. A use outside 1 to 3,
// including the 0 of an empty number, becomes 1: 2.0 gives 2 and 0 gives 1.
ReturnChoice currentChoice(const FormSession& s, const IcaSetup& setup) {
  const IcaFields& f = fieldsOf(s);
  ReturnChoice c;
  c.year = f.year;
  const Value type = element(f.choices, 1);
  c.type = setup.returnTypes && type.isNumber() && type.asNumber() == 2 ? "RS" : "RC";
  c.period = c.type == "RS" ? "07" : chosenPeriod(s);
  const double use = f.use;
  c.use = use >= 1 && use <= 3 ? static_cast<int>(use) : 1;
  return c;
}

// Writes a choice back into the fields and the script arrays. RS stores the literal "07" as the
// period, and RC the list item for the code ("01" gives "01  Enero-Febrero").
void putChoice(FormWindow& w, const ReturnChoice& c) {
  const IcaSetup& setup = *screenOf(w.rt()).setup;
  IcaFields& f = fieldsOf(w.session());
  f.year = c.year;
  setElement(f.avar, 1, Value::text(c.year));
  f.period = c.type == "RS" ? std::string("07") : periodItem(c.period);
  f.use = Number{static_cast<double>(c.use)};
  if (setup.returnTypes) {
    f.returnType = c.type;
    setElement(f.choices, 1, Value::integer(c.type == "RS" ? 2 : 1));
    f.previousYear = c.type == "RS" ? c.year : std::string(4, ' ');
  }
  refreshAll(w);
}

// r starts empty, so a choice with no stored return shows zero rows. The rows read are also kept
// in session.loaded. afterLoad runs in both cases, so form 4's row 20 follows row 18 even on an
// empty return.
void reload(FormWindow& w, const ReturnChoice& c) {
  xb::Runtime& rt = w.rt();
  Screen& s = screenOf(rt);
  const FormConstants& constants = w.constants();
  Lines r = emptyLines(constants.values);
  {
    OnData on(rt, constants);
    if (findReturn(rt, c)) {
      loadHeader(w.session(), w.definition().header);
      r = readStoredValues(rt, constants);
      w.session().loaded = r;
    } else if (s.setup->clearMissing) {
      s.setup->clearMissing(w.session());
    }
  }
  if (s.setup->afterLoad) s.setup->afterLoad(r);
  w.setValues(r);
  s.loaded = c;
  putChoice(w, c);
}

// An unchanged choice returns at once, so leaving a field untouched or turning the page reloads
// nothing.
void choiceChanged(FormWindow& w) {
  xb::Runtime& rt = w.rt();
  Screen& s = screenOf(rt);
  const ReturnChoice chosen = currentChoice(w.session(), *s.setup);
  if (chosen == s.loaded) return;
  // The pending changes belong to the return loaded: compare, and save,
  // under its choice.
  putChoice(w, s.loaded);
  // When the user cancels the question, the screen keeps the loaded choice that putChoice has just
  // put back.
  if (stepFor(s.loaded, chosen, changesPending(w)) == ChoiceStep::Ask && !pendingChangesSettled(w)) return;
  reload(w, chosen);
}

// yearOnLeaving decides which year to keep from the typed text, the list and the loaded year, and
// may open the picker at the field's right edge. The year is written into the bound string and
// into f.year, so on form 4's previous-year field it sets the return's year as well.
void yearLeft(FormWindow& w, kit::Control& field, std::string& year, const std::vector<std::string>& years) {
  Screen& s = screenOf(w.rt());
  const std::string typed = host::rtrimmed(year);
  QWidget* beside = field.widget();
  const std::string kept = yearOnLeaving(years, typed, s.loaded.year, [&] {
    return pickYear(years, s.loaded.year, nullptr, beside->mapToGlobal(QPoint(beside->width(), 0)));
  });
  year = kept;
  fieldsOf(w.session()).year = kept;
  field.Refresh();
  choiceChanged(w);
}

// i counts every line, including skipped ones, so each keeps its position as its row number;
// setup.row throws for a position beyond the form's table.
void shapeLineList(FormWindow& w, bool rowElement) {
  const IcaSetup& setup = *screenOf(w.rt()).setup;
  Value list = w.lineList();
  if (!list.isArray()) return;
  int i = 0;
  for (Value& line : list.items()) {
    ++i;
    if (!line.isArray() || line.items().size() < kTotal) continue;
    std::vector<Value>& e = line.items();
    const RowSetup& row = setup.row(i);
    e[kConcept - 1] = Value::text(shownConcept(row, textOf(e[kConcept - 1])));
    e[kPosition - 1] = Value::text(shownLine(row));
    if (rowElement) e.push_back(Value::integer(i));
  }
}

// The value column is at least 127 wide; the concept column shrinks by whatever the value column
// gains beyond 127, so the four widths always total 660.
kit::TSBrowse* buildRowGrid(FormWindow& w, kit::TDialog* host) {
  xb::Runtime& rt = w.rt();
  const IcaSetup& setup = *screenOf(rt).setup;
  auto* grid = new kit::TSBrowse(host);
  kit::TSBrowse& g = *grid;
  g.view()->setFont(QFont(QStringLiteral("MS Sans Serif"), 8, QFont::Bold));
  g.SetArray(std::make_shared<kit::XbArrayRows>(w.lineList().asArray()));
  // The headings are not shown; they name the columns for screen readers.
  // The value column shows the widest value its picture makes whole; the
  // concept gives up what the value column needs beyond its usual width.
  const std::string picture = setup.valuePicture;
  const QString largest = kit::toQt(kit::valueText(kit::Value(largestShown(picture)), picture)).trimmed();
  const QString widest = QLatin1Char('(') + largest + QLatin1Char(')');
  const int valueWidth = std::max(127, g.view()->fontMetrics().horizontalAdvance(widest) + 10);
  g.AddColumn(kit::TSColumn::Element(kPosition, host::cp1252("Línea"), 20, kit::Align::Center));
  g.AddColumn(kit::TSColumn::Element(kConcept, host::cp1252("Concepto"), 480 - (valueWidth - 127)));
  g.AddColumn(kit::TSColumn::Element(kItem, host::cp1252("Renglón"), 33, kit::Align::Center));
  auto valueColumn = kit::TSColumn::Element(kValue, host::cp1252("Valor"), valueWidth, kit::Align::Right, picture);
  kit::TSColumn& c = *valueColumn;
  c.lEdit = true;
  typedValueColumn(w, *grid, c);
  // old is shared by both callbacks: bPrevEdit stores the value before the edit, and bPostEdit
  // passes it with the new value to afterEdit for the grid's current row.
  auto old = std::make_shared<double>(0);
  c.bPrevEdit = [old](const kit::Value& v) {
    if (auto* n = std::get_if<double>(&v)) *old = *n;
    return true;
  };
  c.bPostEdit = [&w, grid, old](const kit::Value& v, bool changed) {
    const double nNew = std::holds_alternative<double>(v) ? std::get<double>(v) : 0.0;
    afterEdit(w, static_cast<int>(grid->nAt()), nNew, *old);
    if (changed) grid->Refresh();
  };
  g.AddColumn(valueColumn);
  g.SetColor(kit::CLR_TEXT, kit::ColorValue(kit::nRGB(0, 0, 0)));
  g.SetColor(kit::CLR_PANE, kit::ColorBlock([&w, &setup](long nAt, int) -> kit::ColorValue {
               Value l = w.lineList();
               if (!l.isArray() || nAt < 1 || nAt > static_cast<long>(l.items().size()))
                 return kit::nRGB(255, 255, 255);
               const Value& row = l.items()[static_cast<size_t>(nAt - 1)];
               if (!row.isArray() || row.items().size() < kTotal) return kit::nRGB(255, 255, 255);
               // Rows whose line code is in the darker list lose 30 from each channel. The colour
               // element "1" gives white, anything else cream (255, 245, 215), so a darker cream
               // row shows as (225, 215, 185).
               const int shade = darkerRow(setup.darkerCodes(), textOf(row.items()[kItem - 1])) ? 30 : 0;
               const bool white = textOf(row.items()[kColor - 1]) == "1";
               return kit::nRGB(255 - shade, (white ? 255 : 245) - shade, (white ? 255 : 215) - shade);
             }));
  placeLinesGrid(*host, g, 3);
  w.setGrid(grid);
  return grid;
}

FormDefinition icaDefinition(const IcaSetup& setup) {
  FormDefinition d;
  d.constants = &formConstants(setup.number);
  // Always reports no record and sits past the end, because loading goes through reload and its
  // own choice instead.
  d.findRecord = [](FormSession& s) {
    xb::goPastEnd(s.rt());
    return false;
  };
  // Two workstations saving the same new return keep one record. The save
  // writes under the choice the screen was loaded for, even when a choice
  // typed and not yet left says otherwise (the bar's buttons leave the
  // field first; a script's GUARDAFORMn does not).
  d.findForSave = [&setup](FormSession& session) {
    xb::Runtime& rt = session.rt();
    const Screen& s = screenOf(rt);
    // A choice typed but not yet left is put back to the loaded one on the open window, so fields
    // and table agree; findReturn then leaves the table on that return, or past the end for a new
    // one.
    if (currentChoice(session, setup) != s.loaded)
      if (FormWindow* w = openFormWindow(rt, setup.number)) putChoice(*w, s.loaded);
    findReturn(rt, s.loaded);
  };
  // A form with no period chosen and no rows entered closes without asking.
  d.closesAtOnce = [](const FormSession& s, const Lines& r) { return chosenPeriod(s).empty() && !anyEntered(r); };
  d.headerValues = declarantBlocks();
  d.headerValues[201] = [](const FormSession& s) { return Value::text(fieldsOf(s).year); };
  return d;
}

// Producers of the declarant texts keyed by control id, read from the runtime's variables each
// time they are asked.
std::map<int, std::function<Value(const FormSession&)>> declarantBlocks() {
  auto text = [](const char* name) {
    return [name](const FormSession& s) {
      Value* v = s.rt().findVariable(name);
      return v ? *v : Value();
    };
  };
  auto joined = [](std::vector<const char*> parts) {
    return [parts](const FormSession& s) {
      std::string out;
      for (size_t i = 0; i < parts.size(); ++i) out += (i ? " " : "") + host::rtrimmed(textVariable(s.rt(), parts[i]));
      return Value::text(out);
    };
  };
  // A document number with thousands points, empty when 0.
  auto number = [](const char* name) {
    // 0 gives an empty text; any other number is formatted by the picture without decimals.
    return [name](const FormSession& s) {
      xb::Runtime& rt = s.rt();
      const double n = xb::numberVariable(rt, name);
      if (n == 0) return Value::text("");
      return Value::text(xb::fmt::transformNumber(n, 0, 0, "@RE 99,999,999,999"));
    };
  };
  auto signer = joined({"MAPELL1_S", "MAPELL2_S", "MNOMBR1_S", "MNOMBR2_S"});
  return {
      {205, [](const FormSession& s) { return Value::text(textVariable(s.rt(), "MDIRECC").substr(0, 55)); }},
      {206, text("MTELEF")},
      {207, text("MCODCIU")},
      {225, number("MNUM_NITD")},
      {226, text("MDIGVD")},
      {227, joined({"MAPELL1_D", "MAPELL2_D", "MNOMBR1_D", "MNOMBR2_D"})},
      {228, number("MNUM_NITC")},
      {229, text("MDIGVC")},
      {230, signer},
      // The signer's role: empty without a signer.
      {231,
       [signer](const FormSession& s) {
         // Empty when the signer's names are all blank or MNUM_NITC is 0; otherwise "R" gives
         // "Revisor Fiscal", "C" gives "Contador", and any other code an empty text.
         xb::Runtime& rt = s.rt();
         const std::string who = signer(s).asText();
         if (who.find_first_not_of(' ') == std::string::npos || xb::numberVariable(rt, "MNUM_NITC") == 0)
           return Value::text("");
         const std::string role = textVariable(rt, "MTIP_SIG");
         return Value::text(role == "R" ? "Revisor Fiscal" : role == "C" ? "Contador" : "");
       }},
      {232, [](const FormSession& s) { return Value::text(host::rtrimmed(textVariable(s.rt(), "MTARJ_PROF"))); }},
  };
}

kit::Control* pageValue(kit::TDialog* page, int id, std::function<Value(const FormSession&)> text,
                        const FormSession& s) {
  // The text is computed again on each refresh. s is captured by reference, so the session must
  // outlive the control.
  auto* say = new kit::TSay(page, id, [&s, text = std::move(text)] { return kit::fromXb(text(s)); });
  say->SetColor(kit::nRGB(0, 0, 128), kit::nRGB(255, 247, 223));
  QFont f(QStringLiteral("Tahoma"), 9, QFont::Bold);
  say->setFont(f);
  say->Refresh();
  return say;
}

kit::TGet* pageField(kit::TDialog* page, int id, kit::Binding binding, const std::string& picture) {
  return new kit::TGet(page, id, std::move(binding), picture);
}

}  // namespace forms::ica
