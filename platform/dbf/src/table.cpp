#include "dbf/table.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "host/bytes.h"
#include "host/codepage.h"
#include "dbf/env.h"
#include "dbf/value.h"
#include "dbf_format.h"
#include "fpt_format.h"
#include "journal.h"
#include "lock_offsets.h"

namespace dbf {

using detail::Access;
using detail::Share;

namespace {

std::string withExtension(const std::string& path, const char* upper, const char* lower) {
  // The companion file takes the letter case of the table's extension (or of
  // its name when it has none), unless a file of another spelling exists.
  std::filesystem::path p(path);
  std::string ext = p.extension().string();
  std::string probe = ext.empty() ? p.filename().string() : ext;
  bool lowerCase =
      std::any_of(probe.begin(), probe.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); });
  p.replace_extension(lowerCase ? lower : upper);
  std::string found = detail::env().existingCase(p.string());
  return found.empty() ? p.string() : found;
}

using detail::kCdxFileLockLength;
using detail::kCdxLockByte;
using detail::kPlainFileLockLength;
using detail::kPlainLockByte;

}  // namespace

std::string memoPathFor(const std::string& table) { return withExtension(table, ".FPT", ".fpt"); }
std::string indexPathFor(const std::string& table) { return withExtension(table, ".CDX", ".cdx"); }

Table::Table() = default;

// A table closed by its owner going away has nobody to tell of a failed last
// write; owners that care close() first and look at the status.
Table::~Table() { (void)close(); }

bool Table::hasMemo() const { return memo_ != nullptr; }

Status Table::open(const std::string& path, const OpenOptions& opt, std::unique_ptr<Table>* out) {
  auto t = std::unique_ptr<Table>(new Table);
  t->path_ = path;
  t->shared_ = !opt.exclusive;
  t->readOnly_ = opt.readOnly;
  Access access = opt.readOnly ? Access::Read : Access::ReadWrite;
  Share share = opt.exclusive ? Share::Exclusive : Share::Shared;
  // The journal first: a change a dead writer left half done is undone
  // before anything of the table is read.
  if (Status s = detail::Journal::open(path, opt.readOnly, &t->journal_); !s) return s;
  if (Status s = detail::env().open(path, access, share, false, &t->file_); !s) return s;
  if (!opt.readOnly) {
    if (opt.exclusive) {
      if (Status s = t->journal_->holdForOpen(); !s) {
        if (s.code == Errc::sharing) s.setFile(path);
        return s;
      }
    } else {
      t->file_ = t->journal_->wrap(std::move(t->file_), false);
    }
  }
  // The header before the size: appends write the record before the count,
  // so a size taken afterwards always covers the count read here.
  std::vector<uint8_t> head(detail::kDbfHeaderSize);
  if (Status s = detail::readExact(*t->file_, 0, head.data(), head.size(), "header"); !s) return s;
  uint16_t hlen = host::loadLe16(&head[8]);
  if (hlen > detail::kDbfHeaderSize) {
    head.resize(hlen);
    size_t got = 0;
    if (Status s = t->file_->read(0, head.data(), hlen, &got); !s) return s;
    if (got < hlen) return Status::corrupt(path, "header", "bad header length");
  }
  uint64_t size = 0;
  if (Status s = t->file_->size(&size); !s) return s;
  detail::DbfHeader h;
  if (Status s = detail::decodeHeader(path, head, size, &h); !s) return s;
  t->version_ = h.version;
  t->headerLen_ = h.headerLen;
  t->recordLen_ = h.recordLen;
  t->count_ = h.recCount;
  std::copy(&head[1], &head[4], t->updated_.begin());
  t->fields_ = std::move(h.fields);
  t->buf_.assign(t->recordLen_, ' ');
  t->recno_ = t->count_ + 1;
  if (h.hasMemo) {
    bool anyMemo = std::any_of(t->fields_.begin(), t->fields_.end(), [](const Field& f) { return f.type == 'M'; });
    if (anyMemo) {
      if (Status s =
              detail::MemoFile::open(opt.memoPath.empty() ? memoPathFor(path) : opt.memoPath, access, share, &t->memo_);
          !s)
        return s;
    }
  }
  t->scheme_ = detail::env().exists(indexPathFor(path)) ? LockScheme::Cdx : LockScheme::Plain;
  *out = std::move(t);
  return {};
}

Status Table::create(const std::string& path, const Structure& structure) {
  std::vector<uint8_t> head;
  detail::DbfHeader h;
  if (Status s = detail::encodeHeader(path, structure, &head, &h); !s) return s;
  if (h.hasMemo) {
    if (Status s = detail::MemoFile::create(memoPathFor(path)); !s) return s;
  }
  std::unique_ptr<detail::File> f;
  if (Status s = detail::env().open(path, Access::ReadWrite, Share::Exclusive, true, &f); !s) return s;
  head.push_back(detail::kEofMark);
  return f->write(0, head.data(), head.size());
}

