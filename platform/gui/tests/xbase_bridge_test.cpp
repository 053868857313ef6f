/*
 * Tests the bridge between an xBase runtime and kit widgets: value conversion both ways, code
 * blocks used as bindings, validators and actions, widgets answering messages by name, and the
 * scoping of RuntimeBinding. The fixture loads the standard library into its own runtime, binds it
 * with a quit callback that counts quits, registers the kit's functions, points resources at the
 * test data folder and loads the dialog DLG_CONTROLS. TearDown undoes this in reverse: the dialog
 * first, then the binding, then the base fixture.
 */
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <functional>
#include <optional>

#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/resources.h"
#include "gui/text.h"
#include "gui/xbase_bridge.h"
#include "gui_test.h"
#include "xb/error.h"
#include "xb/lib.h"
#include "xb/registry.h"

namespace {

using kit::ModalKind;

// DRN_SOURCE_DIR comes from the build, so the data folder is found wherever the tests run.
const std::string kData = std::string(DRN_SOURCE_DIR) + "/platform/gui/tests/data";

class XbaseBridgeTest : public kit::test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    xb::registerLibrary(rt);
    binding.emplace(rt, [this] { ++quits; });
    kit::registerKitFunctions(rt.functions());
    // The resource folder is set before SetResources and the dialog load, which read from it.
    kit::setResourceFolder(kData);
    kit::SetResources("KitTest.dll");
    dlg = std::make_unique<kit::TDialog>("DLG_CONTROLS");
  }
  // The dialog, whose controls may hold blocks, is dropped while the binding is still in force.
  void TearDown() override {
    dlg.reset();
    binding.reset();
    GuiTest::TearDown();
  }
  void showActive() {
    dlg->show();
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
  }

  xb::Runtime rt;
  std::optional<kit::RuntimeBinding> binding;
  std::unique_ptr<kit::TDialog> dlg;
  int quits = 0;
};

TEST(XbaseValues, ConvertBothWays) {
  // The cases cover nil, a Windows-1252 text, a number, a logical and a date; each must come back
  // equal after a round trip.
  const std::vector<kit::Value> values = {kit::Value{}, std::string("Bogot\xE1"), 12.5, true, kit::Date{2455636}};
  for (const kit::Value& v : values) EXPECT_EQ(kit::fromXb(kit::toXb(v)), v);
  EXPECT_EQ(kit::toXb(12.5).letter(), 'N');
  // A two-element array converts to nil rather than to any control value.
  EXPECT_TRUE(kit::fromXb(xb::Value::newArray(2)) == kit::Value{});  // arrays do not reach controls
}

TEST_F(XbaseBridgeTest, BlocksBindFieldsAndCheckThem) {
  rt.declarePublic("CNAME", xb::Value::text("    "));
  // The block reads cName when called with NIL and assigns it otherwise, so one block serves as
  // both getter and setter; the "@!" picture upper-cases input.
  auto* get =
      new kit::TGet(dlg.get(), 301, kit::blockBinding(rt.evalText("{|x| IIF(x == NIL, cName, cName := x)}")), "@!");
  get->bValid = kit::blockPredicate(rt.evalText("{|o| !Empty(cName)}"));
  showActive();
  get->setFocus();
  QTest::keyClick(get, Qt::Key_Tab);
  QApplication::processEvents();
  // The valid block refuses an empty name, so Tab leaves focus where it was.
  EXPECT_TRUE(get->hasFocus());  // empty: refused

  QTest::keyClicks(get, "ab");
  QTest::keyClick(get, Qt::Key_Tab);
  QApplication::processEvents();
  // Typing "ab" stores "AB  ": upper-cased by the picture and kept at the four-character width of
  // the starting value.
  EXPECT_EQ(rt.variable("CNAME").asText(), "AB  ");
  EXPECT_FALSE(get->hasFocus());
}

