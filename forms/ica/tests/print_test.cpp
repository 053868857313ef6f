// Forms 4 and 5 printed as the user prints them: from the declarants window
// into the form, a return chosen and values typed, the print button, the
// preview, and from its print dialog into a PDF whose text holds the
// declarant and every value in its box.
#include <QApplication>
#include <QComboBox>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <regex>

#include "decl_fixture.h"
#include "declarants/window.h"
#include "form_fixture.h"
#include "gui/browse.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/sbutton.h"
#include "gui/window.h"
#include "gui/xbase_bridge.h"
#include "modules.h"
#include "pdf_text.h"
#include "preview_print.h"
#include "render/preview.h"
#include "shell/globals.h"
#include "shell/startup.h"

namespace forms::test {
namespace {

using kit::ModalKind;
using xb::Value;

// Prints through the program's own windows. The company declarant's fields feed the printed
// header: the NIT and check digit appear as 900.123.456-7, ACTECO 46591 as 4659-1, and the surname
// and first name as GOMEZ LUIS.
class IcaPrintTest : public render::test::ProgramPrintTest {
 protected:
  void SetUp() override {
    ProgramPrintTest::SetUp();
    addDeclarant(900123456, "7", "J", "COMERCIALIZADORA ANDINA S.A.",
                 {{"ACTECO", Value::text("46591")},
                  {"APELL1_S", Value::text("GOMEZ")},
                  {"NOMBR1_S", Value::text("LUIS")},
                  {"NUM_NITC", Value::number(52111222)},
                  {"TIP_SIG", Value::text("C")},
                  {"TARJ_PROF", Value::text("12345-T")}});
    // The script procedure runs, and queued events are processed, before any form is opened.
    call("DATOSBASEDEC");
    QApplication::processEvents();
  }
  // Opens form `form` from its button; fill() chooses and types inside it,
  // then the form is printed into `pdf` and closed without saving. Returns
  // what the PDF's first page says.
  std::string printed(int form, const char* button, const char* dialog, std::function<void(QWidget*)> fill) {
    const std::string pdf = (folder / ("formulario" + std::to_string(form) + ".pdf")).string();
    // The handler is set up before the click on the form's button below, and everything in drive
    // runs while that dialog is open. Fill, print, preview, PDF and the close without saving all
    // happen inside it.
    modal.on(ModalKind::Dialog, dialog).drive([&](QWidget* w) {
      w->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(w));
      fill(w);
      forms::test::pressBarButton(*rt, form, "Imprimir Formulario");
      QApplication::processEvents();
      render::TMultiPreview* preview = render::test::openPreview();
      ASSERT_NE(preview, nullptr);
      // Beside the test build, wherever the test was started from.
      const std::string png = std::string(DRN_TEST_BINARY_DIR) + "/preview_ica" + std::to_string(form) + ".png";
      // The rendered preview is also kept as an image beside the test build.
      EXPECT_TRUE(kit::test::renderToPng(preview->frameWindow(), png));
      expectPageFitsAtLargestCorrections();
      // The preview is printed through its print dialog into the PDF. Closing the form then asks
      // about the typed changes, and answer 2 leaves them unsaved.
      render::test::printPreviewInto(modal, *preview, pdf);
      modal.on(ModalKind::Alert, "Ha efectuado modificaciones").press(2);
      forms::test::pressBarButton(*rt, form, "Cerrar Formulario");
    });
    QTest::mouseClick(formButton(button), Qt::LeftButton);
    // Checks that every dialog and alert the handlers waited for actually came.
    modal.verify();
    QApplication::processEvents();
    // A preview still open after the form closes is shut so the next test starts without it.
    if (render::TMultiPreview* p = render::test::openPreview()) p->close();
    QApplication::processEvents();
    EXPECT_TRUE(std::filesystem::exists(pdf));
    // When no PDF was written, an empty text is returned so the box checks report failures instead
    // of reading a missing file.
    return std::filesystem::exists(pdf) ? render::test::pdfRows(pdf) : std::string();
  }
};

// Works like the fixture's period chooser, but finds the first combo box on the given page instead
// of an item id.
void choosePeriod(QWidget* page, int n) {
  auto* combo = page->findChild<QComboBox*>();
  ASSERT_NE(combo, nullptr);
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Home);
  for (int i = 0; i < n; ++i) QTest::keyClick(combo, Qt::Key_Down);
}

// A box of the PDF's text: its number, then blanks only, then its value.
bool hasBox(const std::string& text, int box, const std::string& value) {
  // The leading boundary keeps box 1 from matching inside 11, and only blanks or tabs may lie
  // between the number and the value. The value is a regex, so callers escape its special
  // characters, as in \\(400,000\\).
  return std::regex_search(text, std::regex("(^|\\s)" + std::to_string(box) + "[ \\t]+" + value + "(\\s|$)"));
}

