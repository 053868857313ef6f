// Importing a company's balances into form 1 as the user does it: the form
// opened for the declarant of the declarants table, its import button, the
// period box, and every line checked against values worked out by hand from
// the fixture company's balances.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>

#include "dbf/workarea.h"
#include "form_fixture.h"
#include "fixture_drive.h"
#include "gui/sbutton.h"
#include "host/paths.h"
#include "import/context.h"
#include "import/formula.h"
#include "import/import.h"
#include "import/totals.h"
#include "import_test_support.h"
#include "engine/engine.h"
#include "income/income.h"
#include "national/national.h"
#include "ui/meter.h"

namespace imp::test {
namespace {

using xb::Value;

const char* const kParameters = "00000123\\DRNVS\\EMPRESA1\\ParmFor1.dbf";
const char* const kQuestion = "Ha efectuado modificaciones al formulario";

// Line n of form 1 carries the code of its line on the official form.
std::string code(int line) { return std::to_string(29 + line); }

// The Quadrantis edition on the drive and a declarant whose source is its
// first company, in folder 00000123, its parameter table of the form filled
// with one record per line as the parameter screen makes them.
class IntoFormTest : public forms::test::FormTest {
 protected:
  void withSourceCompany(const forms::test::Declarant& d, const std::string& parmFile,
                         const std::vector<std::string>& codes) {
    registerImport(*rt);
    addDeclarant(d);
    openDeclarants(d.number);
    sourceFirstCompany(*rt, *areas, *paths, folder, parmFile, codes);
  }
  void pressImport(int form) { pressBarButton(form, "Importar datos desde Dornavelle"); }
  void closeWithoutSaving(int form) {
    modal.on(kit::ModalKind::Alert, kQuestion).press(2);
    pressBarButton(form, "Cerrar Formulario");
  }
};

class FormImportTest : public IntoFormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    std::vector<std::string> codes;
    for (int i = 1; i <= 59; ++i) codes.push_back(code(i));
    withSourceCompany({}, kParameters, codes);
  }

  void set(int line, const std::vector<std::pair<int, std::string>>& accounts, const std::string& formula = {}) {
    writeLineParameters(*areas, kParameters, code(line), accounts, formula);
  }
  // Parameters of form 1 over the fixture company's chart; balances of
  // period 03 (tests/fixtures/import/README.md):
  //   1105 caja 2,350,400.00   110505 caja general 550,000.00   1110 bancos 13,499,500.50
  //   1305 clientes 6,499,500.00   2205 proveedores -5,501,500.00   4135 comercio -48,765,432.10
  //   5105 personal 12,345,678.00   6135 costo de ventas 19,999,500.01   11 disponible 3,000,000.00
  //   1355 anticipos 1,500,000.00; 1120 is not in use (APLICA), 2408 and 3105 have no balance.
  void parametrize() {
    set(1, {{1, "1105"}});                                                         // 2,350,400.00
    set(2, {{1, "1110"}, {2, "1305"}});                                            // no formula, last slot: 6,499,500
    set(3, {{1, "1105"}, {3, "1110"}}, "C1+C2+C3");                                // C2 empty counts 0: 15,849,900.50
    set(4, {{1, "1305"}});                                                         // 6,499,500: a half, up
    set(5, {{1, "1120"}});                                                         // not in use: 0
    set(6, {{1, "3105"}});                                                         // no balance record: 0
    set(7, {{1, "2408"}});                                                         // past the balances: 0
    set(8, {{1, "11"}});                                                           // the account 11 itself: 3,000,000
    set(9, {{1, "1105"}, {2, "110505"}}, "(C1-C2)*1.16");                          // 2,088,464
    set(10, {{1, "1105"}});                                                        // a total: recomputed
    set(11, {{1, "2205"}}, "-C1");                                                 // 5,501,500: a half, up
    set(13, {{1, "4135"}}, "-C1");                                                 // 48,765,432.10
    set(14, {{1, "6135"}});                                                        // 19,999,500.01
    set(15, {{1, "5105"}});                                                        // 12,345,678
    set(17, {{1, "5105"}}, "C1/2");                                                // 6,172,839
    set(18, {{1, "1355"}});                                                        // 1,500,000
    set(20, {}, "1500");                                                           // 1,500
    set(21, {{1, "1105"}}, "C1/(C2-C2)");                                          // division by zero: 0
    set(23, {{1, "1105"}, {2, "1110"}, {3, "1305"}, {4, "2205"}}, "C1+C2+C3+C4");  // 16,847,900.50
    set(30, {{1, "1355"}});                                                        // 1,500,000
    set(32, {{1, "1110"}});                                                        // 13,499,500.50
    set(40, {{18, "1105"}}, "C18*1.16");                                           // 2,726,464
    set(46, {{1, "1305"}});                                                        // 6,499,500
    set(48, {{1, "1110"}});                                                        // 13,499,500.50
    set(56, {{1, "2205"}});                                                        // -5,501,500
  }

