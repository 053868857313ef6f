// Form 4 as the user works it: both pages filled, saved, reopened; the
// choices that reload and those that must not.
#include <gtest/gtest.h>

#include <QAccessible>

#include "ica_fixture.h"

namespace forms::test {
namespace {

using kit::ModalKind;

// The question shown before a choice change or a close discards pending changes; in these tests
// button 1 saves, 2 goes on without saving and 3 cancels.
const char* const kQuestion = "Ha efectuado modificaciones al formulario. Desea guardarlas ?";

class Form4WindowTest : public IcaFormTest {
 protected:
  void withForm(std::function<void(QWidget*)> drive) { withActiveForm(4, std::move(drive)); }
  // Column 3 holds the values; column 0 the printed line number.
  QString cell(int row, int column = 3) { return FormTest::cell(4, row, column); }
  void type(int row, const std::string& text) { typeLine(4, row, text); }
  void close() { pressBarButton(4, "Cerrar Formulario"); }
  void save() { pressBarButton(4, "Guardar Datos ingresados"); }
  // Enter on row 18, answered "Sí" or "No" in the contribution dialog.
  void chooseContribution(bool yes) {
    // Registered before the Enter below, since that Enter opens the dialog modally; 201 is "Sí",
    // 200 "No".
    modal.on(ModalKind::Dialog, "DLG_APORTEVOL").drive([yes](QWidget* w) {
      auto* dlg = qobject_cast<kit::TDialog*>(w);
      ASSERT_NE(dlg, nullptr);
      QTest::mouseClick(dlg->item(yes ? 201 : 200), Qt::LeftButton);
    });
    goToLine(4, 18);
    QTest::keyClick(gridView(4), Qt::Key_Return);
  }
  // Every value the first test types, as the form shows it.
  void expectFilledReturn() {
    // Page 2's header fields by id: 203 establishments, 205 and 207 the first two taxable bases,
    // 204 and 206 the activity codes shown with their dash.
    EXPECT_EQ(shown(4, 2, 203), QStringLiteral("3"));
    EXPECT_EQ(shown(4, 2, 205), QStringLiteral("1,000,000"));
    EXPECT_EQ(shown(4, 2, 207), QStringLiteral("2,000,000"));
    EXPECT_EQ(shown(4, 2, 206), QStringLiteral("4711-1"));
    EXPECT_EQ(shown(4, 2, 204), QStringLiteral("4659-1"));
    // Worked: bases 1,000,000 + 2,000,000 give row 1 3,000,000; less row 2's 500,000, row 3 is
    // 2,500,000; row 7's 1,234,567 rounds to 1,235,000, row 8 is 15 % to the thousand, 185,000,
    // row 10 1,420,000; with "S", row 20 is 10 %, 142,000, and row 21 1,562,000.
    const std::vector<std::pair<int, const char*>> rows = {
        {1, "3,000,000"}, {2, "500,000"},    {3, "2,500,000"}, {7, "1,235,000"}, {8, "185,000"},   {10, "1,420,000"},
        {13, "12"},       {15, "1,420,000"}, {18, "S"},        {20, "142,000"},  {21, "1,562,000"}};
    for (auto [row, text] : rows) EXPECT_EQ(cell(row), QString::fromUtf8(text)) << "row " << row;
  }
};

TEST_F(Form4WindowTest, BothPagesFilledSavedAndFoundAgainOnReopening) {
  withForm([this](QWidget* dlg) {
    EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("Formulario Impuesto Industria y Comercio"));
    EXPECT_EQ(cell(1, 0), QStringLiteral("11"));
    EXPECT_EQ(cell(13, 0), QString());
    EXPECT_EQ(cell(18), QStringLiteral("N"));
    // Option 2 of the use group 250 is what gets stored as USO_DECL 2.
    clickRadio(4, 1, 250, 2);
    choosePeriod(4, 1);
    turnTo(2);
    typeField(4, 2, 203, "3");
    typeField(4, 2, 205, "1000000");
    typeField(4, 2, 207, "2000000");
    // Five digits typed come back as the code with its dash, 4711-1.
    typeField(4, 2, 206, "47111");
    type(2, "500000");
    type(7, "1234567");
    type(13, "12");
    chooseContribution(true);
    expectFilledReturn();
    turnTo(1);
    // Page 1 shows the declarant's representative and signer blocks.
    EXPECT_EQ(shown(4, 1, 227), QStringLiteral("RESTREPO  ANA"));
    EXPECT_EQ(shown(4, 1, 231), QStringLiteral("Contador"));
    save();
    close();
  });
  // Reads back the stored return of period 01 once the window has closed.
  auto t = storedPeriod("DATA/DatImpIC.dbf", "01");
  ASSERT_TRUE(t);
  auto text = [&](const char* f) { return t->getString(t->fieldIndex(f)); };
  auto number = [&](const char* f) { return t->getNumber(t->fieldIndex(f)); };
  EXPECT_EQ(text("ANIO"), "2011");
  EXPECT_EQ(text("TIP_DECL"), "RC");
  EXPECT_EQ(number("USO_DECL"), 2);
  EXPECT_EQ(text("COD_ACTI01"), "4659-1");
  EXPECT_EQ(text("COD_ACTI02"), "4711-1");
  EXPECT_EQ(number("NUM_ESTB"), 3);
  EXPECT_EQ(number("BAS_GRAV02"), 2000000);
  EXPECT_EQ(number("F1"), 3000000);
  EXPECT_EQ(number("F13"), 12);
  EXPECT_EQ(number("F18"), 1) << "\"S\" is stored as 1";
  EXPECT_EQ(number("F21"), 1562000);
  // Drops the handle before the form opens the table again.
  t.reset();

