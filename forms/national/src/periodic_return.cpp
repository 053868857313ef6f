/*
 * Shared pieces of forms 2, 3 and 9: combo entries converted to cp1252, the two-character codes
 * taken from them, the field and value pairs that name a chosen record, and the record filter
 * built from those pairs. Also here are the session setup and header fields of the periodic
 * returns, and the edit check that settleEdits relies on. choiceFilter resolves field positions
 * once when it is built, so each record test only reads fields.
 */
#include "national/periodic_return.h"

#include <cstdio>

#include "choice.h"
#include "dbf/workarea.h"
#include "host/codepage.h"
#include "host/blanks.h"

namespace forms {

using xb::Value;

namespace {

// Formats n right-aligned in 11 characters with no decimals, so 12345 gives six blanks followed by
// "12345". The result is then joined to the DIGV field to form the key a record is compared
// against.
std::string strDocNumber(double n) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%11.0f", n);
  std::string s = buf;
  // Str() shows asterisks when the number does not fit.
  return s.size() > 11 ? std::string(11, '*') : s;
}

}  // namespace

std::vector<std::string> entriesOf(std::initializer_list<const char*> utf8) {
  std::vector<std::string> out;
  for (const char* s : utf8) out.push_back(host::cp1252(s));
  return out;
}

// Keeps at most the first two characters: an entry shorter than that gives what it has, and an
// empty entry gives an empty code.
std::string choiceCode(std::string_view entry) { return std::string(entry.substr(0, 2)); }

const std::string& periodPlaceholder() {
  static const std::string text = host::cp1252("Seleccione período");
  return text;
}

// Only blanks are trimmed, not other whitespace, before comparing with the cp1252 placeholder.
bool periodChosen(std::string_view entry) {
  const auto first = entry.find_first_not_of(' ');
  const auto last = entry.find_last_not_of(' ');
  // An empty or all-blank entry counts as not chosen.
  if (first == std::string_view::npos) return false;
  return entry.substr(first, last - first + 1) != periodPlaceholder();
}

const std::vector<std::string>& correctionYears() {
  static const std::vector<std::string> years = {"2011", "2010", "2009", "2008", "2007", "2006",
                                                 "2005", "2004", "2003", "2002", "2001", "2000"};
  return years;
}

std::vector<FieldMatch> returnChoice(const std::string& year, const std::string& period, bool correction) {
  // A bool value such as LCORR is matched as a logical field, and the texts are matched as
  // character fields.
  return {{"ANIO", year}, {"PER", period}, {"LCORR", correction}};
}

std::vector<FieldMatch> receiptChoice(const std::string& year, const std::string& taxConcept,
                                      const std::string& period) {
  return {{"ANIO", year}, {"CONCEP", taxConcept}, {"PER", period}};
}

// The matches vector is consumed: its values are moved into the returned filter.
RecordFilter choiceFilter(const dbf::WorkArea& area, std::string declarantKey, std::vector<FieldMatch> matches) {
  struct Resolved {
    int index;
    std::variant<std::string, bool> value;
  };
  const int docNum = area.fieldIndex("DOC_NUM");
  const int digv = area.fieldIndex("DIGV");
  std::vector<Resolved> fields;
  // DOC_NUM and DIGV must exist in the table, along with every matched field, or the filter passes
  // no record at all.
  bool complete = docNum >= 0 && digv >= 0;
  for (FieldMatch& m : matches) {
    const int i = area.fieldIndex(m.field);
    if (i < 0) complete = false;
    // The wanted texts are right-trimmed here once, and each record's field is right-trimmed at
    // test time, so trailing blanks never decide a match.
    if (auto* text = std::get_if<std::string>(&m.value)) *text = host::rtrimmed(*text);
    fields.push_back({i, std::move(m.value)});
  }
  if (!complete) return [](dbf::WorkArea&) { return false; };
  return [docNum, digv, key = std::move(declarantKey), fields = std::move(fields)](dbf::WorkArea& a) {
    // The declarant key is tested first, before any of the choice fields are read.
    if (strDocNumber(a.getNumber(docNum)) + a.getString(digv) != key) return false;
    for (const Resolved& f : fields) {
      if (auto* text = std::get_if<std::string>(&f.value)) {
        if (host::rtrimmed(a.getString(f.index)) != *text) return false;
      } else if (a.getLogical(f.index) != std::get<bool>(f.value)) {
        return false;
      }
    }
    return true;
  };
}

void startPeriodicSession(FormSession& s, const std::string& year) {
  Value avar = Value::newArray(10);
  avar.items()[0] = Value::text(year);
  // The period starts at the placeholder, so periodChosen is false until the user picks a period.
  PeriodicFields& f = s.own(PeriodicFields{year, periodPlaceholder(), avar, Value::newArray(10)});
  s.publish("MANIOIVA", f.year);
  s.publish("MPER", f.period);
  s.publish("AVAR", f.avar);
  s.publish("OAGET", f.controls);
}

std::vector<HeaderField> periodicReturnHeader() {
  HeaderField correctionCode{"CODCORR", [](const FormSession& s) {
                               // The correction code is saved only while the correction box is
                               // ticked. Otherwise the field is written as empty text.
                               return Value::text(s.common.correction ? s.common.correctionCode : std::string());
                             }};
  correctionCode.load = [](FormSession& s, const Value& v) { fromValue(s.common.correctionCode, v); };
  HeaderField period{"PER",
                     [](const FormSession& s) { return Value::text(choiceCode(s.own<PeriodicFields>().period)); }};
  return {saved("ANIO", &PeriodicFields::year, false),
          fromEditVariable("DOC_NUM", "MDOC_NUM"),
          fromEditVariable("DIGV", "MDIGV"),
          saved("NOMBRE", &CommonFields::name, false, true),
          saved("LCORR", &CommonFields::correction, false),
          saved("AUTOADH", &CommonFields::sticker),
          saved("FECHADH", &CommonFields::stickerDate),
          std::move(correctionCode),
          saved("SALV", &CommonFields::salv),
          std::move(period)};
}

bool unsavedEdits(const FormSession& s, const std::vector<HeaderField>& header, const FormConstants& constants,
                  const Lines& values) {
  std::vector<HeaderField> loaded;
  // Header fields without a load function are left out of the comparison, because a load never
  // sets them from a record.
  for (const HeaderField& h : header)
    if (h.load) loaded.push_back(h);
  return !headerDifference(s, loaded).empty() || valuesDiffer(s.rt(), constants, values);
}

}  // namespace forms
