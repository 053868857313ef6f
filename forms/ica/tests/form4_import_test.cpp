// Importing a company's balances into the open form 4: the imported rows
// are rounded, row 1 follows the taxable bases and the rows a user may type
// over take their computed values, while row 18 keeps its "S"/"N".
#include <gtest/gtest.h>

#include "dbf/workarea.h"
#include "fixture_drive.h"
#include "host/paths.h"
#include "ica_fixture.h"
#include "import/context.h"
#include "import/import.h"
#include "import_test_support.h"

namespace forms::test {
namespace {

using xb::Value;

// The folder at the head of this path matches the CARPETA that SetUp writes; each code in kCodes
// gets a record in this table.
const char* const kParameters = "00000123\\DRNVS\\EMPRESA1\\ParmFor4.dbf";
const char* const kCodes[] = {"TI", "DE", "BT", "EX", "NS", "BE", "IC", "AT", "UF", "FU", "VE",
                              "VS", "CS", "HA", "VP", "IM", "TP", "SV", "PY", "AV", "TA"};

class Form4ImportTest : public IcaFormTest {
 protected:
  // The drive root is moved into the test folder before the editions are copied there, so the
  // import reads the copies this fixture writes.
  void SetUp() override {
    IcaFormTest::SetUp();
    host::PathConfig cfg = paths->paths().config();
    cfg.driveRoot = folder / "drive";
    paths->paths().setConfig(cfg);
    std::filesystem::create_directories(cfg.driveRoot);
    imp::test::copyEditions(areas->workspace(), cfg.driveRoot, true, false);
    imp::registerImport(*rt);
    rt->assign("LHAYQUADRANT", Value::logical(true));
    dbf::WorkArea* decl = areas->workspace().area("DatosDecl");
    // CARPETA is written under a record lock, released before any import runs.
    ASSERT_TRUE(decl->lockRecord().ok());
    ASSERT_TRUE(decl->putString(decl->fieldIndex("CARPETA"), "00000123").ok());
    ASSERT_TRUE(decl->unlock().ok());
    // The stored choice's period "03" matches the answer the test gives the import's period box
    // later.
    ASSERT_TRUE(imp::storeChoice(*rt, imp::editions()[0], {"COMERCIAL ANDINA S.A.", "EMPRESA1\\", "03"}));
    imp::test::fillParameterRecords(*areas, kParameters, {std::begin(kCodes), std::end(kCodes)});
  }
  // Gives one row code's parameter record its accounts and, optionally, a formula.
  void set(const char* code, const std::vector<std::pair<int, std::string>>& accounts,
           const std::string& formula = {}) {
    imp::test::writeLineParameters(*areas, kParameters, code, accounts, formula);
  }
};

// Worked values: row 1 is the typed base 3,000,000; row 2's 6,499,500 rounds to 6,500,000, so row
// 3 = 3,000,000 − 6,500,000 shows as (3,500,000); row 7 rounds to 13,500,000, row 8 is 15 % of it,
// 2,025,000, and row 10 their sum 15,525,000; with "S", row 20 is 10 % of row 10, 1,552,500
// rounded to 1,553,000, and row 21 adds it to give 17,078,000.
TEST_F(Form4ImportTest, ImportedRowsGiveTheFormsTotalsAndRow18KeepsItsChoice) {
  set("TI", {{1, "1105"}});  // row 1: follows the bases instead
  set("DE", {{1, "1305"}});  // 6,499,500: a half, up
  set("IC", {{1, "1110"}});  // 13,499,500.50
  set("AT", {{1, "1105"}});  // row 8: 15 % of row 7 instead
  set("SV", {}, "1500");     // row 18 takes no number
  set("TA", {{1, "1105"}});  // a total: recomputed
  withActiveForm(4, [this](QWidget*) {
    choosePeriod(4, 1);
    turnTo(2);
    typeField(4, 2, 205, "3000000");
    // Registered before the Enter on row 18 that opens the dialog; button 201 answers "S".
    modal.on(kit::ModalKind::Dialog, "DLG_APORTEVOL").drive([](QWidget* w) {
      QTest::mouseClick(qobject_cast<kit::TDialog*>(w)->item(201), Qt::LeftButton);
    });
    goToLine(4, 18);
    QTest::keyClick(gridView(4), Qt::Key_Return);
    imp::test::answerPeriodBox(modal, "03");
    pressBarButton(4, "Importar datos desde Dornavelle");
    const std::vector<std::pair<int, const char*>> rows = {{1, "3,000,000"},   {2, "6,500,000"},   {3, "(3,500,000)"},
                                                           {7, "13,500,000"},  {8, "2,025,000"},   {10, "15,525,000"},
                                                           {14, "15,525,000"}, {15, "15,525,000"}, {18, "S"},
                                                           {20, "1,553,000"},  {21, "17,078,000"}};
    for (auto [row, text] : rows) EXPECT_EQ(cell(4, row, 3), QString::fromUtf8(text)) << "row " << row;
    const Value list = window(4)->lineList();
    // Row 18 is index 17 of the line list; its third element still holds "S" after the import.
    EXPECT_EQ(list.items()[17].items()[2].asText(), "S");
    // Button 2 of the question leaves without saving.
    modal.on(kit::ModalKind::Alert, "Ha efectuado modificaciones").press(2);
    pressBarButton(4, "Cerrar Formulario");
  });
}

}  // namespace
}  // namespace forms::test
