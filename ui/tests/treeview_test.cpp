// The tree list: rows from the tree, keys and clicks in with the rows,
// selection and open state out, label editing and tips on the kit's test
// clock, hit tests at the drawn row height, and pixels of drawn rows.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "gui/colors.h"
#include "gui/timer.h"
#include "gui_test.h"
#include "ui/treeview.h"

namespace ui {
namespace {

using kit::Color;

std::string rowsOf(const TTreeView& t) {
  std::string out;
  for (int r = 0; r < t.nCount(); ++r) {
    if (r) out += ",";
    out += t.GetLinkAt(r)->text();
  }
  return out;
}

class TreeTest : public kit::test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    host = new QWidget;
    host->resize(400, 300);
  }
  void TearDown() override {
    delete host;
    GuiTest::TearDown();
  }
  // A(A1, A2(A2a)), B(B1), C
  TTreeView* build(TTreeView::Options o = {}, int width = 300, int height = 200) {
    o.bChange = [this](TTreeView&, TTreeLink* n) { changes.push_back(n ? n->text() : "-"); };
    auto* t = new TTreeView(host, 0, 0, width, height, std::move(o));
    TTreeLink* a = t->GetRoot()->AddLastChild("A");
    a->AddLastChild("A1");
    a->AddLastChild("A2")->AddLastChild("A2a");
    t->GetRoot()->AddLastChild("B")->AddLastChild("B1");
    t->GetRoot()->AddLastChild("C");
    t->show();
    host->show();
    QApplication::setActiveWindow(host);
    t->setFocus();
    QCoreApplication::processEvents();
    return t;
  }
  void key(TTreeView* t, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(t, k, m); }
  QPoint rowPoint(TTreeView* t, int row) { return t->GetRect(row).center(); }

  QWidget* host = nullptr;
  std::vector<std::string> changes;
};

TEST_F(TreeTest, TopLevelNodesAreTheRowsAndTheRootIsNone) {
  TTreeView* t = build();
  EXPECT_EQ(rowsOf(*t), "A,B,C");
  EXPECT_EQ(t->GetLinkAt(0)->IndentLevel, 1);
  EXPECT_EQ(t->GetRoot()->IndentLevel, 0);
  EXPECT_EQ(t->GetCurSel(), 0);
  EXPECT_FALSE(t->GetRoot()->Kill());
  EXPECT_EQ(t->GetExtent(7), 77);
  EXPECT_EQ(t->GetLinkAt(3), nullptr);
  EXPECT_TRUE(changes.empty());
}

TEST_F(TreeTest, KeysOpenCloseAndMove) {
  struct Case {
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    const char* rows;
    int current;
  };
  const Qt::KeyboardModifiers none = Qt::NoModifier, pad = Qt::KeypadModifier;
  const Case cases[] = {
      {{{Qt::Key_Right, none}}, "A,A1,A2,B,C", 0},
      {{{Qt::Key_Right, none}, {Qt::Key_Left, none}}, "A,B,C", 0},
      {{{Qt::Key_Plus, pad}}, "A,A1,A2,B,C", 0},
      {{{Qt::Key_Plus, pad}, {Qt::Key_Minus, pad}}, "A,B,C", 0},
      // The main keyboard's plus is no command.
      {{{Qt::Key_Plus, none}}, "A,B,C", 0},
      {{{Qt::Key_Down, none}, {Qt::Key_Right, none}, {Qt::Key_Down, none}}, "A,B,B1,C", 2},
      {{{Qt::Key_Right, none}, {Qt::Key_Down, none}, {Qt::Key_Down, none}, {Qt::Key_Right, none}},
       "A,A1,A2,A2a,B,C",
       2},
      // A leaf ignores left and right.
      {{{Qt::Key_End, none}, {Qt::Key_Right, none}, {Qt::Key_Left, none}}, "A,B,C", 2},
  };
  for (const Case& c : cases) {
    TTreeView* t = build();
    for (auto [k, m] : c.keys) key(t, k, m);
    EXPECT_EQ(rowsOf(*t), c.rows);
    EXPECT_EQ(t->GetCurSel(), c.current) << c.rows;
    delete t;
  }
}

TEST_F(TreeTest, ClosingANodeClosesItsOpenDescendants) {
  TTreeView* t = build();
  key(t, Qt::Key_Right);  // A
  key(t, Qt::Key_Down);
  key(t, Qt::Key_Down);
  key(t, Qt::Key_Right);  // A2
  EXPECT_EQ(rowsOf(*t), "A,A1,A2,A2a,B,C");
  key(t, Qt::Key_Home);
  key(t, Qt::Key_Left);
  EXPECT_EQ(rowsOf(*t), "A,B,C");
  key(t, Qt::Key_Right);
  EXPECT_EQ(rowsOf(*t), "A,A1,A2,B,C");
  EXPECT_FALSE(t->GetLinkAt(2)->IsOpened());
  // The user's moves reached the change block, one a move.
  EXPECT_EQ(changes, (std::vector<std::string>{"A1", "A2", "A"}));
}

