/*
 * Tests of the multi-page print preview. Each test builds a document with the kit's printer
 * device, one "PAGINA n" string per page, and opens it through TMultiPreview::open. It then drives
 * the preview by toolbar buttons found by tooltip, by keys sent to its first page view, or by
 * direct method calls. It checks page, zoom, scroll ranges and print results, the last either in
 * services.rawPrinted or in a PDF read with pdftotext. Dialogs and messages run in their own modal
 * loop, so their answers are scripted on `modal` before the call that raises them.
 */
#include "render/preview.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "gui/dialog.h"
#include "gui/printer.h"
#include "gui/printers.h"
#include "gui/text.h"
#include "render_test.h"
#include "host/codepage.h"

namespace render::test {
namespace {

using kit::ModalKind;

class PreviewTest : public RenderTest {
 protected:
  // A document of n pages as the kit's printer device draws it, named after
  // a text file of the program folder.
  std::shared_ptr<kit::PrintDocument> document(int pages, const std::string& name = "TEMP\\AI000001.txt",
                                               bool landscape = false) {
    // Every page carries its own number at the same spot, so the output shows which pages were
    // printed.
    kit::TPrinter printer(name, true, "PDF");
    if (landscape) printer.SetLandscape();
    for (int i = 1; i <= pages; ++i) {
      printer.StartPage();
      printer.Say(100, 100, "PAGINA " + std::to_string(i));
      printer.EndPage();
    }
    return printer.document();
  }

  // Pending events are handled once after opening, so the shown preview is in its settled state
  // before the test reads it.
  TMultiPreview* open(int pages, const std::string& name = "TEMP\\AI000001.txt", bool landscape = false) {
    TMultiPreview* p = TMultiPreview::open(*rt, document(pages, name, landscape));
    QApplication::processEvents();
    return p;
  }

  // Tooltips are compared after the cp1252 conversion because some carry accents ("Última", "Dos
  // páginas"). A missing button records a failure and yields null.
  static QToolButton* button(TMultiPreview* p, const char* tip) {
    for (QToolButton* b : p->findChildren<QToolButton*>())
      if (b->toolTip() == kit::toQt(host::cp1252(tip))) return b;
    ADD_FAILURE() << "no button " << tip;
    return nullptr;
  }

  // Counts every "tone 800 120" entry in the service log since the test began, so each expectation
  // compares a running total: a second check still at 1 means no new beep.
  int beeps() {
    int n = 0;
    for (const std::string& c : services.calls())
      if (c == "tone 800 120") ++n;
    return n;
  }

  // Keys go to meta1, the first page view, which handles the preview's keyboard.
  static void key(TMultiPreview* p, int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(p->meta1(), static_cast<Qt::Key>(k), mods);
  }
};

TEST_F(PreviewTest, OnePageDocumentHasNothingToTurn) {
  TMultiPreview* p = open(1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->pageLabel(), kit::toQt(host::cp1252("Página: 1 / 1")));
  EXPECT_EQ(p->windowTitle(), QString("TEMP\\AI000001.txt"));
  for (const char* tip : {"Primera", "Anterior", "Siguiente", "Última", "Dos páginas"})
    EXPECT_FALSE(button(p, tip)->isEnabled()) << tip;
  EXPECT_TRUE(button(p, "Normal")->isEnabled());  // open zoomed: the button leaves the zoom
  // Ctrl+T asks for two pages; with a single page it is refused with a beep.
  key(p, Qt::Key_T, Qt::ControlModifier);
  EXPECT_FALSE(p->lTwoPages());
  EXPECT_EQ(beeps(), 1);
}

// Assistive technology meets the preview's own window as a frame named by
// its title, as every other window.
TEST_F(PreviewTest, ThePreviewsWindowIsAFrameNamedByItsTitle) {
  TMultiPreview* p = open(1);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->frameWindow()->isWindow());
  // The frame window is the top-level widget, so it, not the preview widget, is what the
  // accessibility layer reports.
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(p->frameWindow());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::Window);
  EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("TEMP\\AI000001.txt"));
}