  forms::Lines values() { return window(1)->values(); }
  // Presses the import button; the period box gets `typed` and Ok.
  void expectPeriod(const char* typed) { answerPeriodBox(modal, typed); }
  void pressImport() { IntoFormTest::pressImport(1); }
  void closeWithoutSaving() { IntoFormTest::closeWithoutSaving(1); }
};

// Every line of form 1 after the import, worked out by hand: imported lines
// rounded to thousands, then the form's totals.
const double kForm1Expected[59] = {
    /*  1 */ 2350000,
    /*  2 */ 6500000,
    /*  3 */ 15850000,
    /*  4 */ 6500000,
    /*  5 */ 0,
    /*  6 */ 0,
    /*  7 */ 0,
    /*  8 */ 3000000,
    /*  9 */ 2088000,
    /* 10 = 4..9 */ 11588000,
    /* 11 */ 5502000,
    /* 12 = 10 - 11 */ 6086000,
    /* 13 */ 48765000,
    /* 14 */ 20000000,
    /* 15 */ 12346000,
    /* 16 = 13 + 14 + 15 */ 81111000,
    /* 17 */ 6173000,
    /* 18 */ 1500000,
    /* 19 = 16 - 17 - 18 */ 73438000,
    /* 20 */ 2000,
    /* 21 */ 0,
    /* 22 = 20 + 21 */ 2000,
    /* 23 */ 16848000,
    /* 24 */ 0,
    /* 25 */ 0,
    /* 26 */ 0,
    /* 27 = 23..26 */ 16848000,
    /* 28 = 19 - 22 - 27 */ 56588000,
    /* 29 */ 0,
    /* 30 */ 1500000,
    /* 31 = 28 - 30 */ 55088000,
    /* 32 */ 13500000,
    /* 33 */ 0,
    /* 34 */ 0,
    /* 35 = max(31, 32) - 33 + 34 */ 55088000,
    /* 36 */ 0,
    /* 37 */ 0,
    /* 38 */ 0,
    /* 39 */ 0,
    /* 40 */ 2726000,
    /* 41 */ 0,
    /* 42 = 40 - 41 */ 2726000,
    /* 43 */ 0,
    /* 44 */ 0,
    /* 45 = 42 + 43 + 44 */ 2726000,
    /* 46 */ 6500000,
    /* 47 */ 0,
    /* 48 */ 13500000,
    /* 49 */ 0,
    /* 50 = 48 + 49 */ 13500000,
    /* 51 */ 0,
    /* 52 = 45 + 51 - 46 - 47 - 50, at least 0 */ 0,
    /* 53 */ 0,
    /* 54 */ 0,
    /* 55 = 46 + 47 + 50 - 45 - 51 - 53 */ 17274000,
    /* 56 */ -5502000,
    /* 57 */ 0,
    /* 58 */ 0,
    /* 59 = 56 + 57 + 58 */ -5502000,
};

