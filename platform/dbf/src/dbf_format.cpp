#include "dbf_format.h"

#include <cctype>
#include <cstring>
#include <ctime>

#include "host/bytes.h"
#include "host/codepage.h"

namespace dbf::detail {

namespace {
bool memoVersion(uint8_t v) { return v == 0xF5 || v == 0x83 || v == 0x30 || v == 0x8B || v == 0x31; }
bool knownVersion(uint8_t v) { return v == 0x03 || memoVersion(v); }
}  // namespace

Status decodeHeader(const std::string& file, const std::vector<uint8_t>& b, uint64_t fileSize, DbfHeader* out) {
  if (b.size() < kDbfHeaderSize) return Status::corrupt(file, "header", "table header truncated");
  DbfHeader h;
  h.version = b[0];
  if (!knownVersion(h.version)) return Status::corrupt(file, "header", "not a table (version byte)");
  h.hasMemo = memoVersion(h.version);
  h.recCount = host::loadLe32(&b[4]);
  h.headerLen = host::loadLe16(&b[8]);
  h.recordLen = host::loadLe16(&b[10]);
  h.flags = b[28];
  if (h.headerLen < kDbfHeaderSize + kDbfFieldSize + 1 || h.headerLen > fileSize)
    return Status::corrupt(file, "header", "bad header length");
  if (h.recordLen < 2) return Status::corrupt(file, "header", "bad record length");
  if (b.size() < h.headerLen) return Status::corrupt(file, "header", "header truncated");
  uint64_t room = fileSize - h.headerLen;
  if (uint64_t(h.recCount) * h.recordLen > room)
    return Status::corrupt(file, "header", "record count past the end of the file");

  uint32_t offset = 1;
  size_t pos = kDbfHeaderSize;
  for (;;) {
    if (pos >= h.headerLen) return Status::corrupt(file, "header", "field list not terminated");
    if (b[pos] == kFieldTerminator) break;
    if (pos + kDbfFieldSize > h.headerLen) return Status::corrupt(file, "header", "field descriptor truncated");
    const uint8_t* d = &b[pos];
    Field f;
    size_t n = 0;
    while (n < 11 && d[n] != 0) ++n;
    f.name.assign(reinterpret_cast<const char*>(d), n);
    while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
    f.name = host::upper1252(f.name);
    f.type = char(std::toupper(d[11]));
    f.length = d[16];
    f.decimals = d[17];
    if (f.type == 'C') {
      f.length = d[16] | (d[17] << 8);
      f.decimals = 0;
    }
    if (f.name.empty()) return Status::corrupt(file, "header", "field without a name");
    switch (f.type) {
      case 'C':
      case 'N':
      case 'F':
      case 'D':
      case 'L':
      case 'M':
        break;
      default:
        return Status::corrupt(file, "field " + f.name, std::string("unknown field type '") + f.type + "'");
    }
    if (f.length == 0) return Status::corrupt(file, "field " + f.name, "zero field length");
    if (f.type == 'D' && f.length != 8) return Status::corrupt(file, "field " + f.name, "bad date width");
    if (f.type == 'M' && f.length != 10 && f.length != 4)
      return Status::corrupt(file, "field " + f.name, "bad memo width");
    if (f.type == 'F') f.type = 'N';
    f.offset = offset;
    offset += uint32_t(f.length);
    if (offset > h.recordLen) return Status::corrupt(file, "field " + f.name, "fields longer than the record");
    h.fields.push_back(std::move(f));
    if (h.fields.size() > size_t(kMaxFields)) return Status::corrupt(file, "header", "too many fields");
    pos += kDbfFieldSize;
  }
  if (h.fields.empty()) return Status::corrupt(file, "header", "table without fields");
  // Every record byte belongs to a field: a length changed in a descriptor
  // would shift every value after it.
  if (offset != h.recordLen)
    return Status::corrupt(
        file, "header",
        "field lengths add up to " + std::to_string(offset) + " bytes, the record has " + std::to_string(h.recordLen));
  *out = std::move(h);
  return {};
}

void stampDate(uint8_t* p) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  p[0] = uint8_t(tm.tm_year);
  p[1] = uint8_t(tm.tm_mon + 1);
  p[2] = uint8_t(tm.tm_mday);
}

Status encodeHeader(const std::string& file, const std::vector<FieldDef>& structure, std::vector<uint8_t>* out,
                    DbfHeader* header) {
  if (structure.empty()) return Status::make(Errc::badArgument, file, "create", "structure without fields");
  if (structure.size() > size_t(kMaxFields)) return Status::make(Errc::badArgument, file, "create", "too many fields");
  DbfHeader h;
  uint32_t recLen = 1;
  for (const FieldDef& d : structure) {
    Field f;
    static_cast<FieldDef&>(f) = d;
    f.name = host::upper1252(f.name);
    f.type = char(std::toupper(static_cast<unsigned char>(f.type)));
    if (f.name.empty() || f.name.size() > 10)
      return Status::make(Errc::badArgument, file, "create", "bad field name '" + d.name + "'");
    for (const Field& g : h.fields)
      if (g.name == f.name) return Status::make(Errc::badArgument, file, "create", "duplicate field " + f.name);
    switch (f.type) {
      case 'C':
        if (f.length < 1 || f.length > 65535)
          return Status::make(Errc::badArgument, file, "create", "bad width of " + f.name);
        f.decimals = 0;
        break;
      case 'N':
        if (f.length < 1 || f.length > 20 || f.decimals < 0 || (f.decimals > 0 && f.decimals > f.length - 2))
          return Status::make(Errc::badArgument, file, "create", "bad width of " + f.name);
        break;
      case 'D':
        f.length = 8;
        f.decimals = 0;
        break;
      case 'L':
        f.length = 1;
        f.decimals = 0;
        break;
      case 'M':
        f.length = 10;
        f.decimals = 0;
        h.hasMemo = true;
        break;
      default:
        return Status::make(Errc::badArgument, file, "create", "bad type of " + f.name);
    }
    f.offset = recLen;
    recLen += uint32_t(f.length);
    h.fields.push_back(f);
  }
  if (recLen > kMaxRecordLength) return Status::make(Errc::badArgument, file, "create", "record too long");
  h.version = h.hasMemo ? kVersionMemo : kVersionPlain;
  h.recordLen = uint16_t(recLen);
  h.headerLen = uint16_t(kDbfHeaderSize + kDbfFieldSize * h.fields.size() + 1);
  std::vector<uint8_t>& b = *out;
  b.assign(h.headerLen, 0);
  b[0] = h.version;
  stampDate(&b[1]);
  host::storeLe32(&b[4], 0);
  host::storeLe16(&b[8], h.headerLen);
  host::storeLe16(&b[10], h.recordLen);
  size_t pos = kDbfHeaderSize;
  for (const Field& f : h.fields) {
    std::memcpy(&b[pos], f.name.data(), f.name.size());
    b[pos + 11] = uint8_t(f.type);
    host::storeLe32(&b[pos + 12], f.offset);
    if (f.type == 'C') {
      b[pos + 16] = uint8_t(f.length & 0xFF);
      b[pos + 17] = uint8_t(f.length >> 8);
    } else {
      b[pos + 16] = uint8_t(f.length);
      b[pos + 17] = uint8_t(f.decimals);
    }
    pos += kDbfFieldSize;
  }
  b[pos] = kFieldTerminator;
  *header = std::move(h);
  return {};
}

}  // namespace dbf::detail