// The vertical range is 20 steps per zoom factor, starting at 1: factor 1 gives 1..20 and factor 3
// gives 60.
TEST_F(PreviewTest, OpensZoomedAndTheFactorSetsTheScrollRanges) {
  TMultiPreview* p = open(2);
  EXPECT_TRUE(p->lZoom());
  EXPECT_EQ(p->nZFactor(), 1);
  EXPECT_EQ(p->vScroll()->minimum(), 1);
  EXPECT_EQ(p->vScroll()->maximum(), 20);
  auto* combo = p->findChild<QComboBox*>();
  ASSERT_NE(combo, nullptr);
  combo->setCurrentIndex(2);
  // setCurrentIndex alone does not emit activated, which Qt raises only on user interaction, so
  // the signal is emitted here by hand.
  emit combo->activated(2);  // the user chose "3"
  EXPECT_EQ(p->nZFactor(), 3);
  EXPECT_EQ(p->vScroll()->maximum(), 60);
  EXPECT_EQ(p->hScroll()->maximum(), 60);

  // Zoomed, Down scrolls one step: a page's height over the range.
  const int step = p->document().pagePixels().height() / 60;
  p->vScroll()->setValue(1);
  key(p, Qt::Key_Down);
  EXPECT_EQ(p->vScroll()->value(), 2);
  EXPECT_EQ(p->origin().y(), step);
  key(p, Qt::Key_End);
  EXPECT_EQ(p->vScroll()->value(), 60);
  EXPECT_EQ(p->origin().x(), static_cast<int>(0.8 * p->document().pagePixels().width()));
  key(p, Qt::Key_Home);
  EXPECT_EQ(p->origin(), QPoint(0, 0));

  // Leaving the zoom: no scrolling, the page keys turn pages.
  key(p, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(p->lZoom());
  EXPECT_EQ(p->vScroll()->maximum(), 0);
  key(p, Qt::Key_PageDown);
  EXPECT_EQ(p->nPage(), 2);
  EXPECT_EQ(p->pageLabel(), kit::toQt(host::cp1252("Página: 2 / 2")));
}

TEST_F(PreviewTest, TurningPagesByButtonsKeysAndWheel) {
  TMultiPreview* p = open(5);
  p->Zoom();  // out of the zoomed view the keys turn pages
  button(p, "Siguiente")->click();
  EXPECT_EQ(p->nPage(), 2);
  EXPECT_TRUE(button(p, "Primera")->isEnabled());
  key(p, Qt::Key_End);
  EXPECT_EQ(p->nPage(), 5);
  EXPECT_FALSE(button(p, "Siguiente")->isEnabled());
  p->NextPage();  // beyond the last: a beep, nothing else
  EXPECT_EQ(p->nPage(), 5);
  EXPECT_EQ(beeps(), 1);
  // 120 is one wheel notch upward.
  p->CheckMouseWheel(120, false);  // up: the page before
  EXPECT_EQ(p->nPage(), 4);
  p->CheckMouseWheel(120, true);  // up with the middle button: the first
  EXPECT_EQ(p->nPage(), 1);
  key(p, Qt::Key_PageDown);
  EXPECT_EQ(p->meta1()->page(), 1);  // the control shows page 2 (0-based 1)
}

// In two-page view meta2 shows the page after the current one, 0-based, so 1 means page 2 beside
// page 1.
TEST_F(PreviewTest, TwoPagesAndTheEmptyRightPage) {
  TMultiPreview* p = open(3);
  p->TwoPages();
  EXPECT_TRUE(p->lTwoPages());
  EXPECT_FALSE(p->lZoom());  // two pages leave the zoom
  EXPECT_TRUE(p->meta2()->isVisible());
  EXPECT_EQ(p->meta2()->page(), 1);
  p->BottomPage();
  EXPECT_EQ(p->meta2()->page(), -1);  // nothing right of the last page
  // A double click on the empty right view changes nothing.
  QTest::mouseDClick(p->meta2(), Qt::LeftButton);
  EXPECT_FALSE(p->lZoom());
  EXPECT_EQ(p->nPage(), 3);

  p->TopPage();
  // A double click near the right page's bottom-right corner makes that page current and zoomed.
  // Both scroll bars land at 10 of their 1..20 range.
  QTest::mouseDClick(p->meta2(), Qt::LeftButton, {}, QPoint(p->meta2()->width() - 2, p->meta2()->height() - 2));
  EXPECT_EQ(p->nPage(), 2);  // the right page became the current one, zoomed near its corner
  EXPECT_TRUE(p->lZoom());
  EXPECT_FALSE(p->lTwoPages());
  EXPECT_EQ(p->vScroll()->value(), 10);
  EXPECT_EQ(p->hScroll()->value(), 10);
}

// A landscape document is refused the two-page view with a single beep, and the view stays as it
// was.
TEST_F(PreviewTest, ALandscapeDocumentNeverShowsTwoPages) {
  TMultiPreview* p = open(3, "TEMP\\AI000002.txt", true);
  p->TwoPages();
  EXPECT_FALSE(p->lTwoPages());
  EXPECT_EQ(beeps(), 1);
}

// After two NextPage calls the current page is 3. The first argument picks the choice: 1 all, 2
// the current page, 3 even, 4 odd, 5 the inclusive range from the second to the third argument
// (2..4 gives 2, 3, 4).
TEST_F(PreviewTest, PageChoicesOfThePrintDialog) {
  TMultiPreview* p = open(5);
  p->NextPage();
  p->NextPage();
  EXPECT_EQ(p->chosenPages(1, 0, 0), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(p->chosenPages(2, 0, 0), std::vector<int>{3});
  EXPECT_EQ(p->chosenPages(3, 0, 0), (std::vector<int>{2, 4}));
  EXPECT_EQ(p->chosenPages(4, 0, 0), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(p->chosenPages(5, 2, 4), (std::vector<int>{2, 3, 4}));
}

// At the preview's own font, which the dialog takes over ("Controlador:"
// among them).
TEST_F(PreviewTest, ThePrintDialogShowsItsCaptionsWhole) {
  TMultiPreview* p = open(1);
  // The placeholder stays if the dialog never shows, so the final check then fails rather than
  // passing on an empty list.
  QStringList cut = {QStringLiteral("<not shown>")};
  modal.on(ModalKind::Dialog).withTitle("Imprimir").drive([&](QWidget* w) {
    cut = kit::test::textsThatDoNotFit(w);
    kit::test::pressButton(w, "Cerrar");
  });
  p->PrintPage();
  EXPECT_EQ(cut, QStringList());
}

// Field 109, the range's first page, stays disabled until radio 108 picks a range. In a five-page
// document "7" is refused: focus stays and one beep sounds. After Backspace, "2" is accepted with
// no new beep.
TEST_F(PreviewTest, TheRangeFieldsRefuseOutOfBoundPages) {
  TMultiPreview* p = open(5);
  modal.on(ModalKind::Dialog).withTitle("Imprimir").drive([&](QWidget* w) {
    auto* dlg = static_cast<kit::TDialog*>(w);
    EXPECT_FALSE(dlg->item(109)->isEnabled());
    static_cast<QRadioButton*>(dlg->item(108))->click();
    ASSERT_TRUE(dlg->item(109)->isEnabled());
    auto* first = qobject_cast<QLineEdit*>(dlg->item(109));
    ASSERT_NE(first, nullptr);
    // Qt gives keyboard focus only within the active window, so the dialog is made active before
    // focusing the field.
    QApplication::setActiveWindow(w);  // the dialog has its preview for parent
    first->setFocus();
    ASSERT_TRUE(first->hasFocus());
    QTest::keyClicks(first, "7");
    QTest::keyClick(first, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(first->hasFocus());  // refused: beyond the last page
    EXPECT_EQ(beeps(), 1);
    QTest::keyClick(first, Qt::Key_Backspace);  // the field keeps what was typed
    QTest::keyClicks(first, "2");
    QTest::keyClick(first, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_FALSE(first->hasFocus());
    EXPECT_EQ(beeps(), 1);
    kit::test::pressButton(w, "Cerrar");
  });
  p->PrintPage();
}

// Raw printing copies the preview's own text file to the port, whatever
// page choice or copies, and whatever preview opened last.
TEST_F(PreviewTest, RawPrintingSendsThePreviewsOwnFile) {
  write("TEMP/AI000001.txt", "\r\nPRIMERO\r\n\f");
  write("TEMP/AI000002.txt", "\r\nSEGUNDO\r\n\f");
  // With lParmLaser at 2 and lEsFacNor true the dialog disables the page choices 105..108. The raw
  // output is the text file of the preview whose PrintPage was called, here the first one, though
  // the second opened last. Setting 3 copies still leaves rawPrinted equal to that one file's
  // text.
  rt->assign("lParmLaser", xb::Value::integer(2));
  rt->declarePublic("lEsFacNor", xb::Value::logical(true));
  TMultiPreview* first = open(2, "TEMP\\AI000001.txt");
  open(1, "TEMP\\AI000002.txt");
  modal.on(ModalKind::Dialog).withTitle("Imprimir").drive([&](QWidget* w) {
    auto* dlg = static_cast<kit::TDialog*>(w);
    for (int id : {105, 106, 107, 108}) EXPECT_FALSE(dlg->item(id)->isEnabled()) << id;
    static_cast<QSpinBox*>(dlg->item(111))->setValue(3);
    kit::test::pressButton(w, "Imprimir");
  });
  first->PrintPage();
  EXPECT_EQ(services.rawPrinted, "\r\nPRIMERO\r\n\f");
  EXPECT_TRUE(eval("lImprimio").asLogical());
}

TEST_F(PreviewTest, RawCopyEndsAtALineOpeningWithTheEndMark) {
  // The literal is split because "\x1aDOS" would read the hex escape on into D. The copy keeps the
  // line that opens with the end mark and drops the lines after it ("TRES").
  write("TEMP/AI000003.txt",
        "UNO\r\n\x1a"
        "DOS\r\nTRES\r\n");
  TMultiPreview* p = open(1, "TEMP\\AI000003.txt");
  EXPECT_TRUE(p->PrintP16());
  EXPECT_EQ(services.rawPrinted,
            "UNO\r\n\x1a"
            "DOS\r\n");
  services.rawResult = false;  // the port did not take it
  // A failed send shows a stop message and PrintP16 returns false.
  modal.on(ModalKind::MsgStop, "No se pudo enviar").press(1);
  EXPECT_FALSE(p->PrintP16());
}

TEST_F(PreviewTest, AnOpenPreviewKeepsItsFileFromTheCleanUp) {
  rt->declarePublic("cDirTmpImpr", xb::Value::text("TEMP\\"));
  write("TEMP/AI000004.txt", "X");
  // The program's list of its own print files names the preview's file; the first five characters
  // of its path are replaced to point under TEMP.
  write(scripts::ownListPath(*rt).replace(0, 5, "TEMP/"), "AI000004.txt\r\n");
  open(1, "TEMP\\AI000004.txt");
  // deleteOwnPrintFiles returns the names it deleted. While a preview shows the file nothing goes,
  // and after closing the file is deleted and named.
  EXPECT_TRUE(scripts::deleteOwnPrintFiles(*rt).empty());
  EXPECT_TRUE(std::filesystem::exists(folder / "TEMP/AI000004.txt"));
  closePreviews();
  EXPECT_EQ(scripts::deleteOwnPrintFiles(*rt), std::vector<std::string>{"AI000004.txt"});
}

// "PDF" is the document's printer model and no installed printer has that name, so graphic
// printing goes through the file chooser into a PDF. Odd pages give 1 and 3 but not 2.
TEST_F(PreviewTest, GraphicPrintingGoesToAPdfWhenThePrinterIsNotHere) {
  TMultiPreview* p = open(3);
  const std::string pdf = (folder / "salida.pdf").string();
  modal.on(ModalKind::Dialog).withTitle("Imprimir").drive([&](QWidget* w) {
    auto* dlg = static_cast<kit::TDialog*>(w);
    static_cast<QRadioButton*>(dlg->item(107))->click();  // odd pages
    kit::test::pressButton(w, "Imprimir");
  });
  modal.on(ModalKind::FileSave).choose(pdf);
  p->PrintPage();
  ASSERT_TRUE(std::filesystem::exists(pdf));
  std::string out = (folder / "salida.txt").string();
  // A substring search is enough here, so the plain layout text replaces pdfRows.
  ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + out + "'").c_str()), 0);
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("PAGINA 1"), std::string::npos);
  EXPECT_EQ(text.str().find("PAGINA 2"), std::string::npos);
  EXPECT_NE(text.str().find("PAGINA 3"), std::string::npos);
}

// The print dialog offers the printers installed here and a PDF file,
// starting on the document's printer when it is one of them; the PDF is
// proposed under the document's name in the user's documents.
TEST_F(PreviewTest, ThePrintDialogOffersTheInstalledPrintersAndAPdfFile) {
  // The installed printers are replaced by two names for this test and restored at its end.
  kit::setPrinterListForTest([] { return std::vector<std::string>{"Epson_FX", "HP_LaserJet"}; });
  struct Case {
    const char* model;
    const char* startsOn;
  };
  // An installed model starts the dialog's printer box on itself. "Canon" is not installed, so the
  // box starts on the PDF entry, which is always listed last.
  for (const Case& c : {Case{"HP_LaserJet", "HP_LaserJet"}, Case{"Canon", "Archivo PDF"}}) {
    SCOPED_TRACE(c.model);
    kit::TPrinter printer("TEMP\\AI000007.txt", true, c.model);
    printer.StartPage();
    printer.Say(100, 100, "PAGINA UNICA");
    printer.EndPage();
    TMultiPreview* p = TMultiPreview::open(*rt, printer.document());
    ASSERT_NE(p, nullptr);
    const std::string pdf = (folder / "unica.pdf").string();
    // Removed first, so the existence check below proves this print wrote the file.
    std::filesystem::remove(pdf);
    modal.on(ModalKind::Dialog).withTitle("Imprimir").drive([&](QWidget* w) {
      auto* where = qobject_cast<QComboBox*>(static_cast<kit::TDialog*>(w)->item(101));
      ASSERT_NE(where, nullptr);
      QStringList items;
      for (int i = 0; i < where->count(); ++i) items << where->itemText(i);
      EXPECT_EQ(items, (QStringList{"Epson_FX", "HP_LaserJet", "Archivo PDF"}));
      EXPECT_EQ(where->currentText(), c.startsOn);
      where->setFocus();
      QTest::keyClick(where, Qt::Key_End);  // the user picks the PDF file
      EXPECT_EQ(where->currentText(), "Archivo PDF");
      kit::test::pressButton(w, "Imprimir");
    });
    modal.on(ModalKind::FileSave, "PDF").choose(pdf);
    p->PrintPage();
    modal.verify();
    EXPECT_TRUE(std::filesystem::exists(pdf));
    // The last modal seen is the file chooser. Its proposal keeps the document's base name with a
    // .pdf ending, drops the "TEMP\" folder, and uses forward slashes only.
    const QString proposed = modal.seen().back().initial;
    EXPECT_TRUE(proposed.endsWith("/AI000007.pdf")) << proposed.toStdString();
    EXPECT_FALSE(proposed.contains('\\'));
    closePreviews();
  }
  kit::setPrinterListForTest({});
}

// A working button looks it: its image is clearly darker than the light
// grey one it shows while disabled.
TEST_F(PreviewTest, WorkingButtonsLookEnabled) {
  TMultiPreview* p = open(2);
  // Alpha-weighted mean grey of the 16x16 image, so transparent pixels do not count: grey 100 at
  // alpha 255 with grey 200 at alpha 0 gives 100. A fully transparent icon reads 255 and fails the
  // darkness check.
  auto meanLight = [](const QIcon& icon, QIcon::Mode mode) {
    const QImage img = icon.pixmap(QSize(16, 16), mode).toImage().convertToFormat(QImage::Format_ARGB32);
    double sum = 0, weight = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb px = img.pixel(x, y);
        sum += qGray(px) * qAlpha(px);
        weight += qAlpha(px);
      }
    return weight > 0 ? sum / weight : 255.0;
  };
  for (const char* tip : {"Siguiente", "Última", "Imprimir", "Salir"}) {
    QToolButton* b = button(p, tip);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isEnabled()) << tip;
    const double normal = meanLight(b->icon(), QIcon::Normal);
    const double disabled = meanLight(b->icon(), QIcon::Disabled);
    // Enabled icons must average below 140 and be at least 60 darker than their disabled form.
    EXPECT_LT(normal, 140) << tip;
    EXPECT_GT(disabled - normal, 60) << tip;
  }
  EXPECT_FALSE(button(p, "Anterior")->isEnabled());
}

