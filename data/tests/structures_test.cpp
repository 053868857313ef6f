// The installation's table structures, held against what the forms, windows
// and index keys of the program rely on, and the reader of their source.

#include "structures.h"
#include "forms/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace setup {
namespace {

// Checks the installed structures source against what the rest of the program expects. installed()
// parses the file once, and get() looks up one structure by name; most tests read through these
// two. The tests cover which tables the source describes, the header and value layout of each
// return table against the forms registry, the types and widths of the fields the program uses,
// and the index keys (sized by keyWidth). They also test the source reader's error reports, and
// the ESTRUCTURA text, which must render and parse back to the same fields, whole or piece by
// piece.
const std::string kSource = std::string(DRN_SOURCE_DIR) + "/data/structures.txt";

// The installation's source, read once.
const std::vector<Structure>& installed() {
  // A function-local static is built once, on the first call, and every test shares it after that.
  // A parse error is recorded as a failure in whichever test runs first, and the structures that
  // came back are still returned, so the other tests go on with them.
  static const std::vector<Structure> structures = [] {
    ParseResult r = readStructuresFile(kSource);
    if (!r.ok()) ADD_FAILURE() << r.error;
    return r.structures;
  }();
  return structures;
}

// Looks the structure up with findStructure. If the name is missing, the failure is recorded in
// the calling test and a reference to a default-built Structure is returned, so the caller's own
// field checks report what is absent instead of the test crashing.
const Structure& get(const std::string& name) {
  const Structure* s = findStructure(installed(), name);
  if (!s) {
    ADD_FAILURE() << name << " is not described";
    // The empty structure is static so the returned reference stays valid after the function
    // returns.
    static const Structure empty;
    return empty;
  }
  return *s;
}

// Keeps the source order of the fields, so callers can compare sequences as well as counts.
std::vector<std::string> namesOf(const Structure& s) {
  std::vector<std::string> names;
  for (const Field& f : s.fields) names.push_back(f.name);
  return names;
}

// --- The source itself -------------------------------------------------------

TEST(StructureSource, DescribesEveryTableTheInstallationNeeds) {
  // Reads the file directly instead of through installed(), so a parse error stops this test with
  // an assertion.
  ParseResult r = readStructuresFile(kSource);
  ASSERT_TRUE(r.ok()) << r.error;

  // Fourteen templates and four plain tables are expected. Comparing sets catches both a missing
  // name and an extra one.
  const std::set<std::string> templates = {
      "DATRTAJR.INI", "DATIMPVT.INI", "DATRETFT.INI", "DATIMPIC.INI", "DATRETIC.INI", "DATRTANT.INI", "DATDECLA.INI",
      "BDFORMU1.INI", "DATPREDI.INI", "DATVEHIC.INI", "DATIMPRE.INI", "DATIMVEH.INI", "DATRCPAG.INI", "PARMFOR1.INI"};
  const std::set<std::string> tables = {"DRNBASES.INI", "VKUSERS.DBF", "VKFUENTE.DBF", "ERROR\\ERROR.DBF"};

  std::set<std::string> gotTemplates, gotTables;
  // Any structure whose kind is not Template is counted as a table.
  for (const Structure& s : r.structures) (s.kind == StructureKind::Template ? gotTemplates : gotTables).insert(s.name);
  EXPECT_EQ(gotTemplates, templates);
  EXPECT_EQ(gotTables, tables);
}

TEST(StructureSource, CatalogueHoldsEveryTemplateNameAndText) {
  const Structure& catalogue = get("DRNBASES.INI");
  // The catalogue has one row per template: ARCHIVO holds the name and ESTRUCTURA holds the
  // rendered field list.
  const Field* archivo = catalogue.field("ARCHIVO");
  const Field* estructura = catalogue.field("ESTRUCTURA");
  ASSERT_NE(archivo, nullptr);
  ASSERT_NE(estructura, nullptr);
  EXPECT_EQ(archivo->type, 'C');
  // The texts outgrow any text field (the declarants' runs past a thousand).
  EXPECT_EQ(estructura->type, 'M');
  // Every template name must fit in ARCHIVO's width, or it would be cut when stored.
  for (const Structure& s : installed()) {
    if (s.kind != StructureKind::Template) continue;
    EXPECT_LE(static_cast<int>(s.name.size()), archivo->len) << s.name;
  }
  // 254 is the longest C field the reader accepts, so the declarants' rendered text could not be
  // kept in a C field.
  EXPECT_GT(renderEstructura(get("DATDECLA.INI").fields).size(), 254u);
}

// --- Return tables: header fields, then the values by the positional rule ------

// Each form's layout (N, H, first F, its table) is its row in the forms'
// registry; what this table adds is the header fields the form names.
struct FormCase {
  // Form number, used as the key into forms::formConstants.
  int form;
  int leftAlone;                         // header fields the form neither reads nor writes
  std::vector<std::string> namedHeader;  // the other header fields

