#include "host/file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "host/confine.h"
#include "host/dir.h"
#include "host/faults.h"
#include "scratch.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using testing::ChildHolder;
using testing::ScratchDir;

// A record-lock offset of the xBase convention, above 4 GB.
constexpr std::uint64_t kHighRecordLock = 0x100000000ULL + 42;

class HostFileTest : public ::testing::Test {
 protected:
  HostFileTest() : table_(scratch_.write("DatDecla.dbf", "0123456789")) {}

  ScratchDir scratch_;
  fs::path table_;
};

TEST_F(HostFileTest, OpenFailuresCarryWindowsCodes) {
  File f;
  struct Case {
    fs::path path;
    Access access;
    Disposition disposition;
    int code;
  } cases[] = {
      {scratch_.path() / "nada.dbf", Access::Read, Disposition::OpenExisting, win::kFileNotFound},
      {scratch_.path() / "NO/nada.dbf", Access::Read, Disposition::OpenExisting, win::kPathNotFound},
      {scratch_.path() / "NO/nada.dbf", Access::ReadWrite, Disposition::OpenAlways, win::kPathNotFound},
      {table_, Access::ReadWrite, Disposition::CreateNew, win::kFileExists},
      {scratch_.path(), Access::Read, Disposition::OpenExisting, win::kAccessDenied},  // a folder
  };
  for (const Case& c : cases) {
    Status s = f.open(c.path, c.access, Share::Shared, c.disposition);
    EXPECT_EQ(s.code(), c.code) << c.path << ": " << s.message();
    EXPECT_FALSE(f.isOpen());
  }
  Status s = f.open(scratch_.path() / "nada.dbf", Access::Read, Share::Shared);
  EXPECT_NE(s.message().find("nada.dbf"), std::string::npos);
  EXPECT_NE(s.message().find("file not found (2"), std::string::npos);
}

TEST_F(HostFileTest, ReadWriteSizeTruncate) {
  File f;
  ASSERT_TRUE(f.open(table_, Access::ReadWrite, Share::Shared));
  ASSERT_TRUE(f.write(8, "ABCD", 4));  // overwrites 2 bytes, extends by 2
  EXPECT_EQ(*f.size(), 12u);
  char buf[16] = {};
  Result<std::size_t> n = f.read(6, buf, sizeof buf);
  ASSERT_TRUE(n);
  EXPECT_EQ(std::string(buf, *n), "67ABCD");  // short only at the end
  EXPECT_EQ(*f.read(100, buf, 4), 0u);
  ASSERT_TRUE(f.truncate(3));
  EXPECT_TRUE(f.flush(true));
  ASSERT_TRUE(f.close());
  EXPECT_EQ(testing::readAll(table_), "012");
  EXPECT_EQ(f.write(0, "x", 1).code(), win::kInvalidHandle);

  File r;
  ASSERT_TRUE(r.open(table_, Access::Read, Share::Shared));
  EXPECT_EQ(r.write(0, "x", 1).code(), win::kAccessDenied);
  EXPECT_EQ(r.truncate(0).code(), win::kAccessDenied);

  File moved = std::move(r);
  EXPECT_FALSE(r.isOpen());
  EXPECT_TRUE(moved.isOpen());
  EXPECT_EQ(*moved.read(0, buf, 3), 3u);
}

TEST_F(HostFileTest, ReadFileGivesTheWholeFileOrNothing) {
  const std::string bytes("A\0B\r\nC\xF1", 7);
  EXPECT_EQ(readFile(scratch_.write("LISTA.TXT", bytes)), bytes);
  EXPECT_EQ(readFile(scratch_.write("VACIO.TXT")), std::string());
  EXPECT_EQ(readFile(scratch_.path() / "nada.txt"), std::nullopt);
  EXPECT_EQ(readFile(scratch_.path()), std::nullopt);  // a folder
  File held;
  ASSERT_TRUE(held.open(table_, Access::ReadWrite, Share::Exclusive));
  EXPECT_EQ(readFile(table_), std::nullopt);
  ASSERT_TRUE(held.close());
  EXPECT_EQ(readFile(table_), "0123456789");
}

TEST_F(HostFileTest, SharingBetweenTwoOpensOfOneProcess) {
  struct Case {
    Share first;
    Access second;
    Share secondShare;
    bool allowed;
  } cases[] = {
      {Share::Shared, Access::ReadWrite, Share::Shared, true},
      {Share::Shared, Access::Read, Share::Exclusive, false},
      {Share::Exclusive, Access::Read, Share::Shared, false},
      {Share::Exclusive, Access::ReadWrite, Share::Exclusive, false},
  };
  for (const Case& c : cases) {
    File a, b;
    ASSERT_TRUE(a.open(table_, Access::ReadWrite, c.first));
    Status s = b.open(table_, c.second, c.secondShare);
    EXPECT_EQ(s.isOk(), c.allowed);
    if (!c.allowed) {
      EXPECT_EQ(s.code(), win::kSharingViolation);
    }
    a.close();
    b.close();
    EXPECT_TRUE(b.open(table_, c.second, c.secondShare)) << "refused after the first closed";
  }
}

