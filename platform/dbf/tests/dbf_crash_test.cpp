// Writers that die: child processes sharing a table with four tags and memos
// are killed at random moments, or stopped just before each write in turn;
// the next process to open the table finds every tag whole and holding
// exactly the keys of the records, without any repair, and the writers that
// live on never see an error. A change that fails changes nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "dbf/cdx.h"
#include "dbf/env.h"
#include "dbf/table.h"
#include "dbf/workarea.h"
#include "dbf_test_compiler.h"
#include "dbf_test_util.h"

using namespace dbf;
using dbftest::FailingEnv;
using dbftest::retry;
using dbftest::ScratchDir;
using dbftest::slurp;
using dbftest::spawn;
using dbftest::spit;
using dbftest::waitFor;

namespace {

constexpr int kClave = 0, kRazon = 1, kMonto = 2, kNotes = 3;

enum class Mode { Shared, Exclusive, ReadOnly };

// Opens path in a new area of ws, shared unless asked.
Status use(Workspace& ws, const std::string& path, Mode mode = Mode::Shared) {
  UseOptions o;
  o.exclusive = mode == Mode::Exclusive;
  o.readOnly = mode == Mode::ReadOnly;
  return ws.use(path, o);
}

const std::vector<std::string> kAllTags = {"CLAVE", "RAZONSOC", "MONTO", "UCLAVE"};

// T.DBF with tags (of CLAVE, RAZONSOC, MONTO and a unique UCLAVE on CLAVE)
// and `records` records to begin with.
void makeTable(const std::string& path, int records, const std::vector<std::string>& tags = kAllTags) {
  ASSERT_OK(Table::create(
      path, {{"CLAVE", 'C', 8, 0}, {"RAZONSOC", 'C', 20, 0}, {"MONTO", 'N', 12, 2}, {"NOTES", 'M', 10, 0}}));
  dbftest::TestCompiler compiler;
  Workspace ws(&compiler);
  ASSERT_OK(use(ws, path, Mode::Exclusive));
  WorkArea& a = *ws.current();
  for (int r = 1; r <= records; ++r) {
    ASSERT_OK(a.appendBlank());
    ASSERT_OK(a.putString(kClave, "C" + std::to_string(r % 7)));
    ASSERT_OK(a.putString(kRazon, "NAME " + std::to_string(r)));
    ASSERT_OK(a.putNumber(kMonto, r * 10));
    ASSERT_OK(a.putMemo(kNotes, "first memo of " + std::to_string(r)));
  }
  for (const std::string& name : tags) {
    TagOptions t;
    t.name = name;
    t.keyText = name == "UCLAVE" ? "CLAVE" : name;
    t.unique = name == "UCLAVE";
    ASSERT_OK(a.createTag(std::move(t)));
  }
  ASSERT_OK(ws.closeAll());
}

// One writer's work: appends, replaces of key fields, memo writes and
// deletions, chosen by seed. Returns 0, or the step that reported an error.
int writer(const std::string& path, unsigned seed, int steps, Mode mode = Mode::Shared) {
  dbftest::TestCompiler compiler;
  Workspace ws(&compiler);
  if (!use(ws, path, mode).ok()) return 2;
  WorkArea& a = *ws.current();
  std::mt19937 rng(seed);
  for (int step = 0; step < steps; ++step) {
    const int what = int(rng() % 4);
    const std::string tag = std::to_string(seed) + "." + std::to_string(step);
    Status s;
    if (what == 0 || a.recCount() == 0) {
      s = retry([&] { return a.appendBlank(); });
      if (s) s = a.putString(kClave, "A" + std::to_string(rng() % 9));
      if (s) s = a.putString(kRazon, "APPENDED " + tag);
      if (s) s = a.putNumber(kMonto, double(rng() % 1000));
      if (s) s = a.putMemo(kNotes, "memo of " + tag + std::string(rng() % 300, 'm'));
    } else {
      const uint32_t r = 1 + uint32_t(rng() % a.recCount());
      s = a.goTo(r);
      if (s) s = retry([&] { return a.lockRecord(r); });
      if (s && what == 1) {
        s = a.putString(kClave, "R" + std::to_string(rng() % 9));
        if (s) s = a.putNumber(kMonto, double(rng() % 1000));
      } else if (s && what == 2) {
        s = a.putMemo(kNotes, "rewritten " + tag + std::string(rng() % 300, 'r'));
      } else if (s) {
        s = a.deleteRecord();
      }
    }
    if (s) s = a.unlock();
    if (!s) {
      std::fprintf(stderr, "writer %u step %d: %s\n", seed, step, s.message().c_str());
      return 10 + step % 100;
    }
  }
  return ws.closeAll().ok() ? 0 : 3;
}

// Opens the table as the next process would (one that only reads, too) and
// checks, without repairing anything first: every tag passes the tree's own
// check and holds exactly the keys of the records (the unique tag the lowest
// record of each key); every record and memo reads.
void expectWhole(const std::string& path, Mode mode = Mode::Shared) {
  dbftest::TestCompiler compiler;
  Workspace ws(&compiler);
  ASSERT_OK(use(ws, path, mode));
  WorkArea& a = *ws.current();
  std::map<std::string, std::set<std::pair<std::string, uint32_t>>> want;
  std::set<std::string> uniqueSeen;
  const uint32_t count = a.recCount();
  for (uint32_t r = 1; r <= count; ++r) {
    ASSERT_OK(a.goTo(r));
    std::string memo;
    ASSERT_OK(a.getMemo(kNotes, &memo));
    const std::string clave = encodeCharKey(a.getString(kClave), 8);
    want["CLAVE"].insert({clave, r});
    want["RAZONSOC"].insert({encodeCharKey(a.getString(kRazon), 20), r});
    want["MONTO"].insert({encodeNumericKey(a.getNumber(kMonto)), r});
    if (uniqueSeen.insert(clave).second) want["UCLAVE"].insert({clave, r});
  }
  ASSERT_GT(a.orderCount(), 0);
  for (int n = 1; n <= a.orderCount(); ++n) {
    SCOPED_TRACE(a.orderName(n));
    std::string why;
    ASSERT_TRUE(tagIsConsistent(*a.tag(n), &why)) << why;
    std::vector<CdxEntry> entries;
    ASSERT_OK(a.tag(n)->entries(&entries));
    std::set<std::pair<std::string, uint32_t>> got;
    for (const CdxEntry& e : entries) got.insert({e.key, e.recno});
    EXPECT_EQ(want[a.orderName(n)], got);
    EXPECT_EQ(entries.size(), got.size());
  }
  ASSERT_OK(ws.closeAll());
}

// Rounds of three shared writers, one of them killed at a random moment,
// the other two finishing their work without an error; or of one writer
// holding the table exclusively, which keeps its tags' changes in memory
// until it closes, killed at a random moment, after which the next opener,
// exclusive or shared in turn, finds the table whole.
void killRounds(int rounds, unsigned seed, Mode mode = Mode::Shared) {
  ScratchDir dir;
  const std::string path = dir.file("T.DBF");
  makeTable(path, 12);
  std::mt19937 rng(seed);
  const bool shared = mode == Mode::Shared;
  const int writers = shared ? 3 : 1;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    pid_t kids[3];
    for (int k = 0; k < writers; ++k) {
      const unsigned s = seed * 1000 + unsigned(round * 3 + k);
      kids[k] = spawn([&, s] {
        // Shared changes land in one short burst of writes: slowed, a kill
        // at a random moment often falls inside one.
        FailingEnv slow(std::numeric_limits<int>::max());
        slow.writeDelayUs = shared ? 1000 : 0;
        detail::setEnv(&slow);
        return writer(path, s, shared ? 25 : 400, mode);
      });
    }
    std::this_thread::sleep_for(std::chrono::microseconds(shared ? 10000 + rng() % 150000 : 20000 + rng() % 200000));
    const int victim = int(rng() % unsigned(writers));
    ASSERT_EQ(0, kill(kids[victim], SIGKILL));
    for (int k = 0; k < writers; ++k) {
      const int rc = waitFor(kids[k]);
      // The victim may have finished before the signal came.
      if (k == victim)
        EXPECT_TRUE(rc == 100 + SIGKILL || rc == 0) << rc;
      else
        EXPECT_EQ(0, rc) << "writer " << k;
    }
    expectWhole(path, shared || round % 2 ? Mode::Shared : Mode::Exclusive);
    if (::testing::Test::HasFailure()) return;
  }
}

