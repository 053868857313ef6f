// Helpers of the compound index tests: an in-memory file that can fail or be
// damaged, fixture bags, and decoding of manifest key cells.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbf/cdx.h"
#include "dbf/env.h"

namespace cdxtest {

// A file held in memory. Copies share nothing; failWriteAfter makes the Nth
// following write fail with an I/O error.
class MemFile final : public dbf::detail::File {
 public:
  explicit MemFile(std::string path, std::vector<uint8_t> bytes = {})
      : path_(std::move(path)), bytes_(std::make_shared<std::vector<uint8_t>>(std::move(bytes))) {}
  // Another handle on the same bytes (another "process" opening the file).
  std::unique_ptr<MemFile> share() const;

  dbf::Status read(uint64_t off, void* buf, size_t n, size_t* got) override;
  dbf::Status write(uint64_t off, const void* buf, size_t n) override;
  dbf::Status size(uint64_t* out) override;
  dbf::Status truncate(uint64_t len) override;
  dbf::Status sync() override { return dbf::Status::Ok(); }
  dbf::Status lock(uint64_t, uint64_t, bool, bool) override { return dbf::Status::Ok(); }
  dbf::Status unlock(uint64_t, uint64_t) override { return dbf::Status::Ok(); }
  const std::string& path() const override { return path_; }

  std::vector<uint8_t>& bytes() { return *bytes_; }
  void failWriteAfter(int n) {
    *failAfter_ = n;
    *growingOnly_ = false;
  }
  // As a full disk: only writes that grow the file count and fail.
  void failGrowingWriteAfter(int n) {
    *failAfter_ = n;
    *growingOnly_ = true;
  }

 private:
  std::string path_;
  std::shared_ptr<std::vector<uint8_t>> bytes_;
  std::shared_ptr<int> failAfter_ = std::make_shared<int>(-1);
  std::shared_ptr<bool> growingOnly_ = std::make_shared<bool>(false);
};

std::vector<uint8_t> readFile(const std::string& path);

// Opens a bag over a memory copy of bytes; fails the test on error.
std::unique_ptr<dbf::CdxBag> openMem(const std::vector<uint8_t>& bytes, const std::string& name,
                                     dbf::CdxBag::Mode mode = dbf::CdxBag::Mode::Exclusive);

// The key a manifest cell stands for in a tag of the given type and length:
// "..." character (cut or padded), 0dYYYYMMDD date, a number.
std::string keyFromCell(const std::string& cell, dbf::KeyType type, size_t keyLength, bool pad = true);
// A key rendered the way the manifests write it.
std::string cellFromKey(const std::string& key, dbf::KeyType type);

}  // namespace cdxtest
