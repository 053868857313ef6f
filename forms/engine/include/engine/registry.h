// The registry of the tax forms: one row per form, the one list every module
// reads when it needs to know the forms (the master windows' buttons, the
// cascade delete, start-up, the import, the structure tests). It holds no
// widgets and links no Qt, so every layer may read it.
//
// How a family of forms adds a form
// ---------------------------------
// 1. The form's row is already in this registry (registry.cpp): the constants
//    of all nine forms, the kinds of the lines of forms whose grids take
//    typing into a fixed list of lines, and the subject the form's return
//    belongs to. Change a row only when a fact
//    of the form changes; nothing else keeps a copy of it.
// 2. The family's folder (forms/<family>, a library that links forms_engine;
//    the engine never links a family) builds the form's FormDefinition
//    (engine/engine.h): constants = &formConstants(n), its header fields, its
//    rules (afterEdit, and recompute, which is also the import's hook), its
//    window hooks. It keeps its arithmetic widget-free in <form>_rules.h over
//    Lines (engine/rules.h), tested by a table of rows.
// 3. The family's register function calls forms::registerForm(rt, def), and
//    app/modules.cpp calls the register function. From then on the form
//    answers to its routine names (FORMULARn ...), the master window's button
//    opens it, and an import into the open form ends in its recompute hook.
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
#include <optional>
#include <span>
#include <string>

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
// A value typed into a line of that kind as the cell keeps it: an amount
// rounded to thousands, an unrounded one as it is.
double typedValue(LineKind kind, double typed);
// The largest amount a value cell shows (picture 9,999,999,999,999); the
// return tables are sized for totals of such values.
inline constexpr double kLargestAmount = 9'999'999'999'999.0;
// What a value cell keeps of a typed value (typedValue), or nothing when it
// has more digits than the cell shows: the cell then refuses it.
std::optional<double> cellValue(LineKind kind, double typed);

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
  const char* importCode;   // "1" .. "6"; "" without an import button
  const char* importParm;   // "ParmFor1" ..; "" without an import button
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

  const char* masterAlias() const { return subject.masterAlias; }
  bool hasImport() const { return *importCode != '\0'; }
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

// Form n, 1 .. 9; throws std::out_of_range for any other number.
const FormConstants& formConstants(int n);
// The nine rows in form order.
std::span<const FormConstants> allForms();

}  // namespace forms
