/*
 * Decodes BMP file bytes into a Qt image with its palette, and encodes any image back to 32-bit
 * BMP bytes. readHeader checks every offset and size against the buffer before decodeBmp reads
 * pixels, so the pixel loop itself does no bounds checks. Bitmaps are found by name either as a
 * file or in a table of registered resources; when neither holds the name, the kit's named images
 * are used, passed through encodeBmp32 and then decoded like any file. blendBitmap and drawAlpha
 * lay premultiplied pixels over a destination with source-over, and TViaBitmap is a control that
 * holds one loaded bitmap and blends it on when painted.
 */
#include "ui/alphabmp.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "host/bytes.h"
#include "gui/gdi.h"
#include "host/codepage.h"
#include "host/paths.h"

namespace ui {
namespace {

// The file header is 14 bytes, so the information header starts at offset 14; 0 and 3 are the
// standard BMP compression codes for plain pixels and bit-field masks.
constexpr std::size_t kFileHeader = 14;
constexpr std::uint32_t kPlain = 0, kBitFields = 3;

// Stores the message only when error is non-null, and returns false so callers can write return
// fail(...); decodeBmp pairs it with the comma operator to return nullopt instead.
bool fail(std::string* error, const char* what) {
  if (error) *error = what;
  return false;
}

// The header fields, read once they are known to lie inside the bytes.
struct Header {
  std::uint32_t pixelOffset = 0;
  std::uint32_t infoSize = 0;
  std::int64_t width = 0, height = 0;
  // Set when the stored height is negative; height is then made positive, so only this flag keeps
  // the row order.
  bool topDown = false;
  int bits = 0;
  std::uint32_t compression = 0;
  std::uint32_t colours = 0;              // entries of the colour table
  std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  // Bytes per stored row, padded up to a multiple of 4.
  std::uint64_t stride = 0;
  // Where the colour table starts: after the information header plus the 12 mask bytes that follow
  // a 40-byte header.
  std::size_t tableOffset = 0;
};

bool readHeader(std::span<const std::uint8_t> b, Header& h, std::string* error) {
  // 54 bytes covers every fixed-offset read below (the highest is the colour count at 46..49), so
  // those reads need no further checks.
  if (b.size() < kFileHeader + 40) return fail(error, "shorter than the bitmap headers");
  if (b[0] != 'B' || b[1] != 'M') return fail(error, "no BM signature");
  const std::uint32_t fileSize = host::loadLe32(&b[2]);
  // A file size of zero is accepted as unknown; only a size larger than the bytes given is
  // rejected.
  if (fileSize != 0 && fileSize > b.size()) return fail(error, "file size beyond the data");
  h.pixelOffset = host::loadLe32(&b[10]);
  h.infoSize = host::loadLe32(&b[14]);
  static constexpr std::uint32_t kSizes[] = {40, 52, 56, 108, 124};
  if (std::find(std::begin(kSizes), std::end(kSizes), h.infoSize) == std::end(kSizes))
    return fail(error, "unknown information header size");
  if (kFileHeader + h.infoSize > b.size()) return fail(error, "information header cut short");
  // The cast to int32 keeps the sign, so a stored 0xFFFFFF9C becomes -100 and marks a top-down
  // image.
  h.width = static_cast<std::int32_t>(host::loadLe32(&b[18]));
  h.height = static_cast<std::int32_t>(host::loadLe32(&b[22]));
  if (h.width <= 0 || h.width > kMaxBitmapSide) return fail(error, "width out of range");
  if (h.height == 0 || h.height > kMaxBitmapSide || h.height < -kMaxBitmapSide)
    return fail(error, "height out of range");
  h.topDown = h.height < 0;
  if (h.topDown) h.height = -h.height;
  if (host::loadLe16(&b[26]) != 1) return fail(error, "planes not 1");
  h.bits = host::loadLe16(&b[28]);
  if (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24 && h.bits != 32)
    return fail(error, "unsupported bits per pixel");
  h.compression = host::loadLe32(&b[30]);
  // Bit-field masks are accepted only with 16 or 32 bits per pixel; every other compression is
  // refused.
  if (h.compression != kPlain && !(h.compression == kBitFields && (h.bits == 16 || h.bits == 32)))
    return fail(error, "unsupported compression");

  // Masks: inside a header of 52 bytes or more, else 12 bytes behind it.
  std::size_t afterHeader = kFileHeader + h.infoSize;
  if (h.compression == kBitFields) {
    // The masks start right after the first 40 header bytes either way: inside a larger header, or
    // in the 12 bytes past a 40-byte one, which then pushes the colour table 12 bytes further on.
    std::size_t at = kFileHeader + 40;
    if (h.infoSize == 40) {
      if (afterHeader + 12 > b.size()) return fail(error, "colour masks cut short");
      afterHeader += 12;
    }
    for (int i = 0; i < 3; ++i) h.masks[i] = host::loadLe32(&b[at + 4 * i]);
    // Only headers of 56 bytes or more carry an alpha mask; otherwise it stays zero and channel()
    // then reports full opacity.
    if (h.infoSize >= 56) h.masks[3] = host::loadLe32(&b[at + 12]);
    // Red, green and blue masks must be non-zero; the alpha mask may be zero.
    for (int i = 0; i < 3; ++i)
      if (h.masks[i] == 0) return fail(error, "empty colour mask");
  } else if (h.bits == 16) {
    // Default 16-bit layout: five bits each of red, green and blue.
    h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
  } else if (h.bits == 32) {
    // Default 32-bit layout, with the top byte as alpha, so plain 32-bit files keep their alpha.
    h.masks[0] = 0x00FF0000, h.masks[1] = 0x0000FF00, h.masks[2] = 0x000000FF, h.masks[3] = 0xFF000000;
  }

  h.colours = host::loadLe32(&b[46]);
  if (h.bits <= 8) {
    // For example 4 bits gives 16 entries; a stored count of 0 means that full 16, and 17 or more
    // is refused.
    const std::uint32_t most = 1u << h.bits;
    if (h.colours == 0) h.colours = most;
    if (h.colours > most) return fail(error, "more colours than the pixel depth holds");
  } else {
    h.colours = 0;  // a table beside deep pixels only advises; it is not read
  }
  h.tableOffset = afterHeader;
  // Computed in 64 bits; for a 40-byte header with 256 colours the table ends at 54 + 1024 = 1078,
  // so the pixels must start at 1078 or later.
  const std::uint64_t tableEnd = afterHeader + std::uint64_t(h.colours) * 4;
  if (h.pixelOffset < tableEnd) return fail(error, "pixel offset inside the headers or colour table");

  // 64-bit arithmetic over capped sides: no product can wrap.
  h.stride = ((std::uint64_t(h.width) * h.bits + 31) / 32) * 4;
  // Every row must lie inside the buffer; e.g. width 5 at 24 bits gives (120 + 31) / 32 = 4 words,
  // a stride of 16 bytes.
  const std::uint64_t pixelBytes = h.stride * std::uint64_t(h.height);
  if (std::uint64_t(h.pixelOffset) + pixelBytes > b.size()) return fail(error, "pixel data cut short");
  const std::uint32_t imageSize = host::loadLe32(&b[34]);
  // An image size of zero is allowed; a non-zero one must cover all the rows.
  if (imageSize != 0 && imageSize < pixelBytes) return fail(error, "image size smaller than the pixels");
  return true;
}

// A channel through a mask, scaled to 0..255.
int channel(std::uint32_t v, std::uint32_t mask) {
  // A zero mask stands for no channel and gives full intensity, which is how a missing alpha
  // becomes opaque.
  if (mask == 0) return 255;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const std::uint32_t top = mask >> shift;
  // Scales the field to 0..255: for the 16-bit green mask 0x03E0 the shift is 5 and top is 31, so
  // a field of 31 gives 255 and 16 gives 16 * 255 / 31 = 131.
  return static_cast<int>(((v & mask) >> shift) * 255 / top);
}

// Registered BMP file images, created on first use and keyed by the name upper-cased through
// upper1252 so lookups ignore case.
std::map<std::string, std::vector<std::uint8_t>>& resourceTable() {
  static std::map<std::string, std::vector<std::uint8_t>> t;  // keys upper case
  return t;
}

}  // namespace

std::optional<LoadedBitmap> decodeBmp(std::span<const std::uint8_t> b, std::string* error) {
  Header h;
  if (!readHeader(b, h, error)) return std::nullopt;

  LoadedBitmap out;
  out.bitsPerPixel = h.bits;
  std::vector<QRgb> table;
  if (h.bits <= 8) {
    // 256 black entries, so any index a pixel can hold (at most 255) is valid even when the file
    // lists fewer colours.
    table.assign(256, qRgb(0, 0, 0));
    for (std::uint32_t i = 0; i < h.colours; ++i) {
      const std::uint8_t* e = &b[h.tableOffset + 4 * i];
      // Table entries are stored blue, green, red, reserved.
      table[i] = qRgb(e[2], e[1], e[0]);
    }
    out.palette.entries = table;
  } else {
    // Pixels deeper than 8 bits carry no palette; the halftone flag is set in its place.
    out.palette.halftone = true;
  }

  const int w = static_cast<int>(h.width), ht = static_cast<int>(h.height);
  // Only 32-bit pixels can carry alpha, so only they get the premultiplied format.
  QImage img(w, ht, h.bits == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  if (img.isNull()) return fail(error, "no memory for the image"), std::nullopt;
  for (int y = 0; y < ht; ++y) {
    // Bottom-up files keep the last image row first, so image row y reads stored row ht - 1 - y.
    const std::uint8_t* row = &b[h.pixelOffset + h.stride * std::uint64_t(h.topDown ? y : ht - 1 - y)];
    auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      switch (h.bits) {
        case 1:
        case 4:
        case 8: {
          const int perByte = 8 / h.bits;
          const int byte = row[x / perByte];
          // The leftmost pixel sits in the high bits: at 4 bits, x = 2 reads byte 1 with shift 4
          // (high nibble) and x = 3 reads byte 1 with shift 0.
          const int shift = 8 - h.bits * (x % perByte + 1);
          // Palette pixels are made fully opaque.
          dst[x] = table[(byte >> shift) & ((1 << h.bits) - 1)] | 0xFF000000u;
          break;
        }
        case 16: {
          const std::uint32_t v = host::loadLe16(row + 2 * x);
          dst[x] = qRgb(channel(v, h.masks[0]), channel(v, h.masks[1]), channel(v, h.masks[2]));
          break;
        }
        case 24:
          // 24-bit pixels are stored blue, green, red.
          dst[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
          break;
        default: {
          const std::uint32_t v = host::loadLe32(row + 4 * x);
          // With alpha 128, a red of 200 is stored as 200 * 128 / 255 = 100.
          const int a = h.masks[3] ? channel(v, h.masks[3]) : 255;
          // Premultiplied, truncated, as the system blend expects.
          dst[x] = qRgba(channel(v, h.masks[0]) * a / 255, channel(v, h.masks[1]) * a / 255,
                         channel(v, h.masks[2]) * a / 255, a);
          break;
        }
      }
    }
  }
  out.image = std::move(img);
  return out;
}

std::vector<std::uint8_t> encodeBmp32(const QImage& image) {
  // Non-premultiplied ARGB32, so the stored colour bytes are not scaled by alpha; decodeBmp
  // premultiplies them again on reading.
  const QImage src = image.convertToFormat(QImage::Format_ARGB32);
  const std::uint32_t w = src.width(), h = src.height();
  // Four bytes per pixel; 32-bit rows are already multiples of 4, so no padding is needed.
  const std::uint32_t pixels = w * h * 4;
  std::vector<std::uint8_t> out(kFileHeader + 40 + pixels, 0);
  out[0] = 'B', out[1] = 'M';
  host::storeLe32(&out[2], static_cast<std::uint32_t>(out.size()));
  // Pixels start right after the 54 header bytes, with no colour table and no masks (compression
  // stays zero).
  host::storeLe32(&out[10], kFileHeader + 40);
  host::storeLe32(&out[14], 40);
  host::storeLe32(&out[18], w);
  // A positive height marks the rows as bottom-up, which is why the loop below starts from the
  // last scan line.
  host::storeLe32(&out[22], h);
  host::storeLe16(&out[26], 1);
  host::storeLe16(&out[28], 32);
  host::storeLe32(&out[34], pixels);
  std::uint8_t* p = &out[kFileHeader + 40];
  for (std::uint32_t y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(static_cast<int>(h - 1 - y)));
    for (std::uint32_t x = 0; x < w; ++x, p += 4) {
      // Each pixel is written blue, green, red, alpha.
      p[0] = qBlue(line[x]), p[1] = qGreen(line[x]), p[2] = qRed(line[x]), p[3] = qAlpha(line[x]);
    }
  }
  return out;
}

LoadedBitmap loadBitmapFile(const std::string& path, std::string* error) {
  std::filesystem::path file;
  // Absolute paths are used as given; anything else goes through host::resolve, and failure
  // returns an empty bitmap with the error set.
  if (!path.empty() && path[0] == '/') {
    file = path;
  } else if (auto r = host::resolve(path)) {
    file = *r;
  } else {
    fail(error, "no such file");
    return {};
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    fail(error, "no such file");
    return {};
  }
  // The whole file is read into memory before decoding.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto bmp = decodeBmp(bytes, error);
  return bmp ? std::move(*bmp) : LoadedBitmap{};
}

void addBitmapResource(const std::string& name, std::vector<std::uint8_t> fileImage) {
  // Replaces any earlier entry whose name matches ignoring case.
  resourceTable()[host::upper1252(name)] = std::move(fileImage);
}

LoadedBitmap loadBitmapResource(const std::string& name, std::string* error) {
  const auto& t = resourceTable();
  auto it = t.find(host::upper1252(name));
  std::vector<std::uint8_t> image;
  if (it != t.end()) {
    // The bytes are copied, so the registered entry is left as it was.
    image = it->second;
  } else {
    // The kit's named images are the rest of the program's own resources.
    kit::TBitmap k = kit::TBitmap::fromResource(name);
    if (!k.valid()) {
      fail(error, "no such resource");
      return {};
    }
    image = encodeBmp32(k.pixmap().toImage());
  }
  auto bmp = decodeBmp(image, error);
  if (!bmp) return {};
  // The palette is reset to its default, so a resource bitmap carries no colour table from its
  // file.
  bmp->palette = {};
  return std::move(*bmp);
}

LoadedBitmap loadBitmapByName(const std::string& name) {
  // A dot anywhere marks a file name, as in "Logo.bmp"; a name such as "Exit1" is looked up as a
  // resource.
  if (name.find('.') != std::string::npos) return loadBitmapFile(name);
  return loadBitmapResource(name);
}

void blendBitmap(QImage& dest, const QImage& src, int x0, int y0, BlendRounding rounding) {
  if (src.isNull() || dest.isNull()) return;
  // A destination in any other format is replaced by a premultiplied copy.
  if (dest.format() != QImage::Format_ARGB32_Premultiplied && dest.format() != QImage::Format_RGB32 &&
      dest.format() != QImage::Format_ARGB32)
    dest = dest.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage s = src.format() == QImage::Format_ARGB32_Premultiplied
                       ? src
                       : src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Nearest adds 127 before dividing by 255: a destination channel of 200 under a source alpha of
  // 100 gives 31000 / 255 = 121 truncated, but 31127 / 255 = 122 rounded.
  const int add = rounding == BlendRounding::Nearest ? 127 : 0;
  for (int y = 0; y < s.height(); ++y) {
    const int dy = y0 + y;
    // Source pixels that fall outside the destination are clipped one by one.
    if (dy < 0 || dy >= dest.height()) continue;
    const auto* sl = reinterpret_cast<const QRgb*>(s.constScanLine(y));
    auto* dl = reinterpret_cast<QRgb*>(dest.scanLine(dy));
    for (int x = 0; x < s.width(); ++x) {
      const int dx = x0 + x;
      if (dx < 0 || dx >= dest.width()) continue;
      const QRgb sp = sl[x], dp = dl[dx];
      const int sa = qAlpha(sp);
      // With premultiplied pixels a zero alpha leaves the destination unchanged, so Nearest just
      // skips the pixel rather than add 127 to it.
      if (sa == 0 && rounding == BlendRounding::Nearest) continue;
      // Source-over on premultiplied values: the source channel plus the destination channel
      // scaled by (255 - alpha) / 255.
      auto mix = [&](int sc, int dc) { return sc + (dc * (255 - sa) + add) / 255; };
      dl[dx] =
          qRgba(mix(qRed(sp), qRed(dp)), mix(qGreen(sp), qGreen(dp)), mix(qBlue(sp), qBlue(dp)), mix(sa, qAlpha(dp)));
    }
  }
}

bool drawAlpha(QPainter& painter, const LoadedBitmap& bitmap, int row, int column) {
  if (!bitmap.valid()) return true;
  QPaintDevice* dev = painter.device();
  // Painting straight onto a QImage with no transform blends the pixels by hand through
  // blendBitmap; any other device goes through QPainter with source-over, its state saved and
  // restored around it.
  if (dev && dev->devType() == QInternal::Image && painter.transform().isIdentity()) {
    blendBitmap(*static_cast<QImage*>(dev), bitmap.image, column, row);
    return true;
  }
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.drawImage(column, row, bitmap.image);
  painter.restore();
  return true;
}

// --- TViaBitmap ----------------------------------------------------------------

TViaBitmap::TViaBitmap(QWidget* parent, int nTop, int nLeft, int nWidth, int nHeight, const std::string& cBitmap,
                       const std::string& cMessage)
    : kit::TControl(parent, nTop, nLeft, 1, 1) {
  // The control starts 1x1; after loading, a negative width or height takes the bitmap's size, or
  // 300 by 200 when no bitmap could be loaded.
  SetMsg(cMessage);
  LoadImage(cBitmap);
  if (nWidth < 0) nWidth = bitmap_.valid() ? bitmap_.nWidth() : 300;
  if (nHeight < 0) nHeight = bitmap_.valid() ? bitmap_.nHeight() : 200;
  resize(nWidth, nHeight);
  setFocusPolicy(Qt::NoFocus);
}

bool TViaBitmap::LoadImage(const std::string& cName) {
  // An empty name keeps the current bitmap and returns false; any other name returns true even
  // when loading fails, leaving bitmap_ invalid.
  if (cName.empty()) return false;
  bitmap_ = loadBitmapByName(cName);
  update();
  return true;
}

void TViaBitmap::Paint(QPainter& painter) {
  // The parent has already painted under us; only the bitmap is blended on.
  drawAlpha(painter, bitmap_, 0, 0);
}

void TViaBitmap::Destroy() {
  // The bitmap is released before the base control is destroyed.
  bitmap_ = {};
  kit::TControl::Destroy();
}

}  // namespace ui
