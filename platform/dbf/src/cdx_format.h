// Byte layout of compound index bags (.cdx) and the codec of their pages.
//
// A bag is a sequence of 512-byte pages addressed by file offset. Offsets are
// always multiples of 512; "none" is stored as 0xFFFFFFFF (0 is also read as
// none in header free-list fields: offset 0 is the bag header itself).
//
// Byte order: header fields and node header fields are little-endian; the
// record number and child offset of interior entries are big-endian; keys are
// byte strings compared by byte value (numeric keys are encoded so that this
// order is the numeric order).
//
// TAG HEADER (1024 bytes: 512 of fields, 512 of expression pool). The bag
// header at offset 0 has the same layout: its tree is the tag directory.
//   OFFSET SIZE DESCRIPTION
//   0      4    root page offset (LE)
//   4      4    free page list head (LE); used in the bag header only, 0 or
//               0xFFFFFFFF = empty. A free page holds the next free page's
//               offset in its bytes 0-3 (LE), 0 = end.
//   8      4    change counter (LE), bumped by every write to the tree
//   12     2    key length (LE); 10 in the bag header
//   14     1    options: 0x01 unique, 0x08 has FOR condition, 0x20 compact,
//               0x40 compound, 0x80 bag header (directory); tags 0x60|flags,
//               the bag header 0xE0
//   15     1    signature, 1
//   16     2    header length, 1024 (LE)
//   18     2    page length, 512 (LE)
//   20     482  reserved, zero
//   502    2    descending: 0 ascending, 1 descending (LE)
//   504    2    position of the FOR expression in the pool (LE)
//   506    2    length of the FOR expression with its NUL (LE), 1 when none
//   508    2    position of the key expression in the pool (LE)
//   510    2    length of the key expression with its NUL (LE)
//   512    512  expression pool: NUL-terminated texts
//
// NODE HEADER (every tree page)
//   0      2    attributes (LE): bit 0 root, bit 1 leaf; 0 interior,
//               1 root interior, 2 leaf, 3 root leaf
//   2      2    number of entries (LE)
//   4      4    left sibling offset (LE), 0xFFFFFFFF none
//   8      4    right sibling offset (LE), 0xFFFFFFFF none
//
// INTERIOR NODE
//   12     n*(K+8) entries, K = key length, at most (500 / (K+8)) of them:
//               K    the last (largest) key of the child's subtree, full,
//                    pad bytes included
//               4    that entry's record number (BE)
//               4    child page offset (BE)
//
// LEAF NODE (compressed keys)
//   12     2    free bytes in the page (LE): 488 - entries - key bytes
//   14     4    record number mask (LE)
//   18     1    duplicate count mask
//   19     1    trailing count mask
//   20     1    record number bits (R)
//   21     1    duplicate count bits (D)
//   22     1    trailing count bits (T)
//   23     1    bytes per entry (B), R + D + T <= 8 * B
//   24     n*B  entries, each a B-byte little-endian integer: record number in
//               bits 0..R-1, duplicate count in the next D bits, trailing
//               count in the next T bits
//   ...         free space
//   512-x  x    key bytes, packed from the page end backwards: entry i stores
//               key[dup .. K - trail) just below entry i-1's bytes
//   The duplicate count is how many leading bytes entry i shares with entry
//   i-1 (0 for the first entry of a page); the trailing count is how many pad
//   bytes (blank for character keys, 0x00 for numeric, date and logical keys)
//   end the key; dup + trail <= K.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/cdx.h"

namespace dbf::detail::cdx {

inline constexpr uint32_t kPageSize = 512;
inline constexpr uint32_t kHeaderSize = 1024;
inline constexpr uint32_t kNone = 0xFFFFFFFFu;
inline constexpr uint32_t kNodeHeader = 12;
inline constexpr uint32_t kLeafHeader = 24;
inline constexpr uint32_t kLeafSpace = kPageSize - kLeafHeader;  // 488
// Writers keep one byte of a leaf free: readers that load the last 3-byte entry
// as a 4-byte word then find a zero there instead of key bytes.
inline constexpr uint32_t kLeafFill = kLeafSpace - 1;
// A leaf holding fewer bytes than this joins a sibling when both fit.
inline constexpr uint32_t kLeafLow = kLeafSpace / 4;
inline constexpr uint32_t kInteriorSpace = kPageSize - kNodeHeader;  // 500
inline constexpr uint16_t kMaxKeyLength = 240;
inline constexpr uint16_t kTagNameLength = 10;

inline constexpr uint8_t kOptUnique = 0x01;
inline constexpr uint8_t kOptFor = 0x08;
inline constexpr uint8_t kOptCompact = 0x20;
inline constexpr uint8_t kOptCompound = 0x40;
inline constexpr uint8_t kOptBag = 0x80;

inline constexpr uint16_t kAttrRoot = 1;
inline constexpr uint16_t kAttrLeaf = 2;

// Offsets of the header fields.
namespace hdr {
inline constexpr size_t kRoot = 0, kFree = 4, kCounter = 8, kKeyLength = 12, kOptions = 14, kSignature = 15,
                        kHeaderLen = 16, kPageLen = 18, kDescending = 502, kForPos = 504, kForLen = 506, kKeyPos = 508,
                        kKeyLen = 510, kPool = 512;
}

struct Header {
  uint32_t root = kNone;
  uint32_t freeList = 0;
  uint32_t counter = 0;
  uint16_t keyLength = 0;
  uint8_t options = 0;
  bool descending = false;
  std::string keyExpr;
  std::string forExpr;
};

// Parses a 1024-byte header; false with *why when it is not one.
bool parseHeader(const uint8_t* buf, Header* out, std::string* why);
void buildHeader(const Header& h, uint8_t* buf);  // buf: 1024 bytes

// The keys of one decoded page side by side, each `width` bytes, so a search
// reads them from one block and a copy of the page is a few allocations.
// An empty block without a width takes the width of the first keys put in.
class KeyBlock {
 public:
  KeyBlock() = default;
  explicit KeyBlock(uint16_t width) : width_(width) {}

