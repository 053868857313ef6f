// What a choice in the periodic forms loads, what their saves write and
// compare, and the receipt's lists, checks and payer block.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>

#include "dbf/table.h"
#include "dbf/workarea.h"
#include "host/codepage.h"
#include "forms/registry.h"
#include "national/form2_rules.h"
#include "national/form3_rules.h"
#include "national/form9_rules.h"
#include "national/periodic_return.h"
#include "xb/lib.h"
#include "xb/lib_areas.h"

namespace forms {
namespace {

namespace fs = std::filesystem;
using xb::Value;

// Removes trailing blanks only; leading blanks stay. This lets a padded character field compare
// equal to "".
std::string rtrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Form 2 lists a placeholder and six bimonthly periods, 7 entries in all. Form 3 lists a
// placeholder and twelve months, 13 in all.
TEST(PeriodLists, EntriesAndTheirCodes) {
  ASSERT_EQ(form2Periods().size(), 7u);
  ASSERT_EQ(form3Periods().size(), 13u);
  EXPECT_EQ(form2Periods()[0], host::cp1252("Seleccione período"));
  EXPECT_EQ(form3Periods()[0], periodPlaceholder());
  EXPECT_EQ(form2Periods()[3], "03  Mayo-Junio");
  EXPECT_EQ(form3Periods()[12], "12  Diciembre");
  // Every entry after the placeholder counts as chosen, and its code is its index: "12  Diciembre"
  // sits at index 12 and has code 12.
  for (size_t i = 1; i < form3Periods().size(); ++i) {
    EXPECT_TRUE(periodChosen(form3Periods()[i]));
    EXPECT_EQ(std::stoi(choiceCode(form3Periods()[i])), static_cast<int>(i));
  }
  // Neither the placeholder with trailing blanks nor an empty text counts as a chosen period.
  EXPECT_FALSE(periodChosen(periodPlaceholder() + "   "));
  EXPECT_FALSE(periodChosen(""));
  // The correction years run from 2011 at the front down to 2000 at the back.
  EXPECT_EQ(correctionYears().front(), "2011");
  EXPECT_EQ(correctionYears().back(), "2000");
}

// A concept entry's code picks its period list. No list is given for "88" or for the placeholder.
TEST(ReceiptLists, EachConceptTakesItsPeriodList) {
  struct Row {
    const char* taxConcept;
    std::optional<ReceiptPeriods> list;
    const char* firstPeriod;
  };
  const Row rows[] = {
      {"04 - Renta", ReceiptPeriods::Single, "01"},
      {"05 - Ventas (Impuesto)", ReceiptPeriods::Bimonthly, "Seleccione....."},
      {"07 - Sanciones", ReceiptPeriods::Single, "01"},
      {"54 - Impuesto al Patrimonio", ReceiptPeriods::Single, "01"},
      {"56 - Sanción Declaración consolidada", ReceiptPeriods::Single, "01"},
      {"61 - Retención Renta", ReceiptPeriods::Monthly, "Seleccione....."},
      {"63 - Retención Timbre", ReceiptPeriods::Monthly, "Seleccione....."},
      {"99 - Gravamen a los Mov. Financieros", ReceiptPeriods::Concept99, "01 a 52"},
      {"88 - Aporte especial notarías", std::nullopt, ""},
      {"Seleccione.....", std::nullopt, ""},
  };
  for (const Row& r : rows) {
    // The concept texts are converted with `host::cp1252` before the lookup, so accented entries
    // such as "Sanción" match the combo's own entries.
    const std::string entry = host::cp1252(r.taxConcept);
    SCOPED_TRACE(r.taxConcept);
    // Every row is an entry of the concept combo.
    EXPECT_NE(std::find(receiptConcepts().begin(), receiptConcepts().end(), entry), receiptConcepts().end());
    const auto list = receiptPeriodsFor(choiceCode(entry));
    EXPECT_EQ(list, r.list);
    // A first period is only checked when the concept has a list.
    if (list) {
      EXPECT_EQ(receiptPeriods(*list).front(), r.firstPeriod);
    }
  }
  // There are 14 concept entries, more than the rows checked above.
  EXPECT_EQ(receiptConcepts().size(), 14u);
  EXPECT_EQ(receiptPeriods(ReceiptPeriods::Bimonthly).size(), 7u);
  EXPECT_EQ(receiptPeriods(ReceiptPeriods::Monthly).size(), 13u);
  // The code is the leading digits, so "01 a 52", the first entry of the `Concept99` list, gives
  // "01".
  EXPECT_EQ(choiceCode("01 a 52"), "01");
  EXPECT_EQ(receiptYears().front(), "2011");
  EXPECT_EQ(receiptYears().size(), 10u);
}

// `receiptRefusal` returns "" when the receipt can be saved and a message otherwise.
TEST(ReceiptChecks, ANothingToPayReceiptIsRefusedWithAReason) {
  Lines zero = emptyLines(formConstants(9).values);
  Lines paid = emptyLines(formConstants(9).values);
  paid[2] = 1000;
  form9Recompute(paid);
  const std::string incomplete = host::cp1252("Datos incompletos. Debe indicar Concepto y Período");
  // All four values 0: refused even with everything chosen, and saying so.
  const std::string nothing = receiptRefusal(zero, "04 - Renta", "01");
  EXPECT_FALSE(nothing.empty());
  EXPECT_NE(nothing, incomplete);
  EXPECT_EQ(receiptRefusal(paid, "Seleccione.....", "01"), incomplete);
  EXPECT_EQ(receiptRefusal(paid, "05 - Ventas (Impuesto)", "Seleccione....."), incomplete);
  EXPECT_EQ(receiptRefusal(paid, "04 - Renta", "01"), "");
  // A negative value is something to record too.
  Lines refund = emptyLines(formConstants(9).values);
  // The negative value is not recomputed into a total, yet it is still accepted.
  refund[3] = -1000;
  EXPECT_EQ(receiptRefusal(refund, "04 - Renta", "01"), "");
}

// A runtime over a scratch folder with one return table open.
class ReturnTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    // The process id and a random number name the scratch folder, so concurrent runs do not share
    // a table.
    dir_ = fs::temp_directory_path() / ("national_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
    fs::create_directories(dir_);
    // The library is registered before `DbfAreas` is built on the same runtime.
    xb::registerLibrary(rt);
    areas_ = std::make_unique<xb::DbfAreas>(rt);
  }
  void TearDown() override {
    // The areas are released before the folder is removed, so the table is closed first.
    // `remove_all` reports through `ec` instead of throwing.
    areas_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // A table of this structure, open exclusively as the current area.
  dbf::WorkArea& open(const dbf::Structure& s) {
    // The file name is fixed, so `open` is meant for one call per test.
    const std::string path = (dir_ / "RETURNS.DBF").string();
    EXPECT_TRUE(dbf::Table::create(path, s).ok());
    dbf::UseOptions o;
    o.alias = "DatIVA";
    // The table opens exclusively under the alias `DatIVA`.
    o.exclusive = true;
    EXPECT_TRUE(areas_->workspace().use(path, o).ok());
    // The areas are told the workspace's layout changed before `area()` is read for the new table.
    areas_->layoutChanged();
    return *areas_->area();
  }

  // The header fields come first, then the numeric value fields.
  static dbf::Structure salesTax() {
    dbf::Structure s = {{"ANIO", 'C', 4, 0},  {"DOC_NUM", 'N', 11, 0}, {"DIGV", 'C', 1, 0},    {"NOMBRE", 'C', 83, 0},
                        {"LCORR", 'L', 1, 0}, {"AUTOADH", 'C', 20, 0}, {"FECHADH", 'D', 8, 0}, {"CODCORR", 'C', 1, 0},
                        {"SALV", 'L', 1, 0},  {"PER", 'C', 2, 0},      {"FECPRES", 'D', 8, 0}};
    // This adds 43 numeric fields, F27 to F69, each 15 wide.
    for (int i = 27; i <= 69; ++i) s.push_back({"F" + std::to_string(i), 'N', 15, 0});
    return s;
  }

  // Appends a record: declarant number and check digit, then text and
  // logical fields by name.
  static void add(dbf::WorkArea& a, double doc, const char* dv, std::map<std::string, std::string> texts,
                  std::map<std::string, bool> flags = {}) {
    // A blank record is appended, so every field not named keeps its blank value. A record with no
    // LCORR still passes a choice that is not a correction, as records 1 and 5 show.
    ASSERT_TRUE(a.appendBlank().ok());
    ASSERT_TRUE(a.putNumber(a.fieldIndex("DOC_NUM"), doc).ok());
    ASSERT_TRUE(a.putString(a.fieldIndex("DIGV"), dv).ok());
    for (auto& [f, v] : texts) ASSERT_TRUE(a.putString(a.fieldIndex(f), v).ok());
    for (auto& [f, v] : flags) ASSERT_TRUE(a.putLogical(a.fieldIndex(f), v).ok());
  }

  // The record numbers the filter passes.
  static std::vector<uint32_t> passing(dbf::WorkArea& a, const RecordFilter& filter) {
    // Every record is visited by number, and the current record is left on the last one.
    std::vector<uint32_t> out;
    for (uint32_t n = 1; n <= a.recCount(); ++n) {
      EXPECT_TRUE(a.goTo(n).ok());
      if (filter(a)) out.push_back(n);
    }
    return out;
  }

  // A text field of the current record as stored.
  std::string field(const char* name) {
    dbf::WorkArea& a = *areas_->area();
    // The text is returned as stored, padded to the field's width.
    return a.getString(a.fieldIndex(name));
  }

  xb::Runtime rt;
  std::unique_ptr<xb::DbfAreas> areas_;
  fs::path dir_;
};

TEST_F(ReturnTableTest, AChoiceLoadsOnlyItsDeclarantsRecordOfThatYearPeriodAndFlag) {
  dbf::WorkArea& a = open(salesTax());
  add(a, 800197268, "1", {{"ANIO", "2011"}, {"PER", "03"}});                     // 1
  add(a, 800197268, "1", {{"ANIO", "2011"}, {"PER", "03"}}, {{"LCORR", true}});  // 2
  add(a, 800197268, "1", {{"ANIO", "2009"}, {"PER", "03"}}, {{"LCORR", true}});  // 3
  add(a, 900123456, "7", {{"ANIO", "2011"}, {"PER", "03"}});                     // 4: another declarant
  add(a, 800197268, "1", {{"ANIO", "2011"}, {"PER", "04"}});                     // 5
  add(a, 800197268, "2", {{"ANIO", "2011"}, {"PER", "03"}});                     // 6: another check digit
  // The key is the declarant number right-aligned in DOC_NUM's 11 places, two blanks then
  // 800197268, followed by check digit 1. Record 6, with digit 2, therefore fails.
  const std::string key = "  8001972681";
  struct Row {
    const char* what;
    std::vector<FieldMatch> choice;
    std::vector<uint32_t> records;
  };
  const Row rows[] = {
      {"the fiscal year's return of period 03", returnChoice("2011", "03", false), {1}},
      {"its correction", returnChoice("2011", "03", true), {2}},
      {"the correction of 2009", returnChoice("2009", "03", true), {3}},
      {"period 04", returnChoice("2011", "04", false), {5}},
      {"a period with nothing stored", returnChoice("2011", "05", false), {}},
      {"the placeholder's code is no period", returnChoice("2011", choiceCode(periodPlaceholder()), false), {}},
      {"a chosen value is data, never an expression", returnChoice("2011", "03\" .OR. .T. .OR. \"", false), {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(passing(a, choiceFilter(a, key, r.choice)), r.records);
  }
  // Only the other declarant's key reaches record 4.
  EXPECT_EQ(passing(a, choiceFilter(a, "  9001234567", returnChoice("2011", "03", false))), std::vector<uint32_t>{4});
  // A table without the receipt's CONCEP field passes nothing for a receipt choice.
  EXPECT_TRUE(passing(a, choiceFilter(a, key, receiptChoice("2011", "04", "01"))).empty());
}

TEST_F(ReturnTableTest, TheClosingComparesEveryHeaderFieldTheSaveWrites) {
  open(salesTax());
  rt.declarePublic("MDOC_NUM", Value::number(800197268));
  rt.declarePublic("MDIGV", Value::text("1"));
  FormSession s(rt, formConstants(2));
  startPeriodicSession(s, "2011");
  // Correction is set here, so LCORR is written true. This is why the `MCORRECC` change below
  // finds LCORR differing.
  s.common = {"ACME LTDA", true, "9100012345", Date{2455600}, "A", false};
  s.own<PeriodicFields>().period = "03  Mayo-Junio";
  const std::vector<HeaderField> header = periodicReturnHeader();
  std::vector<std::string> fields;
  for (const HeaderField& h : header) fields.push_back(h.field);
  EXPECT_EQ(fields, (std::vector<std::string>{"ANIO", "DOC_NUM", "DIGV", "NOMBRE", "LCORR", "AUTOADH", "FECHADH",
                                              "CODCORR", "SALV", "PER"}));
  // The header goes onto a blank record. Right after that the closing finds no difference, and PER
  // keeps only the period's code.
  ASSERT_TRUE(areas_->area()->appendBlank().ok());
  writeHeader(s, header);
  EXPECT_EQ(field("PER"), "03");
  EXPECT_EQ(headerDifference(s, header), "");

  struct Change {
    const char* variable;
    Value value;
    const char* differs;  // the field the closing finds changed; "" none
  };
  // Each published variable, when changed alone, should show up as the field the save writes for
  // it. A name that differs only by surrounding blanks is no difference.
  const Change changes[] = {
      {"MCODCORR", Value::text("B"), "CODCORR"},
      {"MSALV", Value::logical(true), "SALV"},
      {"MNUMADHE", Value::text("9100099999"), "AUTOADH"},
      {"MPER", Value::text("04  Julio-Agosto"), "PER"},
      {"CMNOMBRE", Value::text("  ACME LTDA  "), ""},
      // With the box unticked the code is saved empty, so a code typed then
      // is nothing the save would keep.
      {"MCORRECC", Value::logical(false), "LCORR"},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.variable);
    Value before = s.published(c.variable);
    ASSERT_TRUE(s.setPublished(c.variable, c.value));
    EXPECT_EQ(headerDifference(s, header), c.differs);
    // The value is restored after each check, so every expectation sees exactly one change.
    s.setPublished(c.variable, before);
  }
  // With correction off, CODCORR is written empty. A code set afterwards is therefore no
  // difference.
  s.common.correction = false;
  writeHeader(s, header);
  EXPECT_EQ(rtrimmed(field("CODCORR")), "");
  s.common.correctionCode = "C";
  EXPECT_EQ(headerDifference(s, header), "");
}

TEST_F(ReturnTableTest, TheReceiptsClosingComparesItsHeaderToo) {
  // The receipt header has 13 fields, followed by value fields F34 to F37.
  dbf::Structure s = {{"ANIO", 'C', 4, 0},       {"CONCEP", 'C', 2, 0},     {"PER", 'C', 2, 0},
                      {"DOC_NUM", 'N', 11, 0},   {"DIGV", 'C', 1, 0},       {"NOMBRE", 'C', 83, 0},
                      {"NO_TITJUD", 'C', 20, 0}, {"FEC_JUD", 'D', 8, 0},    {"CUOT_NO", 'N', 3, 0},
                      {"TOT_CUOT", 'N', 3, 0},   {"NO_FORMUL", 'C', 20, 0}, {"NO_ACTOFI", 'C', 20, 0},
                      {"FEC_ACTOF", 'D', 8, 0}};
  for (int i = 34; i <= 37; ++i) s.push_back({"F" + std::to_string(i), 'N', 15, 0});
  open(s);
  rt.declarePublic("MDOC_NUM", Value::number(800197268));
  rt.declarePublic("MDIGV", Value::text("1"));
  FormSession session(rt, formConstants(9));
  startReceiptSession(session, "2011");
  session.common.name = "ACME LTDA";
  // Each value is set through the published name the dialog uses. `ASSERT` stops the test at the
  // first name the session does not take.
  for (auto [name, v] : std::map<std::string, Value>{{"MCONCEPTO", Value::text("04 - Renta")},
                                                     {"MPER", Value::text("01")},
                                                     {"MNO_TITJUD", Value::text("TJ-1")},
                                                     {"MCUOT_NO", Value::number(1)},
                                                     {"MTOT_CUOT", Value::number(3)},
                                                     {"MNO_FORMUL", Value::text("4910001")},
                                                     {"MNO_ACTOFI", Value::text("")}})
    ASSERT_TRUE(session.setPublished(name, v)) << name;
  const std::vector<HeaderField> header = receiptHeader();
  ASSERT_EQ(header.size(), 13u);
  ASSERT_TRUE(areas_->area()->appendBlank().ok());
  writeHeader(session, header);
  // CONCEP stores only the code of "04 - Renta".
  EXPECT_EQ(field("CONCEP"), "04");
  EXPECT_EQ(headerDifference(session, header), "");
  ReceiptFields& f = session.own<ReceiptFields>();
  f.judicialTitle = "TJ-2";
  EXPECT_EQ(headerDifference(session, header), "NO_TITJUD");
  // The judicial title is restored, so the next difference can only come from instalments,
  // compared against TOT_CUOT.
  f.judicialTitle = "TJ-1";
  f.instalments = 4;
  EXPECT_EQ(headerDifference(session, header), "TOT_CUOT");
}

TEST_F(ReturnTableTest, EditsNotStoredAreWhatAReloadAsksAbout) {
  open(salesTax());
  rt.declarePublic("MDOC_NUM", Value::number(800197268));
  rt.declarePublic("MDIGV", Value::text("1"));
  FormSession s(rt, formConstants(2));
  startPeriodicSession(s, "2011");
  s.common.name = "ACME LTDA";
  s.own<PeriodicFields>().period = "03  Mayo-Junio";
  const std::vector<HeaderField> header = periodicReturnHeader();
  const FormConstants& constants = formConstants(2);
  Lines values = emptyLines(formConstants(2).values);
  // No record for the choice: the empty return shown is no edit, although
  // its year and name differ from the blank fields.
  ASSERT_TRUE(areas_->area()->goTop().ok());
  ASSERT_TRUE(areas_->area()->eof());
  EXPECT_FALSE(unsavedEdits(s, header, constants, values));
  // Setting the SALV flag alone counts as an edit; it is cleared again before the next check.
  s.common.salv = true;
  EXPECT_TRUE(unsavedEdits(s, header, constants, values));
  s.common.salv = false;
  // One nonzero value line counts as an edit.
  values[16] = 1000;
  EXPECT_TRUE(unsavedEdits(s, header, constants, values));
  // Once stored, nothing is pending; another period chosen is no edit.
  ASSERT_TRUE(areas_->area()->appendBlank().ok());
  // Once the header and values are written to the current record, the shown form matches what is
  // stored.
  writeHeader(s, header);
  writeValues(rt, constants, values);
  EXPECT_FALSE(unsavedEdits(s, header, constants, values));
  // Choosing another period leaves nothing pending against the stored record, while a changed
  // value line does.
  s.own<PeriodicFields>().period = "04  Julio-Agosto";
  EXPECT_FALSE(unsavedEdits(s, header, constants, values));
  values[1] = 2000;
  EXPECT_TRUE(unsavedEdits(s, header, constants, values));
}

TEST_F(ReturnTableTest, ThePayerBlockShowsTheDebtorOrNothing) {
  struct Row {
    const char* what;
    std::map<std::string, std::string> debtor;
    std::string type, name, code;
    double number;
  };
  // A person's name joins the surnames and given names with single blanks. The empty second
  // surname still keeps its separator, so the result is "ROJAS  ANA MARIA" with two blanks. A
  // company name loses its trailing blanks.
  const Row rows[] = {
      {"a company paying for the declarant",
       {{"MCOD_DEU", "2"}, {"MTIP_DEU", "1"}, {"MTIP_DOCDEU", "1"}, {"MRAZ_SOCDEU", "PAGADORA SA   "}},
       "31",
       "PAGADORA SA",
       "1",
       900123456},
      {"a person, by identity card",
       {{"MCOD_DEU", "3"},
        {"MTIP_DEU", "2"},
        {"MTIP_DOCDEU", "2"},
        {"MAPELL1DEU", "ROJAS "},
        {"MAPELL2DEU", ""},
        {"MNOMBR1DEU", "ANA"},
        {"MNOMBR2DEU", "MARIA"}},
       "13",
       "ROJAS  ANA MARIA",
       "2",
       900123456},
      {"an unknown document type is a tax number", {{"MCOD_DEU", "4"}, {"MTIP_DOCDEU", "9"}}, "31", "", " ", 900123456},
      {"document type 6", {{"MCOD_DEU", " "}, {"MTIP_DOCDEU", "6"}}, "42", "", " ", 900123456},
      {"the declarant pays for itself: an empty block",
       {{"MCOD_DEU", "1"}, {"MTIP_DEU", "1"}, {"MRAZ_SOCDEU", "PAGADORA SA"}},
       "",
       "",
       "",
       0},
  };
  // Every debtor variable is declared empty once, so the later `assign` calls have variables to
  // write to.
  for (const char* n : {"MCOD_DEU", "MTIP_DEU", "MTIP_DOCDEU", "MNUM_DOCDEU", "MDIGV_DEU", "MRAZ_SOCDEU", "MAPELL1DEU",
                        "MAPELL2DEU", "MNOMBR1DEU", "MNOMBR2DEU", "MDIREC_DEU", "MTELEF_DEU", "MCOD_DPTDEU",
                        "MCOD_CIUDEU"})
    rt.declarePublic(n, Value::text(""));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Number and address are set again for each row. In the empty-block row, where MCOD_DEU is
    // "1", `payerBlock` must drop them, ending with number 0 and address "".
    rt.assign("MNUM_DOCDEU", Value::number(900123456));
    rt.assign("MDIREC_DEU", Value::text("CALLE 1"));
    for (auto& [name, v] : r.debtor) rt.assign(name, Value::text(v));
    const PayerBlock p = payerBlock(rt);
    EXPECT_EQ(p.documentType, r.type);
    EXPECT_EQ(p.name, r.name);
    EXPECT_EQ(p.debtorCode, r.code);
    EXPECT_EQ(p.documentNumber, r.number);
    EXPECT_EQ(p.address, r.number ? "CALLE 1" : "");
    // The print script sees the block under the names it knows.
    FormSession s(rt, formConstants(9));
    startReceiptSession(s, "2011");
    s.own<ReceiptFields>().payer = p;
    EXPECT_EQ(s.published("CMNOMBREDEU").asText(), r.name);
    EXPECT_EQ(s.published("MNUM_DOCDEU").asNumber(), r.number);
    // The name parts and the debtor type are cleared after each row, so a row that leaves them
    // unset does not see the previous row's name. MTIP_DOCDEU carries over unless a row sets it.
    for (const char* n : {"MRAZ_SOCDEU", "MAPELL1DEU", "MAPELL2DEU", "MNOMBR1DEU", "MNOMBR2DEU", "MTIP_DEU"})
      rt.assign(n, Value::text(""));
  }
}

}  // namespace
}  // namespace forms
