/*
 * Drives dialog controls built from a test resource file through real focus, key and mouse events.
 * Each fixture loads the dialog DLG_CONTROLS and attaches controls by their item ids. The tests
 * check that entry fields read and write their bound variables as a user types, that VALID and
 * WHEN blocks steer focus and enabling, that changes made by the program fire no change blocks,
 * and that modal activation and centring hold while init blocks run.
 */
#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <map>

#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/resources.h"
#include "gui/text.h"
#include "gui_test.h"

namespace {

using kit::Binding;
using kit::Value;

// DRN_SOURCE_DIR is a compile-time definition; the resource files are read from the tests' data
// folder beneath it.
const std::string kData = std::string(DRN_SOURCE_DIR) + "/platform/gui/tests/data";

class ControlsTest : public kit::test::GuiTest {
 protected:
  // The resource folder and resource file must be set before the dialog is built, since the dialog
  // is loaded from them by name.
  void SetUp() override {
    GuiTest::SetUp();
    kit::setResourceFolder(kData);
    kit::SetResources("KitTest.dll");
    dlg = std::make_unique<kit::TDialog>("DLG_CONTROLS");
  }
  void TearDown() override {
    // Closing before the reset puts the dialog away through its own close path before its controls
    // are destroyed.
    if (dlg) dlg->forceClose(0);
    dlg.reset();
    GuiTest::TearDown();
  }
  // Shows the dialog as the active window, so focus moves as a user sees it.
  void showActive() {
    dlg->show();
    dlg->activateWindow();
    // Focus and Tab order are only reliable once the window is active; the test stops here if
    // activation never comes.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
  }
  std::unique_ptr<kit::TDialog> dlg;
};

std::string text(const Value& v) { return kit::valueText(v); }

TEST_F(ControlsTest, EntryFieldsAsTheUserTypesThem) {
  struct Case {
    const char* picture;
    Value start;
    const char* keys;  // typed, then Tab leaves the field
    Value expected;
    const char* shown;  // the field's text once left
  };
  // In the fourth case "@RE" groups with points and pads to the 14 places of "99,999,999,999":
  // 860512 shows as seven spaces then "860.512"; in the second case the x is refused by the digit
  // template, leaving "7 ".
  const std::vector<Case> cases = {
      {"@!", std::string("          "), "abc", std::string("ABC       "), "ABC       "},
      {"@ 99", std::string("  "), "7x", std::string("7 "), "7 "},
      {"@ 9999", 2010.0, "2011", 2011.0, "2011"},
      {"@RE 99,999,999,999", 0.0, "860512", 860512.0, "       860.512"},
      {"@! 99-99-9999", kit::Date{}, "15032011", kit::dateFromYmd(2011, 3, 15), "15-03-2011"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh dialog, so no value or focus state carries over from the previous
    // case.
    dlg = std::make_unique<kit::TDialog>("DLG_CONTROLS");
    Value var = c.start;
    // The binding reads and writes the local var by reference, so the test sees exactly what the
    // field stored when it was left.
    auto* get =
        new kit::TGet(dlg.get(), 301, Binding{[&] { return var; }, [&](const Value& v) { var = v; }}, c.picture);
    int changes = 0;
    get->bChange = [&](kit::Control&) { ++changes; };
    showActive();
    get->setFocus();
    ASSERT_TRUE(get->hasFocus());
    QTest::keyClicks(get, QString::fromLatin1(c.keys));
    QTest::keyClick(get, Qt::Key_Tab);
    EXPECT_EQ(text(var), text(c.expected)) << c.picture;
    EXPECT_EQ(get->text(), QString::fromLatin1(c.shown)) << c.picture;
    // Any count above zero passes, because the number of change calls per keystroke is not fixed
    // here.
    EXPECT_GT(changes, 0) << c.picture;
    EXPECT_FALSE(get->hasFocus()) << c.picture;
    dlg->forceClose(0);
  }
}

// Sends keys as a user types them: plain characters, and {NAME} for Tab,
// Backspace, Delete, Home, End, Left, Right, Ctrl+A and Shift+Home/End/Left.
void typeKeys(QWidget* w, const std::string& keys) {
  // Each braced name maps to a key and its modifiers, for example {SHIFT+LEFT} is Left with Shift
  // held.
  static const std::map<std::string, std::pair<Qt::Key, Qt::KeyboardModifiers>> named = {
      {"BS", {Qt::Key_Backspace, {}}},
      {"DEL", {Qt::Key_Delete, {}}},
      {"HOME", {Qt::Key_Home, {}}},
      {"END", {Qt::Key_End, {}}},
      {"LEFT", {Qt::Key_Left, {}}},
      {"RIGHT", {Qt::Key_Right, {}}},
      {"CTRL+A", {Qt::Key_A, Qt::ControlModifier}},
      {"SHIFT+HOME", {Qt::Key_Home, Qt::ShiftModifier}},
      {"SHIFT+END", {Qt::Key_End, Qt::ShiftModifier}},
      {"SHIFT+LEFT", {Qt::Key_Left, Qt::ShiftModifier}},
  };
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != '{') {
      QTest::keyClick(w, keys[i]);
      continue;
    }
    // The name lies between the brace and the next closing brace; an unknown name stops the test.
    const size_t close = keys.find('}', i);
    const auto k = named.find(keys.substr(i + 1, close - i - 1));
    ASSERT_NE(k, named.end()) << keys;
    QTest::keyClick(w, k->second.first, k->second.second);
    // Jumping to the closing brace lets the loop's increment resume at the next character.
    i = close;
  }
}