  // Queries the registry again on each call; nothing is cached here.
  const forms::FormConstants& constants() const { return forms::formConstants(form); }
  // The table name is the registry's tableVar with ".INI" appended.
  std::string table() const { return std::string(constants().tableVar) + ".INI"; }
};

// One entry per form, 1 to 9. Each leftAlone value plus the size of its namedHeader list must
// equal the registry's header count H. For example, form 9 names 13 fields and leaves none alone,
// so its H must be 13.
const std::vector<FormCase> kForms = {
    {1,
     2,
     {"ANIO", "DOC_NUM", "DIGV", "NOMBRE", "LCORR", "AUTOADH", "FECHADH", "LTRA", "CLADEC", "LFRACC", "LAUD", "LEXT",
      "CODCORR", "SALV"}},
    {2, 1, {"ANIO", "DOC_NUM", "DIGV", "NOMBRE", "LCORR", "AUTOADH", "FECHADH", "CODCORR", "SALV", "PER"}},
    {3, 1, {"ANIO", "DOC_NUM", "DIGV", "NOMBRE", "LCORR", "AUTOADH", "FECHADH", "CODCORR", "SALV", "PER"}},
    {4, 2, {"ANIO",       "DOC_NUM",    "DIGV",       "NOMBRE",     "LCORR",      "AUTOADH",    "PER",
            "TIP_DECL",   "ANIO_ANTRS", "ANIO_ANTDA", "OPCION",     "TP_ACT",     "NUM_ACT",    "FEC_ACT",
            "COD_SAN",    "COD_ACTI01", "BAS_GRAV01", "COD_ACTI02", "BAS_GRAV02", "COD_ACTI03", "BAS_GRAV03",
            "COD_ACTI04", "BAS_GRAV04", "NUM_ESTB",   "LPAG_VOL",   "NUM_PROY",   "USO_DECL"}},
    {5,
     1,
     {"ANIO", "DOC_NUM", "DIGV", "NOMBRE", "LCORR", "AUTOADH", "AUTOADHSP", "PER", "TIP_DECL", "OPCION", "TP_ACT",
      "NUM_ACT", "FEC_ACT", "COD_SAN", "USO_DECL"}},
    {6,
     2,
     {"ANIO", "DOC_NUM", "DIGV", "NOMBRE", "LCORR", "AUTOADH", "FECHADH", "LTRA", "CLADEC", "LFRACC", "LAUD", "LEXT",
      "CODCORR"}},
    {7,
     1,
     {"MATINM", "ANIO", "TIP_DECL", "OPCION", "LCORR", "AUTOADH", "AUTOADHSP", "TP_ACT", "NUM_ACT", "FEC_ACT",
      "LPAG_VOL", "NUM_PROY", "TARIFPLE", "AJTARIF", "PORCEXEN", "USO_DECL"}},
    {8,
     1,
     {"PLACA", "ANIO", "TIP_DECL", "OPCION", "LCORR", "AUTOADH", "AUTOADHSP", "TP_ACT", "NUM_ACT", "FEC_ACT",
      "LPAG_VOL", "USO_DECL", "NUM_PROY", "TARIFPLE"}},
    {9,
     0,
     {"ANIO", "CONCEP", "PER", "DOC_NUM", "DIGV", "NOMBRE", "NO_TITJUD", "FEC_JUD", "CUOT_NO", "TOT_CUOT", "NO_FORMUL",
      "NO_ACTOFI", "FEC_ACTOF"}},
};

// Every registry form must appear here, and the counts must match, so kForms cannot hold a form
// number the registry lacks.
TEST(ReturnTables, EveryFormOfTheRegistryHasItsHeader) {
  std::set<int> covered;
  for (const FormCase& c : kForms) covered.insert(c.form);
  for (const forms::FormConstants& f : forms::allForms()) EXPECT_TRUE(covered.count(f.number)) << "form " << f.number;
  EXPECT_EQ(covered.size(), forms::allForms().size());
}

TEST(ReturnTables, HeaderThenValuesByThePositionalRule) {
  for (const FormCase& c : kForms) {
    SCOPED_TRACE("form " + std::to_string(c.form) + " " + c.table());
    const Structure& s = get(c.table());
    const forms::FormConstants& form = c.constants();
    // The table holds exactly the H header fields followed by the value fields, with nothing after
    // them.
    ASSERT_EQ(static_cast<int>(s.fields.size()), form.header + form.values);

    // Value i is read at position H + i and written to F(first F + i - 1):
    // both must name the same field.
    for (int i = 1; i <= form.values; ++i) {
      // The index is zero-based. With H = 13, value 1 sits at index 13, the 14th field.
      const Field& f = s.fields[form.header + i - 1];
      EXPECT_EQ(f.name, form.valueField(i)) << "value " << i;
      EXPECT_EQ(f.type, 'N') << f.name;
      // dec must be 0 for every value field.
      EXPECT_EQ(f.dec, 0) << f.name << " holds whole pesos";
    }

    // Every field the form names stands among the H header fields, and the
    // rest of the header are the fields it leaves alone; none looks like a value.
    ASSERT_EQ(form.header, static_cast<int>(c.namedHeader.size()) + c.leftAlone);
    std::set<std::string> header;
    for (int i = 0; i < form.header; ++i) header.insert(s.fields[i].name);
    for (const std::string& name : c.namedHeader) {
      // The check needs a position from 0 to H-1. Any other result, including one for a name the
      // table lacks, fails.
      int pos = s.position(name);
      EXPECT_TRUE(pos >= 0 && pos < form.header) << name << " must stand among the header fields";
    }
    // regex_match must match the whole name, so FECHADH passes and only names such as F12 are
    // refused.
    for (const std::string& name : header)
      EXPECT_FALSE(std::regex_match(name, std::regex("F[0-9]+"))) << name << " in the header";
  }
}

TEST(ReturnTables, ValuesAreWideEnoughForTheirTotals) {
  // The grids take values of up to 13 digits (9,999,999,999,999); totals
  // summed from several of them, and negative differences, need more. A value
  // wider than its field would be stored as asterisks, so no return keeps its
  // values in less than N(15,0) (the forms' own tests hold each form's
  // totals against its field width).
  for (const FormCase& c : kForms) {
    const Structure& s = get(c.table());
    // Starts at H, so only the value fields are checked.
    for (int i = c.constants().header; i < static_cast<int>(s.fields.size()); ++i)
      EXPECT_GE(s.fields[i].len, 15) << c.table() << " " << s.fields[i].name;
  }
}

// --- Fields the program reads and writes, with the types and widths it relies on

struct FieldCase {
  const char* table;
  const char* field;
  char type;
  int len;  // 0: any width
  int dec;  // -1: any decimals
};

// Each table appears as many times as it has fields checked. The comment lines group the tables by
// the forms or records that use them.
const std::vector<FieldCase> kNamedFields = {
    // Declarants.
    {"DATDECLA.INI", "TIP_DECLA", 'C', 1, 0},
    {"DATDECLA.INI", "DOC_T", 'C', 1, 0},
    {"DATDECLA.INI", "DOC_NUM", 'N', 11, 0},
    {"DATDECLA.INI", "DIGV", 'C', 1, 0},
    {"DATDECLA.INI", "CODADM", 'C', 2, 0},
    {"DATDECLA.INI", "CODDPT", 'C', 2, 0},
    {"DATDECLA.INI", "CODCIU", 'C', 3, 0},
    {"DATDECLA.INI", "ACTECO", 'C', 5, 0},
    {"DATDECLA.INI", "TIP_CNTY", 'C', 2, 0},
    {"DATDECLA.INI", "GRAN_DEC", 'L', 1, 0},
    {"DATDECLA.INI", "IMP_ENC", 'L', 1, 0},
    {"DATDECLA.INI", "TIP_DOCD", 'C', 1, 0},
    {"DATDECLA.INI", "NUM_NITD", 'N', 11, 0},
    {"DATDECLA.INI", "DIGVD", 'C', 1, 0},
    {"DATDECLA.INI", "CODCALD", 'C', 2, 0},
    {"DATDECLA.INI", "TIP_SIG", 'C', 1, 0},
    {"DATDECLA.INI", "TIP_DOCS", 'C', 1, 0},
    {"DATDECLA.INI", "NUM_NITC", 'N', 11, 0},
    {"DATDECLA.INI", "DIGVC", 'C', 1, 0},
    {"DATDECLA.INI", "COD_DEU", 'C', 1, 0},
    {"DATDECLA.INI", "TIP_DEU", 'C', 1, 0},
    {"DATDECLA.INI", "TIP_DOCDEU", 'C', 1, 0},
    {"DATDECLA.INI", "NUM_DOCDEU", 'N', 11, 0},
    {"DATDECLA.INI", "DIGV_DEU", 'C', 1, 0},
    {"DATDECLA.INI", "COD_DPTDEU", 'C', 2, 0},
    {"DATDECLA.INI", "COD_CIUDEU", 'C', 3, 0},
    {"DATDECLA.INI", "ING_PAT", 'L', 1, 0},
    {"DATDECLA.INI", "CARPETA", 'C', 8, 0},
    {"DATDECLA.INI", "ULT_PER", 'C', 2, 0},
    {"DATDECLA.INI", "CPATHPROG", 'C', 0, 0},
    // Returns of forms 1, 2, 3 and 6.
    {"DATRTAJR.INI", "ANIO", 'C', 4, 0},
    {"DATRTAJR.INI", "LCORR", 'L', 1, 0},
    {"DATRTAJR.INI", "AUTOADH", 'C', 20, 0},
    {"DATRTAJR.INI", "FECHADH", 'D', 8, 0},
    {"DATRTAJR.INI", "LTRA", 'L', 1, 0},
    {"DATRTAJR.INI", "CLADEC", 'C', 2, 0},
    {"DATRTAJR.INI", "LFRACC", 'L', 1, 0},
    {"DATRTAJR.INI", "LAUD", 'L', 1, 0},
    {"DATRTAJR.INI", "LEXT", 'L', 1, 0},
    {"DATRTAJR.INI", "SALV", 'L', 1, 0},
    {"DATRTAJR.INI", "CODCORR", 'C', 0, 0},
    {"DATRTANT.INI", "CLADEC", 'C', 2, 0},
    {"DATRTANT.INI", "AUTOADH", 'C', 20, 0},
    {"DATRTANT.INI", "FECHADH", 'D', 8, 0},
    {"DATIMPVT.INI", "ANIO", 'C', 4, 0},
    {"DATIMPVT.INI", "PER", 'C', 2, 0},
    {"DATIMPVT.INI", "AUTOADH", 'C', 20, 0},
    {"DATIMPVT.INI", "SALV", 'L', 1, 0},
    {"DATRETFT.INI", "ANIO", 'C', 4, 0},
    {"DATRETFT.INI", "PER", 'C', 2, 0},
    {"DATRETFT.INI", "LCORR", 'L', 1, 0},
    {"DATRETFT.INI", "FECHADH", 'D', 8, 0},
    // Form 9.
    {"DATRCPAG.INI", "ANIO", 'C', 4, 0},
    {"DATRCPAG.INI", "CONCEP", 'C', 2, 0},
    {"DATRCPAG.INI", "PER", 'C', 2, 0},
    {"DATRCPAG.INI", "NO_TITJUD", 'C', 20, 0},
    {"DATRCPAG.INI", "FEC_JUD", 'D', 8, 0},
    {"DATRCPAG.INI", "CUOT_NO", 'N', 3, 0},
    {"DATRCPAG.INI", "TOT_CUOT", 'N', 3, 0},
    {"DATRCPAG.INI", "NO_FORMUL", 'C', 20, 0},
    {"DATRCPAG.INI", "NO_ACTOFI", 'C', 20, 0},
    {"DATRCPAG.INI", "FEC_ACTOF", 'D', 8, 0},
    // Forms 4 and 5.
    {"DATIMPIC.INI", "ANIO", 'C', 4, 0},
    {"DATIMPIC.INI", "LCORR", 'L', 1, 0},
    {"DATIMPIC.INI", "AUTOADH", 'C', 20, 0},
    {"DATIMPIC.INI", "PER", 'C', 2, 0},
    {"DATIMPIC.INI", "TIP_DECL", 'C', 2, 0},
    {"DATIMPIC.INI", "ANIO_ANTRS", 'C', 4, 0},
    {"DATIMPIC.INI", "ANIO_ANTDA", 'C', 4, 0},
    {"DATIMPIC.INI", "OPCION", 'C', 2, 0},
    {"DATIMPIC.INI", "TP_ACT", 'C', 2, 0},
    {"DATIMPIC.INI", "NUM_ACT", 'C', 10, 0},
    {"DATIMPIC.INI", "FEC_ACT", 'D', 8, 0},
    {"DATIMPIC.INI", "COD_SAN", 'C', 2, 0},
    {"DATIMPIC.INI", "COD_ACTI01", 'C', 6, 0},
    {"DATIMPIC.INI", "COD_ACTI04", 'C', 6, 0},
    {"DATIMPIC.INI", "BAS_GRAV01", 'N', 15, 0},
    {"DATIMPIC.INI", "BAS_GRAV04", 'N', 15, 0},
    {"DATIMPIC.INI", "NUM_ESTB", 'N', 3, 0},
    {"DATIMPIC.INI", "LPAG_VOL", 'L', 1, 0},
    {"DATIMPIC.INI", "NUM_PROY", 'C', 2, 0},
    {"DATIMPIC.INI", "USO_DECL", 'N', 0, 0},
    {"DATRETIC.INI", "AUTOADHSP", 'C', 20, 0},
    {"DATRETIC.INI", "NUM_ACT", 'C', 10, 0},
    {"DATRETIC.INI", "PER", 'C', 2, 0},
    {"DATRETIC.INI", "USO_DECL", 'N', 0, 0},
    // Forms 7 and 8.
    {"DATIMPRE.INI", "NUM_ACT", 'C', 15, 0},
    {"DATIMPRE.INI", "FEC_ACT", 'D', 8, 0},
    {"DATIMPRE.INI", "TARIFPLE", 'N', 0, 1},
    {"DATIMPRE.INI", "AJTARIF", 'N', 0, 0},
    {"DATIMPRE.INI", "PORCEXEN", 'N', 0, 0},
    {"DATIMPRE.INI", "AUTOADHSP", 'C', 20, 0},
    {"DATIMVEH.INI", "NUM_ACT", 'C', 15, 0},
    {"DATIMVEH.INI", "TARIFPLE", 'N', 0, 1},
    {"DATIMVEH.INI", "NUM_PROY", 'C', 2, 0},
    {"DATIMVEH.INI", "LPAG_VOL", 'L', 1, 0},
    // Property and vehicle records.
    {"DATPREDI.INI", "CHIP1", 'C', 4, 0},
    {"DATPREDI.INI", "CHIP2", 'C', 4, 0},
    {"DATPREDI.INI", "ESTRT", 'C', 1, 0},
    {"DATPREDI.INI", "CEDCAT", 'C', 20, 0},
    {"DATPREDI.INI", "AREATERR", 'N', 0, 2},
    {"DATPREDI.INI", "AREACONS", 'N', 0, 2},
    {"DATPREDI.INI", "CALIDCNT", 'C', 1, 0},
    {"DATPREDI.INI", "CODMUNIC", 'C', 0, 0},
    {"DATPREDI.INI", "DOC_NUMF", 'N', 11, 0},
    {"DATVEHIC.INI", "CLASE", 'C', 1, 0},
    {"DATVEHIC.INI", "ANTIG", 'C', 1, 0},
    {"DATVEHIC.INI", "USO", 'C', 1, 0},
    {"DATVEHIC.INI", "BLIND", 'C', 1, 0},
    {"DATVEHIC.INI", "COD_MAR", 'C', 3, 0},
    {"DATVEHIC.INI", "COD_LIN", 'C', 3, 0},
    {"DATVEHIC.INI", "GRUPO1", 'C', 1, 0},
    {"DATVEHIC.INI", "GRUPO2", 'C', 2, 0},
    {"DATVEHIC.INI", "DOC_NUMF", 'N', 11, 0},
    // Line definitions and import parameters.
    {"BDFORMU1.INI", "CONCEPTO", 'C', 0, 0},
    {"BDFORMU1.INI", "ITEM", 'C', 0, 0},
    {"BDFORMU1.INI", "COLOR", 'C', 1, 0},
    {"BDFORMU1.INI", "LSUMA", 'L', 1, 0},
    {"PARMFOR1.INI", "FORMULA", 'C', 0, 0},
    {"PARMFOR1.INI", "VALOR", 'N', 0, -1},
    // Presence and error tables.
    {"VKUSERS.DBF", "TERMINAL", 'C', 0, 0},
    {"VKUSERS.DBF", "ACTIVO", 'C', 1, 0},
    {"ERROR\\ERROR.DBF", "FECHA", 'D', 8, 0},
    {"ERROR\\ERROR.DBF", "HORA", 'C', 8, 0},
    {"ERROR\\ERROR.DBF", "ERROR", 'C', 50, 0},
    {"ERROR\\ERROR.DBF", "TEXTO", 'M', 10, 0},
};

TEST(NamedFields, HaveTheTypesAndWidthsTheProgramRelies) {
  for (const FieldCase& c : kNamedFields) {
    SCOPED_TRACE(std::string(c.table) + " " + c.field);
    // An ASSERT failure inside the loop returns from the whole test, so one missing field leaves
    // the later entries unchecked.
    const Field* f = get(c.table).field(c.field);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->type, c.type);
    // An entry with len 0 skips the width check but still checks decimals. For example, CODCORR
    // must have dec 0 at any width.
    if (c.len > 0) {
      EXPECT_EQ(f->len, c.len);
    }
    if (c.dec >= 0) {
      EXPECT_EQ(f->dec, c.dec);
    }
  }
}

