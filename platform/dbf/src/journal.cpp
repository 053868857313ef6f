#include "journal.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "host/bytes.h"

namespace dbf::detail {

namespace {

constexpr uint64_t kHeaderSize = 64;
constexpr size_t kSlotsAt = 16;
constexpr size_t kEntryHead = 40;

// FNV-1a over an entry eight bytes at a time (each change sums every old
// page it keeps), its checksum field (bytes 36 to 39) read as zeros.
uint32_t entrySum(const uint8_t* p, size_t n) {
  uint64_t h = 14695981039346656037ull;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w = host::loadBe64(p + i);
    if (i == 32) w &= 0xFFFFFFFF00000000ull;
    h = (h ^ w) * 1099511628211ull;
  }
  for (; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return uint32_t(h ^ (h >> 32));
}
constexpr uint8_t kFlagCounter = 1;
// State bits: a change under way; tags an exclusive owner changed in memory
// that the files may not match yet.
constexpr uint32_t kIdle = 0, kActive = 1, kRebuild = 2;
// An exclusive open waits this many milliseconds, about, for a journal's
// lock that a closing owner or an undo still holds.
constexpr int kHoldTries = 2000;

// A tag's change counter: the 4 bytes at offset 8 of a tag header, which
// starts on a page. No other write of a bag is 4 bytes there.
bool isCounter(uint64_t off, uint64_t n) { return n == 4 && off % 512 == 8; }

// During a change a table's files take no write at once: the writes wait in
// the journal, reads see them, and they land together when a lock is let go
// or the change ends (see Journal::land).
class JournaledFile : public File {
 public:
  JournaledFile(std::unique_ptr<File> f, std::shared_ptr<Journal> j, bool bag)
      : f_(std::move(f)), j_(std::move(j)), bag_(bag) {}
  Status read(uint64_t off, void* buf, size_t n, size_t* got) override {
    Status s = f_->read(off, buf, n, got);
    if (s && j_->staged()) j_->overlay(*f_, off, static_cast<uint8_t*>(buf), n, got);
    return s;
  }
  Status write(uint64_t off, const void* buf, size_t n) override {
    if (j_->inChange()) return j_->stage(*f_, off, buf, n, bag_, nullptr);
    return f_->write(off, buf, n);
  }
  Status overwrite(uint64_t off, const void* buf, size_t n, const void* old) override {
    if (j_->inChange()) return j_->stage(*f_, off, buf, n, bag_, old);
    return f_->write(off, buf, n);
  }
  Status size(uint64_t* out) override {
    Status s = f_->size(out);
    if (s && j_->inChange()) {
      j_->knowSize(*f_, *out);
      if (j_->staged()) *out = std::max(*out, j_->stagedEnd(*f_));
    }
    return s;
  }
  Status truncate(uint64_t len) override {
    if (j_->inChange()) {
      if (Status s = j_->land(); !s) return s;
      if (Status s = j_->save(*f_, len, 0, bag_); !s) return s;
    }
    return f_->truncate(len);
  }
  Status sync() override { return f_->sync(); }
  // A lock let go during a change is kept until its writes have landed, at
  // the change's end; taken again meanwhile, it is still held.
  Status lock(uint64_t off, uint64_t len, bool exclusive, bool wait) override {
    const bool change = j_->inChange();
    bool held = false;
    const bool reclaimed = change && j_->reclaim(*f_, off, len, exclusive, &held);
    if (reclaimed && held) return {};
    Status s = f_->lock(off, len, exclusive, wait);
    if (change && s) j_->noteLock(*f_, off, len, exclusive);
    // Not made exclusive: the lock still held goes at the end.
    if (change && !s && reclaimed) j_->deferUnlock(*f_, off, len);
    return s;
  }
  Status unlock(uint64_t off, uint64_t len) override {
    if (j_->inChange()) {
      j_->deferUnlock(*f_, off, len);
      return {};
    }
    return f_->unlock(off, len);
  }
  const std::string& path() const override { return f_->path(); }

