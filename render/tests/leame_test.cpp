#include "render/leame.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>

#include "dbf/table.h"
#include "gui/dialog.h"
#include "gui/gdi.h"
#include "gui/printer.h"
#include "gui/text.h"
#include "gui/window.h"
#include "gui/printers.h"
#include "host/codepage.h"
#include "render_test.h"

namespace render::test {
namespace {

using kit::ModalKind;
using xb::Value;

class LeameTest : public RenderTest {};

// A print file as a script writes it: the margin command, a bold title, a
// box, and two pages.
const char kPrintFile[] =
    "\r\n\x1b!\x00\x1bl\x05"
    "\r\n\x1b"
    "EDECLARACION DE RENTA\x1b"
    "F"
    "\r\n\xDA\xC4\xC4\xBF"
    "\r\n\xB3OK\xB3"
    "\r\n\xC0\xC4\xC4\xD9"
    "\x0c"
    "\r\nSEGUNDA PAGINA"
    "\x0c";

TEST_F(LeameTest, PrintLeameRendersTheFileIntoAPreview) {
  write("TEMP/AI000001.txt", std::string(kPrintFile, sizeof kPrintFile - 1));
  eval("oInfBmp:lUsaBmp := .T.");
  eval("oInfBmp:cElBmp := 'NADA.BMP'");
  eval("PrintLeame('TEMP\\AI000001.txt')");
  QApplication::processEvents();
  ASSERT_EQ(previews().size(), 1u);
  TMultiPreview* p = previews()[0];
  EXPECT_EQ(p->nPages(), 2);
  EXPECT_EQ(p->windowTitle(), QString("TEMP\\AI000001.txt"));
  EXPECT_FALSE(p->document().lLandscape);
  EXPECT_EQ(p->document().nPaper, kit::DMPAPER_LETTER);
  // The stamp is off after each rendering.
  EXPECT_FALSE(eval("oInfBmp:lUsaBmp").asLogical());
  EXPECT_EQ(eval("oInfBmp:cElBmp").asText(), "");
  EXPECT_EQ(eval("oInfBmp:nWidBmp").asNumber(), 0);
}

// A print no screen names takes the title its report prints, else the
// script that prints it (the outermost one), in the preview's title and in
// the PDF it proposes; a screen's name stays first.
TEST_F(LeameTest, PrintsAreNamedAfterTheirReportOrScript) {
  write("TEMP/AI000001.txt", "\r\nVENTAS\r\n");
  write("FORMS/INFVENTA", host::cp1252("cTitulo := \"  Ventas del año  \"\r\nPrintLeame('TEMP\\AI000001.txt')\r\n"));
  write("FORMS/INFCAJA", "PrintLeame('TEMP\\AI000001.txt')\r\n");
  write("FORMS/INFMES", "EJECUTAR('INFCAJA')\r\n");
  struct Case {
    const char* run;
    const char* screen;  // the name a printing screen gives, if any
    std::string title;
    std::string pdf;
  };
  const Case cases[] = {
      {"EJECUTAR('INFVENTA')", nullptr, host::cp1252("Ventas del año"), host::cp1252("Ventas del año.pdf")},
      {"EJECUTAR('INFCAJA')", nullptr, "INFCAJA", "INFCAJA.pdf"},
      {"EJECUTAR('INFMES')", nullptr, "INFMES", "INFMES.pdf"},  // the report, not the script it calls
      {"EJECUTAR('INFVENTA')", "Formulario 110 - ANDINA", "Formulario 110 - ANDINA", "Formulario 110 - ANDINA.pdf"},
      {"PrintLeame('TEMP\\AI000001.txt')", nullptr, "TEMP\\AI000001.txt", "AI000001.pdf"},  // nothing names it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run);
    {
      std::optional<kit::ScopedDocumentName> screen;
      if (c.screen) screen.emplace(c.screen);
      eval(c.run);
    }
    QApplication::processEvents();
    ASSERT_EQ(previews().size(), 1u);
    EXPECT_EQ(kit::fromQt(previews()[0]->windowTitle()), c.title);
    EXPECT_EQ(previews()[0]->pdfFileName(), c.pdf);
    EXPECT_EQ(previews()[0]->textFile(), "TEMP\\AI000001.txt");  // the raw print still reads the file
    closePreviews();
  }
}

TEST_F(LeameTest, TheRenderedPagesHoldTheFilesTextAndBoxes) {
  write("TEMP/AI000001.txt", std::string(kPrintFile, sizeof kPrintFile - 1));
  CodeTable codes = programCodes(*rt);
  StringSource src(std::string(kPrintFile, sizeof kPrintFile - 1));
  Document doc = renderText(src, 80, Device{}, codes);
  ASSERT_EQ(doc.pages.size(), 2u);
  std::vector<std::string> first;
  int lines = 0;
  for (const Op& op : doc.pages[0].ops) {
    if (std::holds_alternative<LineOp>(op))
      ++lines;
    else
      first.push_back(describe(op));
  }
  // Pica, margin 5 characters: 5 x 0.269875 + 0.62 cm. Bold for the title.
  EXPECT_EQ(first, (std::vector<std::string>{"TEXT 1.2744 1.9694 \"DECLARACION DE RENTA\" 55x30b",
                                             "TEXT 2.1240 2.2392 \"O\" 55x30", "TEXT 2.1240 2.5091 \"K\" 55x30"}));
  EXPECT_EQ(lines, 14);  // ┌ ┐ └ ┘ two strokes each, ─ and │ one
  ASSERT_EQ(doc.pages[1].ops.size(), 1u);
  EXPECT_EQ(describe(doc.pages[1].ops[0]), "TEXT 0.8496 1.9694 \"SEGUNDA PAGINA\" 55x30");
}

TEST_F(LeameTest, AWideReportIsLandscapeOnLegal) {
  write("TEMP/AI000002.txt", "\r\n\x1b!\x05\x1bl\x01\r\n" + std::string(200, 'X') + "\r\n\x0c");
  rt->assign("ANCHO", Value::integer(272));
  eval("PrintLeame('TEMP\\AI000002.txt')");
  ASSERT_EQ(previews().size(), 1u);
  EXPECT_TRUE(previews()[0]->document().lLandscape);
  EXPECT_EQ(previews()[0]->document().nPaper, kit::DMPAPER_LEGAL);
}

// A workstation without a printer, or whose stored printer is gone, still
// gets its preview; the document names the installed printer it prints on.
TEST_F(LeameTest, ThePreviewOpensWithOrWithoutAPrinter) {
  write("TEMP/AI000001.txt", "\r\nHOLA\r\n\x0c");
  struct Case {
    const char* stored;
    std::vector<std::string> installed;
    const char* defaultPrinter;
    const char* model;
  };
  const Case cases[] = {
      {"   ", {}, "", ""},
      {"PDF", {}, "PDF", ""},
      {"HP", {"Epson_FX", "HP_LaserJet"}, "Epson_FX", "HP_LaserJet"},  // the start of an installed name
      {"Canon", {"Epson_FX"}, "Epson_FX", "Epson_FX"},                 // gone: the default printer
      {"", {"Epson_FX"}, "Epson_FX", "Epson_FX"},                      // none stored at the first start
  };
  for (const Case& c : cases) {
    const std::vector<std::string> installed = c.installed;
    kit::setPrinterListForTest([installed] { return installed; }, c.defaultPrinter);
    rt->assign("lParmImpNr", Value::text(c.stored));
    eval("PrintLeame('TEMP\\AI000001.txt')");
    ASSERT_EQ(previews().size(), 1u) << c.stored;
    EXPECT_EQ(previews()[0]->document().cModel, c.model);
    EXPECT_EQ(previews()[0]->nPages(), 1);
    closePreviews();
  }
  kit::setPrinterListForTest({});
  EXPECT_TRUE(modal.seen().empty());

  modal.on(ModalKind::MsgInfo, "Impresi").withTitle("Informaci").press(1);
  eval("Prt_Close(80, .F., 'TEMP\\AI000001.txt', 'X')");
  EXPECT_TRUE(previews().empty());
}

TEST_F(LeameTest, TheWorkAreaAndRecordAreKept) {
  ASSERT_TRUE(dbf::Table::create((folder / "DATOS.DBF").string(), {{"A", 'C', 1, 0}}));
  eval("DbUseArea(.T.,, 'DATOS')");
  eval("DbAppend()");
  eval("DbAppend()");
  eval("DbGoto(1)");
  eval("DbUseArea(.T.,, 'DATOS', 'OTRA')");
  eval("DbSelectArea('DATOS')");
  write("TEMP/AI000003.txt", "\r\nA\r\n");
  eval("PrintLeame('TEMP\\AI000003.txt')");
  EXPECT_EQ(eval("Alias()").asText(), "DATOS");
  EXPECT_EQ(eval("RecNo()").asNumber(), 1);
}

// A missing file or an empty one makes a document without text.
TEST_F(LeameTest, AMissingFileGivesAnEmptyPage) {
  eval("PrintLeame()");  // "A.TXT" in the program folder
  ASSERT_EQ(previews().size(), 1u);
  EXPECT_EQ(previews()[0]->nPages(), 1);
  EXPECT_EQ(previews()[0]->windowTitle(), QString("A.TXT"));
}

TEST_F(LeameTest, PublicStepsDecodeSplitAndJoin) {
  EXPECT_EQ(eval("Decode(Chr(27) + 'EAB' + Chr(13) + Chr(10))").asText(),
            "|*#CHR(27)+CHR(69)AT1|AB|*#CHR(13)+CHR(10)CNT|");
  EXPECT_EQ(eval("Len(HaceControl('AB|*#CHR(27)+CHR(69)AT1|CD   '))").asNumber(), 3);
  EXPECT_EQ(
      eval("UneaCont({'|*#CHR(27)+CHR(69)FNT|', '|*#CHR(27)+CHR(52)AT1|', 'X', '|*#CHR(13)+CHR(10)CNT|'})[1]").asText(),
      "|*#CHR(27)+CHR(69)+CHR(27)+CHR(52)AT1|");
  EXPECT_EQ(eval("UneaCont({'X', '|*#CHR(13)+CHR(10)CNT|'})[2]").asText(), "|*SALTO_LINEA|");
  EXPECT_TRUE(eval("HayLineas('A' + Chr(196) + 'B')").asLogical());
  EXPECT_FALSE(eval("HayLineas('ABC')").asLogical());
  EXPECT_TRUE(eval("Prt_Eject()").asLogical());
}

// The drawing steps scripts reach by name act on the program's renderer and
// draw what the rendering of a file draws.
TEST_F(LeameTest, DrawingStepsForScriptsDrawAsTheRenderingDoes) {
  auto ops = [&] {
    std::vector<std::string> out;
    for (const Op& op : programRenderer(*rt).document().pages.back().ops) out.push_back(describe(op));
    return out;
  };
  // Before any rendering: the page of a default printer, in pica.
  const Value font = eval("PoneLaFont('|*#CHR(27)+CHR(69)FNT|')");
  ASSERT_TRUE(font.isObject());
  EXPECT_TRUE(eval("PoneLaFont('|*#CHR(27)+CHR(69)FNT|'):lBold").asLogical());
  EXPECT_EQ(eval("PoneLaFont('|*#CHR(27)+CHR(80)FNT|'):nHeight").asNumber(), programRenderer(*rt).font().height);
  EXPECT_EQ(eval("PoneLaFont('|*#CHR(27)+CHR(80)FNT|'):cFaceName").asText(), "COURIER NEW");
  EXPECT_EQ(eval("PoneLaFont('TEXTO')").type(), xb::Type::Nil);

  // A line through the steps, and the same line rendered from a file.
  const std::string line =
      "\x1b"
      "EDECLARACION\x1b"
      "F  "
      "\xB3"
      "OK\r\n";
  rt->declarePublic("cLinea", Value::text(line));
  eval("PoneWind(UneaCont(HaceControl(Decode(cLinea))), 10, 100)");
  kit::TPrinter printer;
  const Document rendered = renderText(StringSource(line), 80, deviceOf(printer), programCodes(*rt));
  std::vector<std::string> expected;
  for (const Op& op : rendered.pages[0].ops) expected.push_back(describe(op));
  EXPECT_EQ(ops(), expected);
  EXPECT_DOUBLE_EQ(programRenderer(*rt).row(), 0.4248);

  const std::size_t before = ops().size();
  eval("LineaInf(1, 2, 3, 4)");
  eval("PintaLinea(Chr(196), 5, 6)");
  eval("PintaLinea(65, 5, 6)");  // not a box character: nothing
  eval("Pinta1(Chr(179) + 'X', 7)");
  eval("oInfBmp:lUsaBmp := .T.");
  eval("oInfBmp:cElBmp := 'LOGO.BMP'");
  eval("oInfBmp:nWidBmp := 2");
  eval("PoneBmp()");
  const std::vector<std::string> all = ops();
  const std::vector<std::string> drawn(all.begin() + static_cast<long>(before), all.end());
  ASSERT_EQ(drawn.size(), 5u);
  EXPECT_EQ(drawn[0], "LINE 1.0000 2.0000 3.0000 4.0000");
  EXPECT_TRUE(drawn[1].starts_with("LINE 5.")) << drawn[1];         // the middle stroke of the cell at row 5
  EXPECT_TRUE(drawn[2].starts_with("LINE 0.4248 7.")) << drawn[2];  // the vertical stroke at the current row
  EXPECT_TRUE(drawn[3].starts_with("TEXT 0.4248 7.")) << drawn[3];
  EXPECT_EQ(drawn[4], "BITMAP 0.0000 0.0000 2.0000 0.0000 \"LOGO.BMP\"");

  // Each rendering starts the state afresh and tells scripts the page's
  // size in pixels.
  write("TEMP/AI000001.txt", "\r\nHOLA\r\n");
  eval("oInfBmp:lUsaBmp := .F.");
  eval("PrintLeame('TEMP\\AI000001.txt')");
  EXPECT_EQ(eval("nVerResol").asNumber(), programRenderer(*rt).device().vertRes);
  EXPECT_EQ(eval("nHorResol").asNumber(), programRenderer(*rt).device().horzRes);
  EXPECT_GT(eval("nHorResol").asNumber(), 0);
  ASSERT_EQ(programRenderer(*rt).document().pages.size(), 1u);
  EXPECT_EQ(programRenderer(*rt).document().pages[0].ops.size(), 1u);  // HOLA only
}

class ViewerTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    frame = new kit::TMdiFrame("Principal");
    frame->resize(1000, 700);
    frame->show();
    rt->declarePublic("oWin", kit::objectOf(frame));
    rt->declarePublic("G_CAMINO", Value::text("DATA\\00000001\\"));
    rt->declarePublic("USER", Value::text("ESTACION.001\\"));
  }
  void TearDown() override {
    delete frame;
    RenderTest::TearDown();
  }
  kit::TMdiFrame* frame = nullptr;
};