TEST(NamedFields, NumbersHoldTheRangesTheirScreensAccept) {
  // {table, field, digits before the point, decimals} that the screens accept
  struct Range {
    const char* table;
    const char* field;
    int digits;
    int decimals;
  };
  // Each entry needs its field to hold the given number of digits before the point and exactly the
  // given number of decimals.
  const Range ranges[] = {
      {"DATIMPRE.INI", "TARIFPLE", 2, 1}, {"DATIMVEH.INI", "TARIFPLE", 2, 1}, {"DATIMPRE.INI", "AJTARIF", 6, 0},
      {"DATIMPRE.INI", "PORCEXEN", 3, 0}, {"DATIMPIC.INI", "NUM_ESTB", 3, 0}, {"DATIMPIC.INI", "BAS_GRAV01", 15, 0},
      {"DATIMPIC.INI", "USO_DECL", 1, 0}, {"DATPREDI.INI", "AREATERR", 7, 2}, {"DATPREDI.INI", "AREACONS", 7, 2},
      {"DATPREDI.INI", "DEST", 2, 0},     {"DATVEHIC.INI", "CILINDR", 4, 0},  {"DATVEHIC.INI", "CARGA", 2, 0},
      {"DATVEHIC.INI", "PASAJER", 3, 0},  {"DATVEHIC.INI", "MODELO", 4, 0},   {"DATRCPAG.INI", "CUOT_NO", 3, 0},
      {"DATRCPAG.INI", "TOT_CUOT", 3, 0}, {"PARMFOR1.INI", "VALOR", 15, 2},
  };
  for (const Range& r : ranges) {
    SCOPED_TRACE(std::string(r.table) + " " + r.field);
    const Field* f = get(r.table).field(r.field);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->type, 'N');
    EXPECT_EQ(f->dec, r.decimals);
    // The width counts the point when there are decimals.
    EXPECT_GE(f->len - (f->dec > 0 ? f->dec + 1 : 0), r.digits);
  }
}

