#include "host/paths.h"

#include <gtest/gtest.h>

#include "host/codepage.h"
#include "scratch.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// root/               the drive root
//   DRNIMP11/         the program folder
//     DATA/DatDecla.dbf
//     FORMS/VKIMRTJR
//     CodChar.DBF
//     AÑO.DBF         (UTF-8 on disk)
//     Mixed, MIXED
//   DRNIMP10/DatDecla.dbf
//   cdrive/vkDrn.INI  drive C:
class HostPathsTest : public ::testing::Test {
 protected:
  HostPathsTest() : paths_(PathConfig{scratch_.path() / "DRNIMP11", scratch_.path(), scratch_.path() / "cdrive"}) {
    for (const char* f :
         {"DRNIMP11/DATA/DatDecla.dbf", "DRNIMP11/FORMS/VKIMRTJR", "DRNIMP11/CodChar.DBF", "DRNIMP11/AÑO.DBF",
          "DRNIMP11/Mixed", "DRNIMP11/MIXED", "DRNIMP10/DatDecla.dbf", "cdrive/vkDrn.INI"})
      scratch_.write(f);
  }

  ScratchDir scratch_;
  PathScope paths_;
};

TEST_F(HostPathsTest, ResolvesWindowsPathsOntoTheTree) {
  struct Case {
    std::string windows;   // Windows-1252
    std::string expected;  // below the drive root, UTF-8
  } cases[] = {
      {"DATA\\DatDecla.dbf", "DRNIMP11/DATA/DatDecla.dbf"},
      {"data/DATDECLA.DBF", "DRNIMP11/DATA/DatDecla.dbf"},  // case, both separators
      {"codchar.dbf", "DRNIMP11/CodChar.DBF"},
      {"FORMS\\VKIMRTJR.", "DRNIMP11/FORMS/VKIMRTJR"},     // trailing dot dropped
      {"forms\\vkimrtjr . .", "DRNIMP11/FORMS/VKIMRTJR"},  // dots and blanks
      {"DATA.\\DatDecla.dbf ", "DRNIMP11/DATA/DatDecla.dbf"},
      {"VKFUENTE.CDX", "DRNIMP11/VKFUENTE.CDX"},            // new: as written
      {"data\\Nuevo\\x.Dbf", "DRNIMP11/DATA/Nuevo/x.Dbf"},  // new below an old one
      {"NADA\\..\\Data\\datdecla.dbf", "DRNIMP11/DATA/DatDecla.dbf"},
      {".\\DATA\\.\\DatDecla.dbf", "DRNIMP11/DATA/DatDecla.dbf"},
      {"a\xF1o.dbf", "DRNIMP11/AÑO.DBF"},                     // Windows-1252 ñ vs disk Ñ
      {"\xC1rbol.txt", "DRNIMP11/Árbol.txt"},                 // new, converted to UTF-8
      {"\\DRNIMP10\\DATDECLA.DBF", "DRNIMP10/DatDecla.dbf"},  // drive root
      {"/drnimp11/data", "DRNIMP11/DATA"},
      {"..\\DRNIMP10", "DRNIMP10"},
      {"\\..\\..\\DRNIMP10", "DRNIMP10"},  // no climbing above the root
      {"C:\\VKDRN.INI", "cdrive/vkDrn.INI"},
      {"c:vkdrn.ini", "cdrive/vkDrn.INI"},
      {"C:\\..\\DRNIMP11", "cdrive/DRNIMP11"},
      {"Mixed", "DRNIMP11/Mixed"},  // exact spelling wins
      {"MIXED", "DRNIMP11/MIXED"},
      {"mixed", "DRNIMP11/MIXED"},  // else first by name
      {"", "DRNIMP11"},
  };
  for (const Case& c : cases) {
    Result<fs::path> p = resolve(c.windows);
    ASSERT_TRUE(p) << c.windows << ": " << p.status().message();
    EXPECT_EQ(*p, scratch_.path() / c.expected) << c.windows;
  }
}

TEST_F(HostPathsTest, OtherDrivesAreNotAvailable) {
  for (const char* w : {"D:\\DATA\\x.dbf", "a:", "\\\\server\\share\\x.dbf", "//server/x"}) {
    Result<fs::path> p = resolve(w);
    ASSERT_FALSE(p) << w;
    EXPECT_EQ(p.status().code(), win::kPathNotFound) << w;
  }
  PathScope noC(PathConfig{scratch_.path() / "DRNIMP11", scratch_.path(), std::nullopt});
  EXPECT_FALSE(resolve("C:\\vkDrn.INI"));
  EXPECT_FALSE(cFolder());
}

