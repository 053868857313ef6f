// A print script that fails, printed from an open form as the user prints:
// the error ends the script, is logged and shown, and the form goes on with
// the values typed into it; the program does not end.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "decl_fixture.h"
#include "declarants/window.h"
#include "form_fixture.h"
#include "gui/browse.h"
#include "gui/sbutton.h"
#include "gui/window.h"
#include "gui/xbase_bridge.h"
#include "modules.h"
#include "render/preview.h"
#include "shell/globals.h"
#include "shell/startup.h"

namespace render::test {
namespace {

using kit::ModalKind;
using xb::Value;

// The declarants window's fixture with the program's modules and globals. Unlike the PDF printing
// fixture, its default printer is installed.
class PrintErrorTest : public declarants::test::DeclarantsTest {
 protected:
  void SetUp() override {
    DeclarantsTest::SetUp();
    registerProgramModules(*rt);
    setMultiPreview(false);
    services.printerNames = {"HP_LaserJet"};
    services.defaultPrinterName = "HP_LaserJet";
    shell::registerGlobals(*rt);
    shell::createProgramWideVariables(*rt);
    ASSERT_TRUE(shell::loadConversionTable(*rt));
    rt->declarePublic("oWin", kit::objectOf(frame));
  }
  void TearDown() override {
    // The preview hook is cleared before the base teardown, so no later test inherits it.
    kit::setPreviewHook({});
    DeclarantsTest::TearDown();
  }
};

TEST_F(PrintErrorTest, AnUndefinedFunctionEndsTheScriptAndTheFormKeepsItsValues) {
  addDeclarant(900123456, "7", "J", "COMERCIALIZADORA ANDINA S.A.");
  std::ofstream(folder / "FORMS" / "VKIMRTJR", std::ios::binary)
      << "nAntes := 1\r\nFuncionQueNoExiste(ABDFORM1)\r\nPRINTLEAME('TEMP\\AI000001.txt')\r\n";
  call("DATOSBASEDEC");
  QApplication::processEvents();
  kit::TSButton* open = nullptr;
  for (kit::TSButton* b : frame->findChildren<kit::TSButton*>())
    if (b->objectName() == QLatin1String("FORMULAR1")) open = b;
  ASSERT_NE(open, nullptr);

  bool stillOpen = false;
  double line4 = 0, line13 = 0;
  // Everything below runs inside the form's own modal loop, opened by the click further down.
  modal.on(ModalKind::Dialog, "DLG_FORMUL1").drive([&](QWidget* form) {
    forms::test::goToLine(*rt, 1, 4);
    forms::test::typeIntoCell(*rt, 1, "1234567");
    forms::test::goToLine(*rt, 1, 13);
    forms::test::typeIntoCell(*rt, 1, "25000");
    // The stop notice is scripted before the press that raises it.
    modal.on(ModalKind::MsgStop, "VKIMRTJR - Lin.: 2").withTitle("Atenci").press(1);
    forms::test::pressBarButton(*rt, 1, "Imprimir Formulario");
    QApplication::processEvents();

    stillOpen = form->isVisible();
    line4 = eval("ABDFORM1[4][3]").asNumber();
    line13 = eval("ABDFORM1[13][3]").asNumber();
    // The script's later lines never ran, and its tables are still open.
    EXPECT_EQ(eval("Type('nAntes')").asText(), "U");
    EXPECT_GT(eval("Select('DatosDecl')").asNumber(), 0);

    modal.on(ModalKind::Alert, "Ha efectuado modificaciones").press(2);
    forms::test::pressBarButton(*rt, 1, "Cerrar Formulario");
  });
  QTest::mouseClick(open, Qt::LeftButton);
  modal.verify();

  bool named = false;
  // The runtime names the function in upper case, so the search uses that form.
  for (const kit::ModalRequest& r : modal.seen()) named = named || r.text.contains("FUNCIONQUENOEXISTE");
  EXPECT_TRUE(named) << "the notice names the error";
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(line4, 1235000);
  EXPECT_EQ(line13, 25000);
  // An empty endCodes list means nothing asked the program to exit.
  EXPECT_TRUE(endCodes.empty()) << "the program ended";
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TMultiPreview*>(w), nullptr);
  // Logged: the trace and the error table.
  std::ifstream trace(folder / "trace.log");
  std::stringstream text;
  text << trace.rdbuf();
  EXPECT_NE(text.str().find("FUNCIONQUENOEXISTE"), std::string::npos);
  // Either spelling of the error table's name is accepted.
  EXPECT_TRUE(std::filesystem::exists(folder / "Error" / "Error.Dbf") ||
              std::filesystem::exists(folder / "Error" / "ERROR.DBF"));
}

}  // namespace
}  // namespace render::test