TEST(RecordTables, HoldExactlyTheirFields) {
  // Declarant has 58 fields. Property and vehicle share the 18 owner fields and add their own,
  // which gives 28 and 34.
  const std::set<std::string> declarant = {
      "TIP_DECLA",  "DOC_T",      "DOC_NUM",    "DIGV",       "RAZONSOC",  "APELLID1",  "APELLID2",  "NOMBRE1",
      "NOMBRE2",    "NOMBREFORM", "DIRECC",     "TELEF",      "CODADM",    "CODDPT",    "CODCIU",    "NOM_MUNIC",
      "NOM_DPTO",   "ACTECO",     "TIP_CNTY",   "GRAN_DEC",   "IMP_ENC",   "TIP_DOCD",  "NUM_NITD",  "DIGVD",
      "APELL1_D",   "APELL2_D",   "NOMBR1_D",   "NOMBR2_D",   "CODCALD",   "TIP_SIG",   "TIP_DOCS",  "NUM_NITC",
      "DIGVC",      "APELL1_S",   "APELL2_S",   "NOMBR1_S",   "NOMBR2_S",  "TARJ_PROF", "COD_DEU",   "TIP_DEU",
      "TIP_DOCDEU", "NUM_DOCDEU", "DIGV_DEU",   "RAZ_SOCDEU", "APELL1DEU", "APELL2DEU", "NOMBR1DEU", "NOMBR2DEU",
      "DIREC_DEU",  "TELEF_DEU",  "COD_DPTDEU", "COD_CIUDEU", "IMPORT1",   "IMPORT2",   "CPATHPROG", "ULT_PER",
      "ING_PAT",    "CARPETA"};
  const std::set<std::string> owner = {"TIP_DECLA",  "RAZONSOC",  "APELLID1", "APELLID2", "NOMBRE1", "NOMBRE2",
                                       "NOMBREFORM", "DOC_T",     "DOC_NUM",  "DIGV",     "TELEF",   "DIRNOTIF",
                                       "CODMUNIC",   "NOM_MUNIC", "NOM_DPTO", "NOMBRE_F", "DOC_TF",  "DOC_NUMF"};
  // The property and vehicle sets both start as copies of owner. Each then adds its own fields,
  // and CALIDCNT is added to both.
  std::set<std::string> property = owner, vehicle = owner;
  property.insert(
      {"CHIP1", "CHIP2", "MATINM", "ESTRT", "CEDCAT", "DIRECC", "AREATERR", "AREACONS", "DEST", "CALIDCNT"});
  vehicle.insert({"PLACA", "MODELO", "CLASE", "ANTIG", "USO", "BLIND", "CILINDR", "CARGA", "PASAJER", "COD_MAR",
                  "NOM_MAR", "COD_LIN", "NOM_LIN", "GRUPO1", "GRUPO2", "CALIDCNT"});
  // A duplicate entry in a literal set collapses without notice. These counts catch a typo that
  // would shrink an expected set.
  ASSERT_EQ(declarant.size(), 58u);
  ASSERT_EQ(property.size(), 28u);
  ASSERT_EQ(vehicle.size(), 34u);

  const std::pair<const char*, const std::set<std::string>*> cases[] = {
      {"DATDECLA.INI", &declarant}, {"DATPREDI.INI", &property}, {"DATVEHIC.INI", &vehicle}};
  for (const auto& [table, expected] : cases) {
    const Structure& s = get(table);
    auto names = namesOf(s);
    // A name repeated in the table would pass the set comparison, so the counts are compared as
    // well.
    EXPECT_EQ(names.size(), expected->size()) << table;
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), *expected) << table;
  }
}

