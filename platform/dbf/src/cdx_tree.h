// Internal state of open bags and tags, shared by cdx_bag.cpp and cdx_tree.cpp.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cdx_format.h"
#include "dbf/cdx.h"
#include "host/bytes.h"

namespace dbf::detail {

// Thrown inside the engine when a file proves damaged or an OS call fails;
// every public entry point turns it back into its Status.
struct CdxFault {
  Status status;
};

Status outOfMemory();

// Runs body, turning a CdxFault into the returned status. A template, so a
// cursor's step builds no function object.
template <class Body>
Status cdxGuard(Body&& body) {
  try {
    body();
  } catch (const CdxFault& f) {
    return f.status;
  } catch (const std::bad_alloc&) {
    return outOfMemory();
  }
  return Status::Ok();
}

// One key of a tag build, as the build's sort orders them: 16 of the key's
// bytes (big-endian, so they compare as the bytes do), the record, and
// where the key lies in the build's key block.
struct KeyRef {
  uint64_t p0, p1;
  uint32_t recno, index;
};

// (page offset, entry index) from the root down to a leaf.
struct PathStep {
  uint32_t page;
  size_t index;
};
using Path = std::vector<PathStep>;

// Byte order of n key bytes, eight at a time: searches run it at every step.
inline int compareKeyBytes(const char* a, const char* b, size_t n) {
  for (; n >= 8; a += 8, b += 8, n -= 8) {
    const uint64_t x = host::loadBe64(a), y = host::loadBe64(b);
    if (x != y) return x < y ? -1 : 1;
  }
  for (; n > 0; ++a, ++b, --n)
    if (*a != *b) return static_cast<uint8_t>(*a) < static_cast<uint8_t>(*b) ? -1 : 1;
  return 0;
}

// Tree order: by key bytes, then by record number. The record numbers are
// taken by reference so a search reads one only when the keys are equal.
inline bool entryLess(std::string_view ak, const uint32_t& ar, std::string_view bk, const uint32_t& br) {
  int c = compareKeyBytes(ak.data(), bk.data(), std::min(ak.size(), bk.size()));
  if (c == 0 && ak.size() != bk.size()) c = ak.size() < bk.size() ? -1 : 1;
  return c < 0 || (c == 0 && ar < br);
}

// Compares key with bound over the bound's length (at most the key's).
inline int prefixCompare(std::string_view key, std::string_view bound) {
  return compareKeyBytes(key.data(), bound.data(), std::min(bound.size(), key.size()));
}

// Descents stop here: deeper means a page cycle in a damaged file.
inline constexpr size_t kMaxTreeDepth = 32;

struct TagState;
// Moves a path to the first entry at or after its position; false at the end.
bool normalize(TagState& t, Path& p);

struct BagState {
  std::unique_ptr<File> file;
  std::string path;
  CdxBag::Mode mode = CdxBag::Mode::Exclusive;
  uint64_t fileEnd = 0;  // bytes, a multiple of the page size
  int writeLocks = 0;    // nesting of the exclusive index lock
  int readLocks = 0;     // nesting of the shared index lock
  // Shared use: moves whenever the index lock is taken or released (or a
  // change fails), so state read from the file under the lock is known
  // current while the epoch it was read in lasts.
  uint64_t lockEpoch = 1;
  uint64_t checkedEpoch = 0;  // the size and free list were read in this epoch
  uint32_t freeList = 0;
  bool freeListDirty = false;  // the head awaits writing (exclusive use)
  // Exclusive use: the next page of each page this opener freed, so taking
  // one back reads nothing.
  std::unordered_map<uint32_t, uint32_t> freedNext;
  std::unique_ptr<TagState> directory;
  std::vector<std::unique_ptr<TagState>> tags;     // creation order
  std::vector<std::unique_ptr<TagState>> retired;  // deleted, kept for stale handles

  bool shared() const { return mode != CdxBag::Mode::Exclusive; }