TEST_F(ControlsTest, EntryFieldsTakeKeysClicksAndSelectionsAsAnyEditField) {
  enum class Enter { Tab, ClickStart, ClickEnd, ClickAt3 };
  struct Case {
    const char* picture;
    Value start;
    Enter enter;        // how the focus reaches the field
    const char* keys;   // then Tab leaves it
    Value expected;     // what the field stores
    const char* shown;  // what it shows once left
  };
  // A nine-digit number: End then Backspace drops its last digit, giving 86051278.
  const Value nit = 860512780.0;
  const std::vector<Case> cases = {
      // A number is cleared by the first key, however the field was entered.
      {"@RE 99,999,999,999", 0.0, Enter::Tab, "800197268", 800197268.0, "   800.197.268"},
      {"@RE 99,999,999,999", 0.0, Enter::ClickStart, "79543210", 79543210.0, "    79.543.210"},
      {"@RE 99,999,999,999", 795.0, Enter::ClickEnd, "79543210", 79543210.0, "    79.543.210"},
      {"@K !!!!!!", std::string("abcdef"), Enter::ClickAt3, "xy", std::string("XY    "), "XY    "},
      // Select all, then Backspace, Delete or new text.
      {"@RE 99,999,999,999", nit, Enter::Tab, "{CTRL+A}{BS}", 0.0, "             0"},
      {"@RE 99,999,999,999", nit, Enter::Tab, "{CTRL+A}{DEL}", 0.0, "             0"},
      {"@RE 99,999,999,999", nit, Enter::Tab, "{CTRL+A}9", 9.0, "             9"},
      {"@!", std::string("industrias"), Enter::Tab, "{CTRL+A}{DEL}", std::string("          "), "          "},
      {"@!", std::string("industrias"), Enter::Tab, "{CTRL+A}acme", std::string("ACME      "), "ACME      "},
      {"@! 99-99-9999", kit::dateFromYmd(2011, 3, 15), Enter::Tab, "{CTRL+A}{BS}", kit::Date{}, "  -  -    "},
      {"@ 99", std::string("12"), Enter::Tab, "{CTRL+A}7", std::string("7 "), "7 "},
      // A selection made with the keyboard from the end.
      {"@!", std::string("garcia    "), Enter::Tab, "{END}{SHIFT+LEFT}{SHIFT+LEFT}{DEL}", std::string("GARC      "),
       "GARC      "},
      // End then Backspace takes the last digit.
      {"@RE 99,999,999,999", nit, Enter::Tab, "{END}{BS}", 86051278.0, "    86.051.278"},
      {"@R ####-#", std::string("12345"), Enter::Tab, "{END}{BS}", std::string("1234 "), "1234- "},
      // A click in the blank tail of a text puts the cursor after the text.
      {"@!", std::string("          "), Enter::ClickEnd, "restrepo", std::string("RESTREPO  "), "RESTREPO  "},
      {"@!", std::string("ana       "), Enter::ClickEnd, "maria", std::string("ANAMARIA  "), "ANAMARIA  "},
  };
  for (const Case& c : cases) {
    dlg = std::make_unique<kit::TDialog>("DLG_CONTROLS");
    // Field 301 is placed first so that Tab from it is a real keyboard entry into field 302.
    std::string before = "  ";
    // Binding::of ties the field to this local variable.
    new kit::TGet(dlg.get(), 301, Binding::of(before));
    Value var = c.start;
    auto* get =
        new kit::TGet(dlg.get(), 302, Binding{[&] { return var; }, [&](const Value& v) { var = v; }}, c.picture);
    showActive();
    const QString label = QString::fromLatin1(c.picture) + QLatin1Char(' ') + QString::fromLatin1(c.keys);
    const QFontMetrics fm(get->font());
    // The click points are chosen in pixels: near the left edge, near the right edge, or just past
    // the width of the first three characters measured with the field's font.
    switch (c.enter) {
      case Enter::Tab:
        dlg->item(301)->setFocus();
        QTest::keyClick(dlg->item(301), Qt::Key_Tab);
        break;
      case Enter::ClickStart:
        QTest::mouseClick(get, Qt::LeftButton, {}, QPoint(3, get->height() / 2));
        break;
      case Enter::ClickEnd:
        QTest::mouseClick(get, Qt::LeftButton, {}, QPoint(get->width() - 3, get->height() / 2));
        break;
      case Enter::ClickAt3:
        QTest::mouseClick(get, Qt::LeftButton, {},
                          QPoint(fm.horizontalAdvance(get->text().left(3)) + 2, get->height() / 2));
        break;
    }
    // Every way in must leave the field focused, or the typed keys would go elsewhere.
    ASSERT_TRUE(get->hasFocus()) << label.toStdString();
    typeKeys(get, c.keys);
    QTest::keyClick(get, Qt::Key_Tab);
    EXPECT_EQ(text(var), text(c.expected)) << label.toStdString();
    EXPECT_EQ(get->text(), QString::fromLatin1(c.shown)) << label.toStdString();
    dlg->forceClose(0);
  }
}

