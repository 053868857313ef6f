// Form 1 reached as the user reaches it: from the declarants window's
// button, for the declarant under its cursor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "decl_fixture.h"
#include "declarants/window.h"
#include "form_fixture.h"
#include "gui/controls.h"
#include "gui/sbutton.h"
#include "gui/window.h"
#include "income/income.h"

namespace forms::test {
namespace {

using kit::ModalKind;
using xb::Value;

class FromDeclarantsWindowTest : public declarants::test::DeclarantsTest {
 protected:
  void SetUp() override {
    DeclarantsTest::SetUp();
    registerEngine(*rt);
    registerIncomeForms(*rt);
    rt->declarePublic("ANIOFISCRT", Value::text("2010"));
  }
  kit::TSButton* formButton(const char* entry) {
    for (kit::TSButton* b : frame->findChildren<kit::TSButton*>())
      if (b->objectName() == QLatin1String(entry)) return b;
    ADD_FAILURE() << "no button " << entry;
    return nullptr;
  }
};

TEST_F(FromDeclarantsWindowTest, TheFormButtonOpensFormOneForTheDeclarantUnderTheCursor) {
  addDeclarant(800111222, "3", "J", "DISTRIBUIDORA DEL NORTE LTDA");
  addDeclarant(900123456, "7", "J", "COMERCIALIZADORA ANDINA S.A.");
  call("DATOSBASEDEC");
  QApplication::processEvents();
  kit::TSBrowse* grid = declarants::declarantsGrid();
  ASSERT_NE(grid, nullptr);
  grid->GoBottom();  // the second declarant in number order
  ASSERT_EQ(eval("DatosDecl->DOC_NUM").asNumber(), 900123456);

  modal.on(ModalKind::Dialog, "DLG_FORMUL1").drive([this](QWidget* dlg) {
    FormWindow* w = openFormWindow(*rt, 1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->dialog()->item(204)->property("text").toString(), QStringLiteral("COMERCIALIZADORA ANDINA S.A."));
    // The save button tells what it does in the main window's message bar.
    for (kit::TBtnBmp* b : w->bar()->aControls())
      if (b->toolTip() == QStringLiteral("Guardar Datos ingresados")) {
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(b, &enter);
        EXPECT_EQ(frame->oMsgBar()->cMsg(), "Guardar Datos ingresados");
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(b, &leave);
      }
    goToLine(*rt, 1, 13);
    typeIntoCell(*rt, 1, "25000");
    modal.on(ModalKind::Alert, "Ha efectuado modificaciones").press(1);
    pressBarButton(*rt, 1, "Cerrar Formulario");
    EXPECT_FALSE(dlg->isVisible());
  });
  QTest::mouseClick(formButton("FORMULAR1"), Qt::LeftButton);
  modal.verify();

  const auto stored = rows("DATRTAJR", {"DOC_NUM", "F42", "F45", "NOMBRE"});
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].text.at("DOC_NUM"), "900123456");
  EXPECT_EQ(stored[0].text.at("F42"), "25000");
  EXPECT_EQ(stored[0].text.at("F45"), "25000");
  EXPECT_EQ(stored[0].text.at("NOMBRE"), "COMERCIALIZADORA ANDINA S.A.");
  // The window's table and record are as they were.
  EXPECT_EQ(eval("Alias()").asText(), "DATOSDECL");
  EXPECT_EQ(eval("DatosDecl->DOC_NUM").asNumber(), 900123456);
}

}  // namespace
}  // namespace forms::test