Status Table::close() {
  if (!file_) return {};
  Status s;
  if (!readOnly_) s = commit(false);
  if (shared_) {
    if (Status u = unlockAll(); s && !u) s = u;
  }
  memo_.reset();
  file_.reset();
  journal_.reset();
  return s;
}

Status Table::tagsLeftToRebuild(bool* left) {
  *left = false;
  return journal_ ? journal_->tagsLeftToRebuild(left) : Status{};
}

std::vector<uint32_t> Table::othersPending() const {
  return journal_ ? journal_->othersPending() : std::vector<uint32_t>{};
}

// A read lock asked for and let go at once; one held by this open (or the
// file lock) is nobody else's.
Status Table::heldElsewhere(uint32_t n, bool* held) {
  *held = false;
  if (!shared_ || fileLocked_ || locks_.count(n)) return {};
  Status s = file_->lock(recordLockOffset(n), 1, false, false);
  if (s) return file_->unlock(recordLockOffset(n), 1);
  if (s.code != Errc::lockRefused) return s;
  *held = true;
  return {};
}

Status Table::recoverJournal() { return journal_ && shared_ ? journal_->recover(true) : Status{}; }

int Table::fieldIndex(std::string_view name) const {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  for (size_t i = 0; i < fields_.size(); ++i)
    if (host::equalNoCase1252(fields_[i].name, name)) return int(i);
  return -1;
}

Structure Table::structure() const {
  Structure s;
  for (const Field& f : fields_) s.push_back(f);
  return s;
}

Status Table::readHeaderCount(uint32_t* count) {
  uint8_t b[4];
  if (Status s = detail::readExact(*file_, 4, b, 4, "header"); !s) return s;
  *count = host::loadLe32(b);
  return {};
}

Table::UpdateDate Table::lastUpdate() {
  if (shared_ && !headerDirty_) {
    uint8_t b[3];
    if (detail::readExact(*file_, 1, b, 3, "header").ok()) std::copy(b, b + 3, updated_.begin());
  }
  // The year byte counts from 1900, as stampDate() writes it.
  return {1900 + updated_[0], updated_[1], updated_[2]};
}

uint32_t Table::recCount() {
  if (shared_ && !headerDirty_) {
    uint32_t c = 0;
    if (readHeaderCount(&c).ok()) count_ = c;
  }
  return count_;
}

Status Table::reload() {
  if (phantom_) return {};
  if (inTail(recno_)) {
    std::memcpy(buf_.data(), &tail_[size_t(recno_ - tailFirst_) * recordLen_], recordLen_);
    return {};
  }
  bool sequential = recno_ == lastRead_ + 1;
  lastRead_ = recno_;
  if (!shared_ && (sequential || cached(recno_))) {
    if (!cached(recno_)) {
      // Read ahead about 64 KB of records: scans and index builds read the
      // table in order.
      uint32_t want = std::max<uint32_t>(1, 65536 / recordLen_);
      want = std::min(want, count_ - recno_ + 1);
      cache_.resize(size_t(want) * recordLen_);
      size_t got = 0;
      cacheCount_ = 0;
      if (Status s = file_->read(recordOffset(recno_), cache_.data(), cache_.size(), &got); !s) return s;
      cacheFirst_ = recno_;
      cacheCount_ = uint32_t(got / recordLen_);
      if (!cached(recno_)) return Status::corrupt(path_, "record " + std::to_string(recno_), "file ends early");
    }
    std::memcpy(buf_.data(), &cache_[size_t(recno_ - cacheFirst_) * recordLen_], recordLen_);
    return {};
  }
  if (!shared_) {
    bool held = false;
    if (Status s = readBlockRecord(recno_, &held); !s) return s;
    if (held) return {};
  }
  Status s = detail::readExact(*file_, recordOffset(recno_), buf_.data(), recordLen_,
                               ("record " + std::to_string(recno_)).c_str());
  if (s && (fileLocked_ || locks_.count(recno_))) {
    image_ = buf_;
    imageRec_ = recno_;
  }
  return s;
}

uint8_t* Table::blockRecord(uint32_t n) {
  if (blocks_.empty()) return nullptr;
  const uint32_t per = blockRecords();
  const uint32_t index = (n - 1) / per;
  if (index >= blocks_.size()) return nullptr;
  RecordBlock& b = blocks_[index];
  const uint32_t at = (n - 1) - index * per;
  return at < b.count ? &b.bytes[size_t(at) * recordLen_] : nullptr;
}

void Table::dropBlocks() {
  blocks_.clear();
  blockBytes_ = 0;
}

