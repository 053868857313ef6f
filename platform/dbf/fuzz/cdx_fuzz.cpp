// libFuzzer target: any bytes opened as a compound index bag, every tag read,
// walked, searched, checked and changed. Only a status may come back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "dbf/cdx.h"
#include "dbf/env.h"

namespace {

class FuzzFile final : public dbf::detail::File {
 public:
  explicit FuzzFile(const uint8_t* data, size_t size) : bytes_(data, data + size) {}
  dbf::Status read(uint64_t off, void* buf, size_t n, size_t* got) override {
    *got = 0;
    if (off < bytes_.size()) {
      *got = std::min<uint64_t>(n, bytes_.size() - off);
      std::memcpy(buf, bytes_.data() + off, *got);
    }
    return dbf::Status::Ok();
  }
  dbf::Status write(uint64_t off, const void* buf, size_t n) override {
    // Growth is refused past 1 MB: enough for any change the target makes.
    if (off + n > (1u << 20)) return dbf::Status::make(dbf::Errc::io, path_, "write", "too big");
    if (bytes_.size() < off + n) bytes_.resize(off + n);
    std::memcpy(bytes_.data() + off, buf, n);
    return dbf::Status::Ok();
  }
  dbf::Status size(uint64_t* out) override {
    *out = bytes_.size();
    return dbf::Status::Ok();
  }
  dbf::Status truncate(uint64_t len) override {
    bytes_.resize(len);
    return dbf::Status::Ok();
  }
  dbf::Status sync() override { return dbf::Status::Ok(); }
  dbf::Status lock(uint64_t, uint64_t, bool, bool) override { return dbf::Status::Ok(); }
  dbf::Status unlock(uint64_t, uint64_t) override { return dbf::Status::Ok(); }
  const std::string& path() const override { return path_; }

 private:
  std::vector<uint8_t> bytes_;
  std::string path_ = "FUZZ.CDX";
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<dbf::CdxBag> bag;
  if (!dbf::CdxBag::open(std::make_unique<FuzzFile>(data, size), dbf::CdxBag::Mode::Exclusive, &bag).ok()) return 0;
  int t = 0;
  for (dbf::CdxTag* tag : bag->tags()) {
    (void)tag->setKeyType(++t % 2 ? dbf::KeyType::Character : dbf::KeyType::Numeric);
    uint64_t n = 0;
    std::vector<dbf::CdxEntry> all;
    std::string broken;
    (void)tag->count(&n);
    (void)tag->entries(&all);
    (void)tag->check(&broken);
    auto c = tag->cursor();
    bool ok = false;
    (void)c->first(&ok);
    for (int i = 0; ok && i < 5000; ++i) (void)c->next(&ok);
    (void)c->last(&ok);
    for (int i = 0; ok && i < 5000; ++i) (void)c->prev(&ok);
    (void)c->seek("A", true, true, &ok);
    (void)c->position(&n);
    (void)tag->countBefore("M", &n);
    std::string key(tag->info().keyLength, 'K');
    for (uint32_t r = 1; r <= 40; ++r) (void)tag->insert(key, r * 7);
    (void)tag->remove(key, 7);
    (void)tag->check(&broken);
  }
  (void)bag->createTag({"NEW", "X", "", dbf::KeyType::Character, 4, false, false}, {{"ABCD", 1}, {"ABCE", 2}}, nullptr);
  (void)bag->deleteTag("NEW");
  return 0;
}
