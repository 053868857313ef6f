// Drawing objects: fonts, brushes, pens, bitmaps, icons and cursors.
//
// Each is a small value over its Qt counterpart. Their creators call End()
// when a screen closes, as the program's code does; End() drops the Qt
// resource and leaves an empty object behind.
//
// Face names of the classic fonts map to the metric-compatible Liberation
// families, so widths measured by the program's layouts hold:
//   "MS Sans Serif", "Ms Sans Serif", "Arial", "Tahoma", "Verdana" -> Liberation Sans
//   "Times New Roman"                                            -> Liberation Serif
//   "Courier New", "Courier"                                     -> Liberation Mono
// Heights are pixel heights: a negative height is the character height, as
// the program writes them (-12), and a positive one is taken the same way.
// "MS Sans Serif" keeps the sizes of the bitmap face it was: a height goes
// to the nearest of 11, 13, 16, 19, 24 and 32 pixels (8, 10, 12, 14, 18 and
// 24 points), so -8 is the usual 11-pixel dialog font. "System" had one
// size: its characters are 13 pixels high whatever height is asked.
#pragma once

#include <QBrush>
#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QPen>
#include <QPixmap>
#include <string>

#include "gui/colors.h"

namespace kit {

QString mapFontFamily(const std::string& faceName);

class TFont {
 public:
  TFont() = default;
  TFont(const std::string& cFaceName, int nWidth, int nHeight, bool lBold = false, bool lItalic = false,
        bool lUnderline = false);
  explicit TFont(const QFont& f) : font_(f), valid_(true) {}

  const QFont& font() const { return font_; }
  bool valid() const { return valid_; }
  std::string cFaceName() const { return face_; }
  int nHeight() const { return height_; }
  int nWidth() const { return width_; }
  void End() {
    valid_ = false;
    font_ = QFont();
  }

 private:
  QFont font_;
  std::string face_;
  int width_ = 0;
  int height_ = 0;
  bool valid_ = false;
};

// The dialog font: "Ms Sans Serif" asked at 12 pixels (8 points, 11 pixels).
TFont defaultFont();

// Images are found by resource name without regard to case: the current
// library's BITMAP/ICON/CURSOR lines, then the images drawn at build time
// (the logo, backgrounds, numbered buttons) in the stock image folder, then
// the freedesktop theme icons the kit maps the program's names to, then a
// file of that name. The build sets the stock folder; an installation that
// keeps the images elsewhere names its folder (a host path) here.
void setStockImageFolder(const std::string& hostFolder);

class TBitmap {
 public:
  TBitmap() = default;
  explicit TBitmap(QPixmap p) : pixmap_(std::move(p)) {}
  // From a resource name of the current library, else from a file.
  static TBitmap fromResource(const std::string& name);
  static TBitmap fromFile(const std::string& path);

  const QPixmap& pixmap() const { return pixmap_; }
  bool valid() const { return !pixmap_.isNull(); }
  int nWidth() const { return pixmap_.width(); }
  int nHeight() const { return pixmap_.height(); }
  void End() { pixmap_ = QPixmap(); }

 private:
  QPixmap pixmap_;
};

class TBrush {
 public:
  TBrush() = default;
  explicit TBrush(Color c) : brush_(toQColor(c)) {}
  // Styles of the kit: "NULL" (hollow) and the hatch names; else solid.
  TBrush(const std::string& cStyle, Color c);
  explicit TBrush(const TBitmap& tile) : brush_(tile.pixmap()) {}
  static TBrush fromResource(const std::string& bitmapName);

  const QBrush& brush() const { return brush_; }
  bool hollow() const { return brush_.style() == Qt::NoBrush; }
  void End() { brush_ = QBrush(); }

 private:
  QBrush brush_;
};

class TPen {
 public:
  TPen() = default;
  // nStyle: 0 solid, 1 dash, 2 dot, 3 dash-dot, 5 none (the Windows pen styles)
  TPen(int nStyle, int nWidth, Color c);
  const QPen& pen() const { return pen_; }
  void End() { pen_ = QPen(); }

 private:
  QPen pen_;
};

class TIcon {
 public:
  TIcon() = default;
  static TIcon fromResource(const std::string& name);
  static TIcon fromFile(const std::string& path);
  const QIcon& icon() const { return icon_; }
  bool valid() const { return !icon_.isNull(); }
  void End() { icon_ = QIcon(); }

 private:
  QIcon icon_;
};

class TCursor {
 public:
  TCursor() = default;
  // The kit's stock names: "ARROW", "HAND", "WAIT", "CROSS", "IBEAM",
  // "SIZENS", "SIZEWE"; any other name is looked up as a resource.
  explicit TCursor(const std::string& name);
  const QCursor& cursor() const { return cursor_; }
  void End() { cursor_ = QCursor(); }

 private:
  QCursor cursor_;
};

}  // namespace kit
