/*
 * Tests the alert box in two ways. Pure helpers split a message into lines and compute the dialog
 * geometry from measured line widths and caption widths. The real dialog is driven through the
 * fixture's modal hook to check its return code, default title and button, starting focus, widget
 * positions, title width, code-page conversion and the beep. Before each ALERT call, modal.on(...)
 * arms the hook, and its drive or press action then runs on the open dialog. modal.seen() records
 * what each dialog showed.
 */
#include <unistd.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "gui/alert.h"
#include "gui/gdi.h"
#include "gui/services.h"
#include "gui/text.h"
#include "gui_test.h"
#include "host/paths.h"
#include "host/codepage.h"

namespace {

using kit::ModalKind;

class AlertTest : public kit::test::GuiTest {};

// Semicolons and line endings both split lines. Trailing spaces are trimmed but leading ones kept,
// so "  Dos  " gives "  Dos". A lone ';' gives two empty lines, and a 300-character line wraps
// into 254 and 46.
TEST(AlertLines, SplitsAtSemicolonsWrapsAndTrims) {
  struct Case {
    std::string message;
    std::vector<std::string> lines;
  };
  const std::string long300(300, 'x');
  const std::vector<Case> cases = {
      {"Uno;Dos", {"Uno", "Dos"}},
      {"Uno   ;  Dos  ", {"Uno", "  Dos"}},
      {"Uno\r\nDos\nTres", {"Uno", "Dos", "Tres"}},
      {";", {"", ""}},
      {long300, {std::string(254, 'x'), std::string(46, 'x')}},
  };
  for (const Case& c : cases) EXPECT_EQ(kit::alertLines(c.message), c.lines) << c.message;
}

TEST(AlertLayout, SizesFollowTheTextAndTheButtons) {
  // One 100-pixel line, 15-pixel characters, one 40-pixel caption.
  kit::AlertLayout l = kit::layoutAlert({100}, 6, 15, {40}, 50);
  // Worked numbers: the box is the line plus 10 (110), the button is the caption plus 30 (70), and
  // the single button's left is (190 - 70 - 15) / 2 = 52.
  EXPECT_EQ(l.boxWidth, 110);
  EXPECT_EQ(l.boxHeight, 15);
  EXPECT_FALSE(l.overflow);
  EXPECT_EQ(l.buttonWidth, 70);
  EXPECT_EQ(l.buttonHeight, 25);  // 1.7 x 15, whole part
  EXPECT_EQ(l.buttonTop, 70);     // max(15, 20) + 50
  EXPECT_EQ(l.dialogWidth, 190);  // 110 + 80
  // Button height plus button top plus 40: 25 + 70 + 40 = 135.
  EXPECT_EQ(l.dialogHeight, 25 + 70 + 40);
  EXPECT_EQ(l.buttonLefts, std::vector<int>{(190 - 70 - 15) / 2});
}

TEST(AlertLayout, LongMessagesAreCutAndScroll) {
  // 40 lines of 15 pixels: 600 high, cut to 400.
  kit::AlertLayout tall = kit::layoutAlert(std::vector<int>(40, 100), 6, 15, {40}, 50);
  // The 600-pixel text height is capped at 400 and marked as overflowing, with no cut in width.
  EXPECT_EQ(tall.boxHeight, 400);
  EXPECT_TRUE(tall.overflow);
  EXPECT_FALSE(tall.widthCut);
  // One line of 700 pixels: 500 wide, overflowing, at least 100 high.
  kit::AlertLayout wide = kit::layoutAlert({700}, 6, 15, {40}, 50);
  EXPECT_EQ(wide.boxWidth, 500);
  EXPECT_TRUE(wide.widthCut);
  EXPECT_TRUE(wide.overflow);
  // The 700-pixel line is cut to 500 wide and gets a height of 100, so the buttons start at 100 +
  // 50 = 150.
  EXPECT_EQ(wide.boxHeight, 100);
  EXPECT_EQ(wide.buttonTop, 150);
}

TEST(AlertLayout, ButtonsShareOneWidthAndWidenTheBox) {
  // Three captions of different widths; the row needs more than the text.
  kit::AlertLayout l = kit::layoutAlert({20}, 6, 15, {30, 90, 60}, 10);
  // Every button takes the widest caption plus 30 (90 + 30 = 120). The row needs 3 × 120 + 5 × 7 =
  // 395, wider than the text, so the dialog is 405. Buttons start 130 apart, and the first sits at
  // (405 - 360 - 17) / 2 = 14.
  EXPECT_EQ(l.buttonWidth, 120);
  const int need = 3 * 120 + 5 * 7;
  EXPECT_EQ(l.dialogWidth, need + 10);
  const int first = (l.dialogWidth - 3 * 120 - 17) / 2;
  EXPECT_EQ(l.buttonLefts, (std::vector<int>{first, first + 130, first + 260}));
  // A long caption bar text widens the dialog too.
  EXPECT_EQ(kit::layoutAlert({20}, 6, 15, {30}, 400).dialogWidth, 480);
}

TEST_F(AlertTest, ResultIsTheButtonPressedAndZeroOnEscOrClose) {
  struct Case {
    const char* name;
    std::function<void(QWidget*)> act;
    int expected;
  };
  // Buttons are pressed by their text without the '&'. The result is the 1-based index of the
  // button pressed, and it is 0 for Esc or the close box.
  const std::vector<Case> cases = {
      {"first button", [](QWidget* w) { kit::test::pressButton(w, "Sí"); }, 1},
      {"second button", [](QWidget* w) { kit::test::pressButton(w, "No"); }, 2},
      {"Esc", [](QWidget* w) { QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Escape); }, 0},
      {"close box", [](QWidget* w) { w->close(); }, 0},
  };
  for (const Case& c : cases) {
    // The hook is armed before every call because each ALERT opens a new dialog.
    modal.on(ModalKind::Alert, "Desea terminar").drive(c.act);
    EXPECT_EQ(kit::ALERT(host::cp1252("Desea terminar su sesión ?"), {host::cp1252("&Sí"), "&No"}), c.expected)
        << c.name;
  }
}