TEST_F(HostPathsTest, NonUtf8DiskNamesAreTakenByteForByte) {
  // A name written by some other tool in Windows-1252, not UTF-8.
  scratch_.write("DRNIMP11/NI\xD1O.DBF");
  EXPECT_EQ(fileNameToRuntime("NI\xD1O.DBF"), "NI\xD1O.DBF");
  Result<fs::path> p = resolve("ni\xF1o.dbf");
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, scratch_.path() / "DRNIMP11/NI\xD1O.DBF");
  EXPECT_EQ(fileNameToRuntime("AÑO.DBF"), "A\xD1O.DBF");
  EXPECT_EQ(fileNameToDisk("A\xD1O.DBF"), "AÑO.DBF");
}

TEST(HostPaths, DefaultsFollowTheCurrentFolder) {
  PathScope defaults(PathConfig{});
  EXPECT_EQ(programFolder(), fs::current_path().lexically_normal());
  EXPECT_EQ(driveRoot(), fs::current_path().parent_path());
  EXPECT_FALSE(cFolder());
  Result<fs::path> p = resolve("\\X");
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, fs::current_path().parent_path() / "X");

  // The drive root follows a configured program folder unless set itself.
  PathScope program(PathConfig{"/srv/inst/DRNIMP11", {}, {}});
  EXPECT_EQ(driveRoot(), fs::path("/srv/inst"));
}

TEST(HostPaths, ScopesNestAndEachObjectResolvesOnItsOwn) {
  const PathConfig outerConfig{"/inst/DRNIMP11", {}, {}};
  PathScope outer(outerConfig);
  {
    PathScope inner(PathConfig{"/otra/DRNIMP11", "/otra", std::optional<fs::path>("/discoC")});
    EXPECT_EQ(programFolder(), fs::path("/otra/DRNIMP11"));
    EXPECT_EQ(*resolve("C:\\vkDrn.INI"), fs::path("/discoC/vkDrn.INI"));
    // The outer object is still whole and answers for itself.
    EXPECT_EQ(*outer.paths().resolve("DATA"), fs::path("/inst/DRNIMP11/DATA"));
    EXPECT_FALSE(outer.paths().resolve("C:\\vkDrn.INI"));
    // The old setter changes the object in force, not the outer one.
    setPathConfig(PathConfig{"/tercera", {}, {}});
    EXPECT_EQ(programFolder(), fs::path("/tercera"));
  }
  EXPECT_EQ(programFolder(), fs::path("/inst/DRNIMP11"));
  EXPECT_EQ(&paths(), &outer.paths());
}

TEST_F(HostPathsTest, ForbiddenCharactersMakeAnInvalidName) {
  for (const char* w : {"DATA\\a?b.dbf", "*.dbf", "DATA\\x:y", "a\"b", "a|b", "a<b>", "a\tb"}) {
    Result<fs::path> p = resolve(w);
    ASSERT_FALSE(p) << w;
    EXPECT_EQ(p.status().code(), win::kInvalidName) << w;
  }
}

TEST(HostPaths, DeviceNames) {
  struct Case {
    const char* path;
    bool device;
  } cases[] = {
      {"LPT1", true},
      {"lpt1.prn", true},
      {"C:\\TEMP\\Prn.txt", true},
      {"nul", true},
      {"COM9", true},
      {"c:con", true},
      {"LPT1 .PRN", true},
      {"LPT0", false},
      {"LPT10", false},
      {"LPT", false},
      {"CONSOLA.DBF", false},
      {"NUL\\X.DBF", false},
      {"DATA\\DatDecla.dbf", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isDeviceName(c.path), c.device) << c.path;
}

TEST(HostPaths, TrimWindowsName) {
  EXPECT_EQ(trimWindowsName("VKIMRTJR."), "VKIMRTJR");
  EXPECT_EQ(trimWindowsName("a b . ."), "a b");
  EXPECT_EQ(trimWindowsName("x.dbf"), "x.dbf");
  EXPECT_EQ(trimWindowsName("..."), "");
}

}  // namespace
}  // namespace host
