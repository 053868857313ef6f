// Bitmaps with a per-pixel alpha channel, drawn over painted backgrounds:
// the loaders (from a .bmp file or from the program's own bitmap resources),
// the two blends, and TViaBitmap, a drawn control that holds one bitmap.
//
// Loaded 32-bit bitmaps keep their pixels premultiplied: blue, green and red
// become channel * alpha / 255 (truncated), alpha unchanged. Bitmaps of 24
// bits or fewer are not premultiplied (they are opaque).
//
// The BMP layout the decoder reads (all fields little-endian):
//
//   File header, 14 bytes
//   OFFSET SIZE DESCRIPTION
//        0    2 "BM"
//        2    4 file size (0 allowed; otherwise not beyond the data given)
//        6    4 reserved
//       10    4 offset of the pixel array from the start of the file
//   Information header, at 14
//       14    4 header size: 40, 52, 56, 108 or 124
//       18    4 width in pixels, > 0
//       22    4 height in pixels, != 0; negative means top row first
//       26    2 planes, 1
//       28    2 bits per pixel: 1, 4, 8, 16, 24 or 32
//       30    4 compression: 0 plain; 3 (bit fields) only for 16 and 32 bits
//       34    4 image size (0 allowed for plain pixels)
//       38    8 resolution, ignored
//       46    4 colours used (0: 2^bits for <= 8 bits), at most 2^bits
//       50    4 important colours, ignored
//   Colour masks, 12 bytes behind a 40-byte header when compression is 3
//   Colour table (<= 8 bits), 4 bytes per entry (blue, green, red, 0), right
//     behind the header (and masks), ending at or before the pixel offset
//   Pixel rows, each padded to 4 bytes, bottom row first unless height < 0
//
// Every field is checked before it is used; a short or inconsistent image
// is an error naming the field, never a read past the bytes given. Width and
// height are capped at kMaxBitmapSide so that sizes cannot overflow.
#pragma once

#include <QImage>
#include <QRgb>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gui/control.h"

class QPainter;

namespace ui {

inline constexpr int kMaxBitmapSide = 32768;

// The palette of a loaded bitmap: the colour table of a bitmap of 8 bits or
// fewer (256 entries, unused ones black), else the screen's halftone palette.
struct BitmapPalette {
  bool halftone = false;
  std::vector<QRgb> entries;
};

struct LoadedBitmap {
  QImage image;  // ARGB32_Premultiplied for 32 bits, RGB32 otherwise
  int bitsPerPixel = 0;
  BitmapPalette palette;
  bool valid() const { return !image.isNull(); }
  int nWidth() const { return image.width(); }
  int nHeight() const { return image.height(); }
};

// Decodes a complete BMP file image. On failure returns nothing and, when
// error is given, says which field is wrong.
std::optional<LoadedBitmap> decodeBmp(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

// Encodes an image as a 32-bit BMP file image with straight (not
// premultiplied) alpha, bottom row first.
std::vector<std::uint8_t> encodeBmp32(const QImage& image);

// VIALOADBMP: a file (Windows-style or host path). An empty result when the
// file is missing or faulty; the error, if asked, says why.
LoadedBitmap loadBitmapFile(const std::string& path, std::string* error = nullptr);

// The program's own bitmap resources, kept under one resource type. A
// resource is a complete 32-bit BMP file image.
inline constexpr const char* kBitmapResourceType = "VIABITMAPRS";
void addBitmapResource(const std::string& name, std::vector<std::uint8_t> fileImage);
// VIALOADBMPRES: a named resource (case ignored). A name that was never added
// is taken from the kit's named images. The palette is always empty.
LoadedBitmap loadBitmapResource(const std::string& name, std::string* error = nullptr);

// The "." rule of Define and LoadImage: a name holding "." is a file, any
// other name a resource.
LoadedBitmap loadBitmapByName(const std::string& name);

// Blends a premultiplied bitmap onto dest with its top-left corner at (x, y),
// clipped to dest. Truncate is the system blend of DRAWALPHA:
//   result = source + destination * (255 - source alpha) / 255
// Nearest is the software blend of VIADRAWBITMAP: a pixel of alpha 0 keeps
// the destination, any other gives for every channel
//   result = source + (destination * (255 - source alpha) + 127) / 255
enum class BlendRounding { Truncate, Nearest };
void blendBitmap(QImage& dest, const QImage& premultiplied, int x, int y,
                 BlendRounding rounding = BlendRounding::Truncate);

// DRAWALPHA onto a painter: at column x, row y, at the bitmap's own size.
// Onto an image device the blend is the exact one above; on a screen device
// the painter composes source-over, which is the same blend. Returns true;
// nothing is drawn without a bitmap.
bool drawAlpha(QPainter& painter, const LoadedBitmap& bitmap, int row, int column);

// TViaBitmap: a drawn control that holds one bitmap and paints it blended
// over its parent's background (the parent shows through wherever the
// bitmap is transparent; the background is never erased separately).
class TViaBitmap : public kit::TControl {
  Q_OBJECT
 public:
  // A missing width or height (< 0) is taken from the bitmap, or is 300 by
  // 200 when none could be loaded.
  TViaBitmap(QWidget* parent, int nTop, int nLeft, int nWidth, int nHeight, const std::string& cBitmap,
             const std::string& cMessage = {});

  // An empty name changes nothing and returns false; otherwise the bitmap is
  // replaced (the "." rule) and true is returned, even when nothing loaded.
  bool LoadImage(const std::string& cName);
  int nBmpWidth() const { return bitmap_.nWidth(); }
  int nBmpHeight() const { return bitmap_.nHeight(); }
  const LoadedBitmap& bitmap() const { return bitmap_; }

  void Paint(QPainter& painter) override;
  void Destroy() override;

 private:
  LoadedBitmap bitmap_;
};

}  // namespace ui