TEST_F(FormImportTest, ImportsEveryLineOfForm1FromTheCompanysBalances) {
  parametrize();
  withForm(1, [&](QWidget*) {
    expectPeriod("3");
    pressImport();
    EXPECT_EQ(rt->variable("CPERIODO").asText(), "03");
    forms::Lines r = values();
    for (int i = 1; i <= 59; ++i) EXPECT_EQ(r[static_cast<std::size_t>(i)], kForm1Expected[i - 1]) << "line " << i;
    // The grid shows them; the progress bar is gone from the form's bar.
    EXPECT_EQ(cell(1, 10, 2), QStringLiteral("11,588,000"));
    EXPECT_EQ(cell(1, 56, 2), QStringLiteral("(5,502,000)"));
    EXPECT_TRUE(window(1)->bar()->findChildren<ui::TVMeter*>().empty());
    closeWithoutSaving();
  });
  // Each walked record keeps its value before rounding; nothing was saved.
  EXPECT_DOUBLE_EQ(storedLineValue(*areas, kParameters, code(3)), 15849900.50);
  EXPECT_DOUBLE_EQ(storedLineValue(*areas, kParameters, code(56)), -5501500);
  std::unique_ptr<dbf::Table> stored = storedReturn("DATA/DatRtaJr.dbf", 900123456);
  ASSERT_TRUE(stored);
  EXPECT_EQ(storedValue(*stored, *forms::form1Definition().constants, 1), 0);
}

TEST_F(FormImportTest, AnIncomeAndAssetsReturnLeavesNoTaxToPay) {
  parametrize();
  dbf::WorkArea* decl = areas->workspace().area("DatosDecl");
  ASSERT_TRUE(decl->lockRecord().ok());
  ASSERT_TRUE(decl->putLogical(decl->fieldIndex("ING_PAT"), true).ok());
  ASSERT_TRUE(decl->unlock().ok());
  withForm(1, [&](QWidget*) {
    expectPeriod("03");
    pressImport();
    forms::Lines r = values();
    EXPECT_EQ(r[19], 73438000);
    EXPECT_EQ(r[28], 0);
    EXPECT_EQ(r[29], 0);
    EXPECT_EQ(r[31], -1500000);
    EXPECT_EQ(r[35], 13500000);
    closeWithoutSaving();
  });
}

TEST_F(FormImportTest, AnImportThatCannotRunChangesNothing) {
  parametrize();
  withForm(1, [&](QWidget*) {
    typeLine(1, 4, "5000");
    const forms::Lines before = values();

    // The period box cancelled.
    modal.on(kit::ModalKind::Dialog).withTitle("Seleccione per").drive([](QWidget* w) {
      for (kit::TSButton* b : w->findChildren<kit::TSButton*>())
        if (b->GetText() == "&Cancelar") b->Click();
    });
    pressImport();
    modal.verify();
    EXPECT_EQ(values(), before);

    // A period with balances but no marker.
    expectPeriod("2");
    modal.on(kit::ModalKind::MsgStop, "02 inexistente o no est").withTitle("Error......").press(1);
    pressImport();
    modal.verify();
    EXPECT_EQ(values(), before);

    // A period with its marker whose balance file is missing.
    expectPeriod("04");
    modal.on(kit::ModalKind::MsgStop, "archivo de saldos").press(1);
    pressImport();
    modal.verify();
    EXPECT_EQ(values(), before);

    // A formula that is not arithmetic over the slots, on the last line,
    // written into the shared table by another program.
    set(58, {{1, "1105"}}, "C1+SECONDS()");
    expectPeriod("3");
    modal.on(kit::ModalKind::MsgStop, "87: la f").press(1);
    pressImport();
    modal.verify();
    EXPECT_EQ(values(), before);
    EXPECT_TRUE(window(1)->dialog()->isVisible()) << "the form stays open with its tables";
    closeWithoutSaving();
  });
  EXPECT_DOUBLE_EQ(storedLineValue(*areas, kParameters, code(1)), 0);
}

