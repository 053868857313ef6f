/*
 * Checks the label widgets TRSay and TSSay and the free functions behind them. ssayBounds,
 * ssayAlignBits, ssayLayout and ssayLines are tested as plain arithmetic over tables of cases. The
 * drawing tests build labels on a window filled with a colour no label uses, grab it as an image
 * and use extentOf to find where each colour landed. The fixture owns each window and deletes it,
 * with every label made as its child, before the GUI base tears down. Hover and click tests send
 * Qt events straight to the labels and check the callbacks, message bar and repaint they cause.
 */
#include "ui/labels.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

#include "gui/dialog.h"
#include "gui/resources.h"
#include "gui/text.h"
#include "gui/window.h"
#include "gui_test.h"
#include "host/codepage.h"

namespace {

using kit::Color;
using kit::nRGB;
using ui::ssayLayout;
using ui::TRSay;
using ui::TSSay;

// --- rules ---------------------------------------------------------------------

TEST(SSayRules, BoundsFromTextRowsAndColumns) {
  // Each case gives a row and column, whether they are already pixels, the font width and height,
  // the text length, an explicit width and height (-1 for none), and the rectangle expected back.
  struct Case {
    const char* what;
    int row, col;
    bool pixel;
    int fontW, fontH, len, w, h;
    ui::SSayBounds want;
  };
  // Traced from the table, the top is row times the row height plus 2 and the left is column times
  // the column width: row 2 at 15 gives 32 and column 3 at 6 gives 18. An explicit size gives
  // right = left + w - 1 and bottom = top + h - 1, as in 0 + 120 - 1 = 119 and 2 + 12 - 1 = 13.
  const Case cases[] = {
      {"no font: 15 per row, 6 per column, 3 characters 14 wide", 2, 3, false, 0, 0, 3, -1, -1, {32, 18, 46, 31}},
      {"font sizes taken as absolute values", 1, 2, false, -8, -16, 5, -1, -1, {18, 16, 33, 51}},
      {"pixel coordinates are kept", 40, 50, true, 0, 0, 10, -1, -1, {40, 50, 54, 105}},
      {"explicit size", 0, 0, false, 0, 0, 10, 120, 12, {2, 0, 13, 119}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui::SSayBounds b = ui::ssayBounds(c.row, c.col, c.pixel, c.fontW, c.fontH, c.len, c.w, c.h);
    EXPECT_EQ(b.nTop, c.want.nTop);
    EXPECT_EQ(b.nLeft, c.want.nLeft);
    EXPECT_EQ(b.nBottom, c.want.nBottom);
    EXPECT_EQ(b.nRight, c.want.nRight);
  }
}

TEST(SSayRules, AlignmentBitsAndWhereTheFirstLineGoes) {
  EXPECT_EQ(ui::ssayAlignBits(false, false, false), 0);
  EXPECT_EQ(ui::ssayAlignBits(true, true, false), 6);  // centred wins over right
  // Right counts 2 and bottom 8, so right plus bottom gives 10.
  EXPECT_EQ(ui::ssayAlignBits(false, true, true), 10);
  struct Case {
    const char* what;
    int align;
    bool shaded, box;
    int sTop, sLeft, inset;
  };
  // Every case lays out a 100 by 20 client area. Centring puts the first line's left at half the
  // width (50), right alignment at the full width (100) and bottom alignment at the client bottom
  // (20). Shading adds 3 down and 4 right, but on centred and right text it subtracts 4 instead
  // (46, 96), and on bottom text the row stays 20.
  const Case cases[] = {
      {"left and top", 0, false, false, 0, 0, 1},
      {"centred: half the width", 6, false, false, 0, 50, 1},
      {"right: the full width", 2, false, false, 0, 100, 1},
      {"bottom: the client bottom", 8, false, false, 20, 0, 1},
      {"shaded left: 3 down, 4 right", 0, true, false, 3, 4, 1},
      {"shaded centred moves left like a right-aligned one", 6, true, false, 3, 46, 1},
      {"shaded right", 2, true, false, 3, 96, 1},
      {"shaded bottom keeps its row", 8, true, false, 20, 4, 1},
      {"boxed text area inset by two", 0, false, true, 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The text rectangle is inset by 1 on every side, or by 2 with a box, whatever the alignment
    // or shading.
    ui::SSayLayout l = ssayLayout(c.align, c.shaded, c.box, 100, 20);
    EXPECT_EQ(l.nSTop, c.sTop);
    EXPECT_EQ(l.nSLeft, c.sLeft);
    EXPECT_EQ(l.rectTop, c.inset);
    EXPECT_EQ(l.rectLeft, c.inset);
    EXPECT_EQ(l.rectBottom, 20 - c.inset);
    EXPECT_EQ(l.rectRight, 100 - c.inset);
  }
}

TEST(SSayRules, CaptionLinesLoseTrailingBlanks) {
  // Lines split on both CRLF and LF, and only trailing blanks go, so the leading space of " Tres"
  // stays; an empty caption still yields one empty line.
  EXPECT_EQ(ui::ssayLines("Uno  \r\nDos\n Tres "), (std::vector<std::string>{"Uno", "Dos", " Tres"}));
  EXPECT_EQ(ui::ssayLines(""), (std::vector<std::string>{""}));
}

// --- drawing -----------------------------------------------------------------------

// Pixel bounds of one colour in an image; empty when absent.
QRect extentOf(const QImage& img, Color c) {
  // Alpha is masked off on both sides so only RGB decides a match. The union of 1x1 rectangles
  // grows to a bounding box, so the result can span pixels of other colours between matches.
  const QRgb want = kit::toQColor(c).rgb();
  QRect r;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF)) r |= QRect(x, y, 1, 1);
  return r;
}

// The window() helper replaces any previous window, deleting it together with its labels, since
// owned_ holds just one.
class LabelsTest : public kit::test::GuiTest {
 protected:
  // A plain window in a colour no label uses.
  QWidget* window() {
    auto* w = new QWidget;
    w->resize(300, 120);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, kit::toQColor(kBack));
    w->setPalette(p);
    owned_.reset(w);
    return w;
  }
  // Showing the widget and running pending events lets layout and painting happen before grab
  // renders it into an image.
  QImage shot(QWidget* w) {
    w->show();
    QApplication::processEvents();
    return w->grab().toImage();
  }
  // The window and every label parented to it are deleted here, before the GUI base fixture tears
  // down.
  void TearDown() override {
    owned_.reset();
    GuiTest::TearDown();
  }
  static constexpr Color kBack = nRGB(200, 180, 40);
  static constexpr Color kNavy = nRGB(0, 0, 128);
  std::unique_ptr<QWidget> owned_;
};

