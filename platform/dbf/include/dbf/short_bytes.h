// Copies and blank fills of a few bytes, as a record's fields take them.
//
// Most fields are 1 to 32 bytes long: a library call costs more than the
// bytes it moves. Two overlapping fixed-size moves, one from each end,
// cover every length of a size class without a loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dbf::detail {

// dst[0, n) = src[0, n); the ranges do not overlap.
inline void copyShort(void* dst, const void* src, size_t n) {
  auto* d = static_cast<uint8_t*>(dst);
  auto* s = static_cast<const uint8_t*>(src);
  struct Chunk16 {
    uint8_t b[16];
  };
  if (n <= 16) {
    if (n >= 8) {
      uint64_t a, b;
      std::memcpy(&a, s, 8);
      std::memcpy(&b, s + n - 8, 8);
      std::memcpy(d, &a, 8);
      std::memcpy(d + n - 8, &b, 8);
    } else if (n >= 4) {
      uint32_t a, b;
      std::memcpy(&a, s, 4);
      std::memcpy(&b, s + n - 4, 4);
      std::memcpy(d, &a, 4);
      std::memcpy(d + n - 4, &b, 4);
    } else {
      for (size_t i = 0; i < n; ++i) d[i] = s[i];
    }
  } else if (n <= 32) {
    Chunk16 a, b;
    std::memcpy(&a, s, 16);
    std::memcpy(&b, s + n - 16, 16);
    std::memcpy(d, &a, 16);
    std::memcpy(d + n - 16, &b, 16);
  } else {
    std::memcpy(d, s, n);
  }
}

// dst[0, n) = blanks.
inline void blankShort(void* dst, size_t n) {
  static constexpr uint8_t kBlanks[32] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                          ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                          ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  if (n > 32) {
    std::memset(dst, ' ', n);
  } else {
    copyShort(dst, kBlanks, n);
  }
}

}  // namespace dbf::detail
