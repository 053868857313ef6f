// The archive: a round trip of a small installation, what standard tools
// read of it, a failed backup that leaves the previous archive whole, and
// restores of hostile or damaged archives that change nothing.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <sstream>

#include "backup/archive.h"
#include "dbf/cdx.h"
#include "dbf/env.h"
#include "dbf/table.h"
#include "scratch.h"

namespace backup {
namespace {

namespace fs = std::filesystem;
using testing::read;
using testing::Scratch;
using testing::snapshot;
using testing::write;

// Fixture tables come from the folder named by the DRN_FIXTURES_DIR build definition, so the round
// trip exercises real DBF, CDX and FPT files rather than invented bytes.
const fs::path kFixtures = fs::path(DRN_FIXTURES_DIR) / "xbase";

// An archive written entry by entry, names as given.
fs::path rawArchive(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& entries,
                    bool stored = false) {
  int err = 0;
  // ZIP_TRUNCATE makes each call start from an empty archive even when the file already exists, so
  // a name reused across loop iterations never carries earlier entries along.
  zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  EXPECT_NE(za, nullptr);
  for (const auto& [name, bytes] : entries) {
    // With freep set to 0, libzip never frees the strings; it reads them only when zip_close
    // writes the archive, so the caller's entries vector must outlive this function's close, which
    // it does.
    zip_source_t* src = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
    // ZIP_FL_ENC_RAW stores each name byte for byte, so backslashes, drive letters and ".." reach
    // restoreArchive exactly as the hostile tests write them.
    zip_int64_t i = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_RAW);
    EXPECT_GE(i, 0) << name;
    // A stored (uncompressed) entry keeps its bytes verbatim in the file, which is what lets
    // ADamagedEntryChangesNothing find the body and flip one byte of it.
    if (stored) zip_set_file_compression(za, i, ZIP_CM_STORE, 0);
  }
  EXPECT_EQ(zip_close(za), 0);
  return file;
}

class ArchiveTest : public ::testing::Test {
 protected:
  // Masks are newline-separated and resolved under install, so scan("*.DBF") lists only the
  // program folder, never the archive written to elsewhere.
  FileList scan(const char* list) { return scanFiles(install.path(), parseList(list)); }

