// The print preview: every document the kit's printer and report objects
// draw in preview mode arrives here (kit::RPREVIEW) and opens a
// TMultiPreview window over its pages.
//
// The window shows one page, or two side by side, zooms with a factor from
// 1 to 9 and scrolls the zoomed page, turns pages by its bar, the keys and
// the mouse wheel, and prints all, the current, the even, the odd or a range
// of pages with a number of copies: graphically (lParmLaser 1) on one of
// the installed printers (the document's, when it is installed here) or
// into a PDF file the user names; or raw (lParmLaser 2), the document's
// own text file copied unchanged to the printer port (host services).
//
// Each preview keeps its document's text file open for its whole life, so
// its raw print reads the file it shows, whatever other previews opened
// since, and the clean-up of print files at start-up leaves it alone.
//
// Module settings: at most SETMAXPRVWND previews open at once (10); MDI mode
// (SETMULTIPREVIEW, .T. until start-up sets .F.) puts the preview inside the
// main window instead of in a top-level window.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/printer.h"
#include "host/file.h"

class QComboBox;
class QLabel;
class QPrinter;
class QScrollBar;
class QToolButton;

namespace xb {
class Runtime;
}

namespace render {

class PageView;

class TMultiPreview : public QWidget {
  Q_OBJECT
 public:
  // RPREVIEW's body: makes the flags it needs, then opens and shows the
  // window. Null when refused (the resource library is missing, too many
  // previews are open: the document's pages are then dropped). A modal
  // document returns only once its preview has closed.
  static TMultiPreview* open(xb::Runtime& rt, std::shared_ptr<kit::PrintDocument> doc);

  ~TMultiPreview() override;

  const kit::PrintDocument& document() const { return *doc_; }
  int nPage() const { return nPage_; }
  int nPages() const { return static_cast<int>(doc_->aMeta.size()); }
  int nZFactor() const { return nZFactor_; }
  bool lZoom() const { return lZoom_; }
  bool lTwoPages() const { return lTwoPages_; }
  QScrollBar* vScroll() const { return vBar_; }
  QScrollBar* hScroll() const { return hBar_; }
  PageView* meta1() const { return meta1_; }
  PageView* meta2() const { return meta2_; }
  QString pageLabel() const;
  // The page origin of the zoomed view, in page pixels.
  QPoint origin() const;

  void NextPage();
  void PrevPage();
  void TopPage();
  void BottomPage();
  void TwoPages();
  void Zoom();
  // The combo's factor; with lTurnOn the zoomed view is turned on.
  void SetFactor(bool lTurnOn = false);
  void VScroll(int nType, bool lPage = false, std::optional<int> nPos = std::nullopt);
  void HScroll(int nType, bool lPage = false, std::optional<int> nPos = std::nullopt);
  void SetOrg1(int nCol, int nRow);
  void SetOrg2(int nCol, int nRow);
  void KeyDown(int key, Qt::KeyboardModifiers mods);
  void CheckMouseWheel(int delta, bool middleButton);
  // The print dialog "PRINT" (modal).
  void PrintPage();

  // The pages a choice of the print dialog prints (1-based): 1 all,
  // 2 current, 3 even, 4 odd, 5 the range first..last.
  std::vector<int> chosenPages(int option, int first, int last) const;
  // Graphic printing of those pages on target: an installed printer, or
  // kPdfChoice for a PDF file the user names; without a target, the
  // document's printer when it is installed here, else a PDF file. False
  // when nothing was printed.
  bool PrintPrv(const std::vector<int>& pages, int copies, const std::string& target = {});
  // The file name the PDF chooser proposes: the document's name.
  std::string pdfFileName() const;
  // The text print file the document was made from.
  std::string textFile() const;
  // Raw printing of the whole text file to the port.
  bool PrintP16();

  // The window the user sees: this one, or the MDI child holding it.
  QWidget* frameWindow() const;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  TMultiPreview(xb::Runtime& rt, std::shared_ptr<kit::PrintDocument> doc, QWidget* parent);
  void BuildBtnBar();
  void BuildMeta();
  void PaintMeta();
  void refreshBar();
  void showPages();
  void setRanges(int max);
  void scroll(Qt::Orientation o, int nType, bool lPage, std::optional<int> nPos);
  void beep();
  void markPrinted();

  xb::Runtime& rt_;
  std::shared_ptr<kit::PrintDocument> doc_;
  host::File text_;  // the document's own text file, for raw printing
  int nPage_ = 1;
  int nZFactor_ = 1;
  bool lTwoPages_ = false;
  bool lZoom_ = false;
  bool counted_ = false;
  QWidget* bar_ = nullptr;
  std::vector<QToolButton*> buttons_;  // top, previous, next, bottom, zoom, two pages, printer, exit
  QComboBox* oFactor_ = nullptr;
  QLabel* oPage_ = nullptr;
  QWidget* area_ = nullptr;
  QScrollBar* vBar_ = nullptr;
  QScrollBar* hBar_ = nullptr;
  PageView* meta1_ = nullptr;
  PageView* meta2_ = nullptr;
  QPointer<QWidget> holder_;  // the MDI child in MDI mode
};

// One page of the document, scaled to the control, or zoomed and scrolled.
class PageView : public QWidget {
  Q_OBJECT
 public:
  PageView(TMultiPreview* preview, QWidget* parent, bool left);
  void setPage(int index);  // 0-based, -1: nothing
  int page() const { return page_; }
  void setZoom(bool on, double factorX, double factorY) {
    zoom_ = on;
    zx_ = factorX;
    zy_ = factorY;
    update();
  }
  void setOrigin(QPoint o) {
    origin_ = o;
    update();
  }
  QPoint origin() const { return origin_; }
  // The rectangle the page occupies in the control.
  QRectF pageRect() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  TMultiPreview* preview_;
  bool left_;
  int page_ = -1;
  bool zoom_ = false;
  double zx_ = 1, zy_ = 1;
  QPoint origin_;
};

// Makes a top-level window belong to a modal screen (a form) while that
// screen is open, or the screen would hold back the window's input; when
// the screen closes the window goes on by itself where it was.
void belongToModalScreen(QWidget* window, QWidget* screen);

// SETMULTIPREVIEW: the MDI mode before the call; sets it when given.
bool setMultiPreview(std::optional<bool> mdi = std::nullopt);
// SETMAXPRVWND: the maximum before the call; sets it when above 0.
int setMaxPreviewWindows(int max = 0);
int openPreviewCount();

// Installs the preview as the kit's RPREVIEW for this runtime and registers
// SETMULTIPREVIEW and SETMAXPRVWND.
void registerPreview(xb::Runtime& rt);

}  // namespace render