  withForm([this](QWidget*) {
    EXPECT_EQ(cell(1), QStringLiteral("0")) << "no return is current before a choice";
    // The same option and period as saved select that return, and the reload brings it back.
    clickRadio(4, 1, 250, 2);
    choosePeriod(4, 1);
    turnTo(2);
    expectFilledReturn();
    // Turning pages neither reloads nor loses the values.
    turnTo(1);
    turnTo(2);
    expectFilledReturn();
    close();  // nothing changed since the reload
  });
  // The second session saved nothing, so a single return stands.
  EXPECT_EQ(returnCount("DATA/DatImpIC.dbf"), 1);
}

TEST_F(Form4WindowTest, OnlyARealChangeOfChoiceReloadsAndPendingChangesAskFirst) {
  withForm([this](QWidget*) {
    choosePeriod(4, 1);
    turnTo(2);
    type(2, "5000");
    turnTo(1);
    typeField(4, 1, 93, "2011");  // the year left unchanged
    turnTo(2);
    EXPECT_EQ(cell(2), QStringLiteral("5,000")) << "neither the page nor the year field reloaded";

    turnTo(1);
    // Set before the click: the question comes up inside clickRadio because the option change
    // meets pending changes.
    modal.on(ModalKind::Alert, kQuestion).press(3);
    clickRadio(4, 1, 250, 3);
    EXPECT_TRUE(qobject_cast<QRadioButton*>(item(4, 1, 250))->isChecked()) << "Cancelar puts the option back";
    EXPECT_EQ(cell(2), QStringLiteral("5,000"));

    // A year not in the list opens the year list; cancelling it leaves the field, dialog item 201
    // (which follows the form year) and the grid untouched.
    modal.on(ModalKind::Dialog).withTitle("Seleccione año").cancel();
    typeField(4, 1, 93, "1999");
    EXPECT_EQ(shown(4, 1, 93), QStringLiteral("2011")) << "the list closed without a choice keeps the year";
    EXPECT_EQ(window(4)->dialog()->item(201)->property("text").toString(), QStringLiteral("2011"));
    EXPECT_EQ(cell(2), QStringLiteral("5,000"));

    // "No" loads option 3's return for period 01; none is stored, so row 2 shows 0.
    modal.on(ModalKind::Alert, kQuestion).press(2);
    clickRadio(4, 1, 250, 3);
    EXPECT_EQ(cell(2), QStringLiteral("0")) << "\"No\" loads the other option's return";
    type(2, "7000");
    modal.on(ModalKind::Alert, kQuestion).press(1);
    choosePeriod(4, 2);  // saved under period 01, option 3, before period 02 loads
    EXPECT_EQ(cell(2), QStringLiteral("0"));
    modal.on(ModalKind::Alert, kQuestion).press(2);
    close();
  });
  // One record for period 01, with option 3 and row 2 at 7,000: the 5,000 typed under option 2
  // went with the "No".
  auto t = storedPeriod("DATA/DatImpIC.dbf", "01");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->getNumber(t->fieldIndex("USO_DECL")), 3);
  EXPECT_EQ(t->getNumber(t->fieldIndex("F2")), 7000);
  EXPECT_EQ(returnCount("DATA/DatImpIC.dbf"), 1);
}