TEST_F(TreeTest, QueriesAndExpandActions) {
  TTreeView* t = build();
  t->Expand(0, 1);
  ASSERT_EQ(rowsOf(*t), "A,A1,A2,B,C");
  EXPECT_EQ(t->GetNext(1, 1)->text(), "A2");
  EXPECT_EQ(t->GetNext(2, 2)->text(), "A1");
  EXPECT_EQ(t->GetNext(1, 3)->text(), "A");
  EXPECT_EQ(t->GetNext(0, 4)->text(), "A1");
  EXPECT_EQ(t->GetNext(1, 4), nullptr);
  EXPECT_EQ(t->GetNext(1, 0), t->GetRoot());
  EXPECT_EQ(t->GetNext(1, 9), nullptr);
  EXPECT_FALSE(t->Expand(1, 1));  // a leaf
  EXPECT_TRUE(t->Expand(0, 2));
  EXPECT_EQ(rowsOf(*t), "A,B,C");
  EXPECT_FALSE(t->Expand(0, 7));
  EXPECT_EQ((t->GetStyle(t->GetLinkAt(0))), (std::vector<int>{kRowFirst | kRowParent}));
  t->Expand(0, 1);
  EXPECT_EQ((t->GetStyle(t->GetLinkAt(2))),
            (std::vector<int>{kRowFirst | kRowParent | kRowOpen, kRowLast | kRowParent}));
  t->Del(1);
  EXPECT_EQ(rowsOf(*t), "A,A2,B,C");
  t->InsertChild("A0", 0, 0, 4, 0);
  EXPECT_EQ(rowsOf(*t), "A,A0,A2,B,C");
  t->Modify(4, "  C nuevo  ");
  EXPECT_EQ(t->GetLinkAt(4)->text(), "C nuevo");
}

TEST_F(TreeTest, ClicksLandOnTheRowDrawnThereWhateverTheFont) {
  TTreeView::Options o;
  o.oFont = kit::TFont("Arial", 0, -20);
  TTreeView* t = build(o);
  ASSERT_GT(t->rowHeight(), 16);
  EXPECT_EQ(t->GetRect(1).height(), t->rowHeight());
  // Near the foot of row 1, where 16-pixel rows would put row 2.
  const int y = 2 * t->rowHeight() - 2;
  ASSERT_GE(y / 16, 2);
  EXPECT_EQ(t->IndexFromPoint(y, 30), 1);
  EXPECT_EQ(t->IndexFromPoint(1000, 30), 2);  // below the last row: the last row
  QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, rowPoint(t, 2));
  EXPECT_EQ(t->GetCurSel(), 2);
  EXPECT_EQ(changes, std::vector<std::string>{"C"});
  // The click lands on the row under it with this font too.
  QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, QPoint(30, y));
  EXPECT_EQ(t->GetCurSel(), 1);
  QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, rowPoint(t, 2));
  // A double click: its first press makes the row current.
  QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, rowPoint(t, 1));
  QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, rowPoint(t, 1));
  EXPECT_EQ(rowsOf(*t), "A,B,B1,C");
  EXPECT_EQ(changes, (std::vector<std::string>{"C", "B", "C", "B"}));
}

TEST_F(TreeTest, OpenAllOpensTheFirstSubtreeWithoutTouchingDataOrRunningTheChangeBlock) {
  TTreeView* t = build();
  t->GetLinkAt(0)->Cargo = 7.0;
  t->GetLinkAt(0)->TreeItem->Cargo = std::string("pagina");
  t->SetCurSel(0);
  t->OpenAll();
  EXPECT_EQ(rowsOf(*t), "A,A1,A2,A2a,B,C");
  EXPECT_EQ(t->GetCurSel(), 0);
  EXPECT_EQ(std::get<double>(t->GetLinkAt(0)->Cargo), 7.0);
  EXPECT_EQ(std::get<std::string>(t->GetLinkAt(0)->TreeItem->Cargo), "pagina");
  // A current node outside the first subtree: the old row number again.
  t->CloseAll();
  EXPECT_EQ(rowsOf(*t), "A,B,C");
  t->SetCurSel(1);
  t->OpenAll();
  EXPECT_EQ(t->GetCurSel(), 1);
  EXPECT_EQ(t->GetLinkAt(1)->text(), "A1");
  // A current node inside it follows its node.
  t->CloseAll();
  t->Expand(0, 1);
  t->SetCurSel(2);  // A2
  t->OpenAll();
  EXPECT_EQ(t->GetLinkAt(t->GetCurSel())->text(), "A2");
  EXPECT_TRUE(changes.empty());
}