TEST_F(ViewerTest, TheViewerShowsTheFileAndPrintsIt) {
  write("a.txt", "\r\nPRIMERA LINEA\r\nSEGUNDA\r\n");
  rt->settings().century = false;
  eval("Leame()");
  QApplication::processEvents();
  auto children = kit::mdiChildren(*frame);
  ASSERT_EQ(children.size(), 1u);
  kit::TMdiChild* viewer = children[0];
  EXPECT_EQ(viewer->cTitle(), "Informes Dornavelle");
  EXPECT_TRUE(rt->settings().century);
  auto* grid = viewer->findChild<QTableView*>();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->model()->rowCount(), 3);
  EXPECT_EQ(grid->model()->index(1, 0).data().toString(), QString("PRIMERA LINEA"));
  EXPECT_TRUE(grid->model()->headerData(0, Qt::Horizontal).toString().endsWith("  -   a.txt"));
  EXPECT_FALSE(eval("CheckWinInf()").asLogical());

  QToolButton* print = nullptr;
  QToolButton* close = nullptr;
  for (QToolButton* b : viewer->findChildren<QToolButton*>()) {
    if (b->toolTip() == "Imprimir Informe") print = b;
    if (b->toolTip() == "Cerrar Informe") close = b;
  }
  ASSERT_NE(print, nullptr);
  ASSERT_NE(close, nullptr);
  print->click();
  QApplication::processEvents();
  ASSERT_EQ(previews().size(), 1u);
  EXPECT_EQ(previews()[0]->windowTitle(), QString("a.txt"));
  closePreviews();
  close->click();
  QApplication::processEvents();
  EXPECT_TRUE(kit::mdiChildren(*frame).empty());
}