TEST_F(HostFileTest, CreateAlwaysLeavesAHeldFileAlone) {
  File holder;
  ASSERT_TRUE(holder.open(table_, Access::ReadWrite, Share::Shared));
  File creator;
  EXPECT_EQ(creator.open(table_, Access::ReadWrite, Share::Exclusive, Disposition::CreateAlways).code(),
            win::kSharingViolation);
  EXPECT_EQ(testing::readAll(table_), "0123456789");
  holder.close();
  ASSERT_TRUE(creator.open(table_, Access::ReadWrite, Share::Exclusive, Disposition::CreateAlways));
  EXPECT_EQ(*creator.size(), 0u);
}

TEST_F(HostFileTest, ExclusiveReadOfAReadOnlyFileStillKeepsWritersOut) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
  fs::permissions(table_, fs::perms::owner_read);
  File a;
  ASSERT_TRUE(a.open(table_, Access::Read, Share::Exclusive));
  EXPECT_EQ(eraseFile(table_).code(), win::kSharingViolation);
  File b;
  EXPECT_EQ(b.open(table_, Access::ReadWrite, Share::Shared).code(), win::kAccessDenied);
}

TEST_F(HostFileTest, RecordLocksConflictBetweenOpensAndSurviveOtherCloses) {
  File a, b;
  ASSERT_TRUE(a.open(table_, Access::ReadWrite, Share::Shared));
  ASSERT_TRUE(b.open(table_, Access::ReadWrite, Share::Shared));
  ASSERT_TRUE(a.lock(kHighRecordLock, 1));
  EXPECT_EQ(b.lock(kHighRecordLock, 1).code(), win::kLockViolation);
  EXPECT_TRUE(b.lock(kHighRecordLock + 1, 1));  // the next record is free

  {
    // Opening and closing the file once more must not drop a's lock, as
    // classic POSIX locks would.
    File c;
    ASSERT_TRUE(c.open(table_, Access::Read, Share::Shared));
  }
  EXPECT_EQ(b.lock(kHighRecordLock, 1).code(), win::kLockViolation);

  // Shared locks coexist; an exclusive one does not join them.
  ASSERT_TRUE(a.lock(100, 10, false));
  EXPECT_TRUE(b.lock(105, 10, false));
  EXPECT_EQ(b.lock(100, 1, true).code(), win::kLockViolation);

  ASSERT_TRUE(a.unlock(kHighRecordLock, 1));
  EXPECT_TRUE(b.lock(kHighRecordLock, 1));

  EXPECT_EQ(a.lock(0, 0).code(), win::kInvalidParameter);
  EXPECT_EQ(a.lock(0xFFFFFFFFFFFFFFF0ULL, 1).code(), win::kInvalidParameter);
}

TEST_F(HostFileTest, WaitingLockProceedsOnceReleased) {
  File a, b;
  ASSERT_TRUE(a.open(table_, Access::ReadWrite, Share::Shared));
  ASSERT_TRUE(b.open(table_, Access::ReadWrite, Share::Shared));
  ASSERT_TRUE(a.lock(7, 1));
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(a.unlock(7, 1));
  });
  Status s = b.lock(7, 1, true, true);
  releaser.join();
  EXPECT_TRUE(s) << s.message();
  EXPECT_EQ(a.lock(7, 1).code(), win::kLockViolation);
}

TEST_F(HostFileTest, EraseAndRenameInOneProcess) {
  const fs::path other = scratch_.write("Otro.dbf", "otro");
  const fs::path renamed = scratch_.path() / "Nuevo.dbf";
  {
    File held;
    ASSERT_TRUE(held.open(table_, Access::Read, Share::Shared));
    EXPECT_EQ(eraseFile(table_).code(), win::kSharingViolation);
    EXPECT_EQ(renameFile(table_, renamed).code(), win::kSharingViolation);
    EXPECT_EQ(renameFile(other, table_, true).code(), win::kSharingViolation);  // onto a held target
    EXPECT_TRUE(fs::exists(table_));
  }
  EXPECT_EQ(renameFile(table_, other).code(), win::kAlreadyExists);
  EXPECT_EQ(testing::readAll(other), "otro");
  ASSERT_TRUE(renameFile(table_, renamed));
  EXPECT_FALSE(fs::exists(table_));
  ASSERT_TRUE(renameFile(renamed, other, true));
  EXPECT_EQ(testing::readAll(other), "0123456789");
  ASSERT_TRUE(renameFile(other, scratch_.path() / "OTRO.DBF"));  // letter case only
  EXPECT_TRUE(fs::exists(scratch_.path() / "OTRO.DBF"));
  ASSERT_TRUE(eraseFile(scratch_.path() / "OTRO.DBF"));
  EXPECT_FALSE(fs::exists(scratch_.path() / "OTRO.DBF"));

  EXPECT_EQ(eraseFile(scratch_.path() / "nada.dbf").code(), win::kFileNotFound);
  EXPECT_EQ(eraseFile(scratch_.path() / "NO/nada.dbf").code(), win::kPathNotFound);
  EXPECT_EQ(renameFile(scratch_.path() / "nada.dbf", renamed).code(), win::kFileNotFound);
  EXPECT_EQ(eraseFile(scratch_.path()).code(), win::kAccessDenied);
}

