// Damaged bags: one field broken at a named offset of a reference bag gives
// a corruption status naming the file and the page (or a broken invariant
// when the bytes still decode), never a crash or a hang. Failed writes come
// back as the file's status.
#include <gtest/gtest.h>

#include "cdx_test_util.h"
#include "dbf_test_util.h"

using dbf::CdxBag;
using dbf::CdxTag;
using dbf::Errc;
using dbf::KeyType;

namespace {

// Layout of DECL.CDX used below: the bag header at 0, the directory leaf at
// 0x400, the DOCUMENTO header at 0x600, the NOMBRE tree's root at 0x2200
// (interior, 48-byte entries) and its first leaf at 0x1E00 (3-byte entries:
// 12-bit record, 6-bit duplicate and trailing counts).
struct Damage {
  const char* what;
  size_t offset;
  std::vector<uint8_t> bytes;  // written at offset
  size_t truncateTo;           // 0: keep the size
  const char* expect;          // "open", "read" (corrupt status) or "(N)" invariant
  const char* where;           // expected in the status's place, or empty
};

const Damage kDamages[] = {
    {"bag key length zero", 12, {0, 0}, 0, "open", "header"},
    {"bag root not on a page", 0, {0x01, 0x04}, 0, "open", "header"},
    {"bag root past the end", 0, {0x00, 0x00, 0x10, 0x00}, 0, "open", ""},
    {"file cut inside the tags", 0, {}, 12000, "open", ""},
    {"file cut inside the header", 0, {}, 700, "open", "header"},
    {"tag root not on a page", 0x600, {0x01}, 0, "open", "page 0x600"},
    {"directory names a header off the pages", 0x418, {0xFF, 0xFF}, 0, "open", ""},
    {"leaf entry size zero", 0x1E00 + 23, {0}, 0, "read", "page 0x1E00"},
    {"leaf entry count huge", 0x1E00 + 2, {0xFF, 0xFF}, 0, "read", "page 0x1E00"},
    {"leaf counts beyond the key", 0x1E00 + 24 + 5, {0xFF}, 0, "read", "page 0x1E00"},
    {"node attributes unknown", 0x1E00, {0x07, 0x01}, 0, "read", "page 0x1E00"},
    // An empty leaf's layout bytes mean nothing; here they could not be used.
    {"leaf emptied, its layout impossible",
     0x1E00 + 2,
     {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x20, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF},
     0,
     "(6)",
     ""},
    {"interior child is itself", 0x2200 + 12 + 44, {0x00, 0x00, 0x22, 0x00}, 0, "read", ""},
    {"interior child is the header", 0x2200 + 12 + 44, {0, 0, 0, 0}, 0, "read", "page 0x2200"},
    {"interior child unaligned", 0x2200 + 12 + 44, {0x00, 0x00, 0x1E, 0x01}, 0, "read", "page 0x2200"},
    {"interior key changed", 0x2200 + 12 + 39, {'!'}, 0, "(2)", ""},
    {"right sibling wrong", 0x1E00 + 8, {0x00, 0x24, 0x00, 0x00}, 0, "(4)", ""},
};

// Runs every read operation on every tag; returns the first failure.
dbf::Status readEverything(CdxBag& bag, std::string* invariant) {
  for (CdxTag* t : bag.tags()) {
    if (dbf::Status s = t->setKeyType(t->info().keyLength == 8 ? KeyType::Numeric : KeyType::Character); !s) return s;
    uint64_t n = 0;
    std::vector<dbf::CdxEntry> all;
    if (dbf::Status s = t->count(&n); !s.ok()) return s;
    if (dbf::Status s = t->entries(&all); !s.ok()) return s;
    auto c = t->cursor();
    bool ok = false;
    if (dbf::Status s = c->first(&ok); !s.ok()) return s;
    for (int i = 0; ok && i < 100000; ++i)
      if (dbf::Status s = c->next(&ok); !s.ok()) return s;
    if (dbf::Status s = c->last(&ok); !s.ok()) return s;
    for (int i = 0; ok && i < 100000; ++i)
      if (dbf::Status s = c->prev(&ok); !s.ok()) return s;
    if (dbf::Status s = c->seek("M", true, false, &ok); !s.ok()) return s;
    if (dbf::Status s = t->countBefore("M", &n); !s.ok()) return s;
    std::string broken;
    if (dbf::Status s = t->check(&broken); !s.ok()) return s;
    if (invariant->empty()) *invariant = broken;
  }
  return dbf::Status::Ok();
}

TEST(CdxDamage, EachBrokenFieldIsReportedNotFollowed) {
  const std::vector<uint8_t> good = cdxtest::readFile(dbftest::fixture("DECL.CDX"));
  ASSERT_GT(good.size(), 0x3000u);
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.what);
    std::vector<uint8_t> bytes = good;
    std::copy(d.bytes.begin(), d.bytes.end(), bytes.begin() + d.offset);
    if (d.truncateTo) bytes.resize(d.truncateTo);
    std::unique_ptr<CdxBag> bag;
    dbf::Status s =
        CdxBag::open(std::make_unique<cdxtest::MemFile>("DATA/DECL.CDX", bytes), CdxBag::Mode::Exclusive, &bag);
    std::string invariant;
    if (s.ok()) {
      EXPECT_NE(std::string(d.expect), "open") << "opened a bag with a damaged header";
      s = readEverything(*bag, &invariant);
    } else {
      EXPECT_EQ(std::string(d.expect), "open") << s.message();
    }
    if (d.expect[0] == '(') {
      EXPECT_TRUE(s.ok()) << s.message();
      EXPECT_EQ(invariant.substr(0, 3), d.expect) << invariant;
      continue;
    }
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.code, Errc::corrupt) << s.message();
    EXPECT_EQ(s.file(), "DATA/DECL.CDX");
    EXPECT_NE(s.where().find(d.where), std::string::npos) << s.where() << ": " << s.detail();
    EXPECT_EQ(dbf::errorInfo(s).genCode, 32);
  }
}

