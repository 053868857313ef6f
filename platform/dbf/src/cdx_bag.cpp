// Compound index bags: the bag header, the tag directory, page allocation,
// the index lock and the public CdxBag calls.
#include <array>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cdx_tree.h"
#include "dbf/big_alloc.h"
#include "lock_offsets.h"
#include "host/bytes.h"
#include "host/codepage.h"

namespace dbf::detail {

using cdx::kHeaderSize;
using cdx::kNone;
using cdx::kPageSize;

namespace {

std::string pageName(uint32_t page) {
  char b[32];
  std::snprintf(b, sizeof b, "page 0x%X", page);
  return b;
}

bool noFree(uint32_t v) { return v == 0 || v == kNone; }

std::string tagNameKey(std::string_view name) {
  std::string k = host::upper1252(name.substr(0, cdx::kTagNameLength));
  k.resize(cdx::kTagNameLength, ' ');
  return k;
}

std::string trimName(const std::string& key) {
  size_t n = key.size();
  while (n > 0 && (key[n - 1] == ' ' || key[n - 1] == '\0')) --n;
  return key.substr(0, n);
}

}  // namespace

void BagState::corrupt(uint32_t page, const std::string& detail) const {
  throw CdxFault{Status::corrupt(path, page == 0 ? std::string("header") : pageName(page), detail)};
}

void BagState::fail(Status s) const {
  if (s.file().empty()) s.setFile(path);
  throw CdxFault{std::move(s)};
}

void BagState::readAt(uint64_t off, void* buf, size_t n, uint32_t pageForError) {
  size_t got = 0;
  Status s = file->read(off, buf, n, &got);
  if (!s.ok()) fail(std::move(s));
  if (got < n) corrupt(pageForError, "file ends inside the page");
}

void BagState::writeAt(uint64_t off, const void* buf, size_t n, const void* old) {
  if (mode == CdxBag::Mode::ReadOnly) fail(Status::make(Errc::readOnly, path, "write", "index opened read-only"));
  Status s = old ? file->overwrite(off, buf, n, old) : file->write(off, buf, n);
  if (!s.ok()) fail(std::move(s));
  uint64_t end = (off + n + kPageSize - 1) / kPageSize * kPageSize;
  fileEnd = std::max(fileEnd, end);
}

void BagState::refreshSize() {
  uint64_t sz = 0;
  Status s = file->size(&sz);
  if (!s.ok()) fail(std::move(s));
  // Never below what this opener knows: pages it allocated may still wait in
  // its cache, and no one shrinks a shared bag.
  fileEnd = std::max(fileEnd, sz / kPageSize * kPageSize);
}

// Shared use: the file's end and the free list as they are under the lock
// held now, read when a page is first taken or given back in that hold (a
// change that only rewrites its pages needs neither).
void BagState::freshen() {
  if (!shared() || checkedEpoch == lockEpoch) return;
  refreshSize();
  uint8_t buf[4];
  readAt(cdx::hdr::kFree, buf, 4, 0);
  freeList = host::loadLe32(buf);
  checkedEpoch = lockEpoch;
}

uint32_t BagState::allocRun(uint32_t pages) {
  freshen();
  uint64_t off = fileEnd;
  if (off + uint64_t(pages) * kPageSize >= 0xFFFFFE00u)
    fail(Status::make(Errc::io, path, "write", "index file would exceed 4 GB"));
  // The run is written out at once, blank: a full disk then stops the change
  // here, before any page of the tree is written over.
  const std::vector<uint8_t> blank(size_t(pages) * kPageSize, 0);
  writeAt(off, blank.data(), blank.size());
  return static_cast<uint32_t>(off);
}

uint32_t BagState::allocPage() {
  freshen();
  if (noFree(freeList)) return allocRun(1);
  uint32_t off = freeList;
  if (off % kPageSize != 0 || off < kHeaderSize || uint64_t(off) + kPageSize > fileEnd)
    corrupt(0, "free page list points outside the file");
  uint32_t next = nextFree(off);
  if (next == off) corrupt(off, "free page points to itself");
  freeList = noFree(next) ? 0 : next;
  writeFreeList();
  return off;
}

std::vector<uint32_t> BagState::allocPages(uint32_t pages) {
  freshen();
  std::vector<uint32_t> out;
  uint32_t off = freeList;
  // A chain longer than the file has pages runs in a circle.
  const uint64_t limit = fileEnd / kPageSize;
  while (out.size() < pages && !noFree(off)) {
    if (off % kPageSize != 0 || off < kHeaderSize || uint64_t(off) + kPageSize > fileEnd || out.size() >= limit)
      corrupt(0, "free page list points outside the file");
    out.push_back(off);
    off = nextFree(off);
  }
  if (!out.empty()) {
    freeList = noFree(off) ? 0 : off;
    writeFreeList();
  }
  std::sort(out.begin(), out.end());
  if (std::adjacent_find(out.begin(), out.end()) != out.end()) corrupt(0, "free page listed twice");
  if (out.size() < pages) {
    uint32_t run = allocRun(pages - static_cast<uint32_t>(out.size()));
    for (uint32_t i = static_cast<uint32_t>(out.size()); i < pages; ++i, run += kPageSize) out.push_back(run);
  }
  return out;
}

uint32_t BagState::allocPair(uint32_t above) {
  freshen();
  if (!noFree(freeList)) {
    uint32_t first = freeList;
    if (first % kPageSize == 0 && first >= kHeaderSize && uint64_t(first) + kPageSize <= fileEnd) {
      uint32_t second = nextFree(first);
      if (!noFree(second) && (second + kPageSize == first || first + kPageSize == second) &&
          std::min(first, second) > above && uint64_t(second) + kPageSize <= fileEnd) {
        uint32_t rest = nextFree(second);
        freeList = noFree(rest) ? 0 : rest;
        writeFreeList();
        return std::min(first, second);
      }
    }
  }
  return allocRun(2);
}

void BagState::freePage(uint32_t off) {
  freshen();
  uint8_t buf[kPageSize] = {};
  host::storeLe32(buf, freeList);
  writeAt(off, buf, kPageSize);
  if (!shared()) freedNext[off] = freeList;
  freeList = off;
  writeFreeList();
}

uint32_t BagState::nextFree(uint32_t off) {
  if (!shared()) {
    // freePage() records a page afresh each time it joins the list, so an
    // entry left from before the page was taken back is never asked for.
    auto it = freedNext.find(off);
    if (it != freedNext.end()) return it->second;
  }
  uint8_t buf[4];
  readAt(off, buf, 4, off);
  return host::loadLe32(buf);
}

// An exclusive opener writes the head when it writes its pages (flushAll);
// a shared one at once, as others read it under the lock.
void BagState::writeFreeList() {
  if (!shared()) {
    freeListDirty = true;
    return;
  }
  writeFreeListNow();
}

void BagState::writeFreeListNow() {
  uint8_t buf[4];
  host::storeLe32(buf, freeList);
  writeAt(cdx::hdr::kFree, buf, 4);
  freeListDirty = false;
}

void BagState::readBagHeader(cdx::Header* h) {
  if (fileEnd < kHeaderSize + kPageSize) corrupt(0, "file shorter than a header and a page");
  uint8_t buf[kHeaderSize];
  readAt(0, buf, kHeaderSize, 0);
  std::string why;
  if (!cdx::parseHeader(buf, h, &why)) corrupt(0, why);
}

void BagState::takeLock(bool write, bool wait) {
  Status s = file->lock(kCdxLockByte, 1, write, wait);
  if (!s.ok()) fail(std::move(s));
  ++lockEpoch;
}

void BagState::releaseLock(bool /*write*/) {
  ++lockEpoch;
  releaseRange(*file, kCdxLockByte, 1);
}

BagState::Scope::Scope(BagState& bag, TagState* tag, bool write, bool fresh) : bag_(bag), tag_(tag), write_(write) {
  if (write && bag.mode == CdxBag::Mode::ReadOnly)
    bag.fail(Status::make(Errc::readOnly, bag.path, "write", "index opened read-only"));
  if (!bag.shared()) return;
  bool held = bag.writeLocks > 0 || (!write && bag.readLocks > 0);
  if (!held) {
    bag.takeLock(write, true);
    took_ = true;
    if (write)
      ++bag.writeLocks;
    else
      ++bag.readLocks;
  }
  if (fresh) {
    bag.checkedEpoch = bag.lockEpoch;  // its end and free list are what this opener writes
    return;
  }
  try {
    // Readers learn of growth lazily (a page past the known end re-reads the
    // size); writers read the end and the free list when they first take or
    // give back a page (freshen()). What was read under the lock held since
    // stays true: no one else writes meanwhile.
    if (tag && tag->checkedEpoch != bag.lockEpoch) {
      tag->validate();
      tag->checkedEpoch = bag.lockEpoch;
    }
  } catch (...) {
    if (took_) {
      if (write_)
        --bag.writeLocks;
      else
        --bag.readLocks;
      bag.releaseLock(write_);
    }
    throw;
  }
}

void BagState::Scope::done() {
  // Shared use writes each change's pages when it ends, even under a lock
  // held across changes, so a later change that fails has only its own to drop.
  if (write_ && bag_.shared()) bag_.flushAll();
  done_ = true;
}

BagState::Scope::~Scope() {
  if (write_ && !done_ && bag_.shared()) {
    // A change that failed half way: its pages are dropped, so no later
    // write (the release of a lock held across changes included) puts a
    // half-changed tree on the disk, and the next change reads the file's
    // state again. Every change before it wrote its pages when it ended.
    ++bag_.lockEpoch;
    if (tag_) {
      tag_->dropCache();
    } else {
      if (bag_.directory) bag_.directory->dropCache();
      for (auto& t : bag_.tags) t->dropCache();
    }
  }
  if (!took_) return;
  if (write_)
    --bag_.writeLocks;
  else
    --bag_.readLocks;
  bag_.releaseLock(write_);
}

void BagState::flushAll() {
  // The head first: a page it no longer lists is at worst lost, never given twice.
  if (freeListDirty) writeFreeListNow();
  if (directory) directory->flush();
  for (auto& t : tags) t->flush();
}

TagState* BagState::findTag(std::string_view name) {
  for (auto& t : tags)
    if (host::equalNoCase1252(t->info.name, name)) return t.get();
  return nullptr;
}

void BagState::loadDirectory() {
  if (shared()) refreshSize();
  std::vector<CdxEntry> ents;
  directory->collect(&ents);
  std::vector<std::unique_ptr<TagState>> fresh;
  for (const CdxEntry& e : ents) {
    std::string name = trimName(e.key);
    uint32_t off = e.recno;
    if (off % kPageSize != 0 || off < kHeaderSize || uint64_t(off) + kHeaderSize > fileEnd)
      corrupt(directory->root, "tag " + name + " has its header outside the file");
    uint8_t buf[kHeaderSize];
    readAt(off, buf, kHeaderSize, off);
    cdx::Header h;
    std::string why;
    if (!cdx::parseHeader(buf, &h, &why)) corrupt(off, "tag " + name + ": " + why);
    bool duplicate = false;
    for (auto& f : fresh) duplicate |= f->info.headerOffset == off || host::equalNoCase1252(f->info.name, name);
    if (duplicate) corrupt(directory->root, "tag " + name + " listed twice");
    std::unique_ptr<TagState> t;
    for (auto& old : tags)
      if (old && old->info.headerOffset == off && old->info.name == name) t = std::move(old);
    if (!t) {
      t = std::make_unique<TagState>();
      t->bag = this;
      t->handle.st_ = t.get();
      t->info.name = name;
      t->info.headerOffset = off;
    }
    t->info.keyExpr = h.keyExpr;
    t->info.forExpr = h.forExpr;
    t->info.keyLength = h.keyLength;
    t->info.unique = (h.options & cdx::kOptUnique) != 0;
    t->info.descending = h.descending;
    if (t->root != h.root || t->counter != h.counter) {
      t->root = h.root;
      t->counter = h.counter;
      t->dropCache();
    }
    fresh.push_back(std::move(t));
  }
  for (auto& old : tags)
    if (old) {
      old->dropped = true;
      retired.push_back(std::move(old));
    }
  std::sort(fresh.begin(), fresh.end(),
            [](const auto& a, const auto& b) { return a->info.headerOffset < b->info.headerOffset; });
  tags = std::move(fresh);
}

}  // namespace dbf::detail