  [[noreturn]] void corrupt(uint32_t page, const std::string& detail) const;
  [[noreturn]] void fail(Status s) const;
  void readAt(uint64_t off, void* buf, size_t n, uint32_t pageForError);
  // old: the bytes the file holds there now, when known (see File::overwrite).
  void writeAt(uint64_t off, const void* buf, size_t n, const void* old = nullptr);
  void refreshSize();
  void freshen();
  // Pages for tree nodes: the free list first, then the end of the file.
  uint32_t allocPage();
  uint32_t allocRun(uint32_t pages);  // contiguous, at the end of the file
  // `pages` pages, ascending: free ones first, the rest at the end.
  std::vector<uint32_t> allocPages(uint32_t pages);
  // Two adjacent pages for a tag header, past offset `above`: the free
  // list's first two when they qualify, else at the end.
  uint32_t allocPair(uint32_t above);
  void freePage(uint32_t off);
  // The page after off in the free list.
  uint32_t nextFree(uint32_t off);
  void readBagHeader(cdx::Header* h);
  void writeFreeList();
  void writeFreeListNow();

  // Shared-mode scope: takes the index lock (shared for reads, exclusive
  // for writes) unless held, then checks the tag's change counter.
  class Scope {
   public:
    // fresh: the file is being created; nothing in it to check yet.
    Scope(BagState& bag, TagState* tag, bool write, bool fresh = false);
    ~Scope();
    // Ends a write: in shared mode the dirty pages go out at once.
    void done();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    BagState& bag_;
    TagState* tag_;
    bool took_ = false;
    bool write_ = false;
    bool done_ = false;
  };

  void takeLock(bool write, bool wait);
  void releaseLock(bool write);

  void loadDirectory();
  void flushAll();
  TagState* findTag(std::string_view name);
};

// What a tag keeps per page of its bag, by page number: the decoded page
// when cached, whether it awaits writing, and the number of keys under it
// once counted. Two levels, so a lookup is two loads and only the stretches
// of the file the tag uses take memory.
class PageTable {
 public:
  static constexpr uint64_t kUncounted = ~uint64_t(0);
  struct Slot {
    std::shared_ptr<cdx::Node> node;
    // Shared use: the page's bytes as the file holds them (as read, or as
    // last written), so a change journals them without reading them back.
    std::unique_ptr<uint8_t[]> image;
    uint64_t count = kUncounted;
    bool dirty = false;
  };

  // Null when nothing is kept for the page.
  Slot* find(uint32_t off) {
    const uint32_t page = off / cdx::kPageSize;
    const uint32_t chunk = page >> kChunkBits;
    if (chunk >= chunks_.size() || !chunks_[chunk]) return nullptr;
    return &chunks_[chunk][page & kChunkMask];
  }
  // Made when missing.
  Slot& at(uint32_t off) {
    const uint32_t page = off / cdx::kPageSize;
    const uint32_t chunk = page >> kChunkBits;
    if (chunk >= chunks_.size()) chunks_.resize(chunk + 1);
    if (!chunks_[chunk]) chunks_[chunk] = std::make_unique<Slot[]>(kChunk);
    return chunks_[chunk][page & kChunkMask];
  }
  void clear() { chunks_.clear(); }

 private:
  static constexpr unsigned kChunkBits = 8;
  static constexpr uint32_t kChunk = 1u << kChunkBits, kChunkMask = kChunk - 1;
  std::vector<std::unique_ptr<Slot[]>> chunks_;
};

struct TagState {
  BagState* bag = nullptr;
  CdxTag handle;
  CdxTagInfo info;
  KeyType type = KeyType::Character;
  uint8_t pad = 0x20;
  uint32_t root = cdx::kNone;
  uint32_t counter = 0;
  bool dropped = false;
  uint64_t generation = 1;    // bumped whenever cached pages or positions may be stale
  uint64_t checkedEpoch = 0;  // the bag's lock epoch in which root and counter were read
  // Decoded pages. Changed pages stay here, dirty, until flush(): in shared
  // mode at the end of each change, in exclusive mode at flush(), unlock()
  // or close.
  PageTable pages;
  std::vector<uint32_t> dirty;  // pages marked dirty since the last flush, maybe repeated
  bool counterBumped = false;   // exclusive mode bumps the counter once per open

  uint16_t keyLength() const { return info.keyLength; }
  void dropCache();
  // Re-reads root and counter; drops cached pages when they moved.
  void validate();

