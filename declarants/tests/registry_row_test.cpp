// A form added to the forms' registry as one more row, and nothing else:
// the table catalogue creates and indexes its tables, the printer settings
// carry its margins, and the declarants window shows its button, which
// opens it through its command.
#include <QApplication>
#include <QTest>

#include <algorithm>
#include <cstdio>

#include "base/catalog.h"
#include "decl_fixture.h"
#include "declarants/record.h"
#include "declarants/window.h"
#include "forms/registry.h"
#include "gui/controls.h"
#include "gui/printers.h"
#include "gui/sbutton.h"
#include "gui/window.h"
#include "host/dir.h"
#include "shell/globals.h"
#include "shell/printer_settings.h"

namespace {

using kit::ModalKind;
using xb::Value;

// A tenth form: a payment receipt like form 9's, with files, a margin slot
// and a panel row of its own.
forms::FormConstants tenthForm() {
  forms::FormConstants f = forms::formConstants(9);
  f.number = 10;
  f.title = "Formulario de prueba";
  f.dataAlias = "DatPrueba";
  f.tableVar = "DATPRUEB";
  f.indexVar = "DATPRUEX";
  f.lineVar = "BDFORMU10";
  f.lineAlias = "BDForm10";
  f.panelPrompt = "Formulario de prueba";
  f.panelRow = 282;
  f.dataFile = "DATA\\DatPrueb.dbf";
  f.indexFile = "DATA\\DatPruex.cdx";
  f.dataTempl = "DatRcPag.INI";  // the structure of form 9's returns
  f.lineFile = "DATA\\BdFormu10.dbf";
  f.marginSlot = 10;
  f.printRoom = {5, 0};
  return f;
}

class RegistryRowTest : public declarants::test::DeclarantsTest {
 protected:
  void SetUp() override {
    DeclarantsTest::SetUp();
    std::vector<forms::FormConstants> rows(forms::allForms().begin(), forms::allForms().end());
    rows.push_back(tenthForm());
    forms::registry(*rt) = forms::Registry(std::move(rows));
    call("PUBLIBASES");
  }
  kit::TSButton* panelButton(const char* name) {
    return declarants::declarantsWindow()->findChild<kit::TSButton*>(name);
  }
};

TEST_F(RegistryRowTest, TheCatalogueCreatesAndIndexesItsTables) {
  EXPECT_EQ(eval("DATPRUEB").asText(), "DATA\\DatPrueb.dbf");
  EXPECT_EQ(eval("DATPRUEX").asText(), "DATA\\DatPruex.cdx");
  EXPECT_EQ(eval("BDFORMU10").asText(), "DATA\\BdFormu10.dbf");
  EXPECT_EQ(base::catalogTables(forms::registry(*rt)).size(), base::catalogTables().size() + 2);

  call("INIBASES", {Value(), Value()});
  call("INDEXBASES", {Value(), Value()});
  EXPECT_TRUE(host::fileExists("DATA\\BdFormu10.dbf"));
  ASSERT_TRUE(eval("ABRIR(\"Prueba\", DATPRUEB, \"S\", DATPRUEX)").asLogical());
  EXPECT_EQ(xb::upperName(eval("OrdName(1)").asText()), "DOCUMENTO");
  EXPECT_EQ(eval("OrdKey(1)").asText(), "Str(DOC_NUM)+DIGV");
  EXPECT_EQ(eval("FieldPos(\"DOC_NUM\") > 0").asLogical(), true);
  call("CERRAR");
}

TEST_F(RegistryRowTest, ThePrinterSettingsCarryItsMargins) {
  kit::setPrinterListForTest([] { return std::vector<std::string>{"Oficina"}; }, "Oficina");
  shell::resetPrinterParameters(*rt);
  shell::saveParameters(*rt);
  const std::vector<std::string> names = shell::printerParameterNames(*rt);
  EXPECT_NE(std::find(names.begin(), names.end(), "lParmMsp10"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "lParmMiz10"), names.end());

  auto typeInto = [](kit::TGet* g, double mm) {
    char typed[16];
    std::snprintf(typed, sizeof typed, "%6.2f", mm);
    QTest::mouseClick(g, Qt::LeftButton, {}, QPoint(4, g->height() / 2));
    QTest::keyClick(g, Qt::Key_Home);
    QTest::keyClicks(g, typed);
    QTest::keyClick(g, Qt::Key_Tab);
  };
  auto grabar = [](QWidget* w) {
    for (auto* b : w->findChildren<kit::TSButton*>())
      if (b->GetText() == "&Grabar") return QTest::mouseClick(b, Qt::LeftButton);
    ADD_FAILURE() << "no &Grabar";
  };
  modal.on(ModalKind::Dialog).withTitle("Configuración Impresora").drive([&](QWidget* w) {
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    kit::TGet* top = nullptr;
    for (auto* g : w->findChildren<kit::TGet*>())
      if (g->accessibleName() == "Margen superior formulario 10") top = g;
    ASSERT_NE(top, nullptr);
    // Its own room on the page: five lines below it.
    typeInto(top, 40);
    modal.on(ModalKind::Alert, "El margen superior de 40.00 mm saca parte del formulario 10").press(1);
    grabar(w);
    EXPECT_TRUE(w->isVisible());
    typeInto(top, 5);
    grabar(w);
  });
  shell::printerSettings(*rt);
  modal.verify();
  kit::setPrinterListForTest({});
  EXPECT_DOUBLE_EQ(rt->variable("lParmMsp10").asNumber(), 5);
  EXPECT_NEAR(rt->variable("nMrgS10").asNumber(), 1.5, 1e-9);
  EXPECT_NEAR(rt->variable("nMrgI10").asNumber(), 0.4, 1e-9);
}

TEST_F(RegistryRowTest, TheDeclarantsWindowShowsItsButtonWhichOpensIt) {
  addDeclarant(900123456, "1", "J", "ZETA LTDA");
  rt->declarePublic("LHAYCONTABLE", Value::logical(true));
  call("DATOSBASEDEC");
  QApplication::processEvents();
  ASSERT_TRUE(declarants::declarantsWindow());
  kit::TSButton* tenth = panelButton("FORMULAR10");
  ASSERT_NE(tenth, nullptr);
  EXPECT_EQ(tenth->GetText(), "Formulario de prueba");
  // The import parameters stay below the last form.
  kit::TSButton* import = panelButton("PARAMFORMU1");
  ASSERT_NE(import, nullptr);
  EXPECT_GT(import->geometry().top(), tenth->geometry().bottom());

  // Not registered with the engine: the button says so.
  modal.on(ModalKind::MsgInfo, "Formulario de prueba\" aún no está disponible").press(1);
  QTest::mouseClick(tenth, Qt::LeftButton, {}, tenth->rect().center());
  modal.verify();

  std::vector<double> opened;
  forms::registry(*rt).commands(10).open = [&](xb::Runtime& r) {
    opened.push_back(declarants::aliasField(r, "DatosDecl", "DOC_NUM").asNumber());
  };
  QTest::mouseClick(tenth, Qt::LeftButton, {}, tenth->rect().center());
  EXPECT_EQ(opened, std::vector<double>{900123456});
}

}  // namespace