TEST_F(ControlsTest, TheFocusedFieldHasItsOwnColour) {
  std::string a = "uno", b = "dos";
  auto* g1 = new kit::TGet(dlg.get(), 301, Binding::of(a));
  auto* g2 = new kit::TGet(dlg.get(), 302, Binding::of(b));
  showActive();
  g1->setFocus();
  // The focused field's base colour is the fixed focus colour while the other keeps the system
  // window colour; Tab moves the highlight with the focus.
  EXPECT_EQ(g1->palette().color(QPalette::Base), kit::toQColor(kit::nRGB(240, 240, 255)));
  EXPECT_EQ(g2->palette().color(QPalette::Base), kit::toQColor(kit::GetSysColor(kit::COLOR_WINDOW)));
  QTest::keyClick(g1, Qt::Key_Tab);
  EXPECT_TRUE(g2->hasFocus());
  EXPECT_EQ(g1->palette().color(QPalette::Base), kit::toQColor(kit::GetSysColor(kit::COLOR_WINDOW)));
  EXPECT_EQ(g2->palette().color(QPalette::Base), kit::toQColor(kit::nRGB(240, 240, 255)));
}

TEST_F(ControlsTest, ValidKeepsTheFocusAndWhenSkipsTheField) {
  std::string a = "  ", b = "x";
  auto* g1 = new kit::TGet(dlg.get(), 301, Binding::of(a), "@ 99");
  auto* g2 = new kit::TGet(dlg.get(), 302, Binding::of(b));
  auto* check = new kit::TCheckBox(dlg.get(), 303, Binding{[] { return Value(false); }, [](const Value&) {}});
  int asked = 0;
  g1->bValid = [&](kit::Control&) {
    ++asked;
    // Valid only once the two-character field holds something other than blanks.
    return a != "  ";
  };
  showActive();
  g1->setFocus();
  QTest::keyClick(g1, Qt::Key_Tab);
  // Processing pending events lets any deferred focus move finish before focus is checked.
  QApplication::processEvents();
  EXPECT_TRUE(g1->hasFocus());  // refused: empty
  EXPECT_EQ(asked, 1);

  // With g2's WHEN false, Tab from g1 skips g2 and lands on the check box, and VALID is asked a
  // second time.
  g2->bWhen = [](kit::Control&) { return false; };
  QTest::keyClicks(g1, "12");
  QTest::keyClick(g1, Qt::Key_Tab);
  QApplication::processEvents();
  EXPECT_EQ(a, "12");
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(check->hasFocus());  // the field whose WHEN said no was passed over
}