namespace dbf {

using namespace detail;
using cdx::kHeaderSize;
using cdx::kPageSize;

CdxBag::CdxBag() : st_(std::make_unique<BagState>()) {}
CdxBag::~CdxBag() {
  if (st_ && st_->mode != Mode::ReadOnly) (void)flush();
}

Status CdxBag::flush() {
  BagState& b = *st_;
  return cdxGuard([&] { b.flushAll(); });
}

namespace {

std::unique_ptr<TagState> directoryState(BagState* bag, const cdx::Header& h) {
  auto d = std::make_unique<TagState>();
  d->bag = bag;
  d->info.name = "tag directory";
  d->info.keyLength = h.keyLength;
  d->info.headerOffset = 0;
  d->root = h.root;
  d->counter = h.counter;
  return d;
}

}  // namespace

Status CdxBag::open(std::unique_ptr<File> file, Mode mode, std::unique_ptr<CdxBag>* out) {
  out->reset();
  std::unique_ptr<CdxBag> bag(new CdxBag());
  BagState& b = *bag->st_;
  b.path = file->path();
  b.file = std::move(file);
  b.mode = mode;
  Status s = cdxGuard([&] {
    bool locked = false;
    if (b.shared()) {
      b.takeLock(false, true);
      locked = true;
      ++b.readLocks;
    }
    try {
      b.refreshSize();
      cdx::Header h;
      b.readBagHeader(&h);
      b.freeList = h.freeList;
      b.directory = directoryState(&b, h);
      b.loadDirectory();
    } catch (...) {
      if (locked) {
        --b.readLocks;
        b.releaseLock(false);
      }
      throw;
    }
    if (locked) {
      --b.readLocks;
      b.releaseLock(false);
    }
  });
  if (s.ok()) *out = std::move(bag);
  return s;
}

Status CdxBag::create(std::unique_ptr<File> file, Mode mode, std::unique_ptr<CdxBag>* out) {
  out->reset();
  if (mode == Mode::ReadOnly) return Status::make(Errc::readOnly, file->path(), "create", "index opened read-only");
  std::unique_ptr<CdxBag> bag(new CdxBag());
  BagState& b = *bag->st_;
  b.path = file->path();
  b.file = std::move(file);
  b.mode = mode;
  Status s = cdxGuard([&] {
    BagState::Scope scope(b, nullptr, true, true);
    Status t = b.file->truncate(0);
    if (!t.ok()) b.fail(std::move(t));
    b.fileEnd = 0;
    cdx::Header h;
    h.root = kHeaderSize;
    h.freeList = 0;
    h.keyLength = cdx::kTagNameLength;
    h.options = cdx::kOptBag | cdx::kOptCompound | cdx::kOptCompact;
    uint8_t buf[kHeaderSize + kPageSize];
    cdx::buildHeader(h, buf);
    cdx::Node root;
    root.attr = cdx::kAttrRoot | cdx::kAttrLeaf;
    cdx::encodeNode(root, h.keyLength, ' ', buf + kHeaderSize);
    b.writeAt(0, buf, sizeof buf);
    b.freeList = 0;
    b.freeListDirty = false;
    b.freedNext.clear();
    b.directory = directoryState(&b, h);
  });
  if (s.ok()) *out = std::move(bag);
  return s;
}

const std::string& CdxBag::path() const { return st_->path; }
CdxBag::Mode CdxBag::mode() const { return st_->mode; }

std::vector<CdxTag*> CdxBag::tags() {
  std::vector<CdxTag*> v;
  for (auto& t : st_->tags) v.push_back(&t->handle);
  return v;
}

CdxTag* CdxBag::tag(std::string_view name) {
  TagState* t = st_->findTag(name);
  return t ? &t->handle : nullptr;
}

Status CdxBag::reload() {
  BagState& b = *st_;
  return cdxGuard([&] {
    BagState::Scope scope(b, b.directory.get(), false);
    b.directory->validate();
    b.loadDirectory();
  });
}

namespace {

// The order of the keys by (key, recno), equal entries (unique tags: equal
// keys) kept once. A radix sort on 16 key bytes at a time, most significant
// first: each pass splits a range by one byte, so the ranges soon fit the
// cache; small ranges are sorted by comparison. A range whose 16 bytes are
// all equal takes the next 16 bytes of its keys in their place, so keys that
// differ late (a name padded with blanks, then a date) still compare as two
// integers.
using SortRef = KeyRef;

class KeySorter {
 public:
  explicit KeySorter(const CdxKeys& keys) : keys_(keys), kl_(keys.keyLength) {}

