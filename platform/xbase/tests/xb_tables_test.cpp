// The evaluator over real tables: field values from the engine, index keys
// and filters compiled through the engine's hook, checked against the
// reference manifests of the shared fixtures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "xb/lib.h"
#include "xb/lines.h"
#include "xb/lib_areas.h"

namespace xb {
namespace {

namespace fs = std::filesystem;

std::string fixture(const std::string& name) { return std::string(DRN_FIXTURES_DIR) + "/xbase/" + name; }

std::vector<std::vector<std::string>> readTsv(const std::string& name) {
  std::ifstream in(fixture(name), std::ios::binary);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t')) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

class TablesTest : public ::testing::Test {
 protected:
  TablesTest() {
    dir = fs::temp_directory_path() / ("xb_tables_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    for (const char* f : {"DECL.DBF", "DECL.FPT", "DECL.CDX"}) fs::copy_file(fixture(f), dir / f);
    registerLibrary(rt);
  }
  ~TablesTest() override {
    (void)areas.workspace().closeAll();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  dbf::WorkArea& open(bool exclusive) {
    dbf::UseOptions opt;
    opt.alias = "DatosDecl";
    opt.exclusive = exclusive;
    opt.openStructuralIndex = false;
    int area = 0;
    dbf::Status s = areas.workspace().use((dir / "DECL.DBF").string(), opt, &area);
    EXPECT_TRUE(s.ok()) << s.message();
    areas.layoutChanged();
    return *areas.workspace().area(area);
  }

  std::string line(std::string_view text) {
    auto out = run.run(text);
    return out ? *out : "";
  }

  fs::path dir;
  Runtime rt;
  DbfAreas areas{rt};
  LineRun run{rt};
};

TEST_F(TablesTest, CompiledKeysMatchTheReferenceKeysOnEveryRecord) {
  dbf::WorkArea& area = open(false);
  ExprRef doc = rt.compile("Str(DOC_NUM,11,0)+DIGV");
  ExprRef names = rt.compile("APELLID1+NOMBRE1");
  int checked = 0;
  for (const auto& row : readTsv("decl-keys.tsv")) {
    const std::string& tag = row.at(0);
    if (tag != "DOCUMENTO" && tag != "NOMBRE") continue;
    ASSERT_TRUE(area.goTo(static_cast<uint32_t>(std::stoul(row.at(3)))).ok());
    Value key = rt.eval(tag == "DOCUMENTO" ? doc : names);
    ASSERT_TRUE(key.isText());
    EXPECT_EQ(quoteText(key.asText()), row.at(2)) << tag << " record " << row.at(3);
    ++checked;
  }
  EXPECT_EQ(checked, 2 * 277);
}

TEST_F(TablesTest, FieldsKeepTheirWidthTypeAndMemoText) {
  dbf::WorkArea& area = open(false);
  ASSERT_TRUE(area.goTo(1).ok());
  EXPECT_EQ(line("DOC_NUM"), "N\t  993803502");
  EXPECT_EQ(line("Len(Str(DOC_NUM) + DIGV)"), "N\t        12");
  EXPECT_EQ(line("DatosDecl->MONTO"), "N\t          0.00");
  EXPECT_EQ(line("FECHA"), "D\t20000229");
  EXPECT_EQ(line("ACTIVO"), "L\t.T.");
  ASSERT_TRUE(area.goTo(2).ok());
  EXPECT_EQ(line("NOTAS"), "M\t\"X\"");
  EXPECT_EQ(line("DatosDecl->(RecNo())"), "N\t         2");
}

TEST_F(TablesTest, AnIndexBuiltThroughTheHookOrdersLikeTheReference) {
  dbf::WorkArea& area = open(true);
  dbf::TagOptions tag;
  tag.bagPath = (dir / "NEW.CDX").string();
  tag.name = "DOCUMENTO";
  tag.keyText = "Str(DOC_NUM,11,0)+DIGV";
  tag.forText = "!Deleted()";
  dbf::Status s = area.createTag(std::move(tag));
  ASSERT_TRUE(s.ok()) << s.message();
  ASSERT_TRUE(area.setOrder("DOCUMENTO").ok());

  std::vector<std::string> expected;
  for (const auto& row : readTsv("decl-keys.tsv"))
    if (row.at(0) == "DOCUMENTO") expected.push_back(row.at(3));
  std::vector<std::string> got;
  ASSERT_TRUE(area.goTop().ok());
  while (!area.eof()) {
    got.push_back(std::to_string(area.recno()));
    ASSERT_TRUE(area.skip(1).ok());
  }
  EXPECT_EQ(got, expected);
}

TEST_F(TablesTest, TextFiltersRunThroughTheEvaluator) {
  dbf::WorkArea& area = open(false);
  int expected = 0;
  for (const auto& row : readTsv("decl-records.tsv"))
    if (row.at(1) == "0" && std::stod(row.back()) > 1000) ++expected;
  ASSERT_GT(expected, 0);
  ASSERT_TRUE(area.setFilterText("MONTO > 1000").ok());
  int seen = 0;
  ASSERT_TRUE(area.goTop().ok());
  while (!area.eof()) {
    ++seen;
    ASSERT_TRUE(area.skip(1).ok());
  }
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(area.setFilterText("MONTO >").ok()) << "a syntax error is refused, not run";
}

TEST_F(TablesTest, AssignmentsWriteFieldsAndRefuseTheWrongType) {
  dbf::WorkArea& area = open(true);
  ASSERT_TRUE(area.goTo(3).ok());
  EXPECT_EQ(line("RAZONSOC := \"NUEVA\""), "");
  EXPECT_EQ(line("RTrim(DatosDecl->RAZONSOC)"), "C\t\"NUEVA\"");
  EXPECT_EQ(line("DOC_NUM := \"x\""), "E\t33 Data type error");
  EXPECT_EQ(line("DOC_NUM = \"x\""), "E\t1 Argument error");
  EXPECT_EQ(line("MONTO := 12.345"), "");
  EXPECT_EQ(line("MONTO"), "N\t         12.35");
}

TEST_F(TablesTest, ClosingAndReopeningAnotherTableInTheSameAreaIsNoticed) {
  open(false);
  ExprRef e = rt.compile("DIGV");
  EXPECT_TRUE(rt.eval(e).isText());
  fs::copy_file(fixture("BIG.DBF"), dir / "BIG.DBF");
  ASSERT_TRUE(areas.workspace().close(0).ok());
  dbf::UseOptions opt;
  opt.openStructuralIndex = false;
  ASSERT_TRUE(areas.workspace().use((dir / "BIG.DBF").string(), opt).ok());
  areas.layoutChanged();
  rt.declarePublic("DIGV", Value::text("variable"));
  EXPECT_EQ(renderValue(rt.eval(e)), "C\t\"variable\"") << "BIG has no DIGV field";
}

}  // namespace
}  // namespace xb
