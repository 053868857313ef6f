/*
 * Tests TSButton drawing and input using named bitmaps from the test data folder's resource file,
 * plus a TSLines frame and a TSTSay caption. The fixture points the resource loader at that folder
 * and gives each test a fresh 200x100 top window, destroyed before GuiTest's teardown looks for
 * windows left open. Pixel checks rely on the named bitmaps having the colours the inline comments
 * give.
 */
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QTest>

#include "gui/dialog.h"
#include "gui/resources.h"
#include "gui/sbutton.h"
#include "gui_test.h"

namespace {

// DRN_SOURCE_DIR comes from the build; the resource file named in SetUp is looked up in this
// folder.
const std::string kData = std::string(DRN_SOURCE_DIR) + "/platform/gui/tests/data";

class SButtonTest : public kit::test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    kit::setResourceFolder(kData);
    kit::SetResources("KitTest.dll");
    topWindow = std::make_unique<QWidget>();
    topWindow->resize(200, 100);
  }
  void TearDown() override {
    // The top window goes first; destroying it before GuiTest::TearDown keeps a shown top window
    // from being reported as left open.
    topWindow.reset();
    GuiTest::TearDown();
  }
  // Sends enter and leave events straight to the widget rather than moving a real cursor, which
  // also works on the offscreen platform.
  void hover(QWidget* w, bool on) {
    if (on) {
      QEnterEvent e(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
      QApplication::sendEvent(w, &e);
    } else {
      QEvent e(QEvent::Leave);
      QApplication::sendEvent(w, &e);
    }
  }
  std::unique_ptr<QWidget> topWindow;
};

TEST_F(SButtonTest, TheMouseOverLookComesFromItsBitmapAndColourBlocks) {
  kit::TSButton b(topWindow.get(), 10, 10, 40, 30, "",
                  {.cBmpNormal = "Logo",
                   .cBmpOver = "Over",
                   .cBmpDisabled = {},
                   .lRoundRect = false,
                   .lBorder = false,
                   .lTransparent = false},
                  {});
  std::vector<bool> asked;
  // The pane block is asked once per paint, so the three grabs record false, true, false as the
  // hover state changes.
  b.bClrPane = [&](const kit::TSButton& self) {
    asked.push_back(self.lMouseOver());
    return self.lMouseOver() ? kit::nRGB(255, 255, 0) : kit::nRGB(255, 255, 255);
  };
  // The centre of the 40x30 button shows the bitmap; the corner point is where the pane colour
  // shows.
  const QPoint centre(20, 15), corner(1, 1);
  QImage normal = b.grab().toImage();
  hover(&b, true);
  QImage over = b.grab().toImage();
  hover(&b, false);
  QImage back = b.grab().toImage();

  EXPECT_EQ(normal.pixelColor(centre), QColor(255, 0, 0));  // "Logo" is red
  EXPECT_EQ(over.pixelColor(centre), QColor(0, 255, 0));    // "Over" is green
  EXPECT_EQ(over.pixelColor(corner), QColor(255, 255, 0));  // the pane block saw lMouseOver
  EXPECT_EQ(back.pixelColor(centre), QColor(255, 0, 0));
  EXPECT_EQ(asked, (std::vector<bool>{false, true, false}));
}

TEST_F(SButtonTest, ItActsOnAClickThatEndsOnItAndOnTheKeyboard) {
  int ran = 0;
  kit::TSButton b(topWindow.get(), 10, 10, 60, 24, "&Salir", {}, [&] { ++ran; });
  topWindow->show();
  // A press and release both inside the button count as one click.
  QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(ran, 1);
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
  // The release lands at x=100, past the 60-pixel width, so nothing runs.
  QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(100, 5));  // let go elsewhere
  EXPECT_EQ(ran, 1);
  b.setFocus();
  QTest::keyClick(&b, Qt::Key_Space);
  EXPECT_EQ(ran, 2);
  b.Disable();
  b.Click();
  EXPECT_EQ(ran, 2);
  topWindow->hide();
}

TEST_F(SButtonTest, ADisabledBitmapButtonLooksGreyedAndIgnoresTheMouse) {
  int ran = 0;
  kit::TSButton::Look look;
  look.cBmpNormal = "Logo";
  look.lBorder = false;
  kit::TSButton b(topWindow.get(), 10, 10, 40, 30, "", look, [&] { ++ran; });
  // A white pane leaves only the bitmap to decide the centre colour in each state.
  b.bClrPane = [](const kit::TSButton&) { return kit::nRGB(255, 255, 255); };
  topWindow->show();
  const QPoint centre(20, 15);
  const QColor enabled = b.grab().toImage().pixelColor(centre);
  b.Disable();
  const QColor disabled = b.grab().toImage().pixelColor(centre);
  // A click on the disabled button is ignored.
  QTest::mouseClick(&b, Qt::LeftButton, {}, centre);
  EXPECT_EQ(ran, 0);

  EXPECT_EQ(enabled, QColor(255, 0, 0));  // "Logo" is red
  EXPECT_NE(disabled, enabled);
  // Greyed: no hue left of the red.
  EXPECT_EQ(disabled.red(), disabled.green());
  EXPECT_EQ(disabled.green(), disabled.blue());

  // Enabled again, it shows its own picture and acts.
  b.Enable();
  EXPECT_EQ(b.grab().toImage().pixelColor(centre), QColor(255, 0, 0));
  QTest::mouseClick(&b, Qt::LeftButton, {}, centre);
  EXPECT_EQ(ran, 1);

  // A picture given for the disabled state is shown as it is.
  b.SetBitmaps("Logo", {}, "Over");
  b.Disable();
  EXPECT_EQ(b.grab().toImage().pixelColor(centre), QColor(0, 255, 0));
  topWindow->hide();
}

TEST_F(SButtonTest, FrameLinesPaintDarkThenLight) {
  kit::TSLines box(topWindow.get(), 0, 0, 20, 10, kit::TSLines::Kind::Box, kit::nRGB(255, 255, 255),
                   kit::nRGB(0, 0, 0));
  box.SetColor(0, kit::nRGB(200, 0, 0));
  QImage img = box.grab().toImage();
  // The outermost top-left pixel takes the dark colour, while the pixel inside it and the
  // bottom-right corner take the light one.
  EXPECT_EQ(img.pixelColor(0, 0), QColor(0, 0, 0));
  EXPECT_EQ(img.pixelColor(1, 1), QColor(255, 255, 255));
  EXPECT_EQ(img.pixelColor(19, 9), QColor(255, 255, 255));

  // TSTSay takes its caption from the block, which GetText returns.
  kit::TSTSay say(topWindow.get(), 0, 0, 80, 16, [] { return kit::Value(std::string("Hola")); });
  EXPECT_EQ(say.GetText(), "Hola");
}

}  // namespace
