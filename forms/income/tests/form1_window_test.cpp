// Form 1 as the user works it, beyond the scenarios every form goes through
// (form_table_test.cpp): what a change of the correction code or of the
// reservations saves, the declaration type, the bar's print and import
// buttons and what a screen reader finds.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "form_fixture.h"
#include "gui/controls.h"
#include "gui/sbutton.h"
#include "gui/text.h"
#include "gui/window.h"
#include "income/income.h"
#include "host/codepage.h"

namespace forms::test {
namespace {

using kit::ModalKind;
using xb::Value;

const char* const kQuestion = "Ha efectuado modificaciones al formulario. Desea guardarlas ?";

class Form1WindowTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    addDeclarant({});
    openDeclarants(900123456);
  }
  void withForm(std::function<void(QWidget*)> drive) { FormTest::withForm(1, std::move(drive)); }
  QString cell(int line, int column) { return FormTest::cell(1, line, column); }
  double value(int line) { return window(1)->values()[static_cast<size_t>(line)]; }
  void type(int line, const std::string& text) { typeLine(1, line, text); }
  void close() { pressBarButton(1, "Cerrar Formulario"); }
  bool visible(int id) { return window(1)->visible(id); }
};

TEST_F(Form1WindowTest, ChangingOnlyTheCorrectionCodeOrTheReservationsIsNotLost) {
  const struct {
    const char* what;
    std::function<void()> change;
    std::function<bool(dbf::Table&)> saved;
  } cases[] = {
      {"correction code",
       [this] {
         QTest::mouseClick(window(1)->dialog()->item(210), Qt::LeftButton);
         auto* code = qobject_cast<QLineEdit*>(window(1)->dialog()->item(230));
         code->setFocus();
         QTest::keyClicks(code, "c");
         QTest::keyClick(code, Qt::Key_Tab);
         QTest::mouseClick(window(1)->dialog()->item(210), Qt::LeftButton);
       },
       [](dbf::Table& t) {
         return t.getString(t.fieldIndex("CODCORR")) == "C" && !t.getLogical(t.fieldIndex("LCORR"));
       }},
      {"reservations box 231", [this] { QTest::mouseClick(window(1)->dialog()->item(231), Qt::LeftButton); },
       [](dbf::Table& t) { return t.getLogical(t.fieldIndex("SALV")); }},
      {"date of the corrected form", [this] { window(1)->session().common.stickerDate = kit::Date{2455200}; },
       [](dbf::Table& t) { return t.getDate(t.fieldIndex("FECHADH")) == 2455200; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    withForm([&](QWidget*) {
      c.change();
      modal.on(ModalKind::Alert, kQuestion).press(1);
      close();
    });
    auto t = storedReturn("DATA/DatRtaJr.dbf", 900123456);
    ASSERT_TRUE(t);
    EXPECT_TRUE(c.saved(*t));
  }
}

TEST_F(Form1WindowTest, TheDeclarationTypeGoesToTheDeclarantAtOnceAndDrivesTheArithmetic) {
  withForm([this](QWidget*) {
    type(13, "10000");
    type(20, "4000");
    type(23, "1000");
    type(30, "2000");
    EXPECT_EQ(value(28), 5000);
    EXPECT_EQ(value(31), 3000);
    auto* button = dynamic_cast<kit::TSButton*>(window(1)->dialog()->item(300));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetText(), host::cp1252("Tipo de Declaración:   Renta y Complementarios"));

    modal.on(ModalKind::Dialog, "DLG_TIPDECLA").drive([](QWidget* d) {
      auto* assets = d->findChild<QRadioButton*>();
      for (QRadioButton* r : d->findChildren<QRadioButton*>())
        if (r->text() == QStringLiteral("Ingresos y Patrimonio")) assets = r;
      ASSERT_NE(assets, nullptr);
      QTest::mouseClick(assets, Qt::LeftButton);
      auto* leave = d->findChild<kit::TSButton*>();
      ASSERT_NE(leave, nullptr);
      EXPECT_EQ(leave->GetText(), "&Salir");
      QTest::mouseClick(leave, Qt::LeftButton);
    });
    button->Click();
    EXPECT_EQ(button->GetText(), host::cp1252("Tipo de Declaración:   Ingresos y Patrimonio"));
    for (int line : {28, 29, 31, 35}) EXPECT_EQ(value(line), 0) << line;
    EXPECT_TRUE(eval("DatosDecl->ING_PAT").asLogical()) << "written at once";
    // Later edits keep the income lines at 0; line 31 is then -r30.
    type(30, "3000");
    EXPECT_EQ(value(28), 0);
    EXPECT_EQ(value(31), -3000);

    modal.on(ModalKind::Alert, kQuestion).press(2);
    close();
  });
  // The type belongs to the declarant, not to the unsaved return.
  EXPECT_TRUE(eval("DatosDecl->ING_PAT").asLogical());
  std::unique_ptr<dbf::Table> decl;
  ASSERT_TRUE(dbf::Table::open((folder / "DATA" / "DatDecla.dbf").string(), {}, &decl).ok());
  ASSERT_TRUE(decl->go(1).ok());
  EXPECT_TRUE(decl->getLogical(decl->fieldIndex("ING_PAT")));
}

TEST_F(Form1WindowTest, PrintButtonRunsItsScriptByNameAndImportButtonTheImport) {
  // Without them the user is told they are not there yet.
  withForm([this](QWidget*) {
    modal.on(ModalKind::MsgInfo, "Imprimir Formulario").withText("aún no está disponible").press(1);
    pressBarButton(1, "Imprimir Formulario");
    for (kit::TBtnBmp* b : window(1)->bar()->aControls())
      EXPECT_NE(b->toolTip(), QStringLiteral("Importar datos desde Dornavelle")) << "no accounting edition";
    EXPECT_EQ(window(1)->bar()->aControls().size(), 5u);
    close();
  });

  // A print script sees the open form's variables by name; the import,
  // handed over to the engine, writes into the line list and has the totals
  // recomputed.
  std::vector<std::string> seen;
  setPrintScript(*rt, [&](xb::Runtime& r, const std::string& script) {
    seen.push_back(script + " " + std::to_string(static_cast<int>(r.variable("ABDFORM1").items().size())) + " " +
                   (r.variable("MCORRECC").asLogical() ? "T" : "F"));
  });
  ImportService import;
  import.importInto = [&](FormWindow & w) {
    seen.push_back(std::string(w.constants().import.code) + " " + w.constants().import.parm + " " +
                   (w.dialog() ? "dlg" : "-") + " " + (w.grid() ? "grid" : "-"));
  xb::Value list = w.lineList();
  list.items()[3].items()[2] = Value::number(4000);   // line 4
  list.items()[12].items()[2] = Value::number(9000);  // line 13
  recomputeImportedLines(w.rt(), 1);
};
setImportService(*rt, std::move(import));
rt->assign("LHAYQUADRANT", Value::logical(true));
withForm([&, this](QWidget*) {
  pressBarButton(1, "Imprimir Formulario");
  pressBarButton(1, "Importar datos desde Dornavelle");
  EXPECT_EQ(cell(10, 2), QStringLiteral("4,000"));
  EXPECT_EQ(cell(19, 2), QStringLiteral("9,000"));
  EXPECT_EQ(eval("ValType(OBAR2)").asText(), "O");
  modal.on(ModalKind::Alert, kQuestion).press(2);
  close();
});
EXPECT_EQ(seen, (std::vector<std::string>{"vkImRtJr 59 F", "1 ParmFor1 dlg grid"}));
}  // namespace

// Print and import act on a value typed and not left, as Save does: the
// cell is left first, and a text it refuses is told and nothing runs.
TEST_F(Form1WindowTest, PrintAndImportTakeTheCellStillInEdit) {
  std::vector<std::string> seen;
  setPrintScript(*rt, [&](xb::Runtime&, const std::string&) {
    seen.push_back("print " + std::to_string(static_cast<long>(value(4))));
  });
  ImportService import;
  import.importInto = [&](FormWindow&) { seen.push_back("import " + std::to_string(static_cast<long>(value(4)))); };
  setImportService(*rt, std::move(import));
  rt->assign("LHAYQUADRANT", Value::logical(true));
  withForm([&, this](QWidget*) {
    kit::TSBrowse* grid = window(1)->grid();
    const struct {
      const char* button;
      const char* typed;
    } cases[] = {{"Imprimir Formulario", "5000"}, {"Importar datos desde Dornavelle", "7000"}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.button);
      goToLine(1, 4);
      QTest::keyClicks(gridView(1), "x");
      ASSERT_NE(grid->editor(), nullptr);
      modal.on(ModalKind::MsgStop, "Digite un valor entero").press(1);
      pressBarButton(1, c.button);
      ASSERT_NE(grid->editor(), nullptr) << "the text waits to be mended";
      QTest::keyClicks(grid->editor(), c.typed);
      pressBarButton(1, c.button);
      EXPECT_EQ(grid->editor(), nullptr);
    }
    modal.on(ModalKind::Alert, kQuestion).press(2);
    close();
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"print 5000", "import 7000"}));
}

