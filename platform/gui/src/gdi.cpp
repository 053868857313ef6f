#include "gui/gdi.h"

#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "detail/images.h"
#include "gui/text.h"

namespace kit {
namespace {
std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// "MS Sans Serif" was a bitmap face drawn in 8, 10, 12, 14, 18 and 24
// points only; a request got the nearest of those (the smaller one on a
// tie), so -8 read as the 8-point dialog font. Its character heights in
// pixels at 96 dots per inch:
constexpr int kBitmapFaceHeights[] = {11, 13, 16, 19, 24, 32};
constexpr int kSystemFaceHeight = 13;

int snappedToBitmapFace(int pixels) {
  int best = kBitmapFaceHeights[0];
  for (int h : kBitmapFaceHeights)
    if (std::abs(h - pixels) < std::abs(best - pixels)) best = h;
  return best;
}
}  // namespace

QString mapFontFamily(const std::string& faceName) {
  const std::string f = upper(faceName);
  if (f == "TIMES NEW ROMAN" || f == "TIMES" || f == "SERIF") return QStringLiteral("Liberation Serif");
  if (f == "COURIER NEW" || f == "COURIER" || f == "MONOSPACE") return QStringLiteral("Liberation Mono");
  // A fixed-pitch face of its own, so that choosing it changes the print.
  if (f == "LUCIDA CONSOLE") return QStringLiteral("DejaVu Sans Mono");
  if (f.empty() || f == "MS SANS SERIF" || f == "ARIAL" || f == "TAHOMA" || f == "VERDANA" || f == "MS SHELL DLG" ||
      f == "MS SHELL DLG 2" || f == "SYSTEM")
    return QStringLiteral("Liberation Sans");
  return toQt(faceName);
}

TFont::TFont(const std::string& cFaceName, int nWidth, int nHeight, bool lBold, bool lItalic, bool lUnderline)
    : face_(cFaceName), width_(nWidth), height_(nHeight), valid_(true) {
  font_.setFamily(mapFontFamily(cFaceName));
  int pixels = std::max(1, nHeight < 0 ? -nHeight : (nHeight == 0 ? 12 : nHeight));
  if (upper(cFaceName) == "MS SANS SERIF") pixels = snappedToBitmapFace(pixels);
  // "System" was a bitmap face of one size: whatever height is asked, its
  // characters are 13 pixels high (a 16-pixel cell).
  if (upper(cFaceName) == "SYSTEM") pixels = kSystemFaceHeight;
  font_.setPixelSize(pixels);
  font_.setBold(lBold);
  font_.setItalic(lItalic);
  font_.setUnderline(lUnderline);
  font_.setStyleStrategy(QFont::PreferDefault);
}

TFont defaultFont() { return TFont("Ms Sans Serif", 0, -12); }

TBitmap TBitmap::fromResource(const std::string& name) {
  return TBitmap(detail::findImage(name, detail::ImageKind::Bitmap));
}

TBitmap TBitmap::fromFile(const std::string& path) { return TBitmap(QPixmap(detail::hostPath(path))); }

TBrush::TBrush(const std::string& cStyle, Color c) {
  const std::string s = upper(cStyle);
  Qt::BrushStyle style = Qt::SolidPattern;
  if (s == "NULL" || s == "HOLLOW")
    style = Qt::NoBrush;
  else if (s == "HORIZONTAL")
    style = Qt::HorPattern;
  else if (s == "VERTICAL")
    style = Qt::VerPattern;
  else if (s == "FDIAGONAL")
    style = Qt::FDiagPattern;
  else if (s == "BDIAGONAL")
    style = Qt::BDiagPattern;
  else if (s == "CROSS")
    style = Qt::CrossPattern;
  else if (s == "DIAGCROSS")
    style = Qt::DiagCrossPattern;
  brush_ = QBrush(toQColor(c), style);
}

TBrush TBrush::fromResource(const std::string& bitmapName) { return TBrush(TBitmap::fromResource(bitmapName)); }

TPen::TPen(int nStyle, int nWidth, Color c) {
  Qt::PenStyle style = Qt::SolidLine;
  switch (nStyle) {
    case 1:
      style = Qt::DashLine;
      break;
    case 2:
      style = Qt::DotLine;
      break;
    case 3:
      style = Qt::DashDotLine;
      break;
    case 4:
      style = Qt::DashDotDotLine;
      break;
    case 5:
      style = Qt::NoPen;
      break;
    default:
      break;
  }
  pen_ = QPen(toQColor(c), std::max(1, nWidth), style);
}

TIcon TIcon::fromResource(const std::string& name) {
  TIcon i;
  QPixmap p = detail::findImage(name, detail::ImageKind::Icon);
  if (!p.isNull()) i.icon_ = QIcon(p);
  return i;
}

TIcon TIcon::fromFile(const std::string& path) {
  TIcon i;
  QString f = detail::hostPath(path);
  if (QFileInfo::exists(f)) i.icon_ = QIcon(f);
  return i;
}

TCursor::TCursor(const std::string& name) {
  const std::string n = upper(name);
  if (n == "HAND")
    cursor_ = QCursor(Qt::PointingHandCursor);
  else if (n == "WAIT")
    cursor_ = QCursor(Qt::WaitCursor);
  else if (n == "CROSS")
    cursor_ = QCursor(Qt::CrossCursor);
  else if (n == "IBEAM")
    cursor_ = QCursor(Qt::IBeamCursor);
  else if (n == "SIZENS")
    cursor_ = QCursor(Qt::SizeVerCursor);
  else if (n == "SIZEWE")
    cursor_ = QCursor(Qt::SizeHorCursor);
  else if (n == "ARROW" || n.empty())
    cursor_ = QCursor(Qt::ArrowCursor);
  else {
    QPixmap p = detail::findImage(name, detail::ImageKind::Cursor);
    cursor_ = p.isNull() ? QCursor(Qt::ArrowCursor) : QCursor(p);
  }
}

}  // namespace kit
