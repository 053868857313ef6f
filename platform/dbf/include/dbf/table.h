// A .dbf table with its .fpt memo file: records, fields, locks.
//
// Paths are host paths: Windows-style texts of the runtime go through
// host::resolve() before they reach the engine.
//
// Field access is by 0-based field number (fieldIndex() maps a name, without
// regard to case). Getters read the current record's buffer; setters change
// the buffer and mark it dirty; the buffer goes to the file on flush(), on
// moving to another record, on unlock and on close. Blank numeric, date and
// logical fields read as 0, the empty date (0) and false.
//
// Sharing and locks
// -----------------
// Each Table is its own lock owner (open-file-description locks), so two
// opens of one file in one process exclude each other as two processes do.
// Lock offsets follow the xBase convention shared with other engines:
//
//   scheme        header/append   record n                  file lock
//   cdx (a .cdx   0x7FFFFFFE      0x7FFFFFFE - n            [0x77FFFFFF, +0x07FFFFFF)
//   beside it)
//   plain         0x40000000      0x40000000 + offset of n  [0x40000001, +0x3FFFFFFD)
//
// The scheme is chosen when the table opens: cdx when a structural index
// (same name, .cdx) exists beside the table, else plain; every engine on the
// share then agrees without reading the header's unreliable flag byte.
//
// Lock states of one Table (shared mode; exclusive opens need no locks and
// every lock call succeeds at once):
//
//     +----------+  lockRecord(n)       +---------------+
//     |          | -------------------> |  RECORD(S)    |
//     | UNLOCKED |  unlockRecord(n) /   |  LOCKED       |
//     |          | <------------------- |  (set of n)   |
//     +----------+   unlockAll()        +---------------+
//        |  ^                                 ^
//        |  |  unlockAll()                    | appendBlank():
//        v  |                                 |  HEADER LOCK taken,
//     +----------+                            |  count re-read, new
//     |   FILE   |                            |  record locked, record +
//     |  LOCKED  |                            |  0x1A written, count
//     +----------+                            |  written, HEADER LOCK
//       lockFile()                            |  released
//
// A record lock conflicts with another owner's lock of the same record and
// with another owner's file lock (the file range covers every record byte).
// Nothing read before a lock is trusted after it: taking a record lock
// re-reads the record and the header's record count; recCount() re-reads the
// count in shared mode. A write in shared mode needs the record's lock or the
// file lock (Errc::notLocked otherwise).
//
// Appends write the record (and the end mark) before the header's count; a
// count past the file's end is corruption, and so is a file holding a whole
// record past the count (checked under the header lock, never written over),
// unless it is one blank record at the end: an append stopped before its
// count (a writer that died, a write that failed), which the next append
// writes over with the same bytes. The new record is locked before its count
// is published, so no one else can take it first: an append that fails
// leaves nothing a reader sees, and one that succeeds holds its record.
//
// Writers that die: the undo journal
// ----------------------------------
// Beside the table lies its journal (same name, .JNL; src/journal.h gives
// its layout). Byte 0 of the journal is the owner's lock. In shared use
// every change takes it once (waiting); its writes wait in memory, and the
// locks it lets go stay held, until it ends; then the old bytes (and each
// file's size before the change) go into the journal in one write, the
// writes are made, the journal is marked idle and the locks are let go.
// Old bytes the engine holds as the file holds them under the lock taken
// (an index page it cached, a tag's change counter, a record read under its
// lock, the header read under the header lock) are taken from memory rather
// than read back; a file written only inside its end needs no size entry:
//
//     +--------+ begin: journal lock,   +---------+ end: old bytes into    +---------+
//     |  IDLE  | ---------------------> | CHANGE  | ---------------------> | JOURNAL |
//     |        |  dead owner's change   | (writes |  the journal, then     | ACTIVE  |
//     +--------+  undone first          |  wait)  |  the writes            +---------+
//        ^  ^                           +---------+                         |   |
//        |  |  journal marked idle, the change's locks released           |   |
//        |  +---------------------------------------------------------------+   |
//        |     failure: the old bytes back, files cut to their old size         |
//        |  <---------------------------------------------------------------+   |
//        |                                                                      |
//        |     process killed: its OFD locks vanish, the journal stays ACTIVE    |
//        +--- the next opener (read-only too), record/file locker or changer <--+
//             finds it ACTIVE with its lock free, takes it and undoes it.
//
// A change is a record with its keys in every open tag (a work area's
// flush), or an append: a process killed at any instant leaves either all of
// it or none. A record written with no tag open is a single write with
// nothing to keep in step, and is not journaled. An appended record enters
// the tags with its fields (the append notes its number in the journal, the
// change that writes its keys takes it out); one whose writer died before
// that, its lock gone, is put into the tags by the next work area that
// opens a bag or takes a lock (a read-only one with a writable area of its
// own), with the keys of the record as the file holds it. With no place
// left to note it, the blank record's keys go in with the append.
// A locker that finds a change under way waits for it to end, so nobody
// writes beside an undo. Memo texts are written to new blocks before the
// change that names them (never over old blocks), so an undone change leaves
// only unnamed blocks, which pack reclaims. A tag's change counter is not
// put back but moved past both values, so a survivor that cached the dead
// writer's pages drops them. An exclusive opener holds the journal's lock
// while open; its appends reach the file ahead of the count, so the journal
// notes the table's size and count until the count follows, and the next
// opener puts the count back and cuts records it never covered. Its tags
// change in memory and reach the bags when it closes: before its first such
// change it notes in the journal that the tags may not match the files, and
// clears the note once everything is written; a note left by an owner that
// died makes the next work area that opens the bag, exclusive or shared,
// build its tags again from the records (a read-only open reports it).
// Programs that do not know the journal read the files as before. The
// journal is not synced to disk: it covers processes that die, not a
// machine that loses power.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dbf/short_bytes.h"
#include "dbf/status.h"
#include "dbf/value.h"

