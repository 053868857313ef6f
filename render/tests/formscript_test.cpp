// The installation's form scripts run as the forms' print button runs them:
// over the program-wide variables start-up makes, an open form's line list
// and header variables, and the declarant's edit variables; their text goes
// through the output channel into the preview, and from there into a PDF.
// Each form is one page laid out like the official form; a picture of that
// page is left beside the test (formulario110.png, formulario210.png).
#include <QRadioButton>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "formlines.h"
#include "gui/dialog.h"
#include "host/codepage.h"
#include "pdf_text.h"
#include "render_test.h"
#include "shell/globals.h"

namespace render::test {
namespace {

using kit::ModalKind;
using xb::Value;

// The installation's lines of a form, as the form's line list holds them.
const setup::LineTable& lineTable(int form) {
  static const std::vector<setup::LineTable> tables = [] {
    setup::LineTablesResult r = setup::parseLineTables(readFile(DRN_SOURCE_DIR "/data/formlines.txt"));
    EXPECT_TRUE(r.ok()) << r.error;
    return r.tables;
  }();
  const setup::LineTable* t = setup::findLineTable(tables, "BdFormu" + std::to_string(form) + ".dbf");
  EXPECT_NE(t, nullptr);
  return *t;
}

// Every line holds a value of its own, large enough for separators; line 2
// is negative, as a computed line may be.
double valueOf(int position) { return (position == 2 ? -1 : 1) * position * 1001000.0; }

std::string shownValue(int position) {
  std::string digits = std::to_string(static_cast<long long>(position * 1001000LL));
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
  return position == 2 ? "(" + digits + ")" : digits;
}

class FormScriptTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    shell::registerGlobals(*rt);
    services.defaultPrinterName = "PDF";  // not installed here: graphic prints go to a PDF file
    shell::createProgramWideVariables(*rt);
    // Amounts with thousands separators, as the forms' grids show them.
    rt->declarePublic("lParmSepDc", Value::logical(true));
    shell::deriveMargins(*rt);
    loadCodes();  // after the program-wide variables, as start-up does
    for (const char* name : {"VKIMRTJR", "VKIMRTNT", "VKIMPPR", "VKIMPVH"}) install(name, std::string("FORMS/") + name);
    for (const char* name : {"VKHEADER.VK", "VKCABEZA.VK", "VKFORMUL.VK"}) install(name, name);
    writeStore();
  }

  void install(const std::string& source, const std::string& target) {
    write(target, readFile(std::string(DRN_SOURCE_DIR "/data/scripts/") + source));
  }

  void writeStore() {
    ASSERT_TRUE(dbf::Table::create((folder / "vkFuente.dbf").string(),
                                   {{"NOMBRE", 'C', 12, 0}, {"BEGIN", 'N', 10, 0}, {"LENGTH", 'N', 10, 0}}));
    write("vkFuente.dbt", "");
  }

  // The declarant's edit variables and the open form's variables, as the
  // form makes them (privates of the open form); every line of the form
  // with its installed wording and a value.
  void openForm(int form) {
    auto text = [&](const char* n, const std::string& v) { rt->declarePrivate(n, Value::text(host::cp1252(v))); };
    auto logical = [&](const char* n, bool v) { rt->declarePrivate(n, Value::logical(v)); };
    auto number = [&](const char* n, double v) { rt->declarePrivate(n, Value::number(v, 11, 0)); };
    text("MTIP_DECLA", form == 1 ? "J" : "N");
    number("MDOC_NUM", form == 1 ? 900123456 : 79555444);
    text("MDIGV", form == 1 ? "7" : "1");
    // A display name with an empty part carries two blanks in a row.
    text("CMNOMBRE", form == 1 ? "COMERCIALIZADORA ÉXITO Y MUÑOZ S.A." : "PÉREZ  JOSÉ");
    text("MAPELLID1", form == 1 ? "" : "PÉREZ");
    text("MAPELLID2", "");
    text("MNOMBRE1", form == 1 ? "" : "JOSÉ");
    text("MNOMBRE2", "");
    text("MACTECO", "4711 ");
    text("MCODADM", "03");
    logical("MING_PAT", false);
    logical("MCORRECC", true);
    text("MNUMADHE", "9100012345678       ");
    text("MCODCORR", "1");
    logical("MFRACCANIO", false);
    logical("MCAMBTITUL", true);
    logical("MSALV", true);
    number("MNUM_NITD", form == 1 ? 79123456 : 0);
    text("MDIGVD", form == 1 ? "1" : " ");
    text("MAPELL1_D", form == 1 ? "GARCÍA" : "");
    text("MAPELL2_D", form == 1 ? "LÓPEZ" : "");
    text("MNOMBR1_D", form == 1 ? "ANA" : "");
    text("MNOMBR2_D", "");
    text("MCODCALD", form == 1 ? "18" : "  ");
    text("MTIP_SIG", form == 1 ? "R" : "C");
    number("MNUM_NITC", 52111222);
    text("MDIGVC", "3");
    text("MAPELL1_S", "RUIZ");
    text("MAPELL2_S", "");
    text("MNOMBR1_S", "LUIS");
    text("MNOMBR2_S", "");
    text("MTARJ_PROF", "12345-T   ");
    std::vector<Value> list;
    int position = 0;
    for (const setup::FormLine& l : lineTable(form).lines) {
      ++position;
      list.push_back(xb::arrayOf({Value::text(l.concepto), Value::text(l.item), Value::number(valueOf(position), 15, 0),
                                  Value::integer(position), Value::text(l.color), Value::logical(l.total)}));
    }
    rt->declarePrivate(form == 1 ? "ABDFORM1" : "ABDFORM6", Value::array(std::move(list)));
  }

