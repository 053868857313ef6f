// The forms of a declarant printed as the user prints them: from the
// declarants window into the form, values typed into its grid, the form's
// print button, the preview that opens, and from the preview's print dialog
// into a PDF file, whose text holds the declarant and the values. The
// runtime has the modules the program registers, so a routine the program
// leaves out fails here. A picture of each preview is left beside the test.
#include <QApplication>
#include <QTableView>
#include <QTest>
#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>

#include "decl_fixture.h"
#include "declarants/window.h"
#include "form_fixture.h"
#include "gui/browse.h"
#include "gui/dialog.h"
#include "gui/sbutton.h"
#include "gui/services.h"
#include "gui/window.h"
#include "gui/xbase_bridge.h"
#include "modules.h"
#include "pdf_text.h"
#include "preview_print.h"
#include "render/preview.h"
#include "shell/globals.h"
#include "shell/printer_settings.h"
#include "shell/startup.h"

namespace render::test {
namespace {

using kit::ModalKind;
using xb::Value;

class PrintFormTest : public ProgramPrintTest {
 protected:
  // Form 1 of the one declarant printed from the declarants window, a value
  // typed into its line 4 (box 33); print prints the preview.
  void printForm1(const std::function<void(TMultiPreview&)>& print) {
    modal.on(ModalKind::Dialog, "DLG_FORMUL1").drive([&](QWidget*) {
      forms::test::goToLine(*rt, 1, 4);
      forms::test::typeIntoCell(*rt, 1, "1234567");
      forms::test::pressBarButton(*rt, 1, "Imprimir Formulario");
      QApplication::processEvents();
      TMultiPreview* preview = openPreview();
      ASSERT_NE(preview, nullptr);
      print(*preview);
      modal.on(ModalKind::Alert, "Ha efectuado modificaciones").press(2);
      forms::test::pressBarButton(*rt, 1, "Cerrar Formulario");
    });
    QTest::mouseClick(formButton("FORMULAR1"), Qt::LeftButton);
    modal.verify();
  }
};

// One form printed: the declarant under the cursor, values typed into lines
// of the grid, and what its PDF must say. A printed value is checked right
// after its box number, so a value in the wrong box or a missing box fails.
struct PrintedForm {
  int form;
  const char* button;
  const char* dialog;
  double number;
  const char* digit;
  const char* kind;
  const char* company;
  declarants::test::Fields more;
  std::vector<std::pair<int, const char*>> typed;        // grid line, typed text
  std::vector<std::pair<int, const char*>> printedRows;  // box number, value
  std::vector<const char*> printedTexts;
  int pages;  // of the preview
};

const std::vector<PrintedForm>& printedForms() {
  static const std::vector<PrintedForm> cases = {
      {1,
       "FORMULAR1",
       "DLG_FORMUL1",
       900123456,
       "7",
       "J",
       "COMERCIALIZADORA ANDINA S.A.",
       {{"APELL1_D", Value::text("RESTREPO")},
        {"NOMBR1_D", Value::text("ANA")},
        {"NUM_NITD", Value::number(79123456)},
        {"DIGVD", Value::text("3")},
        {"TIP_SIG", Value::text("C")},
        {"APELL1_S", Value::text("GOMEZ")},
        {"NOMBR1_S", Value::text("LUIS")},
        {"NUM_NITC", Value::number(52111222)},
        {"TARJ_PROF", Value::text("12345-T")}},
       {{4, "1234567"}, {13, "25000"}},  // 1234567 is kept as 1,235,000
       {{33, "1,235,000"}, {39, "1,235,000"}, {42, "25,000"}, {45, "25,000"}, {34, "0"}},
       {"COMERCIALIZADORA ANDINA S.A.", "900.123.456", "Formulario", "110", "RESTREPO ANA", "4 Contador", "12345-T"},
       1},
      {6,
       "FORMULAR6",
       "DLG_FORMUL6",
       79555444,
       "1",
       "N",
       "PEREZ JUAN CARLOS",
       {},
       {{4, "8000"}, {5, "5000"}},  // printed as boxes 32 and 33, box 34 their difference
       {{32, "8,000"}, {33, "5,000"}, {34, "3,000"}, {31, "0"}},
       {"PEREZ", "JUAN CARLOS", "79.555.444-1", "Formulario", "210", "personas naturales",
        "Firma del contador o revisor fiscal"},
       1},
      {2,
       "FORMULAR2",
       "DLG_FORMUL2",
       860001234,
       "5",
       "J",
       "DISTRIBUIDORA DEL VALLE LTDA",
       {},
       {{1, "10000"}, {16, "9400"}},  // gross income and the tax it generated
       {{27, "10,000"}, {32, "10,000"}, {34, "10,000"}, {42, "9,000"}, {51, "9,000"}, {57, "9,000"}, {58, "0"}},
       {"DISTRIBUIDORA DEL VALLE LTDA", "860.001.234", "Formulario", "300", "Impuesto sobre las Ventas", "2011"},
       1},
      {3,
       "FORMULAR3",
       "DLG_FORMUL3",
       830045678,
       "1",
       "J",
       "SERVICIOS TECNICOS SAS",
       {},
       {{1, "2000"}, {19, "3000"}},  // withheld on wages and on VAT
       {{27, "2,000"},
        {44, "2,000"},
        {45, "3,000"},
        {48, "3,000"},
        {52, "5,000"},
        {57, "2,000"},
        {58, "3,000"},
        {60, "5,000"}},
       {"SERVICIOS TECNICOS SAS", "830.045.678", "Formulario", "350", "Retenciones en la Fuente"},
       1},
      {9,
       "FORMULAR9",
       "DLG_FORMUL9",
       890300123,
       "4",
       "J",
       "INDUSTRIAS DEL CARIBE S.A.",
       {{"COD_DEU", Value::text("2")},
        {"TIP_DEU", Value::text("1")},
        {"TIP_DOCDEU", Value::text("1")},
        {"NUM_DOCDEU", Value::number(800555111)},
        {"DIGV_DEU", Value::text("2")},
        {"RAZ_SOCDEU", Value::text("PAGADORA DEL NORTE SAS")}},
       {{1, "1000"}, {2, "2000"}},  // tax and penalties
       {{34, "1,000"}, {35, "2,000"}, {36, "0"}, {37, "3,000"}},
       {"INDUSTRIAS DEL CARIBE S.A.", "890.300.123", "Formulario", "490", "Recibo Oficial de Pago",
        "PAGADORA DEL NORTE SAS", "800.555.111"},
       1},
  };
  return cases;
}

TEST_F(PrintFormTest, EachFormGoesFromTheDeclarantsWindowThroughThePreviewIntoAPdf) {
  for (const PrintedForm& c : printedForms()) addDeclarant(c.number, c.digit, c.kind, c.company, c.more);
  call("DATOSBASEDEC");
  QApplication::processEvents();
  kit::TSBrowse* grid = declarants::declarantsGrid();
  ASSERT_NE(grid, nullptr);
  for (const PrintedForm& c : printedForms()) {
    SCOPED_TRACE("form " + std::to_string(c.form));
    grid->GoTop();
    for (std::size_t i = 0; i < printedForms().size() && eval("DatosDecl->DOC_NUM").asNumber() != c.number; ++i)
      grid->GoDown();
    ASSERT_EQ(eval("DatosDecl->DOC_NUM").asNumber(), c.number);

    const std::string name = "formulario" + std::to_string(c.form);
    const std::string pdf = (folder / (name + ".pdf")).string();
    std::vector<std::vector<std::string>> screen;
    modal.on(ModalKind::Dialog, c.dialog).drive([&](QWidget* form) {
      for (const auto& [line, text] : c.typed) {
        forms::test::goToLine(*rt, c.form, line);
        forms::test::typeIntoCell(*rt, c.form, text);
      }
      // What the form's grid shows, row by row: concept, box, value.
      auto* grid = form->findChild<QTableView*>();
      ASSERT_NE(grid, nullptr);
      for (int row = 0; row < grid->model()->rowCount(); ++row) {
        std::vector<std::string> cells;
        for (int col = 0; col < 3; ++col)
          cells.push_back(grid->model()->index(row, col).data().toString().trimmed().toStdString());
        screen.push_back(cells);
      }
      forms::test::pressBarButton(*rt, c.form, "Imprimir Formulario");
      QApplication::processEvents();

      TMultiPreview* preview = openPreview();
      ASSERT_NE(preview, nullptr);
      // It belongs to the modal form while the form is open, or the form
      // would hold back its input.
      EXPECT_EQ(preview->parentWidget(), form);
      EXPECT_EQ(preview->nPages(), c.pages);
      EXPECT_TRUE(kit::test::renderToPng(preview->frameWindow(), ("preview_" + name + ".png").c_str()));
      expectPageFitsAtLargestCorrections();
      printPreviewInto(modal, *preview, pdf);

      modal.on(ModalKind::Alert, "Ha efectuado modificaciones").press(2);
      forms::test::pressBarButton(*rt, c.form, "Cerrar Formulario");
    });
    QTest::mouseClick(formButton(c.button), Qt::LeftButton);
    modal.verify();

    // The preview stays open once the form has closed.
    QApplication::processEvents();
    TMultiPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isWindow());
    EXPECT_EQ(preview->parentWidget(), nullptr);
    preview->close();
    QApplication::processEvents();

    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string text = pdfRows(pdf);
    for (const char* part : c.printedTexts)
      EXPECT_NE(text.find(part), std::string::npos) << part << " is not in the PDF:\n" << text;
    for (const auto& [box, value] : c.printedRows)
      EXPECT_TRUE(hasBox(text, box, value)) << "no box " << box << " with " << value << " in the PDF:\n" << text;
    // The paper shows every line as the screen does: its concept's first
    // words, its box and its value.
    ASSERT_EQ(screen.size(), static_cast<std::size_t>(forms::formConstants(c.form).values));
    for (const std::vector<std::string>& line : screen) {
      EXPECT_NE(text.find(line[0].substr(0, line[0].find(' ', 16))), std::string::npos) << line[0];
      EXPECT_TRUE(hasBox(text, std::stoi(line[1]), std::regex_replace(line[2], std::regex(R"([()])"), R"(\$&)")))
          << "box " << line[1] << " with " << line[2] << " is not in the PDF:\n"
          << text;
    }
  }
}

// The fonts a PDF carries, as pdffonts lists them: one a line, its name
// first.
std::vector<std::string> pdfFonts(const std::string& pdf) {
  const std::string list = pdf + ".fonts";
  EXPECT_EQ(std::system(("pdffonts '" + pdf + "' > '" + list + "'").c_str()), 0);
  std::vector<std::string> fonts;
  std::istringstream in(readFile(list));
  std::string line;
  for (int n = 0; std::getline(in, line); ++n)
    if (n >= 2 && !line.empty()) fonts.push_back(line.substr(0, line.find(' ')));
  return fonts;
}

// What the printer settings say is what prints: the font's face, bold all
// over or only in the titles, amounts with or without thousands separators.
TEST_F(PrintFormTest, ThePrinterSettingsChangeThePrintedForm) {
  addDeclarant(900123456, "7", "J", "COMERCIALIZADORA ANDINA S.A.");
  call("DATOSBASEDEC");
  QApplication::processEvents();
  const struct {
    const char* name;
    const char* font;
    bool bold;
    bool separators;
    const char* amount;
    const char* otherAmount;
    const char* face;
  } cases[] = {
      {"ajustes_normal", "COURIER NEW", false, false, "1235000", "1,235,000", "LiberationMono"},
      {"ajustes_negrita", "LUCIDA CONSOLE", true, true, "1,235,000", "1235000", "DejaVuSansMono"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shell::PrinterChoice choice = shell::currentChoice(*rt);
    choice.font = c.font;
    choice.bold = c.bold;
    choice.separators = c.separators;
    shell::applyChoice(*rt, choice);
    const std::string pdf = (folder / (std::string(c.name) + ".pdf")).string();
    printForm1([&](TMultiPreview& preview) { printPreviewInto(modal, preview, pdf); });
    const std::string text = printedPage(pdf);
    EXPECT_TRUE(hasBox(text, 33, c.amount)) << text;
    EXPECT_FALSE(hasBox(text, 33, c.otherAmount)) << text;
    EXPECT_TRUE(keepPagePicture(pdf, c.name));
    const std::vector<std::string> fonts = pdfFonts(pdf);
    ASSERT_FALSE(fonts.empty());
    int bold = 0, regular = 0;
    for (const std::string& f : fonts) {
      EXPECT_NE(f.find(c.face), std::string::npos) << f;
      ++(f.find("Bold") != std::string::npos ? bold : regular);
    }
    EXPECT_GT(bold, 0) << "the titles are bold either way";
    EXPECT_EQ(regular > 0, !c.bold) << "with Negrita nothing prints in the regular weight";
  }
}

// The chooser that saves the pages as a PDF speaks Spanish and shows its one
// filter once; the name typed into it is where the PDF goes.
TEST_F(PrintFormTest, TheSaveAsPdfChooserSpeaksSpanishAndShowsItsFilterOnce) {
  ASSERT_TRUE(kit::useSpanishQtTexts());
  addDeclarant(900123456, "7", "J", "COMERCIALIZADORA ANDINA S.A.");
  call("DATOSBASEDEC");
  QApplication::processEvents();
  // The chooser proposes the user's documents folder: here one of the test's.
  const QByteArray home = qgetenv("HOME");
  qputenv("HOME", QByteArray::fromStdString(folder.string()));
  std::filesystem::create_directories(folder / "Documents");
  const std::string pdf = (folder / "Documents" / "elegido.pdf").string();
  printForm1([&](TMultiPreview& preview) {
    QToolButton* print = nullptr;
    for (QToolButton* b : preview.findChildren<QToolButton*>())
      if (b->toolTip() == "Imprimir") print = b;
    ASSERT_NE(print, nullptr);
    modal.on(ModalKind::Dialog).withTitle("Imprimir").drive([](QWidget* w) {
      QTest::mouseClick(static_cast<kit::TDialog*>(w)->item(120), Qt::LeftButton);
    });
    modal.on(ModalKind::FileSave, "PDF").drive([&](QWidget* w) {
      auto* chooser = qobject_cast<QFileDialog*>(w);
      ASSERT_NE(chooser, nullptr);
      EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Guardar como PDF"));
      auto* types = chooser->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      ASSERT_NE(types, nullptr);
      EXPECT_EQ(types->count(), 1);
      EXPECT_EQ(types->itemText(0), QStringLiteral("PDF (*.pdf)"));
      QStringList shown;
      for (const char* label : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
        if (auto* l = chooser->findChild<QLabel*>(QLatin1String(label))) shown << l->text();
      for (QAbstractButton* b : chooser->findChildren<QAbstractButton*>())
        if (b->isVisible() && !b->text().isEmpty()) shown << b->text();
      for (QAbstractButton* b : chooser->findChildren<QAbstractButton*>())
        if (b->isVisible() && !b->toolTip().isEmpty()) shown << b->toolTip();
      for (const char* english : {"Look in", "File name", "Files of type", "Save", "Cancel", "Back", "Forward",
                                     "Parent Directory", "Create New Folder", "List View", "Detail View"})
        for (QString s : shown) EXPECT_NE(s.remove(QLatin1Char('&')).remove(QLatin1Char(':')), QLatin1String(english));
      EXPECT_TRUE(shown.contains(QStringLiteral("&Guardar")) || shown.contains(QStringLiteral("Guardar")))
          << shown.join(QLatin1Char('|')).toStdString();
      EXPECT_TRUE(kit::test::renderToPng(chooser, "selector_pdf.png"));
      auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      EXPECT_EQ(chooser->directory().absolutePath().toStdString(), (folder / "Documents").string());
      name->selectAll();
      QTest::keyClicks(name, QStringLiteral("elegido.pdf"));
      bool pressed = false;
      for (QAbstractButton* b : chooser->findChildren<QAbstractButton*>())
        if (b->text() == QStringLiteral("&Guardar")) {
          QTest::mouseClick(b, Qt::LeftButton);
          pressed = true;
        }
      EXPECT_TRUE(pressed);
    });
    QTest::mouseClick(print, Qt::LeftButton);
  });
  qputenv("HOME", home);
  EXPECT_FALSE(printedPage(pdf).empty());
}

}  // namespace
}  // namespace render::test