TEST_F(FormImportTest, ADamagedFileOfTheAccountingProductIsToldAndChangesNothing) {
  parametrize();
  const std::filesystem::path company = folder / "drive" / "DRNVS" / "EMPRESA1";
  struct Case {
    const char* file;
    std::function<std::string(std::string)> damage;
    const char* notice;
  };
  const Case cases[] = {
      {"VKMAEX1.cdx", [](std::string b) { return std::string(b.size(), 'Z'); },
       "\\EMPRESA1\\VKMAEX1.cdx está dañado (cabecera)."},
      // The header and the tag directory whole, the last page of the tree not.
      {"VKMAEX1.cdx", [](std::string b) { return b.replace(b.size() - 512, 512, 512, 'Z'); },
       "\\EMPRESA1\\VKMAEX1.cdx está dañado ("},
      {"VKdaacon.03", [](std::string b) { return b.substr(0, b.size() - 20); },
       "\\EMPRESA1\\VKdaacon.03 está cortado: termina antes de su último registro."},
  };
  withForm(1, [&](QWidget*) {
    typeLine(1, 4, "5000");
    const forms::Lines before = values();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.file);
      const std::filesystem::path f = company / c.file;
      std::ifstream in(f, std::ios::binary);
      const std::string whole((std::istreambuf_iterator<char>(in)), {});
      in.close();
      std::ofstream(f, std::ios::binary | std::ios::trunc) << c.damage(whole);
      expectPeriod("3");
      modal.on(kit::ModalKind::MsgStop, c.notice).press(1);
      pressImport();
      modal.verify();
      EXPECT_EQ(values(), before);
      EXPECT_TRUE(errors.empty()) << errors.front();
      std::ofstream(f, std::ios::binary) << whole;
    }
    EXPECT_TRUE(window(1)->dialog()->isVisible()) << "the form stays open with its tables";
    closeWithoutSaving();
  });
}

TEST_F(FormImportTest, WithoutAChosenCompanyThereIsNothingToImport) {
  dbf::WorkArea* decl = areas->workspace().area("DatosDecl");
  ASSERT_TRUE(decl->lockRecord().ok());
  for (const char* f : {"IMPORT1", "IMPORT2", "CPATHPROG"}) ASSERT_TRUE(decl->putString(decl->fieldIndex(f), "").ok());
  ASSERT_TRUE(decl->unlock().ok());
  withForm(1, [&](QWidget*) {
    modal.on(kit::ModalKind::MsgInfo, "No ha parametrizado empresa de donde importar datos").press(1);
    pressImport();
    pressBarButton(1, "Cerrar Formulario");
  });
}

TEST_F(FormImportTest, AShortParameterTableLeavesTheOtherLinesAsTheyWere) {
  std::filesystem::remove(folder / "00000123" / "DRNVS" / "EMPRESA1" / "ParmFor1.dbf");
  createParameterTables(*rt, currentContext(*rt), true);
  fillParameterRecords(*areas, kParameters, {code(1), code(4)});
  set(1, {{1, "1105"}});
  set(4, {{1, "1110"}});  // the second record goes to the second line
  withForm(1, [&](QWidget*) {
    typeLine(1, 3, "7000");
    typeLine(1, 5, "1000");
    expectPeriod("3");
    pressImport();
    forms::Lines r = values();
    EXPECT_EQ(r[1], 2350000);
    EXPECT_EQ(r[2], 13500000);
    EXPECT_EQ(r[3], 7000);
    EXPECT_EQ(r[5], 1000);
    EXPECT_EQ(r[10], 1000) << "the totals still follow the lines";
    closeWithoutSaving();
  });
}

// Form 6 opens with the declarant's context and recomputes its totals by
// its own rules after the import. Line n of form 6 has the code 28 + n.
class Form6ImportTest : public IntoFormTest {
 protected:
  static std::string code6(int line) { return std::to_string(28 + line); }
  static constexpr const char* kParameters6 = "00000123\\DRNVS\\EMPRESA1\\ParmFor6.dbf";

  void SetUp() override {
    FormTest::SetUp();
    std::vector<std::string> codes;
    for (int i = 1; i <= 45; ++i) codes.push_back(code6(i));
    withSourceCompany(forms::test::naturalPerson(), kParameters6, codes);
  }
  void set(int line, const std::vector<std::pair<int, std::string>>& accounts, const std::string& formula = {}) {
    writeLineParameters(*areas, kParameters6, code6(line), accounts, formula);
  }
};