  std::string printFile() {
    for (const auto& e : std::filesystem::directory_iterator(folder / "TEMP")) {
      const std::string name = e.path().filename().string();
      if (name.rfind("AI", 0) == 0 && name.size() == 12) return readFile(e.path());
    }
    return {};
  }

  // The page as the renderer draws it for the script's report width.
  Document rendered() {
    CodeTable codes = programCodes(*rt);
    return renderText(StringSource(printFile()), static_cast<int>(rt->variable("ANCHO").asNumber()), Device{}, codes);
  }
};

// Where each of the texts stands, one after the other; npos from the first
// one missing or out of order.
std::size_t findInOrder(const std::string& text, const std::vector<std::string>& parts, std::string* missing) {
  std::size_t at = 0;
  for (const std::string& p : parts) {
    std::size_t found = text.find(p, at);
    if (found == std::string::npos) {
      *missing = p;
      return std::string::npos;
    }
    at = found + p.size();
  }
  return at;
}

struct PrintedForm {
  int form;
  const char* script;
  const char* png;
  std::string rightColumnFrom;          // the box that opens the right column
  std::vector<std::string> header;      // captions and values, in reading order
  std::vector<std::string> signatures;  // in reading order
};

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The boxes both forms have, caption row then value row.
const std::vector<std::string> kNumberRow = {
    "1. Año", "4. Número de formulario",      "5. Número de Identificación Tributaria (NIT)",
    "6. DV",  "12. Cód. Dirección Seccional", "2010"};
const std::vector<std::string> kSignatureCaptions = {"Firma del declarante o de quien lo representa",
                                                     "Firma del contador o revisor fiscal"};
const std::vector<std::string> kSignatureCodes = {"981. Cód. representación", "982. Código contador o revisor fiscal",
                                                  "983. No. tarjeta profesional", "994. Con salvedades"};

