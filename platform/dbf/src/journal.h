// The undo journal of a table: what a change is about to overwrite in the
// table, its memo file and its index bags, kept beside the table so that a
// change stopped half way (a process killed, a failed write) is undone.
//
// File (same name as the table, extension .JNL; integers big-endian):
//   OFFSET SIZE DESCRIPTION
//   0      4    "DJNL"
//   4      4    state: 0 idle, 1 a change is under way (its entries follow)
//   8      8    number of the change, new for each
//   16     48   12 records appended in shared use whose keys are not in the
//                tags yet (0: a free place), see notePending()
//   64     ...  entries, each:
//                 0  4  "JENT"
//                 4  2  length of the file's path
//                 6  1  flags: 1 the change counter of an index tag
//                 7  1  unused
//                 8  8  offset in that file
//                 16 4  number of old bytes that follow the path
//                 20 8  the file's size before the change (read from the
//                       entry of no old bytes each file's first write has,
//                       when a write may reach past its end)
//                 28 8  number of the change
//                 36 4  checksum (FNV-1a of the entry without these 4 bytes)
//                 40 .  the path, then the old bytes
//               The change's entries end at the first one that is not whole
//               or bears another number (an earlier change's).
//
// A change's writes to its files wait in memory (reads see them) and land
// together when the change ends: first their old bytes go into the journal
// in one write (carrying the header that marks it active), then the writes
// themselves. The locks the change lets go (the index lock, the header
// lock, record locks) are kept until then, so what they guard lands before
// another user can take them.
//
// Byte 0 of the journal carries the owner's lock (an OFD lock, gone with its
// process): a shared writer holds it for one change, an exclusive opener for
// as long as the table is open. A journal whose state is 1 while nobody
// holds that lock was left by an owner that died: whoever finds it so (on
// opening the table, on taking a lock, before a change) undoes it.
//
// A record appended in shared use goes into the tags with its fields, in
// the change that writes them: its writer notes its number in the header
// (with the append) and takes it out (with the keys). While its writer
// lives it holds the record's lock; a noted record nobody holds was left by
// a writer that died, and the work area that finds it puts the keys of the
// record as the file holds it into the tags. With no free place the blank
// record's keys go in with the append and change with its fields.
//
// Undoing writes the old bytes back in reverse order and cuts each file to
// its size before the change. A tag's change counter is not put back (its
// entry keeps no old bytes) but set one past the value the file holds, the
// old one or the dead writer's: a reader that cached pages under either
// reads them again.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dbf/env.h"
#include "dbf/status.h"

namespace dbf::detail {

class Journal : public std::enable_shared_from_this<Journal> {
 public:
  // The journal of a table, its file made by the first change; what a dead
  // owner left is undone, also for a read-only open (with handles of its
  // own); one that may not write reports such a change instead of reading it.
  static Status open(const std::string& tablePath, bool readOnly, std::shared_ptr<Journal>* out);
  ~Journal();
  // Exclusive use: the owner's lock, held until the journal closes.
  Status holdForOpen();

  // Wraps a file of the table (the table itself, its memo file, a bag) so
  // that its writes and truncations during a change are journaled first.
  // bag: the file is an index bag (its tags' change counters are known).
  std::unique_ptr<File> wrap(std::unique_ptr<File> f, bool bag);

  // Undoes a dead owner's change, when there is one (cheap when there is
  // not). wait: an owner at work is waited for.
  Status recover(bool wait);

  // Tags an exclusive owner changes in memory may not match the files until
  // they are written and the table committed: markRebuild() notes it in the
  // journal before the first such change, clearRebuild(false) once all is
  // written. A note left by an owner that died (or by one repairing it that
  // died) tells the next opener to build the tags again from the records;
  // clearRebuild(true) once it has.
  Status markRebuild();
  Status clearRebuild(bool repaired);
  Status tagsLeftToRebuild(bool* left);

  // A change: begin() waits for the owner's lock (shared use), undoing first
  // what a dead owner left; end() marks it done; abort() undoes it. Changes
  // nest: only the outermost ends or aborts.
  Status begin();
  Status end();
  Status abort();
  bool inChange() const { return depth_ > 0; }