TEST_F(AlertTest, DefaultsAndStartFocusOnTheText) {
  QString focused;
  QString title;
  QStringList buttons;
  modal.on(ModalKind::Alert, "Diálogo de Alerta").drive([&](QWidget* w) {
    title = w->windowTitle();
    QWidget* f = QApplication::focusWidget() ? QApplication::focusWidget() : w->focusWidget();
    focused = f ? f->objectName() : QString();
    for (auto* b : w->findChildren<QPushButton*>()) buttons << b->text();
    kit::test::pressButton(w, "Aceptar");
  });
  // With no arguments, ALERT shows the default title and one Aceptar button, and the focus starts
  // on the widget named "text".
  EXPECT_EQ(kit::ALERT(), 1);
  EXPECT_EQ(title, QString::fromUtf8("Atención..."));
  EXPECT_EQ(focused, QStringLiteral("text"));
  EXPECT_EQ(buttons, QStringList{QStringLiteral("&Aceptar")});

  // nFocus 2 puts the focus on the first button.
  modal.on(ModalKind::Alert).drive([&](QWidget* w) {
    QWidget* f = w->focusWidget();
    focused = f ? f->objectName() : QString();
    w->close();
  });
  kit::ALERT("Hola", {"&Uno", "&Dos"}, "T", 2);
  EXPECT_EQ(focused, QStringLiteral("button1"));
}