TEST_F(LabelsTest, RaisedAndShadedLabelsDrawTheirCopiesAroundTheText) {
  const Color light = kit::GetSysColor(kit::COLOR_BTNHIGHLIGHT);
  const Color dark = kit::GetSysColor(kit::COLOR_BTNSHADOW);
  QWidget* w = window();
  kit::TFont big("Ms Sans Serif", 0, -24, true);
  TRSay::Style raised;
  raised.lRaised = raised.lShaded = true;  // raised wins
  raised.nClrText = kNavy;
  raised.oFont = big;
  auto* r = new TRSay(
      w, 5, 5, 10, 10, [] { return kit::Value(std::string("HM")); }, raised);
  TRSay::Style shaded = raised;
  shaded.lRaised = false;
  auto* s = new TRSay(
      w, 60, 5, 200, 40, [] { return kit::Value(std::string("HM")); }, shaded);
  TRSay::Style plain = shaded;
  plain.lShaded = false;
  // Labels take row then column, so this one sits at x 150, y 5, and the shaded one at x 5, y 60,
  // clear of the raised label.
  auto* n = new TRSay(
      w, 5, 150, 100, 40, [] { return kit::Value(std::string("HM")); }, plain);
  (void)n;

  QImage img = shot(w);
  // The label has no pane of its own: the window shows around the text.
  EXPECT_EQ(img.pixel(r->x() + r->width() - 1, r->y() + r->height() - 1) & 0xFFFFFF,
            kit::toQColor(kBack).rgb() & 0xFFFFFF);
  // A text wider than the label is not cut: the label grew to hold it.
  EXPECT_GT(r->width(), 10);

  // Cropping to the label's geometry keeps the other labels' pixels out of the extents. The raised
  // label puts a highlight copy one pixel up and left of the text and a shadow copy one pixel down
  // and right.
  QImage ri = img.copy(r->geometry());
  QRect text = extentOf(ri, kNavy), up = extentOf(ri, light), down = extentOf(ri, dark);
  ASSERT_FALSE(text.isEmpty());
  ASSERT_FALSE(up.isEmpty());
  ASSERT_FALSE(down.isEmpty());
  EXPECT_EQ(up.left(), text.left() - 1);
  EXPECT_EQ(up.top(), text.top() - 1);
  EXPECT_EQ(down.right(), text.right() + 1);
  EXPECT_EQ(down.bottom(), text.bottom() + 1);

  // A shaded label has only the shadow copy, two pixels down and right of the text.
  QImage si = img.copy(s->geometry());
  text = extentOf(si, kNavy);
  down = extentOf(si, dark);
  ASSERT_FALSE(down.isEmpty());
  EXPECT_TRUE(extentOf(si, light).isEmpty());
  EXPECT_EQ(down.right(), text.right() + 2);
  EXPECT_EQ(down.bottom(), text.bottom() + 2);

  // A plain label draws the text alone, with neither copy.
  QImage ni = img.copy(n->geometry());
  EXPECT_FALSE(extentOf(ni, kNavy).isEmpty());
  EXPECT_TRUE(extentOf(ni, dark).isEmpty());
  EXPECT_TRUE(extentOf(ni, light).isEmpty());
}

