// The selection a report's user makes before printing, as rules apart from
// the dialog: the interval over the controlling order, the criteria over one
// field, the filter title, and the filter they make together.
//
// The typed values are data: they are read as a number, a date, a logical or
// a text as the field's type asks and compared with the operators of the
// evaluator; they are never pasted into an expression text, so a quote or any
// punctuation typed is compared as typed.
#pragma once

#include <functional>
#include <string>

#include "xb/value.h"

namespace xb {
class Runtime;
}

namespace reports {

// The operators offered for criteria, in the order of their lists.
inline constexpr const char* kCriteriaOperators[] = {"=", "==", ">", ">=", "<", "<=", "$", "<>"};

struct Selection {
  std::string key1, key2;  // interval over the controlling order ("" = no bound)
  std::string field;       // criteria field: an expression from the script's list
  std::string op1 = "=", op2 = "=";
  xb::Value value1, value2;  // texts as typed, or dates for a date field
  xb::Value date1 = xb::Value::emptyDate(), date2 = xb::Value::emptyDate();
  char destination = 'P';  // P preview, I printer, D disk
};

// The selection as ACTLZPARAM returns it: {key1, key2, field, op1, value1,
// op2, value2, date1, date2, destination}, and back.
xb::Value selectionArray(const Selection& s);
Selection selectionFromArray(const xb::Value& params);

// "Filtro: Desde ... Hasta ..." (with " - Período del ... al ..." when both
// dates are given), or "" when the first value is empty. The field is
// evaluated on the current record for its type.
std::string filterTitle(xb::Runtime& rt, const Selection& s);

// Whether one record passes the criteria, given the field's value there;
// built once for a selection. Empty when the criteria do not apply (either
// value empty).
std::function<bool(const xb::Value& field)> criteriaTest(xb::Runtime& rt, const Selection& s, const xb::Value& sample);

// Whether a key of the controlling order lies in the interval: key >= key1
// and key <= key2 (both trimmed) as texts compare with EXACT off, so the
// upper bound takes every key that begins with key2.
bool inInterval(const std::string& key, const std::string& key1, const std::string& key2);

// Sets the interval and the criteria as the current work area's filter and
// goes to its first record. False when no record passes (the filter is then
// cleared again) or when no table is selected.
bool applySelection(xb::Runtime& rt, const Selection& s);
void clearSelection(xb::Runtime& rt);

}  // namespace reports
