// Reading bags written by an independent implementation: tag attributes,
// every key of every tag in order, and seeks, key positions and scoped counts
// as that implementation reported them.
#include <gtest/gtest.h>

#include <map>

#include "cdx_test_util.h"
#include "dbf_test_util.h"

using dbf::CdxBag;
using dbf::CdxTag;
using dbf::KeyType;
using dbftest::fixture;
using dbftest::readTsv;

namespace {

// Pairs an opened bag with its tags.tsv rows. Row 0 is a header, so every loop over the rows
// starts at 1. The columns read are: 1 name, 2 key expression, 3 for-expression, 4 type letter, 5
// key length, 6 descending, 7 unique and 8 key count.
struct Bag {
  std::unique_ptr<CdxBag> bag;
  std::vector<std::vector<std::string>> tags;  // tags.tsv rows
};

// Opens NAME.CDX (read-only, from disk) and gives each tag its manifest type.
Bag openFixture(const std::string& table) {
  Bag b;
  // The manifests are named in lower case, but the CDX file is opened under the name as given.
  std::string lower = table;
  for (char& c : lower) c = static_cast<char>(std::tolower(c));
  std::unique_ptr<dbf::detail::File> f;
  dbf::Status s = dbf::detail::env().open(fixture(table + ".CDX"), dbf::detail::Access::Read,
                                          dbf::detail::Share::Shared, false, &f);
  // EXPECT is used rather than ASSERT because this function returns a value. A failed open leaves
  // b.bag null, and each caller asserts on that.
  EXPECT_TRUE(s.ok()) << s.message();
  s = CdxBag::open(std::move(f), CdxBag::Mode::ReadOnly, &b.bag);
  EXPECT_TRUE(s.ok()) << s.message();
  b.tags = readTsv(fixture(lower + "-tags.tsv"));
  // Manifest rows whose tag the bag does not have are skipped without error.
  if (b.bag)
    for (size_t i = 1; i < b.tags.size(); ++i)
      if (CdxTag* t = b.bag->tag(b.tags[i][1])) {
        // The type comes from the first letter of column 4. cellFromKey and keyFromCell dispatch
        // on keyType(), so it has to be set before any key is rendered or parsed.
        EXPECT_TRUE(t->setKeyType(KeyType(b.tags[i][4][0])).ok());
      }
  return b;
}

// The parameter is the upper-case table name, the stem of both the CDX file and the manifests.
class FixtureBag : public ::testing::TestWithParam<const char*> {};

TEST_P(FixtureBag, TagsMatchTheManifestInOrderAndAttributes) {
  Bag b = openFixture(GetParam());
  ASSERT_TRUE(b.bag);
  std::vector<CdxTag*> tags = b.bag->tags();
  // Besides matching in count, tags() must come back in manifest row order, because tag i is
  // compared with row i + 1.
  ASSERT_EQ(tags.size(), b.tags.size() - 1);
  for (size_t i = 0; i < tags.size(); ++i) {
    const auto& row = b.tags[i + 1];
    const dbf::CdxTagInfo& info = tags[i]->info();
    SCOPED_TRACE(row[1]);
    EXPECT_EQ(info.name, row[1]);
    EXPECT_EQ(info.keyExpr, row[2]);
    EXPECT_EQ(info.forExpr, row[3]);
    // Numbers are compared as text, so they must match the manifest's rendering exactly.
    EXPECT_EQ(std::to_string(info.keyLength), row[5]);
    EXPECT_EQ(info.descending, row[6] == ".T.");
    EXPECT_EQ(info.unique, row[7] == ".T.");
    uint64_t n = 0;
    ASSERT_TRUE(tags[i]->count(&n).ok());
    EXPECT_EQ(std::to_string(n), row[8]);
    EXPECT_TRUE(dbf::tagIsConsistent(*tags[i]));
  }
}

// Every key in forward order, read three ways: a full scan, a cursor walking
// forward and one walking backward; positions agree with the manifest.
TEST_P(FixtureBag, EveryKeyOfEveryTagInOrder) {
  Bag b = openFixture(GetParam());
  ASSERT_TRUE(b.bag);
  std::string lower = GetParam();
  for (char& c : lower) c = static_cast<char>(std::tolower(c));
  // Maps each tag name to its (key cell, recno) pairs in manifest order, from keys.tsv columns 0,
  // 2 and 3.
  std::map<std::string, std::vector<std::pair<std::string, uint32_t>>> want;
  auto rows = readTsv(fixture(lower + "-keys.tsv"));
  for (size_t i = 1; i < rows.size(); ++i)
    want[rows[i][0]].push_back({rows[i][2], static_cast<uint32_t>(std::stoul(rows[i][3]))});
  for (CdxTag* tag : b.bag->tags()) {
    SCOPED_TRACE(tag->info().name);
    const auto& expect = want[tag->info().name];
    std::vector<dbf::CdxEntry> all;
    ASSERT_TRUE(tag->entries(&all).ok());
    ASSERT_EQ(all.size(), expect.size());
    for (size_t i = 0; i < all.size(); ++i) {
      // The key is compared in its rendered manifest form, which only works once the tag's key
      // type is set.
      ASSERT_EQ(cdxtest::cellFromKey(all[i].key, tag->keyType()), expect[i].first) << "pos " << i + 1;
      ASSERT_EQ(all[i].recno, expect[i].second) << "pos " << i + 1;
    }
    auto c = tag->cursor();
    bool ok = false;
    // Returns true only when the move succeeded and landed on an entry. A failing status is
    // recorded without aborting and also ends the walk.
    auto move = [&](dbf::Status st) {
      EXPECT_TRUE(st.ok()) << st.message();
      return st.ok() && ok;
    };
    size_t i = 0;
    for (bool more = move(c->first(&ok)); more; more = move(c->next(&ok)), ++i) {
      ASSERT_LT(i, expect.size());
      ASSERT_EQ(c->recno(), expect[i].second);
      // Position is checked on every 97th entry and is 1-based: i = 0 expects 1 and i = 97 expects
      // 98.
      if (i % 97 == 0) {
        uint64_t pos = 0;
        ASSERT_TRUE(c->position(&pos).ok());
        EXPECT_EQ(pos, i + 1);
      }
    }
    EXPECT_EQ(i, expect.size());
    // The backward walk decrements before comparing, so the last entry is checked against
    // expect[size - 1] and a complete walk ends at 0.
    i = expect.size();
    for (bool more = move(c->last(&ok)); more; more = move(c->prev(&ok))) {
      ASSERT_GT(i, 0u);
      --i;
      ASSERT_EQ(c->recno(), expect[i].second);
    }
    EXPECT_EQ(i, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureBag, ::testing::Values("DECL", "DECL0", "BIG"));

// Replays the manifest's seeks and scoped counts. Seeks run only while no
// scope is set (scopes belong to the order layer); the flags, record and key
// position must match. Counts check countBefore/countThrough.
TEST(FixtureNavigation, SeeksAndScopedCountsMatchTheManifest) {
  // Each table is opened once. Cursors and counts for every row then run against the same bag.
  std::map<std::string, Bag> bags;
  for (const char* t : {"DECL", "DECL0", "BIG"}) bags[t] = openFixture(t);
  auto rows = readTsv(fixture("nav.tsv"));
  std::string scopeTop, scopeBottom;
  bool hasTop = false, hasBottom = false;
  std::string seq;
  int seeks = 0, counts = 0;
  for (size_t r = 1; r < rows.size(); ++r) {
    const auto& row = rows[r];
    const std::string& table = row[0];
    const std::string& op = row[3];
    ASSERT_TRUE(bags[table].bag);
    CdxTag* tag = bags[table].bag->tag(row[1]);
    ASSERT_NE(tag, nullptr);
    // A new table/tag pair starts a fresh sequence, and any scope left from the previous one is
    // dropped.
    if (seq != table + "/" + row[1]) {
      seq = table + "/" + row[1];
      hasTop = hasBottom = false;
    }
    SCOPED_TRACE(table + " " + row[1] + " step " + row[2] + " " + op + " " + row[4]);
    const KeyType type = tag->keyType();
    const size_t kl = tag->info().keyLength;
    if (op == "SCOPETOP" || op == "SCOPEBOTTOM") {
      // With pad false a character cell keeps its unpadded text, so a short bound such as "B"
      // stays short.
      std::string k = cdxtest::keyFromCell(row[4], type, kl, false);
      (op == "SCOPETOP" ? scopeTop : scopeBottom) = k;
      (op == "SCOPETOP" ? hasTop : hasBottom) = true;
    } else if (op == "SCOPECLEAR") {
      hasTop = hasBottom = false;
    } else if (op == "KEYCOUNT") {
      // The scoped count is countThrough(bottom) minus countBefore(top). Without a top, lo stays
      // 0; without a bottom, hi is the whole count. For example, before 3 and through 10 give 7.
      uint64_t lo = 0, hi = 0;
      if (hasTop) {
        ASSERT_TRUE(tag->countBefore(scopeTop, &lo).ok());
      }
      if (hasBottom) {
        ASSERT_TRUE(tag->countThrough(scopeBottom, &hi).ok());
      } else {
        ASSERT_TRUE(tag->count(&hi).ok());
      }
      // A top above the bottom would make hi smaller than lo; this yields 0 instead of an unsigned
      // wrap.
      EXPECT_EQ(std::to_string(hi > lo ? hi - lo : 0), row[7]);
      ++counts;
    } else if (op == "SEEK" && !hasTop && !hasBottom) {
      std::string k = cdxtest::keyFromCell(row[4], type, kl, false);
      auto c = tag->cursor();
      bool found = false;
      // Column 5 is the soft flag and column 6 the last flag, as .T./.F. text.
      ASSERT_TRUE(c->seek(k, row[5] == ".T.", row[6] == ".T.", &found).ok());
      EXPECT_EQ(found, row[8] == ".T.");
      // Column 9 is the end-of-file flag. Columns 11, 13 and 14 hold the record, the 1-based
      // position and the key cell.
      bool eof = row[9] == ".T.";
      EXPECT_EQ(c->valid(), !eof);
      if (c->valid() && !eof) {
        EXPECT_EQ(std::to_string(c->recno()), row[11]);
        uint64_t pos = 0;
        ASSERT_TRUE(c->position(&pos).ok());
        EXPECT_EQ(std::to_string(pos), row[13]);
        EXPECT_EQ(cdxtest::cellFromKey(c->key(), type), row[14]);
      }
      ++seeks;
    }
  }
  // The lower bounds fail the test if most rows were silently skipped, for instance by scopes or a
  // renamed op.
  EXPECT_GT(seeks, 100);
  EXPECT_GT(counts, 10);
}

}  // namespace