// Copies record n into the buffer from its block, reading the block when
// missing; *held false (nothing read) when the file does not hold it yet.
Status Table::readBlockRecord(uint32_t n, bool* held) {
  *held = false;
  const uint8_t* rec = blockRecord(n);
  if (!rec) {
    constexpr size_t kBudget = size_t(32) << 20;
    const uint32_t per = blockRecords();
    const uint32_t index = (n - 1) / per;
    RecordBlock b;
    b.bytes.resize(size_t(per) * recordLen_);
    size_t got = 0;
    if (Status s = file_->read(recordOffset(index * per + 1), b.bytes.data(), b.bytes.size(), &got); !s) return s;
    b.count = uint32_t(got / recordLen_);
    if ((n - 1) % per >= b.count) return {};
    if (blockBytes_ + b.bytes.size() > kBudget) dropBlocks();
    if (index >= blocks_.size()) blocks_.resize(size_t(index) + 1);
    RecordBlock& slot = blocks_[index];
    blockBytes_ += b.bytes.size() - slot.bytes.size();  // a short block read again is replaced
    slot = std::move(b);
    rec = &slot.bytes[size_t((n - 1) % per) * recordLen_];
  }
  std::memcpy(buf_.data(), rec, recordLen_);
  *held = true;
  return {};
}

Status Table::go(uint32_t n) {
  if (dirty_) {
    if (Status s = flush(); !s) return s;
  } else if (goHeld(n)) {
    return {};
  }
  if (n == 0 || n > count_) recCount();
  if (n == 0 || n > count_) {
    phantom_ = true;
    recno_ = count_ + 1;
    std::fill(buf_.begin(), buf_.end(), ' ');
    return {};
  }
  phantom_ = false;
  recno_ = n;
  return reload();
}

const uint8_t* Table::heldRecords(uint32_t n, uint32_t* run) const {
  *run = 0;
  if (shared_ || dirty_ || n == 0 || n > count_ || inTail(n)) return nullptr;
  const uint8_t* rec = nullptr;
  uint32_t held = 0;
  if (cached(n)) {
    rec = &cache_[size_t(n - cacheFirst_) * recordLen_];
    held = cacheFirst_ + cacheCount_ - n;
  } else if ((rec = blockRecord(n))) {
    const uint32_t per = blockRecords();
    held = blocks_[(n - 1) / per].count - (n - 1) % per;
  }
  if (!rec) return nullptr;
  // Not into the records still to be written, which are read from the tail.
  if (tailCount_ != 0 && tailFirst_ > n) held = std::min(held, tailFirst_ - n);
  *run = std::min(held, count_ - n + 1);
  return rec;
}

bool Table::goHeld(uint32_t n) {
  if (shared_ || dirty_ || n == 0 || n > count_ || inTail(n)) return false;
  const uint8_t* rec = cached(n) ? &cache_[size_t(n - cacheFirst_) * recordLen_] : blockRecord(n);
  if (!rec) return false;
  phantom_ = false;
  recno_ = lastRead_ = n;
  std::memcpy(buf_.data(), rec, recordLen_);
  return true;
}

Status Table::scanRecords(uint32_t first, uint32_t last,
                          const std::function<bool(uint32_t n, std::string_view bytes)>& visit) {
  if (Status s = flush(); !s) return s;
  if (Status s = flushTail(); !s) return s;
  last = std::min(last, count_);
  const uint32_t per = std::max<uint32_t>(1, 65536 / recordLen_);
  std::vector<uint8_t> chunk;
  for (uint32_t n = std::max<uint32_t>(first, 1); n <= last;) {
    const uint32_t want = std::min(per, last - n + 1);
    chunk.resize(size_t(want) * recordLen_);
    if (Status s = detail::readExact(*file_, recordOffset(n), chunk.data(), chunk.size(),
                                     ("record " + std::to_string(n)).c_str());
        !s)
      return s;
    for (uint32_t i = 0; i < want; ++i, ++n)
      if (!visit(n, {reinterpret_cast<const char*>(chunk.data()) + size_t(i) * recordLen_, recordLen_})) return {};
  }
  return {};
}

std::string_view Table::raw(int i) const {
  const Field& f = fields_[size_t(i)];
  return {reinterpret_cast<const char*>(buf_.data()) + f.offset, size_t(f.length)};
}

std::string Table::getString(int i) const { return std::string(raw(i)); }

double Table::getNumber(int i) const { return parseNumber(raw(i)); }

int32_t Table::getDate(int i) const { return julianFromDtos(raw(i)); }

