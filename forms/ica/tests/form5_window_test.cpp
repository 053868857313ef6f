// Form 5 as the user works it: rows typed, saved, found again by period.
#include <gtest/gtest.h>

#include "ica_fixture.h"

namespace forms::test {
namespace {

using kit::ModalKind;

// The question the form asks before it drops unsaved changes; the modal handler picks out the
// alert by this text.
const char* const kQuestion = "Ha efectuado modificaciones al formulario. Desea guardarlas ?";

class Form5WindowTest : public IcaFormTest {
 protected:
  void withForm(std::function<void(QWidget*)> drive) { withActiveForm(5, std::move(drive)); }
  // Column 3 holds the row's value, and column 0 holds its printed line number.
  QString cell(int row, int column = 3) { return FormTest::cell(5, row, column); }
  void type(int row, const std::string& text) { typeLine(5, row, text); }
  void close() { pressBarButton(5, "Cerrar Formulario"); }
};

TEST_F(Form5WindowTest, RowsTypedSavedAndFoundAgainUnderTheirPeriod) {
  withForm([this](QWidget* dlg) {
    EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("Formulario Retenciones del Impuesto Industria y Comercio"));
    EXPECT_EQ(cell(1, 0), QStringLiteral("8"));
    EXPECT_EQ(cell(6, 0), QString());
    close();  // no period, nothing entered: closes at once
  });
  withForm([this](QWidget*) {
    // Period 2 is the one stored under PER "02" below.
    choosePeriod(5, 2);
    type(2, "5000000");
    type(3, "6000000");
    EXPECT_EQ(cell(3), QStringLiteral("5,000,000"));
    EXPECT_EQ(cell(4), QStringLiteral("0"));
    // With row 3 at 1,000,000, row 4 = 5,000,000 − 1,000,000 = 4,000,000 and row 7 = 4,000,000 +
    // 250,000 = 4,250,000. Row 8 typed as 1,000,000 with row 9 still empty gives row 10 =
    // 1,000,000. After row 9 is typed, row 8 falls back to 4,250,000, and row 10 = 4,250,000 +
    // 40,000 = 4,290,000.
    type(3, "1000000");
    type(5, "250000");
    type(6, "12");
    type(8, "1000000");
    EXPECT_EQ(cell(10), QStringLiteral("1,000,000"));
    type(9, "40000");
    EXPECT_EQ(cell(8), QStringLiteral("4,250,000")) << "a typed row 8 gives way to the next edit";
    EXPECT_EQ(cell(10), QStringLiteral("4,290,000"));
    pressBarButton(5, "Guardar Datos ingresados");
    close();
  });
  // The saved record carries the year the screen was loaded for. It keeps row 6 as typed (12) and
  // stores row 10 as 4,290,000.
  auto t = storedPeriod("DATA/DatRetIC.dbf", "02");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->getString(t->fieldIndex("ANIO")), "2011");
  EXPECT_EQ(t->getNumber(t->fieldIndex("F6")), 12);
  EXPECT_EQ(t->getNumber(t->fieldIndex("F10")), 4290000);
  t.reset();
  withForm([this](QWidget*) {
    // Nothing is stored for period 1, so it shows 0. Returning to period 2 loads the saved return.
    choosePeriod(5, 1);
    EXPECT_EQ(cell(2), QStringLiteral("0"));
    choosePeriod(5, 2);
    EXPECT_EQ(cell(2), QStringLiteral("5,000,000"));
    EXPECT_EQ(cell(6), QStringLiteral("12"));
    EXPECT_EQ(cell(10), QStringLiteral("4,290,000"));
    type(9, "50000");
    // Each answer is set up before the action that raises the question. Choosing another option of
    // group 250 asks about the edited row 9, and answer 3 cancels. Later, answer 2 is given to the
    // question raised by closing, so the form closes without saving.
    modal.on(ModalKind::Alert, kQuestion).press(3);
    clickRadio(5, 1, 250, 2);
    EXPECT_EQ(cell(9), QStringLiteral("50,000")) << "Cancelar keeps the typed row";
    modal.on(ModalKind::Alert, kQuestion).press(2);
    close();
  });
}

}  // namespace
}  // namespace forms::test
