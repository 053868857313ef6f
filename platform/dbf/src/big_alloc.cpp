#include "dbf/big_alloc.h"

#include <sys/mman.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace dbf::detail {

namespace {

// Freed blocks are kept for the next build rather than given back: one
// build of several tags (or a rebuild of every tag) asks for blocks of the
// same sizes again and again, and memory fresh from the system costs a
// fault and a clearing on every page first touched, which for these
// buffers costs more than the work done in them.
constexpr size_t kKeepAtMost = size_t(64) << 20;

struct Block {
  void* p;
  size_t bytes;  // as allocated: a kept block may serve a smaller request
};

struct Blocks {
  std::mutex m;
  std::vector<Block> kept;  // free, oldest first
  std::vector<Block> lent;  // given out from kept, with their real size
  size_t keptBytes = 0;
};

Blocks& blocks() {
  static Blocks* b = new Blocks();  // never destroyed: blocks may be freed at exit
  return *b;
}

size_t roundedSize(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* allocateBig(size_t bytes) {
  const size_t rounded = roundedSize(bytes);
  Blocks& b = blocks();
  {
    std::lock_guard<std::mutex> g(b.m);
    // The smallest kept block that holds the request, if it wastes no more
    // than the request itself.
    auto best = b.kept.end();
    for (auto it = b.kept.begin(); it != b.kept.end(); ++it)
      if (it->bytes >= rounded && it->bytes <= 2 * rounded && (best == b.kept.end() || it->bytes < best->bytes))
        best = it;
    if (best != b.kept.end()) {
      Block k = *best;
      b.kept.erase(best);
      b.keptBytes -= k.bytes;
      b.lent.push_back(k);
      return k.p;
    }
  }
  void* p = std::aligned_alloc(kHugePage, rounded);
  if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  // Only a hint: without huge pages the block works the same.
  (void)madvise(p, rounded, MADV_HUGEPAGE);
#endif
  return p;
}

void releaseBig(void* p, size_t bytes) {
  Blocks& b = blocks();
  std::lock_guard<std::mutex> g(b.m);
  Block k{p, roundedSize(bytes)};
  auto it = std::find_if(b.lent.begin(), b.lent.end(), [&](const Block& l) { return l.p == p; });
  if (it != b.lent.end()) {
    k = *it;
    b.lent.erase(it);
  }
  if (k.bytes > kKeepAtMost) {
    std::free(p);
    return;
  }
  try {
    b.kept.push_back(k);
  } catch (const std::bad_alloc&) {
    std::free(p);  // no room to note it
    return;
  }
  b.keptBytes += k.bytes;
  while (b.keptBytes > kKeepAtMost) {
    std::free(b.kept.front().p);
    b.keptBytes -= b.kept.front().bytes;
    b.kept.erase(b.kept.begin());
  }
}

}  // namespace dbf::detail