bool Table::getLogical(int i) const {
  char c = raw(i)[0];
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

Status Table::memoBlock(const uint8_t* record, int i, uint32_t* block) const {
  *block = 0;
  const Field& f = fields_[size_t(i)];
  const uint8_t* p = record + f.offset;
  if (f.length == 4) {
    // A binary block number, as later writers store it; blanks: no memo.
    if (std::all_of(p, p + 4, [](uint8_t c) { return c == ' '; })) return {};
    *block = host::loadLe32(p);
    return {};
  }
  size_t b = 0, e = size_t(f.length);
  while (b < e && (p[b] == ' ' || p[b] == '\0')) ++b;
  while (e > b && (p[e - 1] == ' ' || p[e - 1] == '\0')) --e;
  uint64_t v = 0;
  for (size_t k = b; k < e; ++k) {
    if (p[k] < '0' || p[k] > '9' || v > 0xFFFFFFFFu)
      return Status::corrupt(path_, "record " + std::to_string(recno_), "bad memo block number in " + f.name);
    v = v * 10 + uint64_t(p[k] - '0');
  }
  if (v > 0xFFFFFFFFu)
    return Status::corrupt(path_, "record " + std::to_string(recno_), "bad memo block number in " + f.name);
  *block = uint32_t(v);
  return {};
}

void Table::setMemoBlock(uint8_t* record, int i, uint32_t block) const {
  const Field& f = fields_[size_t(i)];
  uint8_t* p = record + f.offset;
  if (f.length == 4) {
    host::storeLe32(p, block);
    return;
  }
  // Right-aligned digits (ten hold any block number), blanks for none.
  detail::blankShort(p, size_t(f.length));
  uint8_t* q = p + f.length;
  for (uint32_t v = block; v != 0; v /= 10) *--q = uint8_t('0' + v % 10);
}

Status Table::getMemo(int i, std::string* out) {
  out->clear();
  if (!memo_ || fields_[size_t(i)].type != 'M') return {};
  uint32_t block = 0;
  if (Status s = memoBlock(buf_.data(), i, &block); !s) return s;
  if (block != 0)
    if (Status s = knowMemoStart(block); !s) return s;
  if (Status s = memo_->read(block, out, &memoStarts_); !s) {
    if (s.code == Errc::corrupt) s.setWhere("record " + std::to_string(recno_) + ", " + s.where());
    return s;
  }
  return {};
}

Status Table::requireWrite(const char* op) {
  if (readOnly_) return Status::make(Errc::readOnly, path_, op, "table opened read-only");
  if (phantom_) return Status::make(Errc::badArgument, path_, op, "no current record");
  if (shared_ && !fileLocked_ && !locks_.count(recno_))
    return Status::make(Errc::notLocked, path_, op, "record not locked", "record " + std::to_string(recno_));
  return {};
}

Status Table::putMemo(int i, std::string_view text) {
  if (Status s = requireWrite("write"); !s) return s;
  if (!memo_ || fields_[size_t(i)].type != 'M')
    return Status::make(Errc::badArgument, path_, "write", "not a memo field");
  // Emptying a memo needs nothing of its old blocks, so it also clears a
  // damaged pointer; any other write starts from the pointer as read.
  uint32_t block = 0;
  if (!text.empty())
    if (Status s = memoBlock(buf_.data(), i, &block); !s) return s;
  if (Status s = memo_->write(text, &block); !s) {
    if (s.code == Errc::corrupt) s.setWhere("record " + std::to_string(recno_) + ", " + s.where());
    return s;
  }
  setMemoBlock(buf_.data(), i, block);
  dirty_ = true;
  // New blocks lie past every memo known: the list stays sorted.
  if (block != 0 && memoStartsKnown_ && (memoStarts_.empty() || block > memoStarts_.back()))
    memoStarts_.push_back(block);
  return {};
}

Status Table::gatherMemoStarts() {
  memoStarts_.clear();
  memoStartsKnown_ = false;
  std::vector<int> memoFields;
  for (size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].type == 'M') memoFields.push_back(int(i));
  auto take = [&](const uint8_t* rec) {
    for (int i : memoFields) {
      uint32_t b = 0;
      if (memoBlock(rec, i, &b).ok() && b != 0) memoStarts_.push_back(b);
    }
  };
  // The records as the file holds them, then those not written yet.
  uint64_t size = 0;
  if (Status s = file_->size(&size); !s) return s;
  const uint64_t onFile = size > headerLen_ ? (size - headerLen_) / recordLen_ : 0;
  const uint32_t per = std::max<uint32_t>(1, 65536 / recordLen_);
  std::vector<uint8_t> chunk;
  for (uint64_t first = 1; first <= onFile; first += per) {
    const uint64_t n = std::min<uint64_t>(per, onFile - first + 1);
    chunk.resize(size_t(n) * recordLen_);
    size_t got = 0;
    if (Status s = file_->read(recordOffset(uint32_t(first)), chunk.data(), chunk.size(), &got); !s) return s;
    for (size_t at = 0; at + recordLen_ <= got; at += recordLen_) take(&chunk[at]);
  }
  for (uint32_t i = 0; i < tailCount_; ++i) take(&tail_[size_t(i) * recordLen_]);
  take(buf_.data());
  std::sort(memoStarts_.begin(), memoStarts_.end());
  memoStarts_.erase(std::unique(memoStarts_.begin(), memoStarts_.end()), memoStarts_.end());
  memoStartsKnown_ = true;
  return {};
}

// A memo the list does not hold was written since it was gathered: the
// list is gathered again. Blocks are never rewritten in place, so the
// memos the list holds keep the blocks they had.
Status Table::knowMemoStart(uint32_t block) {
  if (memoStartsKnown_ && std::binary_search(memoStarts_.begin(), memoStarts_.end(), block)) return {};
  return gatherMemoStarts();
}

