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

// dst[0, n) = src[0, n) for sizeof(Chunk) <= n <= 2 * sizeof(Chunk): the
// first and the last chunk, both read before either is written.
template <class Chunk>
inline void copyEnds(uint8_t* d, const uint8_t* s, size_t n) {
  Chunk first, last;
  std::memcpy(&first, s, sizeof first);
  std::memcpy(&last, s + n - sizeof last, sizeof last);
  std::memcpy(d, &first, sizeof first);
  std::memcpy(d + n - sizeof last, &last, sizeof last);
}

// dst[0, n) = src[0, n); the ranges do not overlap.
inline void copyShort(void* dst, const void* src, size_t n) {
  auto* d = static_cast<uint8_t*>(dst);
  auto* s = static_cast<const uint8_t*>(src);
  struct Chunk16 {
    uint8_t b[16];
  };
  if (n <= 16) {
    if (n >= 8) {
      copyEnds<uint64_t>(d, s, n);
    } else if (n >= 4) {
      copyEnds<uint32_t>(d, s, n);
    } else {
      for (size_t i = 0; i < n; ++i) d[i] = s[i];
    }
  } else if (n <= 32) {
    copyEnds<Chunk16>(d, s, n);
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
