/*
 * Turns a report's selection into a filter on the selected work area and into the title line that
 * describes it. A selection has a key interval, a field with two comparisons, and a date period. A
 * Selection travels to and from scripts as a ten-element array. applySelection first filters on
 * the interval over the current order's key, then replaces that filter with one that also tests
 * the field with criteriaTest's comparisons; clearSelection removes the filter. Values typed by
 * the user usually arrive as text and are converted to the field's type before they are compared.
 */
#include "reports/selection.h"

#include "dbf/workarea.h"
#include "common.h"
#include "host/blanks.h"
#include "host/codepage.h"
#include "xb/lib.h"
#include "xb/lib_areas.h"
#include "xb/lib_format.h"
#include "xb/tables.h"
#include "xb/ops.h"
#include "xb/runtime.h"

namespace reports {
namespace {

using namespace detail;
using xb::Value;

// Any text not listed here, including "=" and an empty string, becomes Eq.
xb::BinOp binOp(const std::string& op) {
  if (op == "==") return xb::BinOp::ExactEq;
  if (op == ">") return xb::BinOp::Gt;
  if (op == ">=") return xb::BinOp::Ge;
  if (op == "<") return xb::BinOp::Lt;
  if (op == "<=") return xb::BinOp::Le;
  if (op == "$") return xb::BinOp::Contains;
  if (op == "<>") return xb::BinOp::Ne;
  return xb::BinOp::Eq;
}

std::string typedText(const Value& v) { return v.isText() ? host::trimmed(v.asText()) : std::string(); }

// Numeric zero and logical false count as filled; only a zero date, all-blank text or nil do not.
bool filled(const Value& v) {
  if (v.isDate()) return v.asDate() != 0;
  if (v.isText()) return !host::trimmed(v.asText()).empty();
  return !v.isNil();
}

// Text is trimmed and passed to the runtime's CTOD, so the date format follows the runtime's
// settings.
Value asDateValue(xb::Runtime& rt, const Value& v) {
  if (v.isDate()) return v;
  return call(rt, "CTOD", {Value::text(typedText(v))});
}

// Only "T" or ".T." in any case, with blanks trimmed, are true; any other text or a non-text value
// is false.
bool typedLogical(const Value& v) {
  const std::string t = host::upper1252(typedText(v));
  return t == "T" || t == ".T.";
}

// The text the title shows for a typed value.
std::string shown(xb::Runtime& rt, const Value& v) {
  if (v.isDate()) return call(rt, "DTOC", {v}).asText();
  return v.isText() ? v.asText() : xb::lib::textForm(rt, v);
}

Value evalField(xb::Runtime& rt, const std::string& field) { return rt.evalText(field); }

}  // namespace

Value selectionArray(const Selection& s) {
  return Value::array(std::vector<Value>{Value::text(s.key1), Value::text(s.key2), Value::text(s.field),
                                         Value::text(s.op1), s.value1, Value::text(s.op2), s.value2, s.date1, s.date2,
                                         Value::text(std::string(1, s.destination))});
}

// A non-array gives a default Selection. Missing or non-text slots read as empty text, blank
// operators become "=", and a blank destination becomes 'P'. Example: {"A","Z","NOMBRE"} gives op1
// and op2 "=", nil values and dates, destination 'P'.
Selection selectionFromArray(const Value& params) {
  Selection s;
  if (!params.isArray()) return s;
  const auto& a = params.items();
  auto text = [&](std::size_t i) { return i < a.size() && a[i].isText() ? a[i].asText() : std::string(); };
  auto value = [&](std::size_t i) { return i < a.size() ? a[i] : Value(); };
  s.key1 = text(0);
  s.key2 = text(1);
  s.field = text(2);
  s.op1 = text(3).empty() ? "=" : text(3);
  s.value1 = value(4);
  s.op2 = text(5).empty() ? "=" : text(5);
  s.value2 = value(6);
  s.date1 = value(7);
  s.date2 = value(8);
  // Only the first character of slot 9 is kept.
  s.destination = text(9).empty() ? 'P' : text(9)[0];
  return s;
}

// The field is evaluated on the current record only to learn its type. The title is empty when
// value1 is not filled.
std::string filterTitle(xb::Runtime& rt, const Selection& s) {
  if (!filled(s.value1)) return {};
  const Value sample = s.field.empty() ? Value() : evalField(rt, s.field);
  // For a logical field the title shows value1 for both bounds.
  const Value& second = sample.isLogical() ? s.value1 : s.value2;
  std::string title = "Filtro: Desde " + host::trimmed(s.field + s.op1 + shown(rt, s.value1)) + " Hasta " +
                      host::trimmed(s.field + s.op2 + shown(rt, second));
  // The period is added only when both dates are filled; cp1252 converts the accented literal.
  if (filled(s.date1) && filled(s.date2))
    title += host::cp1252(" - Período del ") + shown(rt, s.date1) + "  al  " + shown(rt, s.date2);
  return title;
}

// Returns an empty function when either value is unfilled, and applySelection reads that as no
// criteria. The sample's type picks the conversion: numbers go through valText, dates through
// CTOD, logicals through typedLogical, and anything else is compared as text.
std::function<bool(const Value&)> criteriaTest(xb::Runtime& rt, const Selection& s, const Value& sample) {
  if (!filled(s.value1) || !filled(s.value2)) return {};
  const xb::BinOp op1 = binOp(s.op1), op2 = binOp(s.op2);
  // The tests capture rt by reference, so they must not outlive the runtime.
  auto both = [&rt, op1, op2](Value a, Value b) {
    return [&rt, op1, op2, a, b](const Value& field) {
      return truthy(xb::applyBinary(rt, op1, field, a)) && truthy(xb::applyBinary(rt, op2, field, b));
    };
  };
  // Example: a typed " 10 " trims to "10" and compares as the number 10.
  if (sample.isNumber())
    return both(Value::number(xb::fmt::valText(typedText(s.value1))),
                Value::number(xb::fmt::valText(typedText(s.value2))));
  if (sample.isDate()) return both(asDateValue(rt, s.value1), asDateValue(rt, s.value2));
  if (sample.isLogical()) return both(Value::logical(typedLogical(s.value1)), Value::logical(typedLogical(s.value1)));

  const std::string v1 = typedText(s.value1), v2 = typedText(s.value2);
  auto upperField = [](const Value& field) { return host::upper1252(field.isText() ? field.asText() : std::string()); };
  // When either operator is "$", only op1 and v1 are applied, with the typed text as the left
  // operand and the upper-cased field as the right.
  if (s.op1 == "$" || s.op2 == "$") {
    return [&rt, op1, v1, upperField](const Value& field) {
      return truthy(xb::applyBinary(rt, op1, Value::text(v1), Value::text(upperField(field))));
    };
  }
  // "==" takes the field without its trailing blanks, so a typed value
  // matches a padded field exactly.
  auto side = [&rt, upperField](xb::BinOp op, std::string value) {
    return [&rt, op, value, upperField](const Value& field) {
      std::string f = upperField(field);
      if (op == xb::BinOp::ExactEq) return host::rtrimmed(f) == value;
      return truthy(xb::applyBinary(rt, op, Value::text(f), Value::text(value)));
    };
  };
  // A record passes only when both sides hold.
  auto first = side(op1, v1), second = side(op2, v2);
  return [first, second](const Value& field) { return first(field) && second(field); };
}

// Both ends are inclusive and the bounds are trimmed first. Example: key "M" with bounds "A " and
// "Z" passes.
bool inInterval(const std::string& key, const std::string& key1, const std::string& key2) {
  return xb::compareText(key, host::trimmed(key1), false) >= 0 && xb::compareText(key, host::trimmed(key2), false) <= 0;
}

// Returns false only when no area is selected, or when the filter leaves no record (the selection
// is then cleared). With no criteria it returns true, keeping the interval filter if one was set.
bool applySelection(xb::Runtime& rt, const Selection& s) {
  dbf::WorkArea* area = xb::selectedArea(rt);
  if (!area) return false;
  auto goTop = [&rt, area] { xb::engineCall(rt, "DBGOTOP", [area] { return area->goTop(); }); };
  goTop();

  std::function<bool()> interval;
  // The interval needs both keys non-blank and an active order; the order's key expression is
  // compiled once and evaluated per record.
  if (!host::trimmed(s.key1).empty() && !host::trimmed(s.key2).empty() && area->order() > 0) {
    xb::ExprRef key = rt.compile(area->orderKey(area->order()));
    interval = [&rt, key, k1 = s.key1, k2 = s.key2] {
      const Value v = rt.eval(key);
      return inInterval(v.isText() ? v.asText() : xb::lib::textForm(rt, v), k1, k2);
    };
    // goTop after setting the filter moves to the first record that passes it.
    area->setFilter([interval](dbf::WorkArea&) { return interval(); }, "");
    goTop();
  }

  std::function<bool(const Value&)> criteria;
  if (!s.field.empty()) criteria = criteriaTest(rt, s, evalField(rt, s.field));
  if (!criteria) return true;
  xb::ExprRef field = rt.compile(s.field);
  // This filter replaces the interval-only one, and it calls the interval test itself when there
  // is one.
  area->setFilter([&rt, interval, criteria,
                   field](dbf::WorkArea&) { return (!interval || interval()) && criteria(rt.eval(field)); },
                  "");
  goTop();
  // Eof right after goTop means no record passes.
  if (!area->eof()) return true;
  clearSelection(rt);
  return false;
}

// goTop runs even when no area is selected.
void clearSelection(xb::Runtime& rt) {
  if (dbf::WorkArea* area = xb::selectedArea(rt)) area->clearFilter();
  xb::goTop(rt);
}

}  // namespace reports