TEST_F(Form1WindowTest, AScreenReaderFindsEachLinesConceptAndValueAndEveryControlsName) {
  withForm([this](QWidget* dlg) {
    type(4, "12000");
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(gridView(1));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->text(QAccessible::Name), QString::fromUtf8("Líneas del formulario"));
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->rowCount(), 59);
    EXPECT_EQ(cells->columnDescription(2), QStringLiteral("Valor"));
    for (int line : {4, 10, 59}) {
      QAccessibleInterface* wording = cells->cellAt(line - 1, 0);
      QAccessibleInterface* amount = cells->cellAt(line - 1, 2);
      ASSERT_TRUE(wording && amount);
      EXPECT_EQ(wording->text(QAccessible::Name), gridView(1)->model()->index(line - 1, 0).data().toString());
      EXPECT_EQ(amount->text(QAccessible::Name).trimmed(), line == 59 ? QStringLiteral("0") : QStringLiteral("12,000"));
    }
    EXPECT_EQ(cells->cellAt(3, 0)->text(QAccessible::Name), QStringLiteral("Efectivo, bancos, otras inversiones"));

    // The bar's buttons by their tooltips, the fields by their captions.
    QStringList buttons;
    for (kit::TBtnBmp* b : window(1)->bar()->aControls())
      buttons << QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name);
    EXPECT_EQ(buttons, (QStringList{"Calculadora", "Calendario", "Guardar Datos ingresados", "Imprimir Formulario",
                                    "Cerrar Formulario"}));
    QTest::mouseClick(window(1)->dialog()->item(210), Qt::LeftButton);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window(1)->dialog()->item(211))->text(QAccessible::Name),
              QStringLiteral("No. Formulario anterior:"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window(1)->dialog()->item(230))->text(QAccessible::Name),
              QString::fromUtf8("Código:"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window(1)->dialog()->item(217))->text(QAccessible::Name),
              QString::fromUtf8("Fracción de año"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window(1)->dialog()->item(300))->text(QAccessible::Name),
              QString::fromUtf8("Tipo de Declaración:   Renta y Complementarios"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window(1)->dialog()->item(204))->text(QAccessible::Name),
              QStringLiteral("COMERCIALIZADORA ANDINA S.A."));
    kit::test::renderToPng(dlg, "forms_income_form1.png");
    modal.on(ModalKind::Alert, kQuestion).press(2);
    close();
  });
}

}  // namespace forms::test
}  // namespace forms::test
