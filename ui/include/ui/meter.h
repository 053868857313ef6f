// TVMeter, the program's progress bar: a value between 0 and a total shown as
// a colour-gradient bar with a centred caption (an optional text and the
// percentage), horizontal or vertical.
//
// The filled part is shown by clipping the painting to it, never by resizing
// the window, so every repaint (an expose, a Set) draws the value the bar
// holds now. Set repaints only when the whole percentage changes, so a loop
// may call it for every item.
//
// Horizontal: the empty part is a gradient of the button shadow to the button
// highlight colour with a black caption; the filled part, from the left edge,
// is a gradient of nClrBar1 to nClrBar2 with the caption in white.
// Vertical: the filled part grows from the bottom in the bar colours, caption
// white; the empty part above it in the system colours, caption black.
// Gradients run across the bar (top to bottom on a horizontal bar, left to
// right on a vertical one); gradientColors() gives the colour of each line.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "gui/colors.h"
#include "gui/control.h"
#include "gui/gdi.h"
#include "gui/value.h"
#include "xb/value.h"

namespace kit {
class TDialog;
}

namespace ui {

// Gradient kinds: 2 mirrored (both edges the first colour, the middle the
// second); any other value plain (first colour to second).
inline constexpr int kGradientMirrored = 2;

// The colour of each of `lines` lines painted from `from` towards `to`. Each
// component moves per line by |to - from| / span, span being `lines` (half of
// it for the mirrored kind); after each step the component is cut to a whole
// number and kept within 0..255. For the mirrored kind line i and line
// lines-1-i share a colour.
std::vector<kit::Color> gradientColors(kit::Color from, kit::Color to, int kind, int lines);

// What New and ReDefine take besides position, size and value.
struct MeterOptions {
  double nTotal = 10;
  std::optional<kit::TFont> oFont;  // else the parent's font
  std::string cText = " ";          // caption before the percentage
  bool lNoPercentage = false;
  std::optional<kit::Color> nClrPane;  // New: the parent's; ReDefine: black
  std::optional<kit::Color> nClrText;
  kit::Color nClrBar1 = kit::nRGB(0, 0, 128);
  kit::Color nClrBar2 = kit::nRGB(0, 255, 255);
  int nTipo = kGradientMirrored;
  bool lVertical = false;
  bool lDesign = false;  // New only: tab stop, clip siblings

  // ReDefine's defaults: black pane and text, plain gradient.
  static MeterOptions forReDefine();
};

class TVMeter : public kit::TControl {
  Q_OBJECT
 public:
  // nRow/nCol in pixels when lPixel, else rows of 14 and columns of 8 pixels.
  // bValue gives the value (a callback giving 1 when none is given).
  static TVMeter* New(QWidget* parent, int nRow, int nCol, kit::Binding bValue = {}, int nWidth = 300, int nHeight = 20,
                      bool lPixel = false, MeterOptions options = {});
  // Takes the place of item nId of a dialog template.
  static TVMeter* ReDefine(kit::TDialog* dialog, int nId, kit::Binding bValue = {},
                           MeterOptions options = MeterOptions::forReDefine());

  // A value from the callback (0 when it gives none); the font when none.
  void Default();
  // Shows a new value: nValue defaults to the callback's value and is kept
  // within 0..nTotal. Repaints only when the whole percentage changed.
  void Set(std::optional<double> nValue = std::nullopt);
  void SetTotal(double nTotal);
  // The bar's work is over: it leaves the window and takes no more values.
  void End();
  void Paint(QPainter& painter) override;
  void Display() override;

  double nTotal() const { return total_; }
  double nValue() const { return value_; }
  // The percentage last painted by Set (0 at start).
  double nPerAnt() const { return perAnt_; }
  const std::string& cText() const { return text_; }
  void SetCaptionText(const std::string& cp1252);
  bool lPercentage() const { return percentage_; }
  bool lVertical() const { return vertical_; }
  int nTipo() const { return tipo_; }
  kit::Color nClrBar1() const { return bar1_; }
  kit::Color nClrBar2() const { return bar2_; }
  kit::Color nClrBText() const { return barText_; }
  void SetBarColors(kit::Color from, kit::Color to);

  // The caption as drawn: cText and a blank when cText is not empty, then
  // the rounded percentage and "%" when lPercentage; trimmed.
  std::string caption() const;
  // Pixels of the filled part along the bar for the current value: width
  // from the left (horizontal) or height from the bottom (vertical).
  int filledExtent() const;

  kit::Binding bSetGet;

 private:
  TVMeter(QWidget* parent, int nTop, int nLeft, int nWidth, int nHeight, kit::Binding bValue,
          const MeterOptions& options);
  TVMeter(kit::TDialog* dialog, int nId, kit::Binding bValue, const MeterOptions& options);
  void setup(const MeterOptions& options);
  double percent() const;
  void paintGradient(QPainter& p, const QRect& r, kit::Color from, kit::Color to) const;
  void paintCaption(QPainter& p, kit::Color color) const;

  double total_ = 10;
  double value_ = 0;
  double perAnt_ = 0;
  kit::Color bar1_ = kit::nRGB(0, 0, 128);
  kit::Color bar2_ = kit::nRGB(0, 255, 255);
  kit::Color barText_ = kit::nRGB(255, 255, 255);
  int tipo_ = kGradientMirrored;
  std::string text_ = " ";
  bool percentage_ = true;
  bool vertical_ = false;
  bool ended_ = false;

  friend class MeterObject;
};

// The xBase object of a bar: Set, SetTotal, nTotal, End, Display, cText ...;
// other messages go to the kit's object of the control.
xb::Value meterObject(TVMeter* meter);

}  // namespace ui