// A fixed piece of work (an append with its memo, a key replaced, and in
// full a memo rewritten and a deletion), each change its own.
int fixedWork(const std::string& path, bool full, Mode mode) {
  dbftest::TestCompiler compiler;
  Workspace ws(&compiler);
  if (!use(ws, path, mode).ok()) return 2;
  WorkArea& a = *ws.current();
  Status s = a.appendBlank();
  if (s) s = a.putString(kClave, "NEW");
  if (s) s = a.putString(kRazon, "NEW ONE");
  if (s) s = a.putMemo(kNotes, std::string(200, 'n'));
  if (s) s = a.unlock();
  if (s) s = a.goTo(2);
  if (s) s = a.lockRecord(2);
  if (s) s = a.putString(kClave, "C0");
  if (s) s = a.putNumber(kMonto, 5);
  // A second change of the record under the same lock: what it overwrites
  // is the first change's record, not the one the lock read.
  if (s) s = a.commit();
  if (s) s = a.putString(kClave, "C1");
  if (s) s = a.unlock();
  if (!full) return s && ws.closeAll().ok() ? 0 : 4;
  if (s) s = a.goTo(3);
  if (s) s = a.lockRecord(3);
  if (s) s = a.putMemo(kNotes, std::string(150, 'w'));
  if (s) s = a.unlock();
  if (s) s = a.goTo(4);
  if (s) s = a.lockRecord(4);
  if (s) s = a.deleteRecord();
  if (s) s = a.unlock();
  if (s) s = ws.closeAll();
  return s ? 0 : 4;
}

}  // namespace