const std::vector<PrintedForm>& printedForms() {
  static const std::vector<PrintedForm> cases = {
      {1, "vkImRtJr", "formulario110.png", "57",
       joined(
           {{"DIAN", "Declaración de renta y complementarios o de ingresos y patrimonio", "Formulario",
             "para personas jurídicas", "110"},
            kNumberRow,
            {"900.123.456", "7", "03", "11. Razón social", "Declaración de", "COMERCIALIZADORA ÉXITO Y MUÑOZ S.A.",
             "[X] Renta y complementarios [ ] Ingresos y patrimonio"},
            {"24. Actividad económica", "25. Gran contribuyente (marque X)", "26. Cód.", "27. No. Formulario anterior",
             "4711", "1", "9100012345678", "28. Fracción año gravable siguiente (marque X)",
             "29. Cambio titular inversión extranjera (marque X)", "X"}}),
       joined({kSignatureCaptions,
               {"GARCÍA LÓPEZ ANA", "RUIZ LUIS", "C.C. o NIT 79.123.456-1", "C.C. o NIT 52.111.222-3"},
               kSignatureCodes,
               {"18", "5 Revisor fiscal", "12345-T", "X"}})},
      // Without a representative the declarant signs.
      {6, "vkImRtNt", "formulario210.png", "53",
       joined(
           {{"DIAN", "Declaración de renta y complementarios para personas naturales y asimiladas residentes",
             "Formulario", "y sucesiones ilíquidas de causantes residentes no obligadas a llevar contabilidad", "210"},
            kNumberRow,
            {"79.555.444", "1", "03", "7. Primer apellido", "8. Segundo apellido", "9. Primer nombre",
             "10. Otros nombres", "PÉREZ", "JOSÉ"},
            {"24. Actividad económica", "25. Cód.", "26. No. Formulario anterior", "4711", "1", "9100012345678",
             "27. Fracción año gravable siguiente (marque X)", "28. Cambio titular inversión extranjera (marque X)",
             "X"}}),
       joined({kSignatureCaptions,
               {"PÉREZ JOSÉ", "RUIZ LUIS", "C.C. o NIT 79.555.444-1", "C.C. o NIT 52.111.222-3"},
               kSignatureCodes,
               {"4 Contador", "12345-T", "X"}})},
  };
  return cases;
}

// Each line of a column in form order: its wording's first words, then on the
// same row its box number and its value; the wording's last word follows
// (a long wording goes on in the rows below, never cut).
void expectLinesInOrder(const std::string& column, const std::vector<setup::FormLine>& lines, std::size_t first,
                        std::size_t last) {
  std::size_t at = 0;
  for (std::size_t i = first; i < last; ++i) {
    const setup::FormLine& l = lines[i];
    const std::string wording = host::toUtf8(l.concepto);
    SCOPED_TRACE("line " + l.item + " " + wording);
    const std::size_t start = column.find(wording.substr(0, wording.find(' ', 16)), at);
    ASSERT_NE(start, std::string::npos) << "not found after the line before it:\n" << column;
    const std::size_t rowEnd = column.find('\n', start);
    const std::string row = column.substr(start, rowEnd - start);
    const std::string boxAndValue = " " + l.item + " " + shownValue(static_cast<int>(i) + 1);
    EXPECT_NE(row.find(boxAndValue), std::string::npos) << "row: " << row;
    const std::string lastWord = wording.substr(wording.rfind(' ') + 1);
    const std::size_t end = column.find(lastWord, start);
    EXPECT_NE(end, std::string::npos) << lastWord;
    at = rowEnd;
  }
}

TEST_F(FormScriptTest, EachFormPrintsOnOnePageWithEveryBoxAndValueInOrder) {
  for (const PrintedForm& c : printedForms()) {
    SCOPED_TRACE("form " + std::to_string(c.form));
    closePreviews();
    for (const auto& e : std::filesystem::directory_iterator(folder / "TEMP")) std::filesystem::remove(e.path());
    {
      xb::Frame form(*rt, c.form == 1 ? "FORMULAR1" : "FORMULAR6");
      openForm(c.form);
      rt->evalText(std::string("EJECUTAR('") + c.script + "')");
      ASSERT_EQ(previews().size(), 1u);
      EXPECT_EQ(previews()[0]->nPages(), 1);
      EXPECT_FALSE(previews()[0]->document().lLandscape);
      EXPECT_TRUE(rt->findVariable(c.form == 1 ? "ABDFORM1" : "ABDFORM6"));  // the form's list is still there
    }
    const std::string pdf = (folder / (std::string(c.png) + ".pdf")).string();
    modal.on(ModalKind::Dialog).withTitle("Imprimir").drive([](QWidget* w) { kit::test::pressButton(w, "Imprimir"); });
    modal.on(ModalKind::FileSave).choose(pdf);
    previews()[0]->PrintPage();
    modal.verify();
    ASSERT_TRUE(std::filesystem::exists(pdf));
    // The page as a picture beside the test, to look at.
    const std::string png = std::filesystem::path(c.png).stem().string();
    EXPECT_TRUE(keepPagePicture(pdf, png));

    const std::string page = pdfRows(pdf);
    std::string missing;
    EXPECT_NE(findInOrder(page, c.header, &missing), std::string::npos) << missing << " is not in the header:\n"
                                                                        << page;
    const std::size_t signatures = page.find("Firma del declarante");
    ASSERT_NE(signatures, std::string::npos) << page;
    EXPECT_NE(findInOrder(page.substr(signatures), c.signatures, &missing), std::string::npos)
        << missing << " is not among the signatures:\n"
        << page;
    // Nothing of the script's own code reached the paper.
    EXPECT_EQ(page.find("Eval("), std::string::npos);
    EXPECT_EQ(page.find("Chr("), std::string::npos);

    // The grid's two columns, each read on its own (the page is 612 points
    // wide, the frame's middle line near 309).
    const std::vector<setup::FormLine>& lines = lineTable(c.form).lines;
    std::size_t split = 0;
    while (split < lines.size() && lines[split].item != c.rightColumnFrom) ++split;
    ASSERT_LT(split, lines.size());
    expectLinesInOrder(pdfRows(pdf, 0, 306), lines, 0, split);
    expectLinesInOrder(pdfRows(pdf, 306), lines, split, lines.size());
  }
}