  std::shared_ptr<const cdx::Node> node(uint32_t off, size_t depth);
  // The same page for a read that changes nothing while it holds it.
  const cdx::Node& peek(uint32_t off, size_t depth) {
    if (PageTable::Slot* s = pages.find(off); s && s->node && depth <= kMaxTreeDepth) return *s->node;
    return *node(off, depth);
  }
  // A cached page to change in place.
  cdx::Node& cached(uint32_t off);
  void put(const cdx::Node& n);
  void put(cdx::Node&& n);
  // The same for a leaf whose size the caller measured: it keeps it known.
  void put(cdx::Node&& n, const cdx::LeafSize& size);
  // A copy of `from` changed only in its links: it keeps what `from` knew of itself.
  void putRelinked(cdx::Node&& n, const cdx::Node& from);
  void putShared(std::shared_ptr<cdx::Node> n);
  void writeInPlace(cdx::Node& n);
  // A cached leaf's key bytes and largest record number, measured once and
  // then kept by the in-place changes.
  size_t knownKeyBytes(cdx::Node& leaf);
  uint32_t knownMaxRec(cdx::Node& leaf);
  // A leaf's size, from what it keeps known or else measured.
  cdx::LeafSize leafSize(const cdx::Node& leaf);
  void forget(uint32_t off);  // a freed page: out of every cache
  void uncount(uint32_t off) {
    if (PageTable::Slot* s = pages.find(off)) s->count = PageTable::kUncounted;
  }
  void flush();  // writes the dirty pages
  void setRoot(uint32_t off);
  void bumpCounter();

  // Searching: the first entry for which before() is false, with its rank.
  // A template: the test runs at every step of every search.
  template <class Before>
  Path lowerBound(const Before& before, uint64_t* rank) {
    Path p;
    lowerBound(before, rank, p);
    return p;
  }
  // The same into p, whose room is kept.
  template <class Before>
  void lowerBound(const Before& before, uint64_t* rank, Path& p) {
    p.clear();
    uint64_t r = 0;
    uint32_t off = root;
    for (size_t depth = 0;; ++depth) {
      const cdx::Node* n = &peek(off, depth);
      n->keys.prefetch();
      size_t lo = 0, hi = n->size();
      while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (before(n->keys[mid], n->recnos[mid]))
          lo = mid + 1;
        else
          hi = mid;
      }
      if (n->leaf()) {
        p.push_back({off, lo});
        if (rank) *rank = r + lo;
        return;
      }
      if (lo == n->size()) lo = n->size() - 1;  // past every entry: the end of the last child
      if (rank)
        for (size_t j = 0; j < lo; ++j) r += subtreeCount(n->children[j], depth + 1);
      p.push_back({off, lo});
      off = n->children[lo];
    }
  }
  uint64_t subtreeCount(uint32_t off, size_t depth);
  uint64_t total();
  uint64_t rankOf(const Path& p);
  // The path of the entry at a 0-based physical rank (rank < total()).
  Path pathAt(uint64_t rank);
  // Moves to the neighbouring entry; false at the ends. A path at an index
  // past a leaf's end is first normalised by next().
  bool stepNext(Path& p);
  bool stepPrev(Path& p);
  bool atEntry(const Path& p);
  const cdx::Node& leafOf(const Path& p);

  void insert(std::string_view key, uint32_t recno);
  bool remove(std::string_view key, uint32_t recno);
  // Bottom-up into new pages from the keys that `sorted` names, in its order
  // (sorted, without repeats).
  void build(const CdxKeys& keys, const KeyRef* sorted, size_t count);
  void freeTree();
  std::string check();
  void collect(std::vector<CdxEntry>* out);

 private:
  // The path of the insert or delete under way: one vector serves them all.
  Path changePath_;
  // size: n's, when n is a leaf the caller measured; a page that fits keeps it known.
  void rewrite(Path& path, size_t level, cdx::Node n, const cdx::LeafSize* size = nullptr);
  void removeNode(Path& path, size_t level);
  void shrunk(Path& path, size_t level, cdx::Node n, const cdx::LeafSize* size = nullptr);  // size: as for rewrite()
  void mergeSiblings(Path& path, size_t level, cdx::Node& parent, size_t i, const cdx::Node& left,
                     const cdx::Node& right, const cdx::LeafSize* size);
};

}  // namespace dbf::detail