TEST_F(ControlsTest, WhenBlocksEnableFieldsAsTheDialogStartsAndAsFieldsAreLeft) {
  bool correction = false;
  std::string code = "  ";
  auto* check = new kit::TCheckBox(dlg.get(), 303, Binding::of(correction));
  auto* get = new kit::TGet(dlg.get(), 302, Binding::of(code));
  get->bWhen = [&](kit::Control&) { return correction; };
  std::vector<bool> enabled;
  // The driver runs while the modal dialog is shown: first it records that the field starts
  // disabled, then it sets the flag and re-evaluates WHEN blocks, and finally it ends the dialog
  // so Activate returns.
  modal.on(kit::ModalKind::Dialog).drive([&](QWidget* w) {
    enabled.push_back(get->isEnabled());
    correction = true;
    static_cast<kit::TDialog*>(w)->AEvalWhen();
    enabled.push_back(get->isEnabled());
    static_cast<kit::TDialog*>(w)->End(kit::IDOK);
  });
  dlg->Activate();
  // false before AEvalWhen and true after, so WHEN is applied at start and again on request.
  EXPECT_EQ(enabled, (std::vector<bool>{false, true}));
  (void)check;
}

TEST_F(ControlsTest, ADialogItsInitBlockShowsIsStillModal) {
  QWidget* modalSeen = nullptr;
  modal.on(kit::ModalKind::Dialog).drive([&](QWidget* w) {
    // The dialog must still be the active modal widget even though its init block called show
    // itself.
    modalSeen = QApplication::activeModalWidget();
    static_cast<kit::TDialog*>(w)->End(kit::IDOK);
  });
  kit::TDialog::Activation how;
  how.init = [](kit::TDialog& d) { d.show(); };  // as an opening effect does
  dlg->Activate(std::move(how));
  EXPECT_EQ(modalSeen, dlg.get());
}

