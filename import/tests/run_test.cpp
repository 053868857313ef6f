// The import into a form whose module is not built yet, through its line
// list ABDFORMn (a private of the open form) and a grid over it, and the
// period box's text. Form 1, which is built, is imported into in
// form_import_test.cpp.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "gui/browse.h"
#include "gui/browse_object.h"
#include "gui/browse_xbase.h"
#include "gui/sbutton.h"
#include "gui/xbase_bridge.h"
#include "host/codepage.h"
#include "host/paths.h"
#include "import/balances.h"
#include "import/context.h"
#include "import/import.h"
#include "import_test_support.h"
#include "ui/meter.h"

namespace imp::test {
namespace {

using xb::Value;

class ImportRunTest : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    withFirstCompany();
    loadDeclarantContext();
    form = std::make_unique<QWidget>();
    bar = new QWidget(form.get());
    rt->declarePublic("OBAR2", kit::objectOf(bar));
  }
  void TearDown() override {
    grid = nullptr;
    form.reset();
    ImportTest::TearDown();
  }

  // The open form n: its line list of `lines` lines coded "1", "2" ... and
  // its parameter table with one record per line.
  void openForm(int n, int lines, const std::vector<int>& totals = {}) {
    std::vector<Value> list;
    for (int i = 1; i <= lines; ++i) {
      bool total = std::find(totals.begin(), totals.end(), i) != totals.end();
      list.push_back(
          xb::arrayOf({Value::text("Concepto " + std::to_string(i)), Value::text(std::to_string(i)), Value::number(0),
                       Value::number(i), Value::text(i % 2 ? "1" : "0"), Value::logical(total)}));
    }
    formNumber = n;
    rt->declarePrivate("ABDFORM" + std::to_string(n), xb::arrayOf(std::move(list)));
    grid = new kit::TSBrowse(form.get());
    grid->AddColumn(kit::TSColumn::Element(1, "Concepto", 300));
    grid->AddColumn(kit::TSColumn::Element(2, "", 30));
    grid->AddColumn(kit::TSColumn::Element(3, "Valor", 120));
    grid->SetArray(std::make_shared<kit::XbArrayRows>(lineList().asArray()));
    std::vector<std::string> codes;
    for (int i = 1; i <= lines; ++i) codes.push_back(std::to_string(i));
    parameterRecords(parmFile(), codes);
  }
  std::string parmFile() const { return "00000123\\DRNVS\\EMPRESA1\\ParmFor" + std::to_string(formNumber) + ".dbf"; }
  Value& lineList() { return *rt->findVariable("ABDFORM" + std::to_string(formNumber)); }
  Value& cell(int line) { return lineList().items()[static_cast<std::size_t>(line - 1)].items()[2]; }
  double value(int line) { return cell(line).isNumber() ? cell(line).asNumber() : -1; }
  std::vector<double> values() {
    std::vector<double> v;
    for (std::size_t i = 1; i <= lineList().items().size(); ++i) v.push_back(value(static_cast<int>(i)));
    return v;
  }

  // Presses the form's import button; the period box gets `typed` and Ok.
  void importTyping(const char* typed) {
    expectPeriod(typed);
    pressImport();
  }
  void expectPeriod(const char* typed) { answerPeriodBox(modal, typed); }
  void pressImport() {
    std::vector<Value> args{kit::objectOf(form.get()), kit::browseObject(*grid),
                            Value::text(std::to_string(formNumber)),
                            Value::text("ParmFor" + std::to_string(formNumber))};
    rt->callFunction("IMPORTADATOS2", args);
  }
  void setAll(double v) {
    for (Value& row : lineList().items()) row.items()[2] = Value::number(v);
  }

  std::unique_ptr<QWidget> form;
  QWidget* bar = nullptr;
  kit::TSBrowse* grid = nullptr;
  int formNumber = 1;
};

TEST_F(ImportRunTest, Form4KeepsItsContributionChoiceOnLine18) {
  openForm(4, 21);
  cell(18) = Value::text("S");
  setParameters(parmFile(), "7", {{1, "1105"}});
  setParameters(parmFile(), "18", {{1, "1105"}});
  importTyping("3");
  ASSERT_TRUE(cell(18).isText());
  EXPECT_EQ(cell(18).asText(), "S");
  // The totals are the open form's own (forms/ica); here no form 4 is open.
  EXPECT_EQ(value(7), 2350000);
}

TEST(ImportPeriod, TypedPeriodBecomesTwoDigits) {
  const std::pair<const char*, const char*> cases[] = {
      {"3", "03"}, {"03", "03"}, {"12", "12"}, {" 7", "07"}, {"", "00"}, {"  ", "00"}, {"x", "00"}, {"4x", "04"},
  };
  for (auto [typed, period] : cases) EXPECT_EQ(periodText(typed), period) << typed;
}

}  // namespace
}  // namespace imp::test