TEST_F(LabelsTest, RaisedLabelsStayWhereTheyArePlaced) {
  // The template passes through host::cp1252, and the label's text is compared with the UTF-8
  // string, so the accented caption must come back intact. Its place is given in dialog units and
  // must match toPixels of the same numbers.
  kit::useResources(kit::ResourceLibrary::parse(
      host::cp1252("DLG_T DIALOG 0, 0, 200, 100\nCAPTION \"T\"\nFONT 8, \"MS Sans Serif\"\nBEGIN\n"
                   "  LTEXT \"Cédula o NIT\", 102, 20, 30, 80, 10\nEND\n"),
      "t.rc", "."));
  kit::TDialog dlg("DLG_T");
  auto* onDialog = new TRSay(&dlg, 102);
  const QRect placed = dlg.toPixels(20, 30, 80, 10);
  EXPECT_EQ(onDialog->pos(), placed.topLeft());
  EXPECT_EQ(onDialog->text(), QString::fromUtf8("Cédula o NIT"));

  QWidget* w = window();
  // On a plain window the arguments are row 17 then column 33, so the expected point is (33, 17).
  auto* onWindow = new TRSay(w, 17, 33, 80, 20, [] { return kit::Value(std::string("x")); });
  EXPECT_EQ(onWindow->pos(), QPoint(33, 17));
}

TEST_F(LabelsTest, HoverMovesFromOneLabelToTheNextInOrder) {
  QWidget* w = window();
  w->setMouseTracking(true);
  std::vector<std::string> log;
  // Both labels log into the same vector, so the final check proves the order of callbacks across
  // them. The over block also records whether underMouse already points at its label when it runs.
  auto make = [&](int col, const char* name) {
    TSSay::Options o;
    o.lPixel = true;
    o.nWidth = 80;
    o.nHeight = 20;
    o.nClrText = kNavy;
    o.nClrOver = nRGB(255, 0, 0);
    o.bMOver = [&log, name](TSSay& l) {
      log.push_back(std::string("over ") + name + (TSSay::underMouse() == &l ? "" : " (not under the mouse)"));
    };
    auto* l = new TSSay(
        w, 10, col, [name] { return kit::Value(std::string(name)); }, o);
    l->bNonMOver = [&log, name](TSSay& l) {
      // The label has repainted in its text colour before its leave block runs.
      log.push_back(std::string("leave ") + name + (l.lOver ? " (still over)" : ""));
    };
    return l;
  };
  TSSay* a = make(10, "A");
  TSSay* b = make(120, "B");
  // Only A has a hover message. The frame's bar must show it while the mouse is over A and go back
  // to the frame's own text once the mouse reaches B, which has none.
  a->cMsg = "Visite nuestra web";
  kit::TMdiFrame frame("Sistema");
  frame.SetMsgBar(host::cp1252("Seleccione su opción"));
  frame.show();
  shot(w);

  // Sends a move with no button straight to the label, with the global position mapped from the
  // local one.
  auto moveOnto = [](QWidget* target, QPoint at) {
    QMouseEvent e(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
  };
  moveOnto(a, {5, 5});
  moveOnto(a, {6, 5});  // a second move over the same label changes nothing
  EXPECT_EQ(frame.oMsgBar()->cMsg(), "Visite nuestra web");
  EXPECT_TRUE(a->lOver);
  EXPECT_EQ(TSSay::underMouse(), a);
  EXPECT_EQ(a->cursor().shape(), Qt::PointingHandCursor);
  QImage over = a->grab().toImage();
  EXPECT_FALSE(extentOf(over, nRGB(255, 0, 0)).isEmpty());

  // Moving onto B must leave A first. The log shows A's leave before B's over, and A repaints in
  // navy with no red left.
  moveOnto(b, {5, 5});
  EXPECT_EQ(frame.oMsgBar()->cMsg(), host::cp1252("Seleccione su opción"));
  EXPECT_FALSE(a->lOver);
  EXPECT_TRUE(b->lOver);
  EXPECT_EQ(TSSay::underMouse(), b);
  QImage back = a->grab().toImage();
  EXPECT_TRUE(extentOf(back, nRGB(255, 0, 0)).isEmpty());
  EXPECT_FALSE(extentOf(back, kNavy).isEmpty());

  // A Leave with no new label clears underMouse to null and runs B's leave block.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(b, &leave);
  EXPECT_EQ(TSSay::underMouse(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"over A", "leave A", "over B", "leave B"}));
}