TEST_F(Form4WindowTest, APreviousYearReturnHasPeriodSevenAndNeedsNoPeriodChosen) {
  withForm([this](QWidget*) {
    // Value 2 of group 210 selects the RS button, 211.
    clickRadio(4, 1, 210, 2);
    // RS hides item 209 and shows the previous-year field 240 with its default year.
    EXPECT_FALSE(item(4, 1, 209)->isVisibleTo(page(4, 1)));
    EXPECT_TRUE(item(4, 1, 240)->isVisibleTo(page(4, 1)));
    EXPECT_EQ(shown(4, 1, 240), QStringLiteral("2010"));
    // Picks a listed year with Enter, so the field and the form year shown in dialog item 201 both
    // take it.
    modal.on(ModalKind::Dialog).withTitle("Seleccione año").drive([](QWidget* w) {
      auto* list = w->findChild<QListWidget*>();
      ASSERT_NE(list, nullptr);
      auto items = list->findItems(QStringLiteral("2005"), Qt::MatchExactly);
      ASSERT_EQ(items.size(), 1);
      list->setCurrentItem(items.front());
      QTest::keyClick(list, Qt::Key_Return);
    });
    typeField(4, 1, 240, "1999");
    EXPECT_EQ(window(4)->dialog()->item(201)->property("text").toString(), QStringLiteral("2005"));
    turnTo(2);
    type(4, "2000");
    save();
    close();
  });
  // The previous-year return is stored under period 07 with no period chosen; ANIO and ANIO_ANTRS
  // both hold the picked year and TIP_DECL is RS.
  auto t = storedPeriod("DATA/DatImpIC.dbf", "07");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->getString(t->fieldIndex("ANIO")), "2005");
  EXPECT_EQ(t->getString(t->fieldIndex("ANIO_ANTRS")), "2005");
  EXPECT_EQ(t->getString(t->fieldIndex("TIP_DECL")), "RS");
}

