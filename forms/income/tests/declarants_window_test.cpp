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
  // Opens the declarants window as the main window's button does; its grid.
  kit::TSBrowse* openWindow() {
    call("DATOSBASEDEC");
    QApplication::processEvents();
    return declarants::declarantsGrid();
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
  kit::TSBrowse* grid = openWindow();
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

// Form 1 is for legal entities, form 6 for individuals: opened for the other
// kind, the form says so and opens only when the user agrees.
TEST_F(FromDeclarantsWindowTest, AFormForTheOtherKindOfDeclarantOpensOnlyWhenTheUserAgrees) {
  addDeclarant(79555444, "1", "N", "PEREZ JUAN");
  addDeclarant(900123456, "7", "J", "COMERCIALIZADORA ANDINA S.A.");
  kit::TSBrowse* grid = openWindow();
  ASSERT_NE(grid, nullptr);
  const struct {
    bool company;  // the declarant under the cursor: the company, else the individual
    int form;
    const char* button;
    const char* question;
  } cases[] = {
      {true, 6, "FORMULAR6", "Este formulario es para personas naturales y el declarante es una persona jurídica."},
      {false, 1, "FORMULAR1", "Este formulario es para personas jurídicas y el declarante es una persona natural."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    // In number order the individual comes first.
    if (c.company)
      grid->GoBottom();
    else
      grid->GoTop();
    const char* const returns = formConstants(c.form).tableVar;

    modal.on(ModalKind::Alert, c.question)
        .withText("Desea abrirlo de todos modos ?")
        .withTitle("Atención.....")
        .press(2);
    QTest::mouseClick(formButton(c.button), Qt::LeftButton);
    modal.verify();
    EXPECT_EQ(openFormWindow(*rt, c.form), nullptr);
    EXPECT_TRUE(rows(returns, {"DOC_NUM"}).empty()) << "refused: nothing written";

    modal.on(ModalKind::Alert, c.question).press(1);
    bool opened = false;
    modal.on(ModalKind::Dialog, formConstants(c.form).templ).drive([this, &c, &opened](QWidget*) {
      opened = openFormWindow(*rt, c.form) != nullptr;
      pressBarButton(*rt, c.form, "Cerrar Formulario");
    });
    QTest::mouseClick(formButton(c.button), Qt::LeftButton);
    modal.verify();
    EXPECT_TRUE(opened);
    const auto stored = rows(returns, {"DOC_NUM"});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].text.at("DOC_NUM"), c.company ? "900123456" : "79555444");
  }
}

}  // namespace
}  // namespace forms::test
