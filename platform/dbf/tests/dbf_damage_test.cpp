// Writing over damage: a table, memo file or index is damaged at a named
// place, then written to. The damage is reported and nothing beyond it is
// lost: every other record reads as before.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "dbf/cdx.h"
#include "dbf/check.h"
#include "dbf/table.h"
#include "dbf/workarea.h"
#include "dbf_test_compiler.h"
#include "dbf_test_util.h"
#include "host/bytes.h"

using namespace dbf;
using dbftest::fixture;
using dbftest::openTable;
using dbftest::ScratchDir;
using dbftest::slurp;
using dbftest::spit;

namespace {

// Every record's memo text, by record number ("!" + status for one that
// does not read).
std::vector<std::string> memos(Table& t, int field) {
  std::vector<std::string> out;
  for (uint32_t r = 1; r <= t.recCount(); ++r) {
    EXPECT_TRUE(t.go(r).ok());
    std::string text;
    Status s = t.getMemo(field, &text);
    out.push_back(s.ok() ? text : "!" + s.message());
  }
  return out;
}

uint32_t blockOf(Table& t, uint32_t rec, int field) {
  EXPECT_TRUE(t.go(rec).ok());
  return uint32_t(std::stoul(std::string(t.raw(field))));
}

using TagEntries = std::map<std::string, std::vector<CdxEntry>>;

// Every tag's entries, by tag name.
TagEntries allEntries(WorkArea& a) {
  TagEntries out;
  for (int n = 1; n <= a.orderCount(); ++n) EXPECT_TRUE(a.tag(n)->entries(&out[a.orderName(n)]).ok());
  return out;
}

void expectSameEntries(const TagEntries& want, const TagEntries& got) {
  ASSERT_EQ(want.size(), got.size());
  for (const auto& [name, entries] : want) {
    auto it = got.find(name);
    ASSERT_NE(it, got.end()) << name;
    EXPECT_TRUE(entries == it->second) << "tag " << name << " holds other entries";
  }
}

TagOptions sameTag(WorkArea& a, int n) {
  TagOptions t;
  t.name = a.orderName(n);
  t.keyText = a.orderKey(n);
  t.forText = a.orderFor(n);
  t.unique = a.tag(n)->info().unique;
  t.descending = a.tag(n)->info().descending;
  return t;
}

TagOptions copyOf(const TagOptions& t) {
  TagOptions c;
  c.name = t.name;
  c.keyText = t.keyText;
  c.forText = t.forText;
  c.unique = t.unique;
  c.descending = t.descending;
  return c;
}

}  // namespace

