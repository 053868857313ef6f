// Form 6 as the user works it, beyond the scenarios every form goes through
// (form_table_test.cpp): the closing comparison of its header.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include "form_fixture.h"

namespace forms::test {
namespace {

using kit::ModalKind;
using xb::Value;

const char* const kQuestion = "Ha efectuado modificaciones al formulario. Desea guardarlas ?";

class Form6WindowTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    addDeclarant(naturalPerson());
    openDeclarants(79555444);
  }
  void withForm(std::function<void(QWidget*)> drive) { FormTest::withForm(6, std::move(drive)); }
  QString cell(int line, int column) { return FormTest::cell(6, line, column); }
  void type(int line, const std::string& text) { typeLine(6, line, text); }
  void close() { pressBarButton(6, "Cerrar Formulario"); }
};

TEST_F(Form6WindowTest, ARenamedDeclarantOrANewCorrectionCodeAsksBeforeClosing) {
  // Stored under an older name: the form counts as changed until saved.
  storeReturn("DATRTANT", 79555444, "1", {{"ANIO", Value::text("2010")}, {"NOMBRE", Value::text("PEREZ JUAN")}});
  withForm([this](QWidget* dlg) {
    modal.on(ModalKind::Alert, kQuestion).press(3);
    close();
    EXPECT_TRUE(dlg->isVisible());
    modal.on(ModalKind::Alert, kQuestion).press(1);
    close();
  });
  withForm([this](QWidget*) {
    close();  // saved under the present name: nothing pending
  });
  withForm([this](QWidget*) {
    QTest::mouseClick(window(6)->dialog()->item(210), Qt::LeftButton);
    auto* code = qobject_cast<QLineEdit*>(window(6)->dialog()->item(230));
    ASSERT_NE(code, nullptr);
    code->setFocus();
    QTest::keyClicks(code, "e");
    QTest::keyClick(code, Qt::Key_Tab);
    QTest::mouseClick(window(6)->dialog()->item(210), Qt::LeftButton);
    modal.on(ModalKind::Alert, kQuestion).press(1);
    close();
  });
  auto t = storedReturn("DATA/DatRtaNt.dbf", 79555444);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->getString(t->fieldIndex("NOMBRE")).substr(0, 19), "PEREZ  JUAN CARLOS ");
  EXPECT_EQ(t->getString(t->fieldIndex("CODCORR")), "E");
}

}  // namespace
}  // namespace forms::test
