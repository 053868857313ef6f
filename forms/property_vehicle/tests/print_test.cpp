// Forms 7 and 8 printed as the user prints them: from the property or
// vehicle window into the form, rates and rows typed, the print button, the
// preview, and from its print dialog into a PDF whose text holds the
// subject, the owner and each computed value beside its line number.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "form_fixture.h"
#include "gui/sbutton.h"
#include "preview_print.h"
#include "propveh_fixture.h"

namespace propveh::test {
namespace {

using kit::ModalKind;
using render::test::hasBox;
using xb::Value;

class TaxFormPrintTest : public PropertyVehicleTest<render::test::ProgramPrintTest> {
 protected:
  // Opens the form from its window's panel button; fill() types inside it,
  // then the form is printed into a PDF and closed without saving. Returns
  // what the PDF's first page says.
  std::string printed(Subject s, std::function<void(QWidget*)> fill) {
    const bool property = s == Subject::Property;
    const int form = property ? 7 : 8;
    call(property ? "DATOSBASEPRED" : "DATOSBASEVEHI");
    QApplication::processEvents();
    kit::TMdiChild* w = propveh::window(s);
    EXPECT_TRUE(w);
    auto* open = w ? w->findChild<kit::TSButton*>(property ? "FORMULAR7" : "FORMULAR8") : nullptr;
    EXPECT_TRUE(open);
    if (!open) return {};

    const std::string pdf = (folder / ("formulario" + std::to_string(form) + ".pdf")).string();
    modal.on(ModalKind::Dialog, property ? "DLG_FORMUL7" : "DLG_FORMUL8").drive([&](QWidget* d) {
      activate(d);
      fill(d);
      forms::test::pressBarButton(*rt, form, "Imprimir Formulario");
      QApplication::processEvents();
      render::TMultiPreview* preview = render::test::openPreview();
      ASSERT_NE(preview, nullptr);
      this->expectPageFitsAtLargestCorrections();
      render::test::printPreviewInto(modal, *preview, pdf);
      modal.on(ModalKind::Alert, "Ha efectuado modificaciones").press(2);
      forms::test::pressBarButton(*rt, form, "Cerrar Formulario");
    });
    QTest::mouseClick(open, Qt::LeftButton, {}, open->rect().center());
    modal.verify();
    return render::test::printedPage(pdf);
  }
  void typeRow(int form, int row, const char* typed) {
    forms::test::goToLine(*rt, form, row);
    forms::test::typeIntoCell(*rt, form, typed);
  }
  static void expectParts(const std::string& text, std::initializer_list<const char*> parts) {
    for (const char* part : parts)
      EXPECT_NE(text.find(part), std::string::npos) << part << " is not in the PDF:\n" << text;
  }
  // Each line number with the value printed beside it.
  static void expectBoxes(const std::string& text, const std::vector<std::pair<int, const char*>>& boxes) {
    for (auto [box, value] : boxes)
      EXPECT_TRUE(hasBox(text, box, value)) << "line " << box << " " << value << ":\n" << text;
  }
};

TEST_F(TaxFormPrintTest, PropertyTaxGoesThroughThePreviewIntoAPdf) {
  addRecord("DATPREDI", "DATPREDX",
            {{"MATINM", Value::text("050N00123456")},
             {"CHIP1", Value::text("1234")},
             {"CHIP2", Value::text("ABCD")},
             {"DIRECC", Value::text("CALLE 1 # 2-3")},
             {"TIP_DECLA", Value::text("J")},
             {"RAZONSOC", Value::text("INVERSIONES ANDINAS S.A.")},
             {"NOMBREFORM", Value::text("INVERSIONES ANDINAS S.A.")},
             {"DOC_T", Value::text("N")},
             {"DOC_NUM", Value::number(860512780)},
             {"DIGV", Value::text("4")}});
  const std::string text = printed(Subject::Property, [this](QWidget* d) {
    typeInto(d, 242, "8.0");
    typeInto(d, 243, "5000");
    typeInto(d, 244, "10");
    typeRow(7, 1, "100000000");
    typeRow(7, 4, "16000");
  });
  expectParts(text, {"Impuesto Predial", "050N00123456", "1234 ABCD", "CALLE 1 # 2-3", "INVERSIONES ANDINAS S.A.",
                     "860.512.780-4", "8.0", "5,000"});
  // Lines 19 on: the assessed value, the tax at 8 per thousand plus the
  // adjustment, the 10 % exemption.
  expectBoxes(text, {{19, "100,000,000"}, {20, "716,000"}, {22, "16,000"}, {23, "700,000"}, {24, "700,000"}});
}

TEST_F(TaxFormPrintTest, VehicleTaxGoesThroughThePreviewIntoAPdf) {
  addRecord("DATVEHIC", "DATVEHIX",
            {{"PLACA", Value::text("ABC123")},
             {"MODELO", Value::number(2008)},
             {"CLASE", Value::text("3")},
             {"COD_MAR", Value::text("REN")},
             {"NOM_MAR", Value::text("RENAULT")},
             {"TIP_DECLA", Value::text("N")},
             {"APELLID1", Value::text("GOMEZ")},
             {"NOMBRE1", Value::text("ANA")},
             {"NOMBREFORM", Value::text("GOMEZ  ANA")},
             {"DOC_T", Value::text("C")},
             {"DOC_NUM", Value::number(52123456)}});
  const std::string text = printed(Subject::Vehicle, [this](QWidget* d) {
    typeInto(d, 242, "1.5");
    typeRow(8, 1, "50000000");
  });
  expectParts(text, {"Impuesto de Veh", "ABC123", "2008", "PASAJEROS", "RENAULT", "GOMEZ ANA", "52.123.456", "1.5"});
  // Lines 18 on: the taxable value, the tax at 1.5 %, and the fixed line of
  // twice the daily minimum wage of 2011.
  expectBoxes(text, {{18, "50,000,000"}, {19, "750,000"}, {24, "36,000"}});
}

}  // namespace
}  // namespace propveh::test
