// Work areas over the fixture tables and their indexes: every navigation
// sequence of the manifest, and the key lists of every tag read through the
// controlling order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "dbf/value.h"
#include "dbf/workarea.h"
#include "dbf_test_compiler.h"
#include "dbf_test_util.h"

using namespace dbf;
using dbftest::fixture;

namespace {

// Gives a key in the manifest's text form, so expected and actual states compare as plain strings;
// no key renders NIL, and a type not listed renders a question mark.
std::string renderKey(const std::optional<KeyValue>& v) {
  if (!v) return "NIL";
  switch (v->type) {
    case KeyValue::Type::Character:
      return dbftest::quote(v->text);
    case KeyValue::Type::Numeric: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.15g", v->number);
      std::string s = buf;
      // The %.15g format prints negative zero as -0, while the manifest writes 0, so a key of -0.0
      // renders as 0.
      return s == "-0" ? "0" : s;
    }
    case KeyValue::Type::Date:
      // A date of 0 is the empty date: it is spelled with eight zeros and never passed to dtos.
      return v->date == 0 ? "0d00000000" : "0d" + dtos(v->date);
    case KeyValue::Type::Logical:
      return v->logical ? ".T." : ".F.";
  }
  return "?";
}

// Reads a manifest argument back into a key: a leading double quote marks text, a 0d prefix a date
// in dtos form, and anything else a number; std::stod throws on text that is none of these, which
// ends the test.
KeyValue parseArg(const std::string& arg) {
  if (!arg.empty() && arg[0] == '"') return KeyValue::character(dbftest::unquote(arg));
  if (arg.rfind("0d", 0) == 0) return KeyValue::dateValue(julianFromDtos(arg.substr(2)));
  return KeyValue::numeric(std::stod(arg));
}

const char* flag(bool b) { return b ? ".T." : ".F."; }

}  // namespace

TEST(DbfNavigation, EverySequenceOfTheManifest) {
  dbftest::TestCompiler compiler;
  auto rows = dbftest::readTsv(fixture("nav.tsv"));
  ASSERT_GT(rows.size(), 700u);
  Workspace ws(&compiler);
  std::string table, tagName;
  WorkArea* a = nullptr;
  int mismatches = 0;
  // Row 0 is the header. Each later row is one step: table, tag, step number, operation, up to
  // three arguments, then the eight expected results in columns 7 to 14.
  for (size_t i = 1; i < rows.size(); ++i) {
    const auto& r = rows[i];
    ASSERT_EQ(15u, r.size()) << "line " << i + 1;
    // A new table closes the previous one and opens it read-only without its structural index,
    // then attaches the CDX by hand, so every order comes from that bag.
    if (r[0] != table) {
      ASSERT_TRUE(ws.closeAll().ok());
      table = r[0];
      UseOptions o;
      o.readOnly = true;
      o.openStructuralIndex = false;
      ASSERT_TRUE(ws.use(fixture(table + ".DBF"), o).ok());
      a = ws.current();
      Status s = a->addBag(fixture(table + ".CDX"));
      ASSERT_TRUE(s.ok()) << s.message();
    }
    // Step 1 starts a fresh sequence even under the same tag: the order is set again and scopes
    // cleared, so no position or bound carries over from the sequence before. A new tag must begin
    // at step 1.
    if (r[1] != tagName || r[2] == "1") {
      tagName = r[1];
      ASSERT_EQ(0, std::stoi(r[2]) - 1) << "sequences start at step 1";
      ASSERT_TRUE(a->setOrder(tagName).ok());
      ASSERT_TRUE(a->clearScope().ok());
    }
    const std::string& op = r[3];
    std::string ret;
    Status s;
    if (op == "GOTOP") {
      s = a->goTop();
    } else if (op == "GOBOTTOM") {
      s = a->goBottom();
    } else if (op == "SKIP") {
      s = a->skip(std::stoll(r[4]));
    } else if (op == "GOTO") {
      s = a->goTo(uint32_t(std::stoul(r[4])));
    } else if (op == "SEEK") {
      s = a->seek(parseArg(r[4]), r[5] == ".T.", r[6] == ".T.");
      ret = flag(a->found());
    } else if (op == "SCOPETOP" || op == "SCOPEBOTTOM") {
      KeyValue v = parseArg(r[4]);
      std::optional<KeyValue> prev;
      s = op == "SCOPETOP" ? a->setScopeTop(&v, &prev) : a->setScopeBottom(&v, &prev);
      ret = renderKey(prev);
    } else if (op == "SCOPECLEAR") {
      s = a->clearScope();
    } else if (op == "KEYCOUNT") {
      uint64_t n = 0;
      s = a->keyCount(&n);
      ret = std::to_string(n);
    } else {
      FAIL() << "unknown op " << op;
    }
    // After any step the compared state is the return, found, eof, bof, recno, deleted flag, key
    // number and key, joined by bars in the manifest's column order.
    ASSERT_TRUE(s.ok()) << s.message();
    uint64_t keyno = 0;
    ASSERT_TRUE(a->keyNo(&keyno).ok());
    std::optional<KeyValue> kv;
    ASSERT_TRUE(a->keyValue(&kv).ok());
    std::string got = ret + "|" + flag(a->found()) + "|" + flag(a->eof()) + "|" + flag(a->bof()) + "|" +
                      std::to_string(a->recno()) + "|" + (a->deleted() ? "1" : "0") + "|" + std::to_string(keyno) +
                      "|" + renderKey(kv);
    std::string want =
        r[7] + "|" + r[8] + "|" + r[9] + "|" + r[10] + "|" + r[11] + "|" + r[12] + "|" + r[13] + "|" + r[14];
    EXPECT_EQ(want, got) << table << " " << tagName << " step " << r[2] << " " << op << " " << r[4];
    // Mismatches are counted so a wrong step that repeats through a sequence stops the test after
    // 21 differences.
    if (want != got && ++mismatches > 20) FAIL() << "too many mismatches";
  }
}