TEST_F(TreeTest, APressOnTheCurrentRowEditsItsLabelWhole) {
  TTreeView* t = build();
  QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, rowPoint(t, 1));
  ASSERT_EQ(t->GetCurSel(), 1);
  EXPECT_EQ(t->editTimer(), nullptr);
  QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, rowPoint(t, 1));
  ASSERT_NE(t->editTimer(), nullptr);
  EXPECT_EQ(t->editTimer()->nInterval(), 800);
  EXPECT_FALSE(t->lEdit());
  kit::TTimer::fireTimers();
  ASSERT_TRUE(t->lEdit());
  QLineEdit* ed = t->editor();
  EXPECT_EQ(ed->text(), "B");
  EXPECT_EQ(ed->selectedText(), "B");
  const std::string longText = "  Un rotulo bastante mas largo que sesenta y cuatro caracteres, para que no se corte  ";
  ed->setText(QString::fromStdString(longText));
  QTest::keyClick(ed, Qt::Key_Return);
  EXPECT_FALSE(t->lEdit());
  EXPECT_EQ(t->GetLinkAt(1)->text(),
            "Un rotulo bastante mas largo que sesenta y cuatro caracteres, para que no se corte");
  EXPECT_EQ(t->item(1)->text().toStdString(), t->GetLinkAt(1)->text());

  // Esc, or leaving the editor, keeps the old text.
  QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, rowPoint(t, 1));
  kit::TTimer::fireTimers();
  ASSERT_TRUE(t->lEdit());
  t->editor()->setText("otro");
  QTest::keyClick(t->editor(), Qt::Key_Escape);
  EXPECT_FALSE(t->lEdit());
  QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, rowPoint(t, 1));
  kit::TTimer::fireTimers();
  ASSERT_TRUE(t->lEdit());
  t->editor()->setText("otro");
  auto* other = new QPushButton("x", host);
  other->setGeometry(310, 10, 40, 20);
  other->show();
  other->setFocus();
  QCoreApplication::processEvents();
  EXPECT_FALSE(t->lEdit());
  EXPECT_EQ(t->GetLinkAt(1)->text(),
            "Un rotulo bastante mas largo que sesenta y cuatro caracteres, para que no se corte");
}

TEST_F(TreeTest, ADoubleClickWithinTheEditDelayTogglesAndEditsNothing) {
  TTreeView* t = build();
  QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, rowPoint(t, 0));
  ASSERT_NE(t->editTimer(), nullptr);
  QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, rowPoint(t, 0));
  EXPECT_EQ(t->editTimer(), nullptr);
  kit::TTimer::fireTimers();
  EXPECT_FALSE(t->lEdit());
  EXPECT_EQ(rowsOf(*t), "A,A1,A2,B,C");

  // Without the edit style a press starts nothing.
  TTreeView::Options o;
  o.nTreeStyle = kTreeBoxes | kTreeLines;
  TTreeView* plain = build(o);
  QTest::mouseClick(plain->viewport(), Qt::LeftButton, {}, rowPoint(plain, 0));
  QTest::mouseClick(plain->viewport(), Qt::LeftButton, {}, rowPoint(plain, 0));
  EXPECT_EQ(plain->editTimer(), nullptr);
}