TEST_F(AlertTest, WidgetsStandWhereTheLayoutPutsThem) {
  QRect text, b1, b2;
  bool vbar = false, hbar = true;
  QSize size;
  QPoint centre;
  modal.on(ModalKind::Alert).drive([&](QWidget* w) {
    centre = w->frameGeometry().center();
    auto* t = w->findChild<QPlainTextEdit*>(QStringLiteral("text"));
    text = t->geometry();
    vbar = t->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    hbar = t->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    b1 = w->findChild<QPushButton*>(QStringLiteral("button1"))->geometry();
    b2 = w->findChild<QPushButton*>(QStringLiteral("button2"))->geometry();
    size = w->size();
    w->close();
  });
  std::string message;
  // Forty "Linea" lines; pop_back drops the trailing separator so no empty 41st line appears.
  for (int i = 0; i < 40; ++i) message += "Linea;";
  message.pop_back();
  kit::ALERT(message, {"&Reintentar", "&Cancelar"}, "Tabla ocupada");

  // The expected sizes are measured with the dialog's text font. The assertion makes sure 40 lines
  // really exceed the 400-pixel cap.
  const QFontMetrics fm(kit::TFont("Ms Sans Serif", 0, -12).font());
  ASSERT_GT(fm.height() * 40, 400);
  // The text box sits at (70, 25), one line's width plus 10 wide and capped at 400 high. Its
  // vertical bar is always on and its horizontal bar is not.
  EXPECT_EQ(text, QRect(70, 25, fm.horizontalAdvance(QStringLiteral("Linea")) + 10, 400));
  EXPECT_TRUE(vbar);
  EXPECT_FALSE(hbar);
  // Buttons start 50 below the capped box. They share one width and stand 10 pixels apart. The
  // height is the button height (1.7 × line height, truncated) + 450 + 40.
  EXPECT_EQ(b1.top(), 450);
  EXPECT_EQ(b1.width(), b2.width());
  EXPECT_EQ(b2.left() - b1.left(), b1.width() + 10);
  EXPECT_EQ(size.height(), static_cast<int>(1.7 * fm.height()) + 450 + 40);
  const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
  // A tolerance of 2 pixels allows for rounding when the dialog is centred.
  EXPECT_LE((centre - screenCentre).manhattanLength(), 2) << "centred on the screen";
}

TEST_F(AlertTest, TheBoxIsWideEnoughForItsTitleAsTheTitleBarDrawsIt) {
  int width = 0;
  QString title;
  modal.on(ModalKind::Alert).drive([&](QWidget* w) {
    width = w->width();
    title = w->windowTitle();
    w->close();
  });
  kit::ALERT("Hola", {"   &Si   ", "   &No   "}, host::cp1252("Seleccione su opción"));
  EXPECT_EQ(title, QString::fromUtf8("Seleccione su opción"));
  // The dialog must be at least the title's drawn width plus 80 wide, so the title bar does not
  // cut it.
  EXPECT_GE(width, kit::titleTextWidth(title) + 80);
}

TEST_F(AlertTest, MessageAndTitlePassTheCodePageRule) {
  // "Atención" with ó stored as the code-page-850 byte A2.
  modal.on(ModalKind::Alert, "Atención").withTitle("Atención").press(1);
  EXPECT_EQ(kit::ALERT("Atenci\xA2n", {}, "Atenci\xA2n"), 1);
  // Captions are shown as given: a Windows-1252 ó stays ó.
  modal.on(ModalKind::Alert).press(1);
  kit::ALERT("x", {"Opci\xF3n"});
  // The second dialog's options show that the caption byte F3 reached the screen as ó.
  ASSERT_EQ(modal.seen().size(), 2u);
  EXPECT_EQ(modal.seen()[1].options, QStringList{QString::fromUtf8("Opción")});
}

TEST_F(AlertTest, BeepPlaysDingOrFallsBackToTheDefaultSound) {
  // The process id in the folder name keeps concurrent runs from sharing the sound file.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("alert_beep_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // While this scope lives, the path lookup uses the temporary folder, where the test places or
  // leaves out ding.wav.
  host::PathScope paths({folder, {}, {}});
  // The call the fake services record when the fallback tone at the kit's default frequency and
  // length is played.
  const std::string tone = "tone " + std::to_string(kit::kDefaultSoundHz) + " " + std::to_string(kit::kDefaultSoundMs);

  kit::MSGBEEP();                                    // no DING.WAV yet
  { std::ofstream(folder / "ding.wav") << "RIFF"; }  // found whatever its case
  kit::MSGBEEP();
  services.soundResult = false;  // the player cannot play it
  kit::MSGBEEP();
  // Expected calls: the tone when the file is missing, then the wave once the lower-case file
  // exists. The third call tries the wave, which now fails, and falls back to the tone, so it
  // records two entries.
  EXPECT_EQ(services.calls(), (std::vector<std::string>{tone, "wave DING.WAV", "wave DING.WAV", tone}));
  std::filesystem::remove_all(folder);
}

}  // namespace
