/*
 * Tests the grid's item models under Qt's model tester. AliasModel runs over the fake table
 * cursor, with checks on row and column counts, lazy and cached reading, an untouched record
 * pointer, filters and the logical-length block. ArrayModel runs over in-memory rows, with checks
 * on picture formatting, background colours from blocks and gradients, header colours, alignment
 * and writing back into the array.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLinearGradient>

#include "browse_fakes.h"
#include "gui/browse_model.h"
#include "gui_test.h"

namespace kit {
namespace {

using test::FakeArea;

void app() { test::ensureApplication(); }

class AliasModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    area = std::make_shared<FakeArea>(100000);
    // Column 1 reads the fake's field and so counts reads. Column 2 shows twice the record number
    // through the picture "999,999", aligned right.
    def.columns.push_back(std::make_shared<TSColumn>("Record", [a = area.get()] { return a->field(); }));
    def.columns.push_back(std::make_shared<TSColumn>(
        "Twice", [a = area.get()] { return GridValue(2.0 * a->recNo()); }, "999,999", Align::Right));
  }
  QString shown(BrowseModel& m, int row, int col = 0) { return m.data(m.index(row, col)).toString(); }

  BrowseSetup def;
  std::shared_ptr<FakeArea> area;
};

TEST_F(AliasModelTest, PassesTheModelTester) {
  AliasModel m(def, area);
  // The fatal tester fails at once on any inconsistent model signal, here across reloads and a
  // table that loses its last record.
  QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(m.rowCount(), 100000);
  EXPECT_EQ(m.columnCount(), 2);
  m.reload();
  area->removeLast();
  m.reload();
  EXPECT_EQ(m.rowCount(), 99999);
}

TEST_F(AliasModelTest, ReadsOnlyTheRowsAskedForAcrossALargeTable) {
  AliasModel m(def, area);
  // Opening, a screen at the top, one in the middle, one at the end.
  for (int base : {0, 50000, 99970})
    for (int r = base; r < base + 30; ++r) {
      // Row r is record r + 1, and column 2 shows 2 × (r + 1) once the commas and padding are
      // removed.
      EXPECT_EQ(shown(m, r), QString("R%1").arg(r + 1));
      EXPECT_EQ(shown(m, r, 1).remove(',').trimmed(), QString::number(2 * (r + 1)));
    }
  EXPECT_EQ(shown(m, 99999, 1), "200,000");
  // Three 30-row screens stay within 64 rows each, and the cursor's count is asked for at most
  // twice.
  EXPECT_LE(m.rowsRead(), 3 * 64);
  EXPECT_LE(area->fieldReads, 3 * 64);
  EXPECT_LE(area->countCalls, 2);
  // Painting the same screen again reads nothing.
  long before = m.rowsRead();
  // Rows already read come from the model's cache, so rowsRead does not grow.
  for (int r = 99970; r < 100000; ++r) shown(m, r);
  EXPECT_EQ(m.rowsRead(), before);
}

TEST_F(AliasModelTest, ReadingRowsLeavesTheRecordPointerAlone) {
  AliasModel m(def, area);
  area->goKey(777);
  shown(m, 5000);
  EXPECT_EQ(area->recNo(), 777u);
  // value() counts rows and columns from 1: row 12, column 1 is record 12's field, read without
  // moving the pointer off 777.
  EXPECT_EQ(m.value(12, 1), GridValue(std::string("R12")));
  EXPECT_EQ(area->recNo(), 777u);
  EXPECT_EQ(m.currentRow(), 777);
  m.moveTo(40);
  EXPECT_EQ(area->recNo(), 40u);
}

TEST_F(AliasModelTest, FollowsTheCursorsFilterAndLogicalLength) {
  // Only even records are visible, which gives 50000 rows; row 9 is the tenth visible record, R20.
  area->setFilter([](std::uint32_t r) { return r % 2 == 0; });
  AliasModel m(def, area);
  QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(m.rowCount(), 50000);
  EXPECT_EQ(shown(m, 9), "R20");
  long seeks = area->seeks;
  m.moveTo(10);  // the cursor goes to the record the row shows, without a new search
  EXPECT_EQ(area->recNo(), 20u);
  EXPECT_EQ(area->seeks, seeks);
  EXPECT_EQ(shown(m, 49999), "R100000");
  // A logical-length block wins over the cursor's count.
  m.bLogicLen = [] { return 0L; };
  m.reload();
  EXPECT_EQ(m.rowCount(), 0);
}

TEST(ArrayModelTest, ShowsElementsColoursAndStoresIntoTheArray) {
  app();
  auto rows = std::make_shared<VectorRows>(std::vector<std::vector<GridValue>>{
      {std::string("Ingresos"), std::string("30"), 1000.0, std::string("1"), false},
      {std::string("Costos"), std::string("31"), -2000.0, std::string("2"), false},
      {std::string("Total"), std::string("32"), 0.0, std::string("1"), true},
  });
  BrowseSetup def;
  def.columns.push_back(TSColumn::Element(1, "Concepto", 500));
  def.columns.push_back(TSColumn::Element(3, "Valor", 127, Align::Right, "@) 9,999,999"));
  // Row colour from the row's own element, darker on total lines.
  def.colors[CLR_PANE] = ColorBlock([rows](long nAt, int) -> ColorValue {
    bool white = rows->get(nAt, 4) == GridValue(std::string("1"));
    std::uint32_t c = white ? 0xFFFFFF : 0xD7F5FF;  // RGB(255,245,215)
    if (rows->get(nAt, 5) == GridValue(true)) c -= 0x1E1E1E;
    return c;
  });
  def.colors[CLR_FOCUSPANE] = ColorValue(Grade{0xFFFFFF, 0x00E400});
  def.colors[CLR_HEADPANE] = ColorValue(Grade{0xFFFFFF, 0x4E4EFF});  // white to RGB(255,78,78)

  ArrayModel m(def, rows);
  QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(m.rowCount(), 3);
  // The picture "@)" shows a negative in parentheses and pads to the picture width: -2000 becomes
  // "   (2,000)".
  EXPECT_EQ(m.data(m.index(1, 1)).toString(), "   (2,000)");
  EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "Valor");
  EXPECT_EQ(m.data(m.index(0, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 255, 255));
  EXPECT_EQ(m.data(m.index(1, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 245, 215));
  EXPECT_EQ(m.data(m.index(2, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(225, 225, 225));
  QBrush focus = m.data(m.index(0, 0), BrowseModel::FocusBackgroundRole).value<QBrush>();
  ASSERT_NE(focus.gradient(), nullptr);
  EXPECT_EQ(focus.gradient()->stops().back().second, QColor(0, 228, 0));
  // Without colours of its own, the cursor of an unfocused grid keeps the focused ones.
  EXPECT_EQ(m.data(m.index(0, 0), BrowseModel::SelBackgroundRole).value<QBrush>(), focus);
  QBrush head = m.headerData(0, Qt::Horizontal, Qt::BackgroundRole).value<QBrush>();
  ASSERT_NE(head.gradient(), nullptr);
  EXPECT_EQ(head.gradient()->stops().back().second, QColor(255, 78, 78));
  EXPECT_EQ(m.headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::black));
  EXPECT_EQ(Qt::Alignment(m.data(m.index(0, 1), Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask,
            Qt::AlignRight);

  // Column 2 of the model is array element 3, so row 1 stores 5000 into element 3. A column past
  // the defined two is refused.
  EXPECT_TRUE(m.assign(1, 2, 5000.0));
  EXPECT_EQ(rows->get(1, 3), GridValue(5000.0));
  EXPECT_EQ(m.data(m.index(0, 1)).toString().trimmed(), "5,000");
  EXPECT_FALSE(m.assign(1, 9, 1.0));
}

}  // namespace
}  // namespace kit