  // Archives go to elsewhere so they are neither scanned into themselves nor removed with the
  // install tree, and so escapes from install can be detected there.
  Scratch install, elsewhere;
};

// Five files must round-trip: the three fixture files, a 300,000-byte generated table in a
// numbered folder, and a name with a space and a non-ASCII letter.
TEST_F(ArchiveTest, RoundTripGivesEveryByteBackAndTablesOpenWithTheirTags) {
  fs::create_directories(install / "DATA");
  for (const char* f : {"DECL.DBF", "DECL.CDX", "DECL.FPT"}) fs::copy_file(kFixtures / f, install / "DATA" / f);
  std::string big(300000, '\0');
  // Fills the table with bytes derived from each index, so a restore that kept only the length or
  // a repeated block would fail the byte comparison.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 3);
  write(install / "00012345/ParmFor1.dbf", big);
  write(install / "DATA/AÑO 2010.DBF", "año");
  const auto before = snapshot(install.path());

  // "*.DBF" also takes "ParmFor1.dbf", so masks match regardless of case; 3 fixtures + 2 written
  // files give the 5 listed.
  FileList list = scan("*.DBF\n*.CDX\n*.FPT");
  ASSERT_EQ(list.files.size(), 5u);
  std::vector<double> overall;
  const fs::path archive = elsewhere / "DRNIMP11.PK1";
  // The third progress value is the overall fraction; it must never go backwards and must end at
  // exactly 1.0.
  ASSERT_TRUE(makeArchive(list.files, archive, [&](std::size_t, double, double o) { overall.push_back(o); }));
  ASSERT_FALSE(overall.empty());
  EXPECT_TRUE(std::is_sorted(overall.begin(), overall.end()));
  EXPECT_DOUBLE_EQ(overall.back(), 1.0);

  // Removing both folders means every restored file had to be recreated from the archive,
  // including its parent directories.
  fs::remove_all(install / "DATA");
  fs::remove_all(install / "00012345");
  std::vector<std::string> names;
  ASSERT_TRUE(restoreArchive(archive, install.path(),
                             [&](std::size_t, std::size_t, const std::string& n) { names.push_back(n); }));
  EXPECT_EQ(names.size(), 5u);

  // Names come back in upper case, as the program lists them; bytes unchanged.
  std::map<std::string, std::string> expected;
  // Restore writes entry names upper-cased, so the expected map upper-cases each path from the
  // first snapshot, e.g. "00012345/ParmFor1.dbf" becomes "00012345/PARMFOR1.DBF".
  for (const auto& [name, bytes] : before) {
    std::string up = name;
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    expected[up] = bytes;
  }
  EXPECT_EQ(snapshot(install.path()), expected);

  std::unique_ptr<dbf::Table> t;
  dbf::OpenOptions o;
  ASSERT_TRUE(dbf::Table::open((install / "DATA/DECL.DBF").string(), o, &t).ok());
  std::unique_ptr<dbf::detail::File> f;
  ASSERT_TRUE(
      dbf::detail::env()
          .open((install / "DATA/DECL.CDX").string(), dbf::detail::Access::Read, dbf::detail::Share::Shared, false, &f)
          .ok());
  std::unique_ptr<dbf::CdxBag> bag;
  ASSERT_TRUE(dbf::CdxBag::open(std::move(f), dbf::CdxBag::Mode::ReadOnly, &bag).ok());
  // Each tag as the fixture's manifest describes it: name, key type, count.
  std::istringstream manifest(read(kFixtures / "decl-tags.tsv"));
  std::string line;
  // The manifest's first line is a header and is read once here so the loop sees only tag rows.
  std::getline(manifest, line);
  int checked = 0;
  while (std::getline(manifest, line)) {
    std::vector<std::string> col;
    std::istringstream cells(line);
    for (std::string c; std::getline(cells, c, '\t');) col.push_back(c);
    // Columns used: 1 is the tag name, 4 begins with the key-type letter, 8 is the expected key
    // count as decimal text.
    ASSERT_GE(col.size(), 9u);
    dbf::CdxTag* tag = bag->tag(col[1]);
    ASSERT_NE(tag, nullptr) << col[1];
    // The key type is set from the manifest before the consistency check, since the check reads
    // keys by that type.
    ASSERT_TRUE(tag->setKeyType(dbf::KeyType(col[4][0])).ok());
    std::string why;
    EXPECT_TRUE(dbf::tagIsConsistent(*tag, &why)) << col[1] << ": " << why;
    std::uint64_t n = 0;
    ASSERT_TRUE(tag->count(&n).ok());
    EXPECT_EQ(std::to_string(n), col[8]);
    ++checked;
  }
  // Every tag in the bag must have had a manifest row, so a tag lost or added by the round trip
  // fails here.
  EXPECT_EQ(checked, static_cast<int>(bag->tags().size()));
  EXPECT_GT(t->recCount(), 0u);
}

TEST_F(ArchiveTest, StandardToolsReadTheArchive) {
  write(install / "DATA/DATDECLA.DBF", std::string(5000, 'x'));
  write(install / "DATA/SUB/AÑO.CDX", "y");
  const fs::path archive = elsewhere / "DRNIMP11.PK1";
  // "*.*" takes both files, including the one in a subfolder with a non-ASCII name.
  ASSERT_TRUE(makeArchive(scan("*.*").files, archive));
  // unzip -t tests every entry's data; -qq keeps it quiet so only the exit status matters.
  const std::string unzip = "unzip -tqq '" + archive.string() + "' > /dev/null";
  EXPECT_EQ(std::system(unzip.c_str()), 0);
  const fs::path out = elsewhere / "names.txt";
  // Python's zipfile decodes a name as UTF-8 only when the entry carries the UTF-8 flag, otherwise
  // as code page 437, so the exact "AÑO" below proves the flag is written.
  const std::string py =
      "python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
      "assert z.testzip() is None; open(sys.argv[2],'w',encoding='utf-8').write('|'.join(z.namelist()))\" '" +
      archive.string() + "' '" + out.string() + "'";
  ASSERT_EQ(std::system(py.c_str()), 0);
  // Names come back in archive order, with forward slashes, under DATA/SUB as scanned.
  EXPECT_EQ(read(out), "DATA/DATDECLA.DBF|DATA/SUB/AÑO.CDX");
}

TEST_F(ArchiveTest, AFailedBackupLeavesThePreviousArchiveWhole) {
  write(install / "DATA/A.DBF", "first");
  write(install / "DATA/B.DBF", "second");
  const fs::path archive = elsewhere / "DRNIMP11.PK1";
  ASSERT_TRUE(makeArchive(scan("*.DBF").files, archive));
  const std::string previous = read(archive);

  write(install / "DATA/C.DBF", "third");
  FileList list = scan("*.DBF");
  // The list still names B.DBF, so packing must fail on a file that vanished after scanning.
  fs::remove(install / "DATA/B.DBF");  // gone between the scan and the packing
  Outcome o = makeArchive(list.files, archive);
  EXPECT_FALSE(o);
  // The old archive must be left byte for byte, so the new one is built elsewhere and only put in
  // place on success.
  EXPECT_EQ(read(archive), previous);
  std::vector<std::string> left;
  // Only the archive may remain in elsewhere: any temporary file from the failed attempt must have
  // been removed.
  for (auto& e : fs::directory_iterator(elsewhere.path())) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"DRNIMP11.PK1"});

  // An empty file list is also a failure and likewise leaves the previous archive as it was.
  EXPECT_FALSE(makeArchive({}, archive));
  EXPECT_EQ(read(archive), previous);
}