// Box characters of a print file show as boxes, and a viewer opened by the
// script of a modal screen belongs to that screen and closes with its
// button while the screen is still open.
TEST_F(ViewerTest, BoxesShowAsBoxesAndAViewerOfAModalScreenCloses) {
  EXPECT_EQ(viewerText("\xDA\xC4\xC4\xBF"), u"\u250C\u2500\u2500\u2510");
  EXPECT_EQ(viewerText("\xB3OK\xB3 \xC0\xD9"), u"\u2502OK\u2502 \u2514\u2518");
  EXPECT_EQ(viewerText("A\xA4O"), u"A\u00F1O");    // code page 850 text: the display rule
  EXPECT_EQ(viewerText("CAF\xE9"), u"CAF\u00E9");  // Windows text stays (C9 would draw a box)

  write("a.txt", "\r\n\xDA\xC4\xC4\xBF\r\n\xB3OK\xB3\r\n");
  bool closed = false;
  modal.on(ModalKind::Dialog).withTitle("Formulario").drive([&](QWidget* screen) {
    eval("Leame('a.txt')");
    QApplication::processEvents();
    QWidget* viewer = screen->findChild<QWidget*>(QStringLiteral("textViewer"));
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isWindow());
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(kit::mdiChildren(*frame).empty());
    auto* grid = viewer->findChild<QTableView*>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->model()->index(1, 0).data().toString(), QString::fromUtf16(u"\u250C\u2500\u2500\u2510"));
    QToolButton* close = nullptr;
    for (QToolButton* b : viewer->findChildren<QToolButton*>())
      if (b->toolTip() == "Cerrar Informe") close = b;
    ASSERT_NE(close, nullptr);
    QPointer<QWidget> watch(viewer);
    QTest::mouseClick(close, Qt::LeftButton);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    closed = !watch || !watch->isVisible();
    static_cast<kit::TDialog*>(screen)->End(1);
  });
  kit::TDialog screen(0, 0, 200, 300, "Formulario", nullptr, true);
  kit::TDialog::Activation how;
  screen.Activate(how);
  modal.verify();
  EXPECT_TRUE(closed);
}