// Period 3 is chosen on the first page, then rows 2, 7 and 13 are typed on the grid's page. Row 7
// typed as 1,234,567 prints as 1,235,000, and box 20 = 1,235,000 + 185,000 = 1,420,000. Row 2
// prints once plain and once in parentheses.
TEST_F(IcaPrintTest, Form4GoesThroughThePreviewIntoAPdfWithEveryRow) {
  const std::string text = printed(4, "FORMULAR4", "DLG_FOLD_FORM4", [this](QWidget* w) {
    auto* folder = w->findChild<kit::TFolder*>();
    ASSERT_NE(folder, nullptr);
    choosePeriod(folder->aDialogs().at(0), 3);
    QTest::mouseClick(folder->tabBar(), Qt::LeftButton, {}, folder->tabBar()->tabRect(1).center());
    for (auto [row, typed] : {std::pair{2, "400000"}, {7, "1234567"}, {13, "12"}}) {
      forms::test::goToLine(*rt, 4, row);
      forms::test::typeIntoCell(*rt, 4, typed);
    }
  });
  for (const char* part :
       {"COMERCIALIZADORA ANDINA S.A.", "900.123.456-7", "industria y comercio", "4659-1", "GOMEZ LUIS", "12345-T"})
    EXPECT_NE(text.find(part), std::string::npos) << part << " is not in the PDF:\n" << text;
  const std::vector<std::pair<int, const char*>> boxes = {
      {12, "400,000"},   {13, "\\(400,000\\)"}, {17, "1,235,000"}, {18, "185,000"},  {20, "1,420,000"},
      {23, "1,420,000"}, {26, "1,420,000"},     {27, "0"},         {28, "1,420,000"}};
  for (auto [box, value] : boxes)
    EXPECT_TRUE(hasBox(text, box, value)) << "box " << box << " " << value << ":\n" << text;
}

// The largest row the return stores is printed whole in its box, and so is
// its taxable base.
TEST_F(IcaPrintTest, Form4PrintsTheLargestStoredRowWhole) {
  const std::string text = printed(4, "FORMULAR4", "DLG_FOLD_FORM4", [this](QWidget* w) {
    auto* folder = w->findChild<kit::TFolder*>();
    ASSERT_NE(folder, nullptr);
    choosePeriod(folder->aDialogs().at(0), 1);
    QTest::mouseClick(folder->tabBar(), Qt::LeftButton, {}, folder->tabBar()->tabRect(1).center());
    // Item 205 on the second page is the taxable base. It is typed as fifteen nines and printed
    // whole.
    QWidget* base = folder->aDialogs().at(1)->item(205);
    ASSERT_NE(base, nullptr);
    base->setFocus();
    QTest::keyClicks(base, "999999999999999");
    QTest::keyClick(base, Qt::Key_Tab);
    forms::test::goToLine(*rt, 4, 7);
    forms::test::typeIntoCell(*rt, 4, "9999999999000");
  });
  // The base follows the activity code on the next line, then three zeros.
  EXPECT_NE(text.find("4659-1\n999,999,999,999,999 0 0 0"), std::string::npos) << "the base:\n" << text;
  for (auto [box, value] : {std::pair{11, "999,999,999,999,999"},
                            {13, "999,999,999,999,999"},
                            {16, "999,999,999,999,999"},
                            {17, "9,999,999,999,000"},
                            {20, "11,499,999,999,000"}})
    EXPECT_TRUE(hasBox(text, box, value)) << "box " << box << " " << value << ":\n" << text;
}

// Form 5's rows print under the line numbers checked in the rules test, rows 1 to 5 as boxes 8 to
// 12 and rows 7 to 10 as boxes 13 to 16. So box 11 is row 4 = 5,000,000 − 1,000,000 = 4,000,000,
// and box 13 is row 7 = 4,000,000 + 250,000 = 4,250,000.
TEST_F(IcaPrintTest, Form5GoesThroughThePreviewIntoAPdfWithEveryRow) {
  const std::string text = printed(5, "FORMULAR5", "DLG_FORMUL5", [this](QWidget* w) {
    choosePeriod(w, 2);
    for (auto [row, typed] : {std::pair{2, "5000000"}, {3, "1000000"}, {5, "250000"}}) {
      forms::test::goToLine(*rt, 5, row);
      forms::test::typeIntoCell(*rt, 5, typed);
    }
  });
  for (const char* part : {"2011 02 1 900.123.456-7", "COMERCIALIZADORA ANDINA S.A.", "retenciones"})
    EXPECT_NE(text.find(part), std::string::npos) << part << " is not in the PDF:\n" << text;
  // The header's boxes follow their numbers, left to right and down.
  const std::string header = text.substr(0, text.find("Retenciones"));
  std::vector<int> numbers;
  // A number, a period, a blank and then text marks a header box. The numbers must come out as 1
  // to 7 in reading order.
  const std::regex box(R"((^|\s)(\d+)\. \S)");
  for (auto it = std::sregex_iterator(header.begin(), header.end(), box); it != std::sregex_iterator(); ++it)
    numbers.push_back(std::stoi((*it)[2]));
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7})) << header;
  const std::vector<std::pair<int, const char*>> boxes = {{9, "5,000,000"},  {10, "1,000,000"}, {11, "4,000,000"},
                                                          {13, "4,250,000"}, {14, "4,250,000"}, {16, "4,250,000"}};
  for (auto [box, value] : boxes)
    EXPECT_TRUE(hasBox(text, box, value)) << "box " << box << " " << value << ":\n" << text;
}

}  // namespace
}  // namespace forms::test
