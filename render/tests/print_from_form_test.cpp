// Forms printed as the user prints them, from the open form: a script that
// fails ends without ending the program, the form keeping its values; a
// print is named after the form and its declarant, and two prints never
// share a print file.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "declarants/window.h"
#include "form_fixture.h"
#include "preview_print.h"
#include "gui/browse.h"
#include "gui/text.h"
#include "host/codepage.h"

namespace render::test {
namespace {

using kit::ModalKind;
using xb::Value;

class PrintFromFormTest : public ProgramPrintTest {
 protected:
  static std::vector<TMultiPreview*> previews() {
    std::vector<TMultiPreview*> out;
    for (QWidget* w : QApplication::allWidgets())
      if (auto* p = qobject_cast<TMultiPreview*>(w); p && p->isVisible()) out.push_back(p);
    return out;
  }
};

TEST_F(PrintFromFormTest, AnUndefinedFunctionEndsTheScriptAndTheFormKeepsItsValues) {
  addDeclarant(900123456, "7", "J", "COMERCIALIZADORA ANDINA S.A.");
  std::ofstream(folder / "FORMS" / "VKIMRTJR", std::ios::binary)
      << "nAntes := 1\r\nFuncionQueNoExiste(ABDFORM1)\r\nPRINTLEAME('TEMP\\AI000001.txt')\r\n";
  call("DATOSBASEDEC");
  QApplication::processEvents();
  kit::TSButton* open = formButton("FORMULAR1");
  ASSERT_NE(open, nullptr);

  bool stillOpen = false;
  double line4 = 0, line13 = 0;
  modal.on(ModalKind::Dialog, "DLG_FORMUL1").drive([&](QWidget* form) {
    forms::test::goToLine(*rt, 1, 4);
    forms::test::typeIntoCell(*rt, 1, "1234567");
    forms::test::goToLine(*rt, 1, 13);
    forms::test::typeIntoCell(*rt, 1, "25000");
    modal.on(ModalKind::MsgStop, "VKIMRTJR - Lin.: 2").withTitle("Atenci").press(1);
    forms::test::pressBarButton(*rt, 1, "Imprimir Formulario");
    QApplication::processEvents();

    stillOpen = form->isVisible();
    const forms::Lines values = forms::openFormWindow(*rt, 1)->values();
    line4 = values[4];
    line13 = values[13];
    // The script's later lines never ran, and its tables are still open.
    EXPECT_EQ(eval("Type('nAntes')").asText(), "U");
    EXPECT_GT(eval("Select('DatosDecl')").asNumber(), 0);

    modal.on(ModalKind::Alert, "Ha efectuado modificaciones").press(2);
    forms::test::pressBarButton(*rt, 1, "Cerrar Formulario");
  });
  QTest::mouseClick(open, Qt::LeftButton);
  modal.verify();

  bool named = false;
  for (const kit::ModalRequest& r : modal.seen()) named = named || r.text.contains("FUNCIONQUENOEXISTE");
  EXPECT_TRUE(named) << "the notice names the error";
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(line4, 1235000);
  EXPECT_EQ(line13, 25000);
  EXPECT_TRUE(endCodes.empty()) << "the program ended";
  EXPECT_TRUE(previews().empty());
  // Logged: the trace and the error table.
  std::ifstream trace(folder / "trace.log");
  std::stringstream text;
  text << trace.rdbuf();
  EXPECT_NE(text.str().find("FUNCIONQUENOEXISTE"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(folder / "Error" / "Error.Dbf") ||
              std::filesystem::exists(folder / "Error" / "ERROR.DBF"));
}

// A form whose print script is neither in FORMS nor in the store: the print
// button says so, and the form stays open.
TEST_F(PrintFromFormTest, AMissingPrintScriptIsTold) {
  addDeclarant(900123456, "7", "J", "COMERCIALIZADORA ANDINA S.A.");
  for (const auto& e : std::filesystem::directory_iterator(folder / "FORMS"))
    if (host::upper1252(e.path().filename().string()) == "VKIMRTJR") std::filesystem::remove(e.path());
  call("DATOSBASEDEC");
  QApplication::processEvents();
  kit::TSButton* open = formButton("FORMULAR1");
  ASSERT_NE(open, nullptr);
  bool stillOpen = false;
  modal.on(ModalKind::Dialog, "DLG_FORMUL1").drive([&](QWidget* form) {
    modal.on(ModalKind::MsgStop, "No se encontró el formato de impresión VKIMRTJR").withTitle("Atenci").press(1);
    forms::test::pressBarButton(*rt, 1, "Imprimir Formulario");
    QApplication::processEvents();
    stillOpen = form->isVisible();
    forms::test::pressBarButton(*rt, 1, "Cerrar Formulario");
  });
  QTest::mouseClick(open, Qt::LeftButton);
  modal.verify();
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(previews().empty());
  EXPECT_TRUE(endCodes.empty());
}

// Printed twice while the first preview stays open (the scripts name their
// files from the clock, which stands still here): two print files, and each
// preview is titled with the form and the declarant and proposes a PDF of
// that name.
TEST_F(PrintFromFormTest, PrintsAreNamedAfterTheFormAndNeverShareAFile) {
  addDeclarant(900123456, "7", "J", "COMERCIALIZADORA ANDINA S.A.");
  call("DATOSBASEDEC");
  QApplication::processEvents();
  kit::TSButton* open = formButton("FORMULAR1");
  ASSERT_NE(open, nullptr);
  const QString title = QString::fromUtf8(
      "Formulario Declaración de Renta y Complementarios  -  Jurídicas - COMERCIALIZADORA ANDINA S.A.");
  std::vector<std::string> files;
  modal.on(ModalKind::Dialog, "DLG_FORMUL1").drive([&](QWidget*) {
    forms::test::goToLine(*rt, 1, 4);
    forms::test::typeIntoCell(*rt, 1, "1234567");
    for (int i = 0; i < 2; ++i) {
      forms::test::pressBarButton(*rt, 1, "Imprimir Formulario");
      QApplication::processEvents();
    }
    ASSERT_EQ(previews().size(), 2u);
    for (TMultiPreview* p : previews()) {
      EXPECT_EQ(p->windowTitle(), title);
      files.push_back(p->textFile());
    }
    EXPECT_EQ(previews()[0]->pdfFileName(),
              host::cp1252(
                  "Formulario Declaración de Renta y Complementarios - Jurídicas - COMERCIALIZADORA ANDINA S.A.pdf"));
    modal.on(ModalKind::Alert, "Ha efectuado modificaciones").press(2);
    forms::test::pressBarButton(*rt, 1, "Cerrar Formulario");
  });
  QTest::mouseClick(open, Qt::LeftButton);
  modal.verify();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_NE(files[0], files[1]);
  for (const std::string& f : files) {
    EXPECT_TRUE(f.starts_with("TEMP\\AI")) << f;
    std::ifstream in(folder / "TEMP" / f.substr(5), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("COMERCIALIZADORA ANDINA"), std::string::npos) << f;
  }
}

}  // namespace
}  // namespace render::test