// A viewer a report's script opens prints under the report's title after
// the script has ended.
TEST_F(ViewerTest, TheViewersPrintIsNamedAfterTheReportThatOpenedIt) {
  write("a.txt", "\r\nTOTAL\r\n");
  write("FORMS/INFCAJA", "cTitulo := 'Caja diaria'\r\nLeame('a.txt')\r\n");
  eval("EJECUTAR('INFCAJA')");
  QApplication::processEvents();
  auto children = kit::mdiChildren(*frame);
  ASSERT_EQ(children.size(), 1u);
  QToolButton* print = nullptr;
  for (QToolButton* b : children[0]->findChildren<QToolButton*>())
    if (b->toolTip() == "Imprimir Informe") print = b;
  ASSERT_NE(print, nullptr);
  QTest::mouseClick(print, Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_EQ(previews().size(), 1u);
  EXPECT_EQ(previews()[0]->windowTitle(), QString("Caja diaria"));
  EXPECT_EQ(previews()[0]->pdfFileName(), "Caja diaria.pdf");
  closePreviews();
  children[0]->End();
}

TEST_F(ViewerTest, CheckWinInfLooksForTheDeclarantsWindow) {
  auto* child = new kit::TMdiChild(frame, "Informe DATA\\00000001\\ESTACION.001\\ ventas");
  child->Activate();
  EXPECT_TRUE(eval("CheckWinInf()").asLogical());
  child->End();
}

}  // namespace
}  // namespace render::test

