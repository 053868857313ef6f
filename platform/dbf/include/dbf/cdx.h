// Compound index bags (.cdx): a directory of named tags, each a B+tree of
// (key, record number) entries in 512-byte pages.
//
// The byte layout is described in src/cdx_format.h, the tree rules and their
// numbered invariants in src/cdx_tree.cpp.
//
// Keys are raw byte strings of exactly the tag's key length, collated by byte
// value; the encode* functions below turn values into them. The file does not
// record a tag's key type (a reader learns it by evaluating the key
// expression), so the caller states it: it decides which pad byte the leaf
// compression trims (blank for character keys, zero for the others).
//
// A descending tag stores its keys ascending and is read backwards: cursors,
// seeks and counts work in the logical (read) order, so on a descending tag
// equal keys come in descending record order.
//
// Sharing between processes (Mode::Shared; ReadOnly behaves the same):
//   - every change happens under the index lock, an exclusive OFD lock on byte
//     0x7FFFFFFE of the .cdx; lock() / unlock() nest, and each write call
//     takes the lock itself when the caller holds none;
//   - changed pages are written before the lock is released; each change
//     bumps the change counter in the tag's header (bytes 8-11; the bag
//     header's counter for the tag directory);
//   - each public call first reads that counter and drops every cached page
//     of the tag when it moved, so nothing read before another process's write
//     is trusted after it; reload() does the same for the list of tags;
//   - reads hold a shared lock on the same byte for the length of the call, so
//     a reader never sees a half-written split.
// In Mode::Exclusive pages are cached and changes kept in memory until
// flush() or close.
//
// Unique tags keep one entry per key value: insert() keeps the entry with the
// lowest record number. When remove() takes away the entry that stood for a
// value (`vacated` set), the caller inserts the key of every other live record
// with that value (or only the lowest one) so the next candidate takes its
// place.
//
// Errors: a damaged file gives Errc::corrupt naming the file and the page; a
// failed read or write the File's status. No call crashes, loops or touches
// memory outside its buffers on any input.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/big_alloc.h"
#include "dbf/env.h"
#include "dbf/status.h"

namespace dbf {

enum class KeyType : char { Character = 'C', Numeric = 'N', Date = 'D', Logical = 'L' };

// --- key encoding -----------------------------------------------------------
// Character keys: the text cut or padded with blanks to length.
std::string encodeCharKey(std::string_view text, size_t length);
// Numeric keys: 8 bytes whose byte order is the order of the values.
std::string encodeNumericKey(double value);
void encodeNumericKeyInto(double value, char* out);  // the same 8 bytes into out
double decodeNumericKey(std::string_view key);
// Date keys: the Julian day number as a numeric key; 0 is the empty date.
std::string encodeDateKey(int32_t julianDay);
int32_t decodeDateKey(std::string_view key);
// Logical keys: "T" or "F".
std::string encodeLogicalKey(bool value);
// Length of the keys of a type (character keys: the expression's width).
inline size_t keyLengthOf(KeyType t, size_t charWidth) {
  return t == KeyType::Character ? charWidth : t == KeyType::Logical ? 1 : 8;
}

// --- tags -------------------------------------------------------------------
struct CdxTagDefinition {
  std::string name;     // up to 10 characters, stored upper case
  std::string keyExpr;  // stored as text, evaluated by the caller
  std::string forExpr;  // empty when the tag has no condition
  KeyType type = KeyType::Character;
  uint16_t keyLength = 0;  // 1..240
  bool unique = false;
  bool descending = false;
};

struct CdxTagInfo {
  std::string name;
  std::string keyExpr;
  std::string forExpr;
  uint16_t keyLength = 0;
  bool unique = false;
  bool descending = false;
  uint32_t headerOffset = 0;  // file offset of the tag header; creation order
};

struct CdxEntry {
  std::string key;  // exactly the tag's key length
  uint32_t recno = 0;
  bool operator==(const CdxEntry&) const = default;
};

// The entries of a tag being built, keys side by side in one block: key i
// is bytes[i * keyLength, +keyLength), its record recnos[i]. One allocation
// for all keys, however many records.
struct CdxKeys {
  size_t keyLength = 0;
  std::vector<char, BigAllocator<char>> bytes;
  std::vector<uint32_t, BigAllocator<uint32_t>> recnos;

  size_t size() const { return recnos.size(); }
  std::string_view key(size_t i) const { return {bytes.data() + i * keyLength, keyLength}; }
  void reserve(size_t n) {
    bytes.reserve(n * keyLength);
    recnos.reserve(n);
  }
  // Room for one more key (keyLength bytes, to be filled) of record recno.
  char* add(uint32_t recno) {
    recnos.push_back(recno);
    bytes.resize(bytes.size() + keyLength);
    return bytes.data() + bytes.size() - keyLength;
  }
};

class CdxBag;
class CdxCursor;

namespace detail {
struct TagState;
struct BagState;
}  // namespace detail

// A tag of an open bag; owned by the bag, valid until the bag closes or the
// tag is deleted.
class CdxTag {
 public:
  const CdxTagInfo& info() const;
  KeyType keyType() const;
  // The pad byte trimmed by leaf compression follows the type; set it before
  // reading when the tag was found in a file.
  Status setKeyType(KeyType t);

  Status insert(std::string_view key, uint32_t recno);
  // *removed tells whether the entry was there; *vacated whether a unique
  // tag lost the entry that stood for the key value.
  Status remove(std::string_view key, uint32_t recno, bool* removed = nullptr, bool* vacated = nullptr);

