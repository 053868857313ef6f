#include <algorithm>
#include <cstring>
#include <vector>

#include "host/bytes.h"
#include "fpt_format.h"

namespace dbf::detail {

Status MemoFile::open(const std::string& path, Access access, Share share, std::unique_ptr<MemoFile>* out) {
  auto m = std::unique_ptr<MemoFile>(new MemoFile);
  m->path_ = path;
  m->shared_ = share == Share::Shared;
  if (Status s = env().open(path, access, share, false, &m->file_); !s) return s;
  uint8_t hdr[8];
  if (Status s = readExact(*m->file_, 0, hdr, sizeof hdr, "header"); !s) return s;
  uint32_t bs = host::loadBe16(hdr + 6);
  m->blockSize_ = bs == 0 ? kFptDefaultBlockSize : bs;
  // The block size must fit the file: the header's next free block lies
  // past the header and no further than the file's end (a block size grown
  // by damage puts it past the end, and every pointer on other bytes).
  uint64_t size = 0;
  if (Status s = m->file_->size(&size); !s) return s;
  const uint64_t next = host::loadBe32(hdr);
  const uint64_t end = (std::max<uint64_t>(size, kFptHeaderSize) + m->blockSize_ - 1) / m->blockSize_;
  if (next * m->blockSize_ < kFptHeaderSize || next > end)
    return Status::corrupt(path, "header",
                           "block size " + std::to_string(m->blockSize_) + " does not fit the file (next free block " +
                               std::to_string(next) + ")");
  if (Status s = m->checkSmallerBlockSize(next, size); !s) return s;
  *out = std::move(m);
  return {};
}

// A block size smaller than the writer's leaves the next free block short
// of the file's end (which otherwise only a writer that died leaves, with
// its last memo), and the memos, followed from the first, stop meeting one
// another: one ends where the writer's blocks still held filler, which reads
// as a block header of zeros, which no memo has. A memo whose header is
// damaged otherwise ends the walk and is reported when read.
Status MemoFile::checkSmallerBlockSize(uint64_t next, uint64_t size) {
  if (next * blockSize_ >= size) return {};
  uint64_t at = (kFptHeaderSize + blockSize_ - 1) / blockSize_ * blockSize_;
  for (int step = 0; step < 16 && at + kFptBlockHeaderSize <= size; ++step) {
    uint8_t bh[kFptBlockHeaderSize];
    if (Status s = readExact(*file_, at, bh, sizeof bh, "header"); !s) return s;
    const uint32_t type = host::loadBe32(bh), len = host::loadBe32(bh + 4);
    if (type == 0 && len == 0)
      return Status::corrupt(path_, "header",
                             "block size " + std::to_string(blockSize_) + " does not fit the memos (block " +
                                 std::to_string(at / blockSize_) + " holds none)");
    if (type > kFptTypeObject || len > size - at - kFptBlockHeaderSize) return {};
    at += blocksFor(len) * blockSize_;
  }
  return {};
}

Status MemoFile::create(const std::string& path, uint32_t blockSize) {
  std::unique_ptr<File> f;
  if (Status s = env().open(path, Access::ReadWrite, Share::Exclusive, true, &f); !s) return s;
  std::vector<uint8_t> hdr(kFptHeaderSize, 0);
  host::storeBe32(hdr.data(), (kFptHeaderSize + blockSize - 1) / blockSize);
  host::storeBe16(hdr.data() + 6, uint16_t(blockSize));
  return f->write(0, hdr.data(), hdr.size());
}

Status MemoFile::readHeader(uint32_t* nextFree) {
  uint8_t b[4];
  if (Status s = readExact(*file_, 0, b, 4, "header"); !s) return s;
  *nextFree = host::loadBe32(b);
  return {};
}

MemoFile::~MemoFile() {
  if (file_) (void)flush();
}

Status MemoFile::fileSize(uint64_t* out) {
  if (sizeKnown_) {
    *out = size_;
    return {};
  }
  if (Status s = file_->size(out); !s) return s;
  if (!shared_) {
    size_ = *out;
    sizeKnown_ = true;
  }
  return {};
}

Status MemoFile::flushBlocks() {
  if (pending_.empty()) return {};
  Status s = file_->write(uint64_t(pendingFirst_) * blockSize_, pending_.data(), pending_.size());
  pending_.clear();
  if (!s) {
    // What reached the file is unknown: ask it again next time.
    sizeKnown_ = false;
    nextFree_ = 0;
    headerDirty_ = false;
  }
  return s;
}

Status MemoFile::flush() {
  if (Status s = flushBlocks(); !s) return s;
  if (!headerDirty_) return {};
  uint8_t nb[4];
  host::storeBe32(nb, nextFree_);
  if (Status s = file_->write(0, nb, 4); !s) return s;
  headerDirty_ = false;
  return {};
}

Status MemoFile::checkBlock(uint32_t block, uint32_t* length, const std::vector<uint32_t>* starts) {
  // Blocks still gathered in memory are read from the file like the rest.
  if (!pending_.empty() && block >= pendingFirst_)
    if (Status s = flushBlocks(); !s) return s;
  std::string where = "block " + std::to_string(block);
  uint64_t size = 0;
  if (Status s = fileSize(&size); !s) return s;
  uint64_t off = uint64_t(block) * blockSize_;
  if (off < kFptHeaderSize || off + kFptBlockHeaderSize > size)
    return Status::corrupt(path_, where, "memo block outside the file");
  uint8_t bh[kFptBlockHeaderSize];
  if (Status s = readExact(*file_, off, bh, sizeof bh, where.c_str()); !s) return s;
  if (host::loadBe32(bh) > kFptTypeObject) return Status::corrupt(path_, where, "not a memo block");
  *length = host::loadBe32(bh + 4);
  if (uint64_t(*length) > size - off - kFptBlockHeaderSize)
    return Status::corrupt(path_, where, "memo length past the end of the file");
  if (!starts) return {};
  // Another memo starting inside this one's blocks: one of the two is
  // damaged. A start that holds no memo block header is a damaged pointer
  // of the other record, and this memo is whole.
  const uint64_t end = uint64_t(block) + blocksFor(*length);
  for (auto it = std::upper_bound(starts->begin(), starts->end(), block); it != starts->end() && *it < end; ++it) {
    uint8_t other[kFptBlockHeaderSize];
    const uint64_t at = uint64_t(*it) * blockSize_;
    if (at + sizeof other > size) break;
    if (Status s = readExact(*file_, at, other, sizeof other, where.c_str()); !s) return s;
    if (host::loadBe32(other) > kFptTypeObject || host::loadBe32(other + 4) > size - at - sizeof other) continue;
    return Status::corrupt(path_, where, "memo length runs into block " + std::to_string(*it) + " of another memo");
  }
  return {};
}

Status MemoFile::read(uint32_t block, std::string* out, const std::vector<uint32_t>* starts) {
  out->clear();
  if (block == 0) return {};
  uint32_t len = 0;
  if (Status s = checkBlock(block, &len, starts); !s) return s;
  out->resize(len);
  if (len == 0) return {};
  std::string where = "block " + std::to_string(block);
  return readExact(*file_, uint64_t(block) * blockSize_ + kFptBlockHeaderSize, out->data(), len, where.c_str());
}

Status MemoFile::appendBlock(size_t blocks, uint32_t* next) {
  if (Status s = readHeader(next); !s) return s;
  uint64_t size = 0;
  if (Status s = fileSize(&size); !s) return s;
  // The header's next free block must lie at the end of the file: past it
  // the header is damaged (writing there would grow the file without
  // bound); before it, blocks a killed writer left behind are passed over
  // rather than written over.
  const uint64_t first = (kFptHeaderSize + blockSize_ - 1) / blockSize_;
  const uint64_t end = std::max<uint64_t>(first, (size + blockSize_ - 1) / blockSize_);
  if (*next > end)
    return Status::corrupt(path_, "header", "next free block " + std::to_string(*next) + " past the end of the file");
  if (*next < end) *next = uint32_t(end);
  if (uint64_t(*next) + blocks > 0xFFFFFFFFu) return Status::make(Errc::io, path_, "write", "memo file full");
  return {};
}

Status MemoFile::write(std::string_view text, uint32_t* block) {
  // The old blocks are checked (a memo block whose length stays inside the
  // file) but never written: the text always goes to new blocks, and only
  // the record's pointer, written after them, moves to it. A damaged
  // pointer or a writer stopped half way so never costs another memo or the
  // old text; the blocks left behind are reclaimed by pack.
  if (*block != 0) {
    uint32_t oldLen = 0;
    if (Status s = checkBlock(*block, &oldLen); !s) return s;
    // The same text again stays where it is: the record does not change.
    if (oldLen == text.size() && !text.empty()) {
      std::string old(oldLen, '\0');
      const std::string where = "block " + std::to_string(*block);
      if (Status s =
              readExact(*file_, uint64_t(*block) * blockSize_ + kFptBlockHeaderSize, old.data(), oldLen, where.c_str());
          !s)
        return s;
      if (old == text) return {};
    }
  }
  if (text.empty()) {
    *block = 0;
    return {};
  }
  const size_t blocks = size_t(blocksFor(text.size()));
  auto fill = [&](uint8_t* p) {
    host::storeBe32(p, kFptTypeText);
    host::storeBe32(p + 4, uint32_t(text.size()));
    std::memcpy(p + kFptBlockHeaderSize, text.data(), text.size());
  };

  if (!shared_) {
    // Nobody else moves the next free block: once it is known, appends
    // gather in memory and the header waits for flush().
    uint32_t next = nextFree_;
    if (next == 0)
      if (Status s = appendBlock(blocks, &next); !s) return s;
    if (uint64_t(next) + blocks > 0xFFFFFFFFu) return Status::make(Errc::io, path_, "write", "memo file full");
    if (pending_.empty()) pendingFirst_ = next;
    const size_t at = pending_.size();
    pending_.resize(at + blocks * blockSize_, 0);
    fill(&pending_[at]);
    *block = next;
    nextFree_ = uint32_t(next + blocks);
    headerDirty_ = true;
    size_ = uint64_t(nextFree_) * blockSize_;
    sizeKnown_ = true;
    return pending_.size() >= 65536 ? flushBlocks() : Status{};
  }

  // Shared: append at the next free block under the allocation lock, the
  // header written at once for the next writer.
  if (Status s = file_->lock(kFptAllocLockOffset, 1, true, true); !s) return s;
  uint32_t next = 0;
  Status s = appendBlock(blocks, &next);
  if (s) {
    std::vector<uint8_t> data(blocks * blockSize_, 0);
    fill(data.data());
    s = file_->write(uint64_t(next) * blockSize_, data.data(), data.size());
  }
  if (s) {
    uint8_t nb[4];
    host::storeBe32(nb, uint32_t(next + blocks));
    s = file_->write(0, nb, 4);
  }
  if (s) *block = next;
  releaseRange(*file_, kFptAllocLockOffset, 1);
  return s;
}

Status MemoFile::reset() {
  pending_.clear();
  nextFree_ = 0;
  headerDirty_ = false;
  sizeKnown_ = false;
  uint8_t nb[4];
  host::storeBe32(nb, (kFptHeaderSize + blockSize_ - 1) / blockSize_);
  if (Status s = file_->write(0, nb, 4); !s) return s;
  return file_->truncate(kFptHeaderSize);
}

}  // namespace dbf::detail