// DECL's NOTAS memo on record 4 is damaged in turn at each place below, then
// record 4's memo is written with a text longer than its blocks (so the
// write must append) or one that fits (so it would reuse them).
TEST(WriteOverDamage, MemoWritesReportDamageAndSpareOtherMemos) {
  const std::string dbfBytes = slurp(fixture("DECL.DBF")), fptBytes = slurp(fixture("DECL.FPT"));
  ScratchDir probe;
  spit(probe.file("DECL.DBF"), dbfBytes);
  spit(probe.file("DECL.FPT"), fptBytes);
  auto t0 = openTable(probe.file("DECL.DBF"), true);
  const int notas = t0->fieldIndex("NOTAS");
  const std::vector<std::string> before = memos(*t0, notas);
  // Two records with memos: the victim, and one whose memo spans several
  // blocks, which a misread pointer names.
  uint32_t victim = 0, other = 0;
  for (uint32_t r = 1; r <= before.size(); ++r) {
    if (!victim && !before[r - 1].empty())
      victim = r;
    else if (!other && before[r - 1].size() > 150)
      other = r;
  }
  ASSERT_TRUE(victim && other);
  const uint32_t otherBlock = blockOf(*t0, other, notas);
  const size_t pointerAt = 322 + size_t(victim - 1) * t0->recordLength() + t0->field(notas).offset;
  const uint32_t victimBlock = blockOf(*t0, victim, notas);
  t0.reset();

  struct Case {
    const char* what;
    std::function<void(std::string& dbf, std::string& fpt)> damage;
    bool appends;        // the text does not fit the old blocks
    const char* blamed;  // "DBF" or "FPT": the file the status names; "" when the write succeeds
    bool opens = true;   // false: the damage shows when the table opens
  };
  auto pointer = [&](std::string& d, const std::string& text) {
    std::string field = std::string(10 - text.size(), ' ') + text;
    std::memcpy(&d[pointerAt], field.data(), 10);
  };
  const Case cases[] = {
      // Read leniently, this would be the other memo's block.
      {"pointer with a letter in it",
       [&](std::string& d, std::string&) { pointer(d, "x" + std::to_string(otherBlock)); }, false, "DBF"},
      {"pointer into the middle of another memo",
       [&](std::string& d, std::string&) { pointer(d, std::to_string(otherBlock + 1)); }, false, "FPT"},
      {"old block length past the end",
       [&](std::string&, std::string& f) { host::storeBe32(&f[size_t(victimBlock) * 64 + 4], 0x7FFFFFF0); }, false,
       "FPT"},
      {"next free block far past the end", [&](std::string&, std::string& f) { host::storeBe32(&f[0], 16777216); },
       true, "FPT", false},
      {"old block length into the next memo",
       [&](std::string&, std::string& f) { host::storeBe32(&f[size_t(victimBlock) * 64 + 4], 64 * 3); }, true, ""},
      {"next free block inside the data", [&](std::string&, std::string& f) { host::storeBe32(&f[0], 8); }, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    std::string d = dbfBytes, f = fptBytes;
    c.damage(d, f);
    spit(dir.file("DECL.DBF"), d);
    spit(dir.file("DECL.FPT"), f);
    const auto fptSize = std::filesystem::file_size(dir.file("DECL.FPT"));
    if (!c.opens) {
      std::unique_ptr<Table> t;
      OpenOptions ex;
      ex.exclusive = true;
      Status s = Table::open(dir.file("DECL.DBF"), ex, &t);
      EXPECT_EQ(Errc::corrupt, s.code) << s.message();
      EXPECT_EQ(dir.file(std::string("DECL.") + c.blamed), s.file()) << s.message();
      EXPECT_EQ(slurp(dir.file("DECL.FPT")), f);
      continue;
    }
    {
      auto t = openTable(dir.file("DECL.DBF"), true);
      ASSERT_OK(t->go(victim));
      std::string text = c.appends ? std::string(2000, 'N') : "short";
      Status s = t->putMemo(notas, text);
      if (*c.blamed) {
        EXPECT_EQ(Errc::corrupt, s.code) << s.message();
        EXPECT_EQ(32, errorInfo(s).genCode);
        EXPECT_EQ(dir.file(std::string("DECL.") + c.blamed), s.file()) << s.message();
        EXPECT_NE(s.where().find("record " + std::to_string(victim)), std::string::npos) << s.where();
      } else {
        EXPECT_TRUE(s.ok()) << s.message();
      }
      ASSERT_OK(t->close());
    }
    EXPECT_LE(std::filesystem::file_size(dir.file("DECL.FPT")), fptSize + 2048 + 64);
    auto t = openTable(dir.file("DECL.DBF"), true);
    std::vector<std::string> after = memos(*t, notas);
    ASSERT_EQ(after.size(), before.size());
    for (size_t r = 0; r < before.size(); ++r) {
      if (r + 1 != victim) {
        EXPECT_EQ(after[r], before[r]) << "record " << r + 1;
      }
    }
    if (!*c.blamed) {
      EXPECT_EQ(after[victim - 1], std::string(2000, 'N'));
    }
    // Emptying the memo needs nothing of the damage, and so repairs it.
    ASSERT_OK(t->go(victim));
    ASSERT_OK(t->putMemo(notas, ""));
    std::string text;
    ASSERT_OK(t->getMemo(notas, &text));
    EXPECT_EQ(text, "");
  }
}

// A memo that cannot be read stops a pack before any record moves.
TEST(WriteOverDamage, PackStopsAtADamagedMemoWithTheTableUntouched) {
  ScratchDir dir;
  std::string d = slurp(fixture("DECL.DBF"));
  spit(dir.file("DECL.FPT"), slurp(fixture("DECL.FPT")));
  spit(dir.file("DECL.DBF"), d);
  uint32_t last = 0;
  {
    auto t = openTable(dir.file("DECL.DBF"), true);
    last = t->recCount();
    const int notas = t->fieldIndex("NOTAS");
    size_t at = 322 + size_t(last - 1) * t->recordLength() + t->field(notas).offset;
    std::memcpy(&d[at], "  99999999", 10);
  }
  spit(dir.file("DECL.DBF"), d);
  auto t = openTable(dir.file("DECL.DBF"), true);
  Status s = t->pack();
  EXPECT_EQ(Errc::corrupt, s.code) << s.message();
  EXPECT_NE(s.where().find("record " + std::to_string(last)), std::string::npos) << s.where();
  ASSERT_OK(t->close());
  EXPECT_EQ(slurp(dir.file("DECL.DBF")), d);
  EXPECT_FALSE(std::filesystem::exists(dir.file("DECL.FPT.pk")));
}

// Memo fields of width 4 hold a binary block number, as later writers of
// the format store it: read, written and packed as such.
TEST(WriteOverDamage, FourByteMemoPointersAreBinaryBlockNumbers) {
  ScratchDir dir;
  // A table with ID C(4) and NOTES M(4), version 0x30, no records.
  std::string h(32 + 2 * 32 + 1, '\0');
  h[0] = char(0x30);
  host::storeLe16(&h[8], uint16_t(h.size()));
  host::storeLe16(&h[10], 1 + 4 + 4);
  std::memcpy(&h[32], "ID", 2);
  h[32 + 11] = 'C';
  h[32 + 16] = 4;
  std::memcpy(&h[64], "NOTES", 5);
  h[64 + 11] = 'M';
  h[64 + 16] = 4;
  h[96] = 0x0D;
  spit(dir.file("V.DBF"), h + "\x1A");
  std::string fpt(512, '\0');
  host::storeBe32(&fpt[0], 8);
  host::storeBe16(&fpt[6], 64);
  spit(dir.file("V.FPT"), fpt);
  {
    auto t = openTable(dir.file("V.DBF"), true);
    for (int i = 0; i < 3; ++i) {
      ASSERT_OK(t->appendBlank());
      ASSERT_OK(t->putString(0, "R" + std::to_string(i)));
      ASSERT_OK(t->putMemo(1, std::string(size_t(100 * (i + 1)), char('a' + i))));
    }
    ASSERT_OK(t->appendBlank());  // blank pointer: no memo
    ASSERT_OK(t->go(1));
    EXPECT_EQ(8u, host::loadLe32(t->raw(1).data()));
    ASSERT_OK(t->go(2));
    ASSERT_OK(t->setDeleted(true));
    ASSERT_OK(t->close());
  }
  auto t = openTable(dir.file("V.DBF"), true);
  ASSERT_OK(t->pack());
  ASSERT_EQ(3u, t->recCount());
  const std::string want[] = {std::string(100, 'a'), std::string(300, 'c'), ""};
  for (uint32_t r = 1; r <= 3; ++r) {
    ASSERT_OK(t->go(r));
    std::string text;
    ASSERT_OK(t->getMemo(1, &text));
    EXPECT_EQ(want[r - 1], text) << r;
  }
  // A pointer past the end is damage, as in a 10-character field.
  ASSERT_OK(t->go(1));
  ASSERT_OK(t->putRaw(1, std::string("\xFF\xFF\xFF\x7F", 4)));
  std::string text;
  EXPECT_EQ(Errc::corrupt, t->getMemo(1, &text).code);
  EXPECT_EQ(Errc::corrupt, t->putMemo(1, "x").code);
}

// Packing rebuilds the tags as a fresh bag: from an index whose NOMBRE tree
// is too damaged to read or update, every tag comes back whole, and the
// file is no larger than one built from scratch.
TEST(WriteOverDamage, PackRebuildsADamagedIndexAsAFreshBag) {
  ScratchDir dir;
  for (const char* ext : {".DBF", ".CDX", ".FPT"})
    std::filesystem::copy_file(fixture(std::string("DECL") + ext), dir.file(std::string("DECL") + ext));
  {
    // NOMBRE's first leaf (page 0x1E00) claims zero bytes per entry.
    std::string cdx = slurp(dir.file("DECL.CDX"));
    cdx[0x1E00 + 23] = 0;
    spit(dir.file("DECL.CDX"), cdx);
  }
  dbftest::TestCompiler compiler;
  Workspace ws(&compiler);
  UseOptions ex;
  ex.exclusive = true;
  ASSERT_OK(ws.use(dir.file("DECL.DBF"), ex));
  WorkArea& a = *ws.current();
  ASSERT_OK(a.setOrder("NOMBRE"));
  EXPECT_EQ(Errc::corrupt, a.goTop().code);
  ASSERT_OK(a.pack());
  const uint32_t live = a.recCount();
  ASSERT_EQ(277u, live);
  std::vector<TagOptions> savedTags;
  for (int n = 1; n <= a.orderCount(); ++n) {
    std::string why;
    EXPECT_TRUE(tagIsConsistent(*a.tag(n), &why)) << a.orderName(n) << ": " << why;
    uint64_t count = 0;
    ASSERT_OK(a.tag(n)->count(&count));
    if (!a.tag(n)->info().unique) {
      EXPECT_EQ(count, live) << a.orderName(n);
    }
    savedTags.push_back(sameTag(a, n));
  }
  ASSERT_EQ(savedTags.size(), 6u);
  ASSERT_OK(ws.closeAll());

  ScratchDir scratch;
  std::filesystem::copy_file(dir.file("DECL.DBF"), scratch.file("DECL.DBF"));
  std::filesystem::copy_file(dir.file("DECL.FPT"), scratch.file("DECL.FPT"));
  ASSERT_OK(ws.use(scratch.file("DECL.DBF"), ex));
  for (TagOptions& t : savedTags) ASSERT_OK(ws.current()->createTag(std::move(t)));
  ASSERT_OK(ws.closeAll());
  EXPECT_LE(std::filesystem::file_size(dir.file("DECL.CDX")), std::filesystem::file_size(scratch.file("DECL.CDX")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("DECL.CDX.new")));
}

// Rebuilding a tag whose tree holds a pointer into another tag's tree (a
// flipped bit in NOMBRE's root) rebuilds it whole and leaves the other tag's
// pages alone: the damaged tree's pages are not handed out again.
TEST(WriteOverDamage, RebuildingATagWithAStrayPointerSparesTheOtherTags) {
  ScratchDir dir;
  for (const char* ext : {".DBF", ".CDX", ".FPT"})
    std::filesystem::copy_file(fixture(std::string("DECL") + ext), dir.file(std::string("DECL") + ext));
  dbftest::TestCompiler compiler;
  Workspace ws(&compiler);
  UseOptions ex;
  ex.exclusive = true;
  ASSERT_OK(ws.use(dir.file("DECL.DBF"), ex));
  const auto before = allEntries(*ws.current());
  ASSERT_OK(ws.closeAll());
  {
    // NOMBRE's root (0x2200) names its second leaf (0x2000) in its second
    // entry; point it at a leaf of RAZONDESC (0x5200), whose keys are as
    // long, instead.
    std::string cdx = slurp(dir.file("DECL.CDX"));
    const uint16_t keyLength = host::loadLe16(&cdx[0x1A00 + 12]);
    const size_t child = 0x2200 + 12 + (keyLength + 8) + keyLength + 4;
    ASSERT_EQ(0x2000u, host::loadBe32(&cdx[child]));
    host::storeBe32(&cdx[child], 0x5200);
    spit(dir.file("DECL.CDX"), cdx);
  }
  ASSERT_OK(ws.use(dir.file("DECL.DBF"), ex));
  WorkArea& a = *ws.current();
  const int nombre = a.orderNumber("NOMBRE");
  std::string why;
  EXPECT_FALSE(tagIsConsistent(*a.tag(nombre), &why));
  ASSERT_OK(a.createTag(sameTag(a, nombre)));
  for (int n = 1; n <= a.orderCount(); ++n) {
    EXPECT_TRUE(tagIsConsistent(*a.tag(n), &why)) << a.orderName(n) << ": " << why;
  }
  expectSameEntries(before, allEntries(a));
  ASSERT_OK(ws.closeAll());
  ASSERT_OK(ws.use(dir.file("DECL.DBF"), ex));
  expectSameEntries(before, allEntries(*ws.current()));
}

// The reindex builds each tag anew with the table opened on its own, as
// maintenance does: from an index too damaged to open or to update, every
// tag comes back whole.
TEST(WriteOverDamage, ReindexRebuildsAnIndexTooDamagedToOpenOrUpdate) {
  dbftest::TestCompiler compiler;
  Workspace ws(&compiler);
  UseOptions ex;
  ex.exclusive = true;
  std::vector<TagOptions> savedTags;
  TagEntries before;
  {
    ScratchDir clean;
    for (const char* ext : {".DBF", ".CDX", ".FPT"})
      std::filesystem::copy_file(fixture(std::string("DECL") + ext), clean.file(std::string("DECL") + ext));
    ASSERT_OK(ws.use(clean.file("DECL.DBF"), ex));
    for (int n = 1; n <= ws.current()->orderCount(); ++n) savedTags.push_back(sameTag(*ws.current(), n));
    before = allEntries(*ws.current());
    ASSERT_OK(ws.closeAll());
  }
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  };
  const Case cases[] = {
      {"tag directory's root outside the file", 0, 0x7FFFF000},
      {"free page list outside the file", 4, 0x7FFFFE00},
      {"NOMBRE's root outside the file", 0x1A00, 0x7FFFFE00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    for (const char* ext : {".DBF", ".CDX", ".FPT"})
      std::filesystem::copy_file(fixture(std::string("DECL") + ext), dir.file(std::string("DECL") + ext));
    std::string cdx = slurp(dir.file("DECL.CDX"));
    host::storeLe32(&cdx[c.at], c.value);
    spit(dir.file("DECL.CDX"), cdx);

    UseOptions apart = ex;
    apart.openStructuralIndex = false;
    ASSERT_OK(ws.use(dir.file("DECL.DBF"), apart));
    for (const TagOptions& t : savedTags) {
      SCOPED_TRACE(t.name);
      ASSERT_OK(ws.current()->createTag(copyOf(t)));
    }
    ASSERT_OK(ws.closeAll());
    EXPECT_FALSE(std::filesystem::exists(dir.file("DECL.CDX.new")));

    ASSERT_OK(ws.use(dir.file("DECL.DBF"), ex));
    WorkArea& a = *ws.current();
    ASSERT_EQ(int(savedTags.size()), a.orderCount());
    for (int n = 1; n <= a.orderCount(); ++n) {
      std::string why;
      EXPECT_TRUE(tagIsConsistent(*a.tag(n), &why)) << a.orderName(n) << ": " << why;
    }
    expectSameEntries(before, allEntries(a));
    ASSERT_OK(ws.closeAll());
  }
}

// A disk that fills up in the middle of changes made in shared use (a key
// changed, a record appended with a memo, one deleted, a memo rewritten),
// at each growing write in turn: the failure is reported, and afterwards
// every tag passes the tree's own check and the records the changes did not
// touch read as before.
TEST(WriteOverDamage, AFullDiskMidChangeLeavesEveryTagConsistent) {
  dbftest::TestCompiler compiler;
  std::vector<std::string> names;
  {
    auto t = openTable(fixture("DECL.DBF"), false);
    for (uint32_t r = 1; r <= t->recCount(); ++r) {
      ASSERT_OK(t->go(r));
      names.push_back(t->getString(t->fieldIndex("APELLID1")));
    }
  }
  const uint32_t touched[] = {5, 7, 9};
  bool finished = false;
  for (int failAt = 1; !finished && failAt < 400; ++failAt) {
    SCOPED_TRACE("growing write " + std::to_string(failAt) + " fails");
    ScratchDir dir;
    for (const char* ext : {".DBF", ".CDX", ".FPT"})
      std::filesystem::copy_file(fixture(std::string("DECL") + ext), dir.file(std::string("DECL") + ext));
    Status failed;
    {
      dbftest::FailingEnv env(failAt, true);
      detail::setEnv(&env);
      Workspace ws(&compiler);
      UseOptions shared;
      shared.exclusive = false;
      failed = ws.use(dir.file("DECL.DBF"), shared);
      WorkArea* a = failed ? ws.current() : nullptr;
      const std::vector<std::function<Status()>> steps = {
          [&] { return a->goTo(5); },
          [&] { return a->lockRecord(); },
          [&] { return a->putString(a->fieldIndex("APELLID1"), "ZAPATA"); },
          [&] { return a->commit(); },
          [&] { return a->appendBlank(); },
          [&] { return a->putString(a->fieldIndex("APELLID1"), "ABADIA"); },
          [&] { return a->putNumber(a->fieldIndex("DOC_NUM"), 123); },
          [&] { return a->putMemo(a->fieldIndex("NOTAS"), "nueva"); },
          [&] { return a->commit(); },
          [&] { return a->goTo(7); },
          [&] { return a->lockRecord(); },
          [&] { return a->deleteRecord(); },
          [&] { return a->goTo(9); },
          [&] { return a->lockRecord(); },
          [&] { return a->putMemo(a->fieldIndex("NOTAS"), std::string(3000, 'M')); },
          [&] { return a->commit(); },
          [&] { return a->unlock(); },
      };
      for (size_t i = 0; failed && i < steps.size(); ++i) failed = steps[i]();
      Status closed = ws.closeAll();
      if (failed) failed = closed;
      detail::setEnv(nullptr);
    }
    finished = failed.ok();
    if (!finished) {
      EXPECT_EQ(Errc::io, failed.code) << failed.message();
      EXPECT_EQ(28, failed.osError);
    }
    dbftest::TestCompiler check;
    Workspace ws(&check);
    UseOptions ex;
    ex.exclusive = true;
    ASSERT_OK(ws.use(dir.file("DECL.DBF"), ex));
    WorkArea& a = *ws.current();
    for (int n = 1; n <= a.orderCount(); ++n) {
      std::string why;
      EXPECT_TRUE(tagIsConsistent(*a.tag(n), &why)) << a.orderName(n) << ": " << why;
    }
    ASSERT_GE(a.recCount(), names.size());
    for (uint32_t r = 1; r <= names.size(); ++r) {
      if (std::find(std::begin(touched), std::end(touched), r) != std::end(touched)) continue;
      ASSERT_OK(a.goTo(r));
      EXPECT_EQ(names[r - 1], a.getString(a.fieldIndex("APELLID1"))) << "record " << r;
    }
    ASSERT_OK(ws.closeAll());
  }
  EXPECT_TRUE(finished) << "the changes never completed";
}

namespace {

// A small table with a memo per record and a tag on CLAVE, for damage at
// named offsets: X.DBF (CLAVE C6, NUM N5, NOTES M), 8 records whose memos
// take two 64-byte blocks each (blocks 8, 10, ... 22), and X.CDX.
void makeSmallTable(const ScratchDir& dir) {
  ASSERT_OK(Table::create(dir.file("X.DBF"), {{"CLAVE", 'C', 6, 0}, {"NUM", 'N', 5, 0}, {"NOTES", 'M', 10, 0}}));
  dbftest::TestCompiler compiler;
  Workspace ws(&compiler);
  UseOptions ex;
  ex.exclusive = true;
  ASSERT_OK(ws.use(dir.file("X.DBF"), ex));
  WorkArea& a = *ws.current();
  for (int r = 1; r <= 8; ++r) {
    ASSERT_OK(a.appendBlank());
    ASSERT_OK(a.putString(0, "K0" + std::to_string(r)));
    ASSERT_OK(a.putNumber(1, r));
    ASSERT_OK(a.putMemo(2, "memo " + std::to_string(r) + std::string(90, char('a' + r))));
  }
  TagOptions t;
  t.name = "CLAVE";
  t.keyText = "CLAVE";
  ASSERT_OK(a.createTag(std::move(t)));
  ASSERT_OK(ws.closeAll());
}

}  // namespace

// Damage that would read as other values is reported where it is read:
// each case changes bytes at a named offset of the small table, then the
// table is opened, its records and memos read and its tag walked. The
// status names the damaged file and what is wrong; everything the damage
// does not reach reads as before.
TEST(ReadDamage, EachDamageIsReportedAndTheRestReads) {
  ScratchDir fixtureDir;
  makeSmallTable(fixtureDir);
  const std::string dbfBytes = slurp(fixtureDir.file("X.DBF")), fptBytes = slurp(fixtureDir.file("X.FPT")),
                    cdxBytes = slurp(fixtureDir.file("X.CDX"));
  // The tag's root, a leaf with the 8 keys.
  uint32_t root = 0;
  {
    std::unique_ptr<dbf::detail::File> f;
    ASSERT_OK(dbf::detail::env().open(fixtureDir.file("X.CDX"), dbf::detail::Access::Read, dbf::detail::Share::Shared,
                                      false, &f));
    std::unique_ptr<CdxBag> bag;
    ASSERT_OK(CdxBag::open(std::move(f), CdxBag::Mode::ReadOnly, &bag));
    root = host::loadLe32(&cdxBytes[bag->tag("CLAVE")->info().headerOffset]);
  }
  ASSERT_EQ(3, host::loadLe16(&cdxBytes[root]));  // root leaf
  ASSERT_EQ(8, host::loadLe16(&cdxBytes[root + 2]));

  enum class Where { Open, Memo, Walk };
  struct Case {
    const char* what;
    char file;  // 'D' table, 'F' memo, 'C' index
    std::function<void(std::string&)> damage;
    Where shows;
    const char* message;
    uint32_t record = 0;  // Memo: the record whose memo is damaged
  };
  const Case cases[] = {
      {"NUM's length 5 -> 6", 'D', [](std::string& d) { d[32 + 32 + 16] = 6; }, Where::Open,
       "fields longer than the record"},
      {"NUM's length 5 -> 4", 'D', [](std::string& d) { d[32 + 32 + 16] = 4; }, Where::Open,
       "field lengths add up to 21 bytes, the record has 22"},
      {"memo block size 64 -> 128", 'F', [](std::string& f) { host::storeBe16(&f[6], 128); }, Where::Open,
       "block size 128 does not fit the file"},
      {"record 3's memo length into record 4's blocks", 'F',
       [](std::string& f) { host::storeBe32(&f[12 * 64 + 4], 200); }, Where::Memo, "runs into block 14", 3},
      {"record 8's memo length past the file's end", 'F', [](std::string& f) { host::storeBe32(&f[22 * 64 + 4], 200); },
       Where::Memo, "past the end of the file", 8},
      {"leaf key count 8 -> 9", 'C', [&](std::string& c) { host::storeLe16(&c[root + 2], 9); }, Where::Walk,
       "free space"},
      {"leaf key count 8 -> 7", 'C', [&](std::string& c) { host::storeLe16(&c[root + 2], 7); }, Where::Walk,
       "free space"},
      {"last entry's record 8 -> 100", 'C',
       [&](std::string& c) {
         const unsigned bytes = uint8_t(c[root + 23]), recBits = uint8_t(c[root + 20]);
         const size_t at = root + 24 + 7 * size_t(bytes);
         uint64_t v = 0;
         for (unsigned b = 0; b < bytes; ++b) v |= uint64_t(uint8_t(c[at + b])) << (8 * b);
         v = (v & ~((uint64_t(1) << recBits) - 1)) | 100;
         for (unsigned b = 0; b < bytes; ++b) c[at + b] = char(v >> (8 * b));
       },
       Where::Walk, "names record 100, which the table does not have"},
      {"first key's last stored byte '1' -> '9'", 'C', [&](std::string& c) { c[root + 511] = '9'; }, Where::Walk,
       "out of order"},
  };
  dbftest::TestCompiler compiler;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    std::string d = dbfBytes, f = fptBytes, x = cdxBytes;
    c.damage(c.file == 'D' ? d : c.file == 'F' ? f : x);
    spit(dir.file("X.DBF"), d);
    spit(dir.file("X.FPT"), f);
    spit(dir.file("X.CDX"), x);
    const std::string blamed = dir.file(c.file == 'D' ? "X.DBF" : c.file == 'F' ? "X.FPT" : "X.CDX");
    auto expectDamage = [&](const Status& s) {
      EXPECT_EQ(Errc::corrupt, s.code) << s.message();
      EXPECT_EQ(blamed, s.file()) << s.message();
      EXPECT_NE(s.message().find(c.message), std::string::npos) << s.message();
    };
    Workspace ws(&compiler);
    // The check a reader makes first finds the same damage.
    TableFiles files;
    files.table = dir.file("X.DBF");
    files.indexes = {dir.file("X.CDX")};
    expectDamage(checkTable(ws, files));
    EXPECT_EQ(ws.current(), nullptr);
    UseOptions shared;
    shared.exclusive = false;
    Status opened = ws.use(dir.file("X.DBF"), shared);
    if (c.shows == Where::Open) {
      expectDamage(opened);
      continue;
    }
    ASSERT_OK(opened);
    WorkArea& a = *ws.current();
    // Natural order: every record and every memo but the damaged one.
    for (uint32_t r = 1; r <= 8; ++r) {
      ASSERT_OK(a.goTo(r));
      EXPECT_EQ("K0" + std::to_string(r), a.getString(0).substr(0, 3));
      std::string memo;
      Status s = a.getMemo(2, &memo);
      if (c.shows == Where::Memo && r == c.record) {
        expectDamage(s);
        EXPECT_NE(s.where().find("record " + std::to_string(r)), std::string::npos) << s.where();
      } else {
        ASSERT_OK(s);
        EXPECT_EQ("memo " + std::to_string(r) + std::string(90, char('a' + r)), memo);
      }
    }
    ASSERT_OK(a.setOrder("CLAVE"));
    Status walked = a.goTop();
    for (int n = 0; walked && !a.eof() && n < 20; ++n) walked = a.skip(1);
    if (c.shows == Where::Walk) {
      expectDamage(walked);
    } else {
      ASSERT_OK(walked);
    }
    ASSERT_OK(ws.closeAll());
    // Reading changed nothing.
    EXPECT_EQ(slurp(dir.file("X.DBF")), d);
    EXPECT_EQ(slurp(dir.file("X.FPT")), f);
    EXPECT_EQ(slurp(dir.file("X.CDX")), x);
  }
}

