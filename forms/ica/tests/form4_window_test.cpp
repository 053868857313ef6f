// Form 4 as the user works it: both pages filled, saved, reopened; the
// choices that reload and those that must not.
#include <gtest/gtest.h>

#include "ica_fixture.h"

namespace forms::test {
namespace {

using kit::ModalKind;

const char* const kQuestion = "Ha efectuado modificaciones al formulario. Desea guardarlas ?";

class Form4WindowTest : public IcaFormTest {
 protected:
  void withForm(std::function<void(QWidget*)> drive) { withActiveForm(4, std::move(drive)); }
  QString cell(int row, int column = 3) { return FormTest::cell(4, row, column); }
  void type(int row, const std::string& text) { typeLine(4, row, text); }
  void close() { pressBarButton(4, "Cerrar Formulario"); }
  void save() { pressBarButton(4, "Guardar Datos ingresados"); }
  // Enter on row 18, answered "Sí" or "No" in the contribution dialog.
  void chooseContribution(bool yes) {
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
    EXPECT_EQ(shown(4, 2, 203), QStringLiteral("3"));
    EXPECT_EQ(shown(4, 2, 205), QStringLiteral("1,000,000"));
    EXPECT_EQ(shown(4, 2, 207), QStringLiteral("2,000,000"));
    EXPECT_EQ(shown(4, 2, 206), QStringLiteral("4711-1"));
    EXPECT_EQ(shown(4, 2, 204), QStringLiteral("4659-1"));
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
    clickRadio(4, 1, 250, 2);
    choosePeriod(4, 1);
    turnTo(2);
    typeField(4, 2, 203, "3");
    typeField(4, 2, 205, "1000000");
    typeField(4, 2, 207, "2000000");
    typeField(4, 2, 206, "47111");
    type(2, "500000");
    type(7, "1234567");
    type(13, "12");
    chooseContribution(true);
    expectFilledReturn();
    turnTo(1);
    EXPECT_EQ(shown(4, 1, 227), QStringLiteral("RESTREPO  ANA"));
    EXPECT_EQ(shown(4, 1, 231), QStringLiteral("Contador"));
    save();
    close();
  });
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
  t.reset();

  withForm([this](QWidget*) {
    EXPECT_EQ(cell(1), QStringLiteral("0")) << "no return is current before a choice";
    clickRadio(4, 1, 250, 2);
    choosePeriod(4, 1);
    turnTo(2);
    expectFilledReturn();
    turnTo(1);
    turnTo(2);
    expectFilledReturn();
    close();  // nothing changed since the reload
  });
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
    modal.on(ModalKind::Alert, kQuestion).press(3);
    clickRadio(4, 1, 250, 3);
    EXPECT_TRUE(qobject_cast<QRadioButton*>(item(4, 1, 250))->isChecked()) << "Cancelar puts the option back";
    EXPECT_EQ(cell(2), QStringLiteral("5,000"));

    modal.on(ModalKind::Dialog).withTitle("Seleccione año").cancel();
    typeField(4, 1, 93, "1999");
    EXPECT_EQ(shown(4, 1, 93), QStringLiteral("2011")) << "the list closed without a choice keeps the year";
    EXPECT_EQ(window(4)->dialog()->item(201)->property("text").toString(), QStringLiteral("2011"));
    EXPECT_EQ(cell(2), QStringLiteral("5,000"));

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
  auto t = storedPeriod("DATA/DatImpIC.dbf", "01");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->getNumber(t->fieldIndex("USO_DECL")), 3);
  EXPECT_EQ(t->getNumber(t->fieldIndex("F2")), 7000);
  EXPECT_EQ(returnCount("DATA/DatImpIC.dbf"), 1);
}

TEST_F(Form4WindowTest, APreviousYearReturnHasPeriodSevenAndNeedsNoPeriodChosen) {
  withForm([this](QWidget*) {
    clickRadio(4, 1, 210, 2);
    EXPECT_FALSE(item(4, 1, 209)->isVisibleTo(page(4, 1)));
    EXPECT_TRUE(item(4, 1, 240)->isVisibleTo(page(4, 1)));
    EXPECT_EQ(shown(4, 1, 240), QStringLiteral("2010"));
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
  auto t = storedPeriod("DATA/DatImpIC.dbf", "07");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->getString(t->fieldIndex("ANIO")), "2005");
  EXPECT_EQ(t->getString(t->fieldIndex("ANIO_ANTRS")), "2005");
  EXPECT_EQ(t->getString(t->fieldIndex("TIP_DECL")), "RS");
}

TEST_F(Form4WindowTest, SavingACurrentYearReturnWithoutPeriodIsRefused) {
  withForm([this](QWidget*) {
    turnTo(2);
    type(2, "1000");
    modal.on(ModalKind::MsgStop, "- Debe seleccionar período").press(1);
    save();
    modal.on(ModalKind::Alert, kQuestion).press(2);
    close();
  });
  EXPECT_EQ(returnCount("DATA/DatImpIC.dbf"), 0);
}

}  // namespace
}  // namespace forms::test
