/*
 * Moves form line values between a row array held in the runtime, a 1-based Lines vector and the
 * current work area record, and compares header fields with what is stored to find unsaved edits.
 * readLineTable loads the line definitions from a catalog table. lineKindsOf, makeLineList,
 * totalListsOf and rowBackground build the list and its colours from those definitions. valuesOf
 * and setValues convert between the row array and a Lines vector. The readStoredValues,
 * writeValues, header and key helpers all act on whatever work area is current when they are
 * called.
 */
#include "engine/form_data.h"

#include <algorithm>

#include "base/catalog.h"
#include "base/opener.h"
#include "declarants/record.h"
#include "gui/services.h"
#include "gui/text.h"
#include "engine/runtime_access.h"
#include "xb/tables.h"
#include "engine/session.h"
#include "xb/lib_format.h"
#include "host/blanks.h"
#include "host/codepage.h"
#include "base/notice.h"

namespace forms {

using xb::Value;

namespace {

using host::rtrimmed;

// Nil, blank text (ignoring trailing blanks), zero numbers and dates, and false all count as
// empty, and any other type is never empty; sameStored relies on this so that nil matches any
// empty value.
bool isEmptyValue(const Value& v) {
  switch (v.type()) {
    case xb::Type::Nil:
      return true;
    case xb::Type::Text:
      return rtrimmed(v.asText()).empty();
    case xb::Type::Number:
      return v.asNumber() == 0;
    case xb::Type::Date:
      return v.asDate() == 0;
    case xb::Type::Logical:
      return !v.asLogical();
    default:
      return false;
  }
}

}  // namespace

// --- the line list ------------------------------------------------------------

LineKinds lineKindsOf(const FormConstants& constants, const std::vector<LineDef>& defs) {
  // Slot 0 is a placeholder so kinds[i] belongs to line position i; kindOf receives that 1-based
  // position and the line's total flag.
  LineKinds kinds(1, LineKind::Amount);
  for (size_t i = 0; i < defs.size(); ++i) kinds.push_back(constants.kindOf(static_cast<int>(i) + 1, defs[i].total));
  return kinds;
}

xb::Value makeLineList(const std::vector<LineDef>& defs, const LineKinds& kinds) {
  std::vector<Value> rows;
  rows.reserve(defs.size());
  int position = 0;
  for (const LineDef& d : defs) {
    ++position;
    // Choice lines start as the text "N" and all others as integer 0; each row holds concepto,
    // item, value, position, color and total flag, in that order.
    const Value start = kindAt(kinds, position) == LineKind::Choice ? Value::text("N") : Value::integer(0);
    rows.push_back(xb::arrayOf({Value::text(d.concepto), Value::text(d.item), start, Value::integer(position),
                                Value::text(d.color), Value::logical(d.total)}));
  }
  return Value::array(std::move(rows));
}

Lines valuesOf(const xb::Value& list) {
  // r[0] is a placeholder so r[i] is line i; a malformed or short row still yields a 0 entry,
  // which keeps later positions aligned.
  Lines r(1, 0.0);
  if (!list.isArray()) return r;
  for (const Value& row : list.items()) {
    double v = 0;
    if (row.isArray() && row.items().size() >= kValue) {
      const Value& x = row.items()[kValue - 1];
      if (x.isNumber()) v = x.asNumber();
      if (x.isText()) v = choiceValue(x.asText());
    }
    r.push_back(v);
  }
  return r;
}

void setValues(const xb::Value& list, const Lines& r, const LineKinds& kinds) {
  if (!list.isArray()) return;
  auto& rows = list.items();
  // Row i feeds r[i + 1], and the loop stops at the shorter side: with 3 rows and r of size 3
  // (placeholder plus 2), only rows 0 and 1 change.
  for (size_t i = 0; i < rows.size() && i + 1 < r.size(); ++i) {
    if (!rows[i].isArray() || rows[i].items().size() < kValue) continue;
    Value& x = rows[i].items()[kValue - 1];
    // A choice line keeps its "S"/"N": it never receives a number.
    const bool choice = kindAt(kinds, static_cast<int>(i) + 1) == LineKind::Choice || x.isText();
    x = choice ? Value::text(choiceText(r[i + 1])) : Value::number(r[i + 1]);
  }
}

// Item codes are compared as numbers parsed by valText, not as text.
double codeValue(const std::string& item) { return xb::fmt::valText(item); }

// codes and positions stay parallel: entry k of each describes the same total line, in table
// order.
TotalLists totalListsOf(const std::vector<LineDef>& defs) {
  TotalLists t;
  for (size_t i = 0; i < defs.size(); ++i) {
    if (!defs[i].total) continue;
    t.codes.push_back(codeValue(defs[i].item));
    t.positions.push_back(static_cast<int>(i) + 1);
  }
  return t;
}

// Color "1" selects the grey/white pair and any other value the tan/cream pair; the darker shade
// goes to rows whose item code is among the total codes, e.g. color "1" on a total line gives
// (225,225,225).
kit::Color rowBackground(const std::string& color, const std::string& item, const TotalLists& totals) {
  const bool white = color == "1";
  const bool dark = std::find(totals.codes.begin(), totals.codes.end(), codeValue(item)) != totals.codes.end();
  if (white) return dark ? kit::nRGB(225, 225, 225) : kit::nRGB(255, 255, 255);
  return dark ? kit::nRGB(225, 215, 185) : kit::nRGB(255, 245, 215);
}

std::optional<std::vector<LineDef>> readLineTable(xb::Runtime& rt, const FormConstants& constants) {
  const std::string file = catalogFile(rt, constants.lineVar);
  // Fails quietly when the table cannot be opened; the only message shown comes from the count
  // check below.
  if (!base::abrir(rt, constants.lineAlias, file, "S")) return std::nullopt;
  std::vector<LineDef> defs;
  xb::WorkAreas& areas = *rt.workAreas();
  const int area = areas.currentArea();
  // Field positions are looked up once by name and reused for every record.
  const int concepto = areas.fieldPos(area, "CONCEPTO"), item = areas.fieldPos(area, "ITEM"),
            color = areas.fieldPos(area, "COLOR"), total = areas.fieldPos(area, "LSUMA");
  xb::goTop(rt);
  while (!xb::atEof(rt)) {
    LineDef d;
    // Concepto loses only trailing blanks, item is trimmed on both sides, and color is kept as
    // read.
    d.concepto = rtrimmed(textOf(areas.fieldGet(rt, area, concepto)));
    d.item = host::trimmed(textOf(areas.fieldGet(rt, area, item)));
    d.color = textOf(areas.fieldGet(rt, area, color));
    Value t = areas.fieldGet(rt, area, total);
    // A non-logical LSUMA counts as not a total line.
    d.total = t.isLogical() && t.asLogical();
    defs.push_back(std::move(d));
    xb::skipRecords(rt);
  }
  base::cerrar(rt, constants.lineAlias);
  // The table is already closed here, so a count mismatch leaves nothing open.
  if (static_cast<int>(defs.size()) != constants.values) {
    kit::MsgStop(host::cp1252("La tabla de líneas ") + file + host::cp1252(" tiene ") + std::to_string(defs.size()) +
                     host::cp1252(" líneas y el formulario necesita ") + std::to_string(constants.values) +
                     host::cp1252(".\r\n\r\nEl formulario no se puede abrir."),
                 base::noticeTitle());
    return std::nullopt;
  }
  return defs;
}

// --- the stored return ---------------------------------------------------------

Lines readStoredValues(xb::Runtime& rt, const FormConstants& constants) {
  xb::WorkAreas& areas = *rt.workAreas();
  const int area = areas.currentArea();
  Lines r = emptyLines(constants.values);
  for (int i = 1; i <= constants.values; ++i) {
    // Value i is read by position, as field header + i; non-numeric fields give 0.
    Value v = areas.fieldGet(rt, area, constants.header + i);
    r[static_cast<size_t>(i)] = v.isNumber() ? v.asNumber() : 0.0;
  }
  return r;
}

void writeValues(xb::Runtime& rt, const FormConstants& constants, const Lines& r) {
  xb::WorkAreas& areas = *rt.workAreas();
  const int area = areas.currentArea();
  // Writes look fields up by name through valueField(i), not by position; values beyond r.size()
  // leave their fields untouched.
  for (int i = 1; i <= constants.values && static_cast<size_t>(i) < r.size(); ++i)
    areas.fieldPut(rt, area, areas.fieldPos(area, constants.valueField(i)), Value::number(r[static_cast<size_t>(i)]));
}

bool valuesDiffer(xb::Runtime& rt, const FormConstants& constants, const Lines& r) {
  Lines stored = readStoredValues(rt, constants);
  // Only indices present in both vectors are compared, using exact double equality.
  for (size_t i = 1; i < r.size() && i < stored.size(); ++i)
    if (r[i] != stored[i]) return true;
  return false;
}

// --- header fields ---------------------------------------------------------------

namespace {
Value loadedValue(xb::Runtime& rt, const HeaderField& h) {
  Value stored = fieldByName(rt, h.field);
  // asLoaded, when set, converts the stored field before it is either loaded or compared.
  return h.asLoaded ? h.asLoaded(stored) : stored;
}
}  // namespace

HeaderField fromEditVariable(std::string field, std::string variable) {
  // The variable name is captured by value; a missing variable yields a nil Value, which
  // sameStored treats as empty.
  return HeaderField(std::move(field), [variable](const FormSession& s) {
    Value* v = s.rt().findVariable(variable);
    return v ? *v : Value();
  });
}

void loadHeader(FormSession& s, const std::vector<HeaderField>& fields) {
  for (const HeaderField& h : fields)
    if (h.load) h.load(s, loadedValue(s.rt(), h));
}

void writeHeader(const FormSession& s, const std::vector<HeaderField>& fields) {
  xb::WorkAreas& areas = *s.rt().workAreas();
  const int area = areas.currentArea();
  // Every field is written, changed or not.
  for (const HeaderField& h : fields) areas.fieldPut(s.rt(), area, areas.fieldPos(area, h.field), h.value(s));
}

std::string headerDifference(const FormSession& s, const std::vector<HeaderField>& fields) {
  // Returns the name of the first differing field in list order, or an empty string when none
  // differ.
  for (const HeaderField& h : fields)
    if (!sameStored(h.value(s), loadedValue(s.rt(), h), h.trimmed)) return h.field;
  return {};
}

bool sameStored(const xb::Value& a, const xb::Value& b, bool trimmed) {
  // Nil against "   " is equal, while nil against 5 is not; otherwise differing types never match,
  // so number 0 and text "0" differ.
  if (a.isNil() || b.isNil()) return isEmptyValue(a) && isEmptyValue(b);
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case xb::Type::Text:
      // With trimmed set, leading and trailing blanks are ignored; otherwise only trailing ones
      // are.
      return trimmed ? host::trimmed(a.asText()) == host::trimmed(b.asText())
                     : rtrimmed(a.asText()) == rtrimmed(b.asText());
    case xb::Type::Number:
      return a.asNumber() == b.asNumber();
    case xb::Type::Date:
      return a.asDate() == b.asDate();
    case xb::Type::Logical:
      return a.asLogical() == b.asLogical();
    default:
      return a.same(b);
  }
}