  // Writes of a wrapped file during a change: kept until land() (at the end,
  // or before a truncation), which journals their old bytes in one write and
  // then makes them. A failure to land is kept for end(), which then undoes
  // the change.
  // old: the bytes the region holds now, as the caller knows them (null:
  // read from the file when the change lands).
  Status stage(File& f, uint64_t off, const void* buf, size_t n, bool bag, const void* old);
  bool staged() const { return !staged_.empty(); }
  // Lays the waiting writes of f over bytes just read from it.
  void overlay(File& f, uint64_t off, uint8_t* buf, size_t n, size_t* got) const;
  uint64_t stagedEnd(File& f) const;
  void knowSize(File& f, uint64_t size);
  // Locks of wrapped files during a change: one let go stays held until the
  // change ends (its writes land first); reclaim() takes it back when it is
  // asked for again (*held: no lock call is needed).
  void noteLock(File& f, uint64_t off, uint64_t len, bool exclusive);
  void deferUnlock(File& f, uint64_t off, uint64_t len);
  bool reclaim(File& f, uint64_t off, uint64_t len, bool exclusive, bool* held);
  Status land();

  // Records appended whose keys wait for their fields (see above), within a
  // change: notePending() is false when every place is taken.
  static constexpr size_t kPendingSlots = 12;
  bool notePending(uint32_t recno);
  void dropPending(uint32_t recno);
  bool pending(uint32_t recno) const;
  // Noted by other writers (or by this one before it gave them up), as the
  // journal held them when last read: on opening, taking a lock, or a change.
  std::vector<uint32_t> othersPending() const;
  void disown(uint32_t recno);

  // Exclusive use: records past the header's count reach the file before
  // the count does. The first such write notes the table's size and count;
  // the commit that writes the count ends the note. A process killed in
  // between leaves the note, and the next opener puts the count back and
  // cuts the records it never covered.
  Status noteAppend(File& table);
  Status endAppend();

  // Before bytes [off, off+n) of f change at once (n == 0: a truncation).
  Status save(File& f, uint64_t off, uint64_t n, bool bag);

 private:
  Journal() = default;
  Status openFile(bool create);
  Status checkUnwritable();
  Status undo();
  Status undoLeftover();
  using Slots = std::array<uint32_t, kPendingSlots>;
  void putHeader(uint8_t* h, uint32_t state, const Slots& slots) const;
  void takeSlots(const uint8_t* h, size_t got);
  Status writeState(uint32_t state);
  Status addEntry(std::vector<uint8_t>* out, File& f, uint64_t off, uint64_t n, bool bag, const uint8_t* old);
  uint8_t* appendEntry(std::vector<uint8_t>* out, const std::string& path, uint64_t off, uint64_t n, uint8_t flags,
                       uint64_t before, const uint8_t* old);
  void newBatch();
  Status writeEntries(std::vector<uint8_t>* batch);
  bool saveOnce(const File& f, uint64_t from, uint64_t to);  // false: already kept
  void releaseLocks();
  struct Lock {
    File* file;
    uint64_t off, len;
    bool exclusive;
    bool released;  // let go by the change, still held until it ends
  };
  std::vector<Lock> locks_;
  // A write waiting in the change; its bytes (and the ones it replaces,
  // when known without a read) lie in bytes_ and olds_, which keep their
  // room from one change to the next.
  struct Staged {
    File* file;
    uint64_t off;
    size_t n;
    size_t at;
    bool bag;
    bool hasOld;
    size_t oldAt;
  };
  const uint8_t* bytesOf(const Staged& w) const { return bytes_.data() + w.at; }
  std::unique_ptr<File> file_;
  std::string path_;
  bool readOnly_ = false;
  bool exclusive_ = false;
  bool rebuild_ = false;      // this owner's tags may not match the files
  bool rebuildLeft_ = false;  // a dead owner's tags may not match the files
  bool stateDue_ = false;     // the state changed within a change
  std::vector<Staged> staged_;
  std::vector<uint8_t> bytes_, olds_, batch_, run_;
  Slots slots_{};                                          // as the change leaves them
  Slots slotsBefore_{};                                    // as the change found them
  std::array<bool, kPendingSlots> mine_{}, mineBefore_{};  // noted by this writer
  Status failed_;                                          // a landing that failed in this change
  int depth_ = 0;
  bool written_ = false;  // entries written in this change
  bool appendNoted_ = false;
  uint64_t end_ = 0;
  uint64_t seq_ = 0;  // number of the change under way
  struct Size {
    const File* file;
    uint64_t before;  // the size before the change
    bool entered;     // its entry is written
  };
  std::vector<Size> sizes_;
  Size* sizeOf(const File& f);
  struct Region {
    const File* file;
    uint64_t from, to;
  };
  std::vector<Region> saved_;  // regions kept
};

std::string journalPathFor(const std::string& tablePath);

}  // namespace dbf::detail