TEST_F(Form6ImportTest, ImportsIntoForm6WithTheContextLoadedOnOpening) {
  set(4, {{1, "1110"}});                      // 13,499,500.50
  set(5, {{1, "2205"}}, "-C1");               // 5,501,500
  set(7, {{1, "1105"}});                      // 2,350,400
  set(8, {{1, "1305"}, {2, "11"}}, "C1+C2");  // 9,499,500
  set(11, {{1, "4135"}});                     // a total: recomputed
  set(12, {{1, "1355"}});                     // 1,500,000
  set(14, {{1, "5105"}});                     // 12,345,678
  // Only the form's opening can give the import its source company.
  publish(*rt, Context{});
  std::map<int, double> expected = {
      {4, 13500000},  {5, 5502000},   {6, 7998000},                   // 6 = 4 - 5
      {7, 2350000},   {8, 9500000},   {11, 11850000}, {12, 1500000},  // 11 = 7..10
      {13, 10350000}, {14, 12346000}, {16, 12346000}, {18, 1996000},  // 13 = 11 - 12, 16 = 14 + 15, 18 = 16 - 13
  };
  withForm(6, [&](QWidget*) {
    answerPeriodBox(modal, "03");
    pressImport(6);
    EXPECT_EQ(trimmed(rt->variable("CEMPRESA").asText()), "COMERCIAL ANDINA S.A.");
    forms::Lines r = window(6)->values();
    for (int i = 1; i <= 45; ++i) {
      auto e = expected.find(i);
      EXPECT_EQ(r[static_cast<std::size_t>(i)], e == expected.end() ? 0 : e->second) << "line " << i;
    }
    EXPECT_EQ(cell(6, 18, 2), QStringLiteral("1,996,000"));
    closeWithoutSaving(6);
  });
}

// Forms 2 and 3 recompute with their own rules after the import (form 3:
// the suggested payments an import cannot have typed take their computed
// values). Line n of both forms has the code 26 + n.
class NationalImportTest : public IntoFormTest {
 protected:
  static std::string parameters(int form) {
    return "00000123\\DRNVS\\EMPRESA1\\ParmFor" + std::to_string(form) + ".dbf";
  }
  void SetUp() override {
    FormTest::SetUp();
    forms::registerNationalForms(*rt);
  }
  void prepare(int form) {
    std::vector<std::string> codes;
    for (int i = 1; i <= formLines(form); ++i) codes.push_back(std::to_string(26 + i));
    withSourceCompany({}, parameters(form), codes);
  }
  void set(int form, int line, const std::vector<std::pair<int, std::string>>& accounts) {
    writeLineParameters(*areas, parameters(form), std::to_string(26 + line), accounts);
  }
  // Imports period 03 into the open form and checks every line.
  void expectImported(int form, const std::map<int, double>& expected) {
    withForm(form, [&](QWidget*) {
      answerPeriodBox(modal, "03");
      pressImport(form);
      forms::Lines r = window(form)->values();
      for (int i = 1; i <= formLines(form); ++i) {
        auto e = expected.find(i);
        EXPECT_EQ(r[static_cast<std::size_t>(i)], e == expected.end() ? 0 : e->second) << "line " << i;
      }
      closeWithoutSaving(form);
    });
  }
};

TEST_F(NationalImportTest, ImportsIntoForm2AndRecomputesItsBalances) {
  prepare(2);
  set(2, 1, {{1, "1105"}});   // gross income 2,350,400
  set(2, 6, {{1, "1105"}});   // a total: recomputed
  set(2, 16, {{1, "1110"}});  // tax generated 13,499,500.50
  set(2, 26, {{1, "1305"}});  // deductible 6,499,500: a half, up
  expectImported(2, {{1, 2350000},
                     {6, 2350000},
                     {8, 2350000},
                     {16, 13500000},
                     {25, 13500000},
                     {26, 6500000},
                     {30, 6500000},
                     {31, 7000000},
                     {35, 7000000},
                     {37, 7000000}});
}

TEST_F(NationalImportTest, ImportsIntoForm3AndPrefillsTheSuggestedPayments) {
  prepare(3);
  set(3, 1, {{1, "1105"}});   // 2,350,400
  set(3, 17, {{1, "1110"}});  // 13,499,500.50
  set(3, 19, {{1, "1305"}});  // 6,499,500: a half, up
  set(3, 27, {{1, "1355"}});  // penalties 1,500,000
  set(3, 29, {{1, "1105"}});  // a suggestion: takes line 27
  set(3, 34, {{1, "1105"}});  // a total: recomputed
  expectImported(3, {{1, 2350000},
                     {17, 13500000},
                     {18, 15850000},
                     {19, 6500000},
                     {22, 6500000},
                     {26, 22350000},
                     {27, 1500000},
                     {28, 23850000},
                     {29, 1500000},
                     {31, 15850000},
                     {32, 6500000},
                     {34, 23850000}});
}

}  // namespace
}  // namespace imp::test
