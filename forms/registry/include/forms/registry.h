// The registry of the tax forms: one row per form, the one list every module
// reads when it needs to know the forms. The catalogue of tables, the
// printer margins, the master windows' buttons, the cascade delete, the
// start-up and the import loop over its rows; none keeps a list of its own.
// It holds no widgets and links no Qt, so every layer above xbase reads it.
//
// How a form is added
// -------------------
// 1. Its row (registry.cpp): the constants, the kinds of the lines of forms
//    whose grids take typing into a fixed list of lines, the subject the
//    return belongs to, its files, its printer margin slot and its import
//    facts. Change a row only when a fact of the form changes; nothing else
//    keeps a copy of it. From the row alone the catalogue creates, reindexes
//    and packs the form's tables, the printer settings carry its margins and
//    its subject's master window shows its button.
// 2. The family's folder (forms/<family>, a library that links forms_engine;
//    the engine never links a family) builds the form's FormDefinition
//    (engine/engine.h): constants = &formConstants(n), its header fields, its
//    rules (afterEdit, and afterImport, the import's hook), its window hooks.
//    It keeps its arithmetic widget-free in <form>_rules.h over Lines
//    (engine/rules.h), tested by a table of rows.
// 3. The family's register function calls forms::registerForm(rt, def), and
//    app/modules.cpp calls the register function. That fills the form's
//    command slot here (FormCommands::open, which the master window's button
//    calls) and gives the print scripts its routine names (FORMULARn ...).
// 4. Its scenarios join the table of forms/engine/tests/form_table_test.cpp
//    (one row; the test target links the family's library).
//
// The engine handles the kinds: a choice line holds "S"/"N" in the line list
// and 1/0 in Lines and in the stored field, an unrounded line keeps what was
// typed, a computed line is never typed. Forms whose grids number their rows
// or hold heading rows reshape the line list in FormDefinition::shapeLines
// and may build their own grid (buildGrid).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace xb {
class Runtime;
}

namespace forms {

// What a line of a form holds and how the grid treats a typed value.
enum class LineKind : char {
  Amount,     // whole pesos; a typed or imported value is rounded to thousands
  Unrounded,  // whole pesos kept as typed
  Choice,     // "S" or "N" in the line list, stored as 1 or 0
  Computed,   // a total: computed by the form's rules, never typed
};

// Whether the grid lets the user type into a line of this kind.
constexpr bool typedInto(LineKind k) { return k == LineKind::Amount || k == LineKind::Unrounded; }

// A line that is no amount.
struct LineKindAt {
  int position = 0;  // 1 .. N; 0 ends the list
  LineKind kind = LineKind::Amount;
};

// Whose return a form holds, where its master window keeps it and how the
// return is found.
enum class SubjectKind : char { Declarant, Property, Vehicle };
struct Subject {
  SubjectKind kind;
  const char* masterAlias;  // the master window's table alias, "DatosDecl"
  const char* keyField;     // the return's field holding the subject: "DOC_NUM" (with DIGV), "MATINM", "PLACA"
  bool onePerSubject;       // one return per subject, appended when the form first opens (forms 1 and 6)
  // The one tag of the return table's index, by which the return is found:
  // its name and key expression.
  const char* tagName;  // "Documento"
  const char* tagKey;   // "Str(DOC_NUM)+DIGV"
};

// Where the create and pack passes of the table catalogue take the form's
// return table: among the returns kept with their declarant, before the
// declarants' table, or after the property and vehicle records. The line
// tables of all forms follow the declarants' table in form order.
enum class CataloguePlace : char { BeforeDeclarants, AfterRecords };

// How far the form's printed page may move before part of it leaves the
// printable page: so many lines below it and so many columns to its right.
// Measured on the printed forms at no correction, with their widest amounts
// (which narrow the concepts and may add a line). Every form's frame is 135
// condensed columns wide, which leaves less than a column beside it; their
// heights differ.
struct PageRoom {
  int lines;
  int columns;
};

// What the import of accounting balances knows of a form with an import
// button.
struct ImportFacts {
  const char* code = "";   // "1" .. "6"; "" without an import button
  const char* parm = "";   // the parameter table and its variable's name: "ParmFor1"; ""
  const char* title = "";  // the parameter screen's title part (UTF-8)
  // Forms whose line tables' total flags say nothing (4 and 5): the line
  // codes the parameter screen shades as totals and the rows it refuses.
  // Empty: the line table's total lines are both.
  std::span<const char* const> totalCodes{};
  std::span<const int> refusedRows{};
  // The form's header shows values computed from its lines: an import
  // redraws its controls too.
  bool refreshesHeader = false;
};

// An RGB colour as the GUI kit's nRGB makes it (red in the low byte).
constexpr std::uint32_t rgb(int r, int g, int b) {
  return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16;
}
inline constexpr std::uint32_t kFormBackground = rgb(255, 247, 223);
inline constexpr std::uint32_t kFormBackgroundIca = rgb(255, 245, 195);

// A return table keeps H header fields, then the form's N line values: value
// i is read from field position H + i and written to the field named
// F(firstF + i - 1), so the two name the same field.
struct FormConstants {
  int number;
  const char* title;        // the dialog's title, as a UTF-8 literal (see cTitle)
  const char* templ;        // dialog template, "DLG_FORMUL1"
  const char* dataAlias;    // "DatRenta"
  const char* tableVar;     // program-wide variable naming the data table, "DATRTAJR"
  const char* indexVar;     // and its index file, "DATRTAJX"
  const char* lineVar;      // program-wide variable naming the line table, "BDFORMU1"
  const char* lineAlias;    // "BDForm1"
  int values;               // N
  int header;               // H
  int firstF;               // number of the field that holds value 1
  ImportFacts import;
  const char* printScript;  // "vkImRtJr"
  std::uint32_t background;
  Subject subject;
  // The master window's button that opens the form (UTF-8) and its row on
  // the window's panel.
  const char* panelPrompt;
  int panelRow;
  // The alias under which deleting the subject opens this table to delete
  // its returns with it; "" when the returns stay.
  const char* deleteAlias;
  // Forms 4, 5, 7 and 8 take typing into a fixed list of lines: every line
  // of theirs that is no amount is here, and their line tables' total flags
  // decide nothing, so an older installation's line table can neither lock
  // a typed line nor open a total. The other forms leave it empty: the
  // total lines of their line tables are computed, the others amounts.
  LineKindAt kinds[10];
  // The files the tables' variables hold at start-up, and the structure
  // template the return table is created from (line tables share one).
  const char* dataFile;   // "DATA\DatRtaJr.dbf"
  const char* indexFile;  // "DATA\DatRtaJx.cdx"
  const char* dataTempl;  // "DatRtaJr.INI"
  const char* lineFile;   // "DATA\BdFormu1.dbf"
  CataloguePlace cataloguePlace;
  // The declarant kind the form is for ("J" legal entities, "N"
  // individuals); opened for another kind it asks first. "" for any.
  const char* declarantKind;
  // The printer settings' margin slot: the corrections lParmMspNN and
  // lParmMizNN and the derived nMrgSNN and nMrgINN, NN two digits.
  int marginSlot;
  PageRoom printRoom;

