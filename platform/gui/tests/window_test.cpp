/*
 * Drives the kit's MDI frame, its children, bar buttons, message bar, menus and box placement in
 * live Qt windows. Each test builds a frame with makeFrame, shows it through Activate with an
 * options struct, then acts on it with QTest clicks or direct calls. Questions the frame raises
 * are answered from the fixture's modal script in the order they are queued, so each on() must
 * come before the call that raises that question. The frame is held in a unique_ptr so a test can
 * drop it early or leave that to TearDown.
 */
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include "gui/picture.h"
#include "gui/placement.h"
#include "gui/services.h"
#include "gui/text.h"
#include "gui/timer.h"
#include "gui/window.h"
#include "gui_test.h"
#include "host/codepage.h"

namespace {

using kit::ModalKind;

class WindowTest : public kit::test::GuiTest {
 protected:
  // The frame must be gone before GuiTest::TearDown runs, because that fails the test for any
  // top-level window still visible.
  void TearDown() override {
    frame.reset();  // deleting a frame asks nothing
    GuiTest::TearDown();
  }
  // Title and message-bar text go through host::cp1252 because the kit takes Windows-1252 bytes;
  // showing the frame is left to each test's Activate call.
  void makeFrame() {
    frame = std::make_unique<kit::TMdiFrame>(host::cp1252("Sistema Dornavelle Tributario 2011"));
    frame->SetMsgBar(host::cp1252("Seleccione su opción"));
    frame->resize(800, 600);
  }
  std::unique_ptr<kit::TMdiFrame> frame;
};

TEST_F(WindowTest, TheFrameClosesOnlyWhenTheQuestionSaysSo) {
  makeFrame();
  // The valid callback lets the frame close only when the alert answers 1, the first button;
  // answers 2 and 0 keep it open.
  auto askToEnd = [](kit::TMdiFrame&) {
    return kit::ALERT(host::cp1252("Desea terminar su sesión ?"), {"   &Si   ", "   &No   "},
                      host::cp1252("Seleccione su opción")) == 1;
  };
  frame->Activate({.maximized = false, .centered = true, .init = {}, .valid = askToEnd, .paint = {}});
  // A child is opened so the test can check that a refused End leaves it in place.
  auto* child = new kit::TMdiChild(frame.get(), host::cp1252("Datos básicos del Declarante"));
  child->Activate();

  // The expectation is queued first because the alert runs inside End, before End returns.
  modal.on(ModalKind::Alert, "Desea terminar").withTitle("Seleccione su opción").press(2);
  EXPECT_FALSE(frame->End());
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(kit::mdiChildren(*frame).size(), 1u);

  // A plain close() asks the same question through the valid callback, so Esc (answer 0) keeps the
  // frame up as well.
  modal.on(ModalKind::Alert, "Desea terminar").press(0);  // closed with Esc
  frame->close();
  EXPECT_TRUE(frame->isVisible());

  modal.on(ModalKind::Alert, "Desea terminar").press(1);
  EXPECT_TRUE(frame->End());
  EXPECT_FALSE(frame->isVisible());
  // Once End has returned true, deleting the frame raises no question, so nothing is queued.
  frame.reset();
}

// Run blocks in the event loop until the frame closes; the single-shot timer, with the frame as
// its context, calls End from inside that loop. With no valid callback End asks nothing, and init
// must run exactly once.
TEST_F(WindowTest, RunReturnsOnceTheFrameHasClosed) {
  makeFrame();
  int inits = 0;
  frame->Activate(
      {.maximized = false, .centered = false, .init = [&](kit::TMdiFrame&) { ++inits; }, .valid = {}, .paint = {}});
  QTimer::singleShot(50, frame.get(), [&] { frame->End(); });
  frame->Run();
  EXPECT_FALSE(frame->isVisible());
  EXPECT_EQ(inits, 1);
}

TEST_F(WindowTest, BarButtonsRunTheirActionsAndGroupWithGaps) {
  makeFrame();
  // The two numbers are each button's width and height, as the size check below confirms.
  kit::TBar* bar = frame->SetBar(58, 60);
  std::vector<std::string> ran;
  auto* calc = new kit::TBtnBmp(bar, "CALC2", "Calculadora", [&] { ran.push_back("calc"); });
  new kit::TBtnBmp(bar, "CALEND2", "Calendario", [&] { ran.push_back("cal"); });
  // The last argument true marks the start of a new group; the separator count below checks that
  // only this button adds a gap.
  auto* decl = new kit::TBtnBmp(
      bar, "General1", host::cp1252("Datos Básicos Declarantes"), [&] { ran.push_back("decl"); }, true);
  frame->Activate({.maximized = false, .centered = false, .init = {}, .valid = {}, .paint = {}});
  // Clicking in a different order from creation shows that ran records clicks, not construction.
  QTest::mouseClick(decl, Qt::LeftButton);
  QTest::mouseClick(calc, Qt::LeftButton);
  EXPECT_EQ(ran, (std::vector<std::string>{"decl", "calc"}));
  EXPECT_EQ(calc->size(), QSize(58, 60));
  EXPECT_EQ(decl->toolTip(), QString::fromUtf8("Datos Básicos Declarantes"));
  // One gap: before the third button.
  int separators = 0;
  for (QAction* a : bar->actions()) separators += a->isSeparator();
  EXPECT_EQ(separators, 1);
  // belowLeft is the global position of the button's bottom-left corner, taken from mapToGlobal.
  EXPECT_EQ(decl->belowLeft(), decl->mapToGlobal(QPoint(0, decl->height())));
}

TEST_F(WindowTest, TheMessageBarShowsMenuMessagesTheDateAndInsertMode) {
  makeFrame();
  kit::TMenu forms = frame->AddMenu("&Formularios");
  int opened = 0;
  // AddItem takes the caption, the action, a resource name and the text the message bar shows
  // while the item is hovered.
  QAction* item = forms.AddItem(
      host::cp1252("Datos básicos del Declarantes Impuestos Generales"), [&] { ++opened; }, "MN_GENERAL1",
      host::cp1252("Datos básicos del Declarantes Impuestos Generales"));
  frame->Activate({.maximized = false, .centered = false, .init = {}, .valid = {}, .paint = {}});
  kit::TMsgBar* bar = frame->oMsgBar();
  EXPECT_EQ(bar->cMsg(), host::cp1252("Seleccione su opción"));
  EXPECT_EQ(bar->cDate(), "15-03-2011");  // the fake clock's day

  item->hover();
  EXPECT_EQ(bar->cMsg(), host::cp1252("Datos básicos del Declarantes Impuestos Generales"));
  // Emitting aboutToHide by hand stands for the menu closing; the bar must fall back to the
  // frame's default message.
  emit forms.menu()->aboutToHide();
  EXPECT_EQ(bar->cMsg(), host::cp1252("Seleccione su opción"));
  item->trigger();
  EXPECT_EQ(opened, 1);

  // The insert-mode indicator is refreshed only by a timer, so cKeys stays empty until the
  // fixture's timers are fired by hand.
  kit::EditBuffer::setInsertMode(true);
  EXPECT_EQ(bar->cKeys(), "");
  kit::TTimer::fireTimers();
  EXPECT_EQ(bar->cKeys(), "Ins");
  // Insert mode is a static setting that outlives the test, so it is put back.
  kit::EditBuffer::setInsertMode(false);
}

TEST_F(WindowTest, TheFrameFontLeavesTheMenuAndMessageBarsTheirDesktopFonts) {
  makeFrame();
  frame->AddMenu("&Formularios").AddItem("Uno", {});
  auto* child = new kit::TMdiChild(frame.get(), "Fichas");
  auto* label = new QLabel(QStringLiteral("Nombre"), child->client());
  // The frame's font must reach controls inside a child, while the menu bar and message bar keep
  // the application's per-class fonts.
  frame->SetFont(kit::TFont("Ms Sans Serif", 0, -8));
  EXPECT_EQ(label->font().pixelSize(), 11);
  EXPECT_EQ(frame->menuBar()->font(), QApplication::font("QMenuBar"));
  EXPECT_EQ(frame->oMsgBar()->font(), QApplication::font("QStatusBar"));
  EXPECT_NE(frame->oMsgBar()->font(), label->font());
}

TEST_F(WindowTest, BoxesCentreOnTheWindowThatStartedThemAndStayOnScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  makeFrame();
  frame->Activate({.maximized = false, .centered = false, .init = {}, .valid = {}, .paint = {}});
  frame->setGeometry(40, 30, 800, 600);
  // The dialog stands in for a screen opened from the frame; it must be the active window before
  // startingWindow is checked.
  QDialog dialog;  // a screen opened from the frame, now the active window
  dialog.setGeometry(300, 200, 400, 300);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  EXPECT_EQ(kit::startingWindow(), &dialog);

  QWidget box;
  box.resize(200, 80);
  // centreOn matches frame-geometry centres; given a plain widget it uses that widget's window,
  // and given nullptr it centres on the primary screen's available area.
  kit::centreOn(&box, kit::startingWindow());
  EXPECT_EQ(box.frameGeometry().center(), dialog.frameGeometry().center());
  kit::centreOn(&box, frame->oWndClient());  // a widget stands for its window
  EXPECT_EQ(box.frameGeometry().center(), frame->frameGeometry().center());
  kit::centreOn(&box, nullptr);
  EXPECT_EQ(box.frameGeometry().center(), screen.center());

  // A window partly off the screen: the box stays wholly on it.
  dialog.move(screen.right() - 100, screen.bottom() - 50);
  // With the dialog moved near the bottom-right corner, a centred box would spill off the screen,
  // so it is pushed back inside.
  kit::centreOn(&box, &dialog);
  EXPECT_TRUE(screen.contains(box.frameGeometry())) << box.frameGeometry().x() << "," << box.frameGeometry().y();
  // Once the screen has closed, the program's frame owns the next box.
  dialog.close();
  // Processing events lets the close and the change of active window settle before startingWindow
  // falls back to the frame.
  QApplication::processEvents();
  EXPECT_EQ(kit::startingWindow(), frame.get());
}

TEST_F(WindowTest, TheBackgroundHasNoSeamWhereItsBitmapWouldRepeat) {
  // A bitmap 8 pixels high going from dark at the top to light at the bottom.
  QImage gradient(4, 8, QImage::Format_RGB32);
  // Each row's grey is 30 times its row number, so rows run from 0 at the top to 210 at the
  // bottom.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 4; ++x) gradient.setPixel(x, y, qRgb(30 * y, 30 * y, 30 * y));
  makeFrame();
  frame->SetBrush(kit::TBrush(kit::TBitmap(QPixmap::fromImage(gradient))));
  frame->Activate({.maximized = false, .centered = false, .init = {}, .valid = {}, .paint = {}});
  // The check runs twice because growing the frame must repaint the background the same way.
  for (int height : {400, 600}) {  // taller than the bitmap, and again after growing
    frame->resize(400, height);
    QApplication::processEvents();
    QWidget* viewport = frame->oWndClient()->viewport();
    const QImage shot = viewport->grab().toImage();
    ASSERT_GT(shot.height(), 8);
    // Going down column 2, a row darker than the one above counts as a drop, which would mean the
    // bitmap starts over vertically; with none, it is stretched down the whole height.
    int darkest = 256, lightest = -1, drops = 0;
    for (int y = 0, previous = -1; y < shot.height(); ++y) {
      const int v = qGray(shot.pixel(2, y));
      if (v < previous) ++drops;  // the picture starting over
      previous = v;
      darkest = std::min(darkest, v);
      lightest = std::max(lightest, v);
    }
    EXPECT_EQ(drops, 0) << height;
    EXPECT_LE(darkest, 30) << "the bitmap's top shows";
    EXPECT_GE(lightest, 180) << "and its bottom";
    // Across, the bitmap repeats as before.
    EXPECT_EQ(shot.pixel(1, 5), shot.pixel(5, 5));
  }
}

TEST_F(WindowTest, MenusTakeTheKitsColours) {
  makeFrame();
  kit::TMenu forms = frame->AddMenu("&Formularios");
  forms.AddItem("Uno", {});
  // Each list sets the menu colours of one kind of menu; only the first colour of each is checked,
  // at the bar's right end past the items and at the foot of the drop-down.
  frame->SetMenuColors({kit::nRGB(220, 220, 255), 0, kit::nRGB(249, 249, 239), 0, kit::nRGB(196, 196, 96)},
                       {kit::nRGB(255, 255, 255), 0, kit::nRGB(255, 238, 194), 0, 0});
  frame->Activate({.maximized = false, .centered = false, .init = {}, .valid = {}, .paint = {}});
  QImage bar = frame->menuBar()->grab().toImage();
  EXPECT_EQ(bar.pixelColor(bar.width() - 2, bar.height() / 2), QColor(220, 220, 255));
  // The drop-down has never been shown, so it is polished first to make its style apply before the
  // grab.
  forms.menu()->ensurePolished();
  QImage drop = forms.menu()->grab().toImage();
  EXPECT_EQ(drop.pixelColor(drop.width() / 2, drop.height() - 2), QColor(255, 255, 255));
}

TEST_F(WindowTest, ChildrenTileAndAskBeforeClosing) {
  makeFrame();
  frame->Activate({.maximized = false, .centered = false, .init = {}, .valid = {}, .paint = {}});
  auto* a = new kit::TMdiChild(frame.get(), "Uno");
  auto* b = new kit::TMdiChild(frame.get(), "Dos");
  a->Activate();
  b->Activate();
  frame->TileVertical();
  const QRect area = frame->oWndClient()->viewport()->rect();
  // Tiling splits the viewport in halves with integer division: on a 783-pixel width the first
  // child gets 391 pixels and the second starts at 391.
  EXPECT_EQ(a->geometry(), QRect(0, 0, area.width() / 2, area.height()));
  EXPECT_EQ(b->geometry().left(), area.width() / 2);
  frame->TileHorizontal();
  EXPECT_EQ(b->geometry(), QRect(0, area.height() / 2, area.width(), area.height() / 2));
  // Cascaded, each window keeps its size, one a title bar below and right of the other.
  a->resize(300, 200);
  b->resize(320, 180);
  // Cascade keeps each child's size, places the first at the origin and offsets the next equally
  // right and down, which is why left equals top.
  frame->Cascade();
  EXPECT_EQ(a->geometry(), QRect(0, 0, 300, 200));
  EXPECT_EQ(b->size(), QSize(320, 180));
  EXPECT_GT(b->geometry().top(), 0);
  EXPECT_EQ(b->geometry().left(), b->geometry().top());

  bool allow = false;
  int ended = 0;
  // Both callbacks capture locals, so they stay valid only while this test runs.
  b->bValid = [&](kit::TMdiChild&) { return allow; };
  b->bEnd = [&](kit::TMdiChild&) { ++ended; };
  EXPECT_FALSE(b->End());
  allow = true;
  EXPECT_TRUE(b->End());
  // The end callback is counted only after events are processed, so the test does not rely on it
  // running inside End.
  QApplication::processEvents();
  EXPECT_EQ(ended, 1);
  ASSERT_EQ(kit::mdiChildren(*frame).size(), 1u);
  EXPECT_EQ(kit::mdiChildren(*frame)[0]->cTitle(), "Uno");
}

}  // namespace
