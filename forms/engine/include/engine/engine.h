// The form engine: the machinery the tax-form screens share. What a form is
// (its constants, line kinds, subject) is its row in forms/registry.h; what
// it does is its FormDefinition below, built and registered by its family's
// folder (see the guide at the top of registry.h).
//
// A form is a modal dialog over one stored return: a header with the
// declarant's data and the form's own fields, a grid of numbered lines from
// the form's line table, and a bar (calculator, calendar, save, print,
// import, close). A FormDefinition gives the engine what is particular to
// one form; registerForm() then registers the form's routines under their
// names (FORMULARn, PONECTRLn, SUMALINEASn, GUARDAFORMn, SALEFORMUn,
// CHECKCAMBFIELDn), which the print scripts call; the master windows open
// the form through its registry command, and the engine and the modules
// above it call the typed functions below.
//
// While a form is open its header fields and lines are its FormSession
// (engine/session.h), which the form's rules and screens and the import
// share. The print script sees them as the variables it always knew
// (ABDFORMn, MCORRECC ...), published from the session while it runs.
//
// Opening (FORMULARn): the subject under the master window's cursor (or
// the fallback picker's choice) is copied into the edit variables, the
// session is made (FormDefinition::startSession), the data
// table is opened and the return found (a form with one return per subject
// appends it when missing), the line list is read from the line table, and
// the dialog runs until the close button lets it go (Esc and the close box
// are refused).
//
// Line kinds: the engine keeps each line's kind (registry.h) beside the line
// list. An amount is rounded to thousands when typed, an unrounded line kept
// as typed, a choice holds "S" or "N" in the list and 1 or 0 in Lines and in
// the stored record, a computed line is never typed. A value cell takes
// whole amounts of at most 13 digits, which is what the cell's picture and
// the stored field hold; it refuses anything else with a notice that says
// so.
//
// Save, close, print and import act on what the user typed: the field with
// the focus (a header field, a cell still in edit) is left first, as if the
// user had moved on, and nothing happens when it refuses what it holds.
#pragma once

#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/browse.h"
#include "gui/dialog.h"
#include "gui/gdi.h"
#include "gui/window.h"
#include "engine/form_data.h"
#include "forms/registry.h"
#include "engine/rules.h"
#include "engine/session.h"
#include "xb/runtime.h"

namespace forms {

class FormWindow;

// What one form adds to the engine.
struct FormDefinition {
  const FormConstants* constants = nullptr;