// Without a window manager nothing places a window but the program: a
// centred dialog must stand centred already when its init block runs, so
// that an opening effect started there ends in the middle, not at (0, 0).
TEST_F(ControlsTest, ACentredDialogIsInPlaceBeforeItsInitBlockShowsIt) {
  // Each case compares the frame centre with the centre of the primary screen's available area.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    bool showsItself;  // the init block shows the dialog, as an opening effect does
    bool resizes;      // the init block makes it larger first
  } cases[] = {{true, false}, {false, false}, {false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.showsItself << c.resizes);
    dlg = std::make_unique<kit::TDialog>("DLG_CONTROLS");
    QPoint seenByInit;
    QPoint shownAt;
    modal.on(kit::ModalKind::Dialog).drive([&](QWidget* w) {
      shownAt = w->frameGeometry().center();
      static_cast<kit::TDialog*>(w)->End(kit::IDOK);
    });
    kit::TDialog::Activation how;
    how.init = [&](kit::TDialog& d) {
      if (c.resizes) d.setFixedSize(d.width() + 100, d.height() + 60);
      seenByInit = d.frameGeometry().center();
      if (c.showsItself) d.show();
    };
    dlg->Activate(std::move(how));
    // Once shown, a frame may add its width around it.
    EXPECT_LE((shownAt - screen.center()).manhattanLength(), 6);
    if (!c.resizes) {
      EXPECT_LE((seenByInit - screen.center()).manhattanLength(), 2);
    }
  }
}

TEST_F(ControlsTest, ProgramChangesFireNoUserBlocks) {
  Value getVar = std::string("abc");
  bool checkVar = false;
  double radio = 1, combo = 1;
  std::string list = "b";
  // Binding::of on each local variable, so the final checks read what the controls wrote.
  auto bind = [](auto& var) { return Binding::of(var); };
  auto* get = new kit::TGet(dlg.get(), 301, Binding{[&] { return getVar; }, [&](const Value& v) { getVar = v; }});
  auto* check = new kit::TCheckBox(dlg.get(), 303, bind(checkVar));
  auto* rad = new kit::TRadMenu(dlg.get(), {304, 305, 306}, bind(radio));
  auto* cmb = new kit::TComboBox(dlg.get(), 307, bind(combo), {"uno", "dos", "tres"});
  auto* lst = new kit::TListBox(dlg.get(), 308, bind(list), {"a", "b", "c"});
  auto* fld = new kit::TFolder(dlg.get(), 309, {"Uno", "Dos"});

  struct Case {
    const char* name;
    kit::Control* control;
    std::function<void()> byProgram;
    std::function<void()> byUser;
  };
  const std::vector<Case> cases = {
      {"get", get,
       [&] {
         // VarPut and Refresh change the field by program; the user case then types Z at the
         // start, so "xyz" becomes "zyz".
         get->VarPut(std::string("xyz"));
         get->Refresh();
       },
       [&] {
         get->setFocus();
         QTest::keyClick(get, Qt::Key_Z);
       }},
      {"check box", check,
       [&] {
         check->SetCheck(true);
         check->Refresh();
       },
       [&] { QTest::mouseClick(check, Qt::LeftButton); }},
      {"radio menu", rad,
       [&] {
         rad->SetOption(3);
         rad->Refresh();
       },
       [&] { QTest::mouseClick(rad->aItems()[1], Qt::LeftButton); }},
      {"combo box", cmb,
       [&] {
         // Selecting item 3 and then pressing Up leaves the combo at 2; SetItems replaces the
         // texts without firing the block.
         cmb->Select(3);
         cmb->SetItems({"x", "y", "z"});
       },
       [&] {
         cmb->setFocus();
         QTest::keyClick(cmb, Qt::Key_Up);
       }},
      {"list box", lst,
       [&] {
         // Item 3 then Up gives item 2, so the list variable ends as "b".
         lst->Select(3);
         lst->Refresh();
       },
       [&] {
         lst->setFocus();
         QTest::keyClick(lst, Qt::Key_Up);
       }},
      {"folder", fld, [&] { fld->SetOption(2); },
       [&] {
         fld->tabBar()->setFocus();
         QTest::keyClick(fld->tabBar(), Qt::Key_Left);
       }},
  };
  showActive();
  for (const Case& c : cases) {
    int fired = 0;
    c.control->bChange = [&](kit::Control&) { ++fired; };
    // Each control must fire nothing for the program change and exactly once for the user action.
    c.byProgram();
    QApplication::processEvents();
    EXPECT_EQ(fired, 0) << c.name;
    c.byUser();
    QApplication::processEvents();
    EXPECT_EQ(fired, 1) << c.name;
  }
  // What the user chose reached the variables.
  EXPECT_EQ(text(getVar), "zyz");
  // The program checked the box and the click unchecked it, so the variable ends false.
  EXPECT_FALSE(checkVar);  // checked by the program, unchecked by the click
  EXPECT_EQ(radio, 2);
  EXPECT_EQ(combo, 2);
  EXPECT_EQ(list, "b");
  EXPECT_EQ(fld->nOption(), 1);
}

