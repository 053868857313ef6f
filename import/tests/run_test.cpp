// The import reaches a form only through the form engine: into the open
// form 4 it writes the imported amounts and leaves the "S"/"N" of row 18
// alone; with no form open it does nothing. Also the period box's text.
// Forms 1, 2, 3 and 6 are imported into in form_import_test.cpp.
#include <gtest/gtest.h>

#include "dbf/workarea.h"
#include "fixture_drive.h"
#include "host/paths.h"
#include "ica_fixture.h"
#include "import/context.h"
#include "import/formula.h"
#include "import/import.h"
#include "import_test_support.h"

namespace imp::test {
namespace {

using xb::Value;

const char* const kParameters = "00000123\\DRNVS\\EMPRESA1\\ParmFor4.dbf";

// Form 4 for the declarant of the declarants table, whose source company is
// the fixture's first company, with one parameter record per row of form 4.
class ImportRunTest : public forms::test::IcaFormTest {
 protected:
  void SetUp() override {
    IcaFormTest::SetUp();
    registerImport(*rt);
    sourceFirstCompany(*rt, *areas, *paths, folder, kParameters,
                       {"TI", "DE", "BT", "EX", "NS", "BE", "IC", "AT", "UF", "FU", "VE",
                        "VS", "CS", "HA", "VP", "IM", "TP", "SV", "PY", "AV", "TA"});
  }
  const Value& cell(int row) { return window(4)->lineList().items()[static_cast<std::size_t>(row - 1)].items()[2]; }
};

TEST_F(ImportRunTest, Form4KeepsItsContributionChoiceOnLine18) {
  writeLineParameters(*areas, kParameters, "IC", {{1, "1105"}});  // row 7: 2,350,400.00
  writeLineParameters(*areas, kParameters, "SV", {{1, "1105"}});  // row 18 takes no number
  withActiveForm(4, [this](QWidget*) {
    choosePeriod(4, 1);
    modal.on(kit::ModalKind::Dialog, "DLG_APORTEVOL").drive([](QWidget* w) {
      QTest::mouseClick(qobject_cast<kit::TDialog*>(w)->item(201), Qt::LeftButton);
    });
    goToLine(4, 18);
    QTest::keyClick(gridView(4), Qt::Key_Return);
    ASSERT_TRUE(cell(18).isText());
    ASSERT_EQ(cell(18).asText(), "S");

    answerPeriodBox(modal, "3");
    pressBarButton(4, "Importar datos desde Dornavelle");
    ASSERT_TRUE(cell(18).isText());
    EXPECT_EQ(cell(18).asText(), "S");
    EXPECT_EQ(window(4)->values()[7], 2350000);
    EXPECT_EQ(window(4)->values()[18], 1) << "a choice of S";
    modal.on(kit::ModalKind::Alert, "Ha efectuado modificaciones").press(2);
    pressBarButton(4, "Cerrar Formulario");
  });
}

// Called by name with no form open (a print script, a master window), the
// import asks nothing and writes nothing.
TEST_F(ImportRunTest, WithNoFormOpenNothingIsImported) {
  writeLineParameters(*areas, kParameters, "IC", {{1, "1105"}});
  std::vector<Value> none;
  rt->callFunction("ACTUDATIMPOR", none);
  ASSERT_EQ(trimmed(rt->variable("CEMPRESA").asText()), "COMERCIAL ANDINA S.A.");
  // A list of that name, as a form outside the engine would keep it.
  rt->declarePrivate("ABDFORM4", Value::newArray());
  std::vector<Value> args{Value(), Value(), Value::text("4"), Value::text("ParmFor4")};
  rt->callFunction("IMPORTADATOS2", args);
  EXPECT_TRUE(rt->variable("ABDFORM4").items().empty());
  EXPECT_TRUE(modal.seen().empty());
}

TEST(ImportPeriod, TypedPeriodBecomesTwoDigits) {
  const std::pair<const char*, const char*> cases[] = {
      {"3", "03"}, {"03", "03"}, {"12", "12"}, {" 7", "07"}, {"", "00"}, {"  ", "00"}, {"x", "00"}, {"4x", "04"},
  };
  for (auto [typed, period] : cases) EXPECT_EQ(periodText(typed), period) << typed;
}

}  // namespace
}  // namespace imp::test
