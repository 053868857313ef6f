#include "host/dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "host/codepage.h"
#include "scratch.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

TEST(HostWildcard, MatchesAsWindowsDoes) {
  struct Case {
    const char* mask;
    std::string name;
    bool match;
  } cases[] = {
      {"*", "DatDecla.dbf", true},
      {"*.*", "DatDecla.dbf", true},
      {"*.*", "VKSemaph", true},        // no dot, still taken
      {"*.DBF", "datdecla.dbf", true},  // no case
      {"*.DBF", "datdecla.dbf.bak", false},
      {"*.dbf", "copia.old.dbf", true},
      {"*.DBF", "DBF", false},
      {"DatRta*.dbf", "DATRTAJR.DBF", true},
      {"DatRta*.dbf", "DatImpVt.dbf", false},
      {"DATA.*", "DATA", true},
      {"DATA.*", "data.x", true},
      {"DATA.*", "DATAX", false},
      {"*.", "README", true},  // only names without a dot
      {"*.", "read.me", false},
      {"AI??????.TXT", "AI123456.txt", true},
      {"AI??????.TXT", "AI12.TXT", true},  // '?' takes nothing before the dot
      {"AI??????.TXT", "AI1234567.TXT", false},
      {"A?C", "ABC", true},
      {"A?C", "AC", false},
      {"A?C", "A.C", false},  // '?' never takes the dot
      {"DRNIMP11.PK?", "DRNIMP11.PK1", true},
      {"DRNIMP11.PK?", "DRNIMP11.PK", true},
      {"DRNIMP11.PK?", "DRNIMP11.PK10", false},
      {"*a*", "BANANA", true},
      {"*x*", "BANANA", false},
      {"BACKUP.LST", "backup.lst", true},
      {"BACKUP.LST", "backup.lstx", false},
      {"\xE1*", "\xC1rbol", true},  // Windows-1252 letters fold too
  };
  for (const Case& c : cases) EXPECT_EQ(wildcardMatch(c.mask, c.name), c.match) << c.mask << " vs " << c.name;
}

class HostDirTest : public ::testing::Test {
 protected:
  HostDirTest() : paths_(PathConfig{scratch_.path() / "prog", scratch_.path(), std::nullopt}) {
    scratch_.write("prog/DATA/DatDecla.dbf", "12345");
    scratch_.write("prog/DATA/datrtajr.DBF", "1");
    scratch_.write("prog/DATA/DatRtaJr.cdx", "12");
    scratch_.write("prog/DATA/AÑO.DBF", "");
    scratch_.write("prog/DATA/.oculto.dbf", "");
    fs::create_directories(scratch_.path() / "prog/DATA/Sub.DBF");
  }

  ScratchDir scratch_;
  PathScope paths_;
};

std::vector<std::string> names(const std::vector<DirEntry>& entries) {
  std::vector<std::string> out;
  for (const DirEntry& e : entries) out.push_back(e.name);
  return out;
}

TEST_F(HostDirTest, ListsMatchingFilesSortedWithoutCase) {
  Result<std::vector<DirEntry>> list = listDirectory("data\\*.dbf");
  ASSERT_TRUE(list) << list.status().message();
  EXPECT_EQ(names(*list), (std::vector<std::string>{".oculto.dbf", "A\xD1O.DBF", "DatDecla.dbf", "datrtajr.DBF"}));
  const DirEntry& decla = (*list)[2];
  EXPECT_EQ(decla.size, 5u);
  EXPECT_EQ(decla.attributes, attr::kArchive);
  EXPECT_EQ((*list)[0].attributes, attr::kArchive | attr::kHidden);
  EXPECT_GE(decla.modified.year, 2020);
  EXPECT_GE(decla.modified.month, 1);

  Result<std::vector<DirEntry>> withFolders = listDirectory("DATA\\*.DBF", true);
  ASSERT_TRUE(withFolders);
  ASSERT_EQ(withFolders->size(), 5u);
  EXPECT_EQ((*withFolders)[4].name, "Sub.DBF");
  EXPECT_EQ((*withFolders)[4].attributes, attr::kDirectory);
}