// Inside a confinement scope only the scope's folder can change; reading
// stays free everywhere.
TEST_F(HostFileTest, ConfinementKeepsChangesInsideItsFolder) {
  const fs::path inside = scratch_.path() / "prog";
  fs::create_directories(inside / "TEMP");
  const fs::path outsideFile = scratch_.write("fuera.txt", "fuera");
  fs::create_symlink(scratch_.path(), inside / "enlace");
  ConfinedFolder kept;
  {
    ScopedConfinement scope(inside);
    ASSERT_TRUE(confined());
    File f;
    EXPECT_TRUE(
        f.open(inside / "TEMP" / "AI000001.txt", Access::ReadWrite, Share::Exclusive, Disposition::CreateAlways));
    EXPECT_TRUE(f.write(0, "x", 1));
    f.close();
    EXPECT_TRUE(renameFile(inside / "TEMP" / "AI000001.txt", inside / "TEMP" / "AI000002.txt"));
    EXPECT_TRUE(eraseFile(inside / "TEMP" / "AI000002.txt"));
    EXPECT_TRUE(makeFolder(inside / "NUEVA"));
    EXPECT_TRUE(removeFolder(inside / "NUEVA"));

    struct Case {
      const char* what;
      Status status;
    };
    const Case refused[] = {
        {"create beside",
         f.open(scratch_.path() / "nuevo.txt", Access::Read, Share::Shared, Disposition::CreateAlways)},
        {"write outside",
         [&] {
           File w;
           EXPECT_TRUE(w.open(outsideFile, Access::ReadWrite, Share::Shared));
           Status st = w.write(0, "X", 1);
           EXPECT_EQ(w.truncate(0).code(), win::kAccessDenied);
           return st;
         }()},
        {"up and out", f.open(inside / ".." / "otro.txt", Access::ReadWrite, Share::Shared, Disposition::OpenAlways)},
        {"through a link",
         f.open(inside / "enlace" / "nuevo.txt", Access::ReadWrite, Share::Shared, Disposition::CreateNew)},
        {"erase outside", eraseFile(outsideFile)},
        {"rename out", renameFile(table_, inside / "robado.dbf")},
        {"rename in over", renameFile(inside / "TEMP", scratch_.path() / "TEMP2")},
        {"folder outside", makeFolder(scratch_.path() / "OTRA")},
        {"copy out", copyFile(outsideFile, scratch_.path() / "copia.txt")},
        {"the workstation file",
         f.open(inside / "VKDRN.ini", Access::ReadWrite, Share::Shared, Disposition::CreateAlways)},
        {"renamed into the workstation file", renameFile(inside / "TEMP", inside / "vkDrn.INI")},
    };
    for (const Case& c : refused) EXPECT_EQ(c.status.code(), win::kAccessDenied) << c.what;
    EXPECT_FALSE(fs::exists(scratch_.path() / "nuevo.txt"));
    EXPECT_FALSE(fs::exists(scratch_.path() / "OTRA"));
    EXPECT_EQ(testing::readAll(outsideFile), "fuera");

    EXPECT_TRUE(f.open(outsideFile, Access::Read, Share::Shared));  // reading is free
    f.close();
    {
      ScopedConfinement inner(inside / "TEMP");
      EXPECT_EQ(makeFolder(inside / "OTRA").code(), win::kAccessDenied);
    }
    EXPECT_TRUE(makeFolder(inside / "OTRA"));  // the outer scope is back in force
    kept = confinementFolder();
  }
  EXPECT_FALSE(confined());
  EXPECT_EQ(confinementFolder(), nullptr);
  // Code made under the scope takes it up again when it runs later.
  ASSERT_NE(kept, nullptr);
  {
    ScopedConfinement later(kept);
    EXPECT_EQ(makeFolder(scratch_.path() / "DESPUES").code(), win::kAccessDenied);
  }
  EXPECT_FALSE(confined());
  EXPECT_TRUE(eraseFile(outsideFile));
}

