// Writing bags: bulk builds, single inserts and deletes against a model,
// unique and descending tags, tag replacement and deletion, two openers of
// one file, and files read back by an independent reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "cdx_test_util.h"
#include "dbf/big_alloc.h"
#include "dbf_test_util.h"

using cdxtest::MemFile;
using dbf::CdxBag;
using dbf::CdxEntry;
using dbf::CdxTag;
using dbf::CdxTagDefinition;
using dbf::KeyType;

namespace {

std::unique_ptr<CdxBag> createMem(MemFile** file = nullptr, CdxBag::Mode mode = CdxBag::Mode::Exclusive) {
  auto f = std::make_unique<MemFile>("TEST.CDX");
  if (file) *file = f.get();
  std::unique_ptr<CdxBag> bag;
  dbf::Status s = CdxBag::create(std::move(f), mode, &bag);
  EXPECT_TRUE(s.ok()) << s.message();
  return bag;
}

CdxTagDefinition def(const std::string& name, KeyType type, uint16_t len, bool unique = false,
                     bool descending = false) {
  CdxTagDefinition s;
  s.name = name;
  s.keyExpr = name;
  s.forExpr = "!Deleted()";
  s.type = type;
  s.keyLength = len;
  s.unique = unique;
  s.descending = descending;
  return s;
}

std::vector<CdxEntry> entriesOf(CdxTag* tag) {
  std::vector<CdxEntry> v;
  dbf::Status s = tag->entries(&v);
  EXPECT_TRUE(s.ok()) << s.message();
  return v;
}

// A character key drawn from a small alphabet so that prefixes and
// duplicates are common and leaves compress unevenly.
std::string randomKey(std::mt19937& rng, KeyType type, size_t len) {
  if (type == KeyType::Numeric) return dbf::encodeNumericKey(double(int(rng() % 2000) - 1000) / 4);
  std::string k;
  size_t n = rng() % (len + 1);
  static const char alphabet[] = "AAB \xD1Z0";
  for (size_t i = 0; i < n; ++i) k += alphabet[rng() % (sizeof alphabet - 1)];
  return dbf::encodeCharKey(k, len);
}

struct ModelCase {
  const char* name;
  KeyType type;
  uint16_t len;
  bool unique;
  bool descending;
};

class TagModel : public ::testing::TestWithParam<ModelCase> {};

// The tag must always hold what the model says: for a plain tag every live
// (key, recno); for a unique tag the lowest live recno of each key. The
// caller's duty for unique tags (re-offering the next candidate when an entry
// is vacated) is played here from the model.
TEST_P(TagModel, RandomInsertsAndDeletesKeepTheTreeRight) {
  const ModelCase mc = GetParam();
  std::mt19937 rng(12345);
  std::map<uint32_t, std::string> live;  // recno -> key
  std::vector<CdxEntry> initial;
  uint32_t nextRec = 1;
  for (; nextRec <= 1500; ++nextRec) {
    std::string k = randomKey(rng, mc.type, mc.len);
    live[nextRec] = k;
    initial.push_back({k, nextRec});
  }
  MemFile* file = nullptr;
  auto bag = createMem(&file);
  CdxTag* tag = nullptr;
  ASSERT_TRUE(bag->createTag(def("T", mc.type, mc.len, mc.unique, mc.descending), initial, &tag).ok());

  auto expected = [&] {
    std::vector<CdxEntry> v;
    if (mc.unique) {
      std::map<std::string, uint32_t> best;
      for (auto& [r, k] : live)
        if (!best.count(k)) best[k] = r;
      for (auto& [k, r] : best) v.push_back({k, r});
    } else {
      for (auto& [r, k] : live) v.push_back({k, r});
      std::sort(v.begin(), v.end(), [](const CdxEntry& a, const CdxEntry& b) {
        return a.key < b.key || (a.key == b.key && a.recno < b.recno);
      });
    }
    if (mc.descending) std::reverse(v.begin(), v.end());
    return v;
  };
  auto same = [&](const std::vector<CdxEntry>& got) {
    auto want = expected();
    if (got.size() != want.size()) return ::testing::AssertionFailure() << got.size() << " vs " << want.size();
    for (size_t i = 0; i < got.size(); ++i)
      if (got[i].key != want[i].key || got[i].recno != want[i].recno)
        return ::testing::AssertionFailure() << "entry " << i << " recno " << got[i].recno << " vs " << want[i].recno;
    return ::testing::AssertionSuccess();
  };
  ASSERT_TRUE(same(entriesOf(tag)));

  auto removeRec = [&](uint32_t r) {
    std::string k = live[r];
    live.erase(r);
    bool removed = false, vacated = false;
    ASSERT_TRUE(tag->remove(k, r, &removed, &vacated).ok());
    if (vacated)
      for (auto& [r2, k2] : live)
        if (k2 == k) {
          ASSERT_TRUE(tag->insert(k2, r2).ok());
        }
  };
  // Grow well past the bulk-built size, then shrink to nothing and grow back,
  // so splits, merges, root changes and page reuse all happen.
  for (int batch = 0; batch < 120; ++batch) {
    int insertPercent = batch < 40 ? 80 : batch < 90 ? 15 : 70;
    for (int op = 0; op < 100; ++op) {
      if (live.empty() || int(rng() % 100) < insertPercent) {
        std::string k = randomKey(rng, mc.type, mc.len);
        live[nextRec] = k;
        ASSERT_TRUE(tag->insert(k, nextRec).ok());
        ++nextRec;
      } else {
        auto it = live.begin();
        std::advance(it, rng() % live.size());
        removeRec(it->first);
      }
    }
    std::string why;
    ASSERT_TRUE(dbf::tagIsConsistent(*tag, &why)) << "batch " << batch << ": " << why;
    if (batch % 10 == 9) {
      ASSERT_TRUE(same(entriesOf(tag))) << "batch " << batch;
    }
  }
  // Empty it completely: the root must become an empty leaf again.
  while (!live.empty()) removeRec(live.begin()->first);
  ASSERT_TRUE(dbf::tagIsConsistent(*tag));
  uint64_t n = 99;
  ASSERT_TRUE(tag->count(&n).ok());
  EXPECT_EQ(n, 0u);
  ASSERT_TRUE(bag->flush().ok());
  size_t sizeWhenEmpty = file->bytes().size();
  for (uint32_t i = 0; i < 800; ++i) {
    std::string k = randomKey(rng, mc.type, mc.len);
    live[nextRec] = k;
    ASSERT_TRUE(tag->insert(k, nextRec++).ok());
  }
  ASSERT_TRUE(same(entriesOf(tag)));
  ASSERT_TRUE(bag->flush().ok());
  EXPECT_EQ(file->bytes().size(), sizeWhenEmpty) << "freed pages were not reused";

  // Reopened from its bytes, the bag reads the same; positions and counts
  // agree with the model.
  auto again = cdxtest::openMem(file->bytes(), "TEST.CDX");
  ASSERT_TRUE(again);
  CdxTag* t2 = again->tag("t");
  ASSERT_NE(t2, nullptr);
  ASSERT_TRUE(t2->setKeyType(mc.type).ok());
  EXPECT_EQ(t2->info().unique, mc.unique);
  EXPECT_EQ(t2->info().descending, mc.descending);
  auto got = entriesOf(t2);
  ASSERT_TRUE(same(got));
  auto c = t2->cursor();
  for (size_t i = 0; i < got.size(); i += 37) {
    bool found = false;
    ASSERT_TRUE(c->seekEntry(got[i].key, got[i].recno, &found).ok());
    ASSERT_TRUE(found);
    uint64_t pos = 0, before = 0, through = 0;
    ASSERT_TRUE(c->position(&pos).ok());
    EXPECT_EQ(pos, i + 1);
    ASSERT_TRUE(t2->countBefore(got[i].key, &before).ok());
    ASSERT_TRUE(t2->countThrough(got[i].key, &through).ok());
    size_t first = i, last = i;
    while (first > 0 && got[first - 1].key == got[i].key) --first;
    while (last + 1 < got.size() && got[last + 1].key == got[i].key) ++last;
    EXPECT_EQ(before, first);
    EXPECT_EQ(through, last + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TagModel,
                         ::testing::Values(ModelCase{"char", KeyType::Character, 12, false, false},
                                           ModelCase{"long_char_desc", KeyType::Character, 40, false, true},
                                           ModelCase{"numeric_unique", KeyType::Numeric, 8, true, false},
                                           ModelCase{"char_unique_desc", KeyType::Character, 6, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A leaf's entries are as wide as its largest record number needs: a wide
// record entering a leaf of narrow ones widens every entry (and may split the
// leaf), and taking the widest out narrows them again. What the leaf keeps
// known of itself must follow each step, or a later change is let into a leaf
// that no longer fits or is split and merged by a wrong measure.
TEST(TagWrite, LeavesWidenAndNarrowWithTheirLargestRecord) {
  for (uint32_t wide : {70000u, 20000000u}) {  // entries of 4 and of 5 bytes
    SCOPED_TRACE(wide);
    auto keyOf = [](uint32_t n) {
      char k[16];
      std::snprintf(k, sizeof k, "K%06u", n);
      return dbf::encodeCharKey(k, 12);
    };
    std::set<std::pair<std::string, uint32_t>> model;
    std::vector<CdxEntry> initial;
    for (uint32_t r = 1; r <= 2000; ++r) {
      initial.push_back({keyOf(r * 10), r});
      model.insert({initial.back().key, r});
    }
    MemFile* file = nullptr;
    auto bag = createMem(&file);
    CdxTag* tag = nullptr;
    ASSERT_TRUE(bag->createTag(def("T", KeyType::Character, 12), initial, &tag).ok());
    auto same = [&](CdxTag* t) {
      auto got = entriesOf(t);
      std::vector<CdxEntry> want;
      for (auto& [k, r] : model) want.push_back({k, r});
      if (got.size() != want.size()) return ::testing::AssertionFailure() << got.size() << " vs " << want.size();
      for (size_t i = 0; i < got.size(); ++i)
        if (got[i].key != want[i].key || got[i].recno != want[i].recno)
          return ::testing::AssertionFailure() << "entry " << i << " recno " << got[i].recno << " vs " << want[i].recno;
      return ::testing::AssertionSuccess();
    };
    auto change = [&](bool add, uint32_t n, uint32_t r) {
      const std::string k = keyOf(n);
      if (add) {
        ASSERT_TRUE(tag->insert(k, r).ok());
        model.insert({k, r});
      } else {
        bool removed = false, vacated = false;
        ASSERT_TRUE(tag->remove(k, r, &removed, &vacated).ok());
        ASSERT_TRUE(removed);
        model.erase({k, r});
      }
      std::string why;
      ASSERT_TRUE(dbf::tagIsConsistent(*tag, &why)) << (add ? "insert " : "remove ") << r << ": " << why;
    };
    // Wide records among the narrow ones of a few leaves, then out again from
    // the widest down, each then its leaf's largest; then narrow records fill
    // the room the narrowing gave back.
    for (uint32_t j = 0; j < 120; ++j) ASSERT_NO_FATAL_FAILURE(change(true, 10005 + j * 10, wide + j));
    ASSERT_TRUE(same(tag));
    for (uint32_t j = 120; j-- > 0;) ASSERT_NO_FATAL_FAILURE(change(false, 10005 + j * 10, wide + j));
    ASSERT_TRUE(same(tag));
    for (uint32_t j = 0; j < 120; ++j) ASSERT_NO_FATAL_FAILURE(change(true, 10007 + j * 10, 3000 + j));
    ASSERT_TRUE(same(tag));
    ASSERT_TRUE(bag->flush().ok());
    auto again = cdxtest::openMem(file->bytes(), "TEST.CDX");
    ASSERT_TRUE(again);
    CdxTag* t2 = again->tag("t");
    ASSERT_NE(t2, nullptr);
    ASSERT_TRUE(t2->setKeyType(KeyType::Character).ok());
    EXPECT_TRUE(dbf::tagIsConsistent(*t2));
    EXPECT_TRUE(same(t2));
  }
}

// Descending tags read backwards (equal keys in descending record order);
// seeks land as the reference implementation's do.
TEST(TagRead, DescendingSeeksAndOrder) {
  auto bag = createMem();
  CdxTag* tag = nullptr;
  std::vector<CdxEntry> es = {{"BB", 4}, {"AA", 1}, {"BB", 2}, {"CA", 3}, {"AB", 5}};
  ASSERT_TRUE(bag->createTag(def("D", KeyType::Character, 2, false, true), es, &tag).ok());
  std::vector<uint32_t> order;
  for (auto& e : entriesOf(tag)) order.push_back(e.recno);
  EXPECT_EQ(order, (std::vector<uint32_t>{3, 4, 2, 5, 1}));

  struct Case {
    const char* key;
    bool soft, last, found;
    uint32_t recno;  // 0: cursor invalid
  } cases[] = {
      {"BB", false, false, true, 4},  {"BB", false, true, true, 2},  {"B", false, false, true, 4},
      {"BA", false, false, false, 0}, {"BA", true, false, false, 5}, {"BA", true, true, false, 2},
      {"Z", true, false, false, 3},   {"Z", true, true, false, 0},   {"0", true, false, false, 0},
      {"", false, false, true, 3},
  };
  auto c = tag->cursor();
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.key) + (k.soft ? " soft" : "") + (k.last ? " last" : ""));
    bool found = !k.found;
    ASSERT_TRUE(c->seek(k.key, k.soft, k.last, &found).ok());
    EXPECT_EQ(found, k.found);
    EXPECT_EQ(c->valid() ? c->recno() : 0u, k.recno);
  }
  uint64_t before = 0, through = 0;
  ASSERT_TRUE(tag->countBefore("B", &before).ok());
  ASSERT_TRUE(tag->countThrough("AB", &through).ok());
  EXPECT_EQ(before, 1u);   // CA
  EXPECT_EQ(through, 4u);  // CA BB BB AB
}

// A cursor keeps its place across changes made through the tag.
TEST(TagRead, CursorSurvivesChanges) {
  auto bag = createMem();
  CdxTag* tag = nullptr;
  std::vector<CdxEntry> es;
  for (uint32_t r = 1; r <= 2000; ++r) es.push_back({dbf::encodeNumericKey(r), r});
  ASSERT_TRUE(bag->createTag(def("N", KeyType::Numeric, 8), es, &tag).ok());
  auto c = tag->cursor();
  bool found = false, ok = false;
  ASSERT_TRUE(c->seek(dbf::encodeNumericKey(1000), false, false, &found).ok());
  ASSERT_TRUE(found);
  // Entries before it come and go; it stays on 1000 and its position follows.
  for (uint32_t r = 1; r <= 300; ++r) ASSERT_TRUE(tag->remove(dbf::encodeNumericKey(r), r).ok());
  uint64_t pos = 0;
  ASSERT_TRUE(c->position(&pos).ok());
  EXPECT_EQ(c->recno(), 1000u);
  EXPECT_EQ(pos, 700u);
  // Its own entry goes: moves continue from where it stood, to the entries
  // that were after and before it.
  ASSERT_TRUE(tag->remove(dbf::encodeNumericKey(1000), 1000).ok());
  bool same = true;
  ASSERT_TRUE(c->refresh(&same).ok());
  EXPECT_FALSE(same);
  EXPECT_EQ(c->recno(), 1001u);
  ASSERT_TRUE(c->seek(dbf::encodeNumericKey(1001), false, false, &found).ok());
  ASSERT_TRUE(tag->remove(dbf::encodeNumericKey(1001), 1001).ok());
  ASSERT_TRUE(c->next(&ok).ok());
  ASSERT_TRUE(ok);
  EXPECT_EQ(c->recno(), 1002u);
  ASSERT_TRUE(tag->remove(dbf::encodeNumericKey(1002), 1002).ok());
  ASSERT_TRUE(c->prev(&ok).ok());
  ASSERT_TRUE(ok);
  EXPECT_EQ(c->recno(), 999u);
  ASSERT_TRUE(c->refresh(&same).ok());
  EXPECT_TRUE(same);
  // At the end: the last entry goes; back is the new last, forward is nothing.
  ASSERT_TRUE(c->last(&ok).ok());
  ASSERT_TRUE(tag->remove(dbf::encodeNumericKey(2000), 2000).ok());
  ASSERT_TRUE(c->prev(&ok).ok());
  EXPECT_TRUE(ok);
  EXPECT_EQ(c->recno(), 1999u);
  ASSERT_TRUE(tag->remove(dbf::encodeNumericKey(1999), 1999).ok());
  ASSERT_TRUE(c->next(&ok).ok());
  EXPECT_FALSE(ok);
}

TEST(BagWrite, TagsKeepCreationOrderAndCanBeReplacedAndDeleted) {
  MemFile* file = nullptr;
  auto bag = createMem(&file);
  std::vector<CdxEntry> es;
  for (uint32_t r = 1; r <= 3000; ++r) es.push_back({dbf::encodeCharKey(std::to_string(r * 7919 % 3001), 10), r});
  for (const char* n : {"ZETA", "alpha", "Mid"})
    ASSERT_TRUE(bag->createTag(def(n, KeyType::Character, 10), es, nullptr).ok());
  auto names = [&](CdxBag& b) {
    std::vector<std::string> v;
    for (CdxTag* t : b.tags()) v.push_back(t->info().name);
    return v;
  };
  EXPECT_EQ(names(*bag), (std::vector<std::string>{"ZETA", "ALPHA", "MID"}));
  // Replacing a tag keeps one tag of that name in its place, now holding
  // the new keys.
  CdxTag* alpha = bag->tag("ALPHA");
  ASSERT_TRUE(
      bag->createTag(def("alpha", KeyType::Character, 10, true), {{dbf::encodeCharKey("X", 10), 9}}, nullptr).ok());
  EXPECT_EQ(names(*bag), (std::vector<std::string>{"ZETA", "ALPHA", "MID"}));
  EXPECT_EQ(bag->tag("ALPHA"), alpha);
  EXPECT_TRUE(alpha->info().unique);
  ASSERT_EQ(entriesOf(bag->tag("ALPHA")).size(), 1u);
  // Deleting frees its pages: a new tag of the same size does not grow the file.
  ASSERT_TRUE(bag->flush().ok());
  size_t before = file->bytes().size();
  ASSERT_TRUE(bag->deleteTag("zeta").ok());
  EXPECT_EQ(bag->tag("ZETA"), nullptr);
  for (uint32_t r = 1; r <= 3000; ++r)
    ASSERT_TRUE(bag->tag("ALPHA")->insert(dbf::encodeCharKey(std::to_string(r), 10), r).ok());
  EXPECT_EQ(bag->deleteTag("zeta").code, dbf::Errc::noOrder);
  ASSERT_TRUE(bag->flush().ok());
  EXPECT_LE(file->bytes().size(), before);

  auto again = cdxtest::openMem(file->bytes(), "TEST.CDX");
  ASSERT_TRUE(again);
  EXPECT_EQ(names(*again), (std::vector<std::string>{"ALPHA", "MID"}));
  for (CdxTag* t : again->tags()) EXPECT_TRUE(dbf::tagIsConsistent(*t));
  EXPECT_EQ(entriesOf(again->tag("MID")).size(), 3000u);
  EXPECT_EQ(entriesOf(again->tag("ALPHA")).size(), 3001u);
}

// Building a tag again takes the pages the old one freed: however often the
// tags of a bag are replaced, the file stays the size of its first build.
TEST(BagWrite, ReplacingTagsReusesTheirPages) {
  MemFile* file = nullptr;
  auto bag = createMem(&file);
  std::vector<CdxEntry> es;
  for (uint32_t r = 1; r <= 20000; ++r)
    es.push_back({dbf::encodeCharKey("K" + std::to_string(r * 7919 % 20011), 30), r});
  auto build = [&] {
    for (const char* n : {"FIRST", "SECOND"})
      ASSERT_TRUE(bag->createTag(def(n, KeyType::Character, 30), es, nullptr).ok());
    ASSERT_TRUE(bag->flush().ok());
  };
  build();
  const size_t first = file->bytes().size();
  for (int round = 0; round < 4; ++round) build();
  EXPECT_LE(file->bytes().size(), first);
  auto again = cdxtest::openMem(file->bytes(), "TEST.CDX");
  ASSERT_TRUE(again);
  for (CdxTag* t : again->tags()) {
    std::string why;
    EXPECT_TRUE(dbf::tagIsConsistent(*t, &why)) << why;
    EXPECT_EQ(entriesOf(t).size(), es.size());
  }
}

// Exclusive use keeps the free list's head in memory and writes it with the
// pages: the bag read back from its bytes must hand out exactly the pages
// freed, so partly refilling one tag neither grows the file nor overwrites
// the other.
TEST(BagWrite, FreedPagesAreListedInTheFileAfterAFlush) {
  MemFile* file = nullptr;
  auto bag = createMem(&file);
  std::vector<CdxEntry> es;
  for (uint32_t r = 1; r <= 6000; ++r) es.push_back({dbf::encodeCharKey("K" + std::to_string(r * 7919 % 6007), 20), r});
  CdxTag* shrinking = nullptr;
  ASSERT_TRUE(bag->createTag(def("SHRINK", KeyType::Character, 20), es, &shrinking).ok());
  ASSERT_TRUE(bag->createTag(def("KEEP", KeyType::Character, 20), es, nullptr).ok());
  for (uint32_t r = 1; r <= 5000; ++r) ASSERT_TRUE(shrinking->remove(es[r - 1].key, r).ok());
  ASSERT_TRUE(bag->flush().ok());
  const std::vector<uint8_t> bytes = file->bytes();
  bag.reset();

  auto reopened = std::make_unique<MemFile>("TEST.CDX", bytes);
  file = reopened.get();
  std::unique_ptr<CdxBag> again;
  ASSERT_TRUE(CdxBag::open(std::move(reopened), CdxBag::Mode::Exclusive, &again).ok());
  CdxTag* refill = again->tag("SHRINK");
  ASSERT_NE(refill, nullptr);
  for (uint32_t r = 1; r <= 1500; ++r) ASSERT_TRUE(refill->insert(es[r - 1].key, r).ok());
  ASSERT_TRUE(again->flush().ok());
  EXPECT_LE(file->bytes().size(), bytes.size());
  auto last = cdxtest::openMem(file->bytes(), "TEST.CDX");
  ASSERT_TRUE(last);
  for (CdxTag* t : last->tags()) {
    std::string why;
    EXPECT_TRUE(dbf::tagIsConsistent(*t, &why)) << t->info().name << ": " << why;
    EXPECT_EQ(entriesOf(t).size(), t->info().name == "KEEP" ? es.size() : 2500u) << t->info().name;
  }
}

TEST(BagWrite, BadArgumentsAreRefused) {
  MemFile* file = nullptr;
  auto bag = createMem(&file);
  CdxTag* tag = nullptr;
  EXPECT_EQ(bag->createTag(def("", KeyType::Character, 5), {}, &tag).code, dbf::Errc::badArgument);
  EXPECT_EQ(bag->createTag(def("ELEVENCHARS", KeyType::Character, 5), {}, &tag).code, dbf::Errc::badArgument);
  EXPECT_EQ(bag->createTag(def("N", KeyType::Numeric, 5), {}, &tag).code, dbf::Errc::badArgument);
  EXPECT_EQ(bag->createTag(def("C", KeyType::Character, 5), {{"ABC", 1}}, &tag).code, dbf::Errc::badArgument);
  ASSERT_TRUE(bag->createTag(def("C", KeyType::Character, 5), {}, &tag).ok());
  EXPECT_EQ(tag->insert("TOO LONG", 1).code, dbf::Errc::badArgument);
  ASSERT_TRUE(bag->flush().ok());
  const std::vector<uint8_t> bag_bytes = file->bytes();

  // Nothing is written through a read-only bag.
  auto ro = cdxtest::openMem(std::vector<uint8_t>(bag_bytes.begin(), bag_bytes.end()), "X.CDX", CdxBag::Mode::ReadOnly);
  ASSERT_TRUE(ro);
  EXPECT_EQ(ro->tag("C")->insert("ABCDE", 1).code, dbf::Errc::readOnly);
  EXPECT_EQ(ro->createTag(def("D", KeyType::Character, 5), {}, nullptr).code, dbf::Errc::readOnly);
}

// Two openers of one file in shared mode: each sees the other's changes, and
// a tag created by one appears to the other after reload().
TEST(BagShared, ChangesOfAnotherOpenerAreSeen) {
  MemFile* file = nullptr;
  auto a = createMem(&file, CdxBag::Mode::Shared);
  std::vector<CdxEntry> es;
  for (uint32_t r = 1; r <= 1000; ++r) es.push_back({dbf::encodeNumericKey(r), r});
  ASSERT_TRUE(a->createTag(def("N", KeyType::Numeric, 8), es, nullptr).ok());
  std::unique_ptr<CdxBag> b;
  ASSERT_TRUE(CdxBag::open(file->share(), CdxBag::Mode::Shared, &b).ok());
  CdxTag* tb = b->tag("N");
  ASSERT_TRUE(tb->setKeyType(KeyType::Numeric).ok());
  uint64_t n = 0;
  ASSERT_TRUE(tb->count(&n).ok());  // fills b's caches
  EXPECT_EQ(n, 1000u);
  for (uint32_t r = 1001; r <= 1600; ++r) ASSERT_TRUE(a->tag("N")->insert(dbf::encodeNumericKey(r), r).ok());
  ASSERT_TRUE(a->tag("N")->remove(dbf::encodeNumericKey(1), 1).ok());
  ASSERT_TRUE(tb->count(&n).ok());
  EXPECT_EQ(n, 1599u);
  auto c = tb->cursor();
  bool ok = false;
  ASSERT_TRUE(c->last(&ok).ok());
  EXPECT_EQ(c->recno(), 1600u);
  ASSERT_TRUE(tb->insert(dbf::encodeNumericKey(0.5), 7777).ok());
  ASSERT_TRUE(a->tag("N")->count(&n).ok());
  EXPECT_EQ(n, 1600u);
  EXPECT_TRUE(dbf::tagIsConsistent(*a->tag("N")));

  ASSERT_TRUE(a->createTag(def("C", KeyType::Character, 4), {{"ABCD", 3}}, nullptr).ok());
  EXPECT_EQ(b->tag("C"), nullptr);
  ASSERT_TRUE(b->reload().ok());
  ASSERT_NE(b->tag("C"), nullptr);
  EXPECT_EQ(b->tag("N"), tb);  // handles of tags still present stay valid
  EXPECT_EQ(entriesOf(b->tag("C")).size(), 1u);
}

// index_dump (libdbd-xbase-perl) reads our files: its keys and records for a
// character tag (multi-level, 4-byte leaf entries) and a numeric one.
TEST(BagInterop, IndependentReaderSeesOurKeys) {
  int rc = 0;
  dbftest::run("command -v index_dump", &rc);
  if (rc != 0) GTEST_SKIP() << "index_dump not installed";
  dbftest::ScratchDir dir;
  std::string path = dir.file("OURS.CDX");
  std::unique_ptr<dbf::detail::File> f;
  ASSERT_TRUE(
      dbf::detail::env().open(path, dbf::detail::Access::ReadWrite, dbf::detail::Share::Exclusive, true, &f).ok());
  std::unique_ptr<CdxBag> bag;
  ASSERT_TRUE(CdxBag::create(std::move(f), CdxBag::Mode::Exclusive, &bag).ok());
  std::mt19937 rng(7);
  std::vector<CdxEntry> chars, nums;
  for (uint32_t r = 1; r <= 30000; ++r) {
    std::string k;
    for (int i = 0, n = 3 + rng() % 10; i < n; ++i) k += char('A' + rng() % 26);
    if (r % 5 == 0) k += "\xD1";
    chars.push_back({dbf::encodeCharKey(k, 20), r});
    nums.push_back({dbf::encodeNumericKey(double(int(rng() % 100000) - 50000) / 100), r});
  }
  ASSERT_TRUE(bag->createTag(def("NAME", KeyType::Character, 20), chars, nullptr).ok());
  ASSERT_TRUE(bag->createTag(def("AMOUNT", KeyType::Numeric, 8), nums, nullptr).ok());
  // Change it one key at a time too, so split pages are read as well.
  CdxTag* name = bag->tag("NAME");
  for (uint32_t r = 1; r <= 3000; ++r) {
    ASSERT_TRUE(name->remove(chars[r * 7].key, chars[r * 7].recno).ok());
    ASSERT_TRUE(name->insert(dbf::encodeCharKey("M" + std::to_string(r), 20), 30000 + r).ok());
  }
  auto ours = entriesOf(name);
  auto ourNums = entriesOf(bag->tag("AMOUNT"));
  bag.reset();

  std::string out = dbftest::run("index_dump --type=char " + path + " NAME", &rc);
  ASSERT_EQ(rc, 0);
  std::istringstream in(out);
  std::string line;
  size_t i = 0;
  while (std::getline(in, line)) {
    ASSERT_LT(i, ours.size());
    std::string key = ours[i].key;
    key.erase(key.find_last_not_of(' ') + 1);
    ASSERT_EQ(line, key + " " + std::to_string(ours[i].recno)) << "line " << i;
    ++i;
  }
  EXPECT_EQ(i, ours.size());

  out = dbftest::run("index_dump --type=num " + path + " AMOUNT", &rc);
  ASSERT_EQ(rc, 0);
  std::istringstream nin(out);
  i = 0;
  while (std::getline(nin, line)) {
    ASSERT_LT(i, ourNums.size());
    size_t sp = line.rfind(' ');
    ASSERT_NE(sp, std::string::npos);
    EXPECT_DOUBLE_EQ(std::stod(line.substr(0, sp)), dbf::decodeNumericKey(ourNums[i].key)) << "line " << i;
    ASSERT_EQ(line.substr(sp + 1), std::to_string(ourNums[i].recno)) << "line " << i;
    ++i;
  }
  EXPECT_EQ(i, ourNums.size());
  // Nor does the reader complain about any page.
  for (const char* args : {"--type=char OURS.CDX NAME", "--type=num OURS.CDX AMOUNT"}) {
    std::string warnings =
        dbftest::run("cd " + dir.path().string() + " && index_dump " + args + " 2>&1 >/dev/null", &rc);
    EXPECT_EQ(warnings, "") << args;
  }
}

}  // namespace

namespace {

// Several processes change one bag at once through real files and OFD locks;
// afterwards every tag holds exactly the keys they left and is consistent.
TEST(BagShared, ProcessesChangingOneBagAtOnce) {
  dbftest::ScratchDir dir;
  const std::string path = dir.file("SHARED.CDX");
  auto openShared = [&](bool create, std::unique_ptr<CdxBag>* bag) {
    std::unique_ptr<dbf::detail::File> f;
    dbf::Status s =
        dbf::detail::env().open(path, dbf::detail::Access::ReadWrite, dbf::detail::Share::Shared, create, &f);
    if (!s.ok()) return s;
    return create ? CdxBag::create(std::move(f), CdxBag::Mode::Shared, bag)
                  : CdxBag::open(std::move(f), CdxBag::Mode::Shared, bag);
  };
  {
    std::unique_ptr<CdxBag> bag;
    ASSERT_TRUE(openShared(true, &bag).ok());
    ASSERT_TRUE(bag->createTag(def("NUM", KeyType::Numeric, 8), {}, nullptr).ok());
    ASSERT_TRUE(bag->createTag(def("NAME", KeyType::Character, 24), {}, nullptr).ok());
  }
  const int kProcs = 4, kKeys = 400;
  auto nameKey = [](int p, int i) {
    return dbf::encodeCharKey("P" + std::to_string(p) + "-" + std::to_string(i * 7919 % 1000), 24);
  };
  std::vector<pid_t> kids;
  for (int p = 0; p < kProcs; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int rc = 0;
      std::unique_ptr<CdxBag> bag;
      if (!openShared(false, &bag).ok()) _exit(2);
      CdxTag* num = bag->tag("NUM");
      CdxTag* name = bag->tag("NAME");
      if (!num || !name || !num->setKeyType(KeyType::Numeric).ok()) _exit(3);
      for (int i = 0; i < kKeys; ++i) {
        uint32_t rec = uint32_t(p * kKeys + i + 1);
        bool ok = bag->lock().ok() && num->insert(dbf::encodeNumericKey(rec % 97), rec).ok() &&
                  name->insert(nameKey(p, i), rec).ok() && bag->unlock().ok();
        // Every third key goes again, as a record whose key changed would.
        if (ok && i % 3 == 0) ok = num->remove(dbf::encodeNumericKey(rec % 97), rec).ok();
        uint64_t n = 0;
        if (ok) ok = name->count(&n).ok() && n > 0;
        if (!ok) rc = 4;
      }
      if (!dbf::tagIsConsistent(*num) || !dbf::tagIsConsistent(*name)) rc = 5;
      bag.reset();
      _exit(rc);
    }
    kids.push_back(pid);
  }
  for (pid_t pid : kids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  }
  std::unique_ptr<CdxBag> bag;
  ASSERT_TRUE(openShared(false, &bag).ok());
  CdxTag* num = bag->tag("NUM");
  CdxTag* name = bag->tag("NAME");
  ASSERT_TRUE(num->setKeyType(KeyType::Numeric).ok());
  std::string why;
  EXPECT_TRUE(dbf::tagIsConsistent(*num, &why)) << why;
  EXPECT_TRUE(dbf::tagIsConsistent(*name, &why)) << why;
  std::multiset<std::pair<std::string, uint32_t>> wantNum, wantName, gotNum, gotName;
  for (int p = 0; p < kProcs; ++p)
    for (int i = 0; i < kKeys; ++i) {
      uint32_t rec = uint32_t(p * kKeys + i + 1);
      if (i % 3 != 0) wantNum.insert({dbf::encodeNumericKey(rec % 97), rec});
      wantName.insert({nameKey(p, i), rec});
    }
  for (auto& e : entriesOf(num)) gotNum.insert({e.key, e.recno});
  for (auto& e : entriesOf(name)) gotName.insert({e.key, e.recno});
  EXPECT_TRUE(gotNum == wantNum) << gotNum.size() << " vs " << wantNum.size();
  EXPECT_TRUE(gotName == wantName) << gotName.size() << " vs " << wantName.size();
}

}  // namespace

// Keys alike in their first 16 bytes and told apart only after them, given
// in no particular order: the build orders them by the whole key, then by
// record number, and a unique tag keeps the lowest record of each key.
TEST(BagWrite, BuildOrdersKeysAlikeBeyondTheirFirstBytes) {
  const std::string head(16, 'H');
  std::vector<CdxEntry> es;
  for (uint32_t r : {9u, 3u, 7u, 1u, 5u, 8u, 2u, 6u, 4u})
    es.push_back({dbf::encodeCharKey(head + char('A' + (r * 5) % 3), 20), r});
  es.push_back(es[2]);  // a repeated entry is kept once
  auto bag = createMem();
  for (bool unique : {false, true}) {
    CdxTag* tag = nullptr;
    ASSERT_TRUE(bag->createTag(def(unique ? "U" : "P", KeyType::Character, 20, unique), es, &tag).ok());
    std::vector<std::string> got;
    for (const CdxEntry& e : entriesOf(tag)) got.push_back(e.key.substr(16, 1) + std::to_string(e.recno));
    // (r * 5) % 3: A for 3, 6, 9; B for 2, 5, 8; C for 1, 4, 7.
    std::vector<std::string> want =
        unique ? std::vector<std::string>{"A3", "B2", "C1"}
               : std::vector<std::string>{"A3", "A6", "A9", "B2", "B5", "B8", "C1", "C4", "C7"};
    EXPECT_EQ(want, got) << (unique ? "unique" : "plain");
    EXPECT_TRUE(dbf::tagIsConsistent(*tag));
  }
}

// Thousands of keys, records given in shuffled order, keys short and long,
// sharing long prefixes (past one or more runs of 16 bytes, up to the whole
// key) and repeating, record numbers small and large (leaves whose entries
// widen as they fill): the built tag holds them by key, then record number,
// a unique tag the lowest record of each key, as a plain sort of the entries
// says.
TEST(BagWrite, BuildOrdersManyKeysGivenInAnyOrder) {
  struct Case {
    uint16_t len;
    size_t prefix;  // leading bytes every key shares
    bool unique;
    uint32_t step = 1;  // between record numbers
  };
  const Case cases[] = {{6, 0, false},  {6, 0, true},         {24, 0, false},   {24, 14, true},
                        {40, 20, false}, {17, 16, false},     {33, 32, true},   {60, 40, true},
                        {20, 20, false}, {20, 20, true},      {6, 0, false, 2797}, {40, 20, false, 997}};
  std::mt19937 rng(777);
  auto bag = createMem();
  for (const Case& c : cases) {
    std::vector<CdxEntry> es;
    for (uint32_t r = 1; r <= 6000; ++r) {
      std::string k(c.prefix, 'P');
      while (k.size() < c.len && rng() % 6 != 0) k += "AB \xD1Z0"[rng() % 6];
      es.push_back({dbf::encodeCharKey(k, c.len), r * c.step});
    }
    std::shuffle(es.begin(), es.end(), rng);
    CdxTag* tag = nullptr;
    ASSERT_TRUE(bag->createTag(def("M", KeyType::Character, c.len, c.unique), es, &tag).ok());
    std::sort(es.begin(), es.end(), [](const CdxEntry& a, const CdxEntry& b) {
      return a.key < b.key || (a.key == b.key && a.recno < b.recno);
    });
    if (c.unique)
      es.erase(std::unique(es.begin(), es.end(), [](const CdxEntry& a, const CdxEntry& b) { return a.key == b.key; }),
               es.end());
    EXPECT_TRUE(entriesOf(tag) == es) << "length " << c.len << " prefix " << c.prefix << (c.unique ? " unique" : "")
                                      << " step " << c.step;
    EXPECT_TRUE(dbf::tagIsConsistent(*tag));
  }
}

// The scratch blocks of index builds are kept for the next build: a block
// given back serves a later request it holds, even a smaller one, and is
// kept again at its own size, whatever size the smaller request gave back.
TEST(BuildScratch, AKeptBlockServesLaterRequestsAtItsOwnSize) {
  using dbf::detail::allocateBig;
  using dbf::detail::releaseBig;
  const size_t whole = 20 * dbf::detail::kHugePage, part = 15 * dbf::detail::kHugePage;
  auto* a = static_cast<uint8_t*>(allocateBig(whole));
  std::memset(a, 0x5A, whole);
  releaseBig(a, whole);
  auto* b = static_cast<uint8_t*>(allocateBig(part));
  EXPECT_EQ(a, b);
  releaseBig(b, part);
  auto* c = static_cast<uint8_t*>(allocateBig(whole));
  EXPECT_EQ(a, c);
  std::memset(c, 0xA5, whole);  // the whole block is there to write
  releaseBig(c, whole);
}