TEST_F(ArchiveTest, HostileArchivesAreRefusedAndChangeNothing) {
  write(install / "DATA/DATDECLA.DBF", "keep");
  // LINKOUT leads from install to elsewhere, so an entry under it would land outside the program
  // folder.
  fs::create_directory_symlink(elsewhere.path(), install / "LINKOUT");
  fs::create_directories(install / "DATA/SUB");
  // BACK points back to DATA, a link that stays inside install and is used below as an allowed way
  // in.
  fs::create_directory_symlink(install / "DATA", install / "DATA/SUB/BACK");
  const auto before = snapshot(install.path());
  const auto outsideBefore = snapshot(elsewhere.path());

  // Covers absolute paths in both slash styles, drive-letter forms, ".." climbs in both
  // separators, the outward link in two cases, and a name that is only the folder itself.
  const char* hostile[] = {"/abs.txt",
                           "\\abs.txt",
                           "C:/x.txt",
                           "C:x.txt",
                           "../up.txt",
                           "DATA/../../up.txt",
                           "DATA\\..\\..\\up.txt",
                           "LINKOUT/x.txt",
                           "linkout\\x.txt",
                           "./"};
  for (const char* name : hostile) {
    Scratch tmp;
    // A harmless entry comes first, so an unchanged snapshot proves every name is checked before
    // anything is written.
    const fs::path a = rawArchive(tmp / "DRNIMP11.PK1", {{"DATA/GOOD.TXT", "good"}, {name, "evil"}});
    Outcome o = restoreArchive(a, install.path());
    EXPECT_FALSE(o) << name;
    EXPECT_NE(o.error.find("no permitido"), std::string::npos) << o.error;
    EXPECT_EQ(snapshot(install.path()), before) << name;
    EXPECT_EQ(snapshot(elsewhere.path()), outsideBefore) << name;
  }
  // A link that stays inside the program folder is only a way in.
  Scratch tmp;
  ASSERT_TRUE(restoreArchive(rawArchive(tmp / "A.PK1", {{"DATA/SUB/BACK/NEW.TXT", "n"}}), install.path()));
  EXPECT_EQ(read(install / "DATA/NEW.TXT"), "n");
}