  // Makes the form's own header fields in the session (FormSession::own)
  // with their start values and publishes them under the names the print
  // scripts know; the engine has made its own before.
  std::function<void(FormSession&)> startSession;
  // The header fields the save writes, in order; the opening loads those
  // that load into a field, and the closing compares them all.
  std::vector<HeaderField> header;
  // The picker the form falls back on when its subject's master window is
  // not open: true when a subject was picked and loaded into the edit
  // variables. The default is the declarant picker (pickDeclarant).
  std::function<bool(xb::Runtime&)> pick;
  // Finds the return when the form opens, with the data table current;
  // true when a stored record was found (its values are then loaded). The
  // default seeks the subject's key (subjectKey) and, for a form with one
  // return per subject, appends the subject's record at once when missing.
  std::function<bool(FormSession&)> findRecord;
  // The form's line arithmetic after a typed edit of line `position`
  // (nNew and nOld already rounded): updates the derived lines.
  std::function<void(FormSession&, Lines&, int position, double nNew, double nOld)> afterEdit;
  // The import's hook: the recomputation of the derived lines once an
  // import has filled the lines of the open form.
  std::function<void(FormSession&, Lines&)> afterImport;
  // Shapes the line list (FormSession::lines) once it is built and its
  // values loaded: forms whose grids number their rows or hold heading rows
  // add or change elements.
  std::function<void(FormSession&)> shapeLines;
  // The save's checks: one item per missing datum ("- Núm. Autoadhesivo").
  // The default asks for the previous form number when the correction box
  // is ticked.
  std::function<std::vector<std::string>(const FormSession&)> missingItems;
  // A save refused with a notice of its own (the text), "" to go on with
  // the missing items' check.
  std::function<std::string(const FormSession&, const Lines&)> refusal;
  // Forms with a return per choice (forms 2, 3, 9): finds the record of the
  // present choice again, with the data table current and locked, so that
  // two workstations saving the same new choice keep one record; the
  // pointer then stands on it, or at end of file when there is none.
  std::function<void(FormSession&)> findForSave;
  // True when the close button may close at once without comparing
  // (forms 2, 3 and 9 with nothing chosen and every value 0).
  std::function<bool(const FormSession&, const Lines&)> closesAtOnce;
  // Builds the form's header controls once the engine has made its shared
  // blocks (year, name, representative, signatory).
  std::function<void(FormWindow&)> buildHeader;
  // Runs when the dialog starts, after the slide-in (hiding controls).
  std::function<void(FormWindow&)> init;
  // Values of the shared header blocks that this form shows otherwise than
  // the engine does, by value id (204 ...).
  std::map<int, std::function<xb::Value(const FormSession&)>> headerValues;
  // Builds the form's own line grid on item 350 and hands it to
  // FormWindow::setGrid, in place of the engine's (forms whose grids number
  // their rows, refuse fixed rows or keep some values unrounded).
  std::function<void(FormWindow&)> buildGrid;
  // A fourth grid column with each line's position.
  bool positionColumn = false;
  // After an edit that changed the cell, pending window messages go through
  // once the grid is redrawn.
  bool refreshAfterEdit = false;
};

// The open form's window: its dialog, grid and bar, and the lists the
// engine keeps beside the line list.
class FormWindow {
 public:
  FormWindow(FormSession& session, const FormDefinition& def);
  ~FormWindow();
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  xb::Runtime& rt() const { return rt_; }
  FormSession& session() const { return session_; }
  const FormDefinition& definition() const { return def_; }
  const FormConstants& constants() const { return *def_.constants; }
  kit::TDialog* dialog() const { return dlg_; }
  kit::TSBrowse* grid() const { return grid_; }
  kit::TBar* bar() const { return bar_; }
  const TotalLists& totals() const { return totals_; }
  // The kind of each line, by position (element 0 unused).
  const LineKinds& kinds() const { return kinds_; }
  LineKind kindOf(int position) const;

  // A grid the form built itself (FormDefinition::buildGrid).
  void setGrid(kit::TSBrowse* grid) { grid_ = grid; }

  // The line list (the session's) and its values (a choice as 1 or 0).
  xb::Value lineList() const;
  Lines values() const;
  void setValues(const Lines& r);

  // Controls on template items, in the forms' common looks.
  // A value shown in navy bold Tahoma 9 on the form's background.
  kit::Control* value(int id, std::function<xb::Value()> text, const std::string& picture = {});
  // An entry field and a check box bound to a field of the session (bind());
  // caption is the template item that names the field for the user and for
  // screen readers.
  kit::Control* field(int id, kit::Binding binding, const std::string& picture, int caption = 0);
  kit::Control* checkBox(int id, kit::Binding binding);
  // Shows or hides items of the template.
  void show(std::initializer_list<int> ids, bool visible);
  bool visible(int id) const;

 private:
  friend void openForm(xb::Runtime& rt, const FormDefinition& def);
  friend void buildBar(FormWindow& w);
  void build(const std::vector<LineDef>& defs);
  void buildSharedHeader();
  void buildGrid();