TEST_F(XbaseBridgeTest, ControlsAnswerMessagesByName) {
  std::string name = "hola";
  auto* get = new kit::TGet(dlg.get(), 301, kit::Binding::of(name));
  rt.declarePublic("OGET", kit::objectOf(get));
  rt.declarePublic("ODLG", kit::objectOf(dlg.get()));
  struct Case {
    const char* expr;
    const char* expected;  // text form of the result
  };
  const QRect g = get->geometry();
  const std::vector<Case> cases = {
      {"oGet:ClassName()", "TGET"}, {"oDlg:ClassName()", "TDIALOG"}, {"oDlg:cTitle", "Controles"},
      {"oGet:nId", "301"},          {"oGet:VarGet()", "hola"},
  };
  for (const Case& c : cases) {
    xb::Value v = rt.evalText(c.expr);
    // Results are compared as text: numbers are cut to whole numbers, and any other kind shows as
    // "?".
    std::string got = v.isText() ? v.asText() : v.isNumber() ? std::to_string(static_cast<long>(v.asNumber())) : "?";
    EXPECT_EQ(got, c.expected) << c.expr;
  }
  EXPECT_EQ(rt.evalText("oGet:nTop").asNumber(), g.top());
  EXPECT_EQ(rt.evalText("oGet:nRight").asNumber(), g.right());

  rt.evalText("oGet:VarPut('chau')");
  EXPECT_EQ(name, "chau");
  EXPECT_EQ(get->text(), QStringLiteral("chau"));
  rt.evalText("oGet:Disable()");
  EXPECT_FALSE(get->isEnabled());
  rt.evalText("oGet:Move(5, 6, 70, 20)");
  // Move takes top, left, width, height, so Move(5, 6, 70, 20) gives x 6 and y 5.
  EXPECT_EQ(get->geometry(), QRect(6, 5, 70, 20));
  EXPECT_THROW(rt.evalText("oGet:Nonsense()"), xb::BreakException);  // no method: code 13

  // End(7) must run inside the dialog's own modal loop for Activate to return 7.
  modal.on(ModalKind::Dialog).drive([&](QWidget*) { rt.evalText("oDlg:End(7)"); });
  EXPECT_EQ(dlg->Activate(), 7);
}

TEST_F(XbaseBridgeTest, WidgetOfGivesBackTheObjectsWidget) {
  auto* label = new QLabel(dlg.get());
  const xb::Value object = kit::objectOf(label);
  EXPECT_EQ(kit::widgetOf(object), label);
  EXPECT_EQ(kit::widgetOf(kit::objectOf(dlg.get())), dlg.get());
  EXPECT_EQ(kit::widgetOf(xb::Value::text("x")), nullptr);
  EXPECT_EQ(kit::widgetOf(xb::Value{}), nullptr);
  delete label;
  // The xBase object stays usable after its widget is deleted, and then maps to null.
  EXPECT_EQ(kit::widgetOf(object), nullptr) << "the object outlives its widget";
}

TEST_F(XbaseBridgeTest, BreakAndQuitStopAtTheHandler) {
  // QUIT is replaced with a function that throws QuitException, so quitting can be observed
  // through the binding's callback.
  rt.functions().add("QUIT", [](xb::Runtime&, xb::Args&) -> xb::Value { throw xb::QuitException{}; });
  std::string name = "    ";
  auto* get = new kit::TGet(dlg.get(), 301, kit::Binding::of(name));
  get->bChange = kit::blockControlAction(rt.evalText("{|o| Break(NIL)}"));
  auto* check =
      new kit::TCheckBox(dlg.get(), 303, kit::Binding{[] { return kit::Value(false); }, [](const kit::Value&) {}});
  check->bChange = kit::blockControlAction(rt.evalText("{|o| QUIT()}"));
  showActive();
  get->setFocus();
  QTest::keyClick(get, Qt::Key_A);  // the block breaks: nothing escapes the key handler
  // The key is still typed (lower case, as this control has no picture) even though the change
  // block breaks.
  EXPECT_EQ(name, "a   ");
  EXPECT_EQ(quits, 0);
  QTest::mouseClick(check, Qt::LeftButton);
  // A quit raised in a control's block reaches the fixture's quit callback exactly once.
  EXPECT_EQ(quits, 1);
}

