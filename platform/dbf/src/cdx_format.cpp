// Codec of compound index pages and keys; the layout is in cdx_format.h.
#include "cdx_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>

#include "host/bytes.h"

namespace dbf {

// Truncates text longer than length and pads shorter text with blanks, so every key has exactly
// length bytes; "AB" at length 4 gives "AB  ".
std::string encodeCharKey(std::string_view text, size_t length) {
  std::string k(text.substr(0, std::min(text.size(), length)));
  k.resize(length, ' ');
  return k;
}

// IEEE doubles compare as their big-endian bytes once positives get the sign
// bit set and negatives have every bit inverted.
void encodeNumericKeyInto(double value, char* out) {
  // +0 and -0 compare equal but have different bits, so without this -0 would encode below +0 as a
  // separate key.
  if (value == 0) value = 0;  // -0 sorts with 0
  uint64_t bits = std::bit_cast<uint64_t>(value);
  // Example: 1.0 is 0x3FF0000000000000 and becomes 0xBFF0000000000000; -1.0 is 0xBFF0000000000000
  // and becomes 0x400FFFFFFFFFFFFF, which sorts below it byte by byte.
  bits = (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
  host::storeBe64(out, bits);
}

std::string encodeNumericKey(double value) {
  std::string k(8, '\0');
  encodeNumericKeyInto(value, k.data());
  return k;
}

// Key too short to hold 8 bytes decodes as 0.
double decodeNumericKey(std::string_view key) {
  if (key.size() < 8) return 0;
  uint64_t bits = host::loadBe64(key.data());
  // Undoes the encoding: a set top bit marks a value that was positive, so only that bit is
  // cleared; otherwise every bit was inverted and is inverted back.
  bits = (bits >> 63) ? bits & ~(uint64_t(1) << 63) : ~bits;
  return std::bit_cast<double>(bits);
}

// Dates share the numeric encoding, so byte order is day order.
std::string encodeDateKey(int32_t julianDay) { return encodeNumericKey(double(julianDay)); }

int32_t decodeDateKey(std::string_view key) {
  double d = decodeNumericKey(key);
  // Written as a negated range test so NaN fails too; out-of-range values decode as 0, like a
  // short key.
  if (!(d >= -2147483648.0 && d <= 2147483647.0)) return 0;
  return static_cast<int32_t>(d);
}

std::string encodeLogicalKey(bool value) { return value ? "T" : "F"; }

}  // namespace dbf

namespace dbf::detail::cdx {
namespace {

// Returns the text at pos up to the first NUL or len bytes, whichever comes first; the pool is
// taken as 512 bytes.
std::string cstringAt(const uint8_t* pool, size_t pos, size_t len) {
  // Both bounds come from the file: clamp them to the pool.
  if (pos >= 512) return {};
  len = std::min<size_t>(len, 512 - pos);
  const char* p = reinterpret_cast<const char*>(pool + pos);
  size_t n = 0;
  while (n < len && p[n] != '\0') ++n;
  return std::string(p, n);
}

unsigned bitWidth(uint32_t v) { return static_cast<unsigned>(std::bit_width(v)); }

// Count bits for duplicate and trailing counts: enough for the key length.
unsigned countBits(uint16_t keyLength) { return bitWidth(keyLength); }

}  // namespace

// Count fields get enough bits to hold keyLength, and entries grow from 3 bytes until the record
// bits left cover maxRec. Example: keyLength 10 and maxRec 1000 give 4 count bits, need 10, and 3
// bytes leave 16 record bits, so {16, 4, 3}.
LeafLayout leafLayout(uint32_t maxRec, uint16_t keyLength) {
  unsigned cnt = countBits(keyLength);
  unsigned need = bitWidth(maxRec);
  unsigned bytes = 3;
  while (bytes * 8 - 2 * cnt < need) ++bytes;
  return {bytes * 8 - 2 * cnt, cnt, bytes};
}

// The entry at skip is left out; the default size_t(-1) matches no index. The result starts at 1,
// so an empty leaf still gets a layout.
uint32_t leafMaxRec(const Node& n, size_t skip) {
  uint32_t maxRec = 1;
  for (size_t i = 0; i < n.recnos.size(); ++i)
    if (i != skip) maxRec = std::max(maxRec, n.recnos[i]);
  return maxRec;
}

namespace {

LeafLayout leafLayout(const Node& n, uint16_t keyLength) { return cdx::leafLayout(leafMaxRec(n), keyLength); }

// Entries of a page come in tree order (key bytes, then record number) and
// name a record: 0 is never one.
bool entriesInOrder(const Node& n, std::string* why) {
  // why must be non-null, since it is written on failure. Equal keys are allowed only with rising
  // record numbers.
  const size_t kl = n.keys.width();
  for (size_t i = 0; i < n.size(); ++i) {
    if (n.recnos[i] == 0) {
      *why = "entry " + std::to_string(i) + " names record 0";
      return false;
    }
    if (i == 0) continue;
    const int c = std::memcmp(n.keys.at(i - 1), n.keys.at(i), kl);
    if (c > 0 || (c == 0 && n.recnos[i - 1] >= n.recnos[i])) {
      *why = "entries " + std::to_string(i - 1) + " and " + std::to_string(i) + " out of order";
      return false;
    }
  }
  return true;
}

}  // namespace

// buf must hold a full 1024-byte header. Only key length and root are validated; the expressions
// are read through cstringAt, so bad pool positions yield short or empty text rather than a
// failure.
bool parseHeader(const uint8_t* buf, Header* out, std::string* why) {
  Header h;
  h.root = host::loadLe32(buf + hdr::kRoot);
  h.freeList = host::loadLe32(buf + hdr::kFree);
  h.counter = host::loadLe32(buf + hdr::kCounter);
  h.keyLength = host::loadLe16(buf + hdr::kKeyLength);
  h.options = buf[hdr::kOptions];
  h.descending = host::loadLe16(buf + hdr::kDescending) != 0;
  if (h.keyLength == 0 || h.keyLength > kMaxKeyLength) {
    *why = "key length " + std::to_string(h.keyLength) + " out of range";
    return false;
  }
  if (h.root == kNone || h.root == 0 || h.root % kPageSize != 0) {
    *why = "root page offset " + std::to_string(h.root) + " invalid";
    return false;
  }
  const uint8_t* pool = buf + hdr::kPool;
  h.keyExpr = cstringAt(pool, host::loadLe16(buf + hdr::kKeyPos), host::loadLe16(buf + hdr::kKeyLen));
  // The FOR expression is read only when its option bit is set; otherwise forExpr stays empty.
  if (h.options & kOptFor)
    h.forExpr = cstringAt(pool, host::loadLe16(buf + hdr::kForPos), host::loadLe16(buf + hdr::kForLen));
  *out = std::move(h);
  return true;
}

// The memset leaves the reserved area and the NUL after each expression zero.
void buildHeader(const Header& h, uint8_t* buf) {
  std::memset(buf, 0, kHeaderSize);
  host::storeLe32(buf + hdr::kRoot, h.root);
  host::storeLe32(buf + hdr::kFree, h.freeList);
  host::storeLe32(buf + hdr::kCounter, h.counter);
  host::storeLe16(buf + hdr::kKeyLength, h.keyLength);
  buf[hdr::kOptions] = h.options;
  buf[hdr::kSignature] = 1;
  host::storeLe16(buf + hdr::kHeaderLen, kHeaderSize);
  host::storeLe16(buf + hdr::kPageLen, kPageSize);
  host::storeLe16(buf + hdr::kDescending, h.descending ? 1 : 0);
  // Key expression first, the FOR expression after it; each keeps its NUL.
  size_t keyLen = std::min<size_t>(h.keyExpr.size(), 255);
  // Capping the FOR text at 510 - keyLen keeps both texts and both NULs within the 512-byte pool:
  // the FOR NUL lands at keyLen + 1 + forLen, at most 511.
  size_t forLen = std::min<size_t>(h.forExpr.size(), 510 - keyLen);
  uint8_t* pool = buf + hdr::kPool;
  std::memcpy(pool, h.keyExpr.data(), keyLen);
  std::memcpy(pool + keyLen + 1, h.forExpr.data(), forLen);
  host::storeLe16(buf + hdr::kKeyPos, 0);
  host::storeLe16(buf + hdr::kKeyLen, static_cast<uint16_t>(keyLen + 1));
  host::storeLe16(buf + hdr::kForPos, static_cast<uint16_t>(keyLen + 1));
  // An empty FOR expression is stored with length 1, its NUL alone.
  host::storeLe16(buf + hdr::kForLen, static_cast<uint16_t>(forLen + 1));
}

// Rejects any page whose fields disagree, so later walks can index keys, recnos and children by
// entry count without checks.
bool decodeNode(const uint8_t* page, uint16_t keyLength, uint8_t pad, Node* out, std::string* why) {
  Node n;
  n.attr = host::loadLe16(page);
  unsigned count = host::loadLe16(page + 2);
  n.left = host::loadLe32(page + 4);
  n.right = host::loadLe32(page + 8);
  if (n.attr > 3) {
    *why = "node attributes " + std::to_string(n.attr) + " invalid";
    return false;
  }
  const size_t kl = keyLength;
  n.keys = KeyBlock(keyLength);
  n.keys.reserve(count);
  n.recnos.reserve(count);
  if (!n.leaf()) {
    // Example: keyLength 10 gives a capacity of 500 / 18 = 27 entries.
    if (count == 0 || count > interiorCapacity(keyLength)) {
      *why = "interior node with " + std::to_string(count) + " entries";
      return false;
    }
    n.children.reserve(count);
    const uint8_t* e = page + kNodeHeader;
    for (unsigned i = 0; i < count; ++i, e += kl + 8) {
      n.keys.push_back({reinterpret_cast<const char*>(e), kl});
      n.recnos.push_back(host::loadBe32(e + kl));
      n.children.push_back(host::loadBe32(e + kl + 4));
    }
    if (!entriesInOrder(n, why)) return false;
    *out = std::move(n);
    return true;
  }
  if (count == 0) {  // an empty leaf's layout bytes are never read
    *out = std::move(n);
    return true;
  }
  unsigned recBits = page[20], dupBits = page[21], trailBits = page[22], bytes = page[23];
  // Bounds each field before any shift or read: at most 32 record bits and 16 bits per count, and
  // the entries must fit in the 488-byte leaf space.
  if (bytes == 0 || bytes > 8 || recBits > 32 || dupBits > 16 || trailBits > 16 ||
      recBits + dupBits + trailBits > bytes * 8 || count * bytes > kLeafSpace) {
    *why = "leaf layout invalid (" + std::to_string(count) + " entries of " + std::to_string(bytes) + " bytes)";
    return false;
  }
  const uint64_t recMask = recBits >= 64 ? ~uint64_t(0) : (uint64_t(1) << recBits) - 1;
  const uint64_t dupMask = (uint64_t(1) << dupBits) - 1;
  const uint64_t trailMask = (uint64_t(1) << trailBits) - 1;
  size_t keyEnd = kPageSize;
  const size_t entryEnd = kLeafHeader + size_t(count) * bytes;
  std::string key(kl, '\0');  // the previous key, then this one
  for (unsigned i = 0; i < count; ++i) {
    uint64_t v = 0;
    const uint8_t* e = page + kLeafHeader + size_t(i) * bytes;
    // Entries are little-endian integers of bytes width, assembled byte by byte.
    for (unsigned b = 0; b < bytes; ++b) v |= uint64_t(e[b]) << (8 * b);
    uint32_t recno = static_cast<uint32_t>(v & recMask);
    size_t dup = (v >> recBits) & dupMask;
    size_t trail = (v >> (recBits + dupBits)) & trailMask;
    // The first entry has no key before it to share bytes with.
    if (dup + trail > kl || (i == 0 && dup != 0)) {
      *why = "leaf entry " + std::to_string(i) + " has duplicate " + std::to_string(dup) + " and trailing " +
             std::to_string(trail) + " bytes";
      return false;
    }
    size_t stored = kl - dup - trail;
    // Checking before subtracting stops keyEnd from dropping into the entry area, where key bytes
    // would be read from entry bytes.
    if (keyEnd < entryEnd + stored) {
      *why = "leaf key bytes overlap the entries at entry " + std::to_string(i);
      return false;
    }
    keyEnd -= stored;
    // key still holds the previous key, so its first dup bytes are already right. Example: prev
    // "APPLE     " and dup 2, trail 3 copy the 5 stored bytes "RICOT" and then 3 pads, giving
    // "APRICOT   ".
    std::memcpy(key.data() + dup, page + keyEnd, stored);
    std::memset(key.data() + dup + stored, pad, trail);
    n.keys.push_back(key);
    n.recnos.push_back(recno);
  }
  // The page's own free count must match what its entries and key bytes
  // leave: a changed count or key byte shows here before it is walked.
  const size_t freeBytes = host::loadLe16(page + 12);
  if (freeBytes != keyEnd - entryEnd) {
    *why = "leaf free space " + std::to_string(freeBytes) + " disagrees with its " + std::to_string(count) +
           " entries (" + std::to_string(keyEnd - entryEnd) + " left)";
    return false;
  }
  if (!entriesInOrder(n, why)) return false;
  *out = std::move(n);
  return true;
}

// Every entry uses the width that the leaf's largest record number requires.
size_t leafEntryBytes(const Node& n, uint16_t keyLength) { return n.size() * leafLayout(n, keyLength).entryBytes; }

// Uses the same storedKeyBytes rule as encodeNode, so the total equals the key bytes encodeNode
// writes.
size_t leafKeyBytes(const Node& n, uint16_t keyLength, uint8_t pad) {
  size_t total = 0;
  for (size_t i = 0; i < n.size(); ++i)
    total += storedKeyBytes(i == 0 ? nullptr : n.keys.at(i - 1), n.keys.at(i), keyLength, pad);
  return total;
}

size_t leafBytes(const Node& n, uint16_t keyLength, uint8_t pad) {
  return leafEntryBytes(n, keyLength) + leafKeyBytes(n, keyLength, pad);
}

// Compares against kLeafFill (487), not the full 488, keeping the one spare byte.
bool leafFits(const Node& n, uint16_t keyLength, uint8_t pad) { return leafBytes(n, keyLength, pad) <= kLeafFill; }

void encodeNode(const Node& n, uint16_t keyLength, uint8_t pad, uint8_t* page) {
  // Zeroing the page first leaves the free area and unused bytes zero.
  std::memset(page, 0, kPageSize);
  host::storeLe16(page, n.attr);
  host::storeLe16(page + 2, static_cast<uint16_t>(n.size()));
  host::storeLe32(page + 4, n.left);
  host::storeLe32(page + 8, n.right);
  const size_t kl = keyLength;
  if (!n.leaf()) {
    uint8_t* e = page + kNodeHeader;
    for (size_t i = 0; i < n.size(); ++i, e += kl + 8) {
      std::memcpy(e, n.keys.at(i), kl);
      host::storeBe32(e + kl, n.recnos[i]);
      host::storeBe32(e + kl + 4, n.children[i]);
    }
    return;
  }
  // Key bytes from the page's end, each without what it shares with the
  // key before and without its trailing pad.
  // Entries take at least 3 bytes each.
  std::array<KeyShare, kLeafSpace / 3> shares;
  const size_t count = n.size();
  // shares holds 162 entries (488 / 3), the most 3-byte entries that fit; a node that passes
  // leafFits never exceeds it.
  assert(count <= shares.size());
  uint32_t maxRec = 1;
  size_t keyEnd = kPageSize;
  const char* prev = nullptr;
  for (size_t i = 0; i < count; ++i) {
    const char* k = n.keys.at(i);
    const unsigned trail = trailingPad(k, kl, pad);
    // Trailing pad is measured first, and the shared prefix is capped at keyLength - trail, so dup
    // + trail never exceeds the key length.
    const unsigned dup = i == 0 ? 0 : sharedPrefix(prev, k, keyLength - trail);
    const size_t stored = kl - dup - trail;
    keyEnd -= stored;
    std::memcpy(page + keyEnd, k + dup, stored);
    shares[i] = {uint16_t(dup), uint16_t(trail)};
    // maxRec starts at 1, so the layout always has at least one record bit.
    maxRec = std::max(maxRec, n.recnos[i]);
    prev = k;
  }
  writeLeafEntries(page, n.recnos.data(), shares.data(), count, maxRec, keyLength, keyEnd);
}

void writeLeafEntries(uint8_t* page, const uint32_t* recnos, const KeyShare* shares, size_t count, uint32_t maxRec,
                      uint16_t keyLength, size_t keyEnd) {
  const LeafLayout lay = leafLayout(maxRec, keyLength);
  // A 32-bit shift of 1u is undefined, so a full 32-bit record field stores an all-ones mask
  // directly.
  host::storeLe32(page + 14, lay.recBits >= 32 ? 0xFFFFFFFFu : (1u << lay.recBits) - 1);
  // Both count fields use cntBits, so both masks are the same.
  page[18] = static_cast<uint8_t>((1u << lay.cntBits) - 1);
  page[19] = static_cast<uint8_t>((1u << lay.cntBits) - 1);
  page[20] = static_cast<uint8_t>(lay.recBits);
  page[21] = static_cast<uint8_t>(lay.cntBits);
  page[22] = static_cast<uint8_t>(lay.cntBits);
  page[23] = static_cast<uint8_t>(lay.entryBytes);
  uint8_t* e = page + kLeafHeader;
  for (size_t i = 0; i < count; ++i, e += lay.entryBytes) {
    const uint64_t v = uint64_t(recnos[i]) | (uint64_t(shares[i].dup) << lay.recBits) |
                       (uint64_t(shares[i].trail) << (lay.recBits + lay.cntBits));
    for (unsigned b = 0; b < lay.entryBytes; ++b) e[b] = static_cast<uint8_t>(v >> (8 * b));
  }
  // The free count is what lies between the end of the entries and the lowest key byte; decodeNode
  // checks it against the same difference.
  host::storeLe16(page + 12, static_cast<uint16_t>(keyEnd - (kLeafHeader + count * lay.entryBytes)));
}

}  // namespace dbf::detail::cdx