 private:
  std::unique_ptr<File> f_;
  std::shared_ptr<Journal> j_;  // a bag may close after its table
  bool bag_;
};

}  // namespace

std::string journalPathFor(const std::string& tablePath) {
  std::filesystem::path p(tablePath);
  std::string ext = p.extension().string();
  std::string probe = ext.empty() ? p.filename().string() : ext;
  bool lower =
      std::any_of(probe.begin(), probe.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); });
  p.replace_extension(lower ? ".jnl" : ".JNL");
  std::string found = env().existingCase(p.string());
  return found.empty() ? p.string() : found;
}

Status Journal::open(const std::string& tablePath, bool readOnly, std::shared_ptr<Journal>* out) {
  auto j = std::shared_ptr<Journal>(new Journal);
  j->path_ = journalPathFor(tablePath);
  j->readOnly_ = readOnly;
  if (Status s = j->recover(false); !s) return s;
  *out = std::move(j);
  return {};
}

// The journal file is made by the first change: a table only read gets none.
Status Journal::openFile(bool create) {
  if (file_) return {};
  Status s;
  // A closing owner erasing an idle journal holds it for a moment.
  for (int tries = 0; tries < 200; ++tries) {
    s = env().open(path_, Access::ReadWrite, Share::Shared, false, &file_);
    if (!s && s.code == Errc::notFound && create) {
      // One that loses the race to create it opens it.
      s = env().open(path_, Access::ReadWrite, Share::Shared, true, &file_);
      if (!s) s = env().open(path_, Access::ReadWrite, Share::Shared, false, &file_);
    }
    if (s || s.code != Errc::sharing) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (s && exclusive_) s = file_->lock(0, 1, true, false);
  if (!s) file_.reset();
  return s;
}

// The table is ours alone, yet its journal's lock may still be held for a
// moment: by the last owner, which lets the table go before its journal, or
// by an opener undoing a dead owner's change. It is waited for; a change
// still marked active then belongs to an owner that died since this open
// read the journal, and the next open undoes it.
Status Journal::holdForOpen() {
  exclusive_ = true;
  if (!file_) return {};
  Status s;
  for (int tries = 0; tries < kHoldTries; ++tries) {
    s = file_->lock(0, 1, true, false);
    if (s || s.code != Errc::lockRefused) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (s.code == Errc::lockRefused) return Status::make(Errc::sharing, path_, "open", "another user is closing the table");
  if (!s) return s;
  uint8_t b[16];
  size_t got = 0;
  s = file_->read(0, b, sizeof b, &got);
  if (s && got == sizeof b && (host::loadBe32(b + 4) & kActive))
    s = Status::make(Errc::sharing, path_, "open", "a change left half done is undone first");
  if (!s) {
    releaseRange(*file_, 0, 1);
    exclusive_ = false;
  }
  return s;
}

// An idle journal goes with its last user (the erase is refused while any
// other open holds it); one a dead owner left active stays to be undone.
Journal::~Journal() {
  if (!file_) return;
  if (exclusive_) releaseRange(*file_, 0, 1);
  uint8_t b[kHeaderSize] = {};
  size_t got = 0;
  bool idle = file_->read(0, b, sizeof b, &got).ok() && (got < 8 || host::loadBe32(b + 4) == kIdle);
  // Records whose keys wait for their writers are kept in it too.
  for (size_t i = kSlotsAt; i < got; ++i) idle = idle && b[i] == 0;
  file_.reset();
  if (idle && depth_ == 0) (void)env().erase(path_);
}

std::unique_ptr<File> Journal::wrap(std::unique_ptr<File> f, bool bag) {
  return std::make_unique<JournaledFile>(std::move(f), shared_from_this(), bag);
}

void Journal::putHeader(uint8_t* h, uint32_t state, const Slots& slots) const {
  std::memcpy(h, "DJNL", 4);
  host::storeBe32(h + 4, state | (rebuild_ || rebuildLeft_ ? kRebuild : 0));
  host::storeBe64(h + 8, seq_);
  for (size_t i = 0; i < kPendingSlots; ++i) host::storeBe32(h + kSlotsAt + 4 * i, slots[i]);
}

void Journal::takeSlots(const uint8_t* h, size_t got) {
  const Slots was = slots_;
  for (size_t i = 0; i < kPendingSlots; ++i)
    slots_[i] = got >= kSlotsAt + 4 * (i + 1) ? host::loadBe32(h + kSlotsAt + 4 * i) : 0;
  // This writer's own stay where it put them, until it takes them out.
  for (size_t i = 0; i < kPendingSlots; ++i) mine_[i] = mine_[i] && slots_[i] == was[i];
}

Status Journal::writeState(uint32_t state) {
  uint8_t b[kHeaderSize];
  putHeader(b, state, slots_);
  return file_->write(0, b, sizeof b);
}

Status Journal::recover(bool wait) {
  if (depth_ > 0 || exclusive_) return {};  // this owner is alive
  if (!file_) {
    if (!env().exists(path_)) return {};
    if (Status s = openFile(false); !s) {
      if (s.code == Errc::notFound) return {};
      return readOnly_ && s.code == Errc::accessDenied ? checkUnwritable() : s;
    }
  }
  uint8_t b[kHeaderSize];
  size_t got = 0;
  if (Status s = file_->read(0, b, sizeof b, &got); !s) return s;
  takeSlots(b, got);
  if (got < 16 || !(host::loadBe32(b + 4) & kActive)) return {};
  // Active: an owner still at work holds the lock, and a locker waits for it
  // (its change is short), so that nobody writes beside an undo under way;
  // an opener does not (the owner may hold the table exclusively, and the
  // open then fails). Otherwise the owner died, and its change is undone.
  Status s = file_->lock(0, 1, true, false);
  if (!s && s.code == Errc::lockRefused && wait) s = file_->lock(0, 1, true, true);
  if (!s) return s.code == Errc::lockRefused ? Status{} : s;
  // Read again under the lock: the owner may have ended its change between.
  s = undoLeftover();
  releaseRange(*file_, 0, 1);
  return s;
}

// A reader that may not write the journal cannot undo what it holds: a
// change left by an owner that died is reported, never read through.
Status Journal::checkUnwritable() {
  std::unique_ptr<File> f;
  if (Status s = env().open(path_, Access::Read, Share::Shared, false, &f); !s)
    return s.code == Errc::notFound ? Status{} : s;
  uint8_t b[kHeaderSize];
  size_t got = 0;
  if (Status s = f->read(0, b, sizeof b, &got); !s) return s;
  // Records a dead writer left out of the tags are its area's to report.
  takeSlots(b, got);
  if (got < 8 || !(host::loadBe32(b + 4) & (kActive | kRebuild))) return {};
  Status s = f->lock(0, 1, false, false);
  if (!s) return s.code == Errc::lockRefused ? Status{} : s;
  releaseRange(*f, 0, 1);
  return Status::make(Errc::corrupt, path_, "open",
                      "a writer that died left a change half done; open the table with write access to undo it");
}

// With the owner's lock held: a journal still active was left by an owner
// that died, and is undone.
Status Journal::undoLeftover() {
  uint8_t b[16];
  size_t got = 0;
  Status s = file_->read(0, b, sizeof b, &got);
  if (s && got == sizeof b && (host::loadBe32(b + 4) & kActive)) s = undo();
  return s;
}

Status Journal::begin() {
  if (depth_++ > 0) return {};
  if (Status s = openFile(true); !s) {
    depth_ = 0;
    return s;
  }
  if (!exclusive_) {
    if (Status s = file_->lock(0, 1, true, true); !s) {
      depth_ = 0;
      return s;
    }
  }
  // The header once per change: a dead owner's change to undo first, and
  // the number of the last change, which this one follows.
  uint8_t h[kHeaderSize];
  size_t got = 0;
  Status s = file_->read(0, h, sizeof h, &got);
  const bool whole = got >= 16;
  if (s && whole && (host::loadBe32(h + 4) & kActive) && !exclusive_) s = undo();
  if (s && whole && !rebuild_) rebuildLeft_ = (host::loadBe32(h + 4) & kRebuild) != 0;
  if (!s) {
    if (!exclusive_) releaseRange(*file_, 0, 1);
    depth_ = 0;
    return s;
  }
  // An undo leaves the pending records as they were.
  takeSlots(h, got);
  slotsBefore_ = slots_;
  mineBefore_ = mine_;
  seq_ = (whole ? host::loadBe64(h + 8) : 0) + 1;
  written_ = false;
  failed_ = {};
  end_ = kHeaderSize;
  sizes_.clear();
  saved_.clear();
  staged_.clear();
  bytes_.clear();
  olds_.clear();
  locks_.clear();
  return {};
}

Status Journal::end() {
  if (depth_ == 0 || --depth_ > 0) return {};
  Status s = land();
  if (s && (written_ || stateDue_)) s = writeState(kIdle);
  stateDue_ = false;
  // Not marked done: undone here, so that a failure changed nothing.
  if (!s) {
    (void)undo();
    slots_ = slotsBefore_;
    mine_ = mineBefore_;
  }
  written_ = false;
  releaseLocks();
  if (!exclusive_) releaseRange(*file_, 0, 1);
  return s;
}

Status Journal::abort() {
  if (depth_ == 0) return {};
  depth_ = 0;
  staged_.clear();
  bytes_.clear();
  olds_.clear();
  stateDue_ = false;
  slots_ = slotsBefore_;
  mine_ = mineBefore_;
  Status s = written_ ? undo() : Status{};
  written_ = false;
  releaseLocks();
  if (!exclusive_) releaseRange(*file_, 0, 1);
  return s;
}

Status Journal::markRebuild() {
  if (rebuild_) return {};
  if (Status s = openFile(true); !s) return s;
  rebuild_ = true;
  return writeState(depth_ > 0 && written_ ? kActive : kIdle);
}

Status Journal::clearRebuild(bool repaired) {
  bool& flag = repaired ? rebuildLeft_ : rebuild_;
  if (!flag) return {};
  flag = false;
  // Within a change the state is written when it ends.
  if (depth_ > 0) {
    stateDue_ = true;
    return {};
  }
  return file_ ? writeState(kIdle) : Status{};
}

Status Journal::tagsLeftToRebuild(bool* left) {
  *left = false;
  if (rebuild_) return {};
  if (rebuildLeft_ || depth_ > 0) {
    *left = rebuildLeft_;
    return {};
  }
  if (!file_ && !env().exists(path_)) return {};
  std::unique_ptr<File> own;
  File* f = file_.get();
  if (!f) {
    if (Status s = env().open(path_, Access::Read, Share::Shared, false, &own); !s)
      return s.code == Errc::notFound ? Status{} : s;
    f = own.get();
  }
  uint8_t b[8];
  size_t got = 0;
  if (Status s = f->read(0, b, sizeof b, &got); !s) return s;
  *left = got == sizeof b && (host::loadBe32(b + 4) & kRebuild);
  return {};
}

void Journal::noteLock(File& f, uint64_t off, uint64_t len, bool exclusive) {
  for (Lock& l : locks_)
    if (l.file == &f && l.off == off && l.len == len) {
      l.exclusive = l.exclusive || exclusive;
      l.released = false;
      return;
    }
  locks_.push_back({&f, off, len, exclusive, false});
}

void Journal::deferUnlock(File& f, uint64_t off, uint64_t len) {
  for (Lock& l : locks_)
    if (l.file == &f && l.off == off && l.len == len) {
      l.released = true;
      return;
    }
  // Taken before the change: its kind is not known here.
  locks_.push_back({&f, off, len, false, true});
}

bool Journal::reclaim(File& f, uint64_t off, uint64_t len, bool exclusive, bool* held) {
  *held = false;
  for (Lock& l : locks_)
    if (l.file == &f && l.off == off && l.len == len && l.released) {
      l.released = false;
      *held = l.exclusive || !exclusive;
      return true;
    }
  return false;
}

// After the change's writes landed (or were undone): the locks it let go.
void Journal::releaseLocks() {
  for (const Lock& l : locks_)
    if (l.released) releaseRange(*l.file, l.off, l.len);
  locks_.clear();
}

Status Journal::stage(File& f, uint64_t off, const void* buf, size_t n, bool bag, const void* old) {
  const auto* p = static_cast<const uint8_t*>(buf);
  // The same region written again (a page each time its tag changes) takes
  // the new bytes in its place, keeping the old ones of its first write,
  // unless a later write overlaps it.
  for (auto it = staged_.rbegin(); it != staged_.rend(); ++it) {
    if (it->file != &f || it->off + it->n <= off || off + n <= it->off) continue;
    if (it->off == off && it->n == n) {
      std::memcpy(bytes_.data() + it->at, p, n);
      return {};
    }
    // What the caller holds may have been read through this change's own
    // writes: it is read from the file instead.
    old = nullptr;
    break;
  }
  // Nor is it trusted once part of the change has landed.
  if (written_) old = nullptr;
  staged_.push_back({&f, off, n, bytes_.size(), bag, old != nullptr, olds_.size()});
  bytes_.insert(bytes_.end(), p, p + n);
  if (old) olds_.insert(olds_.end(), static_cast<const uint8_t*>(old), static_cast<const uint8_t*>(old) + n);
  return {};
}

void Journal::overlay(File& f, uint64_t off, uint8_t* buf, size_t n, size_t* got) const {
  for (const Staged& w : staged_) {
    if (w.file != &f) continue;
    const uint64_t from = std::max(off, w.off), to = std::min(off + n, w.off + w.n);
    if (from >= to) continue;
    // Bytes between the file's end and a write past it read as zeros, as
    // they will once the write lands.
    if (from - off > *got) std::memset(buf + *got, 0, size_t(from - off) - *got);
    std::memcpy(buf + (from - off), bytesOf(w) + (from - w.off), size_t(to - from));
    *got = std::max(*got, size_t(to - off));
  }
}

uint64_t Journal::stagedEnd(File& f) const {
  uint64_t end = 0;
  for (const Staged& w : staged_)
    if (w.file == &f) end = std::max(end, w.off + w.n);
  return end;
}

// A size asked of a file before anything of this change landed in it is
// its size before the change.
void Journal::knowSize(File& f, uint64_t size) {
  if (!sizeOf(f)) sizes_.push_back({&f, size, false});
}

Journal::Size* Journal::sizeOf(const File& f) {
  for (Size& z : sizes_)
    if (z.file == &f) return &z;
  return nullptr;
}

// One entry: the region's old bytes (none for a size entry, n == 0). old:
// the bytes as the caller knows them, as far as they lie inside the file,
// so that they need not be read (nor the file's size, for a region inside).
Status Journal::addEntry(std::vector<uint8_t>* out, File& f, uint64_t off, uint64_t n, bool bag, const uint8_t* old) {
  const std::string& path = f.path();
  Size* known = sizeOf(f);
  // Inside the file (or in a file whose size was never asked: the caller
  // knows it writes inside): no size entry is needed.
  if (old && n > 0 && (!known || off + n <= known->before)) {
    if (!saveOnce(f, off, off + n)) return {};
    appendEntry(out, path, off, n, bag && isCounter(off, n) ? kFlagCounter : 0, 0, old);
    return {};
  }
  if (!known) {
    uint64_t size = 0;
    if (Status s = f.size(&size); !s) return s;
    sizes_.push_back({&f, size, false});
    known = &sizes_.back();
  }
  const uint64_t before = known->before;
  if (!known->entered) {
    // The size before the change: an entry of no bytes, once per file.
    known->entered = true;
    if (Status s = addEntry(out, f, before, 0, bag, nullptr); !s) return s;
  }
  const uint64_t from = std::min(off, before), to = std::min(off + n, before);
  const bool sizeOnly = n == 0;
  if (!sizeOnly && from >= to) return {};  // past the old end: cut off by the undo
  if (!sizeOnly && !saveOnce(f, from, to)) return {};
  const size_t at = out->size();
  const uint8_t flags = bag && isCounter(off, n) ? kFlagCounter : 0;
  uint8_t* bytes = appendEntry(out, path, sizeOnly ? before : from, sizeOnly ? 0 : to - from, flags, before, nullptr);
  // A counter is not put back (see undo()): its old value need not be read.
  if (!sizeOnly && !(flags & kFlagCounter)) {
    if (old)
      std::memcpy(bytes, old + (from - off), size_t(to - from));
    else if (Status s = readExact(f, from, bytes, size_t(to - from), "journal"); !s)
      return s;
    host::storeBe32(out->data() + at + 36, entrySum(out->data() + at, out->size() - at));
  }
  return {};
}

// An entry at the end of out, its old bytes copied from old (zeros when
// null: the caller fills them and sums the entry again); returns where they go.
uint8_t* Journal::appendEntry(std::vector<uint8_t>* out, const std::string& path, uint64_t off, uint64_t n,
                              uint8_t flags, uint64_t before, const uint8_t* old) {
  const size_t at = out->size();
  out->resize(at + kEntryHead + path.size() + n);
  uint8_t* e = out->data() + at;
  std::memcpy(e, "JENT", 4);
  host::storeBe16(e + 4, uint16_t(path.size()));
  e[6] = flags;
  host::storeBe64(e + 8, off);
  host::storeBe32(e + 16, uint32_t(n));
  host::storeBe64(e + 20, before);
  host::storeBe64(e + 28, seq_);
  std::memcpy(e + kEntryHead, path.data(), path.size());
  if (old) std::memcpy(e + kEntryHead + path.size(), old, size_t(n));
  host::storeBe32(e + 36, entrySum(e, out->size() - at));
  return e + kEntryHead + path.size();
}

bool Journal::saveOnce(const File& f, uint64_t from, uint64_t to) {
  for (const Region& r : saved_)
    if (r.file == &f && r.from == from && r.to == to) return false;
  saved_.push_back({&f, from, to});
  return true;
}

// Entries go after room for the journal's header when the change has
// written nothing yet.
void Journal::newBatch() { batch_.assign(written_ ? 0 : kHeaderSize, 0); }

// Entries reach the journal whole (their checksums tell) before the bytes
// they keep change. The first write of a change carries the header that
// marks it active, so the journal takes one write each time.
Status Journal::writeEntries(std::vector<uint8_t>* batch) {
  const size_t head = written_ ? 0 : kHeaderSize;
  if (batch->size() == head) return {};
  Status s;
  if (!written_) {
    // The pending records as they were: an undo keeps them, the end of the
    // change writes them as they are now.
    putHeader(batch->data(), kActive, slotsBefore_);
    // Marked active from here on: even a part written is undone (it puts
    // back bytes that have not changed yet).
    written_ = true;
    s = file_->write(0, batch->data(), batch->size());
  } else {
    s = file_->write(end_, batch->data(), batch->size());
  }
  if (s) end_ += batch->size() - head;
  return s;
}

Status Journal::save(File& f, uint64_t off, uint64_t n, bool bag) {
  newBatch();
  if (Status s = addEntry(&batch_, f, off, n, bag, nullptr); !s) return s;
  return writeEntries(&batch_);
}

// The writes waiting in the change: their old bytes into the journal in one
// write, then the writes themselves.
Status Journal::land() {
  if (!failed_) return failed_;
  if (staged_.empty()) return {};
  // Taken out first: what lands is no longer laid over reads.
  std::vector<Staged> writes;
  writes.swap(staged_);
  newBatch();
  size_t room = batch_.size();
  for (const Staged& w : writes) room += kEntryHead + w.file->path().size() + w.n;
  batch_.reserve(room + 2 * (kEntryHead + path_.size()));
  Status s;
  for (size_t i = 0; i < writes.size() && s; ++i)
    s = addEntry(&batch_, *writes[i].file, writes[i].off, writes[i].n, writes[i].bag,
                 writes[i].hasOld ? olds_.data() + writes[i].oldAt : nullptr);
  if (s) s = writeEntries(&batch_);
  // A write that the next one to the same file continues (a record and the
  // one appended after it) goes out with it: writes to other files between
  // them land in any order, as all of them are journaled.
  auto sameFileAfter = [&](size_t k) {
    const File* f = writes[k].file;
    do ++k;
    while (k < writes.size() && writes[k].file != f);
    return k;
  };
  for (size_t i = 0; i < writes.size() && s; ++i) {
    const Staged& w = writes[i];
    if (w.n == 0) continue;  // joined to an earlier one
    size_t k = sameFileAfter(i);
    if (k == writes.size() || writes[k].off != w.off + w.n) {
      s = w.file->write(w.off, bytesOf(w), w.n);
      continue;
    }
    run_.assign(bytesOf(w), bytesOf(w) + w.n);
    for (; k < writes.size() && writes[k].off == w.off + run_.size(); k = sameFileAfter(k)) {
      run_.insert(run_.end(), bytesOf(writes[k]), bytesOf(writes[k]) + writes[k].n);
      writes[k].n = 0;
    }
    s = w.file->write(w.off, run_.data(), run_.size());
  }
  // The room stays for the next change.
  writes.clear();
  staged_.swap(writes);
  bytes_.clear();
  olds_.clear();
  if (!s) failed_ = s;
  return s;
}

bool Journal::notePending(uint32_t recno) {
  auto free = std::find(slots_.begin(), slots_.end(), 0u);
  if (depth_ == 0 || free == slots_.end()) return false;
  *free = recno;
  mine_[size_t(free - slots_.begin())] = true;
  stateDue_ = true;
  return true;
}

void Journal::dropPending(uint32_t recno) {
  auto at = std::find(slots_.begin(), slots_.end(), recno);
  if (depth_ == 0 || at == slots_.end()) return;
  *at = 0;
  mine_[size_t(at - slots_.begin())] = false;
  stateDue_ = true;
}

bool Journal::pending(uint32_t recno) const {
  return recno != 0 && std::find(slots_.begin(), slots_.end(), recno) != slots_.end();
}

void Journal::disown(uint32_t recno) {
  for (size_t i = 0; i < kPendingSlots; ++i)
    if (slots_[i] == recno) mine_[i] = false;
}

std::vector<uint32_t> Journal::othersPending() const {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < kPendingSlots; ++i)
    if (slots_[i] != 0 && !mine_[i]) out.push_back(slots_[i]);
  return out;
}

Status Journal::noteAppend(File& table) {
  if (appendNoted_) return {};
  if (Status s = begin(); !s) return s;
  // The size to cut back to, and the count the header had, which the commit
  // may write before the owner dies.
  if (Status s = save(table, 0, 8, false); !s) return s;
  appendNoted_ = true;
  return {};
}

Status Journal::endAppend() {
  if (!appendNoted_) return {};
  appendNoted_ = false;
  return end();
}

// Puts back what the entries kept, newest first, then cuts every file to its
// size before the change, and marks the journal idle.
Status Journal::undo() {
  uint8_t h[kHeaderSize];
  if (Status s = readExact(*file_, 0, h, sizeof h, "journal header"); !s) return s;
  seq_ = host::loadBe64(h + 8);
  takeSlots(h, sizeof h);
  // A header not marked active names an earlier change, whose entries may
  // still follow: nothing of this one reached the files.
  rebuildLeft_ = !rebuild_ && (host::loadBe32(h + 4) & kRebuild);
  if (!(host::loadBe32(h + 4) & kActive)) {
    end_ = kHeaderSize;
    saved_.clear();
    sizes_.clear();
    return {};
  }
  uint64_t end = 0;
  if (Status s = file_->size(&end); !s) return s;
  struct Entry {
    std::string path;
    uint8_t flags;
    uint64_t off;
    uint64_t before;
    std::vector<uint8_t> bytes;
  };
  std::vector<Entry> entries;
  for (uint64_t at = kHeaderSize; at + kEntryHead <= end;) {
    // The change's entries end at the first that is not whole or not its.
    std::vector<uint8_t> e(kEntryHead);
    if (Status s = readExact(*file_, at, e.data(), kEntryHead, "journal entry"); !s) return s;
    if (std::memcmp(e.data(), "JENT", 4) != 0 || host::loadBe64(&e[28]) != seq_) break;
    const size_t pathLen = host::loadBe16(&e[4]);
    const uint32_t len = host::loadBe32(&e[16]);
    if (at + kEntryHead + pathLen + len > end) break;
    e.resize(kEntryHead + pathLen + len);
    if (Status s = readExact(*file_, at + kEntryHead, &e[kEntryHead], pathLen + len, "journal entry"); !s) return s;
    if (entrySum(e.data(), e.size()) != host::loadBe32(&e[36])) break;
    Entry x;
    x.flags = e[6];
    x.off = host::loadBe64(&e[8]);
    x.before = host::loadBe64(&e[20]);
    x.path.assign(reinterpret_cast<const char*>(&e[kEntryHead]), pathLen);
    x.bytes.assign(e.begin() + long(kEntryHead + pathLen), e.end());
    at += kEntryHead + pathLen + len;
    entries.push_back(std::move(x));
  }
  std::map<std::string, std::unique_ptr<File>> files;
  std::map<std::string, uint64_t> sizes;
  for (const Entry& x : entries) {
    if (!files.count(x.path)) {
      std::unique_ptr<File> f;
      if (Status s = env().open(x.path, Access::ReadWrite, Share::Shared, false, &f); !s) return s;
      files[x.path] = std::move(f);
    }
    // A file's size before the change is in an entry of no bytes; a file
    // with none was written only inside its old end.
    if (x.bytes.empty() && !sizes.count(x.path)) sizes[x.path] = x.before;
  }
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->bytes.empty()) continue;
    File& f = *files[it->path];
    if (it->flags & kFlagCounter) {
      // Past the value the file holds, which is the old one or the dead
      // owner's (past the old one): either way a reader drops what it cached.
      uint8_t now[4] = {0, 0, 0, 0};
      size_t got = 0;
      if (Status s = f.read(it->off, now, 4, &got); !s) return s;
      uint8_t next[4];
      host::storeLe32(next, host::loadLe32(now) + 1);
      if (Status s = f.write(it->off, next, 4); !s) return s;
      continue;
    }
    if (Status s = f.write(it->off, it->bytes.data(), it->bytes.size()); !s) return s;
  }
  for (auto& [path, size] : sizes) {
    uint64_t now = 0;
    if (Status s = files[path]->size(&now); !s) return s;
    if (now > size)
      if (Status s = files[path]->truncate(size); !s) return s;
  }
  end_ = kHeaderSize;
  saved_.clear();
  sizes_.clear();
  return writeState(kIdle);
}

}  // namespace dbf::detail