  uint16_t width() const { return width_; }
  size_t size() const { return width_ ? bytes_.size() / width_ : 0; }
  bool empty() const { return bytes_.empty(); }
  const char* at(size_t i) const { return bytes_.data() + i * width_; }
  // Asks for the block's first bytes to come into the cache at once, so a
  // search that follows does not wait on each line in turn.
  void prefetch(size_t limit = 2048) const {
    const size_t n = std::min(bytes_.size(), limit);
    for (size_t b = 0; b < n; b += 64) __builtin_prefetch(bytes_.data() + b);
  }
  std::string_view operator[](size_t i) const { return {at(i), width_}; }
  std::string_view front() const { return (*this)[0]; }
  std::string_view back() const { return (*this)[size() - 1]; }

  void reserve(size_t n) { bytes_.reserve(n * width_); }
  void set(size_t i, std::string_view k) {
    assert(k.size() == width_);
    std::memcpy(bytes_.data() + i * width_, k.data(), width_);
  }
  void insert(size_t i, std::string_view k) {
    if (inside(k)) return insert(i, std::string(k));
    adopt(k.size());
    bytes_.insert(bytes_.begin() + long(i * width_), k.begin(), k.end());
  }
  void push_back(std::string_view k) { insert(size(), k); }
  void erase(size_t i) { bytes_.erase(bytes_.begin() + long(i * width_), bytes_.begin() + long((i + 1) * width_)); }
  void pop_back() { bytes_.resize(bytes_.size() - width_); }
  void resize(size_t n) { bytes_.resize(n * width_); }  // shrinking only
  // Keys [first, last) of another block, after these.
  void append(const KeyBlock& from, size_t first, size_t last) {
    if (first >= last) return;
    adopt(from.width_);
    bytes_.insert(bytes_.end(), from.bytes_.begin() + long(first * width_), from.bytes_.begin() + long(last * width_));
  }
  void clear() { bytes_.clear(); }

 private:
  bool inside(std::string_view k) const {
    std::less_equal<const char*> le;
    return !bytes_.empty() && le(bytes_.data(), k.data()) && le(k.data(), bytes_.data() + bytes_.size() - 1);
  }
  void adopt(size_t width) {
    if (bytes_.empty() && width_ == 0) width_ = static_cast<uint16_t>(width);
    assert(width == width_);
  }
  std::vector<char> bytes_;
  uint16_t width_ = 0;
};

// A decoded tree page. keys[i] is the full key (pad bytes restored).
struct Node {
  uint32_t offset = kNone;
  uint16_t attr = 0;
  uint32_t left = kNone;
  uint32_t right = kNone;
  KeyBlock keys;
  std::vector<uint32_t> recnos;
  std::vector<uint32_t> children;  // interior nodes only
  // What the in-place changes of a cached leaf keep known, so they need not
  // measure the whole leaf each time: its compressed key bytes and its
  // largest record number (at least 1, as the entry layout takes it). A copy
  // starts without them: a node changed anywhere else is measured afresh.
  struct Known {
    static constexpr size_t kUnknown = size_t(-1);
    size_t keyBytes = kUnknown;
    uint32_t maxRec = 0;  // 0: unknown
    Known() = default;
    Known(const Known&) {}
    Known& operator=(const Known&) {
      keyBytes = kUnknown;
      maxRec = 0;
      return *this;
    }
  } known;

