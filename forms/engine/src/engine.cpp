/*
 * Runs an open form from start to close and exposes it to the print scripts. openForm selects the
 * subject through the master window or a picker, opens the data table, finds or appends the
 * return, reads the line table into the session's line list and runs a modal FormWindow, whose
 * header, grid and bar are built here. Saving writes the header and line values under a record or
 * table lock; closing compares the session with the stored record and asks before discarding.
 * Objects reached through the runtime's extension hold the state the pieces share: the stack of
 * open windows, the definitions by number, the import service and the print script. Routines added
 * by registerForm find the open window through that stack, and each runs wrapped so that it works
 * on what a running script assigned.
 */
#include "engine/engine.h"

#include <QLabel>
#include <QTableView>
#include <algorithm>
#include <cmath>
#include <optional>

#include "base/editvars.h"
#include "base/opener.h"
#include "gui/printer.h"
#include "gui/browse_object.h"
#include "gui/browse_xbase.h"
#include "gui/controls.h"
#include "gui/services.h"
#include "gui/text.h"
#include "gui/xbase_bridge.h"
#include "host/services.h"
#include "engine/runtime_access.h"
#include "xb/tables.h"
#include "shell/mainwin.h"
#include "shell/programs.h"
#include "ui/calendar.h"
#include "xb/areas.h"
#include "xb/lib_areas.h"
#include "xb/lib.h"
#include "xb/lib_format.h"
#include "xb/registry.h"
#include "host/codepage.h"
#include "base/notice.h"

