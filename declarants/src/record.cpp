// The declarant record's rules (see declarants/record.h).
#include "declarants/record.h"

#include <cstdio>
#include <memory>
#include <set>

#include "dbf/table.h"
#include "host/codepage.h"
#include "host/dir.h"
#include "host/paths.h"
#include "xb/areas.h"
#include "xb/registry.h"
#include "xb/runtime.h"
#include "host/blanks.h"

namespace declarants {

using xb::Value;

// Formats and looks up the parts of a declarant record. It builds display names from company or
// personal name fields, groups document numbers in threes with their check digit, maps document
// and id kinds between codes and texts through parallel tables, and makes eight-digit folder
// names. aliasField and textField read the current record of an open alias through the runtime's
// work areas, and poneNombre and formatDocumentOf pass those reads to the pure formatters.
// assignFolderName collects every CARPETA value of the DATDECLA table, picks the first free name
// starting from the clock, and publishes it as CLACARPETA. registerRecord exposes five of these as
// xBase functions.
std::string displayName(std::string_view kind, const NameParts& p) {
  if (kind == "J") return host::trimmed(p.razonSoc);
  if (kind == "N")
    return host::trimmed(p.apellid1) + " " + host::trimmed(p.apellid2) + " " + host::trimmed(p.nombre1) + " " +
           host::trimmed(p.nombre2);
  return {};
}

namespace {

// Puts a dot before each group of three digits counted from the right: "860512780" gets dots
// before positions 3 and 6, giving "860.512.780", and "1234" gives "1.234".
std::string grouped(const std::string& digits) {
  std::string out;
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

std::string groupIf(std::string_view number, std::size_t maxGrouped) {
  std::string t = host::trimmed(number);
  // Only numbers of four to maxGrouped characters after trimming are grouped. Shorter or longer
  // ones come back trimmed but ungrouped, so with maxGrouped 9 a ten-digit number stays plain.
  return t.size() >= 4 && t.size() <= maxGrouped ? grouped(t) : t;
}

}  // namespace

std::string formatDocument(std::string_view number, std::string_view digit, int maxGrouped) {
  std::string out = groupIf(number, static_cast<std::size_t>(maxGrouped));
  // The digit is tested trimmed but appended as given, and the two trailing spaces are always
  // added, even to an empty number.
  if (!host::trimmed(digit).empty()) out += " - " + std::string(digit);
  return out + "  ";
}

std::string formatDocumentSbd(std::string_view kind, std::string_view number, std::string_view digit) {
  std::string out = groupIf(number, 9);
  // Unlike formatDocument, the digit is added for kind "N" even when it is blank, and never for
  // any other kind.
  if (kind == "N") out += " - " + std::string(digit);
  return out + "  ";
}

const std::vector<std::string>& documentKinds() {
  // Position in this list is the stored code, counted from 1 by documentKindCode and
  // documentKindText, so "Pasaporte" is code "5".
  static const std::vector<std::string> kinds = {"NIT",
                                                 host::cp1252("Cédula Ciudadanía"),
                                                 host::cp1252("Cédula Extranjería"),
                                                 host::cp1252("Tarjeta Extranjería"),
                                                 "Pasaporte",
                                                 "Doc.Identid.Extranjero",
                                                 "Tarjeta Identidad"};
  return kinds;
}

std::string documentKindCode(std::string_view text) {
  const auto& k = documentKinds();
  for (std::size_t i = 0; i < k.size(); ++i)
    if (k[i] == text) return std::to_string(i + 1);
  // Texts not in the list fall back to code "1", the first entry.
  return "1";
}

std::string documentKindText(std::string_view code) {
  const auto& k = documentKinds();
  // Only a single character from '1' to '7' indexes the seven entries; anything else, blank
  // included, reads as "NIT".
  if (code.size() == 1 && code[0] >= '1' && code[0] <= '7') return k[static_cast<std::size_t>(code[0] - '1')];
  return "NIT";
}

const std::vector<std::string>& idTypes() {
  static const std::vector<std::string> types = {"NIT", "CC", "TI", "CE"};
  return types;
}

namespace {
// Parallel to idTypes: the code at each index belongs to the text at the same index, so both lists
// must keep the same order and length.
constexpr const char* kIdCodes[] = {"N", "C", "T", "E"};
}

std::string idTypeCode(std::string_view text) {
  for (std::size_t i = 0; i < idTypes().size(); ++i)
    if (idTypes()[i] == text) return kIdCodes[i];
  return {};
}

std::string idTypeText(std::string_view code) {
  for (std::size_t i = 0; i < idTypes().size(); ++i)
    if (code == kIdCodes[i]) return idTypes()[i];
  return {};
}

std::string kindShort(std::string_view code) {
  if (code == "J") return "Jur.";
  if (code == "N") return "Nat.";
  return {};
}

std::string folderNameStart(const host::DateTime& now) {
  char buf[16];
  // Each part is reduced modulo 100 so the result is always eight digits; for example, day 3, hour
  // 7, minute 45 and second 2 give "03074502".
  std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d", now.day % 100, now.hour % 100, now.minute % 100, now.second % 100);
  return buf;
}

std::string nextFreeFolderName(std::string_view start, const std::function<bool(const std::string&)>& taken) {
  long n = 0;
  // Non-digits in start are skipped rather than rejected.
  for (char c : start)
    if (c >= '0' && c <= '9') n = n * 10 + (c - '0');
  char buf[16];
  // The names taken are finitely many, so a free one comes.
  while (true) {
    std::snprintf(buf, sizeof buf, "%08ld", n);
    if (!taken(buf)) return buf;
    // Wraps from 99999999 back to 00000000 so every name stays eight digits long.
    n = (n + 1) % 100000000L;
  }
}

Value aliasField(xb::Runtime& rt, std::string_view alias, std::string_view field) {
  xb::WorkAreas* areas = rt.workAreas();
  // Each failure (no work areas, alias not open, field not found) yields an empty Value; an area
  // or field position of 0 means not found.
  if (!areas) return {};
  const int area = areas->areaOfAlias(alias);
  if (area == 0) return {};
  const int pos = areas->fieldPos(area, field);
  if (pos == 0) return {};
  return areas->fieldGet(rt, area, pos);
}

namespace {

std::string textField(xb::Runtime& rt, std::string_view alias, std::string_view field) {
  Value v = aliasField(rt, alias, field);
  return v.isText() ? v.asText() : std::string();
}

}  // namespace

std::string poneNombre(xb::Runtime& rt, std::string_view alias) {
  NameParts p;
  p.razonSoc = textField(rt, alias, "RAZONSOC");
  p.apellid1 = textField(rt, alias, "APELLID1");
  p.apellid2 = textField(rt, alias, "APELLID2");
  p.nombre1 = textField(rt, alias, "NOMBRE1");
  p.nombre2 = textField(rt, alias, "NOMBRE2");
  // The outer trim drops the trailing spaces left when a person's last name parts are blank.
  return host::trimmed(displayName(host::trimmed(textField(rt, alias, "TIP_DECLA")), p));
}

std::string formatDocumentOf(xb::Runtime& rt, std::string_view alias, std::string_view number) {
  return formatDocument(number, textField(rt, alias, "DIGV"));
}

std::string assignFolderName(xb::Runtime& rt) {
  std::set<std::string> inTable;
  const Value* file = rt.findVariable("DATDECLA");
  if (file && file->isText()) {
    if (auto path = host::resolve(file->asText())) {
      std::unique_ptr<dbf::Table> t;
      dbf::OpenOptions o;
      o.readOnly = true;
      if (dbf::Table::open(path->string(), o, &t).ok()) {
        const int field = t->fieldIndex("CARPETA");
        const std::uint32_t count = t->recCount();
        // Reads every record number from 1 to the count, with no test for deletion here; a missing
        // CARPETA field (index below 0) reads nothing. If the variable is unset, not text or
        // unresolved, or the table fails to open, the set stays empty and only the disk is
        // checked.
        for (std::uint32_t n = 1; field >= 0 && n <= count; ++n)
          if (t->go(n).ok()) inTable.insert(host::trimmed(t->getString(field)));
      }
    }
  }
  const std::string name = nextFreeFolderName(folderNameStart(host::services().localNow()), [&](const std::string& c) {
    // A name counts as taken if any record already uses it or a folder or file of that name
    // exists.
    return inTable.count(c) > 0 || host::folderExists(c) || host::fileExists(c);
  });
  rt.declarePublic("CLACARPETA", Value::text(name));
  return name;
}

namespace {

// Without an alias argument, the declarants alias is read.
Value fnPoneNombre(xb::Runtime& rt, xb::Args& a) { return Value::text(poneNombre(rt, a.optText(1, kAlias))); }

Value fnCFormaDoc(xb::Runtime& rt, xb::Args& a) { return Value::text(formatDocumentOf(rt, kAlias, a.optText(1, ""))); }
Value fnCFormaDocPred(xb::Runtime& rt, xb::Args& a) {
  return Value::text(formatDocumentOf(rt, "DatosPredi", a.optText(1, "")));
}
Value fnCFormaDocVehi(xb::Runtime& rt, xb::Args& a) {
  return Value::text(formatDocumentOf(rt, "DatosVehic", a.optText(1, "")));
}
Value fnCFormaDocSbd(xb::Runtime&, xb::Args& a) {
  // The arguments are kind, number and digit, in that order; no record is read.
  return Value::text(formatDocumentSbd(a.optText(1, ""), a.optText(2, ""), a.optText(3, "")));
}

const xb::FunctionEntry kRecordFunctions[] = {
    {"PONENOMBRE", fnPoneNombre},       {"CFORMADOC", fnCFormaDoc},       {"CFORMADOCPRED", fnCFormaDocPred},
    {"CFORMADOCVEHI", fnCFormaDocVehi}, {"CFORMADOCSBD", fnCFormaDocSbd},
};

}  // namespace

void registerRecord(xb::Runtime& rt) { rt.functions().add(kRecordFunctions); }

}  // namespace declarants