// A memo file's block size lowered (64 -> 32) is caught when it opens: the
// memos, followed under it, run into the filler of the writer's blocks. A
// next free block short of the file's end is otherwise what a writer that
// died before writing the header leaves, and opens with every memo.
TEST(ReadDamage, AMemoBlockSizeSmallerThanTheWritersIsCaughtOnOpen) {
  ScratchDir fixtureDir;
  const std::vector<std::string> memos = {std::string(10, 'a'), std::string(130, 'b'), std::string(5, 'c'),
                                          std::string(200, 'd'), std::string(20, 'e')};
  {
    ASSERT_OK(Table::create(fixtureDir.file("M.DBF"), {{"NOTES", 'M', 10, 0}}));
    auto t = openTable(fixtureDir.file("M.DBF"), true);
    for (const std::string& m : memos) {
      ASSERT_OK(t->appendBlank());
      ASSERT_OK(t->putMemo(0, m));
    }
    ASSERT_OK(t->close());
  }
  const std::string fpt = slurp(fixtureDir.file("M.FPT"));
  ASSERT_EQ(64, host::loadBe16(&fpt[6]));
  ASSERT_EQ(18u, host::loadBe32(&fpt[0]));  // 8 + 1 + 3 + 1 + 4 + 1 blocks
  struct Case {
    const char* what;
    std::function<void(std::string&)> change;
    bool opens;
  } cases[] = {
      {"block size 32", [](std::string& f) { host::storeBe16(&f[6], 32); }, false},
      {"next free block 13, the writer's last memos past it", [](std::string& f) { host::storeBe32(&f[0], 13); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    spit(dir.file("M.DBF"), slurp(fixtureDir.file("M.DBF")));
    std::string f = fpt;
    c.change(f);
    spit(dir.file("M.FPT"), f);
    std::unique_ptr<Table> t;
    Status s = Table::open(dir.file("M.DBF"), OpenOptions{}, &t);
    if (!c.opens) {
      EXPECT_EQ(Errc::corrupt, s.code) << s.message();
      EXPECT_EQ(dir.file("M.FPT"), s.file());
      EXPECT_NE(s.message().find("block size 32 does not fit the memos"), std::string::npos) << s.message();
      continue;
    }
    ASSERT_OK(s);
    for (uint32_t r = 1; r <= memos.size(); ++r) {
      ASSERT_OK(t->go(r));
      std::string text;
      ASSERT_OK(t->getMemo(0, &text));
      EXPECT_EQ(memos[r - 1], text);
    }
  }
}

// The header's count lowered: the records past it read as past the end,
// and an append, which would write over them, is refused as damage in
// either mode, the file left as it was. One blank record past the count is
// what an append stopped before its count leaves: the next append takes it.
TEST(ReadDamage, ACountBelowTheRecordsInTheFileStopsAppends) {
  ScratchDir fixtureDir;
  makeSmallTable(fixtureDir);
  const std::string original = slurp(fixtureDir.file("X.DBF"));
  ASSERT_EQ(8u, host::loadLe32(&original[4]));
  const size_t headerLen = host::loadLe16(&original[8]), recordLen = host::loadLe16(&original[10]);
  struct Case {
    const char* what;
    uint32_t count;
    int blanked;  // the last records made blank
    bool appends;
  } cases[] = {
      {"count 7, record 8 written", 7, 0, false},
      {"count 7, record 8 blank", 7, 1, true},
      {"count 6, records 7 and 8 blank", 6, 2, false},
  };
  for (const Case& c : cases) {
    std::string d = original;
    host::storeLe32(&d[4], c.count);
    for (int k = 0; k < c.blanked; ++k) std::memset(&d[headerLen + (7 - k) * recordLen], ' ', recordLen);
    for (bool exclusive : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (exclusive ? ", exclusive" : ", shared"));
      ScratchDir dir;
      spit(dir.file("X.DBF"), d);
      spit(dir.file("X.FPT"), slurp(fixtureDir.file("X.FPT")));
      {
        auto t = openTable(dir.file("X.DBF"), exclusive);
        ASSERT_EQ(c.count, t->recCount());
        ASSERT_OK(t->go(c.count));
        EXPECT_EQ("K0" + std::to_string(c.count), t->getString(0).substr(0, 3));
        Status s = t->appendBlank();
        if (c.appends) {
          ASSERT_OK(s);
          EXPECT_EQ(c.count + 1, t->recno());
          ASSERT_OK(t->putString(0, "NEW"));
        } else {
          EXPECT_EQ(Errc::corrupt, s.code) << s.message();
          EXPECT_EQ(dir.file("X.DBF"), s.file());
          EXPECT_NE(s.message().find("the file holds records past the header's count of " + std::to_string(c.count)),
                    std::string::npos)
              << s.message();
        }
        ASSERT_OK(t->close());
      }
      const std::string after = slurp(dir.file("X.DBF"));
      if (!c.appends) {
        EXPECT_EQ(d, after);
        continue;
      }
      // The blank record's place, no record more: the count covers it.
      ASSERT_EQ(d.size(), after.size());
      EXPECT_EQ(c.count + 1, host::loadLe32(&after[4]));
      EXPECT_EQ(d.substr(headerLen, c.count * recordLen), after.substr(headerLen, c.count * recordLen));
      EXPECT_EQ(" NEW   ", after.substr(headerLen + c.count * recordLen, 7));
    }
  }
}

// The check before reading files from elsewhere: what the reader needs is
// there, whole; the first thing missing or cut is named with its file.
TEST(CheckBeforeReading, NamesTheFileThatIsMissingOrCutAndTheTagThatIsNot) {
  ScratchDir good;
  makeSmallTable(good);
  dbftest::TestCompiler compiler;
  Workspace ws(&compiler);
  struct Case {
    const char* what;
    std::function<void(const ScratchDir&)> change;
    std::vector<std::string> tags;
    Errc code;
    const char* file;  // "" for none
    const char* text;  // in the message
  };
  const Case cases[] = {
      {"whole", [](const ScratchDir&) {}, {"clave"}, Errc::ok, "", ""},
      {"a tag the reader selects is not there", [](const ScratchDir&) {}, {"CLAVE", "OTRA"}, Errc::noOrder, "X.CDX",
       "tag OTRA"},
      {"index missing", [](const ScratchDir& d) { std::filesystem::remove(d.file("X.CDX")); }, {}, Errc::notFound,
       "X.CDX", ""},
      {"memo missing", [](const ScratchDir& d) { std::filesystem::remove(d.file("X.FPT")); }, {}, Errc::notFound,
       "X.FPT", ""},
      {"table cut in its last record",
       [](const ScratchDir& d) { std::filesystem::resize_file(d.file("X.DBF"), std::filesystem::file_size(d.file("X.DBF")) - 9); },
       {}, Errc::corrupt, "X.DBF", "record count past the end of the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    for (const char* f : {"X.DBF", "X.FPT", "X.CDX"}) spit(dir.file(f), slurp(good.file(f)));
    c.change(dir);
    TableFiles files;
    files.table = dir.file("X.DBF");
    files.indexes = {dir.file("X.CDX")};
    files.tags = c.tags;
    const Status st = checkTable(ws, files);
    EXPECT_EQ(st.code, c.code) << st.message();
    if (*c.file) {
      EXPECT_EQ(st.file(), dir.file(c.file)) << st.message();
    }
    EXPECT_NE(st.message().find(c.text), std::string::npos) << st.message();
    EXPECT_EQ(ws.current(), nullptr);
  }
}