TEST_F(HostDirTest, MaskWithoutFolderListsTheProgramFolderAndReadOnlyIsShown) {
  scratch_.write("prog/vkDrn.INI", "x");
  fs::permissions(scratch_.path() / "prog/vkDrn.INI", fs::perms::owner_read);
  Result<std::vector<DirEntry>> list = listDirectory("*.ini");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  if (::geteuid() != 0) {
    EXPECT_EQ((*list)[0].attributes, attr::kArchive | attr::kReadOnly);
  }

  Result<std::vector<DirEntry>> none = listDirectory("*.XYZ");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST_F(HostDirTest, MissingFolderOrDriveIsAnError) {
  EXPECT_EQ(listDirectory("NADA\\*.*").status().code(), win::kPathNotFound);
  EXPECT_EQ(listDirectory("Q:\\*.*").status().code(), win::kPathNotFound);
}

TEST_F(HostDirTest, ExistenceWithoutCase) {
  EXPECT_TRUE(fileExists("DATA\\DATDECLA.DBF"));
  EXPECT_TRUE(fileExists("data\\a\xF1o.dbf"));
  EXPECT_FALSE(fileExists("DATA"));  // a folder is no file
  EXPECT_FALSE(fileExists("DATA\\nada.dbf"));
  EXPECT_FALSE(fileExists("Z:\\DATA\\DatDecla.dbf"));
  EXPECT_TRUE(folderExists("data"));
  EXPECT_TRUE(folderExists("\\PROG\\DATA"));
  EXPECT_FALSE(folderExists("DATA\\DatDecla.dbf"));
}

TEST_F(HostDirTest, MakeAndRemoveFolders) {
  const fs::path forms = scratch_.path() / "prog/FORMS";
  EXPECT_TRUE(makeFolder(forms));
  EXPECT_TRUE(fs::is_directory(forms));
  EXPECT_EQ(makeFolder(forms).code(), win::kAlreadyExists);
  EXPECT_EQ(makeFolder(scratch_.path() / "prog/NO/SUB").code(), win::kPathNotFound);

  scratch_.write("prog/FORMS/vkImRtJr");
  EXPECT_EQ(removeFolder(forms).code(), win::kDirNotEmpty);
  fs::remove(forms / "vkImRtJr");
  EXPECT_TRUE(removeFolder(forms));
  EXPECT_FALSE(fs::exists(forms));
  EXPECT_EQ(removeFolder(forms).code(), win::kFileNotFound);
}

TEST_F(HostDirTest, CopyFileRespectsTargetAndSharing) {
  const fs::path from = scratch_.path() / "prog/DATA/DatDecla.dbf";
  const fs::path to = scratch_.path() / "prog/copia.dbf";
  const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  fs::last_write_time(from, stamp);
  ASSERT_TRUE(copyFile(from, to));
  EXPECT_EQ(testing::readAll(to), "12345");
  EXPECT_EQ(fs::last_write_time(to), stamp);

  scratch_.write("prog/otra.dbf", "old content, longer");
  EXPECT_EQ(copyFile(from, scratch_.path() / "prog/otra.dbf", true).code(), win::kFileExists);
  ASSERT_TRUE(copyFile(from, scratch_.path() / "prog/otra.dbf"));
  EXPECT_EQ(testing::readAll(scratch_.path() / "prog/otra.dbf"), "12345");

  File held;
  ASSERT_TRUE(held.open(from, Access::ReadWrite, Share::Exclusive));
  EXPECT_EQ(copyFile(from, to).code(), win::kSharingViolation);
  EXPECT_EQ(copyFile(scratch_.path() / "prog/nada.dbf", to).code(), win::kFileNotFound);
}

}  // namespace
}  // namespace host