TEST(RecordTables, DisplayNameFitsWhereverItIsStored) {
  // The display name is the company name, or the four name parts joined by
  // single blanks. A field narrower than that cuts it, and the forms, which
  // compare the stored name with the one they build, would always see a change.
  for (const char* owner : {"DATDECLA.INI", "DATPREDI.INI", "DATVEHIC.INI"}) {
    SCOPED_TRACE(owner);
    const Structure& s = get(owner);
    // Starts at 3 for the three single blanks that join the four name parts. With four parts of
    // width 20 each, parts ends at 83.
    int parts = 3;
    for (const char* name : {"APELLID1", "APELLID2", "NOMBRE1", "NOMBRE2"}) {
      ASSERT_NE(s.field(name), nullptr) << name;
      parts += s.field(name)->len;
    }
    ASSERT_NE(s.field("RAZONSOC"), nullptr);
    // The display name can be either form, so NOMBREFORM must hold the longer of the two.
    int longest = std::max(parts, s.field("RAZONSOC")->len);
    EXPECT_GE(s.field("NOMBREFORM")->len, longest);
    // Declarant names are also copied into each return's NOMBRE. Returns without a NOMBRE field,
    // such as those of forms 7 and 8, are skipped.
    if (std::string(owner) == "DATDECLA.INI") {
      for (const FormCase& c : kForms) {
        const Field* nombre = get(c.table()).field("NOMBRE");
        if (nombre) {
          EXPECT_GE(nombre->len, longest) << c.table();
        }
      }
    }
  }
}

// --- Keys ------------------------------------------------------------------------

// Width of an index key over a structure. The catalogue's keys are sums of
// field names, Str(field[,n,0]) and SubStr(StrZero(field,n),a[,b]); each field
// must exist with the type the term needs. Returns -1 (and why) otherwise.
int keyWidth(const Structure& s, std::string key, std::string& why) {
  // Blanks are removed first, so "Str( DOC_NUM , 11 , 0 )" is read the same as the compact form.
  key.erase(std::remove(key.begin(), key.end(), ' '), key.end());
  // Matches Str(field) and Str(field,n,0). The optional width n is capture 2.
  static const std::regex strTerm(R"(Str\((\w+)(?:,(\d+),0)?\))", std::regex::icase);
  // Captures the field, the StrZero width, the start position and the optional length, in that
  // order.
  static const std::regex subStrTerm(R"(SubStr\(StrZero\((\w+),(\d+)\),(\d+)(?:,(\d+))?\))", std::regex::icase);
  // A bare field name, with an optional "_Field->" prefix that is dropped. This pattern is tried
  // last, because a Str or SubStr term would also match it once the parentheses were ignored.
  static const std::regex fieldTerm(R"((?:_Field->)?(\w+))", std::regex::icase);
  // The name is upper-cased before lookup because the reader accepts only upper-case field names.
  // A missing field or a wrong type both set why and return nullptr.
  auto fieldOf = [&](const std::string& name, char type) -> const Field* {
    std::string upperName = name;
    for (char& ch : upperName) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const Field* f = s.field(upperName);
    if (!f)
      why = name + " is not a field of " + s.name;
    else if (f->type != type)
      why = name + " is not of type " + std::string(1, type);
    return f && f->type == type ? f : nullptr;
  };
  int width = 0;
  size_t start = 0;
  // Splits the key at each '+'. After the last term, start is set to size()+1 to end the loop. An
  // empty key or a trailing '+' yields an empty term, which no pattern matches.
  while (start <= key.size()) {
    size_t plus = key.find('+', start);
    std::string term = key.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    start = plus == std::string::npos ? key.size() + 1 : plus + 1;
    std::smatch m;
    if (std::regex_match(term, m, strTerm)) {
      const Field* f = fieldOf(m[1], 'N');
      if (!f) return -1;
      // Str without a width takes the field's own length. Str(DOC_NUM) on N(11,0) gives 11; adding
      // DIGV, C(1), gives 12.
      width += m[2].matched ? std::stoi(m[2]) : f->len;
    } else if (std::regex_match(term, m, subStrTerm)) {
      if (!fieldOf(m[1], 'N')) return -1;
      int digits = std::stoi(m[2]), from = std::stoi(m[3]);
      // With no length given, the term runs from the start position to the end of the StrZero
      // text. SubStr(StrZero(DOC_NUM,9),9) gives 9-9+1 = 1, and the ",1,8" term adds 8, for 9 in
      // all.
      width += m[4].matched ? std::stoi(m[4]) : digits - from + 1;
    } else if (std::regex_match(term, m, fieldTerm)) {
      // A bare term must be a C field, so a number summed directly with text is refused.
      const Field* f = fieldOf(m[1], 'C');
      if (!f) return -1;
      width += f->len;
    } else {
      why = "term " + term + " is not understood";
      return -1;
    }
  }
  return width;
}