  // Number of entries.
  Status count(uint64_t* out);
  // Entries logically before the first one whose key begins with (or
  // logically follows) bound; a bound shorter than the key length compares
  // only its own bytes, a longer one is cut.
  Status countBefore(std::string_view bound, uint64_t* out);
  // Entries logically before or matching bound (same comparison).
  Status countThrough(std::string_view bound, uint64_t* out);

  // Every entry in logical order (for checks and dumps; a full scan).
  Status entries(std::vector<CdxEntry>* out);

  // The first broken tree invariant ("(3) leaf 0x1400 reached twice"), empty
  // when the tag is consistent.
  Status check(std::string* broken);

  std::unique_ptr<CdxCursor> cursor();

 private:
  friend class CdxBag;
  friend class CdxCursor;
  friend struct detail::BagState;
  friend struct detail::TagState;
  CdxTag() = default;
  detail::TagState* st_ = nullptr;
};

// True when every tree invariant holds and the file reads without error.
bool tagIsConsistent(CdxTag& tag, std::string* why = nullptr);

// A position in a tag, in logical order. A cursor survives changes to its tag:
// after a change it finds its entry again by (key, recno), or the entry
// logically after it when that one is gone. Moving one entry to the next
// checks that they come in tree order: a damaged page whose entries do not
// is reported as corruption instead of being walked.
class CdxCursor {
 public:
  ~CdxCursor();
  // Each returns *ok = false (cursor invalid) when there is no such entry.
  // next() and prev() move from the cursor's own entry; when a change took
  // that entry away, they go to the entries that stood after and before it.
  Status first(bool* ok);
  Status last(bool* ok);
  Status next(bool* ok);
  Status prev(bool* ok);
  // Seeks key (prefix comparison when shorter than the key length, cut when
  // longer). Found: on the first matching entry, or the last with seekLast.
  // Not found: invalid unless soft; soft lands on the first entry logically
  // after key, or with seekLast on the entry before that landing place.
  Status seek(std::string_view key, bool soft, bool seekLast, bool* found);
  // Positions on exactly (key, recno); *found false leaves the cursor invalid.
  Status seekEntry(std::string_view key, uint32_t recno, bool* found);
  // Finds the current entry again after changes to the tag (this opener's or
  // another's): *same tells whether it is still there; when it is gone the
  // cursor stands on the entry logically after it (invalid past the end).
  Status refresh(bool* same);

  // next() (prev() when !forward) for the common case, without a status:
  // true when it moved to an entry of the same leaf, which only an
  // exclusive user whose tag has not changed since can do this way; false
  // when the full move is needed (another leaf, shared use, a change).
  bool stepInLeaf(bool forward);
  // The record of the entry `ahead` entries on (forward or back) in the
  // current leaf, where stepInLeaf() could reach it; 0 when there is none.
  // A walk fetches that record ahead of reaching it.
  uint32_t recnoAhead(bool forward, size_t ahead) const;

  bool valid() const;
  const std::string& key() const;
  uint32_t recno() const;
  // 1-based logical position of the current entry (no full scan).
  Status position(uint64_t* out);
  // Moves to the entry at 1-based logical position n through the per-page
  // counts (no scan); *ok false, cursor invalid, when n is out of range.
  Status goPosition(uint64_t n, bool* ok);

 public:
  struct Impl;  // opaque

 private:
  friend class CdxTag;
  explicit CdxCursor(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// --- bags -------------------------------------------------------------------
class CdxBag {
 public:
  enum class Mode { Exclusive, Shared, ReadOnly };

  // Opens an existing bag; reads and checks the directory.
  static Status open(std::unique_ptr<detail::File> file, Mode mode, std::unique_ptr<CdxBag>* out);
  // Writes an empty bag (header and empty directory) over the file's contents.
  static Status create(std::unique_ptr<detail::File> file, Mode mode, std::unique_ptr<CdxBag>* out);
  ~CdxBag();

  const std::string& path() const;
  Mode mode() const;

  // Tags in creation order.
  std::vector<CdxTag*> tags();
  // By name, without regard to case; null when missing.
  CdxTag* tag(std::string_view name);
  // Re-reads the directory (another process may have added or dropped tags).
  // Tag pointers of tags still present stay valid.
  Status reload();

  // Builds a tag from its entries in any order (sorted here; a unique tag
  // keeps the lowest record number of each key). A tag of the same name is
  // rebuilt in its place: it keeps its position in the creation order, its
  // handle, and the pages of its old tree, which the new one takes first.
  Status createTag(const CdxTagDefinition& def, std::vector<CdxEntry> entries, CdxTag** out);
  // The same from keys side by side (as an index build gathers them).
  Status createTagFrom(const CdxTagDefinition& def, CdxKeys keys, CdxTag** out);
  Status deleteTag(std::string_view name);

  // The index lock (byte 0x7FFFFFFE, exclusive). Nested calls count; in
  // shared mode the outermost unlock() writes the changed pages.
  Status lock(bool wait = true);
  Status unlock();
  // Writes every changed page. In exclusive mode changes stay in memory until
  // flush() or close (which cannot report errors: call flush() first); in
  // shared mode they are written before the index lock is released.
  Status flush();

 private:
  CdxBag();
  std::unique_ptr<detail::BagState> st_;
  friend struct detail::BagState;
};

}  // namespace dbf