TEST_F(ArchiveTest, AnArchiveLargerThanTheFreeSpaceIsRefused) {
  write(install / "DATA/DATDECLA.DBF", "keep");
  Scratch tmp;
  // Entries need 1000 + 1 = 1001 bytes in all; the 4 bytes of the file being replaced are not
  // subtracted.
  const fs::path a = rawArchive(tmp / "A.PK1", {{"DATA/DATDECLA.DBF", std::string(1000, 'n')}, {"DATA/X.DBF", "x"}});
  const auto before = snapshot(install.path());
  // Builds a free-space reporter that ignores the path and always returns n, standing in for the
  // disk query.
  auto space = [](std::uint64_t n) { return [n](const fs::path&) { return n; }; };
  Outcome o = restoreArchive(a, install.path(), {}, space(1000));
  EXPECT_FALSE(o);
  // With 1000 free, 1001 are needed; the refusal prints the need with thousands separators,
  // "1,001".
  EXPECT_NE(o.error.find("1,001"), std::string::npos) << o.error;
  EXPECT_EQ(snapshot(install.path()), before);
  // Exactly 1001 free is enough, so the check refuses only when the need exceeds the space.
  EXPECT_TRUE(restoreArchive(a, install.path(), {}, space(1001)));
  EXPECT_EQ(read(install / "DATA/DATDECLA.DBF"), std::string(1000, 'n'));
}

TEST_F(ArchiveTest, NamesWithBackslashesAndOtherCaseReplaceTheFilesThere) {
  write(install / "data/DatDecla.dbf", "old");
  Scratch tmp;
  // Backslash names are read as folders, and DATA\DATDECLA.DBF matches the existing
  // data/DatDecla.dbf in spite of its case.
  const fs::path a = rawArchive(tmp / "A.PK1", {{"DATA\\DATDECLA.DBF", "new"}, {"FORMS\\NUEVO.VK", "vk"}});
  ASSERT_TRUE(restoreArchive(a, install.path()));
  // The existing file keeps its own case and gets the new bytes; no second upper-case copy
  // appears; FORMS is created as named.
  EXPECT_EQ(snapshot(install.path()),
            (std::map<std::string, std::string>{{"FORMS/NUEVO.VK", "vk"}, {"data/DatDecla.dbf", "new"}}));
}

TEST_F(ArchiveTest, ADamagedEntryChangesNothing) {
  write(install / "DATA/DATDECLA.DBF", "old");
  Scratch tmp;
  const std::string body = "CONTENIDO UNICO DE LA ENTRADA DAÑADA";
  const fs::path a = rawArchive(tmp / "A.PK1", {{"DATA/NUEVO.DBF", "fresh"}, {"DATA/DATDECLA.DBF", body}}, true);
  std::string bytes = read(a);
  // The body is found in the raw file because its entry was stored, not compressed.
  const std::size_t at = bytes.find(body);
  ASSERT_NE(at, std::string::npos);
  // Index 3 is the ASCII letter "T"; XOR 0x20 flips its case, so the stored CRC no longer matches
  // the data.
  bytes[at + 3] ^= 0x20;
  write(a, bytes);
  const auto before = snapshot(install.path());
  // The intact NUEVO.DBF comes first yet is not written either, so every entry is verified before
  // any file changes.
  EXPECT_FALSE(restoreArchive(a, install.path()));
  EXPECT_EQ(snapshot(install.path()), before);
  // A missing archive file is a plain failure, not a crash.
  EXPECT_FALSE(restoreArchive(tmp / "MISSING.PK1", install.path()));
}

}  // namespace
}  // namespace backup
