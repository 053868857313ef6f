/*
 * Tests the check-digit calculator through its xBase entry points. CALCULDIGVERIF opens a modal
 * dialog that the fixture's modal driver fills key by key, and CALCULADIGV writes the digit into
 * an argument passed by reference. The dialog test shows that the digit appears only when the
 * number field is left, by Tab or by Enter, and that the focus returns to the field each time.
 */
#include "declarants/checkdigit.h"

#include <QTest>

#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/resources.h"
#include "gui/sbutton.h"
#include "gui/text.h"
#include "gui_test.h"
#include "xb/lib.h"
#include "xb/runtime.h"
#include "host/codepage.h"

namespace {

using kit::ModalKind;

class CalculatorTest : public kit::test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    xb::registerLibrary(rt);
    declarants::registerCheckDigit(rt);
    kit::setResourceFolder(DRN_SOURCE_DIR "/data/resources");
    kit::SetResources("DRNIMR32.DLL");
  }
  xb::Runtime rt;
};

TEST_F(CalculatorTest, EachNumberLeftShowsItsDigitAndTabComesBack) {
  modal.on(ModalKind::Dialog).withTitle("Dígito de Verificación").drive([](QWidget* w) {
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    auto* dlg = qobject_cast<kit::TDialog*>(w);
    QWidget* field = dlg->item(110);
    kit::Control* result = dlg->control(105);
    ASSERT_TRUE(field && result);
    EXPECT_EQ(w->focusWidget(), field);
    EXPECT_EQ(field->accessibleName(), QString::fromUtf8("Cédula o NIT"));
    EXPECT_EQ(result->GetText(), " ");
    QTest::keyClicks(field, "123456789");
    // The digit is worked out on leaving the field, not while typing.
    EXPECT_EQ(result->GetText(), " ");  // nothing until the number is left
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(result->GetText(), "6");
    QApplication::processEvents();
    EXPECT_EQ(w->focusWidget(), field);  // the button gave the focus back
    EXPECT_TRUE(w->isVisible());
    // The next number overwrites the first; Enter leaves the field too.
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClicks(field, "000000004");
    QTest::keyClick(field, Qt::Key_Return);
    // For "000000004" the digit is 1, just as "123456789" gave 6.
    EXPECT_EQ(result->GetText(), "1");
    QApplication::processEvents();
    EXPECT_EQ(w->focusWidget(), field);
    EXPECT_EQ(dlg->control(101)->GetText(), host::cp1252("Cálculo del Dígito de Verificación de"));
    QTest::mouseClick(dlg->item(200), Qt::LeftButton, {}, QPoint(5, 5));
  });
  std::vector<xb::Value> none;
  rt.callFunction("CALCULDIGVERIF", none);
  // Exactly one modal was seen, so the calculator raised no message along the way.
  EXPECT_EQ(modal.seen().size(), 1u);
}

TEST_F(CalculatorTest, CalculaDigVStoresTheDigitThroughItsReference) {
  std::vector<xb::Value> args{xb::Value::text("123456789"), xb::Value(), xb::Value::text(" ")};
  // Only the third argument is passed by reference; the null entries leave the others passed by
  // value.
  std::vector<xb::Value*> refs{nullptr, nullptr, &args[2]};
  xb::Value r = rt.callFunction("CALCULADIGV", args, &refs);
  EXPECT_TRUE(r.isLogical() && r.asLogical());
  EXPECT_EQ(args[2].asText(), "6");
}

}  // namespace
