// Index order as the file stores it: keys that evaluate otherwise here,
// entries left stale by a process that died between a record and its tags,
// damaged entries met on the way, and searches through the order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <tuple>

#include "dbf/cdx.h"
#include "dbf/workarea.h"
#include "dbf_test_compiler.h"
#include "dbf_test_util.h"

using namespace dbf;
using dbftest::fixture;
using dbftest::ScratchDir;

namespace {

// The fixture's NOMBRE entries in stored order: (key, recno).
std::vector<std::pair<std::string, uint32_t>> storedEntries(const std::string& tag) {
  std::vector<std::pair<std::string, uint32_t>> out;
  for (const auto& row : dbftest::readTsv(fixture("decl-keys.tsv")))
    if (row.size() == 4 && row[0] == tag) out.push_back({dbftest::unquote(row[2]), uint32_t(std::stoul(row[3]))});
  return out;
}

// Walks the controlling order forwards (or backwards) from the end, at most
// `bound` steps; the records seen with their key numbers and keys.
struct Walk {
  std::vector<uint32_t> recnos;
  std::vector<uint64_t> keyNos;
  std::vector<std::string> keys;
  Status status;
};

Walk walk(WorkArea& a, bool forward, size_t bound) {
  Walk w;
  w.status = forward ? a.goTop() : a.goBottom();
  while (w.status.ok() && !(forward ? a.eof() : a.bof()) && !a.eof() && w.recnos.size() <= bound) {
    w.recnos.push_back(a.recno());
    uint64_t no = 0;
    std::optional<KeyValue> key;
    if (w.status = a.keyNo(&no); !w.status.ok()) break;
    if (w.status = a.keyValue(&key); !w.status.ok()) break;
    w.keyNos.push_back(no);
    w.keys.push_back(key ? key->text : "NIL");
    w.status = a.skip(forward ? 1 : -1);
  }
  return w;
}

// Copies the three files of a fixture table into dir.
void copyFixture(const ScratchDir& dir, const std::string& name) {
  for (const char* ext : {".DBF", ".CDX", ".FPT"})
    if (std::filesystem::exists(fixture(name + ext)))
      std::filesystem::copy_file(fixture(name + ext), dir.file(name + ext));
}

}  // namespace

// The runtime here gives NOMBRE other values than the program that built the
// index (it folds the case of every letter): the order still reads as
// stored, skips and key numbers agree, scopes take the stored keys, and a
// walk evaluates no key at all.
TEST(StoredOrder, KeysThatEvaluateOtherwiseStillWalkAsStored) {
  dbftest::TestCompiler compiler;
  int evaluations = 0;
  compiler.addKey("APELLID1+NOMBRE1", [&](WorkArea& a) {
    ++evaluations;
    std::string k = dbftest::str(a, "APELLID1") + dbftest::str(a, "NOMBRE1");
    for (char& c : k) c = char(std::tolower(static_cast<unsigned char>(c)));
    return KeyValue::character(k);
  });
  Workspace ws(&compiler);
  UseOptions ro;
  ro.readOnly = true;
  ASSERT_OK(ws.use(fixture("DECL.DBF"), ro));
  WorkArea& a = *ws.current();
  ASSERT_OK(a.setOrder("NOMBRE"));
  const auto stored = storedEntries("NOMBRE");
  ASSERT_EQ(stored.size(), 277u);

  for (bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "forward" : "backward");
    evaluations = 0;
    Walk w = walk(a, forward, stored.size() + 5);
    ASSERT_OK(w.status);
    ASSERT_EQ(w.recnos.size(), stored.size());
    for (size_t i = 0; i < stored.size(); ++i) {
      size_t at = forward ? i : stored.size() - 1 - i;
      EXPECT_EQ(w.recnos[i], stored[at].second) << i;
      EXPECT_EQ(w.keyNos[i], at + 1) << i;
      EXPECT_EQ(w.keys[i], stored[at].first) << i;
    }
    EXPECT_EQ(evaluations, 0);
  }

  // Scopes bound the stored keys: upper-case "C" to "M" are the stored names
  // that begin with C to M, whatever the key gives here.
  KeyValue top = KeyValue::character("C"), bottom = KeyValue::character("M");
  ASSERT_OK(a.setScopeTop(&top));
  ASSERT_OK(a.setScopeBottom(&bottom));
  std::vector<uint32_t> inScope;
  for (const auto& e : stored)
    if (e.first.substr(0, 1) >= "C" && e.first.substr(0, 1) <= "M") inScope.push_back(e.second);
  ASSERT_GT(inScope.size(), 20u);
  Walk w = walk(a, true, stored.size());
  ASSERT_OK(w.status);
  EXPECT_EQ(w.recnos, inScope);
  uint64_t count = 0;
  ASSERT_OK(a.keyCount(&count));
  EXPECT_EQ(count, inScope.size());
  // A relative move from the middle, and back.
  ASSERT_OK(a.goKey(10));
  ASSERT_OK(a.skip(5));
  EXPECT_EQ(a.recno(), inScope[14]);
  ASSERT_OK(a.skip(-12));
  EXPECT_EQ(a.recno(), inScope[2]);
  uint64_t no = 0;
  ASSERT_OK(a.keyNo(&no));
  EXPECT_EQ(no, 3u);
}