namespace dbf {

namespace detail {
class File;
class MemoFile;
class Journal;
}  // namespace detail

// One field of a structure: name (up to 10 characters), type letter C N D L M,
// length and decimals. D is always 8 wide, L 1, M 10.
struct FieldDef {
  std::string name;
  char type = 'C';
  int length = 0;
  int decimals = 0;
  bool operator==(const FieldDef&) const = default;
};
using Structure = std::vector<FieldDef>;

struct Field : FieldDef {
  uint32_t offset = 0;  // position in the record, after the deleted flag byte
};

struct OpenOptions {
  bool exclusive = false;
  bool readOnly = false;
  std::string memoPath;  // empty: memoPathFor(the table's path)
};

enum class LockScheme { Plain, Cdx };

// The memo file and the structural index of a table: same name, extension
// .FPT / .CDX in the case of the table's own extension (an existing file
// whose extension differs only by case is preferred).
std::string memoPathFor(const std::string& tablePath);
std::string indexPathFor(const std::string& tablePath);

class Table {
 public:
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Opens a table; its memo file (same name, .fpt) is opened when the header
  // says there is one (missing memo file: Errc::notFound naming the .fpt).
  static Status open(const std::string& path, const OpenOptions& opt, std::unique_ptr<Table>* out);
  // Creates a new, empty table (and memo file when a field is M). Fails when
  // the file exists. Names are stored upper case.
  static Status create(const std::string& path, const Structure& structure);

  Status close();
  const std::string& path() const { return path_; }
  bool shared() const { return shared_; }
  bool readOnly() const { return readOnly_; }
  bool hasMemo() const;
  LockScheme lockScheme() const { return scheme_; }
  // Sets the header flag (byte 28) that tells other engines a structural
  // index exists; exclusive use only.
  Status markStructuralIndex();
  void setLockScheme(LockScheme s) { scheme_ = s; }