TEST_F(LabelsTest, ClickRunsTheActionWithTheLabel) {
  QWidget* w = window();
  TSSay* clicked = nullptr;
  TSSay::Options o;
  o.lPixel = true;
  o.nWidth = 100;
  o.nHeight = 20;
  // The action receives the clicked label. The link still runs it after o.bAction is cleared
  // below, so each label keeps its own copy of the options.
  o.bAction = [&clicked](TSSay& l) { clicked = &l; };
  auto* link = new TSSay(
      w, 5, 5, [] { return kit::Value(std::string("www")); }, o);
  o.bAction = nullptr;
  auto* plain = new TSSay(
      w, 40, 5, [] { return kit::Value(std::string("texto")); }, o);
  shot(w);
  QTest::mouseClick(plain, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(clicked, nullptr);
  QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(clicked, link);
  // A disabled label ignores the click and does not run its action.
  link->Disable();
  clicked = nullptr;
  QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(clicked, nullptr);
}

TEST_F(LabelsTest, TransparentLabelIgnoresItsBackColour) {
  QWidget* w = window();
  TSSay::Options o;
  o.lPixel = true;
  o.nWidth = 100;
  o.nHeight = 30;
  o.nClrBack = nRGB(255, 0, 0);
  o.nClrText = kNavy;
  // The transparent label must show the window's colour and none of its red back colour; the
  // opaque one, built from the same options, fills with red.
  o.lTransparent = true;
  auto* t = new TSSay(
      w, 5, 5, [] { return kit::Value(std::string("ab")); }, o);
  o.lTransparent = false;
  auto* opaque = new TSSay(
      w, 50, 5, [] { return kit::Value(std::string("ab")); }, o);
  QImage img = shot(w);
  EXPECT_TRUE(extentOf(img.copy(t->geometry()), nRGB(255, 0, 0)).isEmpty());
  EXPECT_FALSE(extentOf(img.copy(t->geometry()), kBack).isEmpty());
  EXPECT_FALSE(extentOf(img.copy(opaque->geometry()), nRGB(255, 0, 0)).isEmpty());
}

TEST_F(LabelsTest, ValuesShowThroughThePicture) {
  QWidget* w = window();
  TSSay::Options o;
  // With this picture the value shows a period for thousands and a comma for decimals, padded on
  // the left to 8 characters, as in "    7,00".
  o.cPicture = "@E 9,999.99";
  double amount = 1234.5;
  auto* l = new TSSay(
      w, 0, 0, [&amount] { return kit::Value(amount); }, o);
  EXPECT_EQ(l->GetText(), "1.234,50");
  EXPECT_EQ(l->accessibleName(), QString("1.234,50"));
  amount = 7;
  // Refresh evaluates the block again, so the new amount shows.
  l->Refresh();
  EXPECT_EQ(l->GetText(), "    7,00");
  // VarPut replaces the block with a fixed value, so later changes to amount no longer show.
  l->VarPut(kit::Value(12.25));
  amount = 99;  // the block no longer reads it
  l->Refresh();
  EXPECT_EQ(l->GetText(), "   12,25");
  // SetText splits the caption into lines the same way ssayLines does.
  l->SetText("Uno\r\nDos");
  EXPECT_EQ(l->aCaption, (std::vector<std::string>{"Uno", "Dos"}));
}

TEST_F(LabelsTest, DisabledLabelIsDrawnEngraved) {
  QWidget* w = window();
  TSSay::Options o;
  o.lPixel = true;
  o.nWidth = 100;
  o.nHeight = 30;
  o.nClrText = kNavy;
  o.oFont = kit::TFont("Ms Sans Serif", 0, -20, true);
  auto* l = new TSSay(
      w, 5, 5, [] { return kit::Value(std::string("HM")); }, o);
  // A disabled label drops its text colour and draws a shadow copy, with a highlight copy one
  // pixel further right and down.
  l->Disable();
  QImage img = shot(w).copy(l->geometry());
  const QRect dark = extentOf(img, kit::GetSysColor(kit::COLOR_BTNSHADOW));
  const QRect light = extentOf(img, kit::GetSysColor(kit::COLOR_BTNHIGHLIGHT));
  EXPECT_TRUE(extentOf(img, kNavy).isEmpty());
  ASSERT_FALSE(dark.isEmpty());
  ASSERT_FALSE(light.isEmpty());
  EXPECT_EQ(light.right(), dark.right() + 1);
  EXPECT_EQ(light.bottom(), dark.bottom() + 1);
}

}  // namespace
