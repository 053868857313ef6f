// .dbf file format (FoxPro 2.x flavour) and its header codec.
//
// All multi-byte integers of the header are LITTLE-ENDIAN.
//
// Table header (32 bytes):
//   OFFSET SIZE DESCRIPTION
//   0      1    version: 0x03 plain table, 0xF5 table with an .fpt memo file
//               (0x83 and 0x30 are read too: other writers' memo tables)
//   1      3    date of last update: year - 1900, month, day
//   4      4    record count
//   8      2    header length (table header + field descriptors + 0x0D
//               terminator [+ 263-byte backlink area of some writers])
//   10     2    record length, including the deleted flag byte
//   12     16   reserved
//   28     1    table flags: 0x01 a structural .cdx exists (not relied on)
//   29     1    code page mark
//   30     2    reserved
//
// Field descriptor (32 bytes each, from offset 32, ended by 0x0D):
//   OFFSET SIZE DESCRIPTION
//   0      11   field name, upper-case ASCII, NUL padded
//   11     1    type: 'C' character, 'N' numeric, 'D' date, 'L' logical,
//               'M' memo (10-character block number in the .fpt)
//   12     4    displacement of the field in the record (FoxPro) or 0
//   16     1    length in bytes (C fields: low byte of the length)
//   17     1    decimals (C fields: high byte of the length)
//   18     14   reserved / flags
//
// Records follow the header back to back, each one:
//   OFFSET SIZE DESCRIPTION
//   0      1    ' ' live, '*' deleted
//   1      ...  the fields in descriptor order, as text: C blank padded; N
//               right-aligned number; D "YYYYMMDD" or blanks; L 'T'/'F'/'Y'/
//               'N'/'?'/blank; M block number right-aligned or blanks
// After the last record: 0x1A end-of-file mark (optional on read).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbf/status.h"
#include "dbf/table.h"

namespace dbf::detail {

inline constexpr size_t kDbfHeaderSize = 32;
inline constexpr size_t kDbfFieldSize = 32;
inline constexpr uint8_t kVersionPlain = 0x03;
inline constexpr uint8_t kVersionMemo = 0xF5;
inline constexpr uint8_t kFieldTerminator = 0x0D;
inline constexpr uint8_t kEofMark = 0x1A;
inline constexpr uint8_t kLiveFlag = ' ';
inline constexpr uint8_t kDeletedFlag = '*';
inline constexpr uint32_t kMaxRecordLength = 65535;
inline constexpr int kMaxFields = 2046;

struct DbfHeader {
  uint8_t version = kVersionPlain;
  uint32_t recCount = 0;
  uint16_t headerLen = 0;
  uint16_t recordLen = 0;
  uint8_t flags = 0;
  bool hasMemo = false;
  std::vector<Field> fields;  // with offsets inside the record
};

// Decodes and validates the header bytes (the whole header area, headerLen
// bytes, or at least the 32-byte table header when headerLen is unknown).
// fileSize bounds the record count. `file` names the table in errors.
Status decodeHeader(const std::string& file, const std::vector<uint8_t>& bytes, uint64_t fileSize, DbfHeader* out);

// Builds the header area of a new table from its structure.
Status encodeHeader(const std::string& file, const std::vector<FieldDef>& structure, std::vector<uint8_t>* out,
                    DbfHeader* header);

// The three date bytes at offset 1 for today.
void stampDate(uint8_t* p);

}  // namespace dbf::detail