  // Structure.
  int fieldCount() const { return int(fields_.size()); }
  const Field& field(int i) const { return fields_[size_t(i)]; }
  int fieldIndex(std::string_view name) const;  // -1 when absent
  Structure structure() const;
  uint32_t recordLength() const { return recordLen_; }
  // Bytes before the first record: table header, field descriptors,
  // terminator and whatever area the writer left after them.
  uint32_t headerLength() const { return headerLen_; }

  // The header's date of last update; month 0 when the writer left none.
  // Re-read in shared mode, where another user's commit stamps it.
  struct UpdateDate {
    int year = 0;
    int month = 0;
    int day = 0;
  };
  UpdateDate lastUpdate();

  // Record count, re-read from the header in shared mode.
  uint32_t recCount();
  // The count as last read or written, without reading the header. Records
  // below it stay: only exclusive use shrinks a table.
  uint32_t knownCount() const { return count_; }
  // Loads record n (1..count) into the buffer. n == 0 or past the count gives
  // the phantom record (every field blank, recno() = count + 1) and ok.
  Status go(uint32_t n);
  // Reads records first..last (within the count) in file order, about 64 KB
  // at a time, handing each to visit as its whole bytes (deleted flag +
  // fields) until visit returns false: one read for many records, for
  // searches that look at every record. The buffer's changes are written
  // first; the current record stays as it is.
  Status scanRecords(uint32_t first, uint32_t last,
                     const std::function<bool(uint32_t n, std::string_view bytes)>& visit);
  // go() for a record an exclusive open holds in memory (read ahead, or in
  // a block read before) with nothing to write first; false, having done
  // nothing, when go() must do it.
  bool goHeld(uint32_t n);
  // Where goHeld(n) would find record n, else null, and in *run how many
  // records from n on follow it there, one after the other. The position
  // stays; valid until the table next moves or changes.
  const uint8_t* heldRecords(uint32_t n, uint32_t* run) const;
  // Asks the processor for record n's bytes where the table holds them, so
  // a later go(n) finds them in the cache.
  void prefetch(uint32_t n) const {
    if (shared_ || dirty_ || n == 0 || n > count_) return;
    const uint8_t* rec = cached(n) ? &cache_[size_t(n - cacheFirst_) * recordLen_] : blockRecord(n);
    if (!rec) return;
    __builtin_prefetch(rec);
    __builtin_prefetch(rec + recordLen_ - 1);
  }
  uint32_t recno() const { return recno_; }
  bool atPhantom() const { return phantom_; }
  bool deleted() const { return !phantom_ && buf_[0] == '*'; }

  // Reading fields of the current record.
  std::string_view raw(int i) const;   // the stored bytes
  std::string getString(int i) const;  // C: raw bytes; other types: raw text
  double getNumber(int i) const;
  int32_t getDate(int i) const;  // Julian day, 0 when empty
  bool getLogical(int i) const;
  Status getMemo(int i, std::string* out);