namespace render::test {
namespace {

// Lines set closer than their font (the forms' 25/216 inch) and lines at the
// usual 1/6 inch: the accented capitals of one line and the descenders of
// the line above never reach each other, in either face.
TEST_F(LeameTest, AccentsAndDescendersOfNeighbouringLinesNeverMeet) {
  kit::TPrinter printer;
  const Device device = deviceOf(printer);
  const CodeTable codes = CodeTable::fromRows({{"CHR(13)+CHR(10)", "CNT"}, {"CHR(15)", "FNT"},
                                               {"CHR(27)+CHR(51)+CHR(25)", "VSP"}});
  for (const char* face : {kCourierNew, kLucidaConsole}) {
    for (const char* spacing : {"", "\x1b" "3\x19"}) {
      SCOPED_TRACE(std::string(face) + (*spacing ? " at 25/216 inch" : " at 1/6 inch"));
      Renderer r(device);
      r.setFace(face);
      const std::string text = std::string("\x0f") + spacing + "\r\nANGULO gjpqy\r\nEXITO\r\n";
      renderInto(r, StringSource(text), 80, codes);
      std::vector<TextOp> lines;
      for (const Op& op : r.document().pages[0].ops)
        if (const auto* t = std::get_if<TextOp>(&op)) lines.push_back(*t);
      ASSERT_EQ(lines.size(), 2u);
      const TextOp& first = lines[0];
      const QFont font = textFont(printer, first);
      EXPECT_EQ(QFontInfo(font).family(), kit::mapFontFamily(face));
      const QFontMetricsF m(font);
      // In pixels from the top of a line's cell: where its letters start
      // (the accents) and where they end (the descenders).
      const double accents = m.ascent() + m.tightBoundingRect(QString::fromLatin1("\xc1\xc9\xd1\xda")).top();
      const double descenders = m.ascent() + m.tightBoundingRect(QStringLiteral("gjpqy,")).bottom();
      const double step = (lines[1].row - first.row) / (device.heightMm / 10) * device.vertRes;
      EXPECT_LE(descenders + 1, step + accents) << "descenders reach the next line's accents";
    }
  }
}

}  // namespace
}  // namespace render::test