std::string catalogFile(xb::Runtime& rt, const char* variable) {
  // A non-empty text variable wins; otherwise the name is matched against each catalog table's
  // table and index variables, and an empty string means no match.
  if (Value* v = rt.findVariable(variable); v && v->isText() && !v->asText().empty()) return v->asText();
  for (const base::CatalogTable& t : base::catalogTables()) {
    if (std::string_view(t.tableVar) == variable) return t.file;
    if (std::string_view(t.indexVar) == variable) return t.indexFile;
  }
  return {};
}

// --- the declarant ---------------------------------------------------------------

std::string displayName(xb::Runtime& rt) {
  declarants::NameParts parts{textVariable(rt, "MRAZONSOC"), textVariable(rt, "MAPELLID1"),
                              textVariable(rt, "MAPELLID2"), textVariable(rt, "MNOMBRE1"),
                              textVariable(rt, "MNOMBRE2")};
  return declarants::displayName(host::trimmed(textVariable(rt, "MTIP_DECLA")), parts);
}

std::string declarantKey(xb::Runtime& rt) {
  Value* doc = rt.findVariable("MDOC_NUM");
  const double n = doc && doc->isNumber() ? doc->asNumber() : 0.0;
  // The number is formatted 11 wide with no decimals and followed by the MDIGV text; a missing or
  // non-numeric MDOC_NUM formats as 0.
  return xb::fmt::strNumber(n, 11, 0) + textVariable(rt, "MDIGV");
}

std::string subjectKey(xb::Runtime& rt, const Subject& subject) {
  // Property and vehicle subjects are keyed by their own variable; every other kind uses the
  // declarant key.
  switch (subject.kind) {
    case SubjectKind::Property:
      return host::trimmed(textVariable(rt, "MMATINM"));
    case SubjectKind::Vehicle:
      return host::trimmed(textVariable(rt, "MPLACA"));
    default:
      return declarantKey(rt);
  }
}

}  // namespace forms
