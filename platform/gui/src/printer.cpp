#include "gui/printer.h"

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>

#include "gui/gdi.h"  // mapFontFamily
#include "gui/text.h"

namespace kit {

namespace {

PreviewHook& previewSlot() {
  static PreviewHook h;
  return h;
}
PrintHook& printSlot() {
  static PrintHook h;
  return h;
}
QString& pdfFolder() {
  static QString f;
  return f;
}
QString& lastPdf() {
  static QString f;
  return f;
}

// A name usable as a file name: the document name without path characters.
QString fileNameFor(const std::string& doc) {
  QString n = toQt(doc).trimmed();
  for (QChar& c : n)
    if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
      c = '_';
  return n.isEmpty() ? QStringLiteral("Informe") : n;
}

void toPdfFile(std::shared_ptr<PrintDocument> doc) {
  QString folder = pdfFolder().isEmpty() ? QDir::tempPath() : pdfFolder();
  QString path = QDir(folder).filePath(fileNameFor(doc->cDocument) + ".pdf");
  if (writePdf(*doc, path)) lastPdf() = path;
}

}  // namespace

// --- PrintDocument -------------------------------------------------------------

QSizeF paperMm(int nPaper) {
  switch (nPaper) {
    case DMPAPER_LEGAL:
      return {215.9, 355.6};
    case DMPAPER_A4:
      return {210.0, 297.0};
    default:
      return {215.9, 279.4};  // Letter
  }
}

QSizeF PrintDocument::pageMm() const {
  QSizeF p = paperMm(nPaper);
  return lLandscape ? p.transposed() : p;
}

QSize PrintDocument::pagePixels() const {
  QSizeF mm = pageMm();
  return {static_cast<int>(std::lround(mm.width() / 25.4 * nDpi)),
          static_cast<int>(std::lround(mm.height() / 25.4 * nDpi))};
}

void PrintDocument::playPage(int n, QPainter& p, const QSizeF& target) const {
  if (n < 0 || n >= static_cast<int>(aMeta.size())) return;
  QSize px = pagePixels();
  const QPicture& pic = aMeta[static_cast<size_t>(n)];
  p.save();
  p.scale(target.width() / px.width(), target.height() / px.height());
  // A picture replays scaled by the target's resolution against its own;
  // pages are in printer pixels already, so undo that.
  if (QPaintDevice* dev = p.device(); dev && dev->logicalDpiX() > 0 && dev->logicalDpiY() > 0)
    p.scale(static_cast<double>(pic.logicalDpiX()) / dev->logicalDpiX(),
            static_cast<double>(pic.logicalDpiY()) / dev->logicalDpiY());
  p.drawPicture(0, 0, pic);
  p.restore();
}

// --- hooks ---------------------------------------------------------------------

PreviewHook setPreviewHook(PreviewHook hook) {
  PreviewHook old = std::move(previewSlot());
  previewSlot() = std::move(hook);
  return old;
}

PrintHook setPrintHook(PrintHook hook) {
  PrintHook old = std::move(printSlot());
  printSlot() = std::move(hook);
  return old;
}

void RPREVIEW(std::shared_ptr<PrintDocument> document) {
  if (!document) return;
  if (previewSlot())
    previewSlot()(std::move(document));
  else
    toPdfFile(std::move(document));
}

namespace {
std::string& documentNameSlot() {
  static std::string name;
  return name;
}
}  // namespace

ScopedDocumentName::ScopedDocumentName(std::string name) : previous_(std::move(documentNameSlot())) {
  documentNameSlot() = std::move(name);
}
ScopedDocumentName::~ScopedDocumentName() { documentNameSlot() = std::move(previous_); }
const std::string& currentDocumentName() { return documentNameSlot(); }

void setPdfFolder(const QString& folder) { pdfFolder() = folder; }
QString lastPdfFile() { return lastPdf(); }

bool writePdf(const PrintDocument& doc, const QString& path) {
  if (doc.aMeta.empty()) return false;
  QPdfWriter pdf(path);
  pdf.setResolution(doc.nDpi);
  pdf.setTitle(toQt(doc.cDocument));
  QSizeF mm = paperMm(doc.nPaper);
  pdf.setPageLayout(QPageLayout(QPageSize(mm, QPageSize::Millimeter),
                                doc.lLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                QMarginsF(0, 0, 0, 0)));
  QPainter p;
  if (!p.begin(&pdf)) return false;
  for (int i = 0; i < static_cast<int>(doc.aMeta.size()); ++i) {
    if (i > 0) pdf.newPage();
    doc.playPage(i, p, QSizeF(pdf.width(), pdf.height()));
  }
  return p.end();
}

// --- TPrinter ------------------------------------------------------------------

TPrinter::TPrinter(std::string cDocument, bool lPreview, std::string cModel)
    : doc_(std::make_shared<PrintDocument>()), preview_(lPreview) {
  doc_->cDocument = std::move(cDocument);
  doc_->cModel = std::move(cModel);
  font_ = MakeFont("Courier New", doc_->nDpi / 6);  // 12 points
}

TPrinter::~TPrinter() {
  if (painter_) painter_->end();
}

void TPrinter::SetPortrait() { doc_->lLandscape = false; }
void TPrinter::SetLandscape() { doc_->lLandscape = true; }
void TPrinter::SetPage(int nPaper) { doc_->nPaper = nPaper; }
void TPrinter::SetCopies(int n) { doc_->nCopies = std::max(1, n); }
void TPrinter::SetResolution(int dpi) {
  if (dpi > 0) doc_->nDpi = dpi;
}
void TPrinter::SetPrvModal(bool modal) { doc_->lPrvModal = modal; }

int TPrinter::nHorzRes() const { return doc_->pagePixels().width(); }
int TPrinter::nVertRes() const { return doc_->pagePixels().height(); }
double TPrinter::nHorzSize() const { return doc_->pageMm().width(); }
double TPrinter::nVertSize() const { return doc_->pageMm().height(); }

std::pair<int, int> TPrinter::Cmtr2Pix(double nRow, double nCol) const {
  double perCm = doc_->nDpi / 2.54;
  return {static_cast<int>(std::lround(nRow * perCm)), static_cast<int>(std::lround(nCol * perCm))};
}

std::pair<int, int> TPrinter::Inch2Pix(double nRow, double nCol) const {
  return {static_cast<int>(std::lround(nRow * doc_->nDpi)), static_cast<int>(std::lround(nCol * doc_->nDpi))};
}

bool TPrinter::painting() const { return painter_ != nullptr; }

void TPrinter::StartPage() {
  if (painter_) EndPage();
  page_ = std::make_unique<QPicture>();
  painter_ = std::make_unique<QPainter>(page_.get());
  painter_->setRenderHint(QPainter::Antialiasing, false);
  // White page, as paper is: the preview shows it as it prints.
  QSize px = doc_->pagePixels();
  painter_->fillRect(QRect(QPoint(0, 0), px), Qt::white);
  painter_->setFont(font_);
}

void TPrinter::EndPage() {
  if (!painter_) return;
  painter_->end();
  painter_.reset();
  page_->setBoundingRect(QRect(QPoint(0, 0), doc_->pagePixels()));
  doc_->aMeta.push_back(std::move(*page_));
  page_.reset();
}

void TPrinter::End() {
  EndPage();
  if (doc_->aMeta.empty()) return;
  if (preview_)
    RPREVIEW(doc_);
  else if (printSlot())
    printSlot()(doc_);
  else
    toPdfFile(doc_);
}

void TPrinter::ensurePage() {
  if (!painter_) StartPage();
}

QPainter* TPrinter::painter() {
  ensurePage();
  return painter_.get();
}

QFont TPrinter::MakeFont(const std::string& cFace, int nHeight, int nWidth, bool lBold, bool lItalic,
                         bool lUnderline) const {
  QFont f(mapFontFamily(cFace));
  f.setPixelSize(std::max(1, std::abs(nHeight)));
  f.setBold(lBold);
  f.setItalic(lItalic);
  f.setUnderline(lUnderline);
  f.setKerning(false);
  f.setStyleStrategy(QFont::ForceOutline);
  if (nWidth != 0) {
    // Windows takes the width as the average character width: stretch the
    // face to it.
    double natural = QFontMetricsF(f).averageCharWidth();
    if (natural > 0)
      f.setStretch(std::clamp(static_cast<int>(std::lround(100.0 * std::abs(nWidth) / natural)), 1, 4000));
  }
  return f;
}

void TPrinter::SetFont(const QFont& font) {
  font_ = font;
  if (painter_) painter_->setFont(font_);
}

QPen TPrinter::MakePen(int nWidth, int nStyle, Color nColor) const {
  static const Qt::PenStyle styles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                        Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen};
  QPen pen(toQColor(nColor));
  pen.setWidth(std::max(1, nWidth));
  pen.setStyle(nStyle >= 0 && nStyle < 6 ? styles[nStyle] : Qt::SolidLine);
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

void TPrinter::Say(int nRow, int nCol, const std::string& cText, const QFont* font, int nWidth, Color nClrText,
                   int nPad) {
  ensurePage();
  QPainter& p = *painter_;
  p.save();
  if (font) p.setFont(*font);
  p.setPen(toQColor(nClrText));
  QString text = toQt(cText);
  QFontMetricsF fm(p.font(), page_.get());
  double x = nCol;
  if (nWidth > 0 && nPad != 0) {
    double w = fm.horizontalAdvance(text);
    x = nPad == 1 ? nCol + nWidth - w : nCol + (nWidth - w) / 2;
  }
  // The row is the top of the text cell; Qt draws from the baseline.
  p.drawText(QPointF(x, nRow + fm.ascent()), text);
  p.restore();
}

void TPrinter::CmSay(double nRow, double nCol, const std::string& cText, const QFont* font) {
  auto [r, c] = Cmtr2Pix(nRow, nCol);
  Say(r, c, cText, font);
}

void TPrinter::Line(int nTop, int nLeft, int nBottom, int nRight, const QPen* pen) {
  ensurePage();
  painter_->save();
  painter_->setPen(pen ? *pen : MakePen());
  painter_->drawLine(nLeft, nTop, nRight, nBottom);
  painter_->restore();
}

void TPrinter::Box(int nTop, int nLeft, int nBottom, int nRight, const QPen* pen) {
  ensurePage();
  painter_->save();
  painter_->setPen(pen ? *pen : MakePen());
  painter_->setBrush(Qt::NoBrush);
  painter_->drawRect(QRect(QPoint(nLeft, nTop), QPoint(nRight, nBottom)).normalized());
  painter_->restore();
}

void TPrinter::SayBitmap(int nRow, int nCol, const QString& file, int nWidth, int nHeight) {
  QImage img(file);
  if (img.isNull()) return;  // a missing picture prints nothing, as a missing file on paper
  ensurePage();
  QRect target(nCol, nRow, nWidth > 0 ? nWidth : img.width(), nHeight > 0 ? nHeight : img.height());
  painter_->drawImage(target, img);
}

int TPrinter::GetTextHeight(const std::string&, const QFont* font) const {
  QFontMetricsF fm(font ? *font : font_);
  return static_cast<int>(std::lround(fm.height()));
}

int TPrinter::GetTextWidth(const std::string& cText, const QFont* font) const {
  QFontMetricsF fm(font ? *font : font_);
  return static_cast<int>(std::lround(fm.horizontalAdvance(toQt(cText))));
}

}  // namespace kit
