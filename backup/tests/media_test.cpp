// Removable media: piece names, spreading an archive over several media and
// joining it back, and what is (and is not) erased from a medium.
#include <gtest/gtest.h>

#include "backup/media.h"
#include "scratch.h"

namespace backup {
namespace {

namespace fs = std::filesystem;
using testing::read;
using testing::Scratch;
using testing::write;

// A set of media of one size that take turns at one mount point: insert(n)
// puts medium n there.
class FakeMedia : public Medium {
 public:
  // Each medium has capacity bytes; the mount point holds the medium in the drive, and the shelf
  // holds one folder per medium.
  FakeMedia(const fs::path& mount, const fs::path& shelf, std::uint64_t capacity)
      : Medium(mount), shelf_(shelf), capacity_(capacity) {
    fs::create_directories(mount);
  }
  bool present = true;
  std::optional<std::uint64_t> freeSpace() override {
    // No medium in the drive reports no free space at all, unlike a full one.
    if (!present) return std::nullopt;
    std::uint64_t used = 0;
    // Counts only regular files at the top level; folders and their contents are not included.
    for (auto& e : fs::directory_iterator(root()))
      if (e.is_regular_file()) used += e.file_size();
    // min keeps the subtraction from wrapping if more than the capacity is stored.
    return capacity_ - std::min(used, capacity_);
  }
  // Puts the medium in the drive back on the shelf and takes medium n.
  void insert(int n) {
    // Medium current_ is already in the drive, so asking for it again moves nothing.
    if (n == current_) return;
    fs::create_directories(slot(current_));
    // Moves everything in the drive to the current medium's shelf slot, then brings medium n's
    // slot into the drive, so files follow their medium.
    for (auto& e : fs::directory_iterator(root())) fs::rename(e.path(), slot(current_) / e.path().filename());
    fs::create_directories(slot(n));
    for (auto& e : fs::directory_iterator(slot(n))) fs::rename(e.path(), root() / e.path().filename());
    current_ = n;
  }
  fs::path slot(int n) const { return shelf_ / std::to_string(n); }
  int current() const { return current_; }

 protected:
  bool mounted() const override { return present; }

 private:
  fs::path shelf_;
  std::uint64_t capacity_;
  // Medium 1 starts in the drive.
  int current_ = 1;
};

std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  // Bytes vary with the position, so a misplaced or repeated block in the joined file shows up in
  // the comparison.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
  return s;
}

struct Script {
  std::vector<std::string> said;
  // Values are used in order, one per request; a value of 0 or below answers yes without changing
  // the medium.
  std::vector<int> inserts;  // which medium to put in when asked for piece n (by order)
  std::size_t nextInsert = 0;
  bool overwriteAnswer = true;
  FakeMedia* media = nullptr;