TEST(Keys, EveryTagKeyBuildsOnItsTable) {
  struct Tag {
    const char* table;
    const char* tag;
    const char* key;
    int width;  // 0: any width an index can take
  };
  // The c_str() pointers taken from these strings stay valid, because the strings outlive the tags
  // vector.
  const std::string byName = "APELLID1+APELLID2+NOMBRE1+NOMBRE2";
  const std::string byBoth = "RAZONSOC+APELLID1+APELLID2+NOMBRE1+NOMBRE2";
  const std::string lastDigit = "SubStr(StrZero(DOC_NUM,9),9)+SubStr(StrZero(DOC_NUM,9),1,8)";
  std::vector<Tag> tags;
  for (const char* t :
       {"DATRTAJR.INI", "DATIMPVT.INI", "DATRETFT.INI", "DATIMPIC.INI", "DATRETIC.INI", "DATRTANT.INI", "DATRCPAG.INI"})
    tags.push_back({t, "Documento", "Str(DOC_NUM)+DIGV", 12});
  tags.push_back({"DATDECLA.INI", "Documento", "Str(DOC_NUM,11,0)+DIGV", 12});
  tags.push_back({"DATDECLA.INI", "UltDigito", lastDigit.c_str(), 9});
  tags.push_back({"DATDECLA.INI", "DigVerif", "DIGV+Str(DOC_NUM)", 12});
  for (const char* t : {"DATDECLA.INI", "DATPREDI.INI", "DATVEHIC.INI"}) {
    tags.push_back({t, "Nombre", byName.c_str(), 0});
    tags.push_back({t, "RazonSoc", "RAZONSOC", 0});
    tags.push_back({t, "NombreForm", "NOMBREFORM", 0});
    tags.push_back({t, "NombRazSoc", byBoth.c_str(), 0});
  }
  tags.push_back({"DATPREDI.INI", "Documento", "Str(DOC_NUM)+DIGV", 12});
  tags.push_back({"DATVEHIC.INI", "Documento", "Str(DOC_NUM)+DIGV", 12});
  tags.push_back({"DATPREDI.INI", "Matricula", "MATINM", 0});
  tags.push_back({"DATVEHIC.INI", "Placa", "PLACA", 0});
  tags.push_back({"DATIMPRE.INI", "Matricula", "MATINM", 0});
  tags.push_back({"DATIMVEH.INI", "Placa", "PLACA", 0});
  // The "_Field->" prefix is dropped and the name is upper-cased to ARCHIVO, so the width is
  // ARCHIVO's length.
  tags.push_back({"DRNBASES.INI", "Archivo", "_Field->Archivo", 0});

  for (const Tag& t : tags) {
    SCOPED_TRACE(std::string(t.table) + " " + t.tag + " " + t.key);
    std::string why;
    int width = keyWidth(get(t.table), t.key, why);
    // A width of 0 or -1 means the key cannot be built, and why says which term failed.
    ASSERT_GT(width, 0) << why;
    EXPECT_LE(width, 240) << "longer than a compound index key can be";
    if (t.width) {
      EXPECT_EQ(width, t.width);
    }
  }
}

TEST(Keys, KeyHelperRefusesWhatCannotBeBuilt) {
  Structure s{StructureKind::Template, "T.INI", 1, {{"NUM", 'N', 11, 0}, {"TXT", 'C', 5, 0}}};
  std::string why;
  // The width is 11 for Str(NUM) plus 5 for TXT.
  EXPECT_EQ(keyWidth(s, "Str(NUM)+TXT", why), 16);
  EXPECT_EQ(keyWidth(s, "Str(TXT)", why), -1);  // Str of a text
  EXPECT_EQ(keyWidth(s, "NUM+TXT", why), -1);   // a number summed with a text
  EXPECT_EQ(keyWidth(s, "MISSING", why), -1);
  // The message names the missing field.
  EXPECT_NE(why.find("MISSING"), std::string::npos);
}

TEST(Keys, DeclarantKeyFieldsAreAlikeInEveryTableKeyedOnThem) {
  // Str(DOC_NUM) takes the field's own width, so only an N 11 0 field gives
  // the 12 characters of the declarant key Str(DOC_NUM,11,0)+DIGV.
  for (const char* t : {"DATDECLA.INI", "DATRTAJR.INI", "DATIMPVT.INI", "DATRETFT.INI", "DATIMPIC.INI", "DATRETIC.INI",
                        "DATRTANT.INI", "DATRCPAG.INI", "DATPREDI.INI", "DATVEHIC.INI"}) {
    SCOPED_TRACE(t);
    const Structure& s = get(t);
    ASSERT_NE(s.field("DOC_NUM"), nullptr);
    ASSERT_NE(s.field("DIGV"), nullptr);
    // Compares the whole Field, so name, type, width and decimals must all match.
    EXPECT_EQ(*s.field("DOC_NUM"), (Field{"DOC_NUM", 'N', 11, 0}));
    EXPECT_EQ(*s.field("DIGV"), (Field{"DIGV", 'C', 1, 0}));
  }
}

