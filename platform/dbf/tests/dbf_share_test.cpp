// Sharing between opens and processes: open modes, the lock offsets other
// engines see, shared appends and updates from several processes, and a
// process killed while appending.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "dbf/cdx.h"
#include "dbf/env.h"
#include "dbf/table.h"
#include "dbf/value.h"
#include "dbf/workarea.h"
#include "dbf_test_compiler.h"
#include "dbf_test_util.h"
#include "host/bytes.h"

using namespace dbf;
using dbftest::openTable;
using dbftest::retry;
using dbftest::ScratchDir;
using dbftest::spawn;
using dbftest::waitFor;

namespace {

Structure peopleStructure() {
  return {{"ID", 'C', 8, 0}, {"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 10, 2}, {"NOTES", 'M', 10, 0}};
}

std::string trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

TEST(DbfSharing, OpenModesExcludeEachOtherWithinOneProcess) {
  ScratchDir dir;
  std::string path = dir.file("S.DBF");
  ASSERT_TRUE(Table::create(path, peopleStructure()).ok());
  struct Case {
    bool firstExclusive, secondExclusive, secondOpens;
  } cases[] = {{false, false, true}, {false, true, false}, {true, false, false}, {true, true, false}};
  for (const Case& c : cases) {
    auto first = openTable(path, c.firstExclusive);
    std::unique_ptr<Table> second;
    OpenOptions o;
    o.exclusive = c.secondExclusive;
    Status s = Table::open(path, o, &second);
    EXPECT_EQ(c.secondOpens, s.ok()) << c.firstExclusive << c.secondExclusive;
    if (!c.secondOpens) {
      ErrorInfo e = errorInfo(s);
      EXPECT_EQ(21, e.genCode);
      EXPECT_EQ(32, e.osCode);
      EXPECT_TRUE(e.canDefault);
      EXPECT_EQ(path, e.file);
    }
  }
  // Erasing a table in use is refused as Windows refuses it.
  auto held = openTable(path, false);
  EXPECT_EQ(Errc::sharing, detail::env().erase(path).code);
  held.reset();
  EXPECT_TRUE(detail::env().erase(path).ok());
}

// Locks land on the byte offsets of the shared xBase convention: a foreign
// lock taken there through a plain file descriptor stops ours.
TEST(DbfSharing, LockOffsetsFollowTheConvention) {
  ScratchDir dir;
  std::string path = dir.file("L.DBF");
  ASSERT_TRUE(Table::create(path, peopleStructure()).ok());
  {
    auto t = openTable(path, true);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(t->appendBlank().ok());
  }
  uint64_t recLen = 1 + 8 + 20 + 10 + 10;
  uint64_t hdrLen = 32 + 4 * 32 + 1;
  struct Case {
    const char* what;
    bool cdx;
    uint64_t foreignOffset;
    std::function<Status(Table&)> ours;
    Errc expect;
  } cases[] = {
      {"plain record 2", false, 0x40000000 + hdrLen + recLen, [](Table& t) { return t.lockRecord(2); },
       Errc::lockRefused},
      {"plain record 3 free", false, 0x40000000 + hdrLen + recLen, [](Table& t) { return t.lockRecord(3); }, Errc::ok},
      {"plain header stops append", false, 0x40000000, [](Table& t) { return t.appendBlank(); }, Errc::appendLocked},
      {"plain file lock sees a record lock", false, 0x40000000 + hdrLen, [](Table& t) { return t.lockFile(); },
       Errc::lockRefused},
      {"cdx record 2", true, 0x7FFFFFFE - 2, [](Table& t) { return t.lockRecord(2); }, Errc::lockRefused},
      {"cdx header stops append", true, 0x7FFFFFFE, [](Table& t) { return t.appendBlank(); }, Errc::appendLocked},
      {"cdx file lock sees a record lock", true, 0x7FFFFFFE - 3, [](Table& t) { return t.lockFile(); },
       Errc::lockRefused},
      {"cdx file lock spares the header", true, 0x7FFFFFFE, [](Table& t) { return t.lockFile(); }, Errc::ok},
  };
  for (const Case& c : cases) {
    std::string cdx = dir.file("L.CDX");
    if (c.cdx) {
      std::unique_ptr<detail::File> f;
      if (!detail::env().exists(cdx)) {
        ASSERT_TRUE(detail::env().open(cdx, detail::Access::ReadWrite, detail::Share::Shared, true, &f).ok());
      }
    } else if (detail::env().exists(cdx)) {
      ASSERT_TRUE(detail::env().erase(cdx).ok());
    }
    std::unique_ptr<detail::File> foreign;
    ASSERT_TRUE(detail::env().open(path, detail::Access::ReadWrite, detail::Share::Shared, false, &foreign).ok());
    ASSERT_TRUE(foreign->lock(c.foreignOffset, 1, true, false).ok());
    auto t = openTable(path, false);
    EXPECT_EQ(c.cdx ? LockScheme::Cdx : LockScheme::Plain, t->lockScheme()) << c.what;
    Status s = c.ours(*t);
    EXPECT_EQ(c.expect, s.code) << c.what << ": " << s.message();
    if (c.expect == Errc::appendLocked) {
      EXPECT_EQ(40, errorInfo(s).genCode);
      EXPECT_TRUE(errorInfo(s).canDefault);
      EXPECT_EQ(3u, t->recCount());
    }
  }
}

TEST(DbfSharing, TwoOpensSeeEachOthersWritesAfterLocking) {
  ScratchDir dir;
  std::string path = dir.file("W.DBF");
  ASSERT_TRUE(Table::create(path, peopleStructure()).ok());
  auto a = openTable(path, false), b = openTable(path, false);
  ASSERT_TRUE(a->appendBlank().ok());
  EXPECT_TRUE(a->isLocked(1));
  ASSERT_TRUE(a->putString(1, "FIRST").ok());
  ASSERT_TRUE(a->putMemo(3, "from a").ok());
  ASSERT_TRUE(a->unlockAll().ok());
  EXPECT_EQ(1u, b->recCount());
  ASSERT_TRUE(b->go(1).ok());
  EXPECT_EQ("FIRST", trim(b->getString(1)));

  // Without the lock, writes are refused; another owner's lock refuses ours.
  EXPECT_EQ(Errc::notLocked, b->putString(1, "X").code);
  EXPECT_EQ(38, errorInfo(b->putString(1, "X")).genCode);
  ASSERT_TRUE(a->lockRecord(1).ok());
  EXPECT_EQ(Errc::lockRefused, b->lockRecord(1).code);
  EXPECT_EQ(Errc::lockRefused, b->lockFile().code);
  ASSERT_TRUE(a->go(1).ok());
  ASSERT_TRUE(a->putString(1, "CHANGED").ok());
  ASSERT_TRUE(a->unlockAll().ok());
  // b still holds the old buffer; locking re-reads the record.
  EXPECT_EQ("FIRST", trim(b->getString(1)));
  ASSERT_TRUE(b->lockRecord(1).ok());
  EXPECT_EQ("CHANGED", trim(b->getString(1)));
  ASSERT_TRUE(b->putString(1, "BY B").ok());
  std::string memo;
  ASSERT_TRUE(b->getMemo(3, &memo).ok());
  EXPECT_EQ("from a", memo);
  // Appends from both sides interleave without losing a record.
  ASSERT_TRUE(b->appendBlank().ok());
  ASSERT_TRUE(a->appendBlank().ok());
  EXPECT_EQ(3u, a->recno());
  EXPECT_EQ(2u, b->recno());
  EXPECT_EQ(3u, b->recCount());
}

// A work area reads the header's count again only on reaching the count it
// knows: moves past it, natural skips and gotos, must still find what another
// user appended meanwhile.
TEST(DbfSharing, MovesFindRecordsAnotherUserAppendedPastTheKnownEnd) {
  ScratchDir dir;
  std::string path = dir.file("W.DBF");
  ASSERT_TRUE(Table::create(path, peopleStructure()).ok());
  dbftest::TestCompiler compiler;
  Workspace mine(&compiler), theirs(&compiler);
  UseOptions shared;
  shared.exclusive = false;
  ASSERT_TRUE(mine.use(path, shared).ok());
  ASSERT_TRUE(theirs.use(path, shared).ok());
  WorkArea& a = *mine.current();
  WorkArea& b = *theirs.current();
  const int id = a.fieldIndex("ID");
  auto appendAs = [&](const char* text) {
    ASSERT_TRUE(b.appendBlank().ok());
    ASSERT_TRUE(b.putString(id, text).ok());
    ASSERT_TRUE(b.commit().ok());
    ASSERT_TRUE(b.unlock().ok());
  };
  appendAs("ONE");
  appendAs("TWO");
  ASSERT_TRUE(a.goBottom().ok());
  ASSERT_EQ(2u, a.recno());

  appendAs("THREE");
  ASSERT_TRUE(a.skip(1).ok());
  EXPECT_FALSE(a.eof());
  EXPECT_EQ(3u, a.recno());
  EXPECT_EQ("THREE", trim(a.getString(id)));
  ASSERT_TRUE(a.skip(1).ok());
  EXPECT_TRUE(a.eof());

  ASSERT_TRUE(a.goTo(4).ok());
  EXPECT_TRUE(a.eof());
  appendAs("FOUR");
  ASSERT_TRUE(a.goTo(4).ok());
  EXPECT_FALSE(a.eof());
  EXPECT_EQ("FOUR", trim(a.getString(id)));
  ASSERT_TRUE(a.skip(-1).ok());
  EXPECT_EQ("THREE", trim(a.getString(id)));
}

namespace {

// Runs fn in a child process; returns its exit status.
}  // namespace

TEST(DbfSharing, ProcessesAppendUpdateDeleteAndEveryTagHoldsExactlyTheLiveKeys) {
  ScratchDir dir;
  std::string path = dir.file("MP.DBF");
  ASSERT_TRUE(Table::create(path, peopleStructure()).ok());
  dbftest::TestCompiler compiler;
  compiler.addKey("ID", [](WorkArea& a) { return KeyValue::character(dbftest::str(a, "ID")); });
  compiler.addKey("NAME", [](WorkArea& a) { return KeyValue::character(dbftest::str(a, "NAME")); });
  compiler.addKey("AMOUNT", [](WorkArea& a) { return KeyValue::numeric(dbftest::num(a, "AMOUNT")); });
  {
    Workspace ws(&compiler);
    UseOptions ex;
    ex.exclusive = true;
    ASSERT_TRUE(ws.use(path, ex).ok());
    WorkArea* a = ws.current();
    for (const char* k : {"ID", "NAME", "AMOUNT"}) {
      TagOptions t;
      t.name = k;
      t.keyText = k;
      t.forText = "!Deleted()";
      Status s = a->createTag(std::move(t));
      ASSERT_TRUE(s.ok()) << s.message();
    }
  }
  const int kProcs = 4, kEach = 60;
  std::vector<pid_t> kids;
  for (int p = 0; p < kProcs; ++p) {
    kids.push_back(spawn([&, p]() -> int {
      Workspace ws(&compiler);
      if (Status s = ws.use(path, {}); !s) {
        std::fprintf(stderr, "child %d: %s\n", p, s.message().c_str());
        return 2;
      }
      WorkArea* a = ws.current();
      std::vector<uint32_t> mine;
      for (int i = 0; i < kEach; ++i) {
        if (!retry([&] { return a->appendBlank(); }).ok()) return 3;
        mine.push_back(a->recno());
        char id[16];
        std::snprintf(id, sizeof id, "P%dN%03d", p, i);
        if (!a->putString(0, id).ok() || !a->putString(1, std::string("NAME ") + id).ok() ||
            !a->putNumber(2, p * 1000 + i).ok() || !a->putMemo(3, id).ok())
          return 4;
        if (!a->unlock().ok()) return 5;
        // Every third record of ours: a key update; every fifth: deleted.
        if (i % 3 == 2 || i % 5 == 4) {
          uint32_t r = mine[size_t(i) - 2];
          if (!a->goTo(r).ok()) return 6;
          if (!retry([&] { return a->lockRecord(r); }).ok()) return 7;
          if (i % 3 == 2 && !a->putString(1, std::string("UPDATED ") + id).ok()) return 8;
          if (i % 5 == 4 && !a->deleteRecord().ok()) return 9;
          if (!a->unlock().ok()) return 10;
        }
      }
      return ws.closeAll().ok() ? 0 : 11;
    }));
  }
  for (pid_t k : kids) EXPECT_EQ(0, waitFor(k));

  Workspace ws(&compiler);
  ASSERT_TRUE(ws.use(path, {}).ok());
  WorkArea* a = ws.current();
  ASSERT_EQ(uint32_t(kProcs * kEach), a->recCount());
  std::set<std::string> ids;
  std::map<std::string, std::multiset<std::pair<std::string, uint32_t>>> expected;
  ws.settings().deletedHidden = false;
  for (uint32_t r = 1; r <= a->recCount(); ++r) {
    ASSERT_TRUE(a->goTo(r).ok());
    std::string id = trim(a->getString(0));
    ids.insert(id);
    std::string memo;
    ASSERT_TRUE(a->getMemo(3, &memo).ok());
    EXPECT_EQ(id, memo);
    if (a->deleted()) continue;
    expected["ID"].insert({encodeCharKey(a->getString(0), 8), r});
    expected["NAME"].insert({encodeCharKey(a->getString(1), 20), r});
    expected["AMOUNT"].insert({encodeNumericKey(a->getNumber(2)), r});
  }
  EXPECT_EQ(size_t(kProcs * kEach), ids.size());
  for (int n = 1; n <= a->orderCount(); ++n) {
    CdxTag* t = a->tag(n);
    std::string why;
    EXPECT_TRUE(tagIsConsistent(*t, &why)) << a->orderName(n) << ": " << why;
    std::vector<CdxEntry> entries;
    ASSERT_TRUE(t->entries(&entries).ok());
    std::multiset<std::pair<std::string, uint32_t>> got;
    for (auto& e : entries) got.insert({e.key, e.recno});
    EXPECT_EQ(expected[a->orderName(n)], got) << a->orderName(n);
  }
}

// The journal's lock can outlast the table by a moment: its last owner lets
// the table go first, and an undo holds only the journal. An exclusive open
// waits for it; a change still marked active when it is let go is undone by
// the next open, and one never let go leaves the table busy.
TEST(DbfSharing, AnExclusiveOpenWaitsForTheJournalsLastHolder) {
  ScratchDir dir;
  const std::string path = dir.file("JH.DBF"), journal = dir.file("JH.JNL");
  ASSERT_TRUE(Table::create(path, peopleStructure()).ok());
  const struct {
    const char* what;
    bool active, letGo;
  } cases[] = {{"an idle journal", false, true}, {"a dead owner's change", true, true}, {"held on", false, false}};
  OpenOptions exclusive;
  exclusive.exclusive = true;
  for (const auto& c : cases) {
    std::unique_ptr<detail::File> holder;
    ASSERT_TRUE(detail::env().open(journal, detail::Access::ReadWrite, detail::Share::Shared, true, &holder).ok());
    uint8_t head[64] = {'D', 'J', 'N', 'L'};
    host::storeBe32(head + 4, c.active ? 1 : 0);
    ASSERT_TRUE(holder->write(0, head, sizeof head).ok());
    ASSERT_TRUE(holder->lock(0, 1, true, false).ok());
    std::thread closing([&] {
      if (!c.letGo) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      EXPECT_TRUE(holder->unlock(0, 1).ok()) << c.what;
    });
    std::unique_ptr<Table> t;
    Status s = Table::open(path, exclusive, &t);
    closing.join();
    holder.reset();
    if (c.active || !c.letGo) {
      EXPECT_EQ(Errc::sharing, s.code) << c.what << ": " << s.message();
      EXPECT_EQ(path, s.file()) << c.what;
      s = Table::open(path, exclusive, &t);
    }
    ASSERT_TRUE(s.ok()) << c.what << ": " << s.message();
    t.reset();
    EXPECT_FALSE(detail::env().exists(journal)) << c.what << ": idle and erased with its last user";
  }
}

// An append refused for want of its record's lock (another user holds the
// file lock) leaves the table exactly as it was.
TEST(DbfSharing, ARefusedAppendLeavesNothingBehind) {
  ScratchDir dir;
  std::string path = dir.file("RF.DBF");
  ASSERT_TRUE(Table::create(path, peopleStructure()).ok());
  auto a = openTable(path, false), b = openTable(path, false);
  ASSERT_TRUE(a->appendBlank().ok());
  ASSERT_TRUE(a->putString(0, "FIRST").ok());
  ASSERT_TRUE(a->unlockAll().ok());
  ASSERT_TRUE(b->lockFile().ok());
  auto size = [&] { return std::filesystem::file_size(path); };
  const auto before = size();
  Status s = a->appendBlank();
  EXPECT_EQ(Errc::appendLocked, s.code) << s.message();
  EXPECT_EQ(40, errorInfo(s).genCode);
  EXPECT_EQ(1u, a->recCount());
  EXPECT_EQ(1u, b->recCount());
  EXPECT_EQ(before, size());
  ASSERT_TRUE(b->unlockAll().ok());
  ASSERT_TRUE(a->appendBlank().ok());
  EXPECT_EQ(2u, a->recno());
  EXPECT_TRUE(a->isLocked(2));
}

// Appenders beside processes that keep locking the last record (as a screen
// that stands on it does): the new record is locked before anyone can see
// it, so no append fails after adding its record, none leaves a blank one,
// and the tag holds every record once.
TEST(DbfSharing, AppendsBesideLockersOfTheLastRecordEachGetTheirRecord) {
  ScratchDir dir;
  std::string path = dir.file("AP.DBF");
  ASSERT_TRUE(Table::create(path, peopleStructure()).ok());
  dbftest::TestCompiler compiler;
  compiler.addKey("ID", [](WorkArea& a) { return KeyValue::character(dbftest::str(a, "ID")); });
  {
    Workspace ws(&compiler);
    UseOptions ex;
    ex.exclusive = true;
    ASSERT_TRUE(ws.use(path, ex).ok());
    TagOptions t;
    t.name = "ID";
    t.keyText = "ID";
    ASSERT_TRUE(ws.current()->createTag(std::move(t)).ok());
  }
  const int kAppenders = 4, kLockers = 4, kEach = 250;
  const std::string stop = dir.file("STOP");
  std::vector<pid_t> lockers, appenders;
  for (int p = 0; p < kLockers; ++p) {
    lockers.push_back(spawn([&]() -> int {
      Workspace ws(&compiler);
      if (!ws.use(path, {}).ok()) return 2;
      WorkArea* a = ws.current();
      while (access(stop.c_str(), F_OK) != 0) {
        if (!a->goTo(a->recCount()).ok()) return 3;
        Status s = a->lockRecord();
        if (!s.ok() && s.code != Errc::lockRefused && s.code != Errc::badArgument) return 4;
        if (!a->unlock().ok()) return 5;
      }
      return 0;
    }));
  }
  for (int p = 0; p < kAppenders; ++p) {
    appenders.push_back(spawn([&, p]() -> int {
      Workspace ws(&compiler);
      if (!ws.use(path, {}).ok()) return 2;
      WorkArea* a = ws.current();
      for (int i = 0; i < kEach; ++i) {
        // Only another appender's header lock may refuse an append.
        if (!retry([&] { return a->appendBlank(); }).ok()) return 3;
        if (!a->table().isLocked(a->recno())) return 4;
        char id[16];
        std::snprintf(id, sizeof id, "A%dN%03d", p, i);
        if (!a->putString(0, id).ok()) return 5;
        if (!a->unlock().ok()) return 6;
      }
      return 0;
    }));
  }
  for (pid_t k : appenders) EXPECT_EQ(0, waitFor(k));
  { std::ofstream(stop).put('x'); }
  for (pid_t k : lockers) EXPECT_EQ(0, waitFor(k));

  Workspace ws(&compiler);
  ASSERT_TRUE(ws.use(path, {}).ok());
  WorkArea* a = ws.current();
  ASSERT_EQ(uint32_t(kAppenders * kEach), a->recCount());
  std::set<std::string> ids;
  for (uint32_t r = 1; r <= a->recCount(); ++r) {
    ASSERT_TRUE(a->goTo(r).ok());
    std::string id = trim(a->getString(0));
    EXPECT_FALSE(id.empty()) << "blank record " << r;
    ids.insert(id);
  }
  EXPECT_EQ(size_t(kAppenders * kEach), ids.size());
  CdxTag* t = a->tag(1);
  std::string why;
  EXPECT_TRUE(tagIsConsistent(*t, &why)) << why;
  uint64_t n = 0;
  ASSERT_TRUE(t->count(&n).ok());
  EXPECT_EQ(uint64_t(kAppenders * kEach), n);
}

TEST(DbfSharing, AProcessKilledWhileAppendingLeavesEveryCommittedRecord) {
  ScratchDir dir;
  std::string path = dir.file("K.DBF");
  ASSERT_TRUE(Table::create(path, peopleStructure()).ok());
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  pid_t kid = spawn([&]() -> int {
    close(fds[0]);
    auto t = openTable(path, false);
    for (uint32_t i = 1;; ++i) {
      if (!t->appendBlank().ok()) return 2;
      if (!t->putString(0, "R" + std::to_string(i)).ok()) return 3;
      if (!t->putMemo(3, "memo " + std::to_string(i)).ok()) return 4;
      if (!t->commit().ok()) return 5;
      if (write(fds[1], &i, sizeof i) != sizeof i) return 6;
    }
  });
  close(fds[1]);
  uint32_t committed = 0, n = 0;
  while (committed < 300 && read(fds[0], &n, sizeof n) == sizeof n) committed = n;
  ASSERT_EQ(0, kill(kid, SIGKILL));
  EXPECT_EQ(100 + SIGKILL, waitFor(kid));
  while (read(fds[0], &n, sizeof n) == sizeof n) committed = n;
  close(fds[0]);

  auto t = openTable(path, false);
  ASSERT_GE(t->recCount(), committed);
  for (uint32_t r = 1; r <= committed; ++r) {
    ASSERT_TRUE(t->go(r).ok());
    EXPECT_EQ("R" + std::to_string(r), trim(t->getString(0)));
    std::string memo;
    ASSERT_TRUE(t->getMemo(3, &memo).ok());
    EXPECT_EQ("memo " + std::to_string(r), memo);
  }
  // Appending goes on from there.
  ASSERT_TRUE(t->appendBlank().ok());
  EXPECT_GT(t->recno(), committed);
}

namespace {

// The memo file's next free block as its header stores it, and the blocks
// the file holds.
uint32_t fptNextFree(const std::string& fpt) {
  std::string b = dbftest::slurp(fpt);
  return b.size() < 4 ? 0 : host::loadBe32(reinterpret_cast<const uint8_t*>(b.data()));
}
uint64_t fptBlocks(const std::string& fpt) { return std::filesystem::file_size(fpt) / 64; }

}  // namespace

// Exclusive use keeps the memo file's next free block in memory: commit and
// close write it out, and every memo reads back after a fresh open.
TEST(DbfExclusiveMemos, TheNextFreeBlockReachesTheHeaderOnCommitAndClose) {
  ScratchDir dir;
  std::string path = dir.file("E.DBF"), fpt = dir.file("E.FPT");
  ASSERT_OK(Table::create(path, peopleStructure()));
  const uint32_t empty = fptNextFree(fpt);
  auto text = [](uint32_t r) { return std::string(r * 7, char('a' + r % 26)); };
  {
    auto t = openTable(path, true);
    for (uint32_t r = 1; r <= 30; ++r) {
      ASSERT_OK(t->appendBlank());
      ASSERT_OK(t->putString(0, "R" + std::to_string(r)));
      ASSERT_OK(t->putMemo(3, text(r)));
    }
    EXPECT_EQ(empty, fptNextFree(fpt));
    ASSERT_OK(t->commit());
    EXPECT_GT(fptNextFree(fpt), empty);
    EXPECT_EQ(fptBlocks(fpt), fptNextFree(fpt));
    // A longer text moves to new blocks; close writes the header again.
    const uint32_t committed = fptNextFree(fpt);
    ASSERT_OK(t->go(3));
    ASSERT_OK(t->putMemo(3, std::string(500, 'z')));
    ASSERT_OK(t->close());
    EXPECT_GT(fptNextFree(fpt), committed);
    EXPECT_EQ(fptBlocks(fpt), fptNextFree(fpt));
  }
  auto t = openTable(path, false);
  ASSERT_EQ(30u, t->recCount());
  for (uint32_t r = 1; r <= 30; ++r) {
    ASSERT_OK(t->go(r));
    std::string memo;
    ASSERT_OK(t->getMemo(3, &memo));
    EXPECT_EQ(r == 3 ? std::string(500, 'z') : text(r), memo) << r;
  }
}

// An exclusive writer killed after its memo blocks (some appended records,
// a rewritten one) reached the file but before its commit: the header's next
// free block lags behind the file's end. The table opens with every committed
// record and memo, and later appends in either mode go past the abandoned
// blocks.
TEST(DbfExclusiveMemos, AWriterKilledBeforeCommitLeavesEveryCommittedMemo) {
  ScratchDir dir;
  std::string path = dir.file("K.DBF"), fpt = dir.file("K.FPT");
  ASSERT_OK(Table::create(path, peopleStructure()));
  constexpr uint32_t kCommitted = 20;
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  pid_t kid = spawn([&]() -> int {
    close(fds[0]);
    auto t = openTable(path, true);
    for (uint32_t i = 1; i <= 3000; ++i) {
      if (!t->appendBlank().ok()) return 2;
      if (!t->putString(0, "R" + std::to_string(i)).ok()) return 3;
      if (!t->putMemo(3, "memo " + std::to_string(i) + std::string(80, '.')).ok()) return 4;
      if (i == kCommitted && !t->commit().ok()) return 5;
    }
    // A committed record rewritten with a longer memo reaches the file as
    // the writer moves on, and its memo with it.
    if (!t->go(5).ok() || !t->putMemo(3, std::string(200, 'r')).ok() || !t->go(6).ok()) return 7;
    char done = 1;
    if (write(fds[1], &done, 1) != 1) return 6;
    pause();
    return 0;
  });
  close(fds[1]);
  char done = 0;
  ASSERT_EQ(1, read(fds[0], &done, 1));
  close(fds[0]);
  ASSERT_EQ(0, kill(kid, SIGKILL));
  EXPECT_EQ(100 + SIGKILL, waitFor(kid));
  // Blocks past the committed memos reached the file, the header did not.
  const uint64_t abandonedEnd = fptBlocks(fpt);
  ASSERT_LT(fptNextFree(fpt), abandonedEnd);

  auto check = [&](Table& t, uint32_t count) {
    ASSERT_EQ(count, t.recCount());
    for (uint32_t r = 1; r <= count; ++r) {
      ASSERT_OK(t.go(r));
      std::string memo;
      ASSERT_OK(t.getMemo(3, &memo));
      const std::string want = r == 5            ? std::string(200, 'r')
                               : r <= kCommitted ? "memo " + std::to_string(r) + std::string(80, '.')
                                                 : "later " + std::to_string(r);
      EXPECT_EQ(want, memo) << r;
    }
  };
  uint32_t count = kCommitted;
  for (bool exclusive : {false, true}) {
    SCOPED_TRACE(exclusive ? "exclusive" : "shared");
    auto t = openTable(path, exclusive);
    check(*t, count);
    ASSERT_OK(t->appendBlank());
    ++count;
    ASSERT_OK(t->putMemo(3, "later " + std::to_string(count)));
    EXPECT_GE(std::stoul(std::string(t->raw(3))), abandonedEnd);
    ASSERT_OK(t->close());
    t = openTable(path, false);
    check(*t, count);
  }
  EXPECT_GT(fptBlocks(fpt), abandonedEnd);
  EXPECT_EQ(fptBlocks(fpt), fptNextFree(fpt));
}