// For each tag, a full walk forwards and one backwards must both equal the manifest's key list for
// that tag, each entry written as key@recno.
TEST(DbfNavigation, ForwardAndBackwardTraversalsGiveTheManifestKeys) {
  dbftest::TestCompiler compiler;
  for (std::string table : {"DECL", "BIG"}) {
    std::string lower = table == "DECL" ? "decl" : "big";
    auto keys = dbftest::readTsv(fixture(lower + "-keys.tsv"));
    Workspace ws(&compiler);
    UseOptions o;
    o.readOnly = true;
    ASSERT_TRUE(ws.use(fixture(table + ".DBF"), o).ok());
    WorkArea* a = ws.current();
    ASSERT_GT(a->orderCount(), 0) << "structural index opened with the table";
    for (int n = 1; n <= a->orderCount(); ++n) {
      ASSERT_TRUE(a->setOrder(n).ok());
      std::vector<std::string> want;
      for (size_t i = 1; i < keys.size(); ++i)
        if (keys[i][0] == a->orderName(n)) want.push_back(keys[i][2] + "@" + keys[i][3]);
      std::vector<std::string> fwd, back;
      ASSERT_TRUE(a->goTop().ok());
      uint64_t expectNo = 0;
      while (!a->eof()) {
        std::optional<KeyValue> kv;
        ASSERT_TRUE(a->keyValue(&kv).ok());
        fwd.push_back(renderKey(kv) + "@" + std::to_string(a->recno()));
        uint64_t no = 0;
        // The key number is checked at positions 1, 998, 1995 and so on, which keeps the long walk
        // of the big table quick.
        if (++expectNo % 997 == 1) {
          ASSERT_TRUE(a->keyNo(&no).ok());
          EXPECT_EQ(expectNo, no);
        }
        ASSERT_TRUE(a->skip(1).ok());
      }
      ASSERT_TRUE(a->goBottom().ok());
      while (!a->bof()) {
        std::optional<KeyValue> kv;
        ASSERT_TRUE(a->keyValue(&kv).ok());
        back.push_back(renderKey(kv) + "@" + std::to_string(a->recno()));
        ASSERT_TRUE(a->skip(-1).ok());
      }
      // The backward walk collects entries last-first; reversing it lets both walks compare
      // against the same list.
      std::reverse(back.begin(), back.end());
      EXPECT_EQ(want, fwd) << a->orderName(n);
      EXPECT_EQ(want, back) << a->orderName(n);
    }
  }
}

