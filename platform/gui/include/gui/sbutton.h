// The drawn button, label and frame lines that the program uses on most
// screens: TSButton (bitmaps for normal, mouse-over and disabled looks,
// colour blocks that read lMouseOver), TSTSay and TSLines.
#pragma once

#include <functional>
#include <string>

#include "gui/control.h"
#include "gui/gdi.h"
#include "gui/value.h"

namespace kit {

class TSButton : public TControl {
  Q_OBJECT
 public:
  struct Look {
    std::string cBmpNormal, cBmpOver, cBmpDisabled;  // resource names or files
    bool lRoundRect = false;                         // the kit's "ROUNDRECT" shape
    bool lBorder = true;
    bool lTransparent = false;  // no pane of its own
  };
  TSButton(QWidget* parent, int nTop, int nLeft, int nWidth, int nHeight, const std::string& cCaption, Look look,
           std::function<void()> bAction);
  TSButton(TDialog* dialog, int nId, const std::string& cCaption, Look look, std::function<void()> bAction);

  bool lMouseOver() const { return over_; }
  void SetText(const std::string& cp1252) override;
  std::string GetText() const override { return caption_; }
  void SetBitmaps(const std::string& normal, const std::string& over = {}, const std::string& disabled = {});
  // Colours asked at each paint (they usually read lMouseOver).
  std::function<Color(const TSButton&)> bClrText;
  std::function<Color(const TSButton&)> bClrPane;
  std::function<void()> bAction;
  void Click();  // as the user's click
  // Where the caption is drawn: the button less its margins and bitmap;
  // a caption wider than that is wrapped at its blanks.
  QRect captionArea() const;

  void Paint(QPainter& painter) override;
  void KeyDown(int nKey, int nFlags) override;
  void LButtonDown(int nRow, int nCol, int nFlags) override;
  void LButtonUp(int nRow, int nCol, int nFlags) override;

 protected:
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  void setup();
  const TBitmap& shownBitmap() const;
  std::string caption_;
  Look look_;
  TBitmap normal_, overBmp_, disabled_;
  bool over_ = false;
  bool pressed_ = false;
};

// A label drawn by the kit: alignment, a text block, transparent or on its
// pane, optionally with a shadow copy down and right.
class TSTSay : public TControl {
  Q_OBJECT
 public:
  TSTSay(QWidget* parent, int nTop, int nLeft, int nWidth, int nHeight, std::function<Value()> bText);
  TSTSay(TDialog* dialog, int nId, std::function<Value()> bText = {});

  void Refresh() override;
  void SetText(const std::string& cp1252) override;
  std::string GetText() const override { return text_; }
  Qt::Alignment nAlign = Qt::AlignLeft | Qt::AlignVCenter;
  bool lTransparent = false;
  bool lShadow = false;
  Color nClrShadow = nRGB(128, 128, 128);
  std::function<Value()> bText;
  std::string cPicture;

  void Paint(QPainter& painter) override;

 private:
  std::string text_;
};

// Frame lines: an etched horizontal or vertical line, or a box, in two
// colours (light and dark).
class TSLines : public TControl {
  Q_OBJECT
 public:
  enum class Kind { Horizontal, Vertical, Box };
  TSLines(QWidget* parent, int nTop, int nLeft, int nWidth, int nHeight, Kind kind, Color nClrLight, Color nClrDark);
  TSLines(TDialog* dialog, int nId, Kind kind, Color nClrLight, Color nClrDark);
  Kind kind() const { return kind_; }
  Color nClrLight, nClrDark;

  void Paint(QPainter& painter) override;

 private:
  Kind kind_;
};

}  // namespace kit
