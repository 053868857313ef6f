// .fpt memo file format and the memo file codec.
//
// All integers of the memo file are BIG-ENDIAN.
//
// File header (512 bytes, block 0 up to 512 / block size):
//   OFFSET SIZE DESCRIPTION
//   0      4    next free block number (where the next memo is appended)
//   4      2    unused
//   6      2    block size in bytes (64 by default; 1..65535, 0 read as 64)
//   8      504  unused (zero)
//
// Memo block (starts at block number * block size):
//   OFFSET SIZE DESCRIPTION
//   0      4    type: 1 text, 0 picture, 2 object (all read as text); any
//               other value is not a memo block
//   4      4    length of the data in bytes
//   8      n    data, then filler up to the next block boundary
//
// A memo field of the .dbf holds the first block number as right-aligned
// digits in 10 characters, or (as later writers store it) as a 4-byte
// little-endian number in a field of width 4; blanks or 0 mean an empty memo.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbf/env.h"
#include "dbf/status.h"

namespace dbf::detail {

inline constexpr uint32_t kFptHeaderSize = 512;
inline constexpr uint32_t kFptDefaultBlockSize = 64;
inline constexpr uint32_t kFptBlockHeaderSize = 8;
inline constexpr uint32_t kFptTypeText = 1;
inline constexpr uint32_t kFptTypeObject = 2;  // the highest type other writers use
// Lock taken on the memo file while a block is allocated.
inline constexpr uint64_t kFptAllocLockOffset = 0;

class MemoFile {
 public:
  // Writes out what an exclusive open still holds (errors are lost here:
  // closing paths call flush() first).
  ~MemoFile();
  static Status open(const std::string& path, Access access, Share share, std::unique_ptr<MemoFile>* out);
  static Status create(const std::string& path, uint32_t blockSize = kFptDefaultBlockSize);

  // Opening checks that the header's block size fits the file.
  //
  // Reads the memo starting at block `block` (0 gives the empty text).
  // starts, when given, lists (sorted) the blocks where the table's memos
  // start: a stored length that runs into another memo is damage.
  Status read(uint32_t block, std::string* out, const std::vector<uint32_t>* starts = nullptr);
  // Checks that a memo block lies in the file with a plausible header and a
  // length inside the file (and, as for read(), clear of other memos);
  // *length gets that length.
  Status checkBlock(uint32_t block, uint32_t* length, const std::vector<uint32_t>* starts = nullptr);
  // Blocks a memo of len bytes takes.
  uint64_t blocksFor(uint64_t len) const { return (len + kFptBlockHeaderSize + blockSize_ - 1) / blockSize_; }
  // Stores text; *block holds the memo's current block (0 none) on entry and
  // the block now holding it on return (0 for the empty text). The text
  // always goes to new blocks at the next free block, which must be the
  // file's end; the old blocks are checked, never written (the same text
  // again keeps them). A damaged old block or header is reported and
  // nothing is written.
  Status write(std::string_view text, uint32_t* block);
  // Empties the file back to its header (zap).
  Status reset();
  // Exclusive opens gather appended blocks and keep the header's next free
  // block in memory; this writes both out. Blocks always reach the file
  // before the header, and before any record naming them (the table calls
  // flushBlocks() ahead of its own writes), so a process killed in between
  // leaves at worst a header behind the file's end, which the next append
  // passes over.
  Status flush();
  Status flushBlocks();
  uint32_t blockSize() const { return blockSize_; }
  const std::string& path() const { return path_; }
  File& file() { return *file_; }

 private:
  Status readHeader(uint32_t* nextFree);
  Status fileSize(uint64_t* out);
  Status checkSmallerBlockSize(uint64_t next, uint64_t size);
  // Where an append goes: the header's next free block checked against the
  // file's end (shared opens, and the first append of an exclusive one).
  Status appendBlock(size_t blocks, uint32_t* next);
  std::string path_;
  std::unique_ptr<File> file_;
  uint32_t blockSize_ = kFptDefaultBlockSize;
  bool shared_ = true;
  // Exclusive opens only (nobody else moves them once known):
  uint32_t nextFree_ = 0;     // the next free block, 0 unknown
  bool headerDirty_ = false;  // nextFree_ not yet in the header
  uint64_t size_ = 0;         // the file's size with the pending blocks, when sizeKnown_
  bool sizeKnown_ = false;
  std::vector<uint8_t> pending_;  // appended blocks from pendingFirst_ on, not yet written
  uint32_t pendingFirst_ = 0;
};

}  // namespace dbf::detail