Status Table::setDeleted(bool del) {
  if (Status s = requireWrite(del ? "delete" : "recall"); !s) return s;
  buf_[0] = del ? '*' : ' ';
  dirty_ = true;
  return {};
}

// Memo blocks an exclusive open still gathers reach the file before any
// record that names them.
Status Table::flushMemoBlocks() { return memo_ && !shared_ ? memo_->flushBlocks() : Status{}; }

Status Table::flushTail() {
  if (tailCount_ == 0) return {};
  const size_t bytes = size_t(tailCount_) * recordLen_;
  tail_[bytes] = detail::kEofMark;
  // Records past the header's count: the journal notes the table's size
  // until the count follows them.
  Status s = journal_ ? journal_->noteAppend(*file_) : Status{};
  if (s) s = flushMemoBlocks();
  if (s) s = file_->write(recordOffset(tailFirst_), tail_.data(), bytes + 1);
  tailCount_ = 0;
  return s;
}

Status Table::writeRecordAt(uint32_t n, const uint8_t* data) {
  if (cached(n)) std::memcpy(&cache_[size_t(n - cacheFirst_) * recordLen_], data, recordLen_);
  if (uint8_t* held = blockRecord(n)) std::memcpy(held, data, recordLen_);
  if (!shared_) {
    // Appends of an exclusive table gather in the tail and reach the file
    // in large writes.
    if (inTail(n)) {
      std::memcpy(&tail_[size_t(n - tailFirst_) * recordLen_], data, recordLen_);
      return {};
    }
    if (n == count_ && (tailCount_ == 0 || n == tailEnd())) {
      if (tailCount_ == 0) {
        tailFirst_ = n;
        if (tail_.empty()) tail_.resize(kTailBytes + recordLen_);
      }
      const size_t at = size_t(tailCount_) * recordLen_;
      std::memcpy(&tail_[at], data, recordLen_);
      ++tailCount_;
      return at + recordLen_ >= kTailBytes ? flushTail() : Status{};
    }
  }
  if (Status s = flushMemoBlocks(); !s) return s;
  if (shared_ && n == imageRec_) {
    // Taken once: a write that does not land (an undone change) leaves the
    // file as it was, so the image holds only until this write.
    imageRec_ = 0;
    return file_->overwrite(recordOffset(n), data, recordLen_, image_.data());
  }
  if (n == count_ && !shared_) {
    // The last record carries the end mark in the same write.
    scratch_.assign(data, data + recordLen_);
    scratch_.push_back(detail::kEofMark);
    return file_->write(recordOffset(n), scratch_.data(), scratch_.size());
  }
  return file_->write(recordOffset(n), data, recordLen_);
}

Status Table::flush() {
  if (!dirty_) return {};
  // A record on its own is a single write with no index to keep in step and
  // needs no journal; within a larger change (the record with its keys) the
  // journal holds it.
  if (Status s = writeRecordAt(recno_, buf_.data()); !s) return s;
  dirty_ = false;
  return {};
}

Status Table::reloadCurrent() {
  dirty_ = false;
  return reload();
}

Status Table::writeHeaderCount(const uint8_t* old) {
  uint8_t b[8];
  detail::stampDate(b + 1);
  b[0] = version_;
  host::storeLe32(b + 4, count_);
  if (Status s = old ? file_->overwrite(0, b, 8, old) : file_->write(0, b, 8); !s) return s;
  std::copy(b + 1, b + 4, updated_.begin());
  headerDirty_ = false;
  // The count covers every record written: nothing left to cut.
  if (!shared_ && journal_) return journal_->endAppend();
  return {};
}

Status Table::commit(bool sync) {
  if (Status s = flush(); !s) return s;
  if (Status s = flushTail(); !s) return s;
  if (headerDirty_) {
    if (Status s = writeHeaderCount(); !s) return s;
  }
  if (memo_ && !readOnly_) {
    if (Status s = memo_->flush(); !s) return s;
  }
  if (sync && !readOnly_) {
    if (Status s = file_->sync(); !s) return s;
    if (memo_) return memo_->file().sync();
  }
  return {};
}

uint64_t Table::headerLockOffset() const { return scheme_ == LockScheme::Cdx ? kCdxLockByte : kPlainLockByte; }

uint64_t Table::recordLockOffset(uint32_t n) const {
  return scheme_ == LockScheme::Cdx ? kCdxLockByte - n : kPlainLockByte + recordOffset(n);
}

void Table::fileLockRange(uint64_t* off, uint64_t* len) const {
  if (scheme_ == LockScheme::Cdx) {
    *off = kCdxLockByte - kCdxFileLockLength;
    *len = kCdxFileLockLength;
  } else {
    *off = kPlainLockByte + 1;
    *len = kPlainFileLockLength;
  }
}

Status Table::markStructuralIndex() {
  if (shared_ || readOnly_) return Status::make(Errc::notExclusive, path_, "index", "needs exclusive use");
  uint8_t flag = 0x01;
  return file_->write(28, &flag, 1);
}