// The property-tax and vehicle-tax forms: the property's or vehicle's boxes
// in the header, every line in its column under the line number the screen
// shows, the signer and the voluntary contribution at the foot.
struct SubjectForm {
  int form;
  const char* script;
  int firstLine;                    // the number of the form's first line
  int rightColumnFrom;              // the line that opens the right column
  std::vector<std::string> header;  // in reading order
  std::vector<std::string> foot;    // in reading order
};

TEST_F(FormScriptTest, PropertyAndVehicleFormsPrintTheirBoxesAndLines) {
  const std::vector<SubjectForm> cases = {
      {7,
       "vkImpPr",
       19,
       25,
       {"Formulario Único del Impuesto Predial Unificado",
        "Año gravable",
        "2011",
        "1. C.H.I.P.",
        "2. Matrícula inmobiliaria",
        "3. Cédula catastral",
        "4. Estrato",
        "5. Destino",
        "1234 ABCD",
        "050N00123456",
        "AAA0001BBBB",
        "3",
        "2",
        "6. Dirección del predio",
        "7. Cód. municipio",
        "CALLE 1 # 2-3",
        "11001",
        "8. Apellidos y nombres o razón social",
        "9. Documento de identificación",
        "PÉREZ JOSÉ",
        "79.555.444-1",
        "10. Tarifa plena (por mil)",
        "11. Ajuste tarifa",
        "12. Porcentaje exención",
        "13. Uso de la declaración",
        "8.5",
        "5,000",
        "10",
        "Corrección"},
       {"Firma de quien declara", "Aporte voluntario", "Sí aporta", "Proyecto: 17", "RUIZ LUIS",
        "C.C. o NIT 52.111.222"}},
      {8,
       "vkImpVh",
       18,
       24,
       {"Formulario Único del Impuesto de Vehículos Automotores",
        "Año gravable",
        "2011",
        "1. Placa",
        "2. Modelo",
        "3. Clase",
        "4. Cód.",
        "5. Marca",
        "ABC123",
        "2008",
        "PASAJEROS",
        "REN",
        "RENAULT",
        "6. Cód.",
        "7. Línea",
        "8. Cód. municipio",
        "CLO",
        "CLIO",
        "11001",
        "PÉREZ JOSÉ",
        "79.555.444-1",
        "11. Tarifa (por ciento)",
        "12. Uso de la declaración",
        "8.5",
        "Corrección"},
       {"Firma de quien declara", "Aporte voluntario", "Sí aporta", "Proyecto: 17", "RUIZ LUIS",
        "C.C. o NIT 52.111.222"}},
  };
  for (const SubjectForm& c : cases) {
    SCOPED_TRACE("form " + std::to_string(c.form));
    closePreviews();
    for (const auto& e : std::filesystem::directory_iterator(folder / "TEMP")) std::filesystem::remove(e.path());
    {
      xb::Frame frame(*rt, "FORMULAR" + std::to_string(c.form));
      auto text = [&](const char* n, const std::string& v) { rt->declarePrivate(n, Value::text(host::cp1252(v))); };
      auto number = [&](const char* n, double v, int decimals = 0) {
        rt->declarePrivate(n, Value::number(v, 11, decimals));
      };
      text(c.form == 7 ? "MANIOFORM7" : "MANIOFORM8", "2011");
      number("MUSO_DECL", 2);
      number("MTARIFPLE", 8.5, 1);
      number("MAJTARIF", 5000);
      number("MPORCEXEN", 10);
      text("MCHIP1", "1234");
      text("MCHIP2", "ABCD");
      text("MMATINM", "050N00123456");
      text("MCEDCAT", "AAA0001BBBB");
      text("MESTRT", "3");
      number("MDEST", 2);
      text("MDIRECC", "CALLE 1 # 2-3");
      text("MPLACA", "ABC123");
      number("MMODELO", 2008);
      text("MCLASE", "PASAJEROS");
      text("MCOD_MAR", "REN");
      text("MNOM_MAR", "RENAULT");
      text("MCOD_LIN", "CLO");
      text("MNOM_LIN", "CLIO");
      text("MCODMUNIC", "11001");
      text("MNOMBREFORM", "PÉREZ  JOSÉ");
      number("MDOC_NUM", 79555444);
      text("MDIGV", "1");
      text("MNOMBRE_F", "RUIZ  LUIS");
      number("MDOC_NUMF", 52111222);
      std::vector<Value> list;
      int position = 0;
      for (const setup::FormLine& l : lineTable(c.form).lines) {
        ++position;
        const int shown = position <= 10 ? c.firstLine - 1 + position : c.firstLine - 3 + position;
        Value value = position == 11   ? Value::text("S")
                      : position == 12 ? Value::number(17, 15, 0)
                                       : Value::number(valueOf(position), 15, 0);
        list.push_back(xb::arrayOf({Value::text(l.concepto), Value::text(l.item), value,
                                    Value::text(position == 11 || position == 12 ? "  " : std::to_string(shown)),
                                    Value::text(l.color), Value::logical(l.total)}));
      }
      rt->declarePrivate(c.form == 7 ? "ABDFORM7" : "ABDFORM8", Value::array(std::move(list)));
      rt->evalText(std::string("EJECUTAR('") + c.script + "')");
      ASSERT_EQ(previews().size(), 1u);
      EXPECT_EQ(previews()[0]->nPages(), 1);
    }
    const std::string pdf = (folder / ("formulario" + std::to_string(c.form) + ".pdf")).string();
    modal.on(ModalKind::Dialog).withTitle("Imprimir").drive([](QWidget* w) { kit::test::pressButton(w, "Imprimir"); });
    modal.on(ModalKind::FileSave).choose(pdf);
    previews()[0]->PrintPage();
    modal.verify();
    ASSERT_TRUE(std::filesystem::exists(pdf));

    const std::string page = pdfRows(pdf);
    std::string missing;
    EXPECT_NE(findInOrder(page, c.header, &missing), std::string::npos) << missing << " is not in the header:\n"
                                                                        << page;
    const std::size_t foot = page.find("Firma de quien declara");
    ASSERT_NE(foot, std::string::npos) << page;
    EXPECT_NE(findInOrder(page.substr(foot), c.foot, &missing), std::string::npos) << missing << "\n" << page;
    EXPECT_EQ(page.find("Eval("), std::string::npos);

    // Each line in its column, its first words and on the same row its
    // line number and value; rows 11 and 12 went to the foot.
    const std::vector<setup::FormLine>& lines = lineTable(c.form).lines;
    const std::string left = pdfRows(pdf, 0, 306), right = pdfRows(pdf, 306);
    for (int position = 1; position <= static_cast<int>(lines.size()); ++position) {
      if (position == 11 || position == 12) continue;
      const int shown = position <= 10 ? c.firstLine - 1 + position : c.firstLine - 3 + position;
      const std::string wording = host::toUtf8(lines[static_cast<std::size_t>(position - 1)].concepto);
      SCOPED_TRACE("line " + std::to_string(shown) + " " + wording);
      const std::string& column = shown < c.rightColumnFrom ? left : right;
      // Long enough not to stop at the section title "Aporte voluntario".
      const std::size_t start = column.find(wording.substr(0, wording.find(' ', 20)));
      ASSERT_NE(start, std::string::npos) << column;
      const std::string row = column.substr(start, column.find('\n', start) - start);
      EXPECT_NE(row.find(" " + std::to_string(shown) + " " + shownValue(position)), std::string::npos) << row;
    }
  }
}