  std::vector<SortRef, BigAllocator<SortRef>> sort() {
    const size_t n = keys_.size();
    std::vector<SortRef, BigAllocator<SortRef>> refs(n);
    for (size_t i = 0; i < n; ++i) {
      refs[i].recno = keys_.recnos[i];
      refs[i].index = static_cast<uint32_t>(i);
    }
    load(refs.data(), n, 0);
    spare_.resize(n);
    split(refs.data(), spare_.data(), n, 0, false, 0);
    return refs;
  }

  bool sameKey(const SortRef& a, const SortRef& b) const { return std::memcmp(key(a), key(b), kl_) == 0; }

 private:
  const char* key(const SortRef& r) const { return keys_.bytes.data() + size_t(r.index) * kl_; }

  // p0 and p1 of the n refs at a from the key bytes at base on (zeros past
  // the key's end).
  void load(SortRef* a, size_t n, size_t base) const {
    if (kl_ >= base + 16) {
      for (size_t i = 0; i < n; ++i) {
        const char* k = key(a[i]) + base;
        a[i].p0 = host::loadBe64(k);
        a[i].p1 = host::loadBe64(k + 8);
      }
      return;
    }
    const size_t len = kl_ - base;
    for (size_t i = 0; i < n; ++i) {
      uint8_t b[16] = {};
      std::memcpy(b, key(a[i]) + base, len);
      a[i].p0 = host::loadBe64(b);
      a[i].p1 = host::loadBe64(b + 8);
    }
  }

