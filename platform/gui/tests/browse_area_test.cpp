/*
 * Runs the grid model and its cursor against a real DBF table rather than a fake. A 100,000-record
 * table, whose CODE field runs in reverse record order and carries an index tag on CODE, is built
 * once for the suite. Each test reopens it with the CODE order and a WorkAreaCursor over that work
 * area. Tests check that rows follow the controlling order, scopes and natural order, and that
 * only displayed rows are read while the record pointer stays put. They also check how skips and
 * key positions behave at the ends and over a deleted record.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "dbf/table.h"
#include "dbf/workarea.h"
#include "gui/browse_area.h"
#include "gui/browse_model.h"
#include "gui_test.h"

namespace kit {
namespace {

namespace fs = std::filesystem;

constexpr long kRecords = 100000;

// Zero-padded to eight digits to fill the 8-character field, so string order equals numeric order:
// code(3) is "00000003".
std::string code(long n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08ld", n);
  return buf;
}

// Compiles the one key the test table's tag has: its CODE field.
class CodeKeyCompiler final : public dbf::ExprCompiler {
 public:
  // Each test's workspace is built with this compiler. Only the key text "CODE" compiles, to a
  // character key read from field 0; any other text fails with an expression error.
  dbf::Status compileKey(std::string_view text, dbf::WorkArea&, dbf::ExprOrigin,
                         std::unique_ptr<dbf::CompiledKey>* out) override {
    if (text != "CODE") return dbf::Status::make(dbf::Errc::expression, "", "compile", std::string(text));
    *out = dbf::makeKey([](dbf::WorkArea& w) { return dbf::KeyValue::character(w.getString(0)); });
    return {};
  }
  // Conditions never compile; these tests use none.
  dbf::Status compileCondition(std::string_view text, dbf::WorkArea&, dbf::ExprOrigin,
                               std::unique_ptr<dbf::CompiledCondition>*) override {
    return dbf::Status::make(dbf::Errc::expression, "", "compile", std::string(text));
  }
};

// One table of kRecords records whose CODE runs backwards, so that the order
// on CODE differs from record order; built once for the suite.
class WorkAreaGridTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A clock value keeps the folder name unique. The path is held through a static raw pointer
    // and freed in TearDownTestSuite.
    dir =
        new fs::path(fs::temp_directory_path() /
                     ("gui_grid_area_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())));
    fs::create_directories(*dir);
    std::string path = (*dir / "CODES.DBF").string();
    ASSERT_TRUE(dbf::Table::create(path, {{"CODE", 'C', 8, 0}}).ok());
    dbf::Workspace ws;
    dbf::UseOptions o;
    o.exclusive = true;
    ASSERT_TRUE(ws.use(path, o).ok());
    dbf::WorkArea& a = *ws.current();
    // Record r gets code(kRecords + 1 - r): record 1 holds 00100000 and record 100000 holds
    // 00000001.
    for (long r = 1; r <= kRecords; ++r) {
      ASSERT_TRUE(a.appendBlank().ok());
      ASSERT_TRUE(a.putString(0, code(kRecords + 1 - r)).ok());
    }
    dbf::TagOptions t;
    t.name = "CODE";
    t.keyText = "CODE";
    t.key = dbf::makeKey([](dbf::WorkArea& w) { return dbf::KeyValue::character(w.getString(0)); });
    ASSERT_TRUE(a.createTag(std::move(t)).ok());
    // Closed here so each test reopens the table without exclusive use and with its own compiler.
    ASSERT_TRUE(ws.closeAll().ok());
  }
  static void TearDownTestSuite() {
    fs::remove_all(*dir);
    delete dir;
  }

  void SetUp() override {
    test::ensureApplication();
    dbf::UseOptions o;
    dbf::Status s = ws.use((*dir / "CODES.DBF").string(), o);
    ASSERT_TRUE(s.ok()) << s.message();
    area = ws.current();
    ASSERT_TRUE(area->setOrder("CODE").ok());
    ASSERT_TRUE(area->goTop().ok());
    cursor = std::make_shared<WorkAreaCursor>(*area);
    // The column counts its reads so tests can bound how many rows the model fetched.
    def.columns.push_back(std::make_shared<TSColumn>("Code", [this] {
      ++reads;
      return GridValue(area->getString(0));
    }));
  }
  QString shown(BrowseModel& m, int row) { return m.data(m.index(row, 0)).toString(); }

  static fs::path* dir;
  CodeKeyCompiler compiler;
  dbf::Workspace ws{&compiler};
  dbf::WorkArea* area = nullptr;
  std::shared_ptr<WorkAreaCursor> cursor;
  BrowseSetup def;
  long reads = 0;
};
fs::path* WorkAreaGridTest::dir = nullptr;

TEST_F(WorkAreaGridTest, RowsFollowTheControllingOrderAndOnlyShownRowsAreRead) {
  AliasModel m(def, cursor);
  QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(m.rowCount(), kRecords);
  // The pointer is set to record 77 first, so the check after the reads shows they left it there.
  ASSERT_TRUE(area->goTo(77).ok());
  // In CODE order, row r shows code(r + 1). Base 49990 overlaps the 50000 screen, so rows already
  // read are asked for again.
  for (int base : {0, 50000, static_cast<int>(kRecords) - 30, 49990})
    for (int r = base; r < base + 30; ++r) ASSERT_EQ(shown(m, r), QString::fromStdString(code(r + 1)));
  // Four 30-row screens stay within 64 field reads each, whatever the table size.
  EXPECT_LE(reads, 4 * 64);
  EXPECT_EQ(area->recno(), 77u) << "reading rows moved the record pointer";

  // The cursor row is the area's record, by key number.
  m.moveTo(3);
  EXPECT_EQ(area->getString(0), code(3));
  // Key number 3 holds code 3, which lives in record 100000 + 1 - 3 = 99998.
  EXPECT_EQ(area->recno(), static_cast<std::uint32_t>(kRecords - 2));
  EXPECT_EQ(m.currentRow(), 3);
}

TEST_F(WorkAreaGridTest, ScopesAndNaturalOrderChangeWhatTheRowsAre) {
  // Scoping the CODE order to 00000100 .. 00000199 leaves 100 rows, with those codes first and
  // last.
  dbf::KeyValue top = dbf::KeyValue::character(code(100)), bottom = dbf::KeyValue::character(code(199));
  ASSERT_TRUE(area->setScopeTop(&top).ok());
  ASSERT_TRUE(area->setScopeBottom(&bottom).ok());
  AliasModel scoped(def, cursor);
  ASSERT_EQ(scoped.rowCount(), 100);
  EXPECT_EQ(shown(scoped, 0), QString::fromStdString(code(100)));
  EXPECT_EQ(shown(scoped, 99), QString::fromStdString(code(199)));

  ASSERT_TRUE(area->clearScope().ok());
  // An empty order name falls back to record order: row 0 is record 1 (code 100000), and row 60000
  // is record 60001 (code 40000).
  ASSERT_TRUE(area->setOrder("").ok());
  AliasModel natural(def, cursor);
  ASSERT_EQ(natural.rowCount(), kRecords);
  EXPECT_EQ(shown(natural, 0), QString::fromStdString(code(kRecords)));
  EXPECT_EQ(shown(natural, 60000), QString::fromStdString(code(kRecords - 60000)));
}

TEST_F(WorkAreaGridTest, CursorSkipsReportTheRowsMoved) {
  // From key 99999, asking for 5 rows moves only 1, and one more moves none.
  ASSERT_TRUE(cursor->goKey(kRecords - 1));
  EXPECT_EQ(cursor->skip(5), 1);
  EXPECT_EQ(cursor->keyNo(), kRecords);
  EXPECT_EQ(cursor->skip(1), 0);
  EXPECT_FALSE(cursor->eof()) << "a skip past the end stays on the last row";
  EXPECT_EQ(cursor->keyNo(), kRecords);
  ASSERT_TRUE(cursor->goKey(2));
  // From key 2, asking for -5 moves only -1. Key numbers outside 1 .. kRecords are refused.
  EXPECT_EQ(cursor->skip(-5), -1);
  EXPECT_FALSE(cursor->goKey(kRecords + 1));
  EXPECT_FALSE(cursor->goKey(0));
}

TEST(WorkAreaCursorTest, NaturalOrderPositionsSkipHiddenRecords) {
  fs::path dir = fs::temp_directory_path() /
                 ("gui_grid_natural_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(dir);
  {
    std::string path = (dir / "FEW.DBF").string();
    ASSERT_TRUE(dbf::Table::create(path, {{"CODE", 'C', 2, 0}}).ok());
    dbf::Workspace ws;
    dbf::UseOptions o;
    o.exclusive = true;
    ASSERT_TRUE(ws.use(path, o).ok());
    dbf::WorkArea& a = *ws.current();
    for (const char* c : {"A", "B", "C", "D"}) {
      ASSERT_TRUE(a.appendBlank().ok());
      ASSERT_TRUE(a.putString(0, c).ok());
    }
    // Record 2 is marked deleted and the pointer is put on record 1 before the cursor is built.
    ASSERT_TRUE(a.goTo(2).ok());
    ASSERT_TRUE(a.deleteRecord().ok());
    ASSERT_TRUE(a.goTo(1).ok());
    WorkAreaCursor cursor(a);
    EXPECT_EQ(cursor.keyCount(), 4);
    ASSERT_TRUE(cursor.goKey(2));
    EXPECT_EQ(cursor.recNo(), 3u) << "the deleted record 2 is passed over";
    ASSERT_TRUE(cursor.goKey(1));
    EXPECT_EQ(cursor.recNo(), 1u);
    ASSERT_TRUE(cursor.goKey(4));
    EXPECT_EQ(cursor.recNo(), 4u);
    ASSERT_TRUE(ws.closeAll().ok());
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kit