TEST(Keys, PropertyAndVehicleKeysMatchTheirReturns) {
  // Returns of forms 7 and 8 are found by the record's MATINM or PLACA.
  const struct {
    const char* record;
    const char* returns;
    const char* key;
    int accepted;  // characters the record dialog lets the user type
  } cases[] = {{"DATPREDI.INI", "DATIMPRE.INI", "MATINM", 12}, {"DATVEHIC.INI", "DATIMVEH.INI", "PLACA", 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const Field* inRecord = get(c.record).field(c.key);
    const Field* inReturn = get(c.returns).field(c.key);
    ASSERT_NE(inRecord, nullptr);
    ASSERT_NE(inReturn, nullptr);
    // Whole equality: the return's key field must have the same type, width and decimals as the
    // record's, not just a compatible width.
    EXPECT_EQ(*inRecord, *inReturn);
    EXPECT_EQ(inRecord->type, 'C');
    EXPECT_GE(inRecord->len, c.accepted);
  }
}

// --- Import parameters and line definitions ------------------------------------

TEST(ImportParameters, SlotsStandWhereTheEditorReadsThem) {
  const Structure& p = get("PARMFOR1.INI");
  // Needs ITEM, C1 to C18, FORMULA and VALOR: 21 fields at least.
  ASSERT_GE(p.fields.size(), 21u);
  EXPECT_EQ(p.fields[0].name, "ITEM");
  for (int i = 1; i <= 18; ++i) {
    const Field& slot = p.fields[i];  // slot i at position i + 1
    EXPECT_EQ(slot.name, "C" + std::to_string(i));
    EXPECT_EQ(slot.type, 'C');
    EXPECT_GE(slot.len, 20) << "the chart's account codes are 20 characters";
  }
  // The last two may come in either order, because they are compared as a set.
  std::set<std::string> last = {p.fields[19].name, p.fields[20].name};
  EXPECT_EQ(last, (std::set<std::string>{"FORMULA", "VALOR"}));

  // A parameter record is found by the line's code: it must fit whole.
  const Field* lineCode = get("BDFORMU1.INI").field("ITEM");
  ASSERT_NE(lineCode, nullptr);
  // The parameter table's ITEM must be at least as wide as the line code in BDFORMU1.INI.
  EXPECT_GE(p.fields[0].len, lineCode->len);
  // Form 4 and 5 line codes are two letters ("BT", "HA").
  EXPECT_GE(lineCode->len, 2);
}

TEST(PresenceTable, HoldsAWholeWorkstationIdentity) {
  // Maintenance compares the first 12 characters of the identity.
  const Field* terminal = get("VKUSERS.DBF").field("TERMINAL");
  ASSERT_NE(terminal, nullptr);
  // The sample identity is 12 characters long, the length maintenance compares.
  EXPECT_GE(terminal->len, static_cast<int>(std::string("SERVIDOR.000").size()));
  // The presence table must have exactly two fields, TERMINAL and ACTIVO.
  EXPECT_EQ(get("VKUSERS.DBF").fields.size(), 2u);
}

// --- Reader of the source ------------------------------------------------------

TEST(ParseStructures, ReadsBlocksRangesAndComments) {
  // The sample mixes CRLF and LF endings, a comment after a field, a blank line, indented fields
  // and a last line without a newline.
  const char* text =
      "# comment\r\n"
      "template A.INI\r\n"
      "DOC_NUM  N 11 0   # number\r\n"
      "BAS01..BAS03 N 15 2\n"
      "F8..F10  N 15 0\n"
      "\n"
      "table X\\Y.DBF\n"
      "  FECHA D 8 0\n"
      "  NOTA  M 10 0";
  ParseResult r = parseStructures(text);
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_EQ(r.structures.size(), 2u);
  const Structure& a = r.structures[0];
  EXPECT_EQ(a.kind, StructureKind::Template);
  EXPECT_EQ(a.name, "A.INI");
  EXPECT_EQ(a.line, 2);
  // Ranges expand in order and keep the written digits: BAS01..BAS03 keeps its zero padding, and
  // F8..F10 crosses from one digit to two.
  EXPECT_EQ(namesOf(a), (std::vector<std::string>{"DOC_NUM", "BAS01", "BAS02", "BAS03", "F8", "F9", "F10"}));
  EXPECT_EQ(a.fields[2], (Field{"BAS02", 'N', 15, 2}));
  const Structure& b = r.structures[1];
  EXPECT_EQ(b.kind, StructureKind::Table);
  EXPECT_EQ(b.name, "X\\Y.DBF");
  EXPECT_EQ(b.fields, (std::vector<Field>{{"FECHA", 'D', 8, 0}, {"NOTA", 'M', 10, 0}}));
  // Lookup ignores case. A name not in the list gives nullptr.
  EXPECT_EQ(findStructure(r.structures, "a.ini"), &r.structures[0]);
  EXPECT_EQ(findStructure(r.structures, "B.INI"), nullptr);
}

TEST(ParseStructures, MalformedLinesAreReportedWithTheirLine) {
  struct Case {
    const char* text;
    int line;
    const char* says;
  };
  const Case cases[] = {
      {"A C 1 0\n", 1, "before any"},
      {"template A.INI\nX C 1\n", 2, "NAME TYPE LEN DEC"},
      {"template A.INI\nX Q 1 0\n", 2, "unknown type 'Q'"},
      {"template A.INI\nX CC 1 0\n", 2, "one letter"},
      {"template A.INI\nX C ten 0\n", 2, "length"},
      {"template A.INI\nX C 1 -1\n", 2, "decimals"},
      {"template A.INI\nnombre C 10 0\n", 2, "upper-case"},
      {"template A.INI\nNOMBRE_LARGO C 10 0\n", 2, "1 to 10"},
      {"template A.INI\n1X C 10 0\n", 2, "begin with"},
      {"template A.INI\nX C 0 0\n", 2, "1 to 254"},
      {"template A.INI\nX C 300 0\n", 2, "1 to 254"},
      {"template A.INI\nX C 10 2\n", 2, "no decimals"},
      {"template A.INI\nX N 4 3\n", 2, "decimals"},
      {"template A.INI\nX D 10 0\n", 2, "D 8 0"},
      {"template A.INI\nX L 2 0\n", 2, "L 1 0"},
      {"template A.INI\nX M 4 0\n", 2, "M 10 0"},
      {"template A.INI\nX C 1 0\nY C 1 0\nX N 2 0\n", 4, "twice"},
      {"template A.INI\nF1..F3 N 2 0\nF3 N 2 0\n", 3, "twice"},
      {"template A.INI\nF9..F2 N 2 0\n", 2, "backwards"},
      {"template A.INI\nF1..G3 N 2 0\n", 2, "share"},
      {"template A.INI\nF..F3 N 2 0\n", 2, "range"},
      {"template A.INI\nX C 1 0\ntemplate A.INI\nY C 1 0\n", 3, "twice"},
      {"template A.INI\n\ntemplate B.INI\nX C 1 0\n", 1, "no field"},
      {"template A.INI\nX C 1 0\ntemplate B.INI\n", 3, "no field"},
      {"template a.ini\nX C 1 0\n", 1, "upper case"},
      {"template A.DBF\nX C 1 0\n", 1, ".INI"},
      {"template\nX C 1 0\n", 1, "header"},
      {"# nothing\n", 2, "no structure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The file name passed here begins the error text.
    ParseResult r = parseStructures(c.text, "s.txt");
    ASSERT_FALSE(r.ok());
    // On any error, no structures are returned, not even those read before it.
    EXPECT_TRUE(r.structures.empty());
    EXPECT_EQ(r.errorLine, c.line) << r.error;
    // rfind(..., 0) returning 0 means the message begins with "s.txt:LINE: ".
    EXPECT_EQ(r.error.rfind("s.txt:" + std::to_string(c.line) + ": ", 0), 0u) << r.error;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
  }
}

TEST(ParseStructures, TooManyFieldsIsAnError) {
  // The limit is 255 fields: F1..F255 is accepted and one more is refused.
  ParseResult r = parseStructures("template A.INI\nF1..F256 N 1 0\n");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error.find("255"), std::string::npos) << r.error;
  EXPECT_TRUE(parseStructures("template A.INI\nF1..F255 N 1 0\n").ok());
}

TEST(ReadStructuresFile, MissingFileIsAnError) {
  ParseResult r = readStructuresFile("/nonexistent/structures.txt");
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.error.find("cannot be read"), std::string::npos);
}

