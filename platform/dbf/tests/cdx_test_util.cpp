/*
 * Helpers for the compound index tests: an in-memory File, and conversions between manifest text
 * cells and encoded keys. Handles made by share() point at one byte vector and one pair of failure
 * settings. A failure armed through any handle therefore counts down on writes made through all of
 * them. keyFromCell and cellFromKey are the two directions the fixture tests use to compare keys
 * in their manifest form.
 */
#include "cdx_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "dbf/value.h"
#include "dbf_test_util.h"

namespace cdxtest {

// The new handle's own fresh state is replaced by this handle's shared pointers, so bytes and
// failure settings are shared, not copied.
std::unique_ptr<MemFile> MemFile::share() const {
  auto f = std::make_unique<MemFile>(path_);
  f->bytes_ = bytes_;
  f->failAfter_ = failAfter_;
  f->growingOnly_ = growingOnly_;
  return f;
}

// A read starting at or past the end returns Ok with got 0. A read crossing the end is short: size
// 100, off 90, n 20 gives got 10.
dbf::Status MemFile::read(uint64_t off, void* buf, size_t n, size_t* got) {
  *got = 0;
  if (off < bytes_->size()) {
    *got = std::min<uint64_t>(n, bytes_->size() - off);
    std::memcpy(buf, bytes_->data() + off, *got);
  }
  return dbf::Status::Ok();
}

dbf::Status MemFile::write(uint64_t off, const void* buf, size_t n) {
  // Every write counts unless growing-only mode is set. In that mode only writes ending past the
  // current size count; for a 4096-byte file, a write at 4096 counts and a rewrite at 0 does not.
  const bool counted = !*growingOnly_ || off + n > bytes_->size();
  // The -1 default never fails. With n set, n counted writes succeed, and the count then stays at
  // 0 so every later counted write fails.
  if (counted && *failAfter_ == 0) {
    dbf::Status s = dbf::Status::make(dbf::Errc::io, path_, "write", "disk full");
    s.osError = 28;
    return s;
  }
  if (counted && *failAfter_ > 0) --*failAfter_;
  // A write past the end first grows the vector, and any gap is zero-filled by resize.
  if (bytes_->size() < off + n) bytes_->resize(off + n);
  std::memcpy(bytes_->data() + off, buf, n);
  return dbf::Status::Ok();
}

dbf::Status MemFile::size(uint64_t* out) {
  *out = bytes_->size();
  return dbf::Status::Ok();
}

dbf::Status MemFile::truncate(uint64_t len) {
  bytes_->resize(len);
  return dbf::Status::Ok();
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields an empty vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::unique_ptr<dbf::CdxBag> openMem(const std::vector<uint8_t>& bytes, const std::string& name,
                                     dbf::CdxBag::Mode mode) {
  std::unique_ptr<dbf::CdxBag> bag;
  dbf::Status s = dbf::CdxBag::open(std::make_unique<MemFile>(name, bytes), mode, &bag);
  EXPECT_TRUE(s.ok()) << s.message();
  return bag;
}

std::string keyFromCell(const std::string& cell, dbf::KeyType type, size_t keyLength, bool pad) {
  // A quoted cell is character text. Unpadded it is returned as is; padded it is cut or
  // space-filled to keyLength.
  if (!cell.empty() && cell[0] == '"') {
    std::string text = dbftest::unquote(cell);
    if (!pad) return text;
    return dbf::encodeCharKey(text, keyLength);
  }
  // A date cell is exactly "0dYYYYMMDD": "0d20000229" gives 2000, 2, 29. Year 0 gives the empty
  // date key 0.
  if (cell.size() == 10 && cell[0] == '0' && cell[1] == 'd') {
    int y = std::stoi(cell.substr(2, 4)), m = std::stoi(cell.substr(6, 2)), d = std::stoi(cell.substr(8, 2));
    return dbf::encodeDateKey(y == 0 ? 0 : dbf::julianFromYmd(y, m, d));
  }
  if (cell == ".T." || cell == ".F.") return dbf::encodeLogicalKey(cell == ".T.");
  (void)type;
  // Any other cell is parsed as a number; std::stod throws on text that is not one.
  return dbf::encodeNumericKey(std::stod(cell));
}

std::string cellFromKey(const std::string& key, dbf::KeyType type) {
  switch (type) {
    case dbf::KeyType::Character:
      return dbftest::quote(key);
    case dbf::KeyType::Date: {
      int32_t jd = dbf::decodeDateKey(key);
      // Julian day 0 renders as the all-zero date, the inverse of keyFromCell's year-0 case.
      if (jd == 0) return "0d00000000";
      int y, m, d;
      dbf::ymdFromJulian(jd, &y, &m, &d);
      char b[16];
      std::snprintf(b, sizeof b, "0d%04d%02d%02d", y, m, d);
      return b;
    }
    case dbf::KeyType::Logical:
      // Any key other than "T" renders as .F..
      return key == "T" ? ".T." : ".F.";
    case dbf::KeyType::Numeric: {
      char b[64];
      // %.15g prints at most 15 significant digits, so 0.115 renders as "0.115".
      std::snprintf(b, sizeof b, "%.15g", dbf::decodeNumericKey(key));
      return b;
    }
  }
  return {};
}

}  // namespace cdxtest
