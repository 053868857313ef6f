// The progress bar: gradient lines, caption and filled extent for a value,
// repaint only on a new whole percentage, and what a rendering shows on each
// side of the filled edge.
#include <QEvent>
#include <QImage>
#include <QTest>
#include <QWidget>

#include "gui/colors.h"
#include "gui/dialog.h"
#include "gui/resources.h"
#include "gui_test.h"
#include "ui/meter.h"
#include "xb/runtime.h"

namespace ui {
namespace {

using kit::Color;
using kit::nRGB;

class MeterTest : public kit::test::GuiTest {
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
  TVMeter* bar(int width, int height, MeterOptions o = {}) {
    return TVMeter::New(host, 10, 10, {}, width, height, true, o);
  }
  static Color at(const QImage& img, int x, int y) { return kit::fromQColor(img.pixelColor(x, y)); }

  QWidget* host = nullptr;
};

TEST(GradientTest, LinesStepAndCutToWholeNumbers) {
  struct Case {
    Color from, to;
    int kind, lines;
    std::vector<int> red;  // the red component of each line
  };
  const Case cases[] = {
      // 255 / 8 = 31.875 a line, cut after each step.
      {nRGB(0, 0, 0), nRGB(255, 0, 0), 3, 8, {0, 31, 62, 93, 124, 155, 186, 217}},
      // Downwards: 255 - 63.75 each line.
      {nRGB(255, 0, 0), nRGB(0, 0, 0), 3, 4, {255, 191, 127, 63}},
      // Mirrored: half the span, both edges the first colour.
      {nRGB(0, 0, 0), nRGB(255, 0, 0), kGradientMirrored, 6, {0, 85, 170, 170, 85, 0}},
      {nRGB(0, 0, 0), nRGB(255, 0, 0), kGradientMirrored, 5, {0, 102, 204, 102, 0}},
      // Beyond the target the component is kept within 0..255.
      {nRGB(200, 0, 0), nRGB(255, 0, 0), 3, 3, {200, 218, 236}},
  };
  for (const Case& c : cases) {
    std::vector<Color> got = gradientColors(c.from, c.to, c.kind, c.lines);
    ASSERT_EQ(got.size(), c.red.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(kit::redOf(got[i]), c.red[i]) << "line " << i;
  }
  EXPECT_TRUE(gradientColors(0, 255, 3, 0).empty());
}

TEST_F(MeterTest, CaptionAndFilledExtentFollowTheValue) {
  struct Case {
    double total, value;
    std::string text;
    bool noPercentage;
    std::string caption;
    int extent;  // of a 161-pixel bar
  };
  const Case cases[] = {
      {10, 5, " ", false, "50%", 80},                                        // 161 / 100 * 50 = 80.5
      {10, 15, " ", false, "100%", 161},                                     // beyond the total: full
      {10, -3, " ", false, "0%", 0},                                         // below zero: empty
      {0, 5, " ", false, "0%", 0},                                           // a zero total
      {3, 1, "Paso", false, "Paso 33%", 53}, {200, 2, " ", false, "1%", 1},  // the first whole percent shows
      {200, 1.5, " ", false, "1%", 0},                                       // 0.75 % rounds to 1 but fills nothing yet
      {10, 5, "Paso", true, "Paso", 80},
  };
  for (const Case& c : cases) {
    MeterOptions o;
    o.nTotal = c.total;
    o.cText = c.text;
    o.lNoPercentage = c.noPercentage;
    TVMeter* m = bar(161, 20, o);
    m->Set(c.value);
    EXPECT_EQ(m->caption(), c.caption) << c.total << " " << c.value;
    EXPECT_EQ(m->filledExtent(), c.extent) << c.total << " " << c.value;
    EXPECT_GE(m->nValue(), 0);
    EXPECT_LE(m->nValue(), std::max(0.0, c.total));
    delete m;
  }
}

TEST_F(MeterTest, SetRepaintsOnlyOnANewWholePercentage) {
  MeterOptions o;
  o.nTotal = 100;
  TVMeter* m = bar(161, 20, o);
  host->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  m->installEventFilter(&counter);
  m->Set(50.1);
  m->Set(50.4);
  m->Set(50.9);
  EXPECT_EQ(counter.paints, 1);
  m->Set(51);
  EXPECT_EQ(counter.paints, 2);
  m->SetTotal(200);  // a new total always repaints
  EXPECT_EQ(counter.paints, 3);
  host->hide();
}

TEST_F(MeterTest, HorizontalBarShowsTheFilledPartLeftOfItsEdge) {
  MeterOptions o;
  o.nTotal = 10;
  TVMeter* m = bar(161, 20, o);
  m->Set(5);
  EXPECT_EQ(m->width(), 161);  // the window keeps its size: the painting is clipped
  QImage img = m->grab().toImage();
  const std::vector<Color> filled = gradientColors(m->nClrBar1(), m->nClrBar2(), m->nTipo(), 20);
  const std::vector<Color> empty =
      gradientColors(kit::GetSysColor(kit::COLOR_BTNSHADOW), kit::GetSysColor(kit::COLOR_BTNHIGHLIGHT), m->nTipo(), 20);
  for (int y : {0, 1, 2, 17, 19}) {
    EXPECT_EQ(at(img, 0, y), filled[y]) << y;
    EXPECT_EQ(at(img, 79, y), filled[y]) << y;
    EXPECT_EQ(at(img, 80, y), empty[y]) << y;
    EXPECT_EQ(at(img, 160, y), empty[y]) << y;
  }
  // The caption "50%" straddles the edge: white over the bar, black beyond.
  const Color white = nRGB(255, 255, 255), black = nRGB(0, 0, 0);
  int whiteLeft = 0, blackLeft = 0, whiteRight = 0, blackRight = 0;
  for (int y = 3; y < 19; ++y)
    for (int x = 0; x < 161; ++x) {
      Color c = at(img, x, y);
      if (x < 80) {
        whiteLeft += c == white;
        blackLeft += c == black;
      } else {
        whiteRight += c == white;
        blackRight += c == black;
      }
    }
  EXPECT_GT(whiteLeft, 0);
  EXPECT_EQ(blackLeft, 0);
  EXPECT_GT(blackRight, 0);
  EXPECT_EQ(whiteRight, 0);
}

TEST_F(MeterTest, ALowerValueRepaintsTheOldFilledPartEmpty) {
  MeterOptions o;
  o.nTotal = 100;
  o.lNoPercentage = true;
  o.cText = "";
  TVMeter* m = bar(161, 20, o);
  host->show();
  m->Set(50);
  EXPECT_EQ(at(m->grab().toImage(), 60, 0), m->nClrBar1());
  m->Set(25);
  QImage img = m->grab().toImage();
  EXPECT_EQ(at(img, 39, 0), m->nClrBar1());  // 161 / 100 * 25 = 40.25
  EXPECT_EQ(at(img, 40, 0), kit::GetSysColor(kit::COLOR_BTNSHADOW));
  EXPECT_EQ(at(img, 60, 0), kit::GetSysColor(kit::COLOR_BTNSHADOW));
  m->Set(0);
  EXPECT_EQ(at(m->grab().toImage(), 0, 0), kit::GetSysColor(kit::COLOR_BTNSHADOW));
  host->hide();
}

TEST_F(MeterTest, VerticalBarFillsFromTheBottom) {
  MeterOptions o;
  o.nTotal = 100;
  o.lVertical = true;
  o.nTipo = 3;
  TVMeter* m = bar(20, 100, o);
  const Color shadow = kit::GetSysColor(kit::COLOR_BTNSHADOW);
  m->Set(30);
  QImage img = m->grab().toImage();
  EXPECT_EQ(m->filledExtent(), 30);
  EXPECT_EQ(at(img, 0, 99), m->nClrBar1());
  EXPECT_EQ(at(img, 0, 70), m->nClrBar1());
  EXPECT_EQ(at(img, 0, 69), shadow);
  EXPECT_EQ(at(img, 0, 0), shadow);
  m->Set(100);
  img = m->grab().toImage();
  EXPECT_EQ(at(img, 0, 0), m->nClrBar1());
  m->Set(0);
  img = m->grab().toImage();
  EXPECT_EQ(at(img, 0, 99), shadow);  // an empty bar, not a full one
}

TEST_F(MeterTest, ReDefineTakesTheTemplateItemWithItsOwnDefaults) {
  kit::useResources(
      kit::ResourceLibrary::parse("PRUEBA DIALOG 0, 0, 200, 60\nBEGIN\n"
                                  "  CONTROL \"\", 201, \"TVMeter\", WS_CHILD | WS_VISIBLE, 10, 10, 100, 8\nEND\n",
                                  "prueba.rc", "."));
  kit::TDialog dlg("PRUEBA");
  const QRect place = dlg.item(201)->geometry();
  TVMeter* m = TVMeter::ReDefine(&dlg, 201);
  EXPECT_EQ(dlg.item(201), m);
  EXPECT_EQ(m->geometry(), place);
  EXPECT_EQ(m->nClrPane(), nRGB(0, 0, 0));
  EXPECT_EQ(m->nTipo(), 3);
  EXPECT_EQ(m->nTotal(), 10);
  m->Set();  // the default value callback gives 1
  EXPECT_EQ(m->caption(), "10%");
}

TEST_F(MeterTest, XbaseObjectSetsTotalAndValueAndEnds) {
  xb::Runtime rt;
  TVMeter* m = bar(161, 20);
  xb::Value o = meterObject(m);
  auto send = [&](const char* msg, std::vector<xb::Value> args = {}) { return o.asObject()->send(rt, msg, args); };
  send("SETTOTAL", {xb::Value::integer(21)});
  send("SET", {xb::Value::integer(7)});
  EXPECT_EQ(send("NTOTAL").asNumber(), 21);
  EXPECT_EQ(m->caption(), "33%");
  EXPECT_EQ(send("NWIDTH").asNumber(), 161);  // the kit's own messages still answer
  host->show();
  EXPECT_TRUE(m->isVisible());
  send("END");
  EXPECT_FALSE(m->isVisible());
  send("SET", {xb::Value::integer(21)});  // an ended bar takes no more values
  EXPECT_EQ(m->nValue(), 7);
  host->hide();
}

}  // namespace
}  // namespace ui