// The frame: sides from top to bottom, every text inside it, names with one
// blank between their parts, the box characters never printed as letters.
TEST_F(FormScriptTest, TheFrameHoldsEveryTextAndHasSides) {
  for (int form : {1, 6}) {
    SCOPED_TRACE("form " + std::to_string(form));
    closePreviews();
    for (const auto& e : std::filesystem::directory_iterator(folder / "TEMP")) std::filesystem::remove(e.path());
    xb::Frame frame(*rt, form == 1 ? "FORMULAR1" : "FORMULAR6");
    openForm(form);
    rt->evalText(form == 1 ? "EJECUTAR('vkImRtJr')" : "EJECUTAR('vkImRtNt')");
    const std::string file = printFile();
    EXPECT_NE(file.find("RUIZ LUIS"), std::string::npos);
    EXPECT_EQ(file.find("RUIZ  LUIS"), std::string::npos);
    const Document doc = rendered();
    ASSERT_EQ(doc.pages.size(), 1u);
    // The frame's sides are its outermost upright strokes.
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (const Op& op : doc.pages[0].ops)
      if (const auto* l = std::get_if<LineOp>(&op); l && l->col1 == l->col2) {
        left = std::min(left, l->col1);
        right = std::max(right, l->col1);
        top = std::min({top, l->row1, l->row2});
        bottom = std::max({bottom, l->row1, l->row2});
      }
    // Both sides run the whole height of the frame.
    for (double side : {left, right}) {
      double covered = 0;
      for (const Op& op : doc.pages[0].ops)
        if (const auto* l = std::get_if<LineOp>(&op); l && l->col1 == side && l->col2 == side)
          covered += std::abs(l->row2 - l->row1);
      EXPECT_GT(covered, 0.95 * (bottom - top)) << "side at " << side;
    }
    EXPECT_LT(bottom, 27.94 - 1.0);  // a margin is left at the foot of the Letter page
    const double cell = (Device{}.widthMm / 137) / 10;
    int texts = 0;
    for (const Op& op : doc.pages[0].ops)
      if (const auto* t = std::get_if<TextOp>(&op)) {
        ++texts;
        EXPECT_GT(t->col, left) << t->text;
        EXPECT_LE(t->col + cell * static_cast<double>(t->text.size()), right + 0.001) << t->text;
        EXPECT_GT(t->row, top - 0.5) << t->text;
        EXPECT_LT(t->row, bottom) << t->text;
      }
    EXPECT_GT(texts, 1000);
    // A rule across the frame closes the header right above the grid's
    // first section.
    double sectionRow = -1;
    for (const Op& op : doc.pages[0].ops)
      if (const auto* t = std::get_if<TextOp>(&op); t && t->text.starts_with("Datos informativos")) {
        sectionRow = t->row;
        break;
      }
    ASSERT_GT(sectionRow, 0);
    std::map<long, double> ruled;  // row (1/1000 cm) -> horizontal length drawn
    for (const Op& op : doc.pages[0].ops)
      if (const auto* l = std::get_if<LineOp>(&op); l && l->row1 == l->row2)
        ruled[std::lround(l->row1 * 1000)] += std::abs(l->col2 - l->col1);
    const double lineStep = 0.0118 * 25 * 1.198;  // the forms' line spacing of 25/216 inch
    bool closed = false;
    for (const auto& [row, length] : ruled)
      closed = closed ||
               (row / 1000.0 > sectionRow - lineStep && row / 1000.0 < sectionRow && length > 0.9 * (right - left));
    EXPECT_TRUE(closed) << "no rule right above the grid";
  }
}