TEST(WritersThatDie, KilledAtRandomMomentsLeaveEveryTagWhole) {
  killRounds(6, 1);
  killRounds(6, 1, Mode::Exclusive);
}

// The same for as many rounds as a long run affords (label long).
TEST(WritersThatDie, DISABLED_LongSweepOfRandomKills) {
  for (unsigned seed = 2; seed < 12 && !HasFailure(); ++seed) {
    killRounds(20, seed);
    killRounds(20, seed, Mode::Exclusive);
  }
}

namespace {

// The writer stops just before its Nth write, for every N the work makes;
// after each stop the table opens whole. An exclusive writer makes its
// writes when it closes: it is stopped in the middle of writing its tags.
void stopAtEachWrite(bool full, Mode mode = Mode::Shared) {
  ScratchDir fixtureDir;
  const std::string seedPath = fixtureDir.file("T.DBF");
  // Two tags (one unique) keep the number of writes, each a child
  // process, small; the long sweep has all four.
  makeTable(seedPath, 6, full ? kAllTags : std::vector<std::string>{"CLAVE", "UCLAVE"});
  const std::vector<std::string> names = {"T.DBF", "T.FPT", "T.CDX"};
  std::vector<std::string> pristine;
  for (const auto& n : names) pristine.push_back(slurp(fixtureDir.file(n)));
  bool finished = false;
  for (int n = 1; n < 400 && !finished && !::testing::Test::HasFailure(); ++n) {
    SCOPED_TRACE("stopped before write " + std::to_string(n));
    ScratchDir dir;
    for (size_t i = 0; i < names.size(); ++i) spit(dir.file(names[i]), pristine[i]);
    const std::string path = dir.file("T.DBF");
    const int rc = waitFor(spawn([&] {
      FailingEnv stop(n);
      stop.exitAtNth = true;
      detail::setEnv(&stop);
      return fixedWork(path, full, mode);
    }));
    if (rc == 0)
      finished = true;
    else
      ASSERT_EQ(FailingEnv::kStoppedAtWrite, rc);
    // After a shared writer the first to come is a reader: it undoes what
    // the writer left. Tags an exclusive writer left are built again by the
    // next opener that may write, exclusive or shared in turn.
    expectWhole(path, mode == Mode::Shared ? Mode::ReadOnly : n % 2 ? Mode::Exclusive : Mode::Shared);
  }
  EXPECT_TRUE(finished);
}

}  // namespace

TEST(WritersThatDie, StoppedBeforeEachWriteOfAnAppendAndAReplaceLeaveEveryTagWhole) { stopAtEachWrite(false); }

TEST(WritersThatDie, StoppedBeforeEachWriteOfAnExclusiveWriterLeaveEveryTagWhole) {
  stopAtEachWrite(false, Mode::Exclusive);
}

