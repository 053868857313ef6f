// The computation of an import on the accounting product's files of the
// fixture (written by an independent writer): the chart copy, the balance of
// an account, the per-line rule and the checks made before any value is used.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "base/opener.h"
#include "dbf/table.h"
#include "host/codepage.h"
#include "host/dir.h"
#include "host/paths.h"
#include "import/balances.h"
#include "import/context.h"
#include "import_test_support.h"

namespace imp::test {
namespace {

using xb::Value;

LineParameters params(std::vector<std::pair<int, std::string>> codes, std::string formula = {}) {
  LineParameters p;
  for (auto& [slot, code] : codes)
    p.codes[static_cast<std::size_t>(slot - 1)] = code + std::string(20 - code.size(), ' ');
  p.formula = std::move(formula);
  return p;
}

TEST(LineRule, SlotsFormulaAndEmptySlots) {
  const std::map<std::string, double> balances = {{"1105", 100}, {"1110", 20}, {"1305", 3}};
  BalanceOf balanceOf = [&](const std::string& code) {
    auto it = balances.find(trimmed(code));
    return it == balances.end() ? 0.0 : it->second;
  };
  struct Case {
    LineParameters p;
    double value;
  };
  const Case cases[] = {
      {params({{1, "1105"}}), 100},
      // Without a formula: the last slot that holds a code.
      {params({{1, "1105"}, {3, "1305"}}), 3},
      {params({}), 0},
      // An empty slot reads 0, not the slot before it.
      {params({{1, "1105"}, {3, "1110"}}, "C1+C2+C3"), 120},
      {params({{2, "1110"}}, "C1+C2"), 20},
      {params({{1, "1105"}, {2, "1110"}}, "C1-C2"), 80},
      {params({{18, "1110"}}, "C18*1.16"), 20 * 1.16},
      {params({}, "  1500  "), 1500},
      {params({{1, "9999"}}), 0},  // a code not in the chart
  };
  for (const Case& c : cases) {
    std::optional<double> v = lineValue(c.p, balanceOf);
    ASSERT_TRUE(v) << c.p.formula;
    EXPECT_DOUBLE_EQ(*v, c.value) << c.p.formula;
  }
  std::string error;
  EXPECT_FALSE(lineValue(params({{1, "1105"}}, "C1+FErase('x')"), balanceOf, &error));
  EXPECT_FALSE(error.empty());
}

class BalancesTest : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    withFirstCompany();
  }
  void parameterLines(const std::vector<std::string>& codes) { parameterRecords(parmFile(), codes); }
  static std::string parmFile() { return "00000123\\DRNVS\\EMPRESA1\\ParmFor1.dbf"; }
  std::string hostPath(const std::string& windows) { return host::resolve(windows).value().string(); }
  std::string bytesOf(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

TEST_F(BalancesTest, ChartCopyKeepsTheAccountsInUseWithTheirNamesInCodeOrder) {
  const std::filesystem::path company = drive / "DRNVS" / "EMPRESA1";
  const std::string chartBefore = bytesOf(company / "vkMae.dbf"), namesBefore = bytesOf(company / "vkNom.dbf");
  ASSERT_TRUE(openChartCopy(*rt));
  dbf::WorkArea* m = areas->workspace().area("Maestro");
  ASSERT_TRUE(m);
  EXPECT_EQ(areas->workspace().selected(), m->number());
  EXPECT_EQ(m->orderName(m->order()), "CODIGO");
  EXPECT_TRUE(host::fileExists("00000123\\DRNVS\\EMPRESA1\\Tempo1.dbf"));
  EXPECT_TRUE(host::fileExists("00000123\\DRNVS\\EMPRESA1\\Tempo1x.cdx"));
  ASSERT_EQ(m->fieldCount(), 4);
  EXPECT_EQ(
      m->structure(),
      (dbf::Structure{{"CODIGO", 'C', 20, 0}, {"NOMBRE", 'C', 40, 0}, {"MARCA", 'L', 1, 0}, {"APU_DAA", 'N', 5, 0}}));
  struct Row {
    const char* code;
    const char* name;
    bool marca;
    int daa;
  };
  const Row expected[] = {
      {"11", "DISPONIBLE", true, 10},
      {"1105", "CAJA", true, 1},
      {"110505", "CAJA GENERAL", false, 2},
      {"1110", "BANCOS", true, 3},
      {"1305", "CLIENTES", true, 4},
      {"1355", "ANTICIPO DE IMPUESTOS", true, 11},
      {"2205", "PROVEEDORES NACIONALES", true, 5},
      {"2408", "IVA POR PAGAR", true, 12},
      {"3105", "CAPITAL SUSCRITO Y PAGADO", true, 0},
      {"4135", "COMERCIO AL POR MAYOR Y AL POR MENOR", true, 6},
      {"5105", "GASTOS DE PERSONAL", true, 7},
      {"6135", "", false, 9},
  };
  std::size_t i = 0;
  for (dbf::Status st = m->goTop(); st.ok() && !m->eof(); st = m->skip(), ++i) {
    ASSERT_LT(i, std::size(expected));
    EXPECT_EQ(trimmed(m->getString(0)), expected[i].code);
    EXPECT_EQ(trimmed(m->getString(1)), expected[i].name) << expected[i].code;
    EXPECT_EQ(m->getLogical(2), expected[i].marca) << expected[i].code;
    EXPECT_EQ(m->getNumber(3), expected[i].daa) << expected[i].code;
  }
  EXPECT_EQ(i, std::size(expected)) << "1120 has APLICA set and stays out";
  base::cerrar(*rt, "Maestro");
  EXPECT_EQ(bytesOf(company / "vkMae.dbf"), chartBefore);
  EXPECT_EQ(bytesOf(company / "vkNom.dbf"), namesBefore);
}

// The sample a user copies to try the import carries the index files the
// engine writes, so it opens as the product's own files would.
TEST_F(BalancesTest, TheSampleShipsTheIndexesTheEngineWrites) {
  const std::filesystem::path shipped = std::filesystem::path(DRN_FIXTURES_DIR) / "import" / "drive" / "DRNVS";
  for (const char* company : {"EMPRESA1", "EMPRESA2"})
    for (const char* index : {"VKMAEX1.cdx", "VKNOMX1.cdx"}) {
      const std::string ours = bytesOf(shipped / company / index);
      EXPECT_FALSE(ours.empty()) << company << " " << index;
      EXPECT_EQ(ours, bytesOf(drive / "DRNVS" / company / index)) << company << " " << index;
    }
}

TEST_F(BalancesTest, AnAccountsBalanceIsItsOpeningBalancePlusDebitsLessCredits) {
  ASSERT_TRUE(openChartCopy(*rt));
  PeriodBalances balances(*rt, "03");
  ASSERT_TRUE(balances.ok());
  struct Case {
    const char* code;
    double balance;
  };
  const Case cases[] = {
      {"1105", 2350400.00},
      {"1105                ", 2350400.00},
      {"110505", 550000.00},
      {"1110", 13499500.50},
      {"1305", 6499500.00},
      {"2205", -5501500.00},
      {"4135", -48765432.10},
      {"11", 3000000.00},
      {"6135", 19999500.01},
      {"1120", 0},  // APLICA set: not in the copy
      {"2408", 0},  // balance record beyond the table
      {"3105", 0},  // balance record 0
      {"9999", 0},
      {"110", 0},
      {"1", 0},  // codes no account has (prefixes included)
  };
  for (const Case& c : cases) EXPECT_NEAR(balances.balanceOf(c.code), c.balance, 0.001) << c.code;
  base::cerrar(*rt, "Maestro");
}

TEST_F(BalancesTest, ComputesEachLineFromTheRecordOfItsExactCode) {
  parameterLines({"1", "15", "5", "6", "7"});
  setParameters(parmFile(), "15", {{1, "1105"}});
  setParameters(parmFile(), "5", {{1, "1110"}});
  setParameters(parmFile(), "1", {{1, "1305"}, {2, "2205"}}, "C1+C2");
  setParameters(parmFile(), "6", {{1, "4135"}}, "-C1");
  setParameters(parmFile(), "7", {{1, "1105"}});
  int steps = 0;
  std::optional<std::vector<ComputedLine>> lines = computeImport(*rt, parmFile(), "03", 4, [&](int i, int n) {
    EXPECT_EQ(i, ++steps);
    EXPECT_EQ(n, 4);
  });
  ASSERT_TRUE(lines);
  // Four form lines: the fifth record belongs to no line.
  ASSERT_EQ(lines->size(), 4u);
  const double expected[] = {998000, 2350000, 13500000, 48765000};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ((*lines)[i].line, static_cast<int>(i) + 1);
    EXPECT_EQ((*lines)[i].value, expected[i]) << "line " << i + 1;
  }
  EXPECT_DOUBLE_EQ(storedValue(parmFile(), "1"), 998000);  // 6,499,500 - 5,501,500
  EXPECT_DOUBLE_EQ(storedValue(parmFile(), "15"), 2350400);
  EXPECT_DOUBLE_EQ(storedValue(parmFile(), "6"), 48765432.10);
  EXPECT_DOUBLE_EQ(storedValue(parmFile(), "7"), 0) << "a record past the form's lines is not walked";
  EXPECT_EQ(areas->workspace().area("Maestro"), nullptr);
  EXPECT_EQ(areas->workspace().area("ParmFor1"), nullptr);
  EXPECT_EQ(areas->workspace().area("daa"), nullptr);
  EXPECT_TRUE(errors.empty());
}

TEST_F(BalancesTest, StopsWithANoticeBeforeUsingAnyValueWhenAFormulaOrTheBalancesFail) {
  parameterLines({"1", "2", "3"});
  setParameters(parmFile(), "1", {{1, "1105"}});
  setParameters(parmFile(), "3", {{1, "1105"}}, "C1*2");

  // A formula written by another program into the shared table.
  setParameters(parmFile(), "2", {{1, "1110"}}, "C1+Directory()");
  modal.on(kit::ModalKind::MsgStop, "2: la f").press(1);
  EXPECT_FALSE(computeImport(*rt, parmFile(), "03", 3));
  modal.verify();
  EXPECT_DOUBLE_EQ(storedValue(parmFile(), "1"), 0) << "nothing is stored when the import stops";

  setParameters(parmFile(), "2", {{1, "1110"}}, "C1/2");
  modal.on(kit::ModalKind::MsgStop, "archivo de saldos del per").withTitle("Error......").press(1);
  EXPECT_FALSE(computeImport(*rt, parmFile(), "04", 3));
  modal.verify();
  EXPECT_DOUBLE_EQ(storedValue(parmFile(), "3"), 0);
  EXPECT_TRUE(errors.empty()) << "no run-time error: the handler would close the form's tables";

  std::optional<std::vector<ComputedLine>> lines = computeImport(*rt, parmFile(), "03", 3);
  ASSERT_TRUE(lines);
  EXPECT_EQ((*lines)[1].value, 6750000);  // 13,499,500.50 / 2
  EXPECT_EQ((*lines)[2].value, 4701000);
}

TEST_F(BalancesTest, AnEmptyParameterTableStopsWithoutAWord) {
  EXPECT_FALSE(computeImport(*rt, parmFile(), "03", 59));
  EXPECT_TRUE(modal.seen().empty());
}

TEST_F(BalancesTest, AMissingChartIndexIsToldAndStops) {
  parameterLines({"1"});
  std::filesystem::remove(drive / "DRNVS" / "EMPRESA1" / "VKMAEX1.cdx");
  modal.on(kit::ModalKind::MsgStop, "VKMAEX1.cdx").press(1);
  EXPECT_FALSE(computeImport(*rt, parmFile(), "03", 1));
}

TEST_F(BalancesTest, AChartCopyHeldByAnotherWorkstationIsANoticeToRetry) {
  parameterLines({"1"});
  setParameters(parmFile(), "1", {{1, "1105"}});
  ASSERT_TRUE(computeImport(*rt, parmFile(), "03", 1));
  {
    // Another workstation imports for the same declarant and company.
    std::unique_ptr<dbf::Table> held =
        base::test::openElsewhere(hostPath("00000123\\DRNVS\\EMPRESA1\\Tempo1.dbf"), false);
    modal.on(kit::ModalKind::MsgStop, "en uso en otra terminal").press(1);
    EXPECT_FALSE(computeImport(*rt, parmFile(), "03", 1));
    modal.verify();
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(host::fileExists("00000123\\DRNVS\\EMPRESA1\\Tempo1.dbf")) << "the other's copy is left alone";
  }
  std::optional<std::vector<ComputedLine>> lines = computeImport(*rt, parmFile(), "03", 1);
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->front().value, 2350000);
}

TEST_F(BalancesTest, PreviewComputesOneLineAndKeepsItsValue) {
  parameterLines({"1", "2"});
  setParameters(parmFile(), "2", {{1, "1105"}, {3, "1110"}});
  ASSERT_TRUE(openChartCopy(*rt));
  ASSERT_TRUE(base::abrir(*rt, "ParmFor1", parmFile(), "S"));
  *rt->findVariable("CPERIODO") = Value::text("03");
  std::vector<Value> args{Value::text("2")};
  EXPECT_DOUBLE_EQ(rt->callFunction("PONEVALORES", args).asNumber(), 13499500.50);
  EXPECT_EQ(areas->workspace().current()->alias(), "PARMFOR1");
  args = {Value::text("9")};
  EXPECT_EQ(rt->callFunction("PONEVALORES", args).asNumber(), 0);
  base::cerrar(*rt, "ParmFor1");
  base::cerrar(*rt, "Maestro");
  EXPECT_DOUBLE_EQ(storedValue(parmFile(), "2"), 13499500.50);
}

}  // namespace
}  // namespace imp::test
