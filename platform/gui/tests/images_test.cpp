#include <QFontInfo>

#include "../src/detail/images.h"
#include "gui/gdi.h"
#include "gui/resources.h"
#include "gui_test.h"

namespace {

TEST(StockImages, EveryNameTheProgramUsesIsFound) {
  kit::test::ensureApplication();
  kit::ResourceScope store;  // no library in use: the stock alone
  std::vector<std::string> names = kit::detail::stockNames();
  for (const char* drawn : {"Dornavel", "Fondo01", "Gradient2", "WPaper2", "BlueBrick", "Soluc02", "DrnBotn1",
                            "DornavelBMP", "Bombi1", "Bombi2", "Stick1_Form4", "Boton1", "Boton10o"})
    names.push_back(drawn);
  for (const std::string& name : names) {
    EXPECT_TRUE(kit::TBitmap::fromResource(name).valid()) << name;
  }
  // Any case finds the same image.
  EXPECT_EQ(kit::TBitmap::fromResource("ok1").nWidth(), kit::TBitmap::fromResource("Ok1").nWidth());
  EXPECT_TRUE(kit::TIcon::fromResource("dornavel").valid());
  EXPECT_FALSE(kit::TBitmap::fromResource("NoSuchImage").valid());
}

TEST(Fonts, ClassicFacesBecomeTheMetricCompatibleFamilies) {
  kit::test::ensureApplication();
  struct Case {
    const char* face;
    const char* family;
  };
  for (const Case& c : {Case{"Ms Sans Serif", "Liberation Sans"}, Case{"MS Sans Serif", "Liberation Sans"},
                        Case{"Arial", "Liberation Sans"}, Case{"Times New Roman", "Liberation Serif"},
                        Case{"Courier New", "Liberation Mono"}}) {
    kit::TFont f(c.face, 0, -13);  // a size every face has
    EXPECT_EQ(QFontInfo(f.font()).family(), QString::fromLatin1(c.family)) << c.face;
    EXPECT_EQ(f.font().pixelSize(), 13) << c.face;
  }
  // Courier New keeps a fixed pitch, so report columns line up.
  kit::TFont mono("Courier New", 0, -12);
  EXPECT_TRUE(QFontInfo(mono.font()).fixedPitch());
}

TEST(Fonts, MsSansSerifTakesTheNearestSizeOfTheBitmapFace) {
  kit::test::ensureApplication();
  struct Case {
    int height;  // as asked
    int pixels;  // character height given
  };
  for (const Case& c : {Case{-8, 11}, Case{-11, 11}, Case{-12, 11}, Case{0, 11}, Case{-13, 13}, Case{-15, 16},
                        Case{10, 11}, Case{-18, 19}, Case{-22, 24}, Case{-28, 24}, Case{-40, 32}}) {
    EXPECT_EQ(kit::TFont("MS Sans Serif", 0, c.height).font().pixelSize(), c.pixels) << c.height;
    EXPECT_EQ(kit::TFont("Ms Sans Serif", 0, c.height).font().pixelSize(), c.pixels) << c.height;
  }
  // "System" has its one size, so a small height asked still reads.
  for (int height : {-8, -9, 12, 0}) EXPECT_EQ(kit::TFont("System", 0, height).font().pixelSize(), 13) << height;
  // Outline faces take any size.
  EXPECT_EQ(kit::TFont("Arial", 0, -8).font().pixelSize(), 8);
  EXPECT_EQ(kit::TFont("Tahoma", 0, -15).font().pixelSize(), 15);
}

}  // namespace