namespace forms {

using xb::Value;

namespace {

// A UTF-8 literal; it is converted to Windows-1252 where it is shown.
const char* const kNoDeclarant = "No hay datos básicos de Declarantes";

// The forms open now, innermost last; modal, so at most one in practice.
struct OpenForms {
  // Pushed and popped only by OpenScope, so a window is listed exactly while its dialog runs.
  std::vector<FormWindow*> stack;
};
OpenForms& openForms(xb::Runtime& rt) { return rt.extension<OpenForms>(); }

ImportService& importService(xb::Runtime& rt) { return rt.extension<ImportService>(); }
// The registered forms' definitions by number.
struct Definitions {
  std::map<int, const FormDefinition*> byNumber;
};
std::map<int, const FormDefinition*>& definitions(xb::Runtime& rt) { return rt.extension<Definitions>().byNumber; }
PrintScript& printScript(xb::Runtime& rt) { return rt.extension<PrintScript>(); }

// Lists the window for the scope's lifetime, also when openForm leaves by an exception, so
// routines by name never reach a window that is gone.
struct OpenScope {
  OpenScope(xb::Runtime& rt, FormWindow* w) : rt_(rt) { openForms(rt).stack.push_back(w); }
  ~OpenScope() { openForms(rt_).stack.pop_back(); }
  xb::Runtime& rt_;
};

// The registry's work areas in turn: the first whose alias is the master alias.
int findMasterArea(xb::Runtime& rt, const char* alias) {
  // Returns 0, meaning no master window, when there are no table areas or no registry area carries
  // the alias; the comparison is by upper-cased name.
  xb::DbfAreas* areas = xb::dbfAreas(rt);
  if (!areas) return 0;
  const std::string wanted = xb::upperName(alias);
  for (int n = 1; n <= base::kRegistryAreas; ++n)
    if (xb::upperName(areas->workspace().alias(n)) == wanted) return n;
  return 0;
}

// Area 0 stands for "no master" and selects nothing, so callers may pass findMasterArea's result
// as it is.
void selectArea(xb::Runtime& rt, int area) {
  if (area > 0) rt.workAreas()->selectArea(area);
}

// Stored: header loaded; Appended: a new record holding only the identity fields; Missing: no
// record, left for the save to append; Refused: the append failed.
enum class Found { Stored, Appended, Missing, Refused };

// The return found by the subject's key. A form with one return per subject
// (forms 1 and 6) appends it, with the subject's identity, the first time it
// opens; another form stands at the end of the table until it saves.
Found findSubjectRecord(FormSession& s, const FormDefinition& def) {
  xb::Runtime& rt = s.rt();
  const Subject& subject = def.constants->subject;
  // The header is loaded only when the key is found, so a new return keeps the session's start
  // values.
  if (xb::seekKey(rt, dbf::KeyValue::character(subjectKey(rt, subject)))) {
    loadHeader(s, def.header);
    return Found::Stored;
  }
  if (!subject.onePerSubject) return Found::Missing;
  xb::appendRecord(rt);
  // A network error, or still standing at end of file, means no record was added.
  if (xb::lib::netErr(rt) || xb::atEof(rt)) return Found::Refused;
  std::vector<HeaderField> identity;
  for (const HeaderField& h : def.header)
    if (h.field == "ANIO" || h.field == "DOC_NUM" || h.field == "DIGV" || h.field == "NOMBRE") identity.push_back(h);
  writeHeader(s, identity);
  // Committed at once so the appended return exists even if the user never saves.
  xb::commitAndUnlock(rt);
  return Found::Appended;
}

// The form's rules after a typed edit, on the line list `list`.
void applyAfterEdit(FormSession& s, const FormDefinition& def, xb::Value list, const LineKinds& kinds, int position,
                    double nNew, double nOld) {
  if (!list.isArray() || !def.afterEdit) return;
  Lines r = valuesOf(list);
  // The rules index positions 1 .. N, so a list with fewer than N rows is left untouched rather
  // than read out of range.
  if (static_cast<int>(r.size()) <= def.constants->values) return;
  def.afterEdit(s, r, position, nNew, nOld);
  // The results go back into the same list, with the kinds, so the grid shows them.
  setValues(list, r, kinds);
}

// A routine called by name acts on the session with what a running script
// assigned, and the script sees what the routine changed.
struct ScriptCall {
  // Taking on construction and giving on destruction brackets the routine's work, so even an early
  // return hands the values back to the script.
  explicit ScriptCall(FormSession& s) : s_(s) { s_.takeFromScript(); }
  ~ScriptCall() { s_.giveToScript(); }
  FormSession& s_;
};

std::string joinItems(const std::vector<std::string>& items) {
  std::string out;
  // Each item ends with CRLF, so {"- A", "- B"} becomes "- A\r\n- B\r\n".
  for (const std::string& i : items) out += i + "\r\n";
  return out;
}

}  // namespace

// --- bindings -----------------------------------------------------------------

std::vector<std::string> stickerNumberMissing(const FormSession& s) {
  std::vector<std::string> items;
  std::string sticker = s.common.sticker;
  // Spaces are removed first, so the default twenty-space sticker counts as empty.
  sticker.erase(std::remove(sticker.begin(), sticker.end(), ' '), sticker.end());
  // Required only while the correction box is checked; this is the list saveForm uses when the
  // form has no missingItems hook.
  if (s.common.correction && sticker.empty()) items.push_back(host::cp1252("- Núm. Autoadhesivo"));
  return items;
}

// --- the window ------------------------------------------------------------------

FormWindow::FormWindow(FormSession& session, const FormDefinition& def)
    : rt_(session.rt()),
      session_(session),
      def_(def),
      valueFont_("Tahoma", 0, -12, true),
      gridFont_("Ms Sans Serif", 0, -11, true) {}

FormWindow::~FormWindow() {
  valueFont_.End();
  gridFont_.End();
  delete dlg_.data();
}

xb::Value FormWindow::lineList() const { return session_.lines; }

Lines FormWindow::values() const { return session_.values(); }
void FormWindow::setValues(const Lines& r) { session_.setValues(r); }
LineKind FormWindow::kindOf(int position) const { return kindAt(kinds_, position); }

kit::Control* FormWindow::value(int id, std::function<xb::Value()> text, const std::string& picture) {
  // The text is evaluated each time the control refreshes, so it follows the variables and the
  // session without being set again.
  auto* say = new kit::TSay(
      dlg_, id, [text = std::move(text)] { return kit::fromXb(text()); }, picture);
  say->SetFont(valueFont_);
  say->SetColor(kit::nRGB(0, 0, 128), constants().background);
  say->Refresh();
  return say;
}

kit::Control* FormWindow::field(int id, kit::Binding binding, const std::string& picture, int caption) {
  auto* get = new kit::TGet(dlg_, id, std::move(binding), picture);
  // A caption with that id becomes the field's buddy, so its mnemonic focuses the field; an id the
  // template lacks just leaves the field without one.
  if (auto* label = qobject_cast<QLabel*>(dlg_->item(caption))) label->setBuddy(get);
  return get;
}

kit::Control* FormWindow::checkBox(int id, kit::Binding binding) {
  auto* box = new kit::TCheckBox(dlg_, id, std::move(binding));
  box->SetColor(kit::nRGB(0, 0, 0), constants().background);
  return box;
}

void FormWindow::show(std::initializer_list<int> ids, bool visible) {
  for (int id : ids)
    if (QWidget* w = dlg_->item(id)) w->setVisible(visible);
}

bool FormWindow::visible(int id) const {
  QWidget* w = dlg_->item(id);
  // An id the dialog lacks counts as hidden.
  return w && !w->isHidden();
}

void FormWindow::buildSharedHeader() {
  xb::Runtime& rt = rt_;
  // Each block below maps a control id to a closure read at refresh time, not a value captured
  // now.
  auto text = [&rt](const char* name) {
    return [&rt, name] {
      Value* v = rt.findVariable(name);
      // A variable that does not exist shows as NIL.
      return v ? *v : Value();
    };
  };
  auto joined = [&rt](std::vector<const char*> parts) {
    return [&rt, parts] {
      std::string out;
      for (size_t i = 0; i < parts.size(); ++i) {
        std::string p = textVariable(rt, parts[i]);
        while (!p.empty() && p.back() == ' ') p.pop_back();
        out += (i ? " " : "") + p;
      }
      return Value::text(out);
    };
  };
  // A document number with its thousands points; nothing when none is
  // recorded (the picture alone would show its separators: ", , ,").
  auto number = [&rt](const char* name) {
    return [&rt, name] {
      Value* v = rt.findVariable(name);
      // A missing, non-numeric or zero variable shows nothing at all.
      if (!v || !v->isNumber() || v->asNumber() == 0) return Value::text("");
      return Value::text(kit::valueText(kit::fromXb(*v), "@RE 99,999,999,999"));
    };
  };
  std::map<int, std::function<Value()>> blocks = {
      {201, text("ANIOFISCRT")},
      {202, number("MDOC_NUM")},
      {203, text("MDIGV")},
      {204, [this] { return Value::text(session_.common.name); }},
      {229, [&rt] { return Value::text(textVariable(rt, "MACTECO").substr(0, 4)); }},
      {220, number("MNUM_NITD")},
      {221, text("MDIGVD")},
      {222, joined({"MAPELL1_D", "MAPELL2_D", "MNOMBR1_D", "MNOMBR2_D"})},
      {223, text("MCODCALD")},
      {224, number("MNUM_NITC")},
      {225, text("MDIGVC")},
      {226, joined({"MAPELL1_S", "MAPELL2_S", "MNOMBR1_S", "MNOMBR2_S"})},
      {228,
       [&rt] {
         std::string card = textVariable(rt, "MTARJ_PROF");
         while (!card.empty() && card.back() == ' ') card.pop_back();
         return Value::text(card);
       }},
  };
  // The signatory's role: empty without a signatory.
  blocks[227] = [&rt, name = blocks[226]] {
    std::string who = name().asText();
    Value* doc = rt.findVariable("MNUM_NITC");
    if (who.find_first_not_of(' ') == std::string::npos || !doc || !doc->isNumber() || doc->asNumber() == 0)
      return Value::text("");
    const std::string role = textVariable(rt, "MTIP_SIG");
    return Value::text(role == "R" ? "Revisor Fiscal" : role == "C" ? "Contador" : "");
  };
  // A definition's own header values replace shared blocks with the same id and read the session
  // when shown.
  for (const auto& [id, fn] : def_.headerValues) blocks[id] = [this, fn] { return fn(session_); };
  const kit::DialogTemplate* t = dlg_->dialogTemplate();
  // Only ids the template has get a control; without a template none do.
  for (auto& [id, fn] : blocks)
    if (t && t->item(id)) value(id, fn);
}

void FormWindow::buildGrid() {
  grid_ = new kit::TSBrowse(dlg_);
  kit::TSBrowse& g = *grid_;
  xb::Value list = lineList();
  g.view()->setFont(gridFont_.font());
  // The rows are the line list's items, so the edits the rules make to the list show after a
  // Refresh.
  g.SetArray(std::make_shared<kit::XbArrayRows>(list.asArray()));
  // The headings are not shown; they name the columns for screen readers.
  g.AddColumn(kit::TSColumn::Element(kConcept, host::cp1252("Concepto"), 500));
  g.AddColumn(kit::TSColumn::Element(kItem, host::cp1252("Renglón"), 33, kit::Align::Center));
  auto valueColumn =
      kit::TSColumn::Element(kValue, host::cp1252("Valor"), 127, kit::Align::Right, "@) 9,999,999,999,999");
  kit::TSColumn& c = *valueColumn;
  c.lEdit = true;
  // This installs the cell's entry rules (when, valid, refused) before the edit hooks below.
  typedValueColumn(*this, g, c);
  c.bPrevEdit = [this](const kit::Value& v) {
    // The value before the edit is kept for afterEdit's nOld; a non-number leaves the previous
    // one.
    if (auto* n = std::get_if<double>(&v)) editOld_ = *n;
    return true;
  };
  c.bPostEdit = [this](const kit::Value& v, bool changed) {
    // The rules run after every edit, changed or not, with a non-numeric entry taken as 0 and the
    // grid's current row as the edited position.
    const double nNew = std::holds_alternative<double>(v) ? std::get<double>(v) : 0.0;
    afterEdit(*this, static_cast<int>(grid_->nAt()), nNew, editOld_);
    if (changed) {
      grid_->Refresh();
      if (def_.refreshAfterEdit) kit::SysRefresh();
    }
  };
  g.AddColumn(valueColumn);
  // A family may show a position column with the form's numbering of the line.
  if (def_.positionColumn)
    g.AddColumn(kit::TSColumn::Element(kPosition, host::cp1252("Línea"), 20, kit::Align::Center, "99"));
  g.SetColor(kit::CLR_TEXT, kit::ColorValue(kit::nRGB(0, 0, 0)));
  g.SetColor(kit::CLR_PANE, kit::ColorBlock([this](long nAt, int) -> kit::ColorValue {
               xb::Value l = lineList();
               // nAt is 1-based; rows outside the list, or too short to hold a colour code, are
               // painted white.
               if (!l.isArray() || nAt < 1 || nAt > static_cast<long>(l.items().size()))
                 return kit::nRGB(255, 255, 255);
               const xb::Value& row = l.items()[static_cast<size_t>(nAt - 1)];
               if (!row.isArray() || row.items().size() < kColor) return kit::nRGB(255, 255, 255);
               return rowBackground(textOf(row.items()[kColor - 1]), textOf(row.items()[kItem - 1]), totals_);
             }));
  // The first two columns, concept and item, stay frozen.
  placeLinesGrid(*dlg_, g, 2);
}

void typedValueColumn(FormWindow& w, kit::TSBrowse& grid, kit::TSColumn& value) {
  // The kind of the line under the cursor; none off the lines.
  auto kindAt = [&grid, &w]() -> std::optional<LineKind> {
    const long n = grid.nAt();
    const xb::Value list = w.lineList();
    // Rows past the form's N values, such as heading rows a family adds, have no kind and are
    // never typed.
    if (n < 1 || n > w.constants().values || !list.isArray() || n > static_cast<long>(list.items().size()))
      return std::nullopt;
    return w.kindOf(static_cast<int>(n));
  };
  // Computed lines are never typed, nor is a choice.
  value.bWhen = [kindAt] {
    const std::optional<LineKind> kind = kindAt();
    return kind && typedInto(*kind);
  };
  // Why the last entry was refused when it was a line it would derive.
  auto notStored = std::make_shared<std::string>();
  value.bValid = [&w, &grid, kindAt, notStored](kit::Value& v) {
    notStored->clear();
    auto* n = std::get_if<double>(&v);
    const std::optional<LineKind> kind = kindAt();
    if (!n || !kind) return true;
    // A value the cell cannot show would not fit the stored field either.
    const std::optional<double> kept = cellValue(*kind, *n);
    // cellValue returns nothing when the value has too many digits for the cell; otherwise an
    // amount comes back rounded, so a typed 1,234,500 is kept as 1,235,000.
    if (!kept) return false;
    *n = *kept;
    // Nor may a line the form derives from it grow past its field.
    const FormDefinition& def = w.definition();
    const int position = static_cast<int>(grid.nAt());
    const Lines before = w.values();
    if (!def.afterEdit || static_cast<int>(before.size()) <= def.constants->values) return true;
    // A trial run of the rules on a copy of the values, so no line changes until the entry is
    // accepted.
    Lines after = before;
    after[static_cast<std::size_t>(position)] = *kept;
    def.afterEdit(w.session(), after, position, *kept, before[static_cast<std::size_t>(position)]);
    // Only lines the trial moved are checked; 0 means every moved line fits the stored field.
    const int line = lineNotStored(before, after);
    if (line == 0) return true;
    *notStored = lineNotStoredNotice(w, line, after[static_cast<std::size_t>(line)], host::cp1252("Con este valor"),
                                     host::cp1252("Corrija el valor digitado."));
    return false;
  };
  value.bRefused = [notStored](const std::string&) {
    kit::MsgStop(!notStored->empty() ? *notStored
                                     : host::cp1252("El valor digitado no es válido.\r\n"
                                                    "Digite un valor entero, sin puntos ni decimales, de máximo 13 "
                                                    "dígitos."),
                 base::noticeTitle());
  };
}

std::string lineNotStoredNotice(const FormWindow& w, int position, double value, const std::string& cause,
                                const std::string& fix) {
  // The line as the grid shows it: the number a form gives its rows, else
  // the line's code.
  std::string line;
  const Value list = w.lineList();
  if (list.isArray() && position >= 1 && position <= static_cast<int>(list.items().size())) {
    const Value& row = list.items()[static_cast<std::size_t>(position - 1)];
    if (row.isArray() && row.items().size() >= kPosition) {
      // The label prefers the number the form gives the row; when that element is not text or is
      // blank, the line's code is used.
      line = textOf(row.items()[kPosition - 1]);
      if (!row.items()[kPosition - 1].isText() || line.find_first_not_of(' ') == std::string::npos)
        line = textOf(row.items()[kItem - 1]);
    }
  }
  // An all-blank label is cleared here and then replaced by the plain position number.
  line.erase(0, line.find_first_not_of(' '));
  line.erase(line.find_last_not_of(' ') + 1);
  if (line.empty()) line = std::to_string(position);
  // The sign picks the bound quoted: a positive value is over the largest storable amount, any
  // other under the smallest.
  const bool over = value > 0;
  // Grouped with points, the sign next to the digits.
  auto grouped = [](double v) {
    // The absolute value is formatted and the minus sign put back by hand, so it sits right next
    // to the digits.
    std::string t = kit::valueText(kit::Value(std::abs(v)), "@E 9,999,999,999,999,999,999");
    t.erase(0, t.find_first_not_of(' '));
    return (v < 0 ? "-" : "") + t;
  };
  return cause + host::cp1252(" el renglón ") + line + host::cp1252(" sería ") + grouped(value) +
         host::cp1252(over ? ", más de lo que guarda la declaración (" : ", menos de lo que guarda la declaración (") +
         grouped(over ? kLargestStored : kSmallestStored) + ").\r\n\r\n" + fix;
}

void placeLinesGrid(kit::TDialog& dialog, kit::TSBrowse& g, int frozen) {
  g.SetNoHeader(true);
  g.SetNoHScroll(true);
  // The row height follows the grid font, five pixels more than its line height.
  g.SetRowHeight(g.view()->fontMetrics().height() + 5);
  g.SetFreeze(frozen, true);
  g.view()->setAccessibleName(kit::toQt(host::cp1252("Líneas del formulario")));
  dialog.redefine(350, g.widget());
  // The grid starts on the first line.
  g.GoTop();
}

void FormWindow::build(const std::vector<LineDef>& defs) {
  // Totals and kinds are set first because the colour block and kindOf read them while the grid is
  // built.
  totals_ = totalListsOf(defs);
  kinds_ = session_.kinds;
  dlg_ = new kit::TDialog(constants().templ);
  dlg_->SetTitle(constants().cTitle());
  dlg_->SetColor(kit::nRGB(0, 0, 0), constants().background);
  buildSharedHeader();
  // A family's header controls are added after the shared ones; a family grid replaces the default
  // one entirely.
  if (def_.buildHeader) def_.buildHeader(*this);
  if (def_.buildGrid)
    def_.buildGrid(*this);
  else
    buildGrid();
}

// --- the bar ------------------------------------------------------------------------

void buildBar(FormWindow& w) {
  xb::Runtime& rt = w.rt();
  const FormConstants& constants = w.constants();
  // A second call, from PONECTRLn for instance, finds the bar and does nothing.
  if (w.bar_) return;
  auto* bar = new kit::TBar(w.dialog(), 45, 40);
  bar->setGeometry(0, 0, w.dialog()->width(), 46);
  bar->raise();
  bar->show();
  w.bar_ = bar;
  // Right clicks on the bar do nothing.
  bar->bRClicked = [](const QPoint&) {};
  auto button = [bar](const char* bitmap, const char* tip, bool group, std::function<void()> action) {
    auto* b = new kit::TBtnBmp(bar, bitmap, host::cp1252(tip), std::move(action), group);
    // The tip is also the button's accessible name.
    b->setAccessibleName(kit::toQt(host::cp1252(tip)));
    return b;
  };
  button("CALCUL", "Calculadora", false, [] {
    if (!host::services().startProgram("calculadora")) shell::programNotStarted("Calculadora", "calculadora");
  });
  // The chosen date is left in the variable dFecha.
  button("CALENDAR", "Calendario", false, [&rt] { rt.assign("dFecha", ui::miCalendar(rt)); });
  // Bar buttons take no focus: the field the user was typing in is left
  // first, as if the user had moved on.
  auto* save = button("SAVEDISK2", "Guardar Datos ingresados", true, [&w] {
    // When the focused field refuses its value the save does not start.
    if (kit::CommitFocusedField(w.dialog())) saveForm(w);
  });
  shell::showMessageWhileOver(save, host::cp1252("Guardar Datos ingresados"));
  auto* print = button("IMPRIMIR", "Imprimir Formulario", false, [&w, &rt, &constants] {
    if (!kit::CommitFocusedField(w.dialog())) return;
    // The print is named after the form and its declarant, not its file.
    const std::string declarant = displayName(rt);
    // The print job carries this name while the object lives.
    kit::ScopedDocumentName printed(constants.cTitle() + (declarant.empty() ? "" : " - " + declarant));
    // Without a print script set the button only says it is not available; with one, the
    // Publication makes the session's fields visible to the script and reads back what it
    // assigned.
    if (const PrintScript& print = printScript(rt)) {
      Publication published(w.session());
      print(rt, constants.printScript);
    } else
      shell::notAvailableYet(host::cp1252("Imprimir Formulario"));
  });
  shell::showMessageWhileOver(print, host::cp1252("Imprimir Formulario"));
  // The import button appears only for forms with an import and when one of these two logical
  // variables is true.
  if (constants.hasImport() && (logicalVariable(rt, "LHAYQUADRANT") || logicalVariable(rt, "LHAYCONTABLE"))) {
    button("Form32", "Importar datos desde Dornavelle", true, [&w, &rt] {
      if (!kit::CommitFocusedField(w.dialog())) return;
      if (const ImportService& import = importService(rt); import.importInto)
        import.importInto(w);
      else
        shell::notAvailableYet(host::cp1252("Importar datos desde Dornavelle"));
    });
  }
  button("EXIT", "Cerrar Formulario", true, [&w] { closeForm(w); });
  // The print scripts see the bar as OBAR2; the import finds it through
  // FormWindow::bar().
  rt.declarePublic("OBAR2", kit::objectOf(bar));
}

void afterEdit(FormWindow& w, int position, double nNew, double nOld) {
  // Runs the rules with the window's own line kinds, unlike SUMALINEAS without an open form, which
  // passes none.
  applyAfterEdit(w.session(), w.definition(), w.lineList(), w.kinds(), position, nNew, nOld);
}

// --- save and close --------------------------------------------------------------------

bool saveForm(FormWindow& w) {
  xb::Runtime& rt = w.rt();
  const FormDefinition& def = w.definition();
  // The selected area is restored when the save returns, whichever way.
  xb::KeepArea keep(rt);
  // Checks come before any lock: a refusal reason, then missing items, each shown and ending the
  // save.
  if (def.refusal) {
    const std::string why = def.refusal(w.session(), w.values());
    if (!why.empty()) {
      kit::MsgStop(why, base::noticeTitle());
      return false;
    }
  }
  std::vector<std::string> missing =
      def.missingItems ? def.missingItems(w.session()) : stickerNumberMissing(w.session());
  if (!missing.empty()) {
    kit::MsgStop(host::cp1252("Debe ingresar los siguientes datos:") + "\r\n\r\n" + joinItems(missing),
                 base::noticeTitle());
    return false;
  }
  xb::selectByAlias(rt, w.constants().dataAlias);
  // A form with its own findForSave goes through base::proteger first and then positions the
  // record itself; a failed proteger ends the save, and no record lock is taken afterwards.
  const bool tableLocked = static_cast<bool>(def.findForSave);
  if (tableLocked) {
    if (!base::proteger(rt, 1)) return false;
    def.findForSave(w.session());
  }
  // The table engine writes a shared table only under a record lock; a
  // record another workstation holds makes the save wait, then give up.
  if (xb::atEof(rt)) {
    xb::appendRecord(rt);
    if (xb::lib::netErr(rt) || xb::atEof(rt)) {
      kit::MsgStop(host::cp1252("No fue posible agregar el registro de la declaración.\r\nIntente de nuevo."),
                   base::noticeTitle());
      // The table lock taken above is released when the append fails.
      if (tableLocked) xb::unlockCurrent(rt);
      return false;
    }
  } else if (!tableLocked && !base::recLock(rt)) {
    return false;
  }
  writeHeader(w.session(), def.header);
  writeValues(rt, w.constants(), w.values());
  // Both header and values are written before the single commit.
  xb::commitAndUnlock(rt);
  return true;
}

bool formChanged(FormWindow& w) {
  xb::Runtime& rt = w.rt();
  xb::KeepArea keep(rt);
  xb::selectByAlias(rt, w.constants().dataAlias);
  // True when any header field or any line value differs from the data table's current record.
  return !headerDifference(w.session(), w.definition().header).empty() || valuesDiffer(rt, w.constants(), w.values());
}

// Returns the alert's choice: 1 for Si, 2 for No, 3 for Cancelar, 0 when the box was closed.
int askUnsavedChanges() {
  kit::MSGBEEP();
  return kit::ALERT(host::cp1252("Ha efectuado modificaciones al formulario. Desea guardarlas ?"),
                    {"   &Si   ", "   &No   ", "&Cancelar"}, host::cp1252("Atención, tiene modificaciones pendientes"));
}

void closeForm(FormWindow& w) {
  if (!kit::CommitFocusedField(w.dialog())) return;
  // Setting leaving first is what lets the dialog's validation accept End.
  auto leave = [&] {
    w.session().leaving = true;
    w.dialog()->End(kit::IDOK);
  };
  // A form may let itself close without the question, given its session and values.
  if (w.definition().closesAtOnce && w.definition().closesAtOnce(w.session(), w.values())) {
    leave();
    return;
  }
  if (!formChanged(w)) {
    leave();
    return;
  }
  const int answer = askUnsavedChanges();
  if (answer == 1) {
    // The form closes only if the save succeeded; answering 3 or closing the box keeps it open.
    if (saveForm(w)) leave();
  } else if (answer == 2) {
    leave();
  }
}

// --- opening --------------------------------------------------------------------------

namespace {
// Forms 1 and 6 are each for one kind of declarant: legal entities ("J") and
// individuals ("N"). Opened for the other kind, the form says which kind it
// is for and goes on only when the user agrees.
bool declarantKindAgreed(xb::Runtime& rt, const FormConstants& constants) {
  const std::string wanted = constants.declarantKind;
  // Trailing spaces are trimmed; with no wanted kind, or no kind recorded for the declarant, no
  // question is asked.
  std::string kind = textVariable(rt, "MTIP_DECLA");
  while (!kind.empty() && kind.back() == ' ') kind.pop_back();
  if (wanted.empty() || kind.empty() || kind == wanted) return true;
  const std::string text =
      wanted == "J"
          ? host::cp1252("Este formulario es para personas jurídicas y el declarante es una persona natural.")
          : host::cp1252("Este formulario es para personas naturales y el declarante es una persona jurídica.");
  // Only the first button, Si, lets the form open.
  return kit::ALERT(text + ";" + host::cp1252("Desea abrirlo de todos modos ?"), {"   &Si   ", "   &No   "},
                    base::noticeTitle()) == 1;
}
}  // namespace

void openForm(xb::Runtime& rt, const FormDefinition& def) {
  const FormConstants& constants = *def.constants;
  // The frame of the routine FORMULARn lasts for the whole time the form is open.
  xb::Frame frame(rt, constants.formular());
  FormSession session(rt, constants);
  // The family makes its own fields and publishes them before anything is read.
  if (def.startSession) def.startSession(session);

  const int master = findMasterArea(rt, constants.masterAlias());
  if (master) {
    selectArea(rt, master);
    // A master window with no current declarant ends here, before any table is opened.
    if (xb::atEof(rt)) {
      kit::MsgStop(host::cp1252(kNoDeclarant), base::noticeTitle());
      return;
    }
    // The edit variables follow the declarants table, whatever was edited before.
    rt.assign("_ME", Value());
    // Clearing _ME first makes igualVar load the edit variables from the declarants table.
    base::igualVar(rt);
  } else {
    // Without a master window the user picks a subject; cancelling ends the opening.
    if (!(def.pick ? def.pick(rt) : pickDeclarant(rt))) return;
  }
  // Checked only now, because the declarant's kind is read from the edit variables the step above
  // filled.
  if (!declarantKindAgreed(rt, constants)) return;
  session.common.name = displayName(rt);
  // The import context belongs to the declarant of the master window.
  if (constants.hasImport() && master)
    if (const ImportService& import = importService(rt); import.loadContext) import.loadContext(rt);

  // Used on every way out once the data table is open: it closes the table and reselects the
  // master area, if any.
  auto closeData = [&] {
    base::cerrar(rt, constants.dataAlias);
    rt.assign("_ME", Value());
    selectArea(rt, master);
  };
  if (!base::abrir(rt, constants.dataAlias, catalogFile(rt, constants.tableVar), "S",
                   {catalogFile(rt, constants.indexVar)})) {
    // The table did not open, so there is nothing to close.
    selectArea(rt, master);
    return;
  }
  bool found = false;
  // A family's findRecord replaces the subject search and reports whether a stored return was
  // found.
  if (def.findRecord) {
    found = def.findRecord(session);
  } else {
    const Found f = findSubjectRecord(session, def);
    if (f == Found::Refused) {
      kit::MsgStop(host::cp1252("El registro de la declaración está en uso en otra terminal.\r\nIntente de nuevo."),
                   base::noticeTitle());
      closeData();
      return;
    }
    // An appended return counts as not found: its values start at zero and loaded stays unset.
    found = f == Found::Stored;
  }
  // The stored values are read while the data table is still current, before the line table is
  // read.
  const Lines stored = found ? readStoredValues(rt, constants) : emptyLines(constants.values);
  if (found) session.loaded = stored;
  // Remembered so the data area can be reselected once the line table has been read, on failure as
  // well.
  const int dataArea = rt.workAreas()->currentArea();

  std::optional<std::vector<LineDef>> defs = readLineTable(rt, constants);
  if (!defs) {
    selectArea(rt, dataArea);
    closeData();
    return;
  }
  // Kinds come from the line table before the list is built, values go in after it, and shapeLines
  // reshapes the list last, so it sees the stored values.
  session.kinds = lineKindsOf(constants, *defs);
  session.lines = makeLineList(*defs, session.kinds);
  if (found) session.setValues(stored);
  if (def.shapeLines) def.shapeLines(session);
  // With a master window its area stays selected during the dialog; without one, the data area.
  selectArea(rt, master ? master : dataArea);

  FormWindow w(session, def);
  OpenScope open(rt, &w);
  w.build(*defs);
  buildBar(w);
  kit::TDialog::Activation how;
  how.centered = true;
  how.init = [&w](kit::TDialog& dlg) {
    shell::slideInFromBottom(&dlg);
    dlg.update();
    if (w.definition().init) w.definition().init(w);
  };
  // The close button is the only way out.
  how.valid = [&session](kit::TDialog&) { return session.leaving; };
  w.dialog()->Activate(std::move(how));
  // Runs after the dialog ends; the window and session are destroyed when openForm returns.
  closeData();
}

FormWindow* openFormWindow(xb::Runtime& rt, int form) {
  auto& stack = openForms(rt).stack;
  // Searched from the innermost window; null when the form is not open.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it)
    if ((*it)->constants().number == form) return *it;
  return nullptr;
}

// --- routines by name ------------------------------------------------------------------

bool recomputeImportedLines(xb::Runtime& rt, int form) {
  FormWindow* w = openFormWindow(rt, form);
  // False when the form is not open or has no afterImport hook; otherwise the values are
  // recomputed, written back and the grid refreshed.
  if (!w || !w->definition().afterImport) return false;
  Lines r = w->values();
  w->definition().afterImport(w->session(), r);
  w->setValues(r);
  if (w->grid()) w->grid()->Refresh();
  return true;
}

const FormDefinition* definition(xb::Runtime& rt, int form) {
  const auto& defs = definitions(rt);
  auto it = defs.find(form);
  return it == defs.end() ? nullptr : it->second;
}

void registerForm(xb::Runtime& rt, const FormDefinition& def) {
  const FormConstants& constants = *def.constants;
  const int n = constants.number;
  // A later registration under the same number replaces the earlier one; def is kept by address
  // and must outlive the runtime's use of it.
  definitions(rt)[n] = &def;
  // The master windows' buttons open the form through its registry command;
  // the names below are for the print scripts.
  registry(rt).commands(n).open = [n](xb::Runtime& rt) {
    if (const FormDefinition* d = definition(rt, n)) openForm(rt, *d);
  };
  xb::FunctionRegistry& r = rt.functions();
  r.add(constants.formular(), [&def](xb::Runtime& rt, xb::Args&) {
    openForm(rt, def);
    return Value();
  });
  r.add(constants.ponectrl(), [n](xb::Runtime& rt, xb::Args&) {
    if (FormWindow* w = openFormWindow(rt, n)) buildBar(*w);
    return Value();
  });
  // (aLines, oBrw, nNew, nOld): the grid's row is the line just edited.
  // Without the form open the rules run over fields at their start values.
  r.add(constants.sumalineas(), [&def, n](xb::Runtime& rt, xb::Args& a) {
    kit::TSBrowse* grid = kit::browseOf(a[2]);
    // a[1] is the line list and a[2] the grid; without a grid the position is 0.
    const int position = grid ? static_cast<int>(grid->nAt()) : 0;
    FormWindow* w = openFormWindow(rt, n);
    std::optional<FormSession> closed;
    // Without an open form, a throwaway session with the family's start values stands in, and no
    // kinds are passed.
    FormSession& s = w ? w->session() : closed.emplace(rt, *def.constants);
    if (!w && def.startSession) def.startSession(s);
    ScriptCall call(s);
    applyAfterEdit(s, def, a[1], w ? w->kinds() : LineKinds(), position, a.optNumber(3, 0), a.optNumber(4, 0));
    return Value();
  });
  r.add(constants.guardaform(), [n](xb::Runtime& rt, xb::Args&) {
    FormWindow* w = openFormWindow(rt, n);
    // False when the form is not open.
    if (!w) return Value::logical(false);
    ScriptCall call(w->session());
    return Value::logical(saveForm(*w));
  });
  r.add(constants.saleformu(), [n](xb::Runtime& rt, xb::Args&) {
    if (FormWindow* w = openFormWindow(rt, n)) {
      ScriptCall call(w->session());
      // Acts as the close button, question included.
      closeForm(*w);
    }
    return Value();
  });
  // Against the current record of the form's data table.
  r.add(constants.checkcambfield(), [n](xb::Runtime& rt, xb::Args&) {
    FormWindow* w = openFormWindow(rt, n);
    if (!w) return Value::logical(false);
    ScriptCall call(w->session());
    xb::KeepArea keep(rt);
    xb::selectByAlias(rt, w->constants().dataAlias);
    // Only the line values are compared here, not the header fields that formChanged also checks.
    return Value::logical(valuesDiffer(rt, w->constants(), w->values()));
  });
}

void setImportService(xb::Runtime& rt, ImportService service) { importService(rt) = std::move(service); }
void setPrintScript(xb::Runtime& rt, PrintScript print) { printScript(rt) = std::move(print); }

void registerEngine(xb::Runtime& rt) {
  // SELEDECLA returns whether a declarant was picked.
  rt.functions().add("SELEDECLA", [](xb::Runtime& rt, xb::Args&) { return Value::logical(pickDeclarant(rt)); });
}

}  // namespace forms