TEST_F(TreeTest, ALabelThatDoesNotFitShowsATipThatTakesNoClicks) {
  TTreeView* t = build({}, 120, 200);
  t->GetRoot()->AddLastChild("Una etiqueta demasiado larga para el ancho");
  t->UpdateTV();
  const int longRow = 3;
  ASSERT_FALSE(t->IsVisible(longRow));
  ASSERT_TRUE(t->IsVisible(0));
  auto* salir = new QPushButton("&Salir", host);
  salir->setGeometry(200, 250, 80, 24);
  salir->show();
  int clicked = 0;
  QObject::connect(salir, &QPushButton::clicked, [&] { ++clicked; });

  QTest::mouseMove(t->viewport(), QPoint(40, t->GetRect(longRow).center().y()));
  ASSERT_NE(t->tipTimer(), nullptr);
  EXPECT_EQ(t->tipTimer()->nInterval(), 900);
  kit::TTimer::fireTimers();
  QLabel* tip = TTreeView::tipWindow();
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(tip->isVisible());
  EXPECT_EQ(tip->text(), "Una etiqueta demasiado larga para el ancho");
  EXPECT_TRUE(tip->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  QTest::mouseClick(salir, Qt::LeftButton);
  EXPECT_EQ(clicked, 1);

  // Onto a label that fits: the tip goes. The row is wider than the
  // viewport, so its centre is out of sight; point at its label instead.
  QTest::mouseMove(t->viewport(), QPoint(40, t->GetRect(0).center().y()));
  EXPECT_EQ(TTreeView::tipWindow(), nullptr);
  QTest::mouseMove(t->viewport(), QPoint(40, t->GetRect(1).center().y()));
  EXPECT_EQ(t->tipTimer(), nullptr);
}

// Pixels of one drawn row, on a white pane with black text.
class RowPixels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { kit::test::ensureApplication(); }
  QImage draw(TreeRowDraw r) {
    QImage img(200, 16, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    r.rect = QRect(0, 0, 200, 16);
    r.textColor = kit::nRGB(0, 0, 0);
    r.pane = kit::nRGB(255, 255, 255);
    r.font = kit::TFont("MS Sans Serif", 0, -8).font();
    label = drawTreeRow(p, r);
    return img;
  }
  static Color at(const QImage& i, int x, int y) { return kit::fromQColor(i.pixelColor(x, y)); }
  QRect label;
};

TEST_F(RowPixels, LinesBoxesAndTheSelectionAsDrawn) {
  const Color black = kit::nRGB(0, 0, 0), white = kit::nRGB(255, 255, 255);
  TreeRowDraw first;
  first.text = "Nodo";
  first.level = 1;
  first.rowStyle = {kRowFirst | kRowParent};
  QImage img = draw(first);
  // Column 1 spans pixels 0..19: middle x 10, middle y 8. The box is 9 x 9.
  EXPECT_EQ(at(img, 6, 4), kit::GetSysColor(kit::COLOR_GRAYTEXT));
  EXPECT_EQ(at(img, 14, 12), kit::GetSysColor(kit::COLOR_GRAYTEXT));
  EXPECT_EQ(at(img, 8, 8), kit::GetSysColor(kit::COLOR_BTNTEXT));   // minus
  EXPECT_EQ(at(img, 10, 6), kit::GetSysColor(kit::COLOR_BTNTEXT));  // plus while closed
  EXPECT_EQ(at(img, 7, 6), kit::GetSysColor(kit::COLOR_WINDOW));
  // A first top-level node: no line above its middle, dotted below and right.
  EXPECT_EQ(at(img, 10, 0), white);
  EXPECT_EQ(at(img, 10, 2), white);
  EXPECT_EQ(at(img, 10, 14), black);
  EXPECT_EQ(at(img, 10, 15), white);
  EXPECT_EQ(at(img, 16, 8), black);
  EXPECT_EQ(at(img, 17, 8), white);
  EXPECT_EQ(label.left(), 20);

  first.opened = true;
  img = draw(first);
  EXPECT_EQ(at(img, 10, 6), kit::GetSysColor(kit::COLOR_WINDOW));  // no vertical stroke when open

  // A last child at level 2 under a parent that is not last: its own line
  // stops at the middle; the parent's column carries a full line.
  TreeRowDraw last;
  last.text = "Hoja";
  last.level = 2;
  last.rowStyle = {kRowFirst | kRowParent | kRowOpen, kRowLast};
  img = draw(last);
  EXPECT_EQ(at(img, 30, 0), black);
  EXPECT_EQ(at(img, 30, 14), white);
  EXPECT_EQ(at(img, 10, 2), black);
  EXPECT_EQ(at(img, 10, 14), black);
  EXPECT_EQ(label.left(), 40);
  // Under a last parent the ancestor column stays empty.
  last.rowStyle = {kRowLast | kRowParent | kRowOpen, kRowLast};
  img = draw(last);
  EXPECT_EQ(at(img, 10, 2), white);
  EXPECT_EQ(at(img, 10, 14), white);

  // The selection covers the label only.
  last.selected = true;
  img = draw(last);
  EXPECT_EQ(label.width(), QFontMetrics(kit::TFont("MS Sans Serif", 0, -8).font()).horizontalAdvance("Hoja") + 4);
  EXPECT_EQ(at(img, label.right(), 0), kit::GetSysColor(kit::COLOR_HIGHLIGHT));
  EXPECT_EQ(at(img, label.right() + 2, 0), white);
  EXPECT_EQ(at(img, label.left() - 1, 0), white);

  // Without line and box styles only the label is drawn.
  TreeRowDraw bare = first;
  bare.style = 0;
  img = draw(bare);
  EXPECT_EQ(at(img, 10, 14), white);
  EXPECT_EQ(at(img, 6, 4), white);
}

}  // namespace
}  // namespace ui