  static unsigned byteAt(const SortRef& r, size_t j) {
    return unsigned(((j < 8 ? r.p0 : r.p1) >> (56 - 8 * (j % 8))) & 0xFF);
  }

  // Sorts the n refs at a, whose keys agree before byte base + j and hold
  // bytes base.. base + 15 in p0 and p1; tmp is scratch of the same size.
  // The sorted refs end in tmp when intoTmp, else in a: each level moves the
  // refs once, from one buffer to the other, and the buckets below sort
  // from there.
  void split(SortRef* a, SortRef* tmp, size_t n, size_t j, bool intoTmp, size_t base) {
    const size_t width = std::min<size_t>(16, kl_ - base);
    // Every key of the range alike in this window: the next one, or, past
    // the keys' end, the record numbers alone.
    auto nextWindow = [&] {
      if (base + 16 < kl_) {
        load(a, n, base + 16);
        return split(a, tmp, n, 0, intoTmp, base + 16);
      }
      std::sort(a, a + n, [](const SortRef& x, const SortRef& y) { return x.recno < y.recno; });
      if (intoTmp) std::copy(a, a + n, tmp);
    };
    if (n < 48) {
      bool alike = true;
      for (size_t i = 1; i < n && alike; ++i) alike = a[i].p0 == a[0].p0 && a[i].p1 == a[0].p1;
      if (alike) return nextWindow();
      // The window decides between unlike keys; alike ones go on to the
      // rest of their bytes.
      std::sort(a, a + n, [&](const SortRef& x, const SortRef& y) {
        if (x.p0 != y.p0) return x.p0 < y.p0;
        if (x.p1 != y.p1) return x.p1 < y.p1;
        if (base + 16 < kl_) {
          const int c = std::memcmp(key(x) + base + 16, key(y) + base + 16, kl_ - base - 16);
          if (c != 0) return c < 0;
        }
        return x.recno < y.recno;
      });
      if (intoTmp) std::copy(a, a + n, tmp);
      return;
    }
    uint32_t counts[256];
    for (;;) {
      if (j >= width) return nextWindow();
      std::fill(std::begin(counts), std::end(counts), 0u);
      for (size_t i = 0; i < n; ++i) ++counts[byteAt(a[i], j)];
      if (std::find(std::begin(counts), std::end(counts), uint32_t(n)) == std::end(counts)) break;
      ++j;  // every key of the range has that byte
    }
    uint32_t starts[257];
    starts[0] = 0;
    for (int b = 0; b < 256; ++b) starts[b + 1] = starts[b] + counts[b];
    uint32_t at[256];
    std::copy(starts, starts + 256, at);
    for (size_t i = 0; i < n; ++i) tmp[at[byteAt(a[i], j)]++] = a[i];
    // The buckets now lie in tmp; each sorts from there into where the
    // whole range must end.
    for (int b = 0; b < 256; ++b) {
      const uint32_t first = starts[b], c = counts[b];
      if (c > 1)
        split(tmp + first, a + first, c, j + 1, !intoTmp, base);
      else if (c == 1 && !intoTmp)
        a[first] = tmp[first];
    }
  }