TEST_F(PreviewTest, TheEleventhPreviewIsRefusedAndItsPagesGo) {
  // Called without an argument it returns the current cap, 10.
  EXPECT_EQ(setMaxPreviewWindows(), 10);
  for (int i = 0; i < 10; ++i) ASSERT_NE(open(1), nullptr);
  EXPECT_EQ(openPreviewCount(), 10);
  auto doc = document(2);
  modal.on(ModalKind::MsgStop, "demasiadas").press(1);
  // The eleventh open is refused with a stop message, returns null and empties the document's
  // pages.
  EXPECT_EQ(TMultiPreview::open(*rt, doc), nullptr);
  EXPECT_TRUE(doc->aMeta.empty());
  closePreviews();
  EXPECT_EQ(openPreviewCount(), 0);

  // Each of these returns the setting as it was before the call: SetMaxPrvWnd(2) reports 10 and
  // SetMaxPrvWnd(0) reports the 2. SetMultiPreview(.T.) reports false, and the native
  // setMultiPreview(false) then reports the true it set.
  EXPECT_EQ(eval("SetMaxPrvWnd(2)").asNumber(), 10);
  EXPECT_EQ(eval("SetMaxPrvWnd(0)").asNumber(), 2);
  setMaxPreviewWindows(10);
  EXPECT_FALSE(eval("SetMultiPreview()").asLogical());
  EXPECT_FALSE(eval("SetMultiPreview(.T.)").asLogical());
  EXPECT_TRUE(setMultiPreview(false));
}

TEST_F(PreviewTest, WithoutItsLibraryThereIsNoPreview) {
  // The resource folder becomes the test folder, which lacks the library the message names. Open
  // fails, but unlike the refused eleventh window, the pages stay.
  kit::setResourceFolder(folder.string());
  modal.on(ModalKind::MsgStop, "Prev32.dll").press(1);
  auto doc = document(1);
  EXPECT_EQ(TMultiPreview::open(*rt, doc), nullptr);
  EXPECT_EQ(doc->aMeta.size(), 1u);  // the pages stay
}

TEST_F(PreviewTest, TheKitsDocumentsArriveThroughRPreview) {
  kit::TPrinter printer("TEMP\\AI000005.txt", true, "PDF");
  printer.Say(50, 50, "HOLA");
  // A Say with no StartPage still yields one page.
  printer.End();  // hands the document to RPREVIEW
  QApplication::processEvents();
  ASSERT_EQ(previews().size(), 1u);
  EXPECT_EQ(previews()[0]->nPages(), 1);
  EXPECT_TRUE(rt->isVariable("lEsFacPos"));  // the flags RPREVIEW makes
}

}  // namespace
}  // namespace render::test