TEST(WritersThatDie, DISABLED_LongSweepStoppedBeforeEachWriteOfMoreWork) {
  stopAtEachWrite(true);
  stopAtEachWrite(true, Mode::Exclusive);
}

// A writer that dies in the middle of a change after another user found the
// table clean but before that user's record lock was granted: the lock
// undoes the dead writer's change, so the record it reads is whole.
TEST(WritersThatDie, ALockGrantedByAWriterDyingMidChangeReadsTheRecordAsItWas) {
  ScratchDir fixtureDir;
  const std::string seedPath = fixtureDir.file("T.DBF");
  makeTable(seedPath, 6, {"CLAVE", "UCLAVE"});
  const std::vector<std::string> names = {"T.DBF", "T.FPT", "T.CDX"};
  std::vector<std::string> pristine;
  for (const auto& n : names) pristine.push_back(slurp(fixtureDir.file(n)));
  bool finished = false;
  for (int n = 1; n < 60 && !finished && !HasFailure(); ++n) {
    SCOPED_TRACE("stopped before write " + std::to_string(n));
    ScratchDir dir;
    for (size_t i = 0; i < names.size(); ++i) spit(dir.file(names[i]), pristine[i]);
    const std::string path = dir.file("T.DBF");
    FailingEnv hook(std::numeric_limits<int>::max());
    bool armed = false;
    std::function<void()> beforeRecordLock;
    // The first lock taken on the table once armed is the record lock.
    hook.beforeLock = [&](const std::string& file) {
      if (!armed || !file.ends_with(".DBF")) return;
      armed = false;
      beforeRecordLock();
    };
    detail::setEnv(&hook);
    {
      dbftest::TestCompiler compiler;
      Workspace ws(&compiler);
      ASSERT_OK(use(ws, path));
      WorkArea& b = *ws.current();
      ASSERT_OK(b.goTo(2));
      const std::string clave = b.getString(kClave);
      const double monto = b.getNumber(kMonto);
      int rc = -1;
      beforeRecordLock = [&] {
        rc = waitFor(spawn([&] {
          FailingEnv stop(n);
          stop.exitAtNth = true;
          detail::setEnv(&stop);
          dbftest::TestCompiler c;
          Workspace other(&c);
          if (!use(other, path).ok()) return 2;
          WorkArea& a = *other.current();
          Status s = a.goTo(2);
          if (s) s = a.lockRecord(2);
          if (s) s = a.putString(kClave, "ZZ");
          if (s) s = a.putNumber(kMonto, 1);
          if (s) s = a.unlock();
          if (s) s = other.closeAll();
          return s ? 0 : 4;
        }));
      };
      armed = true;
      ASSERT_OK(b.lockRecord(2));
      if (rc == 0) {
        finished = true;
        EXPECT_EQ("ZZ", b.getString(kClave).substr(0, 2));
      } else {
        ASSERT_EQ(FailingEnv::kStoppedAtWrite, rc);
        EXPECT_EQ(clave, b.getString(kClave));
        EXPECT_EQ(monto, b.getNumber(kMonto));
      }
      ASSERT_OK(b.unlock());
      ASSERT_OK(ws.closeAll());
    }
    detail::setEnv(nullptr);
    expectWhole(path);
  }
  EXPECT_TRUE(finished);
}

// A change whose Nth write fails is reported and leaves the table, its memo
// file and its index as they were (memo blocks appended by putMemo are
// named by nothing and stay behind the table's back).
TEST(WritersThatDie, AChangeReportedAsFailedChangedNothing) {
  ScratchDir fixtureDir;
  makeTable(fixtureDir.file("T.DBF"), 6);
  const std::string dbfBytes = slurp(fixtureDir.file("T.DBF")), cdxBytes = slurp(fixtureDir.file("T.CDX"));
  int failed = 0;
  for (int n = 1; n < 60; ++n) {
    SCOPED_TRACE("write " + std::to_string(n) + " fails");
    ScratchDir dir;
    spit(dir.file("T.DBF"), dbfBytes);
    spit(dir.file("T.CDX"), cdxBytes);
    spit(dir.file("T.FPT"), slurp(fixtureDir.file("T.FPT")));
    FailingEnv failOne(n);
    failOne.onlyNth = true;
    Status s;
    {
      dbftest::TestCompiler compiler;
      Workspace ws(&compiler);
      detail::setEnv(&failOne);
      s = use(ws, dir.file("T.DBF"));
      WorkArea* a = ws.current();
      if (s) s = a->goTo(2);
      if (s) s = a->lockRecord(2);
      if (s) s = a->putString(kClave, "MOVED");
      if (s) s = a->putNumber(kMonto, 77);
      if (s) s = a->unlock();
      (void)ws.closeAll();
      detail::setEnv(nullptr);
    }
    if (!s) {
      ++failed;
      EXPECT_EQ(dbfBytes, slurp(dir.file("T.DBF")).substr(0, dbfBytes.size()));
      EXPECT_EQ(slurp(dir.file("T.DBF")).size(), dbfBytes.size());
    }
    expectWhole(dir.file("T.DBF"));
    if (failOne.left_ > 0) break;  // the work made fewer than n writes
  }
  EXPECT_GT(failed, 3);
}