// The header takes what its fields can hold and nothing else: a base past
// fifteen digits, bases whose rows the return could not store, a code that
// is not four digits and one are refused with a notice, the field keeping
// the focus. Every row the return stores shows whole.
TEST_F(Form4WindowTest, TheHeaderRefusesWhatDoesNotFitAndEveryStoredTotalShowsWhole) {
  withForm([this](QWidget*) {
    choosePeriod(4, 1);
    turnTo(2);
    // A 19-digit base is refused; the field keeps its first 15 digits and row 1 follows it.
    modal.on(ModalKind::MsgStop, "La base gravable admite hasta 15 dígitos.").press(1);
    typeField(4, 2, 205, "1234567890123456789");
    EXPECT_EQ(shown(4, 2, 205), QStringLiteral("123,456,789,012,345"));
    EXPECT_EQ(cell(1), QStringLiteral("123,456,789,012,345"));

    // Two bases whose sum has sixteen digits: row 1 (line 11) would not fit.
    typeField(4, 2, 205, "999999999999999");
    // 999,999,999,999,999 + 1 would give row 1 sixteen digits, so the entry is refused: row 1
    // stays at the first base alone and the focus stays on field 207.
    modal.on(ModalKind::MsgStop, "el renglón 11 sería 1.000.000.000.000.000").press(1);
    typeField(4, 2, 207, "1");
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), item(4, 2, 207)) << "the base stays to be corrected";
    EXPECT_EQ(cell(1), QStringLiteral("999,999,999,999,999"));
    // Replacing the 1 with 0 lets the two bases fit.
    QTest::keyClick(item(4, 2, 207), Qt::Key_Backspace);
    QTest::keyClicks(item(4, 2, 207), "0");
    QTest::keyClick(item(4, 2, 207), Qt::Key_Tab);
    // The largest row the return stores shows whole in its cell.
    const QString largest = cell(1);
    EXPECT_EQ(largest, QStringLiteral("999,999,999,999,999"));
    // Row 3 is row 1 less row 2 (0), so it holds the same largest value.
    EXPECT_EQ(cell(3), QStringLiteral("999,999,999,999,999"));
    QTableView* grid = gridView(4);
    // The width is checked against the widest text in parentheses, the form a negative row takes.
    EXPECT_GE(grid->columnWidth(3), grid->fontMetrics().horizontalAdvance(QStringLiteral("(999,999,999,999,999)")))
        << "the value column holds the widest row";

    // A code that is not four digits, a dash and one digit is refused and keeps the focus.
    modal.on(ModalKind::MsgStop, "El código de actividad económica lleva cuatro dígitos, un guion y un dígito")
        .press(1);
    typeField(4, 2, 206, "AB12x");
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), item(4, 2, 206)) << "the code stays to be corrected";
    auto* code = qobject_cast<QLineEdit*>(item(4, 2, 206));
    QTest::keyClick(code, Qt::Key_Home);
    QTest::keyClicks(code, "47111");
    QTest::keyClick(code, Qt::Key_Tab);
    EXPECT_EQ(shown(4, 2, 206), QStringLiteral("4711-1"));
    save();
    close();
  });
  auto t = storedPeriod("DATA/DatImpIC.dbf", "01");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->getNumber(t->fieldIndex("BAS_GRAV01")), 999'999'999'999'999.0);
  // BAS_GRAV02 is stored as 0, the value typed after the refusal.
  EXPECT_EQ(t->getNumber(t->fieldIndex("BAS_GRAV02")), 0);
  EXPECT_EQ(t->getNumber(t->fieldIndex("F1")), 999'999'999'999'999.0);
  EXPECT_EQ(t->getString(t->fieldIndex("COD_ACTI02")), "4711-1");
}

// A grid entry that would make a row the form derives larger than the return
// stores is refused with a notice naming that row, as a base is: the row
// is never stored cut.
TEST_F(Form4WindowTest, AGridEntryThatWouldMakeARowTooLargeIsRefusedNamingTheRow) {
  withForm([this](QWidget*) {
    choosePeriod(4, 1);
    turnTo(2);
    typeField(4, 2, 205, "999999999999999");
    // Row 3 (line 13) is row 1 less row 2.
    goToLine(4, 2);
    modal
        .on(ModalKind::MsgStop,
            "Con este valor el renglón 13 sería 1.000.000.000.000.999, más de lo que guarda "
            "la declaración (999.999.999.999.999).")
        .withTitle("Atención")
        .press(1);
    typeIntoCell(4, "-1000");
    kit::TSBrowse* grid = window(4)->grid();
    ASSERT_NE(grid->editor(), nullptr) << "the entry waits to be mended";
    EXPECT_EQ(grid->nAt(), 2);
    // Escape drops the entry: row 2 stays 0 and row 3 keeps its value.
    QTest::keyClick(grid->editor(), Qt::Key_Escape);
    EXPECT_EQ(cell(2), QStringLiteral("0"));
    EXPECT_EQ(cell(3), QStringLiteral("999,999,999,999,999"));
    // A positive 1,000 gives row 3 999,999,999,999,999 − 1,000 = 999,999,999,998,999, which fits.
    type(2, "1000");
    EXPECT_EQ(cell(3), QStringLiteral("999,999,999,998,999"));
    save();
    close();
  });
  auto t = storedPeriod("DATA/DatImpIC.dbf", "01");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->getNumber(t->fieldIndex("F2")), 1000);
  EXPECT_EQ(t->getNumber(t->fieldIndex("F3")), 999'999'999'998'999.0);
}

