// The data side of the form engine, without widgets: the line list an open
// form holds, its line table, the stored return record and the header
// fields a form saves and compares.
//
// The line list is a runtime array (the open form's session keeps it; the
// print scripts see it as ABDFORMn), one element per line:
//
//   element  content                          type
//   1        CONCEPTO, trimmed                text
//   2        ITEM, trimmed                    text
//   3        the value in whole pesos         number ("S"/"N" on a choice line)
//   4        the position, 1 .. N             number
//   5        COLOR as stored                  text
//   6        LSUMA: a total line              logical
//
// A choice line (the voluntary contribution of form 4) holds "S" or "N" as
// its value; as Lines, and in the stored return, it is 1 or 0.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/colors.h"
#include "forms/registry.h"
#include "engine/rules.h"
#include "xb/runtime.h"
#include "xb/value.h"

namespace forms {

enum LineElement : int { kConcept = 1, kItem = 2, kValue = 3, kPosition = 4, kColor = 5, kTotal = 6 };

// One record of a line table.
struct LineDef {
  std::string concepto;
  std::string item;
  std::string color;
  bool total = false;
};

// The kind of each line by position (element 0 unused): the registry's for
// the lines it names, else Computed for a total line and Amount for the rest.
using LineKinds = std::vector<LineKind>;
LineKinds lineKindsOf(const FormConstants& constants, const std::vector<LineDef>& defs);
// The kind of line `position`; Amount for a line the list does not know.
inline LineKind kindAt(const LineKinds& kinds, int position) {
  return position > 0 && static_cast<std::size_t>(position) < kinds.size() ? kinds[static_cast<std::size_t>(position)]
                                                                           : LineKind::Amount;
}

// A choice line's value: "S" is 1, anything else 0; and back.
inline double choiceValue(const std::string& text) { return !text.empty() && text[0] == 'S' ? 1 : 0; }
inline const char* choiceText(double value) { return value == 1 ? "S" : "N"; }

// The line list of these definitions, every value 0 (a choice line "N").
xb::Value makeLineList(const std::vector<LineDef>& defs, const LineKinds& kinds = {});
// Element 3 of every line as Lines (a choice line's text as choiceValue, any
// other value that is not a number as 0).
Lines valuesOf(const xb::Value& list);
// Writes r[i] into element 3 of line i, for every line of the list; a choice
// line (by its kind, or a line holding a text) keeps a text (choiceText).
void setValues(const xb::Value& list, const Lines& r, const LineKinds& kinds = {});

// The codes (numeric value of ITEM) and positions of the total lines; a row
// whose code has the value of a total code is shaded darker.
struct TotalLists {
  std::vector<double> codes;
  std::vector<int> positions;
};
TotalLists totalListsOf(const std::vector<LineDef>& defs);
// Val() of a line code: its leading number, 0 for a letter code.
double codeValue(const std::string& item);
// A row's background: white for COLOR "1", else cream; 30 darker on each
// channel when the row's code is a total code.
kit::Color rowBackground(const std::string& color, const std::string& item, const TotalLists& totals);

// Reads the form's line table (named by the program-wide variable
// constants.lineVar) in record order, opened with ABRIR under constants.lineAlias and
// closed again. Nothing when ABRIR refused (it has told the user) or when
// the table does not hold exactly constants.values lines: the arithmetic
// addresses lines by position, so the user is told which table is wrong.
std::optional<std::vector<LineDef>> readLineTable(xb::Runtime& rt, const FormConstants& constants);

// --- the stored return, on the current record of the current work area ----

// Value i is the field at position H + i (0 past the end of the table).
Lines readStoredValues(xb::Runtime& rt, const FormConstants& constants);
// Value i goes to the field F(first F + i - 1).
void writeValues(xb::Runtime& rt, const FormConstants& constants, const Lines& r);
// CHECKCAMBFIELDn: true when any value differs from the stored one.
bool valuesDiffer(xb::Runtime& rt, const FormConstants& constants, const Lines& r);

class FormSession;

// A header field of the return: what the save writes into it, what the
// opening does with the stored value (loads it into the session), and how
// the closing compares it. The closing compares exactly what the save would
// write, so no change the save would store goes unnoticed.
struct HeaderField {
  HeaderField() = default;
  HeaderField(std::string f, std::function<xb::Value(const FormSession&)> v, bool trim = false)
      : field(std::move(f)), value(std::move(v)), trimmed(trim) {}

  std::string field;
  std::function<xb::Value(const FormSession&)> value;
  // Takes the stored value (as asLoaded makes it); none when the form never loads it.
  std::function<void(FormSession&, const xb::Value&)> load;
  bool trimmed = false;  // compared with blanks on both sides ignored
  // What the form makes of the stored value when it loads it (a stored use
  // option 0 stands for option 1); none: the value as stored. The closing
  // compares what the save would write with what was loaded, so a value
  // the loading settled is no change.
  std::function<xb::Value(const xb::Value& stored)> asLoaded;
};
// (engine/session.h makes them from the session's fields: saved().)
// A header field saved from an edit variable of the subject's record (the
// declarant's MDOC_NUM, MDIGV ...), never loaded: the record is not the form's.
HeaderField fromEditVariable(std::string field, std::string variable);

// On the current record of the current work area.
void loadHeader(FormSession& s, const std::vector<HeaderField>& fields);
void writeHeader(const FormSession& s, const std::vector<HeaderField>& fields);
// The first header field whose saved value differs from the stored one, or "".
std::string headerDifference(const FormSession& s, const std::vector<HeaderField>& fields);

// Equality as the forms compare a variable with a field: texts without
// trailing blanks (both sides trimmed when asked), numbers, dates and
// logicals by value; NIL equals an empty text, 0, the empty date and .F.
bool sameStored(const xb::Value& a, const xb::Value& b, bool trimmed = false);

// The file a catalogue variable ("DATRTAJR", "DATRTAJX" ...) names now, else
// the catalogue's own file for it.
std::string catalogFile(xb::Runtime& rt, const char* variable);

// --- the declarant ----------------------------------------------------------

// The display name (as the declarant record builds it) from the edit
// variables: the company name for "J", the four name parts for "N".
std::string displayName(xb::Runtime& rt);
// Str(MDOC_NUM, 11, 0) + MDIGV.
std::string declarantKey(xb::Runtime& rt);
// The key the subject's return is found by, from the edit variables: the
// declarant key, or the trimmed MMATINM of a property or MPLACA of a vehicle.
std::string subjectKey(xb::Runtime& rt, const Subject& subject);

}  // namespace forms