// A shared append's record goes into the tags with its fields. Writers that
// die after appending, before writing them (one, or more than the journal
// has places to note, the rest taking the blank record's keys at once),
// leave records whose keys the next opener of any kind puts in, as does a
// user that was already there and locks such a record to write it (it sees
// no error) or appends one of its own. A user that opens and closes the
// table meanwhile leaves the writers' notes in place.
TEST(WritersThatDie, AppendsWhoseWritersDieBeforeTheirFieldsEndUpInTheTags) {
  enum class Survivor { Closes, Writes, Appends };
  struct Case {
    const char* name;
    int appends;
    Mode opener;
    Survivor survivor;
  };
  const Case cases[] = {
      {"one, read-only opener", 1, Mode::ReadOnly, Survivor::Closes},
      {"one, shared opener", 1, Mode::Shared, Survivor::Closes},
      {"one, exclusive opener", 1, Mode::Exclusive, Survivor::Closes},
      {"one, written by a user already there", 1, Mode::Shared, Survivor::Writes},
      {"one, a user already there appends", 1, Mode::Shared, Survivor::Appends},
      {"more than the places, read-only opener", 14, Mode::ReadOnly, Survivor::Closes},
      {"more than the places, written by a user already there", 14, Mode::Shared, Survivor::Writes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string path = dir.file("T.DBF");
    makeTable(path, 6);
    const std::string ready = dir.file("READY");
    const pid_t kid = spawn([&] {
      dbftest::TestCompiler cc;
      Workspace ws(&cc);
      for (int k = 0; k < c.appends; ++k) {
        UseOptions o;
        o.alias = "W" + std::to_string(k);
        if (!ws.use(path, o).ok()) return 2;
        if (!ws.current()->appendBlank().ok()) return 3;
      }
      spit(ready, "");
      pause();
      return 0;
    });
    for (int i = 0; i < 5000 && !std::filesystem::exists(ready); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(std::filesystem::exists(ready));
    dbftest::TestCompiler compiler;
    Workspace survivor(&compiler);
    ASSERT_OK(use(survivor, path));
    {
      Workspace passing(&compiler);
      ASSERT_OK(use(passing, path));
      ASSERT_OK(passing.closeAll());
    }
    ASSERT_EQ(0, kill(kid, SIGKILL));
    ASSERT_EQ(100 + SIGKILL, waitFor(kid));
    WorkArea& s = *survivor.current();
    ASSERT_EQ(6u + unsigned(c.appends), s.recCount());
    if (c.survivor == Survivor::Appends) {
      ASSERT_OK(s.appendBlank());
      ASSERT_OK(s.putString(kClave, "S9"));
      ASSERT_OK(s.unlock());
      // Its own tags hold the dead writer's record before anyone else comes.
      std::vector<CdxEntry> entries;
      ASSERT_OK(s.tag(1)->entries(&entries));
      EXPECT_EQ(s.recCount(), entries.size());
    }
    if (c.survivor == Survivor::Writes) {
      for (uint32_t r = 7; r <= s.recCount(); ++r) {
        ASSERT_OK(s.goTo(r));
        ASSERT_OK(s.lockRecord(r));
        ASSERT_OK(s.putString(kClave, "S" + std::to_string(r % 3)));
        ASSERT_OK(s.putString(kRazon, "WRITTEN " + std::to_string(r)));
        ASSERT_OK(s.unlock());
      }
    }
    ASSERT_OK(survivor.closeAll());
    expectWhole(path, c.opener);
    if (HasFailure()) return;
  }
}