// Another process holding the file open, shared or exclusive.
class HostTwoProcessTest : public HostFileTest, public ::testing::WithParamInterface<Share> {};

TEST_P(HostTwoProcessTest, HeldFileRefusesEraseRenameAndConflictingOpens) {
  const Share childShare = GetParam();
  const fs::path target = scratch_.path() / "renombrado.dbf";
  ChildHolder child([&](File& f) { return f.open(table_, Access::ReadWrite, childShare); });
  ASSERT_EQ(child.code(), 0);

  EXPECT_EQ(eraseFile(table_).code(), win::kSharingViolation);
  EXPECT_EQ(renameFile(table_, target).code(), win::kSharingViolation);
  File mine;
  EXPECT_EQ(mine.open(table_, Access::Read, Share::Exclusive).code(), win::kSharingViolation);
  const Status shared = mine.open(table_, Access::ReadWrite, Share::Shared);
  if (childShare == Share::Shared) {
    EXPECT_TRUE(shared) << shared.message();
  } else {
    EXPECT_EQ(shared.code(), win::kSharingViolation);
  }
  mine.close();

  child.release();
  EXPECT_TRUE(renameFile(table_, target));
  EXPECT_TRUE(eraseFile(target));
  EXPECT_FALSE(fs::exists(target));
}

INSTANTIATE_TEST_SUITE_P(HostShares, HostTwoProcessTest, ::testing::Values(Share::Shared, Share::Exclusive),
                         [](const auto& info) { return info.param == Share::Shared ? "Shared" : "Exclusive"; });

TEST_F(HostFileTest, RecordLocksBetweenTwoProcesses) {
  ChildHolder child([&](File& f) {
    Status s = f.open(table_, Access::ReadWrite, Share::Shared);
    if (s) s = f.lock(kHighRecordLock, 1);
    if (s) s = f.lock(0x7FFFFFFEULL, 1, false);
    return s;
  });
  ASSERT_EQ(child.code(), 0);

  File mine;
  ASSERT_TRUE(mine.open(table_, Access::ReadWrite, Share::Shared));
  EXPECT_EQ(mine.lock(kHighRecordLock, 1).code(), win::kLockViolation);
  EXPECT_TRUE(mine.lock(kHighRecordLock - 1, 1));
  EXPECT_TRUE(mine.lock(0x7FFFFFFEULL, 1, false));  // shared with shared
  EXPECT_EQ(mine.lock(0x7FFFFFFEULL, 1, true).code(), win::kLockViolation);

  child.release();  // a process's locks go when it ends
  EXPECT_TRUE(mine.lock(kHighRecordLock, 1));
  EXPECT_TRUE(mine.lock(0x7FFFFFFEULL, 1, true));
}

}  // namespace
}  // namespace host

namespace host {
namespace {

TEST(HostFaults, PlannedFailuresHitTheChosenOperationOnly) {
  testing::ScratchDir scratch;
  const fs::path table = scratch.write("DatDecla.dbf", "0123456789");
  const fs::path other = scratch.write("Otro.dbf", "x");
  FaultPlan plan;
  plan.failNth(FileOp::Write, 2, win::kDiskFull, "datdecla");
  plan.failAlways(FileOp::Open, win::kSharingViolation, "OTRO.DBF");
  plan.failNth(FileOp::Erase, 1, win::kAccessDenied);
  {
    ScopedFaults active(plan);
    File f;
    ASSERT_TRUE(f.open(table, Access::ReadWrite, Share::Shared));
    EXPECT_TRUE(f.write(0, "A", 1));
    const Status second = f.write(1, "B", 1);
    EXPECT_EQ(second.code(), win::kDiskFull);
    EXPECT_EQ(second.operation(), "write");
    EXPECT_TRUE(f.write(2, "C", 1));
    f.close();
    EXPECT_EQ(testing::readAll(table), "A1C3456789");  // the failed write left no trace

    File g;
    EXPECT_EQ(g.open(other, Access::Read, Share::Shared).code(), win::kSharingViolation);
    EXPECT_EQ(g.open(other, Access::Read, Share::Shared).code(), win::kSharingViolation);
    EXPECT_EQ(eraseFile(other).code(), win::kAccessDenied);
    EXPECT_TRUE(fs::exists(other));
    EXPECT_EQ(plan.count(FileOp::Write), 3);
    EXPECT_EQ(plan.count(FileOp::Open), 3);
  }
  EXPECT_EQ(activeFaults(), nullptr);
  File g;
  EXPECT_TRUE(g.open(other, Access::Read, Share::Shared));  // no plan, no failure
  g.close();
  EXPECT_TRUE(eraseFile(other));
}

}  // namespace
}  // namespace host