  MediaDialog dialog() {
    MediaDialog d;
    d.insert = [this](int n) {
      said.push_back("insert " + std::to_string(n));
      // Once the scripted answers are used up, the user declines, which stops the operation.
      if (nextInsert >= inserts.size()) return false;
      int m = inserts[nextInsert++];
      if (m > 0) media->insert(m);
      return true;
    };
    d.notPresent = [this] { said.push_back("not present"); };
    d.overwrite = [this] {
      said.push_back("overwrite?");
      return overwriteAnswer;
    };
    d.outOfSequence = [this](int n) { said.push_back("out of sequence " + std::to_string(n)); };
    d.error = [this](const std::string& m, const std::string& t) { said.push_back("error " + t + ": " + m); };
    return d;
  }
};

TEST(PieceTest, IdsRunThroughDigitsThenLetters) {
  // Pieces 1 to 9 end in digits, 10 to 35 in the letters A to Z; 36 has no id.
  EXPECT_EQ(pieceName(1), "DRNIMP11.PK1");
  EXPECT_EQ(pieceName(9), "DRNIMP11.PK9");
  EXPECT_EQ(pieceName(10), "DRNIMP11.PKA");
  EXPECT_EQ(pieceId(35), "Z");
  EXPECT_EQ(pieceId(36), "");
}

class MediaTest : public ::testing::Test {
 protected:
  Scratch dir;
  // Each medium holds 1457664 bytes.
  FakeMedia media{dir / "mnt", dir / "shelf", 1457664};
};

TEST_F(MediaTest, AnArchiveIsSpreadAndJoinedBack) {
  // 3,000,000 bytes over 1,457,664-byte media gives two full pieces and 3,000,000 − 2 × 1,457,664
  // = 84,672 bytes in the third.
  const fs::path archive = write(dir / "FWBACKUP.TMP", pattern(3000000));
  Script s;
  s.media = &media;
  s.inserts = {1, 2, 3};
  MediaDialog d = s.dialog();
  std::vector<int> percents;
  d.progress = [&](int p) { percents.push_back(p); };
  ASSERT_TRUE(spreadOverMedia(archive, media, d));
  EXPECT_EQ(s.said, (std::vector<std::string>{"insert 1", "insert 2", "insert 3"}));
  EXPECT_EQ(percents.back(), 100);
  // Putting in medium 4 moves medium 3's piece to its slot, so every piece can be checked on the
  // shelf.
  media.insert(4);
  EXPECT_EQ(fs::file_size(media.slot(1) / "DRNIMP11.PK1"), 1457664u);
  EXPECT_EQ(fs::file_size(media.slot(2) / "DRNIMP11.PK2"), 1457664u);
  EXPECT_EQ(fs::file_size(media.slot(3) / "DRNIMP11.PK3"), 84672u);

  // Back: the first medium is in; it asks for 2, is given 3 (out of
  // sequence), then 2, then 3.
  media.insert(1);
  Script j;
  j.media = &media;
  // It asks for 2 and gets 3, reports it as out of sequence, asks for 2 again and gets it, then
  // asks for 3; all three answers are used.
  j.inserts = {3, 2, 3};
  const fs::path work = dir / "JOINED.TMP";
  ASSERT_TRUE(joinFromMedia(media, work, j.dialog()));
  EXPECT_EQ(j.said, (std::vector<std::string>{"insert 2", "out of sequence 2", "insert 2", "insert 3"}));
  EXPECT_EQ(read(work), read(archive));
}

TEST_F(MediaTest, APieceThatFilledItsMediumAsksForOneMore) {
  // An archive of exactly one medium's size fills medium 1 completely.
  const fs::path archive = write(dir / "FWBACKUP.TMP", pattern(1457664));
  Script s;
  s.media = &media;
  s.inserts = {1};
  ASSERT_TRUE(spreadOverMedia(archive, media, s.dialog()));
  Script j;
  j.media = &media;
  j.inserts = {};
  // A full medium may continue on the next one, so the join asks for medium 2; with no answers
  // left it fails.
  EXPECT_FALSE(joinFromMedia(media, dir / "JOINED.TMP", j.dialog()));
  EXPECT_EQ(j.said, std::vector<std::string>{"insert 2"});
}

TEST_F(MediaTest, AMediumWithFreeSpaceIsASinglePieceArchive) {
  // The medium has free space left, so its only piece is the last one and the join asks for
  // nothing.
  write(media.root() / "DRNIMP11.PK1", "whole");
  Script j;
  j.media = &media;
  ASSERT_TRUE(joinFromMedia(media, dir / "JOINED.TMP", j.dialog()));
  EXPECT_TRUE(j.said.empty());
  EXPECT_EQ(read(dir / "JOINED.TMP"), "whole");
}

TEST_F(MediaTest, OnlyRegularFilesAtTheRootAreErasedAndOnlyWhenTheUserAgrees) {
  const fs::path archive = write(dir / "FWBACKUP.TMP", "zip");
  write(media.root() / "OLD.TXT", "old");
  write(media.root() / "KEEP/INNER.TXT", "inner");
  write(dir / "precious.txt", "precious");
  fs::create_symlink(dir / "precious.txt", media.root() / "LINK.TXT");

  Script no;
  no.media = &media;
  no.inserts = {1};
  no.overwriteAnswer = false;
  // Refusing to overwrite ends the backup without erasing anything.
  EXPECT_FALSE(spreadOverMedia(archive, media, no.dialog()));
  EXPECT_EQ(no.said, (std::vector<std::string>{"insert 1", "overwrite?"}));
  EXPECT_TRUE(fs::exists(media.root() / "OLD.TXT"));

  Script yes;
  yes.media = &media;
  yes.inserts = {1};
  // Agreeing erases only regular files at the medium's root: the link, the link's target and the
  // subfolder survive.
  ASSERT_TRUE(spreadOverMedia(archive, media, yes.dialog()));
  EXPECT_FALSE(fs::exists(media.root() / "OLD.TXT"));
  EXPECT_TRUE(fs::is_symlink(media.root() / "LINK.TXT"));
  EXPECT_EQ(read(dir / "precious.txt"), "precious");
  EXPECT_EQ(read(media.root() / "KEEP/INNER.TXT"), "inner");
  EXPECT_EQ(read(media.root() / "DRNIMP11.PK1"), "zip");
}

TEST_F(MediaTest, AMissingMediumOrALeavingUserStops) {
  const fs::path archive = write(dir / "FWBACKUP.TMP", "zip");
  // The drive reports no medium, so after the request the user is told it is not present and the
  // backup fails.
  media.present = false;
  Script s;
  s.media = &media;
  s.inserts = {1};
  EXPECT_FALSE(spreadOverMedia(archive, media, s.dialog()));
  EXPECT_EQ(s.said, (std::vector<std::string>{"insert 1", "not present"}));

  media.present = true;
  Script leave;
  leave.media = &media;
  // No scripted answers: the first request is declined and nothing is written to the medium.
  EXPECT_FALSE(spreadOverMedia(archive, media, leave.dialog()));
  EXPECT_FALSE(fs::exists(media.root() / "DRNIMP11.PK1"));
}

TEST(MountedMediumTest, AFolderThatIsNotAMountPointIsNoMedium) {
  Scratch dir;
  fs::create_directories(dir / "usb");
  // A plain Medium treats a folder that is not a mount point, or one that does not exist, as
  // having no free space.
  Medium m(dir / "usb");
  EXPECT_FALSE(m.freeSpace().has_value());
  Medium missing(dir / "none");
  EXPECT_FALSE(missing.freeSpace().has_value());
}

}  // namespace
}  // namespace backup