  // Writing fields of the current record (buffered until flush). Inline:
  // a record's fields are written one by one, many per record.
  Status putString(int i, std::string_view v) { return putRaw(i, v); }  // C: cut / blank padded
  Status putNumber(int i, double v) {
    if (!writable()) return requireWrite("write");
    const Field& f = fields_[size_t(i)];
    char* p = reinterpret_cast<char*>(&buf_[f.offset]);
    if (!formatExactNumber(v, f.length, f.decimals, p)) formatNumberInto(v, f.length, f.decimals, p);
    dirty_ = true;
    return {};
  }
  Status putDate(int i, int32_t jd) {
    if (!writable()) return requireWrite("write");
    const Field& f = fields_[size_t(i)];
    if (f.length != 8) return putRaw(i, dtos(jd));
    dtosInto(jd, reinterpret_cast<char*>(&buf_[f.offset]));
    dirty_ = true;
    return {};
  }
  Status putLogical(int i, bool v) {
    if (!writable()) return requireWrite("write");
    const Field& f = fields_[size_t(i)];
    buf_[f.offset] = v ? 'T' : 'F';
    if (f.length > 1) detail::blankShort(&buf_[f.offset + 1], size_t(f.length) - 1);
    dirty_ = true;
    return {};
  }
  Status putMemo(int i, std::string_view text);
  // Exact width, no conversion: cut or blank padded.
  Status putRaw(int i, std::string_view bytes) {
    if (!writable()) return requireWrite("write");
    const Field& f = fields_[size_t(i)];
    const size_t n = std::min<size_t>(bytes.size(), size_t(f.length));
    uint8_t* p = &buf_[f.offset];
    detail::copyShort(p, bytes.data(), n);
    detail::blankShort(p + n, size_t(f.length) - n);
    dirty_ = true;
    return {};
  }
  // Whether the current record may be written now (read-only table, no
  // record, or a shared table without the record's lock or the file lock).
  Status requireWrite(const char* op);
  // The same check without building a status, for the writes of each field.
  bool writable() const { return !readOnly_ && !phantom_ && (!shared_ || fileLocked_ || locks_.count(recno_)); }
  Status setDeleted(bool del);
  bool dirty() const { return dirty_; }
  // Writes the buffer when dirty.
  Status flush();
  // Drops the buffer's changes: the current record as the file holds it.
  Status reloadCurrent();
  // flush() plus the header's count and date; sync to disk when asked.
  Status commit(bool sync = false);

  // Appends a blank record, makes it current and (shared) locks it.
  Status appendBlank();

  // Locks (no-ops when exclusive).
  Status lockRecord(uint32_t n, bool keepOthers = false);
  Status unlockRecord(uint32_t n);
  Status lockFile();
  Status unlockAll();
  bool isLocked(uint32_t n) const;
  bool fileLocked() const { return fileLocked_; }
  const std::set<uint32_t>& lockedRecords() const { return locks_; }

  // Exclusive only: drop deleted records / every record (memo compacted by pack).
  Status pack();
  Status zap();

  // Appends every live record of the table at `path`, fields matched by name
  // (types converted through their text; missing fields left blank).
  Status appendFrom(const std::string& path);

  // The table's undo journal (null when opened read-only): the work area
  // journals its index bags with it and brackets each change.
  detail::Journal* journal() const { return readOnly_ ? nullptr : journal_.get(); }
  // Undoes a change whose writer died, when the journal holds one.
  Status recoverJournal();
  // Whether a writer that died left the tags out of step with the table
  // (an exclusive owner's changes kept in memory); read-only opens too.
  Status tagsLeftToRebuild(bool* left);
  // Records other writers appended whose keys are not in the tags yet, as
  // the journal held them when last read (read-only opens too).
  std::vector<uint32_t> othersPending() const;
  // Whether another open holds record n's lock (or the file lock).
  Status heldElsewhere(uint32_t n, bool* held);

  // The whole record buffer (deleted flag + fields), for callers that copy.
  std::string_view recordBytes() const { return {reinterpret_cast<const char*>(buf_.data()), buf_.size()}; }