TEST(DbfNavigation, GoKeyLandsWhereKeyNoCounts) {
  dbftest::TestCompiler compiler;
  for (std::string table : {"DECL", "BIG"}) {
    std::string lower = table == "DECL" ? "decl" : "big";
    // Probes key 1, the last key and every stride-th key between; a tag of 40 keys under DECL's
    // stride of 13 probes 1, 40, 13, 26 and 39.
    uint64_t stride = table == "DECL" ? 13 : 997;
    auto keys = dbftest::readTsv(fixture(lower + "-keys.tsv"));
    Workspace ws(&compiler);
    UseOptions o;
    o.readOnly = true;
    ASSERT_TRUE(ws.use(fixture(table + ".DBF"), o).ok());
    WorkArea* a = ws.current();
    for (int n = 1; n <= a->orderCount(); ++n) {
      ASSERT_TRUE(a->setOrder(n).ok());
      std::vector<uint32_t> recs;
      for (size_t i = 1; i < keys.size(); ++i)
        if (keys[i][0] == a->orderName(n)) recs.push_back(uint32_t(std::stoul(keys[i][3])));
      uint64_t count = 0;
      ASSERT_TRUE(a->keyCount(&count).ok());
      ASSERT_EQ(recs.size(), count);
      std::vector<uint64_t> probes = {1, count};
      for (uint64_t k = stride; k < count; k += stride) probes.push_back(k);
      for (uint64_t k : probes) {
        ASSERT_TRUE(a->goKey(k).ok());
        ASSERT_FALSE(a->eof()) << a->orderName(n) << " key " << k;
        // The tag's records are gathered in manifest order, so key k belongs to the record at
        // index k - 1.
        EXPECT_EQ(recs[k - 1], a->recno()) << a->orderName(n) << " key " << k;
        uint64_t no = 0;
        ASSERT_TRUE(a->keyNo(&no).ok());
        EXPECT_EQ(k, no) << a->orderName(n);
      }
      // Key 0 and one past the count lie outside the order, and both leave the area at eof and bof
      // together.
      for (uint64_t k : {uint64_t(0), count + 1}) {
        ASSERT_TRUE(a->goKey(k).ok());
        EXPECT_TRUE(a->eof() && a->bof()) << a->orderName(n) << " key " << k;
      }
    }
  }
}

// Under scopes (ascending and descending tags) goKey(n) and n - 1 skips from
// the top reach the same record; a hidden record gives way to the next one.
TEST(DbfNavigation, GoKeyHonoursScopesAndPassesOverHiddenRecords) {
  dbftest::TestCompiler compiler;
  Workspace ws(&compiler);
  UseOptions o;
  o.readOnly = true;
  ASSERT_TRUE(ws.use(fixture("DECL.DBF"), o).ok());
  WorkArea* a = ws.current();
  struct Case {
    const char* tag;
    const char* top;
    const char* bottom;
  };
  // The third case sets no scopes, since an empty bound skips its setScope call. RAZONDESC's top P
  // and bottom D run from high to low, as a descending tag needs.
  for (Case c : {Case{"NOMBRE", "C", "M"}, Case{"RAZONDESC", "P", "D"}, Case{"NOMBRE", "", ""}}) {
    ASSERT_TRUE(a->setOrder(c.tag).ok());
    ASSERT_TRUE(a->clearScope().ok());
    KeyValue top = KeyValue::character(c.top), bottom = KeyValue::character(c.bottom);
    if (*c.top) {
      ASSERT_TRUE(a->setScopeTop(&top).ok());
    }
    if (*c.bottom) {
      ASSERT_TRUE(a->setScopeBottom(&bottom).ok());
    }
    uint64_t count = 0;
    ASSERT_TRUE(a->keyCount(&count).ok());
    ASSERT_GT(count, 10u) << c.tag;
    std::vector<uint32_t> walk;
    ASSERT_TRUE(a->goTop().ok());
    while (!a->eof()) {
      walk.push_back(a->recno());
      ASSERT_TRUE(a->skip(1).ok());
    }
    // Under scopes, the count must match the records a walk visits, and each key number must reach
    // the record that walk met at that position.
    ASSERT_EQ(count, walk.size()) << c.tag;
    for (uint64_t k = 1; k <= count; ++k) {
      ASSERT_TRUE(a->goKey(k).ok());
      ASSERT_EQ(walk[k - 1], a->recno()) << c.tag << " key " << k;
    }
    // Hide the record of key 5 and the last one: the first moves on to key
    // 6, the second has nothing after it.
    uint32_t hidden = walk[4], last = walk.back();
    // With this filter, goKey(5) passes over the hidden record to key 6's record. goKey(count) has
    // no visible record after the hidden last one, so it ends at eof but not at bof.
    a->setFilter([&](WorkArea& w) { return w.recno() != hidden && w.recno() != last; }, "");
    ASSERT_TRUE(a->goKey(5).ok());
    EXPECT_EQ(walk[5], a->recno()) << c.tag;
    ASSERT_TRUE(a->goKey(count).ok());
    EXPECT_TRUE(a->eof()) << c.tag;
    EXPECT_FALSE(a->bof()) << c.tag;
    a->clearFilter();
  }
  // Natural order: the record number, passing over hidden records too.
  ASSERT_TRUE(a->setOrder(0).ok());
  // In natural order a key number is a record number: record 7 is reached directly, and record 8
  // once the filter hides 7.
  ASSERT_TRUE(a->goKey(7).ok());
  EXPECT_EQ(7u, a->recno());
  a->setFilter([](WorkArea& w) { return w.recno() != 7; }, "");
  ASSERT_TRUE(a->goKey(7).ok());
  EXPECT_EQ(8u, a->recno());
  a->clearFilter();
  // One past recCount is outside the table, so eof and bof are both set.
  ASSERT_TRUE(a->goKey(a->recCount() + 1).ok());
  EXPECT_TRUE(a->eof() && a->bof());
}