// A process died after writing a record but before its tags: the tag still
// holds the record under its old key. Walks end, in the stored order, and
// the stale record appears once, where its entry stands.
TEST(StoredOrder, AStaleEntryNeitherLoopsNorHidesTheWalk) {
  ScratchDir dir;
  copyFixture(dir, "DECL");
  dbftest::TestCompiler compiler;
  const auto stored = storedEntries("NOMBRE");
  // The 100th entry's record gets a name that sorts first, behind the
  // index's back.
  const uint32_t stale = stored[99].second;
  {
    Workspace ws(&compiler);
    UseOptions bare;
    bare.openStructuralIndex = false;
    bare.exclusive = true;
    ASSERT_OK(ws.use(dir.file("DECL.DBF"), bare));
    WorkArea& a = *ws.current();
    ASSERT_OK(a.goTo(stale));
    ASSERT_OK(a.putString(a.fieldIndex("APELLID1"), "AAAA"));
    ASSERT_OK(ws.closeAll());
  }
  Workspace ws(&compiler);
  ASSERT_OK(ws.use(dir.file("DECL.DBF"), {}));
  WorkArea& a = *ws.current();
  ASSERT_OK(a.setOrder("NOMBRE"));
  for (bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "forward" : "backward");
    Walk w = walk(a, forward, stored.size() + 5);
    ASSERT_OK(w.status);
    ASSERT_EQ(w.recnos.size(), stored.size());
    if (!forward) std::reverse(w.recnos.begin(), w.recnos.end());
    for (size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(w.recnos[i], stored[i].second) << i;
  }
  // Reached by number, the record is found by its key as it is now: a skip
  // goes to the entry that follows where "AAAA" would stand.
  ASSERT_OK(a.goTo(stale));
  ASSERT_OK(a.skip(1));
  auto after = std::find_if(stored.begin(), stored.end(), [](const auto& e) { return e.first >= "AAAA"; });
  ASSERT_NE(after, stored.end());
  EXPECT_EQ(a.recno(), after->second);

  // Changing the stale record does not find its entry: that is index damage,
  // reported naming the index and the tag; the change is undone whole, so
  // the record keeps its value.
  ASSERT_OK(a.goTo(stale));
  ASSERT_OK(a.lockRecord());
  ASSERT_OK(a.putString(a.fieldIndex("APELLID1"), "ZZZZ"));
  Status s = a.unlock();
  EXPECT_EQ(s.code, Errc::corrupt) << s.message();
  EXPECT_NE(s.file().find("DECL.CDX"), std::string::npos) << s.file();
  EXPECT_EQ(s.where(), "tag NOMBRE");
  EXPECT_EQ(errorInfo(s).genCode, 32);
  ASSERT_OK(a.goTo(stale));
  EXPECT_EQ("AAAA", a.getString(a.fieldIndex("APELLID1")).substr(0, 4));
  // Rebuilding the tags repairs it: every tag holds each live record once.
  ASSERT_OK(ws.closeAll());
  UseOptions ex;
  ex.exclusive = true;
  ASSERT_OK(ws.use(dir.file("DECL.DBF"), ex));
  ASSERT_OK(ws.current()->pack());
  WorkArea& b = *ws.current();
  ASSERT_OK(b.setOrder("NOMBRE"));
  Walk rebuilt = walk(b, true, stored.size() + 5);
  ASSERT_OK(rebuilt.status);
  EXPECT_EQ(rebuilt.recnos.size(), stored.size());
  EXPECT_EQ(0, std::count_if(rebuilt.keys.begin(), rebuilt.keys.end(),
                             [](const std::string& k) { return k.rfind("ZZZZ", 0) == 0; }));
  EXPECT_EQ(1, std::count_if(rebuilt.keys.begin(), rebuilt.keys.end(),
                             [](const std::string& k) { return k.rfind("AAAA", 0) == 0; }));
  std::string why;
  EXPECT_TRUE(tagIsConsistent(*b.tag(b.order()), &why)) << why;
}

