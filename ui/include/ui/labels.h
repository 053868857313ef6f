// The program's two drawn labels.
//
// TRSay: the kit's label drawn raised (a light copy one pixel up-left, a dark
// copy one pixel down-right, the text on top) or shaded (a dark copy two
// pixels down-right), on no background of its own. Each write is one line at
// the label's top left, not clipped to the label: the label grows to hold
// what it writes.
//
// TSSay: a multi-line label with Windows text-alignment bits, picture
// formatting, optional 3-D frames, a transparent mode and a mouse-over
// colour, hand cursor and click action (the web links of the information
// screens). One TSSay at a time is "under the mouse": moving onto another
// label, or off the label, turns the previous one back to its text colour
// before the new one takes its over colour.
//
// The sizing and placing rules of TSSay are plain functions (ssayBounds,
// ssayLayout) so they are tested as numbers.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/colors.h"
#include "gui/control.h"
#include "gui/controls.h"
#include "gui/gdi.h"
#include "gui/value.h"

class QPainter;

namespace kit {
class TDialog;
}

namespace ui {

// --- TRSay --------------------------------------------------------------------

// How a TRSay is drawn.
struct TRSayStyle {
  std::string cPicture;
  std::optional<kit::TFont> oFont;
  std::optional<kit::Color> nClrText;  // unset: black
  std::optional<kit::Color> nClrBack;  // kept for the kit; never painted
  bool lShaded = false;
  bool lRaised = false;  // wins over lShaded
};

class TRSay : public kit::TSay {
  Q_OBJECT
 public:
  using Style = TRSayStyle;
  // At a pixel rectangle of parent.
  TRSay(QWidget* parent, int nTop, int nLeft, int nWidth, int nHeight, std::function<kit::Value()> bText,
        Style style = {});
  // On item nId of a template dialog; without a block it shows the item's text.
  TRSay(kit::TDialog* dialog, int nId, std::function<kit::Value()> bText = {}, Style style = {});
  ~TRSay() override;

  bool lRaised = false;
  bool lShaded = false;
  // The hollow brush the label paints with (the parent shows through).
  const kit::TBrush& oBrush() const { return brush_; }

  void Refresh() override;
  void SetText(const std::string& cp1252) override;
  void SetFont(const kit::TFont& font) override;
  void Paint(QPainter& painter);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void setup(const Style& style);
  void fit();
  kit::TBrush brush_;
};

// --- TSSay: rules -------------------------------------------------------------

// Windows text-alignment bits.
inline constexpr int TA_RIGHT = 2;
inline constexpr int TA_CENTER = 6;
inline constexpr int TA_BOTTOM = 8;

// The alignment bits of the flags: 8 when bottom-aligned, plus 6 when
// centred, else 2 when right-aligned.
int ssayAlignBits(bool lCentered, bool lRight, bool lBottom);

// Bounds of a label made in code. Without pixel coordinates nRow and nCol
// are text rows and columns of the font (15 and 6 pixels without one; sizes
// taken as their absolute values): top = row * height + 2, left = col *
// width. A width or height below 0 takes its default: the font's height, and
// the font's width times the caption's length, less 4.
struct SSayBounds {
  int nTop = 0, nLeft = 0, nBottom = 0, nRight = 0;
  int width() const { return nRight - nLeft + 1; }
  int height() const { return nBottom - nTop + 1; }
};
SSayBounds ssayBounds(int nRow, int nCol, bool lPixel, int nFontWidth, int nFontHeight, int nCaptionLen,
                      int nWidth = -1, int nHeight = -1);

// Where the first line is written and the text area, from the alignment bits,
// the frame styles and the client size.
struct SSayLayout {
  bool centered = false, right = false, bottom = false;
  int nSTop = 0, nSLeft = 0;
  int rectTop = 0, rectLeft = 0, rectBottom = 0, rectRight = 0;  // aRect
};
SSayLayout ssayLayout(int nAlign, bool lShaded, bool lBox, int nClientWidth, int nClientHeight);

// The caption's lines (split at CR LF or LF), trailing blanks removed.
std::vector<std::string> ssayLines(const std::string& caption);

// --- TSSay ----------------------------------------------------------------------

class TSSay;

// How a TSSay is made.
struct TSSayOptions {
  std::string cPicture;
  std::optional<kit::TFont> oFont;
  std::string cCursor;                  // "" : the kit's hand
  std::function<void(TSSay&)> bAction;  // left button released on it
  bool lCentered = false, lRight = false, lBottom = false;
  bool lBorder = false;
  bool lPixel = false;
  std::optional<kit::Color> nClrText;  // unset: the parent's text colour
  std::optional<kit::Color> nClrBack;  // unset: the parent's pane colour
  kit::Color nClrOver = kit::GetSysColor(kit::COLOR_ACTIVECAPTION);
  int nWidth = -1, nHeight = -1;  // below 0: the defaults
  bool lDesign = false;           // draggable
  bool lUpdate = false;
  bool lShaded = false, lBox = false, lRaised = false;
  bool lTransparent = false;
  std::function<void(TSSay&)> bMOver;  // the mouse came onto it
  bool lLight = false;
};

class TSSay : public kit::TControl {
  Q_OBJECT
 public:
  using Options = TSSayOptions;
  // Made in code at text row and column (pixels with lPixel).
  TSSay(QWidget* parent, int nRow, int nCol, std::function<kit::Value()> bText, Options options = {});
  // On item nId of a template dialog (never draggable).
  TSSay(kit::TDialog* dialog, int nId, std::function<kit::Value()> bText, Options options = {});
  ~TSSay() override;

  // Fields, as the label keeps them.
  bool l3D = false;
  std::string cPicture;
  std::vector<std::string> aCaption;
  std::function<kit::Value()> bGet;
  bool lTransparent = false;
  bool lLight = false;
  bool lShaded = false, lBox = false, lRaised = false;
  bool lOver = false;
  kit::Color nClrOver = 0;
  std::function<void(TSSay&)> bAction;
  std::function<void(TSSay&)> bMOver, bNonMOver;
  bool lDrawBox = false;
  bool lDrag = false;
  int nSTop = 0, nSLeft = 0;
  int aRect[4] = {0, 0, 0, 0};  // top, left, bottom, right
  int nTxtWidth = 0, nTxtHeight = 0;
  int nAlign = 0;
  std::optional<kit::Color> nClrLight;
  // Shown in the main window's message bar while the mouse is over the label.
  std::string cMsg;

  // The label under the mouse now, if any.
  static TSSay* underMouse();

  void Default();
  void SetText(const std::string& cp1252) override;
  // Shows the value formatted by the picture (converted to text without one).
  void SetValue(const kit::Value& v);
  std::string GetText() const override { return caption_; }
  void VarPut(const kit::Value& v);
  void Refresh() override;
  void DrawBox(QPainter& painter, bool lOverNow);

  void Paint(QPainter& painter) override;
  void MouseMove(int nRow, int nCol, int nFlags) override;
  void LButtonDown(int nRow, int nCol, int nFlags) override;
  void LButtonUp(int nRow, int nCol, int nFlags) override;
  // The mouse has left the label.
  void NcMouseMove();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  void setup(const Options& o);
  kit::Color parentText() const;
  kit::Color parentPane() const;
  std::string format(const kit::Value& v) const;

  std::string caption_;
  kit::TCursor cursor_;
  QPoint dragFrom_;
  bool dragging_ = false;
  bool border_ = false;
};

}  // namespace ui