  const char* masterAlias() const { return subject.masterAlias; }
  bool hasImport() const { return *import.code != '\0'; }
  bool deletedWithSubject() const { return *deleteAlias != '\0'; }
  // Whether the kinds above are the whole list (the line table's total
  // flags then count for nothing).
  bool fixesKinds() const { return kinds[0].position != 0; }
  // The kind of line `position` given whether the line table marks it as a
  // total line.
  LineKind kindOf(int position, bool totalLine) const;
  // The position of the form's choice line, 0 when it has none.
  int choiceLine() const;
  // The title as the runtime's Windows-1252 bytes.
  std::string cTitle() const;
  // "ABDFORM1": the line list's variable name.
  std::string lineList() const;
  // The field that value i (1 .. values) is written to: "F30" for value 1 of form 1.
  std::string valueField(int i) const;

  // Routine names, each under the form's number ("FORMULAR1" ...); form 1's
  // line arithmetic is SUMALINEAS and its comparison CHECKCAMBFIELD.
  std::string formular() const;
  std::string ponectrl() const;
  std::string sumalineas() const;
  std::string guardaform() const;
  std::string saleformu() const;
  std::string checkcambfield() const;
};

inline constexpr int kFormCount = 9;

// Form n, 1 .. 9, of the program's nine; throws std::out_of_range for any
// other number.
const FormConstants& formConstants(int n);
// The nine rows in form order.
std::span<const FormConstants> allForms();

// What opens a form, filled when its family registers it with the engine
// (forms::registerForm); empty until then.
struct FormCommands {
  // Opens the form for the subject under its master window's cursor and
  // returns once it has closed.
  std::function<void(xb::Runtime&)> open;
};

// A set of rows in form order, with each form's command slots. A runtime
// holds one (registry(rt)): the program's nine forms unless a test put
// another there.
class Registry {
 public:
  // The program's nine forms.
  Registry();
  explicit Registry(std::vector<FormConstants> rows);

  std::span<const FormConstants> rows() const { return rows_; }
  // The row of form n; null when there is none.
  const FormConstants* find(int n) const;
  // The command slots of form n.
  FormCommands& commands(int n) { return commands_[n]; }
  const FormCommands* findCommands(int n) const;

 private:
  std::vector<FormConstants> rows_;
  std::map<int, FormCommands> commands_;
};

// The runtime's registry.
Registry& registry(xb::Runtime& rt);

// "01" .. "99": a margin slot as the margin variables' names end.
std::string marginSuffix(int slot);

}  // namespace forms