// Damage met on the way is reported, not walked: an entry naming a record
// past the end of the table, and a leaf whose entries are out of order,
// shared and exclusive (an exclusive walk steps within a leaf on its own).
TEST(StoredOrder, DamagedEntriesOnTheWayAreReported) {
  for (auto [pastTheTable, exclusive] : {std::pair{true, false}, {false, false}, {true, true}, {false, true}}) {
    SCOPED_TRACE(pastTheTable ? "entry past the table" : "entries out of order");
    SCOPED_TRACE(exclusive ? "exclusive" : "shared");
    ScratchDir dir;
    copyFixture(dir, "DECL");
    if (pastTheTable) {
      std::unique_ptr<detail::File> f;
      ASSERT_OK(
          detail::env().open(dir.file("DECL.CDX"), detail::Access::ReadWrite, detail::Share::Exclusive, false, &f));
      std::unique_ptr<CdxBag> bag;
      ASSERT_OK(CdxBag::open(std::move(f), CdxBag::Mode::Exclusive, &bag));
      CdxTag* t = bag->tag("NOMBRE");
      std::vector<CdxEntry> es;
      ASSERT_OK(t->entries(&es));
      es[150].recno = 9000;
      CdxTagDefinition tagDef{"NOMBRE", t->info().keyExpr, t->info().forExpr, KeyType::Character, 40, false, false};
      ASSERT_OK(bag->createTag(tagDef, es, nullptr));
      ASSERT_OK(bag->flush());
    } else {
      // NOMBRE's first leaf is the page at 0x1E00 (3-byte entries: 12 bits of
      // record number, 6 of duplicate and 6 of trailing count); its first
      // entry's key bytes end the page. Its first byte made 0xFF puts it
      // after its neighbours.
      std::fstream io(dir.file("DECL.CDX"), std::ios::in | std::ios::out | std::ios::binary);
      uint8_t e[3];
      io.seekg(0x1E00 + 24);
      io.read(reinterpret_cast<char*>(e), 3);
      uint32_t bits = e[0] | (e[1] << 8) | (e[2] << 16);
      uint32_t trail = (bits >> 18) & 0x3F;
      io.seekp(0x1E00 + 512 - (40 - trail));
      io.put(char(0xFF));
    }
    dbftest::TestCompiler compiler;
    Workspace ws(&compiler);
    UseOptions how;
    how.exclusive = exclusive;
    ASSERT_OK(ws.use(dir.file("DECL.DBF"), how));
    WorkArea& a = *ws.current();
    ASSERT_OK(a.setOrder("NOMBRE"));
    Walk w = walk(a, true, 400);
    EXPECT_LE(w.recnos.size(), 151u);
    EXPECT_EQ(w.status.code, Errc::corrupt) << w.status.message();
    EXPECT_NE(w.status.file().find("DECL.CDX"), std::string::npos);
  }
}