// A margin correction of the printer settings, in millimetres, moves the
// printed form by as much, to the nearest column (left) or line (top); the
// print starts at the page's corner, so a negative correction leaves it
// there.
TEST_F(FormScriptTest, MarginCorrectionsMoveThePrintByTheirMillimetres) {
  // The frame's top left corner, in cm, for the margins the settings derive
  // from the corrections of form 1.
  auto corner = [&](double topMm, double leftMm) {
    closePreviews();
    for (const auto& e : std::filesystem::directory_iterator(folder / "TEMP")) std::filesystem::remove(e.path());
    rt->declarePublic("nMrgS01", Value::number(1 + topMm / 10, 0, 2));
    rt->declarePublic("nMrgI01", Value::number(0.4 + leftMm / 10, 0, 2));
    xb::Frame form(*rt, "FORMULAR1");
    openForm(1);
    rt->evalText("EJECUTAR('vkImRtJr')");
    double row = 1e9, col = 1e9;
    const Document doc = rendered();
    for (const Op& op : doc.pages.at(0).ops)
      if (const auto* l = std::get_if<LineOp>(&op)) {
        row = std::min({row, l->row1, l->row2});
        col = std::min({col, l->col1, l->col2});
      }
    return std::pair{row, col};
  };
  const auto [row0, col0] = corner(0, 0);
  const double column = Device{}.widthMm / 137 / 10, line = 0.4248;
  struct Case {
    double topMm, leftMm, downCm, rightCm;
  };
  for (const Case& c : {Case{10, 16, 1.0, 1.6}, Case{21, 5, 2.1, 0.5}, Case{-5, -5, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.topMm) + " mm down, " + std::to_string(c.leftMm) + " mm right");
    const auto [row, col] = corner(c.topMm, c.leftMm);
    EXPECT_NEAR(row - row0, c.downCm, line / 2 + 1e-6);
    EXPECT_NEAR(col - col0, c.rightCm, column / 2 + 1e-6);
  }
}