// Closing the contribution dialog without a choice keeps row 18 and gives
// rows 20 and 21 their values by it again.
TEST_F(Form4WindowTest, TheContributionDialogClosedWithoutAChoiceRecomputesItsRows) {
  withForm([this](QWidget*) {
    choosePeriod(4, 1);
    turnTo(2);
    // Row 7 at 1,000,000 gives row 8 150,000 and row 10 1,150,000, so "S" makes row 20 115,000.
    type(7, "1000000");
    chooseContribution(true);
    ASSERT_EQ(cell(20), QStringLiteral("115,000"));
    // The typed row 20 stands until the dialog is used again.
    type(20, "5000");
    ASSERT_EQ(cell(20), QStringLiteral("5,000"));
    // Cancelled: row 18 keeps "S", row 20 returns to 10 % of row 10, and row 21 is 1,150,000 +
    // 115,000 = 1,265,000.
    modal.on(ModalKind::Dialog, "DLG_APORTEVOL").cancel();
    goToLine(4, 18);
    QTest::keyClick(gridView(4), Qt::Key_Return);
    EXPECT_EQ(cell(18), QStringLiteral("S"));
    EXPECT_EQ(cell(20), QStringLiteral("115,000"));
    EXPECT_EQ(cell(21), QStringLiteral("1,265,000"));
    modal.on(ModalKind::Alert, kQuestion).press(2);
    close();
  });
}

// Screen readers meet the option buttons as radio buttons, named by their
// captions.
TEST_F(Form4WindowTest, TheOptionButtonsAreRadioButtonsToAssistiveTechnology) {
  withForm([this](QWidget*) {
    // Two groups: 250 .. 252 the use option, 210 .. 211 the return type.
    const std::vector<std::pair<int, const char*>> options = {{250, "Declaración inicial"},
                                                              {251, "Corrección"},
                                                              {252, "Solo pago"},
                                                              {210, "Declaración del año actual (RC)"},
                                                              {211, "Declaración de años anteriores (RS)"}};
    for (auto [id, caption] : options) {
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item(4, 1, id));
      ASSERT_NE(a, nullptr) << id;
      EXPECT_EQ(a->role(), QAccessible::RadioButton) << caption;
      EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(caption));
    }
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(item(4, 1, 250))->state().checked);
    // Value 2 of group 210 checks 211 and leaves group 250 as it was.
    clickRadio(4, 1, 210, 2);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(item(4, 1, 211))->state().checked);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(item(4, 1, 210))->state().checked);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(item(4, 1, 250))->state().checked)
        << "the other group keeps its option";
    clickRadio(4, 1, 210, 1);
    close();
  });
}

TEST_F(Form4WindowTest, SavingACurrentYearReturnWithoutPeriodIsRefused) {
  withForm([this](QWidget*) {
    turnTo(2);
    type(2, "1000");
    // Set before save: with the current-year type and no period, saving shows the missing-period
    // notice and stores nothing; leaving then asks about the typed row.
    modal.on(ModalKind::MsgStop, "- Debe seleccionar período").press(1);
    save();
    modal.on(ModalKind::Alert, kQuestion).press(2);
    close();
  });
  EXPECT_EQ(returnCount("DATA/DatImpIC.dbf"), 0);
}

}  // namespace
}  // namespace forms::test