Status Table::lockHeader() {
  if (!shared_) return {};
  Status s = file_->lock(headerLockOffset(), 1, true, false);
  if (!s && s.code == Errc::lockRefused) {
    s.code = Errc::appendLocked;
    s.setOperation("append");
  }
  return s;
}

void Table::unlockHeader() {
  if (shared_) releaseRange(*file_, headerLockOffset(), 1);
}

Status Table::appendBlank() {
  if (readOnly_) return Status::make(Errc::readOnly, path_, "append", "table opened read-only");
  if (dirty_)
    if (Status s = flush(); !s) return s;
  if (shared_) return appendShared();
  // Nobody else sees the file: the record reaches it on flush, with the end
  // mark, and the count on commit. The first append checks that the file
  // holds no record past the count, which it would write over.
  if (!endChecked_ && tailCount_ == 0) {
    uint64_t size = 0;
    if (Status s = file_->size(&size); !s) return s;
    if (Status s = checkNoRecordsPastCount(count_, size); !s) return s;
    endChecked_ = true;
  }
  count_ += 1;
  headerDirty_ = true;
  phantom_ = false;
  recno_ = count_;
  std::fill(buf_.begin(), buf_.end(), ' ');
  dirty_ = true;
  return {};
}

Status Table::appendShared() {
  if (!fileLocked_) {
    if (Status s = unlockAll(); !s) return s;
  }
  // Under the header lock: the new record's lock first (nobody else can hold
  // a record past the count, so only another's file lock refuses it), then
  // the record, then the count that makes it visible. A refusal or a
  // failure before the count leaves at most a blank record past the count,
  // which the next append takes. With tags open the work area makes all of
  // it part of a change of the journal, with the keys.
  Status s = lockHeader();
  uint32_t count = 0;
  uint64_t size = 0;
  const bool headerLocked = s.ok();
  // The header as the file holds it: only appends write it, under its lock.
  uint8_t head[8];
  if (s) s = detail::readExact(*file_, 0, head, sizeof head, "header");
  if (s) count = host::loadLe32(head + 4);
  if (s) s = file_->size(&size);
  if (s && uint64_t(headerLen_) + uint64_t(count) * recordLen_ > size)
    s = Status::corrupt(path_, "header", "record count past the end of the file");
  if (s) s = checkNoRecordsPastCount(count, size);
  uint32_t n = count + 1;
  bool recordLocked = false;
  if (s && !fileLocked_) {
    s = file_->lock(recordLockOffset(n), 1, true, false);
    if (!s && s.code == Errc::lockRefused) {
      s.code = Errc::appendLocked;
      s.setOperation("append");
    }
    recordLocked = s.ok();
  }
  if (s) {
    // The record with its end mark, then what it replaces: the byte the file
    // ends with after its last record is taken for the end mark, as a
    // journal would put it back, without reading it.
    const size_t len = size_t(recordLen_) + 1;
    std::vector<uint8_t> rec(2 * len, ' ');
    rec[len - 1] = rec[len] = detail::kEofMark;
    if (size == recordOffset(n) + 1)
      s = file_->overwrite(recordOffset(n), rec.data(), len, rec.data() + len);
    else
      s = file_->write(recordOffset(n), rec.data(), len);
  }
  if (s) {
    count_ = n;
    s = writeHeaderCount(head);
    if (!s) count_ = count;
  }
  if (s && recordLocked) locks_.insert(n);
  if (!s && recordLocked) releaseRange(*file_, recordLockOffset(n), 1);
  if (headerLocked) unlockHeader();
  if (!s) return s;
  phantom_ = false;
  recno_ = n;
  std::fill(buf_.begin(), buf_.end(), ' ');
  dirty_ = false;
  // Locked: the blank record is what the file holds (or will, once the
  // change that appended it lands; one undone goes with its lock).
  if (recordLocked || fileLocked_) {
    image_ = buf_;
    imageRec_ = n;
  }
  return {};
}

// A file holding a whole record past the header's count has lost its
// count; but one blank record there, at the file's end, is an append whose
// writer died before writing the count: it holds nothing, and the next
// append writes the same bytes over it.
Status Table::checkNoRecordsPastCount(uint32_t count, uint64_t size) const {
  const uint64_t end = uint64_t(headerLen_) + (uint64_t(count) + 1) * recordLen_;
  if (end > size) return {};
  if (size <= end + 1) {
    std::vector<uint8_t> rec(size_t(size - end + recordLen_));
    if (Status s = detail::readExact(*file_, end - recordLen_, rec.data(), rec.size(), "header"); !s) return s;
    const bool blank = std::all_of(rec.begin(), rec.begin() + recordLen_, [](uint8_t c) { return c == ' '; });
    if (blank && (rec.size() == recordLen_ || rec.back() == detail::kEofMark)) return {};
  }
  return Status::corrupt(path_, "header", "the file holds records past the header's count of " + std::to_string(count));
}