// --- ESTRUCTURA texts ------------------------------------------------------------

TEST(Estructura, RendersTheCatalogueLiteral) {
  std::vector<Field> fields = {{"DOC_NUM", 'N', 11, 0}, {"DIGV", 'C', 1, 0}, {"AREA", 'N', 10, 2}};
  // The text has no blanks. Name and type are double-quoted, and width and decimals are plain
  // numbers.
  EXPECT_EQ(renderEstructura(fields), R"({{"DOC_NUM","N",11,0},{"DIGV","C",1,0},{"AREA","N",10,2}})");
  EXPECT_EQ(renderEstructura({{"X", 'L', 1, 0}}), R"({{"X","L",1,0}})");
}

// Each installed structure must render, parse back to the same fields, and render again to the
// same text.
TEST(Estructura, RoundTripsEveryInstalledStructure) {
  for (const Structure& s : installed()) {
    SCOPED_TRACE(s.name);
    std::string text = renderEstructura(s.fields);
    std::string error;
    auto back = parseEstructura(text, &error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(*back, s.fields);
    EXPECT_EQ(renderEstructura(*back), text);
  }
}

// The catalogue reads a text of 498 characters or more piece by piece: while
// the rest does not begin with "}", the piece from its second character up to
// and including the next "}" is one field array.
std::vector<Field> readPiecewise(std::string rest) {
  std::vector<Field> fields;
  // The first character is the outer "{". Each later piece starts with the "," left after the
  // previous field. A leading "}" is the outer close and ends the loop.
  while (!rest.empty() && rest[0] != '}') {
    // The search starts at 1 so it finds the close of the inner array. Field names and types
    // cannot contain "}".
    size_t close = rest.find('}', 1);
    if (close == std::string::npos) {
      ADD_FAILURE() << "no closing brace in " << rest;
      break;
    }
    std::string error;
    // substr(1, close) takes the characters from index 1 through index close. For
    // {{"A","C",1,0},...}, close is 13 and the piece is {"A","C",1,0}. Wrapping it in braces makes
    // a one-field list.
    auto one = parseEstructura("{" + rest.substr(1, close) + "}", &error);
    if (!one || one->size() != 1) {
      ADD_FAILURE() << "piece " << rest.substr(1, close) << ": " << error;
      break;
    }
    fields.push_back((*one)[0]);
    // Drops everything up to and including that close brace, which leaves the next "," or the
    // final "}".
    rest.erase(0, close + 1);
  }
  return fields;
}

TEST(Estructura, LongTextsReadPieceByPieceToTheSameFields) {
  int longTexts = 0;
  for (const Structure& s : installed()) {
    std::string text = renderEstructura(s.fields);
    // Only texts of 498 characters or more are read this way.
    if (text.size() < 498) continue;
    ++longTexts;
    SCOPED_TRACE(s.name);
    EXPECT_EQ(readPiecewise(text), s.fields);
  }
  // At least one installed structure must be long enough to be read piece by piece.
  EXPECT_GT(longTexts, 0) << "the piecewise reading is never exercised";
}

TEST(Estructura, AcceptsBlanksAndSingleQuotes) {
  auto fields = parseEstructura(" { { 'A' , \"C\" , 3 , 0 } ,\n{\"B\",'N',5,2} } ");
  ASSERT_TRUE(fields.has_value());
  EXPECT_EQ(*fields, (std::vector<Field>{{"A", 'C', 3, 0}, {"B", 'N', 5, 2}}));
  // An empty list parses to no fields.
  EXPECT_EQ(parseEstructura("{}").value(), std::vector<Field>{});
}

TEST(Estructura, RefusesAnythingButLiterals) {
  struct Case {
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {R"({{"A","C",1,0})", "'}' was expected"},
      {R"({{"A","C",1,0}}})", "after the closing brace"},
      {R"({{"A","C",Len(x),0}})", "whole number"},
      {R"({{"A","C",1,0},})", "'{' was expected"},
      {R"({{"A",C,1,0}})", "quoted text"},
      {R"({{"A","CC",1,0}})", "one letter"},
      {R"({{"A","C,1,0}})", "not closed"},
      {R"({{"A","X",1,0}})", "unknown type"},
      {R"({{"a","C",1,0}})", "upper-case"},
      {R"({{"A","C",1,0}{"B","C",1,0}})", "'}' was expected"},
      {"", "'{' was expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(parseEstructura(c.text, &error).has_value());
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    // Every error message must begin with "character ".
    EXPECT_EQ(error.rfind("character ", 0), 0u) << error;
  }
}

}  // namespace
}  // namespace setup
