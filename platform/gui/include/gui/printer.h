// TPrinter: a printer device whose pages are vector pages (QPicture).
//
// Coordinates are printer pixels of the device's page (nHorzRes x nVertRes at
// nLogPixelX/Y dots per inch); a text said at (row, col) has the top-left of
// its cell there, as on a Windows printer DC. A document ends in the print
// preview: End hands it to RPREVIEW, whose body the preview module installs
// with setPreviewHook. Until one is installed the document is written as a
// PDF file, so that pages can still be looked at.
#pragma once

#include <QFont>
#include <QPen>
#include <QPicture>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/colors.h"

class QPainter;
class QPagedPaintDevice;

namespace kit {

// Windows paper numbers the program uses.
enum PaperSize : int { DMPAPER_LETTER = 1, DMPAPER_LEGAL = 5, DMPAPER_A4 = 9 };

// A drawn document: what the device keeps and the preview shows and prints.
struct PrintDocument {
  std::string cDocument;  // name: the preview's title and the PDF's proposed name
  std::string cTextFile;  // the text print file it was made from (raw printing); "": cDocument
  std::string cModel;     // printer name, driver and port for the print dialog
  std::string cDriver;
  std::string cPort;
  int nCopies = 1;
  bool lPrvModal = false;  // the preview is modal only when the device asks
  int nPaper = DMPAPER_LETTER;
  bool lLandscape = false;
  int nDpi = 300;
  std::vector<QPicture> aMeta;  // one vector page per page

  QSize pagePixels() const;  // width x height of a page in printer pixels
  QSizeF pageMm() const;     // width x height in millimetres
  // Plays page n (0-based) onto a painter whose device is `target` pixels,
  // scaled to fill it.
  void playPage(int n, QPainter& p, const QSizeF& target) const;
};

// Paper size in millimetres, portrait.
QSizeF paperMm(int nPaper);

// The name of what a screen prints, while it prints it (a form: its title
// and its declarant). A document made from a print file without a name of
// its own takes it, so its preview and its PDF are named after what was
// printed rather than after the temporary file. Scopes nest.
class ScopedDocumentName {
 public:
  explicit ScopedDocumentName(std::string name);
  ~ScopedDocumentName();
  ScopedDocumentName(const ScopedDocumentName&) = delete;
  ScopedDocumentName& operator=(const ScopedDocumentName&) = delete;

 private:
  std::string previous_;
};
// The name of the innermost scope; "" when none.
const std::string& currentDocumentName();

// The preview entry. The preview module installs its body; it receives the
// document of a device drawn in preview mode. Returns the previous hook.
using PreviewHook = std::function<void(std::shared_ptr<PrintDocument>)>;
PreviewHook setPreviewHook(PreviewHook hook);
void RPREVIEW(std::shared_ptr<PrintDocument> document);

// Without a preview, RPREVIEW writes <folder>/<document name>.pdf; the folder
// is the temporary folder unless set here. The last file written is kept for
// whoever wants to show it.
void setPdfFolder(const QString& folder);
QString lastPdfFile();
bool writePdf(const PrintDocument& doc, const QString& path);

class TPrinter {
 public:
  // lPreview: End hands the pages to RPREVIEW; otherwise they are printed
  // by the print hook (the preview module's printing) or written as PDF.
  explicit TPrinter(std::string cDocument = "", bool lPreview = true, std::string cModel = "");
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // The device. Orientation and paper apply to pages started afterwards.
  void SetPortrait();
  void SetLandscape();
  void SetPage(int nPaper);
  void SetCopies(int n);
  void SetResolution(int dpi);
  void SetPrvModal(bool modal);
  bool lLandscape() const { return doc_->lLandscape; }
  int nHorzRes() const;      // page width in pixels
  int nVertRes() const;      // page height in pixels
  double nHorzSize() const;  // page width in mm
  double nVertSize() const;  // page height in mm
  int nLogPixelX() const { return doc_->nDpi; }
  int nLogPixelY() const { return doc_->nDpi; }
  // Centimetres from the page's top-left corner to pixels: {row, col}.
  std::pair<int, int> Cmtr2Pix(double nRow, double nCol) const;
  std::pair<int, int> Inch2Pix(double nRow, double nCol) const;

  // Pages.
  void StartPage();
  void EndPage();
  int nPage() const { return static_cast<int>(doc_->aMeta.size()) + (painting() ? 1 : 0); }
  bool painting() const;
  // Ends an open page and hands the document on (see the class comment).
  // Nothing happens for a document without pages.
  void End();
  std::shared_ptr<PrintDocument> document() const { return doc_; }

  // Fonts for this device: face names as the program writes them, height and
  // width in printer pixels (0 width: the face's own), as Windows makes them.
  QFont MakeFont(const std::string& cFace, int nHeight, int nWidth = 0, bool lBold = false, bool lItalic = false,
                 bool lUnderline = false) const;
  void SetFont(const QFont& font);
  const QFont& font() const { return font_; }
  QPen MakePen(int nWidth = 1, int nStyle = 0, Color nColor = 0) const;

  // Drawing on the current page (a page is started when none is open).
  // nPad: 0 left from nCol, 1 right-aligned ending at nCol + nWidth, 2 centred in nWidth.
  void Say(int nRow, int nCol, const std::string& cText, const QFont* font = nullptr, int nWidth = 0,
           Color nClrText = 0, int nPad = 0);
  void CmSay(double nRow, double nCol, const std::string& cText, const QFont* font = nullptr);
  void Line(int nTop, int nLeft, int nBottom, int nRight, const QPen* pen = nullptr);
  void Box(int nTop, int nLeft, int nBottom, int nRight, const QPen* pen = nullptr);
  void SayBitmap(int nRow, int nCol, const QString& file, int nWidth, int nHeight);
  int GetTextHeight(const std::string& cText, const QFont* font = nullptr) const;
  int GetTextWidth(const std::string& cText, const QFont* font = nullptr) const;
  QPainter* painter();  // the open page's painter, for drawing of one's own

  bool lPreview() const { return preview_; }

 private:
  void ensurePage();

  std::shared_ptr<PrintDocument> doc_;
  bool preview_;
  QFont font_;
  std::unique_ptr<QPicture> page_;
  std::unique_ptr<QPainter> painter_;
};

// How a document not meant for the preview is printed; the preview module
// installs its printing here. Without it the document goes to a PDF file.
using PrintHook = std::function<void(std::shared_ptr<PrintDocument>)>;
PrintHook setPrintHook(PrintHook hook);

}  // namespace kit
