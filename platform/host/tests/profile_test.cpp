#include "host/profile.h"

#include <gtest/gtest.h>

#include <thread>

#include "scratch.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

const char* const kIni =
    "; estación de trabajo\r\n"
    "[Main]\r\n"
    "Drn = 012345678901 \r\n"
    "Vacio=\r\n"
    "Citado = \"  con blancos  \"\r\n"
    "[IMPRESORA]\n"
    "nMrgIz=-3x\n"
    "lPriVez=.T.\n"
    "[main]\r\n"
    "Drn=segunda\r\n"
    "Otra=solo en la segunda\r\n";

TEST(HostProfile, ReadsWithoutCaseFirstSectionFirst) {
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"main", "DRN", "012345678901"},  // case, blanks trimmed
      {" MAIN ", "drn", "012345678901"},
      {"Main", "Vacio", ""},
      {"Main", "Citado", "  con blancos  "},  // quotes dropped
      {"impresora", "lprivez", ".T."},        // LF-only lines too
      {"Main", "Otra", "por omisión"},        // the second [main] is not read
      {"Main", "; estación de trabajo", "por omisión"},
      {"Nada", "Drn", "por omisión"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(profileGet(kIni, c.section, c.key, "por omisión"), c.expected) << c.section << "/" << c.key;
}

TEST(HostProfile, WritesOneLineAndKeepsTheRest) {
  struct Case {
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  } cases[] = {
      {"", "main", "Drn", "0001", "[main]\r\nDrn=0001\r\n"},
      {"[Main]\r\nDRN=viejo\r\nX=1\r\n", "main", "drn", "nuevo", "[Main]\r\nDRN=nuevo\r\nX=1\r\n"},
      {"[Main]\nX=1\n\n[Otra]\nY=2\n", "MAIN", "Z", "3", "[Main]\nX=1\nZ=3\r\n\n[Otra]\nY=2\n"},
      {"[Main]\nX=1", "Main", "X", "9", "[Main]\nX=9\r\n"},
      {"[Main]\nX=1", "Main", "Y", "2", "[Main]\nX=1\r\nY=2\r\n"},
      {"[Main]\r\n", "Main", "Y", "2", "[Main]\r\nY=2\r\n"},
      {"; nota\r\n[A]\r\nK=1", "Impresora", "nMrgIz", "5", "; nota\r\n[A]\r\nK=1\r\n[Impresora]\r\nnMrgIz=5\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(profileSet(c.before, c.section, c.key, c.value), c.after) << c.before;
    EXPECT_EQ(profileGet(c.after, c.section, c.key), c.value);
  }
}

TEST(HostProfile, FilesThroughWindowsPaths) {
  ScratchDir scratch;
  PathScope guard(PathConfig{scratch.path() / "prog", scratch.path(), scratch.path() / "c"});
  fs::create_directories(scratch.path() / "prog");
  fs::create_directories(scratch.path() / "c");
  scratch.write("prog/vkDrn.ini", kIni);

  EXPECT_EQ(readProfileString("VKDRN.INI", "main", "drn"), "012345678901");
  EXPECT_EQ(readProfileInt("vkdrn.ini", "Impresora", "nMrgIz", 7), -3);
  EXPECT_EQ(readProfileInt("vkdrn.ini", "Impresora", "lPriVez", 7), 7);
  EXPECT_EQ(readProfileString("C:\\vkDrn.INI", "main", "drn", "none"), "none");  // missing file
  EXPECT_EQ(readProfileString("Q:\\vkDrn.INI", "main", "drn", "none"), "none");  // missing drive

  ASSERT_TRUE(writeProfileString("VkDrn.Ini", "IMPRESORA", "LPRIVEZ", ".F."));
  const std::string expected = std::string(kIni).replace(std::string(kIni).find("lPriVez=.T."), 11, "lPriVez=.F.");
  EXPECT_EQ(testing::readAll(scratch.path() / "prog/vkDrn.ini"), expected);
  EXPECT_FALSE(fs::exists(scratch.path() / "prog/VkDrn.Ini"));

  ASSERT_TRUE(writeProfileString("C:\\vkDrn.INI", "main", "Drn", "0ABC"));  // created on C:
  EXPECT_EQ(testing::readAll(scratch.path() / "c/vkDrn.INI"), "[main]\r\nDrn=0ABC\r\n");
  EXPECT_EQ(writeProfileString("Q:\\vkDrn.INI", "main", "Drn", "x").code(), win::kPathNotFound);
  EXPECT_EQ(writeProfileString("NADA\\vkDrn.INI", "main", "Drn", "x").code(), win::kPathNotFound);
}

}  // namespace
}  // namespace host

namespace host {
namespace {

TEST(HostProfile, WaitsOutAWriterThenFailsWithSharingViolation) {
  testing::ScratchDir scratch;
  PathScope guard(PathConfig{scratch.path(), scratch.path(), std::nullopt});
  const fs::path ini = scratch.write("vkDrn.INI", "[main]\r\nDrn=1\r\n");
  File writer;
  ASSERT_TRUE(writer.open(ini, Access::ReadWrite, Share::Exclusive));
  std::thread done([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    writer.close();
  });
  EXPECT_EQ(readProfileString("vkDrn.INI", "main", "Drn", "x"), "1");
  done.join();

  ASSERT_TRUE(writer.open(ini, Access::ReadWrite, Share::Exclusive));
  EXPECT_EQ(writeProfileString("vkDrn.INI", "main", "Drn", "2").code(), win::kSharingViolation);
  EXPECT_EQ(readProfileString("vkDrn.INI", "main", "Drn", "x"), "x");
}

}  // namespace
}  // namespace host