Status Table::lockRecord(uint32_t n, bool keepOthers) {
  if (!shared_) return {};
  if (fileLocked_) return {};
  if (!keepOthers) {
    for (auto it = locks_.begin(); it != locks_.end();) {
      if (*it == n) {
        ++it;
        continue;
      }
      // The record let go of keeps its pending change: a failed write
      // leaves it locked and current, and the new lock is not taken.
      if (recno_ == *it) {
        if (Status s = flush(); !s) return s;
      }
      releaseRange(*file_, recordLockOffset(*it), 1);
      if (*it == imageRec_) imageRec_ = 0;
      it = locks_.erase(it);
    }
  }
  // A record within a count once read still exists (shared use never
  // shrinks the table): the count is read once, after the lock.
  const auto noSuchRecord = [&] {
    return Status::make(Errc::badArgument, path_, "lock", "no such record", "record " + std::to_string(n));
  };
  if (!locks_.count(n)) {
    if (n == 0 || (n > count_ && n > recCount())) return noSuchRecord();
    Status s = file_->lock(recordLockOffset(n), 1, true, false);
    if (!s) {
      s.setWhere("record " + std::to_string(n));
      return s;
    }
    locks_.insert(n);
  }
  // Looked at once the lock is ours: a writer that died in the middle of a
  // change after an earlier look let go of the record with its change half
  // done, and the change is undone before the record is read.
  if (Status s = recoverJournal(); !s) {
    locks_.erase(n);
    releaseRange(*file_, recordLockOffset(n), 1);
    return s;
  }
  if (n > recCount()) {
    // The count fell back: an append whose writer died was undone.
    locks_.erase(n);
    releaseRange(*file_, recordLockOffset(n), 1);
    return noSuchRecord();
  }
  if (n == recno_ && !dirty_) return reload();
  return {};
}

Status Table::unlockRecord(uint32_t n) {
  if (!shared_ || !locks_.count(n)) return {};
  if (n == recno_) {
    if (Status s = flush(); !s) return s;
  }
  locks_.erase(n);
  if (n == imageRec_) imageRec_ = 0;
  return file_->unlock(recordLockOffset(n), 1);
}

Status Table::lockFile() {
  if (!shared_ || fileLocked_) return {};
  if (Status s = unlockAll(); !s) return s;
  uint64_t off, len;
  fileLockRange(&off, &len);
  if (Status s = file_->lock(off, len, true, false); !s) return s;
  // As for a record lock: looked at once the lock is ours.
  if (Status s = recoverJournal(); !s) {
    releaseRange(*file_, off, len);
    return s;
  }
  fileLocked_ = true;
  recCount();
  if (!dirty_) return reload();
  return {};
}

Status Table::unlockAll() {
  Status s = flush();
  if (!shared_) return s;
  for (uint32_t n : locks_) releaseRange(*file_, recordLockOffset(n), 1);
  locks_.clear();
  imageRec_ = 0;
  if (fileLocked_) {
    uint64_t off, len;
    fileLockRange(&off, &len);
    releaseRange(*file_, off, len);
    fileLocked_ = false;
  }
  return s;
}

bool Table::isLocked(uint32_t n) const { return !shared_ || fileLocked_ || locks_.count(n) > 0; }