  xb::Runtime& rt_;
  FormSession& session_;
  const FormDefinition& def_;
  QPointer<kit::TDialog> dlg_;
  QPointer<kit::TSBrowse> grid_;  // a child of the dialog
  kit::TBar* bar_ = nullptr;
  TotalLists totals_;
  LineKinds kinds_;
  double editOld_ = 0;
  kit::TFont valueFont_;
  kit::TFont gridFont_;
};

// FORMULARn: opens the form for the declarant under the master window's
// cursor and returns once it has closed.
void openForm(xb::Runtime& rt, const FormDefinition& def);
// PONECTRLn: the bar OBAR2 along the top of the form's dialog.
void buildBar(FormWindow& w);
// The look every form's lines grid shares: no headings and no horizontal
// bar, rows a little taller than the font, the first `frozen` columns fixed.
// The grid takes the dialog's item 350 and stands on the first line.
void placeLinesGrid(kit::TDialog& dialog, kit::TSBrowse& grid, int frozen);
// The value column of a form's lines grid: it opens only on a line the user
// types into, keeps a typed value by the line's kind and refuses, with a
// notice of what it takes, a text that is no whole amount of at most 13
// digits once kept, and, with a notice naming the line, a value that would
// make a line the form derives from it larger than the return stores.
void typedValueColumn(FormWindow& w, kit::TSBrowse& grid, kit::TSColumn& value);
// The notice of an entry refused because it would make line `position`
// `value`, past what the return stores (kLargestStored, kSmallestStored):
// `cause` says what would ("Con este valor"), `fix` what to correct. The
// line is named as the grid shows it.
std::string lineNotStoredNotice(const FormWindow& w, int position, double value, const std::string& cause,
                                const std::string& fix);
// SUMALINEASn: the form's rules after a typed edit of line `position`
// (nNew and nOld already rounded) update the derived lines of the list.
void afterEdit(FormWindow& w, int position, double nNew, double nOld);
// GUARDAFORMn: checks and saves the form; false when it refused (after
// telling the user). No message confirms a save; the form stays open.
bool saveForm(FormWindow& w);
// SALEFORMUn: closes the form, asking first about unsaved changes; the
// field with the focus is left first.
void closeForm(FormWindow& w);
// True when a header field or a value differs from the stored return.
bool formChanged(FormWindow& w);
// The unsaved-changes question: 1 "Si", 2 "No", 3 "Cancelar" (0 when the
// box was closed).
int askUnsavedChanges();

// The open form of that number, innermost first; null when none is open.
FormWindow* openFormWindow(xb::Runtime& rt, int form);

// Registers the form: its definition (definition()), its registry command
// that opens it (forms::registry(rt).commands(n).open, which the master
// windows' buttons call), and its routines under their names for the print
// scripts. def must outlive the runtime.
void registerForm(xb::Runtime& rt, const FormDefinition& def);
// The definition registered for form n; null when none is.
const FormDefinition* definition(xb::Runtime& rt, int form);

// For the import: recomputes the derived lines of the open form `form`
// from its session's lines with the form's own hook (afterImport), and
// redraws its grid. False when that form is not open or has no hook.
bool recomputeImportedLines(xb::Runtime& rt, int form);

// What the engine asks of the import, which sits above it: the import
// module hands these over when it registers.
struct ImportService {
  // The bar's import button on the open form.
  std::function<void(FormWindow&)> importInto;
  // Loads the import context of the declarant just settled (forms with an
  // import button, opened from the declarants window).
  std::function<void(xb::Runtime&)> loadContext;
};
void setImportService(xb::Runtime& rt, ImportService service);

// The print button's run of the form's print script, handed over by the
// program from the script runner, which sits below the engine. Without it
// the button tells the user the print is not available. The session is
// published while it runs.
using PrintScript = std::function<void(xb::Runtime&, const std::string& script)>;
void setPrintScript(xb::Runtime& rt, PrintScript print);

// Registers what the engine itself answers to by name: the fallback
// declarant picker SELEDECLA.
void registerEngine(xb::Runtime& rt);
// SELEDECLA: the declarant picker forms use when no declarants window is
// open (the default FormDefinition::pick); true when a declarant was picked and loaded into the edit variables.
bool pickDeclarant(xb::Runtime& rt);

// The standard save check: "- Núm. Autoadhesivo" while the correction box
// is ticked and the sticker number is empty.
std::vector<std::string> stickerNumberMissing(const FormSession& s);

}  // namespace forms
