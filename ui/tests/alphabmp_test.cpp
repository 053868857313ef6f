#include "ui/alphabmp.h"

#include <QPainter>
#include <QWidget>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "host/bytes.h"
#include "gui_test.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// 2 x 2, 32 bits: top row opaque red and half-transparent white, bottom row
// fully transparent blue and opaque green.
Bytes sample32() {
  QImage img(2, 2, QImage::Format_ARGB32);
  img.setPixel(0, 0, qRgba(255, 0, 0, 255));
  img.setPixel(1, 0, qRgba(255, 255, 255, 128));
  img.setPixel(0, 1, qRgba(0, 0, 255, 0));
  img.setPixel(1, 1, qRgba(0, 255, 0, 255));
  return ui::encodeBmp32(img);
}

// 3 x 1, 8 bits, a colour table of two entries, rows padded to 4 bytes.
Bytes sample8() {
  Bytes b(14 + 40 + 8 + 4, 0);
  b[0] = 'B', b[1] = 'M';
  host::storeLe32(&b[2], static_cast<std::uint32_t>(b.size()));
  host::storeLe32(&b[10], 14 + 40 + 8);
  host::storeLe32(&b[14], 40);
  host::storeLe32(&b[18], 3);
  host::storeLe32(&b[22], 1);
  host::storeLe16(&b[26], 1);
  host::storeLe16(&b[28], 8);
  host::storeLe32(&b[46], 2);
  const std::uint8_t table[8] = {10, 20, 30, 0, 200, 150, 100, 0};  // blue, green, red, 0
  std::memcpy(&b[54], table, 8);
  b[62] = 1, b[63] = 0, b[64] = 1;
  return b;
}

struct Damage {
  const char* name;
  std::function<void(Bytes&)> apply;
  const char* error;
};