// The undamaged bag passes the same walk, so the cases above fail for their damage.
TEST(CdxDamage, TheUndamagedBagReadsCleanly) {
  auto bag = cdxtest::openMem(cdxtest::readFile(dbftest::fixture("DECL.CDX")), "DECL.CDX");
  ASSERT_TRUE(bag);
  std::string invariant;
  dbf::Status s = readEverything(*bag, &invariant);
  EXPECT_TRUE(s.ok()) << s.message();
  EXPECT_EQ(invariant, "");
}

// The DECL fixture's index opened over a memory copy whose writes the test
// can make fail.
std::unique_ptr<CdxBag> openFixtureInMemory(CdxBag::Mode mode, cdxtest::MemFile** mem) {
  auto file = std::make_unique<cdxtest::MemFile>("DECL.CDX", cdxtest::readFile(dbftest::fixture("DECL.CDX")));
  *mem = file.get();
  std::unique_ptr<CdxBag> bag;
  EXPECT_TRUE(CdxBag::open(std::move(file), mode, &bag).ok());
  return bag;
}

// Long keys at one place, enough to split leaves and the root: the first
// failure, or ok when every insert went in.
dbf::Status insertMany(CdxBag& bag, bool flushEvery50) {
  CdxTag* t = bag.tag("NOMBRE");
  dbf::Status s = dbf::Status::Ok();
  for (uint32_t r = 1000; r < 1400 && s.ok(); ++r) {
    s = t->insert(dbf::encodeCharKey("GARCIA " + std::to_string(r), 40), r);
    if (s.ok() && flushEvery50 && r % 50 == 0) s = bag.flush();
  }
  return s;
}

// A write that fails comes back as the file's status (from the change or from
// the flush that writes it); when it is the first write, the file is left
// exactly as it was.
TEST(CdxDamage, FailedWritesAreReported) {
  const std::vector<uint8_t> good = cdxtest::readFile(dbftest::fixture("DECL.CDX"));
  for (int failAt = 0; failAt < 8; ++failAt) {
    SCOPED_TRACE(failAt);
    cdxtest::MemFile* mem = nullptr;
    auto bag = openFixtureInMemory(CdxBag::Mode::Exclusive, &mem);
    ASSERT_TRUE(bag);
    mem->failWriteAfter(failAt);
    dbf::Status s = insertMany(*bag, true);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.code, Errc::io);
    EXPECT_EQ(s.osError, 28);
    EXPECT_EQ(s.file(), "DECL.CDX");
    mem->failWriteAfter(-1);
    if (failAt == 0) {
      EXPECT_EQ(mem->bytes(), good);
    }
    auto again = cdxtest::openMem(mem->bytes(), "DECL.CDX");
    ASSERT_TRUE(again);
  }
}

// Shared use under an index lock held across changes, as a record's update
// holds it across its tags: a change stopped half way by a full disk must
// not leave its pages to be written when the lock is released.
TEST(CdxDamage, AChangeStoppedByAFullDiskUnderAHeldLockLeavesTheTreeWhole) {
  bool finished = false;
  for (int failAt = 0; !finished && failAt < 1000; ++failAt) {
    SCOPED_TRACE(failAt);
    cdxtest::MemFile* mem = nullptr;
    auto bag = openFixtureInMemory(CdxBag::Mode::Shared, &mem);
    ASSERT_TRUE(bag);
    ASSERT_TRUE(bag->lock().ok());
    mem->failGrowingWriteAfter(failAt);
    // Every growing write of the run has failed once when it runs through.
    finished = insertMany(*bag, false).ok();
    mem->failWriteAfter(-1);
    (void)bag->unlock();
    auto again = cdxtest::openMem(mem->bytes(), "DECL.CDX");
    ASSERT_TRUE(again);
    std::string why;
    EXPECT_TRUE(dbf::tagIsConsistent(*again->tag("NOMBRE"), &why)) << why;
  }
  EXPECT_TRUE(finished);
}

}  // namespace
