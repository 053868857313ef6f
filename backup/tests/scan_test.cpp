// The list file and the scan: which files each list selects in a small
// installation, the rows, the totals and the refused masks.
#include <gtest/gtest.h>

#include "backup/scan.h"
#include "scratch.h"

namespace backup {
namespace {

namespace fs = std::filesystem;
using testing::Scratch;
using testing::write;

class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write(dir / "ROOT.DBF", "root");
    write(dir / "DATA/DatDecla.dbf", "0123456789");
    write(dir / "DATA/DatDecla.cdx", "idx");
    write(dir / "DATA/borrar.tmp", "t");
    write(dir / "DATA/con blanco.dbf", "b");
    write(dir / "DATA/VKDAAGVE.03", "gve");
    write(dir / "DATA/.oculto.dbf", "h");
    write(dir / "DATA/SUB/deep.dbf", "deep");
    write(dir / "00012345/ParmFor1.dbf", "p");
    write(dir / ".git/x.dbf", "no");
    write(dir / "FORMS/VKIMRTJR.VK", "script");
    fs::create_directory_symlink(dir / "DATA", dir / "ENLACE");
    write(outside / "secreto.dbf", "s");
    fs::create_directory_symlink(outside.path(), dir / "DATA/FUERA");
  }
  std::vector<std::string> paths(const char* list) {
    std::vector<std::string> out;
    for (const ListedFile& f : scanFiles(dir.path(), parseList(list)).files) out.push_back(f.path);
    return out;
  }
  Scratch dir, outside;
};

TEST_F(ScanTest, ListsSelectTheirFiles) {
  using V = std::vector<std::string>;
  struct Case {
    const char* list;
    V expected;
  };
  const Case cases[] = {
      // Every subfolder at any depth; never the program folder itself, hidden
      // names, or anything behind a link.
      {"*.DBF", {"00012345\\PARMFOR1.DBF", "DATA\\CON BLANCO.DBF", "DATA\\DATDECLA.DBF", "DATA\\SUB\\DEEP.DBF"}},
      {"*.*\r\n-*.TMP\r\n-*.VK\r\n-*.DBF", {"DATA\\DATDECLA.CDX", "DATA\\VKDAAGVE.03"}},
      // A path in the mask is taken from each folder it is applied in.
      {"SUB\\*.DBF", {"DATA\\SUB\\DEEP.DBF"}},
      // Selected by two masks, listed once; an exclusion removes it however
      // many masks selected it, and from the program folder with its path.
      {"*.DBF\nDAT*.DBF\n*DECLA.*",
       {"00012345\\PARMFOR1.DBF", "DATA\\CON BLANCO.DBF", "DATA\\DATDECLA.CDX", "DATA\\DATDECLA.DBF",
        "DATA\\SUB\\DEEP.DBF"}},
      {"*.DBF\nDAT*.DBF\n-data\\datdecla.dbf",
       {"00012345\\PARMFOR1.DBF", "DATA\\CON BLANCO.DBF", "DATA\\SUB\\DEEP.DBF"}},
      // The accounting product's period markers are never excluded.
      {"VKDAAGVE.*\n-VKDAAGVE.*", {"DATA\\VKDAAGVE.03"}},
      {"\n   \n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(paths(c.list), c.expected) << c.list;
}

TEST_F(ScanTest, MasksThatReachOutAreRefused) {
  MaskList l = parseList("..\\*.DBF\nC:\\*.DBF\n\\DRNIMP10\\*.DBF\n/etc/*\n-DATA\\..\\..\\*\n*.CDX");
  EXPECT_EQ(l.refused,
            (std::vector<std::string>{"..\\*.DBF", "C:\\*.DBF", "\\DRNIMP10\\*.DBF", "/etc/*", "-DATA\\..\\..\\*"}));
  ASSERT_EQ(l.masks.size(), 1u);
  EXPECT_EQ(l.masks[0].text, "*.CDX");
  EXPECT_EQ(scanFiles(dir.path(), l).files.size(), 1u);
}

TEST_F(ScanTest, RowsTotalsAndTexts) {
  FileList list = scanFiles(dir.path(), parseList("DatDecla.*\ncon blanco.dbf"));
  ASSERT_EQ(list.files.size(), 3u);
  EXPECT_EQ(list.totalBytes, 10u + 3u + 1u);
  EXPECT_EQ(fileRow(list.files[2]), "DATA\\DATDECLA.DBF" + std::string(45 - 17, ' ') + "[         10]");
  EXPECT_EQ(list.files[0].disk, dir / "DATA/con blanco.dbf");
  EXPECT_EQ(fileRow({"X", {}, 1234567}), "X" + std::string(44, ' ') + "[  1,234,567]");
  EXPECT_EQ(countText(1234), "1,234 Archivos");
  EXPECT_EQ(countText(12), "12 Archivos");
  EXPECT_EQ(bytesText(3000000), "  3,000,000 bytes");
  EXPECT_EQ(withThousands(999), "999");
  EXPECT_EQ(withThousands(1000), "1,000");
  EXPECT_EQ(entryName("DATA\\A\xD1O.DBF"), "DATA/A\xC3\x91O.DBF");
}

TEST_F(ScanTest, TheShippedListTakesEveryTableMemoAndIndexOfTheSubfolders) {
  write(dir / "DATA/DatDecla.fpt", "m");
  write(dir / "FORMS/vkFuente.dbt", "t");
  write(dir / "vkUsers.dbf", "u");
  const std::string shipped = testing::read(fs::path(DRN_SOURCE_DIR) / "data/backup.lst");
  EXPECT_EQ(paths(shipped.c_str()),
            (std::vector<std::string>{"00012345\\PARMFOR1.DBF", "DATA\\CON BLANCO.DBF", "DATA\\DATDECLA.CDX",
                                      "DATA\\DATDECLA.DBF", "DATA\\DATDECLA.FPT", "DATA\\SUB\\DEEP.DBF",
                                      "FORMS\\VKFUENTE.DBT"}));
}

TEST_F(ScanTest, TheTreeIsSortedAndSkipsLinksAndHiddenFolders) {
  EXPECT_EQ(folderTree(dir.path()), (std::vector<std::string>{"", "00012345", "DATA", "DATA\\SUB", "FORMS"}));
}

}  // namespace
}  // namespace backup