// A search by locate() lands where a record-by-record search (test the
// current record, skip, test again) lands, from every record, in natural
// order and in each kind of order, with scopes, filters, deleted records
// shown or hidden and a limit on the records looked at; the table shared
// or exclusive.
TEST(Locate, FindsWhatARecordByRecordSearchFinds) {
  dbftest::TestCompiler compiler;
  compiler.addKey("NAME", [](WorkArea& a) { return KeyValue::character(dbftest::str(a, "NAME")); });
  compiler.addKey("N", [](WorkArea& a) { return KeyValue::numeric(dbftest::num(a, "N")); });
  ScratchDir dir;
  const std::string path = dir.file("L.DBF");
  ASSERT_OK(Table::create(path, {{"NAME", 'C', 8, 0}, {"N", 'N', 4, 0}}));
  const char* names[] = {"BETO", "ANA", "CARLA", "ANABEL", "DIANA", "BETO", "ELENA", "ANA", "FABIO", "ADAN"};
  const std::set<int> deleted = {2, 5, 8};
  {
    Workspace ws(&compiler);
    UseOptions ex;
    ex.exclusive = true;
    ASSERT_OK(ws.use(path, ex));
    WorkArea& a = *ws.current();
    for (int i = 0; i < 10; ++i) {
      ASSERT_OK(a.appendBlank());
      ASSERT_OK(a.putString(0, names[i]));
      ASSERT_OK(a.putNumber(1, (i * 7) % 10));
      if (deleted.count(i + 1)) ASSERT_OK(a.deleteRecord());
    }
    for (auto [name, key, forText, descending] :
         {std::tuple{"BYNAME", "NAME", "", false}, {"NDESC", "N", "", true}, {"LIVE", "NAME", "!DELETED()", false}}) {
      TagOptions o;
      o.name = name;
      o.keyText = key;
      o.forText = forText;
      o.descending = descending;
      ASSERT_OK(a.createTag(std::move(o)));
    }
  }
  // The text in NAME, the way a search reads a record's bytes.
  auto holding = [](std::string text) {
    return [text](std::string_view record) { return record.substr(1, 8).find(text) != std::string_view::npos; };
  };
  struct Case {
    const char* what;
    int order;
    const char* text;
    bool hideDeleted;
    uint64_t limit;
    std::function<void(WorkArea&)> set;
  };
  const std::vector<Case> cases = {
      {"natural", 0, "AN", true, UINT64_MAX, {}},
      {"natural, deleted shown", 0, "AN", false, UINT64_MAX, {}},
      {"natural, three looked at", 0, "ELENA", true, 3, {}},
      {"by name", 1, "AN", true, UINT64_MAX, {}},
      {"by name, deleted shown", 1, "ANA", false, UINT64_MAX, {}},
      {"by name, two looked at", 1, "FABIO", true, 2, {}},
      {"descending", 2, "E", true, UINT64_MAX, {}},
      {"FOR !Deleted()", 3, "AN", true, UINT64_MAX, {}},
      {"FOR !Deleted(), deleted shown", 3, "BE", false, UINT64_MAX, {}},
      {"nothing matches", 1, "ZZ", true, UINT64_MAX, {}},
      {"scoped", 1, "E", true, UINT64_MAX,
       [](WorkArea& a) {
         KeyValue top = KeyValue::character("B"), bottom = KeyValue::character("D");
         ASSERT_OK(a.setScopeTop(&top));
         ASSERT_OK(a.setScopeBottom(&bottom));
       }},
      {"filtered", 1, "AN", true, UINT64_MAX,
       [](WorkArea& a) { a.setFilter([](WorkArea& w) { return int(dbftest::num(w, "N")) % 2 == 0; }, "N%2=0"); }},
  };
  for (bool exclusive : {false, true}) {
    Workspace ws(&compiler);
    UseOptions opt;
    opt.exclusive = exclusive;
    ASSERT_OK(ws.use(path, opt));
    WorkArea& a = *ws.current();
    for (const Case& c : cases) {
      ws.settings().deletedHidden = c.hideDeleted;
      ASSERT_OK(a.setOrder(c.order));
      a.clearFilter();
      if (c.order) ASSERT_OK(a.clearScope());
      if (c.set) c.set(a);
      const auto match = holding(c.text);
      for (uint32_t start = 1; start <= 10; ++start) {
        SCOPED_TRACE(std::string(c.what) + (exclusive ? ", exclusive" : ", shared") + ", from record " +
                     std::to_string(start));
        ASSERT_OK(a.goTo(start));
        std::optional<uint32_t> expected;
        for (uint64_t n = 0; n < c.limit && !a.eof() && !expected; ++n) {
          if (match(a.table().recordBytes()))
            expected = a.recno();
          else
            ASSERT_OK(a.skip(1));
        }
        ASSERT_OK(a.goTo(start));
        bool found = false;
        ASSERT_OK(a.locate(match, c.limit, &found));
        EXPECT_EQ(found, expected.has_value());
        EXPECT_EQ(a.recno(), expected.value_or(start));
        EXPECT_FALSE(a.eof());
        // The area moves on from there as from any record.
        std::optional<uint32_t> after;
        if (expected) {
          ASSERT_OK(a.goTo(*expected));
          ASSERT_OK(a.skip(1));
          after = a.eof() ? 0 : a.recno();
          ASSERT_OK(a.goTo(start));
          ASSERT_OK(a.locate(match, c.limit, &found));
          ASSERT_OK(a.skip(1));
          EXPECT_EQ(a.eof() ? 0 : a.recno(), *after);
        }
      }
    }
  }
}