 private:
  Table();
  Status readHeaderCount(uint32_t* count);
  // old: the header's first 8 bytes as the file holds them, when known.
  Status writeHeaderCount(const uint8_t* old = nullptr);
  Status writeRecordAt(uint32_t n, const uint8_t* data);
  uint64_t recordOffset(uint32_t n) const { return headerLen_ + uint64_t(n - 1) * recordLen_; }
  uint64_t recordLockOffset(uint32_t n) const;
  uint64_t headerLockOffset() const;
  void fileLockRange(uint64_t* off, uint64_t* len) const;
  Status checkNoRecordsPastCount(uint32_t count, uint64_t size) const;
  bool endChecked_ = false;  // exclusive: the file's end checked against the count
  Status lockHeader();
  void unlockHeader();
  // appendBlank() of a shared open: under the header lock, as drawn above.
  Status appendShared();
  Status reload();
  // The memo block a record's memo field i names (0: none); the one parser
  // of memo pointers, for reads, writes and pack.
  Status memoBlock(const uint8_t* record, int i, uint32_t* block) const;
  void setMemoBlock(uint8_t* record, int i, uint32_t block) const;
  bool cached(uint32_t n) const { return n >= cacheFirst_ && n < cacheFirst_ + cacheCount_; }
  // The blocks where memos start, from every record's pointers, sorted:
  // a memo's stored length may not run into the next one.
  Status gatherMemoStarts();
  Status knowMemoStart(uint32_t block);
  std::vector<uint32_t> memoStarts_;
  bool memoStartsKnown_ = false;

  std::string path_;
  std::shared_ptr<detail::Journal> journal_;
  std::unique_ptr<detail::File> file_;
  std::unique_ptr<detail::MemoFile> memo_;
  std::vector<Field> fields_;
  uint8_t version_ = 0x03;
  uint16_t headerLen_ = 0;
  uint16_t recordLen_ = 0;
  uint32_t count_ = 0;
  std::array<uint8_t, 3> updated_{};  // header bytes 1-3 as last read or written
  bool headerDirty_ = false;
  std::vector<uint8_t> buf_;
  // Shared use: record imageRec_ as the file holds it, read under its lock
  // (0: none), so its next write is journaled without reading it back.
  std::vector<uint8_t> image_;
  uint32_t imageRec_ = 0;
  uint32_t recno_ = 0;
  bool phantom_ = true;
  bool dirty_ = false;
  bool shared_ = true;
  bool readOnly_ = false;
  LockScheme scheme_ = LockScheme::Plain;
  std::set<uint32_t> locks_;
  bool fileLocked_ = false;
  // Read-ahead of whole records, exclusive opens only (nobody else writes):
  // records [cacheFirst_, cacheFirst_ + cacheCount_).
  std::vector<uint8_t> cache_;
  uint32_t cacheFirst_ = 0;
  uint32_t cacheCount_ = 0;
  uint32_t lastRead_ = 0;  // read-ahead only pays for in-order reads
  // Exclusive opens also keep blocks of records read out of order (index
  // walks, seeks, relations), each as many records as fit in 8 KB and read
  // in one go; all are dropped past a memory bound.
  struct RecordBlock {
    std::vector<uint8_t> bytes;
    uint32_t count = 0;  // records read; a block read at the file's end is short
  };
  std::vector<RecordBlock> blocks_;  // by (record - 1) / blockRecords(); count 0: not held
  size_t blockBytes_ = 0;
  uint32_t blockRecords() const { return std::max<uint32_t>(1, 8192 / recordLen_); }
  uint8_t* blockRecord(uint32_t n);  // null when not held
  const uint8_t* blockRecord(uint32_t n) const { return const_cast<Table*>(this)->blockRecord(n); }
  Status readBlockRecord(uint32_t n, bool* held);
  void dropBlocks();
  std::vector<uint8_t> scratch_;
  // Appended records not yet written, exclusive opens only: records
  // [tailFirst_, tailFirst_ + tailCount_), written in one go with the end
  // mark by flushTail() (commit, close, pack, zap, or when full). The buffer
  // keeps its size (kTailBytes, a record and the mark) once first used.
  static constexpr size_t kTailBytes = 65536;
  std::vector<uint8_t> tail_;
  uint32_t tailFirst_ = 0;
  uint32_t tailCount_ = 0;
  uint32_t tailEnd() const { return tailFirst_ + tailCount_; }
  bool inTail(uint32_t n) const { return tailCount_ != 0 && n >= tailFirst_ && n < tailEnd(); }
  Status flushTail();
  Status flushMemoBlocks();
};

}  // namespace dbf