// Every Spanish accented letter goes onto the paper as the screen shows it,
// in the framed boxes, the bold titles and the grid's concepts, while the
// frame around them is still drawn as lines.
TEST_F(FormScriptTest, AccentedLettersPrintBesideTheFrame) {
  const std::string script =
      "Conforme := \" \"\r\n"
      "Salir := .F.\r\n"
      "ReciboPV := \"\"\r\n"
      "SAL_DSK := cDirTmpImpr + \"AI000777.txt\"\r\n"
      "ANCHO := 135\r\n"
      "VKCONFIR(.F.)\r\n"
      "_EXIT := Salir\r\n"
      "Eval(MARIZQ, ANCHO)\r\n"
      "aEncab := {{{0, \"1\", \"Vocales áéíóú\", \"ÁÉÍÓÚ\"}, {40, \"2\", \"Eñes y diéresis\", \"ñÑ üÜ\"}}}\r\n"
      "aLineas := {{\"ÁRBOL ÉPOCA ÍNDICE ÓRBITA ÚLTIMO\", \"30\", 1234}}\r\n"
      "aSecc := {{\"30\", \"ÚNICA SECCIÓN\"}}\r\n"
      "nSecDer := 2\r\n"
      "aPie := {}\r\n"
      "EJECUTAR(\"VKFORMUL.VK\")\r\n"
      "Eval(_FIN)\r\n"
      "PRINTLEAME(SAL_DSK)\r\n";
  write("FORMS/VKACENTO", host::cp1252(script));
  {
    xb::Frame screen(*rt, "FORMULAR1");
    rt->evalText("EJECUTAR('VKACENTO')");
  }
  ASSERT_EQ(previews().size(), 1u);

  // The frame is drawn as lines.
  const Document doc = rendered();
  const auto strokes = std::count_if(doc.pages.at(0).ops.begin(), doc.pages.at(0).ops.end(),
                                     [](const Op& op) { return std::holds_alternative<LineOp>(op); });
  EXPECT_GT(strokes, 100);

  const std::string pdf = (folder / "acentos.pdf").string();
  modal.on(ModalKind::Dialog).withTitle("Imprimir").drive([](QWidget* w) { kit::test::pressButton(w, "Imprimir"); });
  modal.on(ModalKind::FileSave).choose(pdf);
  previews()[0]->PrintPage();
  modal.verify();
  const std::string page = pdfRows(pdf);
  std::string missing;
  EXPECT_NE(findInOrder(page,
                        {"1. Vocales áéíóú", "2. Eñes y diéresis", "ÁÉÍÓÚ", "ñÑ üÜ", "ÚNICA SECCIÓN",
                         "ÁRBOL ÉPOCA ÍNDICE ÓRBITA ÚLTIMO 30 1,234"},
                        &missing),
            std::string::npos)
      << missing << " is not on the paper:\n"
      << page;
  // No box character reached the paper as a letter of either code page.
  for (const char* stray : {"³", "Ä", "¿", "À", "Ù", "┬", "│", "─"})
    EXPECT_EQ(page.find(stray), std::string::npos) << stray;
}

}  // namespace
}  // namespace render::test