Status Table::pack() {
  if (shared_) return Status::make(Errc::notExclusive, path_, "pack", "needs exclusive use");
  if (readOnly_) return Status::make(Errc::readOnly, path_, "pack", "table opened read-only");
  if (Status s = flush(); !s) return s;
  if (Status s = flushTail(); !s) return s;
  // Live records move down in place; memos are copied into a fresh file so
  // the blocks of dropped and rewritten memos are reclaimed.
  std::unique_ptr<detail::MemoFile> newMemo;
  std::string memoTmp;
  if (memo_) {
    memoTmp = memo_->path() + ".pk";
    if (detail::env().exists(memoTmp)) {
      if (Status s = detail::env().erase(memoTmp); !s) return s;
    }
    if (Status s = detail::MemoFile::create(memoTmp, memo_->blockSize()); !s) return s;
    if (Status s = detail::MemoFile::open(memoTmp, Access::ReadWrite, Share::Exclusive, &newMemo); !s) return s;
  }
  // First every live memo goes to the new memo file, so that a memo that
  // cannot be read stops the pack before any record has moved; then the
  // live records move down in place with their new block numbers.
  std::vector<uint8_t> rec(recordLen_);
  std::vector<int> memoFields;
  for (size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].type == 'M') memoFields.push_back(int(i));
  std::vector<uint32_t> blocks;
  Status s;
  for (uint32_t n = 1; n <= count_ && s && newMemo; ++n) {
    s = detail::readExact(*file_, recordOffset(n), rec.data(), recordLen_, ("record " + std::to_string(n)).c_str());
    if (!s || rec[0] == '*') continue;
    for (int i : memoFields) {
      uint32_t block = 0;
      std::string text;
      recno_ = n;
      if (s) s = memoBlock(rec.data(), i, &block);
      if (s && block != 0) s = knowMemoStart(block);
      if (s) s = memo_->read(block, &text, &memoStarts_);
      if (!s && s.code == Errc::corrupt) s.setWhere("record " + std::to_string(n) + ", " + s.where());
      block = 0;
      if (s) s = newMemo->write(text, &block);
      blocks.push_back(block);
    }
  }
  // The new memos are in their file before records name them.
  if (s && newMemo) s = newMemo->flush();
  if (!s) {
    newMemo.reset();
    // The pack failed already; a leftover copy is replaced by the next pack.
    (void)detail::env().erase(memoTmp);
    (void)go(0);
    return s;
  }
  uint32_t out = 0;
  size_t nextBlock = 0;
  for (uint32_t n = 1; n <= count_ && s; ++n) {
    s = detail::readExact(*file_, recordOffset(n), rec.data(), recordLen_, ("record " + std::to_string(n)).c_str());
    if (!s || rec[0] == '*') continue;
    if (newMemo)
      for (int i : memoFields) setMemoBlock(rec.data(), i, blocks[nextBlock++]);
    s = writeRecordAt(++out, rec.data());
  }
  if (!s) {
    newMemo.reset();
    // The pack failed already; a leftover copy is replaced by the next pack.
    if (!memoTmp.empty()) (void)detail::env().erase(memoTmp);
    return s;
  }
  if (Status w = flushTail(); !w) return w;
  count_ = out;
  cacheCount_ = 0;
  dropBlocks();
  memoStartsKnown_ = false;
  uint8_t eof = detail::kEofMark;
  if (Status w = file_->write(recordOffset(out + 1), &eof, 1); !w) return w;
  if (Status w = file_->truncate(recordOffset(out + 1) + 1); !w) return w;
  if (Status w = writeHeaderCount(); !w) return w;
  if (newMemo) {
    std::string memoPath = memo_->path();
    newMemo.reset();
    memo_.reset();
    if (Status w = detail::env().rename(memoTmp, memoPath); !w) return w;
    if (Status w = detail::MemoFile::open(memoPath, Access::ReadWrite, Share::Exclusive, &memo_); !w) return w;
  }
  return go(1);
}

Status Table::zap() {
  if (shared_) return Status::make(Errc::notExclusive, path_, "zap", "needs exclusive use");
  if (readOnly_) return Status::make(Errc::readOnly, path_, "zap", "table opened read-only");
  dirty_ = false;
  count_ = 0;
  cacheCount_ = 0;
  dropBlocks();
  tailCount_ = 0;
  memoStartsKnown_ = false;
  uint8_t eof = detail::kEofMark;
  if (Status s = file_->write(headerLen_, &eof, 1); !s) return s;
  if (Status s = file_->truncate(uint64_t(headerLen_) + 1); !s) return s;
  if (Status s = writeHeaderCount(); !s) return s;
  if (memo_) {
    if (Status s = memo_->reset(); !s) return s;
  }
  return go(0);
}

Status Table::appendFrom(const std::string& path) {
  std::unique_ptr<Table> src;
  OpenOptions o;
  o.readOnly = true;
  if (Status s = open(path, o, &src); !s) return s;
  // Map our fields to the source's by name.
  std::vector<int> from(fields_.size(), -1);
  for (size_t i = 0; i < fields_.size(); ++i) from[i] = src->fieldIndex(fields_[i].name);
  uint32_t n = src->recCount();
  for (uint32_t r = 1; r <= n; ++r) {
    if (Status s = src->go(r); !s) return s;
    if (src->deleted()) continue;
    if (Status s = appendBlank(); !s) return s;
    for (size_t i = 0; i < fields_.size(); ++i) {
      int j = from[i];
      if (j < 0) continue;
      const Field& df = fields_[i];
      const Field& sf = src->field(j);
      Status s;
      if (df.type == 'M') {
        std::string text;
        if (sf.type == 'M') {
          s = src->getMemo(j, &text);
        } else {
          text = src->getString(j);
        }
        if (s) s = putMemo(int(i), text);
      } else if (df.type == sf.type && df.type != 'N') {
        s = putRaw(int(i), src->raw(j));
      } else if (df.type == 'N') {
        s = putNumber(int(i), src->getNumber(j));
      } else if (df.type == 'C') {
        std::string text;
        if (sf.type == 'M')
          s = src->getMemo(j, &text);
        else
          text = std::string(src->raw(j));
        if (s) s = putString(int(i), text);
      } else if (df.type == 'D' && sf.type == 'C') {
        s = putDate(int(i), julianFromDtos(src->raw(j)));
      } else if (df.type == 'L' && sf.type == 'C') {
        s = putLogical(int(i), src->getLogical(j));
      }
      if (!s) return s;
    }
    if (Status s = flush(); !s) return s;
    if (shared_ && !fileLocked_) {
      if (Status s = unlockRecord(recno_); !s) return s;
    }
  }
  return commit(false);
}

}  // namespace dbf