TEST(AlphaBitmapDecode, DamagedImagesAreRefusedNamingTheField) {
  const Damage cases[] = {
      {"only the file header", [](Bytes& b) { b.resize(14); }, "shorter than the bitmap headers"},
      {"one byte short of both headers", [](Bytes& b) { b.resize(53); }, "shorter than the bitmap headers"},
      {"no signature", [](Bytes& b) { b[0] = 'X'; }, "no BM signature"},
      {"file size beyond the data", [](Bytes& b) { host::storeLe32(&b[2], 100000); }, "file size beyond"},
      {"core header size", [](Bytes& b) { host::storeLe32(&b[14], 12); }, "information header size"},
      {"v5 header in a short file",
       [](Bytes& b) {
         host::storeLe32(&b[14], 124);
         b.resize(70);
         host::storeLe32(&b[2], 0);
       },
       "information header cut short"},
      {"zero width", [](Bytes& b) { host::storeLe32(&b[18], 0); }, "width out of range"},
      {"negative width", [](Bytes& b) { host::storeLe32(&b[18], 0xFFFFFFFEu); }, "width out of range"},
      {"width whose row size overflows", [](Bytes& b) { host::storeLe32(&b[18], 0x40000001u); }, "width out of range"},
      {"zero height", [](Bytes& b) { host::storeLe32(&b[22], 0); }, "height out of range"},
      {"most negative height", [](Bytes& b) { host::storeLe32(&b[22], 0x80000000u); }, "height out of range"},
      {"two planes", [](Bytes& b) { host::storeLe16(&b[26], 2); }, "planes"},
      {"seven bits", [](Bytes& b) { host::storeLe16(&b[28], 7); }, "bits per pixel"},
      {"run-length compression", [](Bytes& b) { host::storeLe32(&b[30], 1); }, "compression"},
      {"bit fields without room for masks",
       [](Bytes& b) {
         host::storeLe32(&b[30], 3);
         host::storeLe32(&b[10], 54);
         b.resize(60);
         host::storeLe32(&b[2], 0);
       },
       "colour masks cut short"},
      {"pixel offset inside the header", [](Bytes& b) { host::storeLe32(&b[10], 20); }, "pixel offset"},
      {"pixel offset near 4 GiB", [](Bytes& b) { host::storeLe32(&b[10], 0xFFFFFFF0u); }, "pixel data cut short"},
      {"last pixel byte missing",
       [](Bytes& b) {
         b.pop_back();
         host::storeLe32(&b[2], 0);
       },
       "pixel data cut short"},
      {"taller than the data", [](Bytes& b) { host::storeLe32(&b[22], 3); }, "pixel data cut short"},
      {"image size smaller than the pixels", [](Bytes& b) { host::storeLe32(&b[34], 4); }, "image size"},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = sample32();
    ASSERT_TRUE(ui::decodeBmp(b).has_value());
    c.apply(b);
    std::string error;
    EXPECT_FALSE(ui::decodeBmp(b, &error).has_value());
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(AlphaBitmapDecode, ColourTableDamage) {
  Bytes tooMany = sample8();
  host::storeLe32(&tooMany[46], 257);
  std::string error;
  EXPECT_FALSE(ui::decodeBmp(tooMany, &error));
  EXPECT_NE(error.find("more colours"), std::string::npos) << error;

  // The table would run over the pixels.
  Bytes overlapping = sample8();
  host::storeLe32(&overlapping[46], 3);
  EXPECT_FALSE(ui::decodeBmp(overlapping, &error));
  EXPECT_NE(error.find("colour table"), std::string::npos) << error;
}

TEST(AlphaBitmapDecode, ThirtyTwoBitsArePremultipliedAndRowsUpright) {
  auto bmp = ui::decodeBmp(sample32());
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->bitsPerPixel, 32);
  EXPECT_TRUE(bmp->palette.halftone);
  const QImage& i = bmp->image;
  ASSERT_EQ(i.size(), QSize(2, 2));
  auto px = [&](int x, int y) { return reinterpret_cast<const QRgb*>(i.constScanLine(y))[x]; };
  EXPECT_EQ(px(0, 0), qRgba(255, 0, 0, 255));
  EXPECT_EQ(px(1, 0), qRgba(128, 128, 128, 128));  // 255 * 128 / 255
  EXPECT_EQ(px(0, 1), qRgba(0, 0, 0, 0));
  EXPECT_EQ(px(1, 1), qRgba(0, 255, 0, 255));

  // A negative height stores the top row first.
  Bytes b = sample32();
  host::storeLe32(&b[22], static_cast<std::uint32_t>(-2));
  auto flipped = ui::decodeBmp(b);
  ASSERT_TRUE(flipped);
  EXPECT_EQ(reinterpret_cast<const QRgb*>(flipped->image.constScanLine(0))[1], qRgba(0, 255, 0, 255));
}

TEST(AlphaBitmapDecode, PalettedBitmapKeepsItsTableAndIsOpaque) {
  auto bmp = ui::decodeBmp(sample8());
  ASSERT_TRUE(bmp);
  EXPECT_FALSE(bmp->palette.halftone);
  ASSERT_EQ(bmp->palette.entries.size(), 256u);
  EXPECT_EQ(bmp->palette.entries[0], qRgb(30, 20, 10));
  EXPECT_EQ(bmp->palette.entries[1], qRgb(100, 150, 200));
  EXPECT_EQ(bmp->palette.entries[2], qRgb(0, 0, 0));
  EXPECT_EQ(bmp->image.pixel(0, 0), qRgb(100, 150, 200));
  EXPECT_EQ(bmp->image.pixel(1, 0), qRgb(30, 20, 10));
  EXPECT_EQ(bmp->image.pixel(2, 0), qRgb(100, 150, 200));
}

struct BlendCase {
  const char* name;
  QRgb source;  // premultiplied
  ui::BlendRounding rounding;
  QRgb expected;
};

TEST(AlphaBitmapBlend, SourceOverByPixels) {
  const QRgb background = qRgba(100, 100, 100, 255);
  const BlendCase cases[] = {
      {"transparent keeps the background", qRgba(0, 0, 0, 0), ui::BlendRounding::Truncate, background},
      {"transparent keeps it, software", qRgba(0, 0, 0, 0), ui::BlendRounding::Nearest, background},
      {"opaque replaces it", qRgba(10, 20, 30, 255), ui::BlendRounding::Truncate, qRgba(10, 20, 30, 255)},
      // 128 + 100 * 127 / 255 = 128 + 49 (truncated) or 128 + 50 (nearest)
      {"half white, system blend", qRgba(128, 128, 128, 128), ui::BlendRounding::Truncate, qRgba(177, 177, 177, 255)},
      {"half white, software blend", qRgba(128, 128, 128, 128), ui::BlendRounding::Nearest, qRgba(178, 178, 178, 255)},
  };
  for (const BlendCase& c : cases) {
    SCOPED_TRACE(c.name);
    QImage dest(3, 3, QImage::Format_ARGB32_Premultiplied);
    dest.fill(background);
    QImage src(1, 1, QImage::Format_ARGB32_Premultiplied);
    src.setPixel(0, 0, c.source);
    ui::blendBitmap(dest, src, 1, 1, c.rounding);
    EXPECT_EQ(dest.pixel(1, 1), c.expected);
    EXPECT_EQ(dest.pixel(0, 0), background);
  }
}

TEST(AlphaBitmapBlend, ClipsToTheDestinationAndDrawsThroughAPainter) {
  auto bmp = ui::decodeBmp(sample32());
  ASSERT_TRUE(bmp);
  QImage dest(2, 2, QImage::Format_ARGB32_Premultiplied);
  dest.fill(qRgba(0, 0, 255, 255));
  ui::blendBitmap(dest, bmp->image, -1, -1);  // only the green pixel lands, at (0, 0)
  EXPECT_EQ(dest.pixel(0, 0), qRgba(0, 255, 0, 255));
  EXPECT_EQ(dest.pixel(1, 1), qRgba(0, 0, 255, 255));

  ui::LoadedBitmap b = *bmp;
  QImage canvas(4, 4, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(qRgba(100, 100, 100, 255));
  {
    QPainter p(&canvas);
    EXPECT_TRUE(ui::drawAlpha(p, b, 1, 2));  // row 1, column 2
    EXPECT_TRUE(ui::drawAlpha(p, ui::LoadedBitmap{}, 0, 0));
  }
  EXPECT_EQ(canvas.pixel(2, 1), qRgba(255, 0, 0, 255));
  EXPECT_EQ(canvas.pixel(3, 1), qRgba(177, 177, 177, 255));
  EXPECT_EQ(canvas.pixel(2, 2), qRgba(100, 100, 100, 255));
  EXPECT_EQ(canvas.pixel(0, 0), qRgba(100, 100, 100, 255));
}

class AlphaBitmapFiles : public kit::test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() /
           ("alphabmp_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    GuiTest::TearDown();
  }
  std::string write(const char* name, const Bytes& b) {
    auto p = dir_ / name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return p.string();
  }
  std::filesystem::path dir_;
};

TEST_F(AlphaBitmapFiles, NamesWithADotAreFilesOthersResources) {
  const std::string good = write("logo.bmp", sample32());
  std::string error;
  EXPECT_TRUE(ui::loadBitmapFile(good, &error).valid()) << error;
  EXPECT_TRUE(ui::loadBitmapByName(good).valid());

  Bytes cut = sample32();
  cut.resize(30);
  EXPECT_FALSE(ui::loadBitmapFile(write("cut.bmp", cut), &error).valid());
  EXPECT_NE(error.find("shorter"), std::string::npos);
  EXPECT_FALSE(ui::loadBitmapByName((dir_ / "missing.bmp").string()).valid());

  ui::addBitmapResource("TestAlpha", sample32());
  ui::LoadedBitmap res = ui::loadBitmapByName("testalpha");
  ASSERT_TRUE(res.valid());
  EXPECT_FALSE(res.palette.halftone);
  EXPECT_TRUE(res.palette.entries.empty());
  EXPECT_EQ(res.image.pixel(1, 0), qRgba(128, 128, 128, 128));
  // A file name is never looked up among the resources.
  EXPECT_FALSE(ui::loadBitmapByName("testalpha.bmp").valid());
  EXPECT_FALSE(ui::loadBitmapByName("NoSuchResourceAnywhere").valid());

  // Names never added come from the kit's named images, as 32-bit bitmaps.
  ui::LoadedBitmap kitImage = ui::loadBitmapByName("Fondo01");
  ASSERT_TRUE(kitImage.valid());
  EXPECT_EQ(kitImage.bitsPerPixel, 32);
  EXPECT_EQ(kitImage.image.size(), kit::TBitmap::fromResource("Fondo01").pixmap().size());
}

TEST_F(AlphaBitmapFiles, ControlPaintsItsBitmapOverTheParent) {
  ui::addBitmapResource("TestAlpha", sample32());
  QWidget parent;
  parent.resize(40, 40);
  parent.setAutoFillBackground(true);
  QPalette pal;
  pal.setColor(QPalette::Window, QColor(100, 100, 100));
  parent.setPalette(pal);
  auto* c = new ui::TViaBitmap(&parent, 5, 6, -1, -1, "TestAlpha");
  EXPECT_EQ(c->width(), 2);
  EXPECT_EQ(c->height(), 2);
  auto* none = new ui::TViaBitmap(&parent, 0, 0, -1, -1, "nothing.bmp");
  EXPECT_EQ(none->width(), 300);
  EXPECT_EQ(none->height(), 200);
  none->hide();
  EXPECT_FALSE(c->LoadImage(""));
  EXPECT_EQ(c->nBmpWidth(), 2);

  const QImage shot = parent.grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(6, 5)), QColor(255, 0, 0));      // opaque red
  EXPECT_EQ(QColor(shot.pixel(7, 5)), QColor(178, 178, 178));  // half white over grey
  EXPECT_EQ(QColor(shot.pixel(6, 6)), QColor(100, 100, 100));  // transparent
  EXPECT_EQ(QColor(shot.pixel(7, 6)), QColor(0, 255, 0));
}

}  // namespace