TEST_F(XbaseBridgeTest, BlocksRunOnTheBindingInForceAndDroppingItRestoresTheOuterOne) {
  xb::Runtime other;
  xb::registerLibrary(other);
  rt.declarePublic("CWHO", xb::Value::text("primero"));
  other.declarePublic("CWHO", xb::Value::text("segundo"));
  // The same block text compiled in each runtime reads that runtime's variable.
  std::function<void()> fromOuter = kit::blockAction(rt.evalText("{|| cWho := cWho + '!'}"));
  int innerQuits = 0;
  {
    kit::RuntimeBinding inner(other, [&] { ++innerQuits; });
    EXPECT_EQ(kit::runtime(), &other);
    std::function<void()> fromInner = kit::blockAction(other.evalText("{|| cWho := cWho + '?'}"));
    fromInner();
    EXPECT_EQ(other.variable("CWHO").asText(), "segundo?");
    kit::protectedCall("test", [] { throw xb::QuitException{}; });
    EXPECT_EQ(innerQuits, 1);
    EXPECT_EQ(quits, 0);
  }
  // Leaving the inner scope restores the outer runtime and also its quit callback, as the counts
  // below show.
  EXPECT_EQ(kit::runtime(), &rt);
  fromOuter();
  EXPECT_EQ(rt.variable("CWHO").asText(), "primero!");
  kit::protectedCall("test", [] { throw xb::QuitException{}; });
  EXPECT_EQ(quits, 1) << "the outer binding's failure hook is back";
  EXPECT_EQ(innerQuits, 1);
}

TEST(XbaseBinding, BlocksWithoutARuntimeFailInsteadOfRunningNowhere) {
  xb::Runtime rt;
  std::function<void()> action = kit::blockAction(rt.evalText("{|| 1}"));
  // With no binding in force, running a block throws instead of picking a runtime.
  ASSERT_EQ(kit::runtime(), nullptr);
  EXPECT_THROW(action(), std::runtime_error);
}

TEST_F(XbaseBridgeTest, KitFunctionsAreRegistered) {
  // nRGB packs red, green and blue as red + green*256 + blue*65536.
  EXPECT_EQ(rt.evalText("nRGB(255, 247, 223)").asNumber(), 255 + 247 * 256 + 223 * 65536);
  EXPECT_EQ(rt.evalText("GetSysColor(15)").asNumber(), kit::GetSysColor(kit::COLOR_BTNFACE));
  // ALERT turns each ";" in its text into a line break, so the expected text holds "\n".
  modal.on(ModalKind::Alert, "Uno\nDos").withTitle("Pregunta").press(2);
  EXPECT_EQ(rt.evalText("ALERT('Uno;Dos', {'&Si', '&No'}, 'Pregunta')").asNumber(), 2);
  modal.on(ModalKind::MsgStop, "Falta archivo").press(1);
  rt.evalText("MsgStop('Falta archivo', 'Atencion')");
  // The fake services record the verb and target instead of opening anything.
  EXPECT_EQ(rt.evalText("ShellExecute(0, 'open', 'https://example.invalid')").asNumber(), 33);
  EXPECT_EQ(services.calls(), std::vector<std::string>{"open https://example.invalid"});
}

// ALERT fills in its text and title only when those arguments are missing; empty strings passed on
// purpose stay empty.
TEST_F(XbaseBridgeTest, AlertDefaultsOnlyWhatIsLeftOut) {
  modal.on(ModalKind::Alert).press(1);
  rt.evalText("ALERT()");
  modal.on(ModalKind::Alert).press(1);
  rt.evalText("ALERT('', NIL, '')");
  ASSERT_EQ(modal.seen().size(), 2u);
  EXPECT_EQ(modal.seen()[0].text, QString::fromUtf8("Diálogo de Alerta"));
  EXPECT_EQ(modal.seen()[0].title, QString::fromUtf8("Atención..."));
  EXPECT_EQ(modal.seen()[1].text, QString());
  EXPECT_EQ(modal.seen()[1].title, QString());
}

}  // namespace
