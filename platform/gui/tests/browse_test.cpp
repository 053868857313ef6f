/*
 * Drives the TSBrowse grid with real key, mouse and focus events. An alias grid over a
 * 100,000-record fake cursor is checked for lazy reading, syncing of the cursor with the record
 * pointer, its change, key and double-click blocks, and exceptions caught in handlers. An editable
 * array grid, whose value column is guarded by WHEN, pre-edit, VALID and post-edit blocks, is
 * checked for what gets stored, how refused text is handled, committing the focused field before a
 * command, and closing with an edit open. Further tests cover role colours, frozen columns and
 * horizontal placement. Each grid is built inside the fixture's 500 × 300 window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <cmath>
#include <stdexcept>

#include "browse_fakes.h"
#include "gui/browse.h"
#include "gui/colors.h"
#include "gui/controls.h"
#include "gui/protect.h"
#include "gui_test.h"

namespace kit {
namespace {

using test::FakeArea;

// The kit's fixture answers modal boxes and fails on a window left open.
class BrowseTest : public test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // A plain top-level widget holds each test's grid. It is deleted in TearDown before the base
    // fixture checks for windows left open.
    window = new QWidget;
    window->resize(500, 300);
  }
  void TearDown() override {
    delete window;
    // Lets the events queued by the deletion run before the base teardown.
    QApplication::processEvents();
    GuiTest::TearDown();
  }
  void show(TSBrowse& b) {
    // A fixed geometry makes cell rectangles and page sizes the same on every run. Waiting for
    // exposure lets painting and focus work before keys are sent.
    b.widget()->setGeometry(0, 0, 500, 300);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    b.view()->setFocus();
    QApplication::processEvents();
  }
  void key(TSBrowse& b, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    // Keys go to the cell editor while one is open, as a user's typing would, and to the table
    // view otherwise.
    QTest::keyClick(b.editor() ? static_cast<QWidget*>(b.editor()) : b.view(), k, m);
    QApplication::processEvents();
  }

  QWidget* window = nullptr;
};

// --- alias grid ---------------------------------------------------------------

class AliasBrowseTest : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    area = std::make_shared<FakeArea>(100000);
    grid = new TSBrowse(window);
    grid->AddColumn(std::make_shared<TSColumn>("Registro", [a = area.get()] { return a->field(); }));
    grid->bChange = [this] { ++changes; };
    grid->SetAlias(area);
    show(*grid);
  }

  std::shared_ptr<FakeArea> area;
  TSBrowse* grid = nullptr;
  int changes = 0;
};

TEST_F(AliasBrowseTest, OpensAndScrollsALargeTableReadingOnlyWhatItShows) {
  EXPECT_EQ(grid->nLen(), 100000);
  // Opening must read well under 200 rows of a 100,000-row table.
  EXPECT_LT(area->fieldReads, 200) << "opening read far more rows than a screen";

  long before = area->fieldReads;
  // Ctrl+End reaches the last row and moves the record pointer with it, and the vertical bar ends
  // at its maximum.
  key(*grid, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(grid->nAt(), 100000);
  EXPECT_EQ(area->recNo(), 100000u);
  QScrollBar* bar = grid->view()->verticalScrollBar();
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_GT(bar->maximum(), 99000);
  key(*grid, Qt::Key_PageUp);
  key(*grid, Qt::Key_PageUp);
  EXPECT_LT(area->fieldReads - before, 200) << "scrolling to the end read far more than a screen";
  // After two PageUps the pointer still matches the cursor row. Since the fake has no filter, row
  // n shows record n.
  EXPECT_EQ(area->recNo(), static_cast<std::uint32_t>(grid->nAt()));
  EXPECT_EQ(grid->model()->data(grid->model()->index(static_cast<int>(grid->nAt() - 1), 0)).toString(),
            QString("R%1").arg(grid->nAt()));
}

TEST_F(AliasBrowseTest, UserMovesFireTheChangeBlockAndProgramMovesDoNot) {
  EXPECT_EQ(grid->nAt(), 1);
  // Two user Down keys fire bChange twice. GoToRow, GoDown, UpStable and Refresh are program moves
  // and leave the count at 2.
  key(*grid, Qt::Key_Down);
  key(*grid, Qt::Key_Down);
  EXPECT_EQ(grid->nAt(), 3);
  EXPECT_EQ(area->recNo(), 3u);
  EXPECT_EQ(changes, 2);

  grid->GoToRow(500);
  grid->GoDown();
  EXPECT_EQ(area->recNo(), 501u);
  // UpStable picks up the pointer set outside the grid: row 42, which is view row 41 counting from
  // 0.
  area->goKey(42);  // the program moves the pointer, then re-synchronises
  grid->UpStable();
  EXPECT_EQ(grid->nAt(), 42);
  EXPECT_EQ(grid->view()->currentIndex().row(), 41);
  grid->Refresh();
  EXPECT_EQ(grid->nAt(), 42);
  EXPECT_EQ(changes, 2);
}

TEST_F(AliasBrowseTest, RefreshFollowsALengthThatShrankUnderTheGrid) {
  // SetLogicLen makes the length come from keyCount, so after the last record is removed, Refresh
  // gives 99999.
  grid->SetLogicLen([a = area.get()] { return a->keyCount(); });
  key(*grid, Qt::Key_End, Qt::ControlModifier);
  long remembered = area->keyNo();
  area->removeLast();  // the last record is deleted
  grid->Refresh();
  EXPECT_EQ(grid->nLen(), 99999);
  // The deleted record was the last in the order: the cursor goes one up.
  if (remembered > grid->nLen()) grid->GoToRow(grid->nLen());
  EXPECT_EQ(area->recNo(), 99999u);

  grid->SetAlias(nullptr);  // the window lets go of the alias before closing it
  EXPECT_EQ(grid->nLen(), 0);
  EXPECT_EQ(grid->area(), nullptr);
}

TEST_F(AliasBrowseTest, KeyAndDoubleClickBlocksGetTheirEventsAndThrowsStayInside) {
  std::vector<int> keys;
  // bKeyDown receives Windows-style key codes: Return arrives as VK_RETURN and F4 as VK_F1 + 3.
  grid->bKeyDown = [&](int k, int) {
    keys.push_back(k);
    if (k == VK_F1 + 3) throw std::runtime_error("block failed");
  };
  std::vector<std::string> failures;
  // The hook collects the place name of each exception caught at a handler boundary, and the
  // previous hook is restored after the keys.
  FailureHook previous = setFailureHook([&](std::exception_ptr, const char* where) { failures.push_back(where); });
  key(*grid, Qt::Key_Return);
  key(*grid, Qt::Key_F4);  // the throw must stop at the handler's boundary
  setFailureHook(previous);
  EXPECT_EQ(keys, (std::vector<int>{VK_RETURN, VK_F1 + 3}));
  EXPECT_EQ(failures, std::vector<std::string>{"grid key"});

  int clicks = 0;
  long clickedRow = 0;
  grid->bLDblClick = [&](int, int, int) {
    ++clicks;
    clickedRow = grid->nAt();
  };
  // Double-clicking row index 4 puts the cursor on row 5 and the pointer on record 5 before the
  // block runs.
  QRect cell = grid->view()->visualRect(grid->model()->index(4, 0));
  QTest::mouseDClick(grid->view()->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(clickedRow, 5);
  EXPECT_EQ(area->recNo(), 5u);
}

// --- array grid with cell editing ---------------------------------------------

// A small line list: concept, code, value, total flag; line 3 totals 1 and 2.
class FormGridTest : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    lines = std::make_shared<VectorRows>(std::vector<std::vector<GridValue>>{
        {std::string("Ingresos"), std::string("30"), 0.0, false},
        {std::string("Otros"), std::string("31"), 0.0, false},
        {std::string("Total"), std::string("32"), 0.0, true},
    });
    grid = new TSBrowse(window);
    grid->SetArray(lines);
    grid->AddColumn(TSColumn::Element(1, "", 200));
    grid->AddColumn(TSColumn::Element(2, "", 40, Align::Center));
    value = &grid->AddColumn(TSColumn::Element(3, "", 120, Align::Right, "@) 9,999,999,999,999"));
    value->lEdit = true;
    value->bWhen = [this] { return lines->get(grid->nAt(), 4) == GridValue(false); };
    value->bPrevEdit = [this](const GridValue& v) {
      prevEdits.push_back(v);
      return true;
    };
    // Rounds to the nearest thousand with halves away from zero: 1499 becomes 1000, -1500 becomes
    // -2000 and 2500 becomes 3000.
    value->bValid = [this](GridValue& v) {
      double d = std::get<double>(v);
      if (refuseNegative && d < 0) return false;
      v = std::round(d / 1000.0) * 1000.0;
      return true;
    };
    value->bPostEdit = [this](const GridValue& v, bool changed) {
      posts.emplace_back(std::get<double>(v), changed);
      lines->set(3, 3, std::get<double>(lines->get(1, 3)) + std::get<double>(lines->get(2, 3)));
    };
    // Two frozen columns locked against the cursor, so it starts and stays on column 3.
    grid->SetFreeze(2, true);
    show(*grid);
  }
  QString shown(int row, int col) {
    // Rows and columns here count from 1, and the padding from the picture is trimmed.
    return grid->model()->data(grid->model()->index(row - 1, col - 1)).toString().trimmed();
  }
  void type(const char* text) {
    ASSERT_NE(grid->editor(), nullptr);
    // Selecting all first makes the typed text replace what the editor holds.
    grid->editor()->selectAll();
    QTest::keyClicks(grid->editor(), text);
    key(*grid, Qt::Key_Return);
  }

  std::shared_ptr<VectorRows> lines;
  TSBrowse* grid = nullptr;
  TSColumn* value = nullptr;
  std::vector<GridValue> prevEdits;
  std::vector<std::pair<double, bool>> posts;
  bool refuseNegative = false;
};

TEST_F(FormGridTest, EditStoresTheValidatedValueAndPostEditSeesTheChange) {
  EXPECT_EQ(grid->nCell(), 3) << "the locked freeze keeps the cursor off the first two columns";
  QSignalSpy edited(grid, &TSBrowse::cellEdited);

  key(*grid, Qt::Key_Return);
  type("1,499");
  EXPECT_EQ(grid->editor(), nullptr);
  EXPECT_EQ(lines->get(1, 3), GridValue(1000.0));
  EXPECT_EQ(shown(1, 3), "1,000");
  EXPECT_EQ(shown(3, 3), "1,000") << "the total computed by the post-edit block is shown";
  // One edit calls bPrevEdit twice: first with a nil value, then with the cell's current 0.0.
  ASSERT_EQ(prevEdits.size(), 2u);
  EXPECT_TRUE(isNil(prevEdits[0]));
  EXPECT_EQ(prevEdits[1], GridValue(0.0));
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0], std::make_pair(1000.0, true));
  EXPECT_EQ(grid->nAt(), 1) << "the cursor stays on the edited cell";
  EXPECT_TRUE(value->lChanged);

  // The same value again: stored, but not a change.
  key(*grid, Qt::Key_Return);
  type("1000");
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[1], std::make_pair(1000.0, false));
  EXPECT_FALSE(grid->lChanged());
  EXPECT_EQ(edited.count(), 2);

  // Typing a digit on the cell starts the edit with it.
  grid->GoDown();
  QTest::keyClicks(grid->view(), "2");
  ASSERT_NE(grid->editor(), nullptr);
  QTest::keyClicks(grid->editor(), "500");
  key(*grid, Qt::Key_Return);
  EXPECT_EQ(lines->get(2, 3), GridValue(3000.0));
  EXPECT_EQ(shown(3, 3), "4,000");
  EXPECT_EQ(shown(1, 3), "1,000");
}

TEST_F(FormGridTest, RefusedValuesAndTotalLinesStoreNothing) {
  refuseNegative = true;
  // With negatives refused, the editor stays open. Escape then closes it, storing nothing and
  // running no post-edit.
  key(*grid, Qt::Key_Return);
  type("-1500");
  ASSERT_NE(grid->editor(), nullptr) << "a refused value keeps the editor open";
  EXPECT_EQ(lines->get(1, 3), GridValue(0.0));
  key(*grid, Qt::Key_Escape);
  EXPECT_EQ(grid->editor(), nullptr);
  EXPECT_EQ(lines->get(1, 3), GridValue(0.0));
  EXPECT_TRUE(posts.empty());

  // Accepted this time, -1500 rounds to -2000 and shows as "(2,000)" through the picture.
  refuseNegative = false;
  key(*grid, Qt::Key_Return);
  type("-1500");
  EXPECT_EQ(lines->get(1, 3), GridValue(-2000.0));
  EXPECT_EQ(shown(1, 3), "(2,000)");

  // The total line fails bWhen, so EditCell returns false and Return opens no editor.
  grid->GoBottom();  // the total line
  EXPECT_FALSE(grid->EditCell());
  key(*grid, Qt::Key_Return);
  EXPECT_EQ(grid->editor(), nullptr);
}

// A text the cell does not take is told on each try; the editor keeps its
// own row whatever key would move it, no key reaches the grid meanwhile,
// and the next keys replace the text. A move waits for the value.
TEST_F(FormGridTest, ARefusedTextKeepsItsRowUntilItIsStoredOrDropped) {
  std::vector<std::string> refused;
  value->bRefused = [&](const std::string& typed) { refused.push_back(typed); };
  int gridKeys = 0;
  grid->bKeyDown = [&](int, int) { ++gridKeys; };
  auto* other = new QLineEdit(window);
  other->move(0, 250);
  other->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  // The first value cell's rectangle is taken before editing, so the editor can be shown to stay
  // over it.
  const QRect firstCell = grid->view()->visualRect(grid->model()->index(0, 2));

  key(*grid, Qt::Key_Return);
  // The Return that opens the editor reaches bKeyDown, as in the alias test, so counting starts
  // after it.
  gridKeys = 0;
  type("1.250.000");
  for (Qt::Key k : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Tab, Qt::Key_F5}) {
    SCOPED_TRACE(k);
    key(*grid, k);
    EXPECT_EQ(grid->nAt(), 1);
    ASSERT_NE(grid->editor(), nullptr);
    EXPECT_EQ(grid->editor()->geometry(), firstCell);
    EXPECT_TRUE(grid->editor()->hasFocus());
  }
  EXPECT_EQ(gridKeys, 0);
  EXPECT_EQ(refused, std::vector<std::string>(4, "1.250.000")) << "Enter, Down, PageDown and Tab each told it";
  // The typed keys replace the refused text, so 2500 is stored as 3000 and only then does Down
  // move to row 2.
  QTest::keyClicks(grid->editor(), "2500");
  key(*grid, Qt::Key_Down);
  EXPECT_EQ(lines->get(1, 3), GridValue(3000.0));
  EXPECT_EQ(grid->nAt(), 2) << "stored, then moved";
  EXPECT_EQ(grid->editor(), nullptr);

  // Leaving the cell for another field drops a refused text once told.
  key(*grid, Qt::Key_Return);
  QTest::keyClicks(grid->editor(), "abc");
  // Moving the focus to the other line edit drops "abc" after telling it once, and leaves row 2
  // and the post-edit count as they were.
  other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(grid->editor(), nullptr);
  EXPECT_EQ(refused.back(), "abc");
  EXPECT_EQ(refused.size(), 5u);
  EXPECT_EQ(lines->get(2, 3), GridValue(0.0));
  EXPECT_EQ(posts.size(), 1u);
}

// A command acting on the window (a save on a bar button) first leaves the
// field with the focus where it stands.
TEST_F(FormGridTest, ACommandTakesWhatTheFocusedFieldHolds) {
  std::string year = "2011";
  // An entry field bound to year with the picture "9999", whose VALID counts its runs and answers
  // with accept.
  auto* get = new TGet(window, 250, 300, 80, 20, Binding::of(year), "9999");
  int valids = 0;
  bool accept = true;
  get->bValid = [&](Control&) {
    ++valids;
    return accept;
  };
  get->setVisible(true);
  int refusals = 0;
  value->bRefused = [&](const std::string&) { ++refusals; };
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));

  // A cell in edit: stored, and the grid keeps the focus.
  key(*grid, Qt::Key_Return);
  grid->editor()->selectAll();
  QTest::keyClicks(grid->editor(), "4000");
  // A cell in edit is stored, the editor closes and the view keeps the focus.
  EXPECT_TRUE(CommitFocusedField(window));
  EXPECT_EQ(lines->get(1, 3), GridValue(4000.0));
  EXPECT_EQ(grid->editor(), nullptr);
  EXPECT_TRUE(grid->view()->hasFocus());
  // A text it refuses: told, the editor stays, the command is off.
  key(*grid, Qt::Key_Return);
  QTest::keyClicks(grid->editor(), "x");
  EXPECT_FALSE(CommitFocusedField(window));
  EXPECT_EQ(refusals, 1);
  ASSERT_NE(grid->editor(), nullptr);
  key(*grid, Qt::Key_Escape);

  // An entry field runs its VALID where it stands.
  get->setFocus();
  QTest::keyClicks(get, "2010");
  accept = false;
  // VALID runs on each commit while the field holds an unsaved value: refused, then accepted.
  // After it is accepted the binding holds 2010, and a third commit runs no VALID.
  EXPECT_FALSE(CommitFocusedField(window));
  accept = true;
  EXPECT_TRUE(CommitFocusedField(window));
  EXPECT_EQ(valids, 2);
  EXPECT_EQ(year, "2010");
  EXPECT_TRUE(get->hasFocus());
  EXPECT_TRUE(CommitFocusedField(window)) << "nothing left to leave";
  EXPECT_EQ(valids, 2);
}

TEST_F(FormGridTest, AWindowClosedWithACellInEditStoresNothing) {
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  key(*grid, Qt::Key_Return);
  QTest::keyClicks(grid->editor(), "5000");
  // The pointer is cleared so that TearDown's delete does nothing.
  delete window;
  window = nullptr;
  EXPECT_TRUE(posts.empty());
  EXPECT_EQ(lines->get(1, 3), GridValue(0.0));
}

TEST_F(FormGridTest, ProgramChangesFireNoUserBlocks) {
  QSignalSpy edited(grid, &TSBrowse::cellEdited);
  int changes = 0;
  grid->bChange = [&] { ++changes; };
  // The program writes values (an import, say) and refreshes.
  lines->set(1, 3, 5000.0);
  lines->set(3, 3, 5000.0);
  grid->model()->assign(2, 3, 7000.0);
  grid->Refresh();
  grid->GoBottom();
  grid->GoTop();
  EXPECT_EQ(shown(1, 3), "5,000");
  EXPECT_EQ(shown(2, 3), "7,000");
  EXPECT_TRUE(posts.empty());
  EXPECT_TRUE(prevEdits.empty());
  EXPECT_EQ(edited.count(), 0);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(grid->nAt(), 1);
}

TEST_F(FormGridTest, ALockedFreezeKeepsTheCursorOutOfTheFrozenColumns) {
  ASSERT_EQ(grid->nCell(), 3);
  // Left and Home stop at column 3. Clicking a frozen cell of row 2 moves the row but keeps the
  // column.
  key(*grid, Qt::Key_Left);
  EXPECT_EQ(grid->nCell(), 3);
  key(*grid, Qt::Key_Home);
  EXPECT_EQ(grid->nCell(), 3);
  QRect first = grid->view()->visualRect(grid->model()->index(1, 0));
  QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, first.center());
  EXPECT_EQ(grid->nAt(), 2);
  EXPECT_EQ(grid->nCell(), 3);
  EXPECT_EQ(grid->nAt(), 2);
}

TEST_F(BrowseTest, PaintsHeadingsRowsAndTheCursorInTheirRoleColours) {
  auto rows = std::make_shared<VectorRows>(
      std::vector<std::vector<GridValue>>{{std::string("a")}, {std::string("b")}, {std::string("c")}});
  TSBrowse grid(window);
  grid.SetArray(rows);
  grid.AddColumn(TSColumn::Element(1, "Nombre", 200));
  // Roles and colours pair by position: pane white, heading red, focused cursor green, unfocused
  // cursor grey.
  grid.SetColor({CLR_PANE, CLR_HEADPANE, CLR_FOCUSPANE, CLR_SELPANE},
                {ColorValue(nRGB(255, 255, 255)), ColorValue(nRGB(255, 78, 78)), ColorValue(nRGB(0, 228, 0)),
                 ColorValue(nRGB(200, 200, 200))});
  auto* other = new QLineEdit(window);
  other->move(0, 250);
  show(grid);
  grid.GoDown();

  // Samples 3 pixels inside the cell's right edge at mid-height. The point is mapped from viewport
  // to view coordinates because grab() images the whole view, headers included.
  auto pixel = [&](int row) {
    QImage img = grid.view()->grab().toImage();
    QRect cell = grid.view()->visualRect(grid.model()->index(row, 0));
    QPoint at = grid.view()->viewport()->mapTo(grid.view(), QPoint(cell.right() - 3, cell.center().y()));
    return img.pixelColor(at);
  };
  QHeaderView* header = grid.view()->horizontalHeader();
  QImage headImg = header->grab().toImage();
  // The header is sampled 4 pixels in from the first section's right edge, a little above its
  // middle.
  EXPECT_EQ(headImg.pixelColor(header->sectionSize(0) - 4, header->height() / 2 - 3), QColor(255, 78, 78));
  EXPECT_EQ(pixel(0), QColor(255, 255, 255));
  EXPECT_EQ(pixel(1), QColor(0, 228, 0)) << "the cursor row of the focused grid";
  // Moving the focus to another widget switches the cursor row from the focus colour to the
  // selection colour.
  other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(pixel(1), QColor(200, 200, 200)) << "the cursor row once the focus has left";
}

TEST_F(BrowseTest, FrozenColumnsStayInPlaceWhenTheOthersScroll) {
  std::vector<std::vector<GridValue>> data;
  // 200 rows of four elements in four 150-pixel columns, with the first frozen. Narrowing the grid
  // to 330 makes the other columns scroll.
  for (int r = 1; r <= 200; ++r) data.push_back({std::string("K") + std::to_string(r), 1.0 * r, 2.0 * r, 3.0 * r});
  TSBrowse grid(window);
  grid.SetArray(std::make_shared<VectorRows>(data));
  for (int e = 1; e <= 4; ++e) grid.AddColumn(TSColumn::Element(e, "C" + std::to_string(e), 150));
  grid.SetFreeze(1, true);
  show(grid);
  grid.widget()->resize(330, 200);
  QApplication::processEvents();

  key(grid, Qt::Key_Right);
  key(grid, Qt::Key_Right);
  key(grid, Qt::Key_Right);
  EXPECT_EQ(grid.nCell(), 4);
  QScrollBar* h = grid.view()->horizontalScrollBar();
  EXPECT_GT(h->value(), 0);
  // The frozen view shows the first column at the left edge...
  auto frozen = grid.view()->findChildren<QTableView*>();
  ASSERT_EQ(frozen.size(), 1);
  QTableView* f = frozen.front();
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(f->width(), 150);
  EXPECT_EQ(f->indexAt(QPoint(10, 5)).column(), 0);
  EXPECT_TRUE(f->isColumnHidden(1));
  // ...and the cursor cell is not under it.
  QRect cell = grid.view()->visualRect(grid.model()->index(0, 3));
  // The cursor cell starts at or beyond the 150-pixel frozen edge and ends inside the viewport.
  EXPECT_GE(cell.left(), 150);
  EXPECT_LE(cell.right(), grid.view()->viewport()->width());

  // Both follow the same vertical scrolling.
  grid.GoBottom();
  QApplication::processEvents();
  EXPECT_GT(grid.view()->verticalScrollBar()->value(), 0);
  // Both views share one vertical position, so the last row (index 199) is visible in the frozen
  // view too.
  EXPECT_EQ(f->verticalScrollBar()->value(), grid.view()->verticalScrollBar()->value());
  EXPECT_EQ(f->indexAt(QPoint(10, f->viewport()->height() - 5)).row(), 199);
}

// A last column wider than the room the frozen ones leave (the declarants'
// names): the cursor placed on it shows its start, not its end with the start
// hidden under the frozen columns.
TEST_F(BrowseTest, ACursorColumnWiderThanTheRoomLeftShowsItsStart) {
  std::vector<std::vector<GridValue>> data;
  // Three frozen 60-pixel columns take 180 pixels, leaving the 445-pixel name column less room
  // than its width in a 560-wide grid.
  for (int r = 1; r <= 3; ++r) data.push_back({std::string("J"), std::string("NIT"), 1.0 * r, std::string("NOMBRE")});
  TSBrowse grid(window);
  grid.SetArray(std::make_shared<VectorRows>(data));
  for (int e = 1; e <= 3; ++e) grid.AddColumn(TSColumn::Element(e, "C" + std::to_string(e), 60));
  grid.AddColumn(TSColumn::Element(4, "Nombre", 445));
  grid.SetFreeze(3, true);
  grid.SetNoHScroll(true);
  show(grid);
  grid.widget()->resize(560, 200);
  QApplication::processEvents();
  // Each program move must leave the cursor on column 4 with its left edge at 180, right after the
  // frozen columns.
  for (auto move : {&TSBrowse::GoBottom, &TSBrowse::GoTop, &TSBrowse::UpStable}) {
    (grid.*move)();
    QApplication::processEvents();
    EXPECT_EQ(grid.nCell(), 4);
    EXPECT_EQ(grid.view()->visualRect(grid.model()->index(static_cast<int>(grid.nAt()) - 1, 3)).left(), 180)
        << "the name starts at the frozen columns' edge";
  }
}

}  // namespace
}  // namespace kit