TEST_F(ControlsTest, ARadioMenuOverNothingOrZeroStartsAtOne) {
  struct Case {
    Value start;
    double expected;
  };
  // Nil, zero and text all start the radio menu at option 1, while 3 is kept; in every case the
  // variable is rewritten as a number.
  for (const Case& c : {Case{Value{}, 1}, Case{0.0, 1}, Case{std::string("x"), 1}, Case{3.0, 3}}) {
    Value var = c.start;
    auto* rad =
        new kit::TRadMenu(dlg.get(), {304, 305, 306}, Binding{[&] { return var; }, [&](const Value& v) { var = v; }});
    ASSERT_TRUE(std::holds_alternative<double>(var));
    EXPECT_EQ(std::get<double>(var), c.expected);
    EXPECT_EQ(rad->nOption(), static_cast<int>(c.expected));
    // Deleting each menu frees items 304 to 306 for the next case.
    delete rad;
  }
}

TEST_F(ControlsTest, SaysFormatTheirBlockAndRefreshOnRequest) {
  double n = 1234567;
  kit::TSay say(
      dlg.get(), 10, 10, 100, 15, [&] { return Value(n); }, "@E 9,999,999");
  // The text is formatted when the say is built: with "@E" 1234567 shows as "1.234.567".
  EXPECT_EQ(say.GetText(), "1.234.567");
  n = 5;
  EXPECT_EQ(say.GetText(), "1.234.567");  // until refreshed
  say.Refresh();
  // Refresh re-evaluates the block; 5 is padded to the picture's nine places.
  EXPECT_EQ(say.GetText(), "        5");
}

TEST_F(ControlsTest, TheSplitterStaysWithinItsLimitsAndResizesBothSides) {
  QWidget left(dlg.get()), right(dlg.get());
  left.setGeometry(0, 0, 100, 50);
  right.setGeometry(104, 0, 200, 50);
  // The last two arguments bound the position to 50 through 150.
  kit::TSplitter split(dlg.get(), 0, 100, 4, 50, true, {&left}, {&right}, 50, 150);
  split.SetPosition(130);
  EXPECT_EQ(left.width(), 130);
  // The right side starts 4 pixels past the left one and keeps its right edge at 304, so its width
  // drops from 200 to 170.
  EXPECT_EQ(right.geometry(), QRect(134, 0, 170, 50));
  split.SetPosition(400);  // beyond the limit
  // A request past the upper bound is clamped to 150.
  EXPECT_EQ(split.nPos(), 150);
  EXPECT_EQ(left.width(), 150);
}

TEST(RichText, CommonRtfBecomesHtml) {
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
      "\\b Renta\\b0  anual\\par Declaraci\\'f3n {\\*\\generator X;}\\i fin\\i0}";
  // Font and colour tables and starred destinations produce no text; bold, italic and paragraph
  // marks become tags and the escaped character is decoded from its hex code.
  EXPECT_EQ(kit::rtfToHtml(rtf), QString::fromUtf8("<b>Renta</b> anual<br>Declaración <i>fin</i>"));
  // Formatting set inside a group ends with it.
  EXPECT_EQ(kit::rtfToHtml("{\\rtf1{\\b\\fs28 Gu\\'eda}\\par Texto {\\i\\ul dos} tres}"),
            QString::fromUtf8("<b>Guía</b><br>Texto <i><u>dos</u></i> tres"));
}

}  // namespace
