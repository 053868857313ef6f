/*
 * Checks the printing layer by recording what each page draws. A custom paint device reports a
 * chosen page size and dpi, and its engine maps every text, line, rectangle, path and polygon
 * through the current transform into page pixels. replay plays one page of a PrintDocument into
 * that device. The fixture points PDF output at a fresh scratch folder and clears the preview hook
 * afterwards. Most tests capture the finished document through the preview hook and check page
 * size, placement, font width, pagination and line wrapping. One test sets no hook and reads the
 * PDF written instead.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPaintDevice>
#include <QPainter>
#include <QTextItem>
#include <QUuid>

#include "gui/printer.h"
#include "gui/report.h"
#include "gui_test.h"

namespace kit {
namespace {

// What a page draws, in page pixels.
struct Recorded {
  struct Text {
    QPointF at;
    QString text;
    QFont font;
  };
  std::vector<Text> texts;
  std::vector<QLineF> lines;
  std::vector<QRectF> rects;

  // Returns the first text exactly equal to s, or null; tests use the null to prove a text is
  // absent from a page.
  const Text* find(const QString& s) const {
    for (const auto& t : texts)
      if (t.text == s) return &t;
    return nullptr;
  }
};

// Replays pages into a paint engine that writes down what is drawn.
class RecordingEngine final : public QPaintEngine, public Recorded {
 public:
  // Claiming every feature lets QPainter pass transforms and shapes straight to this engine
  // instead of emulating them, which is why updateState has to track the transform.
  RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  // Only the transform is kept; the font is taken from each text item instead.
  void updateState(const QPaintEngineState& s) override {
    if (s.state() & QPaintEngine::DirtyTransform) transform_ = s.transform();
  }
  // The point given here is the text's baseline origin, so tests compare it with row plus ascent.
  void drawTextItem(const QPointF& p, const QTextItem& ti) override {
    texts.push_back({transform_.map(p), ti.text(), ti.font()});
  }
  void drawLines(const QLineF* l, int n) override {
    for (int i = 0; i < n; ++i) lines.push_back(transform_.map(l[i]));
  }
  void drawLines(const QLine* l, int n) override {
    for (int i = 0; i < n; ++i) lines.push_back(transform_.map(QLineF(l[i])));
  }
  void drawRects(const QRectF* r, int n) override {
    for (int i = 0; i < n; ++i) rects.push_back(transform_.mapRect(r[i]));
  }
  void drawRects(const QRect* r, int n) override {
    for (int i = 0; i < n; ++i) rects.push_back(transform_.mapRect(QRectF(r[i])));
  }
  // A two-element path is recorded as a line, and any other path by its bounding box, so boxes
  // drawn as outlines can still be matched.
  void drawPath(const QPainterPath& path) override {
    QPainterPath mapped = transform_.map(path);
    if (mapped.elementCount() == 2)
      lines.emplace_back(mapped.elementAt(0), mapped.elementAt(1));
    else
      rects.push_back(mapped.boundingRect());
  }
  // Images are not recorded.
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawPolygon(const QPointF* pts, int n, PolygonDrawMode) override {
    rects.push_back(transform_.map(QPolygonF(QList<QPointF>(pts, pts + n))).boundingRect());
  }
  Type type() const override { return QPaintEngine::User; }

 private:
  QTransform transform_;
};

// Reports the given page size and dpi, so fonts and metrics resolve exactly as they would on the
// printer page.
class RecordingDevice final : public QPaintDevice {
 public:
  explicit RecordingDevice(QSize size, int dpi) : size_(size), dpi_(dpi) {}
  QPaintEngine* paintEngine() const override { return &engine; }
  // paintEngine is const but must return a writable engine, hence mutable.
  mutable RecordingEngine engine;

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
        return size_.width();
      case PdmHeight:
        return size_.height();
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return dpi_;
      case PdmDepth:
        return 32;
      case PdmNumColors:
        return 1 << 24;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        // The scaled ratio is the device pixel ratio of 1 times Qt's fixed scale.
        return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
      default:
        return 0;
    }
  }

 private:
  QSize size_;
  int dpi_;
};

// Everything drawn on page n, in the page's own pixels.
Recorded replay(const PrintDocument& doc, int n) {
  // One page at the document's own dpi, so coordinates come out in page pixels.
  RecordingDevice dev(doc.pagePixels(), doc.nDpi);
  {
    QPainter p(&dev);
    doc.playPage(n, p, QSizeF(doc.pagePixels()));
  }
  // Copies only the Recorded part of the engine.
  return static_cast<const Recorded&>(dev.engine);
}

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensureApplication();
    // A unique folder per run keeps PDFs from different runs apart.
    scratch = QDir(QDir::tempPath()).filePath("gui_grid_printer_" + QUuid::createUuid().toString(QUuid::Id128));
    QDir().mkpath(scratch);
    setPdfFolder(scratch);
  }
  void TearDown() override {
    // Clears the hook so later tests do not write through a lambda that captured this test's
    // locals.
    setPreviewHook({});
    setPdfFolder({});
    QDir(scratch).removeRecursively();
  }
  QString scratch;
};

TEST_F(PrinterTest, PagesHoldTextLinesAndBoxesWherePlaced) {
  std::shared_ptr<PrintDocument> got;
  // The hook receives the finished document instead of a preview being shown.
  setPreviewHook([&](std::shared_ptr<PrintDocument> d) { got = std::move(d); });

  TPrinter prn("Listado");
  // Letter is 8.5 by 11 inches, and 8.5 × 300 = 2550, 11 × 300 = 3300.
  EXPECT_EQ(prn.nHorzRes(), 2550);  // Letter at 300 dpi
  EXPECT_EQ(prn.nVertRes(), 3300);
  QFont f = prn.MakeFont("Courier New", 50);
  prn.StartPage();
  // Say takes row then column; the text is checked at x 200, y 100.
  prn.Say(100, 200, "Hola", &f);
  // 2.54 cm is one inch, which is 300 pixels at 300 dpi, so the text's x is 300.
  prn.CmSay(2.54, 2.54, "Una pulgada", &f);
  // Right-aligned in a width of 1000 from column 200, so the text's right end lands at 1200.
  prn.Say(400, 200, "Derecha", &f, 1000, 0, 1);
  // Line and Box take top, left, bottom, right; this is the horizontal line at y 500 from x 100 to
  // 900.
  prn.Line(500, 100, 500, 900);
  prn.Box(600, 100, 700, 400);
  prn.EndPage();
  prn.StartPage();
  prn.Say(10, 10, "Segunda", &f);
  // End closes the open second page without an EndPage call, giving two pages.
  prn.End();

  ASSERT_TRUE(got);
  EXPECT_EQ(got->cDocument, "Listado");
  ASSERT_EQ(got->aMeta.size(), 2u);

  QFontMetricsF fm(f);
  Recorded page1 = replay(*got, 0);
  const auto* hola = page1.find("Hola");
  ASSERT_NE(hola, nullptr);
  EXPECT_NEAR(hola->at.x(), 200, 1);
  EXPECT_NEAR(hola->at.y(), 100 + fm.ascent(), 1) << "the row is the top of the text, not its baseline";
  EXPECT_EQ(hola->font.pixelSize(), 50);
  const auto* inch = page1.find("Una pulgada");
  ASSERT_NE(inch, nullptr);
  EXPECT_NEAR(inch->at.x(), 300, 1);
  const auto* right = page1.find("Derecha");
  ASSERT_NE(right, nullptr);
  EXPECT_NEAR(right->at.x() + fm.horizontalAdvance("Derecha"), 1200, 2);
  // Lines and boxes may reach the engine as lines, rectangles or outlines.
  auto near = [](const QRectF& a, const QRectF& b) {
    return std::abs(a.left() - b.left()) <= 1.5 && std::abs(a.right() - b.right()) <= 1.5 &&
           std::abs(a.top() - b.top()) <= 1.5 && std::abs(a.bottom() - b.bottom()) <= 1.5;
  };
  auto drawn = [&](const QRectF& want) {
    for (const auto& l : page1.lines)
      if (near(QRectF(l.p1(), l.p2()).normalized(), want)) return true;
    for (const auto& r : page1.rects)
      if (near(r, want)) return true;
    return false;
  };
  EXPECT_TRUE(drawn(QRectF(QPointF(100, 500), QPointF(900, 500))));
  EXPECT_TRUE(drawn(QRectF(QPointF(100, 600), QPointF(400, 700))));
  EXPECT_EQ(page1.find("Segunda"), nullptr);
  EXPECT_NE(replay(*got, 1).find("Segunda"), nullptr);
}

TEST_F(PrinterTest, LandscapeLegalAndFontWidthFollowTheDevice) {
  TPrinter prn("Ancho");
  prn.SetLandscape();
  prn.SetPage(DMPAPER_LEGAL);
  // Legal landscape is 14 by 8.5 inches: 14 × 300 = 4200 and 8.5 × 300 = 2550; 355.6 mm is 14
  // inches.
  EXPECT_EQ(prn.nHorzRes(), 4200);
  EXPECT_EQ(prn.nVertRes(), 2550);
  EXPECT_NEAR(prn.nHorzSize(), 355.6, 0.01);
  // Returns row then column: 1 cm is 118.11 px at 300 dpi, giving 118, and 2 cm is 236.22, giving
  // 236.
  auto [row, col] = prn.Cmtr2Pix(1.0, 2.0);
  EXPECT_EQ(row, 118);
  EXPECT_EQ(col, 236);
  // A width of 160 characters across the page: the font is stretched to it.
  int width = prn.nHorzRes() / 160;
  QFont f = prn.MakeFont("COURIER NEW", prn.nVertRes() / 62, width);
  // 160 × 26 = 4160, with 3% allowed either way.
  EXPECT_NEAR(QFontMetricsF(f).horizontalAdvance(QString(160, 'X')), 160.0 * width, 160.0 * width * 0.03);
}

TEST_F(PrinterTest, WithoutAPreviewTheDocumentBecomesAPdf) {
  TPrinter empty("Nada");
  // A printer with no pages writes no file.
  empty.End();  // no pages, nothing written
  EXPECT_FALSE(QFile::exists(QDir(scratch).filePath("Nada.pdf")));

  // The colon in the name becomes an underscore in the file name; the Say before StartPage still
  // makes a page, so two pages result.
  TPrinter prn("Informe: ventas");
  prn.Say(100, 100, "Total");
  prn.StartPage();
  prn.Say(100, 100, "Fin");
  prn.End();
  QString path = QDir(scratch).filePath("Informe_ ventas.pdf");
  ASSERT_EQ(lastPdfFile(), path);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray pdf = f.readAll();
  EXPECT_TRUE(pdf.startsWith("%PDF"));
  // One page object per page: two.
  EXPECT_EQ(pdf.count("/Type /Page\n"), 2);
}

TEST_F(PrinterTest, ReportPaginatesBodyLinesUnderHeadersAndFooter) {
  std::shared_ptr<PrintDocument> got;
  setPreviewHook([&](std::shared_ptr<PrintDocument> d) { got = std::move(d); });

  std::vector<std::string> body;
  for (int i = 1; i <= 150; ++i) body.push_back("Linea " + std::to_string(i));
  size_t at = 0;
  std::vector<int> pagesSeen;

  TReport rep("Registro de Errores");
  rep.aTitle = {"ERROR DEL PROGRAMA C:\\DRN"};
  rep.aHeader = {"Fecha :14-12-2026", "Hora :16:00:00"};
  // The page number is right-aligned in three places, so page 7 gets two blanks; arg(p + 1, 3)
  // below pads the same way.
  rep.bFooter = [](int n) {
    std::string s = std::to_string(n);
    return "P\xE1gina " + std::string(3 - s.size(), ' ') + s;
  };
  rep.SetFont("Times New Roman", 10);
  rep.AddColumn(
      "Descripci\xF3n del error", [&] { return body[at]; }, 65);
  rep.bWhile = [&] { return at < body.size(); };
  rep.bSkip = [&] { ++at; };
  // Called once per page; exactly one top-level window, a label naming that page, may be visible.
  rep.bProgress = [&](int n) {
    pagesSeen.push_back(n);
    QStringList open = test::visibleTopLevels();
    EXPECT_EQ(open.size(), 1);
    bool shown = false;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* l = qobject_cast<QLabel*>(w); l && l->isVisible())
        shown = l->text() == QString::fromLatin1("P\xE1gina %1").arg(n);
    EXPECT_TRUE(shown) << "no progress window for page " << n;
  };
  rep.Activate();
  // The progress window must be gone once the report finishes.
  EXPECT_TRUE(test::visibleTopLevels().isEmpty()) << "the progress window is left open";

  ASSERT_TRUE(got);
  ASSERT_GE(got->aMeta.size(), 2u);
  EXPECT_EQ(pagesSeen.size(), got->aMeta.size());
  // Every line printed once, in order, each page under its headings and above its footer.
  int next = 1;
  for (int p = 0; p < static_cast<int>(got->aMeta.size()); ++p) {
    Recorded page = replay(*got, p);
    const auto* heading = page.find(QString::fromLatin1("Descripci\xF3n del error"));
    const auto* footer = page.find(QString::fromLatin1("P\xE1gina %1").arg(p + 1, 3));
    const auto* title = page.find("ERROR DEL PROGRAMA C:\\DRN");
    ASSERT_TRUE(heading && footer && title) << "page " << p + 1;
    for (const auto& t : page.texts) {
      if (!t.text.startsWith("Linea ")) continue;
      EXPECT_EQ(t.text, QString("Linea %1").arg(next)) << "page " << p + 1;
      ++next;
      EXPECT_GT(t.at.y(), heading->at.y());
      EXPECT_LT(t.at.y(), footer->at.y());
    }
    // Header lines end at the right margin.
    const auto* date = page.find("Fecha :14-12-2026");
    ASSERT_NE(date, nullptr);
    // 2550 − 75 = 2475, a margin of a quarter inch at 300 dpi.
    EXPECT_NEAR(date->at.x() + QFontMetricsF(date->font).horizontalAdvance(date->text), 2550 - 75, 2);
  }
  // All 150 lines printed in order leave next at 151.
  EXPECT_EQ(next, 151);
}

TEST(ReportWrap, BreaksAtBlanksWithinTheWidth) {
  // "uno dos" is 7 characters and fits in 8; a word longer than the width is cut at the width;
  // each CRLF ends a line, so a blank line is kept.
  EXPECT_EQ(TReport::Wrap("uno dos tres cuatro", 8), (std::vector<std::string>{"uno dos", "tres", "cuatro"}));
  EXPECT_EQ(TReport::Wrap("abcdefghij", 4), (std::vector<std::string>{"abcd", "efgh", "ij"}));
  EXPECT_EQ(TReport::Wrap("a\r\n\r\nb", 4), (std::vector<std::string>{"a", "", "b"}));
}

}  // namespace
}  // namespace kit
