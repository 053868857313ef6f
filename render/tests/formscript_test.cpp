// The installation's form scripts run as the forms' print button runs them:
// over the program-wide variables start-up makes, an open form's line list
// and header variables, and the declarant's edit variables; their text goes
// through the output channel into the preview, and from there into a PDF.
#include <QRadioButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "gui/dialog.h"
#include "render_test.h"
#include "shell/globals.h"

namespace render::test {
namespace {

using kit::ModalKind;
using xb::Value;

class FormScriptTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    shell::registerGlobals(*rt);
    services.defaultPrinterName = "PDF";  // not installed here: graphic prints go to a PDF file
    shell::createProgramWideVariables(*rt);
    loadCodes();  // after the program-wide variables, as start-up does
    for (const char* name : {"VKIMRTJR", "VKIMRTNT"}) install(name, std::string("FORMS/") + name);
    install("VKHEADER.VK", "VKHEADER.VK");
    install("VKCABEZA.VK", "VKCABEZA.VK");
    writeStore();
  }

  void install(const std::string& source, const std::string& target) {
    std::ifstream in(std::string(DRN_SOURCE_DIR "/data/scripts/") + source, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    write(target, s.str());
  }

  void writeStore() {
    ASSERT_TRUE(dbf::Table::create((folder / "vkFuente.dbf").string(),
                                   {{"NOMBRE", 'C', 12, 0}, {"BEGIN", 'N', 10, 0}, {"LENGTH", 'N', 10, 0}}));
    write("vkFuente.dbt", "");
  }

  // The declarant's edit variables and the open form's variables, as the
  // form makes them (privates of the open form).
  void openForm(int form, int lines) {
    auto text = [&](const char* n, const std::string& v) { rt->declarePrivate(n, Value::text(v)); };
    auto logical = [&](const char* n, bool v) { rt->declarePrivate(n, Value::logical(v)); };
    auto number = [&](const char* n, double v) { rt->declarePrivate(n, Value::number(v, 11, 0)); };
    text("MTIP_DECLA", form == 1 ? "J" : "N");
    number("MDOC_NUM", 900123456);
    text("MDIGV", "7");
    text("CMNOMBRE", form == 1 ? "SOCIEDAD EJEMPLO S.A."
                               : "P\xC9"
                                 "REZ G\xD3"
                                 "MEZ MAR\xCD"
                                 "A");
    text("MACTECO", "4711 ");
    text("MCODADM", "03");
    logical("MING_PAT", false);
    logical("MCORRECC", false);
    text("MNUMADHE", std::string(20, ' '));
    text("MCODCORR", " ");
    logical("MFRACCANIO", false);
    logical("MCAMBTITUL", false);
    logical("MSALV", false);
    number("MNUM_NITD", 79123456);
    text("MDIGVD", "1");
    text("MAPELL1_D", "GARCIA");
    text("MAPELL2_D", "LOPEZ");
    text("MNOMBR1_D", "ANA");
    text("MNOMBR2_D", "");
    text("MCODCALD", "18");
    text("MTIP_SIG", "C");
    number("MNUM_NITC", 52111222);
    text("MDIGVC", "3");
    text("MAPELL1_S", "RUIZ");
    text("MAPELL2_S", "");
    text("MNOMBR1_S", "LUIS");
    text("MNOMBR2_S", "");
    text("MTARJ_PROF", "12345-T");
    std::vector<Value> list;
    for (int i = 1; i <= lines; ++i)
      list.push_back(xb::arrayOf({Value::text("Concepto de la linea " + std::to_string(i)),
                                  Value::text(std::to_string(29 + i)), Value::integer(i * 1000 * (i % 2 ? 1 : 3)),
                                  Value::integer(i), Value::text("1"), Value::logical(false)}));
    rt->declarePrivate(form == 1 ? "ABDFORM1" : "ABDFORM6", Value::array(std::move(list)));
  }

  std::string printFile() {
    for (const auto& e : std::filesystem::directory_iterator(folder / "TEMP")) {
      const std::string name = e.path().filename().string();
      if (name.rfind("AI", 0) == 0 && name.size() == 12) {
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
      }
    }
    return {};
  }

  // The texts the renderer says on every page, joined.
  std::string renderedText() {
    CodeTable codes = programCodes(*rt);
    Document doc = renderText(StringSource(printFile()), 96, Device{}, codes);
    std::string all;
    for (const Page& p : doc.pages)
      for (const Op& op : p.ops)
        if (const auto* t = std::get_if<TextOp>(&op)) all += t->text + "\n";
    return all;
  }
};

TEST_F(FormScriptTest, Form1PrintsTheDeclarantAndEveryLineIntoThePreview) {
  xb::Frame form(*rt, "FORMULAR1");
  openForm(1, 59);
  rt->evalText("EJECUTAR('vkImRtJr')");
  ASSERT_EQ(previews().size(), 1u);
  TMultiPreview* p = previews()[0];
  EXPECT_EQ(p->nPages(), 2);  // 59 lines and the signatures do not fit one page
  EXPECT_FALSE(p->document().lLandscape);

  const std::string text = renderedText();
  for (const char* part : {"DECLARACION DE RENTA Y COMPLEMENTARIOS - PERSONAS JURIDICAS", "Formulario 110",
                           "900.123.456-7", "SOCIEDAD EJEMPLO S.A.", "Concepto de la linea 59", "59000", "174000",
                           "GARCIA LOPEZ ANA", "RUIZ  LUIS", "Contador", "12345-T", "A\xF1o gravable: 2010"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  // Nothing of the script's own code reached the paper.
  EXPECT_EQ(text.find("Eval("), std::string::npos);
  EXPECT_TRUE(rt->findVariable("ABDFORM1"));  // the form's list is still there
}

TEST_F(FormScriptTest, Form6PrintsWithoutTheAccentsThatAreBoxStrokes) {
  xb::Frame form(*rt, "FORMULAR6");
  openForm(6, 45);
  rt->evalText("EJECUTAR('vkImRtNt')");
  ASSERT_EQ(previews().size(), 1u);
  const std::string text = renderedText();
  EXPECT_NE(text.find("PERSONAS NATURALES"), std::string::npos);
  EXPECT_NE(text.find("PEREZ G\xD3"
                      "MEZ MARIA"),
            std::string::npos);
  EXPECT_NE(text.find("Concepto de la linea 45"), std::string::npos);
}

// The user prints the preview into a PDF file; its text has the declarant's
// name, number and values.
TEST_F(FormScriptTest, Form1ReachesAPdfThroughThePreviewsPrintDialog) {
  xb::Frame form(*rt, "FORMULAR1");
  openForm(1, 59);
  rt->evalText("EJECUTAR('vkImRtJr')");
  ASSERT_EQ(previews().size(), 1u);
  // A picture of the preview beside the test, to look at.
  EXPECT_TRUE(kit::test::renderToPng(previews()[0]->frameWindow(), "preview_formulario110.png"));
  const std::string pdf = (folder / "formulario110.pdf").string();
  modal.on(ModalKind::Dialog).withTitle("Imprimir").drive([](QWidget* w) { kit::test::pressButton(w, "Imprimir"); });
  modal.on(ModalKind::FileSave).choose(pdf);
  previews()[0]->PrintPage();
  ASSERT_TRUE(std::filesystem::exists(pdf));
  const std::string txt = (folder / "formulario110.txt").string();
  ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + txt + "'").c_str()), 0);
  std::ifstream in(txt);
  std::stringstream s;
  s << in.rdbuf();
  for (const char* part : {"SOCIEDAD EJEMPLO S.A.", "900.123.456-7", "174000", "59000", "Formulario 110"})
    EXPECT_NE(s.str().find(part), std::string::npos) << part << " not in the PDF:\n" << s.str();
}

}  // namespace
}  // namespace render::test