  const CdxKeys& keys_;
  const size_t kl_;
  std::vector<SortRef, BigAllocator<SortRef>> spare_;
};

// The keys sorted, each entry once (for a unique tag, each key once).
std::vector<SortRef, BigAllocator<SortRef>> sortedKeys(const CdxKeys& keys, bool unique) {
  KeySorter sorter(keys);
  std::vector<SortRef, BigAllocator<SortRef>> refs = sorter.sort();
  size_t kept = 0;
  for (size_t i = 0; i < refs.size(); ++i) {
    if (kept > 0 && (unique || refs[kept - 1].recno == refs[i].recno) && sorter.sameKey(refs[kept - 1], refs[i]))
      continue;
    refs[kept++] = refs[i];
  }
  refs.resize(kept);
  return refs;
}

bool validTagName(std::string_view n) {
  if (n.empty() || n.size() > cdx::kTagNameLength) return false;
  for (char c : n)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return !(n[0] >= '0' && n[0] <= '9');
}

}  // namespace

Status CdxBag::createTag(const CdxTagDefinition& def, std::vector<CdxEntry> entries, CdxTag** out) {
  CdxKeys keys;
  keys.keyLength = def.keyLength;
  keys.reserve(entries.size());
  for (const CdxEntry& e : entries) {
    if (e.key.size() != def.keyLength) {
      if (out) *out = nullptr;
      return Status::make(Errc::badArgument, st_->path, "create tag", "key of the wrong length");
    }
    std::memcpy(keys.add(e.recno), e.key.data(), e.key.size());
  }
  entries = {};
  return createTagFrom(def, std::move(keys), out);
}

Status CdxBag::createTagFrom(const CdxTagDefinition& def, CdxKeys keys, CdxTag** out) {
  BagState& b = *st_;
  if (out) *out = nullptr;
  auto bad = [&](const std::string& why) { return Status::make(Errc::badArgument, b.path, "create tag", why); };
  if (!validTagName(def.name)) return bad("invalid tag name \"" + def.name + "\"");
  if (def.keyLength == 0 || def.keyLength > cdx::kMaxKeyLength)
    return bad("key length " + std::to_string(def.keyLength) + " out of range");
  if (def.type != KeyType::Character && def.keyLength != keyLengthOf(def.type, 0))
    return bad("key length does not suit the key type");
  if (keys.size() > 0 && (keys.keyLength != def.keyLength || keys.bytes.size() != keys.size() * keys.keyLength))
    return bad("key of the wrong length");

  const std::vector<SortRef, BigAllocator<SortRef>> sorted = sortedKeys(keys, def.unique);

  std::string name = trimName(tagNameKey(def.name));
  TagState* made = nullptr;
  Status s = cdxGuard([&] {
    BagState::Scope scope(b, b.directory.get(), true);
    // A tag of that name is rebuilt in place: it keeps its header, and so
    // its place in the creation order, and its tree's pages are the first
    // the new tree takes. A tree too damaged to walk or check leaves its
    // pages behind.
    TagState* t = b.findTag(name);
    std::unique_ptr<TagState> fresh;
    if (t) {
      if (b.shared()) t->validate();
      try {
        t->freeTree();
      } catch (const CdxFault& f) {
        if (f.status.code != Errc::corrupt) throw;
      }
    } else {
      fresh = std::make_unique<TagState>();
      t = fresh.get();
      t->bag = &b;
      t->handle.st_ = t;
      t->info.name = name;
      // Tags list in creation order, which is the order of their headers.
      uint32_t last = 0;
      for (auto& other : b.tags) last = std::max(last, other->info.headerOffset);
      t->info.headerOffset = b.allocPair(last);
    }
    t->info.keyExpr = def.keyExpr;
    t->info.forExpr = def.forExpr;
    t->info.keyLength = def.keyLength;
    t->info.unique = def.unique;
    t->info.descending = def.descending;
    t->type = def.type;
    t->pad = cdx::padByte(def.type);
    t->dropCache();
    t->build(keys, sorted.data(), sorted.size());  // pages first: a new tag's header then points at a whole tree
    cdx::Header h;
    h.root = t->root;
    h.freeList = 0;
    h.counter = fresh ? 1 : t->counter + 1;
    h.keyLength = def.keyLength;
    h.options = static_cast<uint8_t>(cdx::kOptCompound | cdx::kOptCompact | (def.unique ? cdx::kOptUnique : 0) |
                                     (def.forExpr.empty() ? 0 : cdx::kOptFor));
    h.descending = def.descending;
    h.keyExpr = def.keyExpr;
    h.forExpr = def.forExpr;
    uint8_t buf[kHeaderSize];
    cdx::buildHeader(h, buf);
    b.writeAt(t->info.headerOffset, buf, kHeaderSize);
    t->counter = h.counter;
    made = t;
    if (fresh) {
      b.directory->insert(tagNameKey(name), t->info.headerOffset);
      b.tags.push_back(std::move(fresh));
      std::sort(b.tags.begin(), b.tags.end(),
                [](const auto& x, const auto& y) { return x->info.headerOffset < y->info.headerOffset; });
    }
    scope.done();
  });
  if (s.ok() && out) *out = &made->handle;
  return s;
}

Status CdxBag::deleteTag(std::string_view name) {
  BagState& b = *st_;
  return cdxGuard([&] {
    BagState::Scope scope(b, b.directory.get(), true);
    auto it = std::find_if(b.tags.begin(), b.tags.end(),
                           [&](const auto& t) { return host::equalNoCase1252(t->info.name, name); });
    if (it == b.tags.end()) b.fail(Status::make(Errc::noOrder, b.path, "delete tag", "no tag " + std::string(name)));
    TagState& t = **it;
    if (b.shared()) t.validate();
    if (!b.directory->remove(tagNameKey(t.info.name), t.info.headerOffset))
      b.corrupt(b.directory->root, "tag " + t.info.name + " missing from the directory");
    t.freeTree();
    b.freePage(t.info.headerOffset);
    b.freePage(t.info.headerOffset + kPageSize);
    t.dropped = true;
    b.retired.push_back(std::move(*it));
    b.tags.erase(it);
    scope.done();
  });
}

Status CdxBag::lock(bool wait) {
  BagState& b = *st_;
  if (b.mode == Mode::ReadOnly) return Status::make(Errc::readOnly, b.path, "lock", "index opened read-only");
  if (b.writeLocks > 0 || !b.shared()) {
    ++b.writeLocks;
    return Status::Ok();
  }
  Status s = cdxGuard([&] { b.takeLock(true, wait); });
  if (s.ok()) ++b.writeLocks;
  return s;
}

Status CdxBag::unlock() {
  BagState& b = *st_;
  if (b.writeLocks == 0) return Status::Ok();
  Status s = Status::Ok();
  if (b.writeLocks == 1 && b.shared()) s = cdxGuard([&] { b.flushAll(); });
  if (--b.writeLocks == 0 && b.shared()) b.releaseLock(true);
  return s;
}

}  // namespace dbf