  bool leaf() const { return (attr & kAttrLeaf) != 0; }
  bool root() const { return (attr & kAttrRoot) != 0; }
  size_t size() const { return keys.size(); }
};

// Both run on every entry of a leaf whenever its size is checked or a tag
// is built: they compare eight bytes at a time.
inline uint64_t load64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// The pad bytes a key ends with.
inline unsigned trailingPad(const char* key, size_t size, uint8_t pad) {
  size_t n = size;
  const uint64_t padWord = 0x0101010101010101ull * pad;
  while (n >= 8 && load64(key + n - 8) == padWord) n -= 8;
  if (n == 0 || static_cast<uint8_t>(key[n - 1]) != pad) return static_cast<unsigned>(size - n);
  if constexpr (std::endian::native == std::endian::little) {
    if (size >= 8) {
      // A word of the key ending at or past n, all pad from n on: its last
      // byte other than pad (its highest) ends the run.
      const size_t at = n >= 8 ? n - 8 : 0;
      const uint64_t x = load64(key + at) ^ padWord;
      if (x == 0) return static_cast<unsigned>(size);
      return static_cast<unsigned>(size - at - 8 + unsigned(std::countl_zero(x)) / 8);
    }
  }
  while (n > 0 && static_cast<uint8_t>(key[n - 1]) == pad) --n;
  return static_cast<unsigned>(size - n);
}

// The bytes two keys share at their start, at most limit.
inline unsigned sharedPrefix(const char* a, const char* b, unsigned limit) {
  unsigned n = 0;
  if constexpr (std::endian::native == std::endian::little) {
    while (n + 8 <= limit) {
      uint64_t x = load64(a + n) ^ load64(b + n);
      if (x != 0) return n + unsigned(std::countr_zero(x)) / 8;
      n += 8;
    }
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

// One key's share of the key bytes after `prev` (null for a leaf's first).
// Both keys are keyLength bytes. Inline: every in-place change runs it.
inline unsigned storedKeyBytes(const char* prev, const char* key, uint16_t keyLength, uint8_t pad) {
  const unsigned trail = trailingPad(key, keyLength, pad);
  const unsigned dup = prev ? sharedPrefix(prev, key, keyLength - trail) : 0;
  return keyLength - dup - trail;
}

// Decodes one page; false with *why naming the broken field.
bool decodeNode(const uint8_t* page, uint16_t keyLength, uint8_t pad, Node* out, std::string* why);

// Bytes a leaf holding these entries needs (entry area and key bytes), or
// more than kLeafSpace when they do not fit.
size_t leafBytes(const Node& n, uint16_t keyLength, uint8_t pad);
// The two parts of that: the entry area, and the key bytes compression keeps.
size_t leafEntryBytes(const Node& n, uint16_t keyLength);
size_t leafKeyBytes(const Node& n, uint16_t keyLength, uint8_t pad);
bool leafFits(const Node& n, uint16_t keyLength, uint8_t pad);
inline size_t interiorCapacity(uint16_t keyLength) { return kInteriorSpace / (keyLength + 8u); }

// Encodes a node into a 512-byte page. The node must fit.
void encodeNode(const Node& n, uint16_t keyLength, uint8_t pad, uint8_t* page);
// A leaf's entry layout for its largest record number: bits of the record
// number and of each count, and bytes per entry.
struct LeafLayout {
  unsigned recBits, cntBits, entryBytes;
};
LeafLayout leafLayout(uint32_t maxRec, uint16_t keyLength);
// The largest record number of a leaf's entries but entry `skip`, at least 1.
uint32_t leafMaxRec(const Node& n, size_t skip = size_t(-1));
// What a leaf's size depends on besides its entry count.
struct LeafSize {
  size_t keyBytes;
  uint32_t maxRec;
  // Entry area and key bytes, as leafBytes() gives them.
  size_t bytes(size_t count, uint16_t keyLength) const {
    return keyBytes + count * leafLayout(maxRec, keyLength).entryBytes;
  }
  bool fits(size_t count, uint16_t keyLength) const { return bytes(count, keyLength) <= kLeafFill; }
  bool underfull(size_t count, uint16_t keyLength) const { return bytes(count, keyLength) < kLeafLow; }
};
// A key's compression in a leaf.
struct KeyShare {
  uint16_t dup;    // bytes in common with the key before (0 for a leaf's first)
  uint16_t trail;  // trailing pad bytes
};
// The rest of a leaf whose node header is written and whose key bytes lie
// from keyEnd to the page's end: entry layout, the count entries, free count.
// maxRec is the largest of recnos (at least 1).
void writeLeafEntries(uint8_t* page, const uint32_t* recnos, const KeyShare* shares, size_t count, uint32_t maxRec,
                      uint16_t keyLength, size_t keyEnd);

inline uint8_t padByte(KeyType t) { return t == KeyType::Character ? 0x20 : 0x00; }

}  // namespace dbf::detail::cdx
