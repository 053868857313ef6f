// The B+tree of one tag: search, insertion, deletion, bulk build, checks.
//
// NOTES
// A tag is a tree of 512-byte pages (layout in cdx_format.h). Entries are
// (key, recno) pairs; the tree orders them by key bytes, then by record
// number. Interior entries name a child page and repeat the last entry of
// that child's subtree, so a search descends into the first child whose last
// entry is not below the target.
//
// Invariants, checked by TagState::check() and so by tagIsConsistent():
//  (1) entries on a page are strictly ascending by (key, recno);
//  (2) an interior entry holds its child's last (key, recno);
//  (3) every page is reached once from the root, and all leaves lie at the
//      same depth;
//  (4) on each level the left and right sibling links chain the pages in
//      order, with "none" at both ends;
//  (5) the root carries the root attribute and no other page does; exactly
//      the pages of the lowest level are leaves;
//  (6) no page is empty except a root leaf (the empty tag);
//  (7) across the leaves, entries are strictly ascending;
//  (8) a unique tag holds no two entries with the same key;
//  (9) what a cached leaf keeps known of itself (key bytes, largest record
//      number) is what its entries give.
//
// Changes keep them: a page that outgrows 512 bytes splits in two, the new
// right half linked in beside it and announced to the parent (a root split
// grows a new root); a page left empty is unlinked and freed, its parent
// entry dropped; a page left under a quarter full merges with a sibling under
// the same parent when the two fit in one page; a root interior page with a
// single child gives way to that child. Whenever a page's last entry changes,
// the parent entries above it are rewritten.
//
// Walking: cursors keep the path from the root; moving past a leaf's end
// climbs the path and descends again, so sibling links are never trusted for
// reading. Damaged files cannot make a walk loop: descents stop at 32 levels,
// full scans remember the pages seen, and a cursor moving one way reports
// damage once it has passed more leaves than the file has pages.
#include "cdx_tree.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "dbf/big_alloc.h"
#include "host/bytes.h"

namespace dbf::detail {

using cdx::kAttrLeaf;
using cdx::kAttrRoot;
using cdx::kNone;
using cdx::kPageSize;
using cdx::Node;

Status outOfMemory() { return Status::make(Errc::io, "", "index", "out of memory"); }

// --- pages --------------------------------------------------------------------

void TagState::dropCache() {
  pages.clear();
  dirty.clear();
  ++generation;
}

void TagState::validate() {
  uint8_t buf[12];
  bag->readAt(info.headerOffset, buf, sizeof buf, info.headerOffset);
  uint32_t r = host::loadLe32(buf);
  uint32_t c = host::loadLe32(buf + 8);
  if (r != root || c != counter) {
    root = r;
    counter = c;
    dropCache();
  }
}

std::shared_ptr<const Node> TagState::node(uint32_t off, size_t depth) {
  if (depth > kMaxTreeDepth) bag->corrupt(off, "tree deeper than 32 levels (page cycle)");
  if (PageTable::Slot* s = pages.find(off); s && s->node) return s->node;
  if (bag->shared() && uint64_t(off) + kPageSize > bag->fileEnd) bag->refreshSize();
  if (off % kPageSize != 0 || off < kPageSize || uint64_t(off) + kPageSize > bag->fileEnd)
    bag->corrupt(off, "page offset outside the file");
  uint8_t buf[kPageSize];
  bag->readAt(off, buf, kPageSize, off);
  auto n = std::make_shared<Node>();
  std::string why;
  if (!cdx::decodeNode(buf, keyLength(), pad, n.get(), &why)) bag->corrupt(off, why);
  n->offset = off;
  if (!n->leaf()) {
    for (uint32_t c : n->children) {
      if (bag->shared() && uint64_t(c) + kPageSize > bag->fileEnd) bag->refreshSize();
      if (c % kPageSize != 0 || c < kPageSize || uint64_t(c) + kPageSize > bag->fileEnd)
        bag->corrupt(off, "child page offset outside the file");
    }
  }
  PageTable::Slot& slot = pages.at(off);
  slot.node = n;
  if (bag->shared()) {
    slot.image = std::make_unique<uint8_t[]>(kPageSize);
    std::memcpy(slot.image.get(), buf, kPageSize);
  }
  return n;
}

Node& TagState::cached(uint32_t off) {
  PageTable::Slot* s = pages.find(off);
  if (!s || !s->node) bag->corrupt(off, "page left the cache during a change");
  return *s->node;
}

void TagState::put(const Node& n) { putShared(std::make_shared<Node>(n)); }

void TagState::put(Node&& n) { putShared(std::make_shared<Node>(std::move(n))); }

void TagState::put(Node&& n, const cdx::LeafSize& size) {
  auto p = std::make_shared<Node>(std::move(n));
  p->known.keyBytes = size.keyBytes;
  p->known.maxRec = size.maxRec;
  putShared(std::move(p));
}

void TagState::putRelinked(Node&& n, const Node& from) {
  auto p = std::make_shared<Node>(std::move(n));
  p->known.keyBytes = from.known.keyBytes;
  p->known.maxRec = from.known.maxRec;
  putShared(std::move(p));
}

void TagState::putShared(std::shared_ptr<Node> n) {
  PageTable::Slot& s = pages.at(n->offset);
  if (!s.dirty) dirty.push_back(n->offset);
  s.node = std::move(n);
  s.count = PageTable::kUncounted;
  s.dirty = true;
}

void TagState::setRoot(uint32_t off) {
  root = off;
  uint8_t buf[4];
  host::storeLe32(buf, off);
  bag->writeAt(info.headerOffset + cdx::hdr::kRoot, buf, 4);
}

size_t TagState::knownKeyBytes(cdx::Node& leaf) {
  if (leaf.known.keyBytes == cdx::Node::Known::kUnknown)
    leaf.known.keyBytes = cdx::leafKeyBytes(leaf, keyLength(), pad);
  return leaf.known.keyBytes;
}

uint32_t TagState::knownMaxRec(cdx::Node& leaf) {
  if (leaf.known.maxRec == 0) leaf.known.maxRec = cdx::leafMaxRec(leaf);
  return leaf.known.maxRec;
}

cdx::LeafSize TagState::leafSize(const cdx::Node& leaf) {
  return {leaf.known.keyBytes != cdx::Node::Known::kUnknown ? leaf.known.keyBytes
                                                            : cdx::leafKeyBytes(leaf, keyLength(), pad),
          leaf.known.maxRec != 0 ? leaf.known.maxRec : cdx::leafMaxRec(leaf)};
}

void TagState::writeInPlace(Node& n) {
  // A cached page: its slot is there to find.
  PageTable::Slot* s = pages.find(n.offset);
  if (!s) s = &pages.at(n.offset);
  if (!s->dirty) dirty.push_back(n.offset);
  s->count = PageTable::kUncounted;
  s->dirty = true;
}

void TagState::forget(uint32_t off) {
  if (PageTable::Slot* s = pages.find(off)) *s = PageTable::Slot();
}

void TagState::flush() {
  if (dirty.empty()) return;
  // In page order, each once; a page forgotten since it was marked is skipped.
  std::sort(dirty.begin(), dirty.end());
  dirty.erase(std::unique(dirty.begin(), dirty.end()), dirty.end());
  uint8_t buf[kPageSize];
  size_t written = 0;
  // A failed write leaves its page and those after it marked.
  struct Trim {
    std::vector<uint32_t>& list;
    const size_t& written;
    ~Trim() { list.erase(list.begin(), list.begin() + long(written)); }
  } trim{dirty, written};
  for (; written < dirty.size(); ++written) {
    PageTable::Slot* s = pages.find(dirty[written]);
    if (!s || !s->dirty) continue;
    if (s->node) {
      cdx::encodeNode(*s->node, keyLength(), pad, buf);
      bag->writeAt(dirty[written], buf, kPageSize, s->image.get());
      if (bag->shared()) {
        if (!s->image) s->image = std::make_unique<uint8_t[]>(kPageSize);
        std::memcpy(s->image.get(), buf, kPageSize);
      }
    }
    s->dirty = false;
  }
}

// Every change moves the counter in shared mode, so other openers drop their
// cached pages; an exclusive opener has no one to tell but the next opener.
void TagState::bumpCounter() {
  ++generation;
  if (!bag->shared() && counterBumped) return;
  counterBumped = true;
  // Shared use read the counter under the lock this change holds.
  uint8_t old[4];
  host::storeLe32(old, counter);
  ++counter;
  uint8_t buf[4];
  host::storeLe32(buf, counter);
  bag->writeAt(info.headerOffset + cdx::hdr::kCounter, buf, 4, bag->shared() ? old : nullptr);
}

// --- searching ------------------------------------------------------------------

uint64_t TagState::subtreeCount(uint32_t off, size_t depth) {
  PageTable::Slot* slot = pages.find(off);
  if (slot && slot->count != PageTable::kUncounted) return slot->count;
  if (!(slot && slot->node) && depth <= kMaxTreeDepth && off % kPageSize == 0 && off >= kPageSize &&
      uint64_t(off) + kPageSize <= bag->fileEnd) {
    // A leaf only counts: read its header, leave the page uncached.
    uint8_t head[24];
    bag->readAt(off, head, sizeof head, off);
    unsigned bytes = head[23];
    uint64_t c = host::loadLe16(head + 2);
    if ((host::loadLe16(head) & ~kAttrRoot) == kAttrLeaf && bytes > 0 && bytes <= 8 && c * bytes <= cdx::kLeafSpace) {
      pages.at(off).count = c;
      return c;
    }
  }
  auto n = node(off, depth);
  uint64_t c = 0;
  if (n->leaf()) {
    c = n->size();
  } else {
    for (uint32_t child : n->children) c += subtreeCount(child, depth + 1);
  }
  pages.at(off).count = c;
  return c;
}

uint64_t TagState::total() { return subtreeCount(root, 0); }

uint64_t TagState::rankOf(const Path& p) {
  uint64_t r = 0;
  for (size_t l = 0; l + 1 < p.size(); ++l) {
    auto n = node(p[l].page, l);
    for (size_t j = 0; j < p[l].index && j < n->size(); ++j) r += subtreeCount(n->children[j], l + 1);
  }
  return r + p.back().index;
}

Path TagState::pathAt(uint64_t rank) {
  Path p;
  uint32_t off = root;
  for (size_t depth = 0;; ++depth) {
    auto n = node(off, depth);
    if (n->leaf()) {
      if (rank >= n->size()) bag->corrupt(off, "page counts disagree with the tree");
      p.push_back({off, size_t(rank)});
      return p;
    }
    size_t j = 0;
    for (; j < n->size(); ++j) {
      uint64_t c = subtreeCount(n->children[j], depth + 1);
      if (rank < c) break;
      rank -= c;
    }
    if (j == n->size()) bag->corrupt(off, "page counts disagree with the tree");
    p.push_back({off, j});
    off = n->children[j];
  }
}

// The cache keeps the page while the path stands on it: no reference taken.
const Node& TagState::leafOf(const Path& p) { return peek(p.back().page, p.size() - 1); }

bool TagState::atEntry(const Path& p) { return !p.empty() && p.back().index < leafOf(p).size(); }

// Moves to the first entry at or after the path's position.
bool normalize(TagState& t, Path& p) {
  if (t.atEntry(p)) return true;
  for (size_t l = p.size() - 1; l-- > 0;) {
    auto n = t.node(p[l].page, l);
    if (p[l].index + 1 < n->size()) {
      p[l].index++;
      p.resize(l + 1);
      uint32_t off = n->children[p[l].index];
      for (size_t depth = l + 1;; ++depth) {
        auto c = t.node(off, depth);
        p.push_back({off, 0});
        if (c->leaf()) break;
        off = c->children[0];
      }
      if (t.atEntry(p)) return true;
      l = p.size() - 1;  // an empty leaf: keep climbing from it
    }
  }
  p.back().index = t.leafOf(p).size();
  return false;
}

bool TagState::stepNext(Path& p) {
  if (atEntry(p)) p.back().index++;
  return normalize(*this, p);
}

bool TagState::stepPrev(Path& p) {
  {
    const Node& leaf = leafOf(p);
    size_t i = std::min(p.back().index, leaf.size());
    if (i > 0) {
      p.back().index = i - 1;
      return true;
    }
  }
  for (size_t l = p.size() - 1; l-- > 0;) {
    if (p[l].index > 0) {
      auto n = node(p[l].page, l);
      p[l].index = std::min(p[l].index, n->size()) - 1;
      p.resize(l + 1);
      uint32_t off = n->children[p[l].index];
      for (size_t depth = l + 1;; ++depth) {
        auto c = node(off, depth);
        if (c->leaf()) {
          p.push_back({off, c->size()});
          break;
        }
        p.push_back({off, c->size() - 1});
        off = c->children.back();
      }
      if (p.back().index > 0) {
        p.back().index--;
        return true;
      }
      l = p.size() - 1;  // an empty leaf: keep climbing from it
    }
  }
  return false;
}

// --- changes ----------------------------------------------------------------------

namespace {

bool underfull(const Node& n, uint16_t kl, uint8_t pad) {
  if (n.leaf()) return cdx::leafBytes(n, kl, pad) < cdx::kLeafLow;
  return n.size() < cdx::interiorCapacity(kl) / 4;
}

bool fits(const Node& n, uint16_t kl, uint8_t pad) {
  if (n.leaf()) return cdx::leafFits(n, kl, pad);
  return n.size() <= cdx::interiorCapacity(kl);
}

void moveTail(Node& from, Node& to, size_t cut) {
  to.keys.clear();
  to.keys.append(from.keys, cut, from.keys.size());
  to.recnos.assign(from.recnos.begin() + cut, from.recnos.end());
  from.keys.resize(cut);
  from.recnos.resize(cut);
  if (!from.leaf()) {
    to.children.assign(from.children.begin() + cut, from.children.end());
    from.children.resize(cut);
  }
}

void append(Node& to, const Node& from) {
  to.keys.append(from.keys, 0, from.keys.size());
  to.recnos.insert(to.recnos.end(), from.recnos.begin(), from.recnos.end());
  to.children.insert(to.children.end(), from.children.begin(), from.children.end());
}

}  // namespace

// Writes node n at path[level], splitting it when it does not fit and keeping
// the parent's entry for it equal to its last entry.
void TagState::rewrite(Path& path, size_t level, Node n, const cdx::LeafSize* size) {
  const uint16_t kl = keyLength();
  if (size ? size->fits(n.size(), kl) : fits(n, kl, pad)) {
    // Each page goes into the cache as it is made, without another copy.
    auto cur = std::make_shared<Node>(std::move(n));
    if (size) {
      cur->known.keyBytes = size->keyBytes;
      cur->known.maxRec = size->maxRec;
    }
    putShared(cur);
    while (level > 0) {
      auto parent = node(path[level - 1].page, level - 1);
      size_t i = path[level - 1].index;
      if (i >= parent->size()) bag->corrupt(parent->offset, "path index outside the page");
      if (parent->keys[i] == cur->keys.back() && parent->recnos[i] == cur->recnos.back()) return;
      auto up = std::make_shared<Node>(*parent);
      up->keys.set(i, cur->keys.back());
      up->recnos[i] = cur->recnos.back();
      putShared(up);
      cur = std::move(up);
      --level;
    }
    return;
  }
  Node right;
  right.attr = n.attr & kAttrLeaf;
  size_t cut = n.size() / 2;
  moveTail(n, right, cut);
  // Keys differ in length after compression: even the halves out until both
  // fit. A leaf's halves are measured as they go and keep their last measure.
  std::optional<cdx::LeafSize> leftSize, rightSize;
  auto halfFits = [&](const Node& half, std::optional<cdx::LeafSize>& size) {
    if (!half.leaf()) return fits(half, kl, pad);
    size = leafSize(half);
    return size->fits(half.size(), kl);
  };
  while (!halfFits(n, leftSize) && n.size() > 1) {
    right.keys.insert(0, n.keys.back());
    right.recnos.insert(right.recnos.begin(), n.recnos.back());
    if (!n.leaf()) right.children.insert(right.children.begin(), n.children.back());
    n.keys.pop_back();
    n.recnos.pop_back();
    if (!n.leaf()) n.children.pop_back();
  }
  while (!halfFits(right, rightSize) && right.size() > 1) {
    leftSize.reset();
    n.keys.push_back(right.keys.front());
    n.recnos.push_back(right.recnos.front());
    right.keys.erase(0);
    right.recnos.erase(right.recnos.begin());
    if (!n.leaf()) {
      n.children.push_back(right.children.front());
      right.children.erase(right.children.begin());
    }
  }
  right.offset = bag->allocPage();
  right.left = n.offset;
  right.right = n.right;
  n.right = right.offset;
  if (right.right != kNone) {
    auto next = node(right.right, level);
    Node after = *next;
    after.left = right.offset;
    putRelinked(std::move(after), *next);
  }
  auto putHalf = [&](Node&& half, const std::optional<cdx::LeafSize>& size) {
    if (size)
      put(std::move(half), *size);
    else
      put(std::move(half));
  };
  if (level == 0) {
    n.attr &= static_cast<uint16_t>(~kAttrRoot);
    Node top;
    top.attr = kAttrRoot;
    top.offset = bag->allocPage();
    top.keys.push_back(n.keys.back());
    top.keys.push_back(right.keys.back());
    top.recnos = {n.recnos.back(), right.recnos.back()};
    top.children = {n.offset, right.offset};
    const uint32_t topOffset = top.offset;
    putHalf(std::move(n), leftSize);
    putHalf(std::move(right), rightSize);
    put(std::move(top));
    setRoot(topOffset);
    return;
  }
  Node parent = *node(path[level - 1].page, level - 1);
  size_t i = path[level - 1].index;
  if (i >= parent.size()) bag->corrupt(parent.offset, "path index outside the page");
  parent.keys.set(i, n.keys.back());
  parent.recnos[i] = n.recnos.back();
  parent.keys.insert(i + 1, right.keys.back());
  parent.recnos.insert(parent.recnos.begin() + i + 1, right.recnos.back());
  parent.children.insert(parent.children.begin() + i + 1, right.offset);
  putHalf(std::move(n), leftSize);
  putHalf(std::move(right), rightSize);
  rewrite(path, level - 1, std::move(parent));
}

// Unlinks and frees the page at path[level] and drops its parent entry.
void TagState::removeNode(Path& path, size_t level) {
  auto gone = node(path[level].page, level);
  if (gone->left != kNone) {
    auto before = node(gone->left, level);
    Node l = *before;
    l.right = gone->right;
    putRelinked(std::move(l), *before);
  }
  if (gone->right != kNone) {
    auto after = node(gone->right, level);
    Node r = *after;
    r.left = gone->left;
    putRelinked(std::move(r), *after);
  }
  uint32_t off = gone->offset;
  forget(off);
  bag->freePage(off);
  Node parent = *node(path[level - 1].page, level - 1);
  size_t i = path[level - 1].index;
  if (i >= parent.size()) bag->corrupt(parent.offset, "path index outside the page");
  parent.keys.erase(i);
  parent.recnos.erase(parent.recnos.begin() + i);
  parent.children.erase(parent.children.begin() + i);
  uncount(parent.offset);
  shrunk(path, level - 1, std::move(parent));
}

// Writes node n at path[level] after it lost entries: frees it when empty,
// merges it with a sibling when small, collapses a root with one child.
void TagState::shrunk(Path& path, size_t level, Node n, const cdx::LeafSize* size) {
  const uint16_t kl = keyLength();
  if (n.size() == 0) {
    if (level > 0) {
      removeNode(path, level);
      return;
    }
    n.attr = kAttrRoot | kAttrLeaf;
    n.children.clear();
    put(n);
    return;
  }
  if (level == 0) {
    put(n);
    while (!n.leaf() && n.size() == 1) {
      Node child = *node(n.children[0], 1);
      child.attr |= kAttrRoot;
      child.left = child.right = kNone;
      put(child);
      setRoot(child.offset);
      forget(n.offset);
      bag->freePage(n.offset);
      n = std::move(child);
    }
    return;
  }
  // A leaf is measured once: whether it fits, whether it is underfull and
  // whether it joins a sibling all follow from its size.
  std::optional<cdx::LeafSize> mine;
  if (n.leaf()) mine = size ? *size : leafSize(n);
  // Fits: it only shrank. Rewriting fixes the parent's last key. A leaf known
  // to fit goes into the cache as it is and is read back there, not copied.
  std::shared_ptr<const Node> kept;
  if (mine && mine->fits(n.size(), kl)) {
    const uint32_t off = n.offset;
    rewrite(path, level, std::move(n), &*mine);
    kept = node(off, level);
  } else {
    rewrite(path, level, n, mine ? &*mine : nullptr);
  }
  const Node& me = kept ? *kept : n;
  if (mine ? !mine->underfull(me.size(), kl) : !underfull(me, kl, pad)) return;
  // Whether two siblings fit in one page, measured without joining them.
  std::optional<cdx::LeafSize> joinedSize;
  auto joins = [&](const Node& left, const Node& right) {
    joinedSize.reset();
    if (!left.leaf()) return left.size() + right.size() <= cdx::interiorCapacity(kl);
    const cdx::LeafSize l = &left == &me && mine ? *mine : leafSize(left);
    const cdx::LeafSize r = &right == &me && mine ? *mine : leafSize(right);
    size_t keyBytes = l.keyBytes + r.keyBytes;
    if (left.size() > 0 && right.size() > 0)
      keyBytes = keyBytes - cdx::storedKeyBytes(nullptr, right.keys.at(0), kl, pad) +
                 cdx::storedKeyBytes(left.keys.at(left.size() - 1), right.keys.at(0), kl, pad);
    joinedSize = cdx::LeafSize{keyBytes, std::max(l.maxRec, r.maxRec)};
    return joinedSize->fits(left.size() + right.size(), kl);
  };
  auto up = node(path[level - 1].page, level - 1);
  const size_t i = path[level - 1].index;
  if (i > 0) {
    auto left = node(up->children[i - 1], level);
    if (joins(*left, me)) {
      Node parent = *up;
      mergeSiblings(path, level, parent, i - 1, *left, me, joinedSize ? &*joinedSize : nullptr);
      return;
    }
  }
  if (i + 1 < up->size()) {
    auto right = node(up->children[i + 1], level);
    if (joins(me, *right)) {
      Node parent = *up;
      mergeSiblings(path, level, parent, i, me, *right, joinedSize ? &*joinedSize : nullptr);
    }
  }
}

// Joins the pages under parent entries i and i + 1 (left and right, at
// path[level]) into the left one; both fit in one page. The parent then
// loses an entry. size: the joined leaf's, when measured.
void TagState::mergeSiblings(Path& path, size_t level, Node& parent, size_t i, const Node& left, const Node& right,
                             const cdx::LeafSize* size) {
  Node merged = left;
  append(merged, right);
  assert(fits(merged, keyLength(), pad));
  assert(!size ||
         (size->keyBytes == cdx::leafKeyBytes(merged, keyLength(), pad) && size->maxRec == cdx::leafMaxRec(merged)));
  merged.right = right.right;
  if (size)
    put(Node(merged), *size);
  else
    put(merged);
  if (right.right != kNone) {
    auto next = node(right.right, level);
    Node r = *next;
    r.left = merged.offset;
    putRelinked(std::move(r), *next);
  }
  forget(right.offset);
  bag->freePage(right.offset);
  parent.keys.set(i, merged.keys.back());
  parent.recnos[i] = merged.recnos.back();
  parent.keys.erase(i + 1);
  parent.recnos.erase(parent.recnos.begin() + long(i) + 1);
  parent.children.erase(parent.children.begin() + long(i) + 1);
  uncount(parent.offset);
  shrunk(path, level - 1, std::move(parent));
}

void TagState::insert(std::string_view key, uint32_t recno) {
  Path& p = changePath_;
  if (info.unique) {
    lowerBound([&](std::string_view k, const uint32_t&) { return k < key; }, nullptr, p);
    if (normalize(*this, p)) {
      const Node& leaf = leafOf(p);
      if (leaf.keys[p.back().index] == key) {
        uint32_t held = leaf.recnos[p.back().index];
        if (held <= recno) return;
        remove(key, held);
      }
    }
  }
  lowerBound([&](std::string_view k, const uint32_t& r) { return entryLess(k, r, key, recno); }, nullptr, p);
  for (const PathStep& s : p) uncount(s.page);
  cdx::LeafSize size;
  {
    // The leaf's size with the entry: only the key bytes around it change.
    Node& leaf = cached(p.back().page);
    size_t i = std::min(p.back().index, leaf.size());
    if (i < leaf.size() && leaf.keys[i] == key && leaf.recnos[i] == recno) return;
    const uint16_t kl = keyLength();
    const char* prev = i > 0 ? leaf.keys.at(i - 1) : nullptr;
    size.keyBytes = knownKeyBytes(leaf) + cdx::storedKeyBytes(prev, key.data(), kl, pad);
    if (i < leaf.size())
      size.keyBytes = size.keyBytes - cdx::storedKeyBytes(prev, leaf.keys.at(i), kl, pad) +
                      cdx::storedKeyBytes(key.data(), leaf.keys.at(i), kl, pad);
    size.maxRec = std::max(knownMaxRec(leaf), recno);
    // Fast path: the entry fits and is not the page's last, so no other page changes.
    if (i < leaf.size() && size.fits(leaf.size() + 1, kl)) {
      leaf.keys.insert(i, key);
      leaf.recnos.insert(leaf.recnos.begin() + i, recno);
      leaf.known.keyBytes = size.keyBytes;
      leaf.known.maxRec = size.maxRec;
      assert(size.keyBytes == cdx::leafKeyBytes(leaf, kl, pad) && size.maxRec == cdx::leafMaxRec(leaf));
      writeInPlace(leaf);
      bumpCounter();
      return;
    }
  }
  Node n = leafOf(p);
  size_t i = std::min(p.back().index, n.size());
  n.keys.insert(i, key);
  n.recnos.insert(n.recnos.begin() + i, recno);
  assert(size.keyBytes == cdx::leafKeyBytes(n, keyLength(), pad) && size.maxRec == cdx::leafMaxRec(n));
  rewrite(p, p.size() - 1, std::move(n), &size);
  bumpCounter();
}

bool TagState::remove(std::string_view key, uint32_t recno) {
  Path& p = changePath_;
  lowerBound([&](std::string_view k, const uint32_t& r) { return entryLess(k, r, key, recno); }, nullptr, p);
  size_t i = p.back().index;
  {
    const Node& leaf = leafOf(p);
    if (i >= leaf.size() || leaf.keys[i] != key || leaf.recnos[i] != recno) return false;
  }
  for (const PathStep& s : p) uncount(s.page);
  cdx::LeafSize size;
  {
    // The leaf's size without the entry: only the key bytes around it change.
    Node& leaf = cached(p.back().page);
    const uint16_t kl = keyLength();
    const char* prev = i > 0 ? leaf.keys.at(i - 1) : nullptr;
    size.keyBytes = knownKeyBytes(leaf) - cdx::storedKeyBytes(prev, leaf.keys.at(i), kl, pad);
    if (i + 1 < leaf.size())
      size.keyBytes = size.keyBytes - cdx::storedKeyBytes(leaf.keys.at(i), leaf.keys.at(i + 1), kl, pad) +
                      cdx::storedKeyBytes(prev, leaf.keys.at(i + 1), kl, pad);
    size.maxRec = knownMaxRec(leaf);
    if (recno == size.maxRec) size.maxRec = cdx::leafMaxRec(leaf, i);
    // Fast path: not the page's last entry and the page stays well filled.
    if (i + 1 < leaf.size() && (p.size() == 1 || !size.underfull(leaf.size() - 1, kl))) {
      leaf.keys.erase(i);
      leaf.recnos.erase(leaf.recnos.begin() + i);
      leaf.known.keyBytes = size.keyBytes;
      leaf.known.maxRec = size.maxRec;
      assert(size.keyBytes == cdx::leafKeyBytes(leaf, kl, pad) && size.maxRec == cdx::leafMaxRec(leaf));
      writeInPlace(leaf);
      bumpCounter();
      return true;
    }
  }
  Node n = leafOf(p);
  n.keys.erase(i);
  n.recnos.erase(n.recnos.begin() + i);
  assert(size.keyBytes == cdx::leafKeyBytes(n, keyLength(), pad) && size.maxRec == cdx::leafMaxRec(n));
  shrunk(p, p.size() - 1, std::move(n), &size);
  bumpCounter();
  return true;
}

// Packs sorted entries into full leaves, then builds the interior levels,
// in free pages and then new ones at the end of the file, written a run of
// adjacent pages at a time. Leaves are encoded straight from the keys, in
// one pass: each key's bytes go into its leaf as soon as it is known to fit,
// and the leaf's entries when it is full. Only the interior levels hold
// copies of keys (one per page below).
void TagState::build(const CdxKeys& keys, const KeyRef* sorted, size_t total) {
  const uint16_t kl = keyLength();
  auto keyAt = [&](size_t at) { return keys.bytes.data() + size_t(sorted[at].index) * kl; };
  // Leaves as runs of the sorted keys: [starts[i], starts[i + 1]).
  std::vector<size_t> starts{0};
  // The pages: the leaves first, the interior levels added once counted.
  // Room is reserved for the leaves the keys fill when none compresses.
  std::vector<uint8_t, BigAllocator<uint8_t>> buf;
  {
    const size_t perLeaf = std::max<size_t>(1, cdx::kLeafFill / (kl + cdx::leafLayout(UINT32_MAX, kl).entryBytes));
    buf.reserve((total / perLeaf + 2) * kPageSize);
  }
  {
    std::array<uint32_t, cdx::kLeafSpace / 3> recnos;
    std::array<cdx::KeyShare, cdx::kLeafSpace / 3> shares;
    size_t keyBytes = 0, count = 0, keyEnd = kPageSize;
    uint32_t maxRec = 1;
    unsigned entryBytes = cdx::leafLayout(1, kl).entryBytes;  // for maxRec
    uint8_t* page = nullptr;
    auto startLeaf = [&] {
      buf.resize(buf.size() + kPageSize);
      page = buf.data() + buf.size() - kPageSize;
      std::memset(page, 0, kPageSize);
      count = keyBytes = 0;
      keyEnd = kPageSize;
      maxRec = 1;
      entryBytes = cdx::leafLayout(1, kl).entryBytes;
    };
    // Node header (but the neighbours, known once the pages are placed).
    auto endLeaf = [&] {
      host::storeLe16(page + 2, static_cast<uint16_t>(count));
      cdx::writeLeafEntries(page, recnos.data(), shares.data(), count, maxRec, kl, keyEnd);
    };
    startLeaf();
    const char* prev = nullptr;
    for (size_t at = 0; at < total; ++at) {
      // The sorted keys jump around the block: fetch ahead of the walk.
      if (at + 8 < total) __builtin_prefetch(keyAt(at + 8));
      const char* k = keyAt(at);
      const uint32_t recno = sorted[at].recno;
      const size_t trail = cdx::trailingPad(k, kl, pad);
      size_t dup = count > 0 ? cdx::sharedPrefix(prev, k, unsigned(kl - trail)) : 0;
      // A larger record number may widen every entry of the leaf.
      const unsigned wide = recno > maxRec ? cdx::leafLayout(recno, kl).entryBytes : entryBytes;
      if ((count + 1) * wide + keyBytes + (kl - dup - trail) > cdx::kLeafFill && count > 0) {
        endLeaf();
        starts.push_back(at);
        startLeaf();
        dup = 0;
      }
      if (recno > maxRec) {
        maxRec = recno;
        entryBytes = cdx::leafLayout(recno, kl).entryBytes;
      }
      const size_t stored = kl - dup - trail;
      keyEnd -= stored;
      std::memcpy(page + keyEnd, k + dup, stored);
      keyBytes += stored;
      recnos[count] = recno;
      shares[count] = {uint16_t(dup), uint16_t(trail)};
      ++count;
      prev = k;
    }
    endLeaf();
    if (total == 0 || starts.back() != total) starts.push_back(total);
  }
  const size_t leafCount = starts.size() - 1;
  // Interior levels, the lowest first; each entry names its child by index
  // in the level below.
  std::vector<std::vector<Node>> levels;
  {
    const size_t cap = cdx::interiorCapacity(kl);
    std::vector<std::string> lastKeys;
    std::vector<uint32_t> lastRecnos;
    for (size_t i = 0; i < leafCount; ++i) {
      const size_t end = starts[i + 1];
      if (end == starts[i]) {
        lastKeys.emplace_back(kl, static_cast<char>(pad));
        lastRecnos.push_back(0);
        continue;
      }
      lastKeys.emplace_back(keyAt(end - 1), kl);
      lastRecnos.push_back(sorted[end - 1].recno);
    }
    size_t below = leafCount;
    while (below > 1) {
      std::vector<Node> up;
      for (size_t i = 0; i < below; i += cap) {
        Node n;
        size_t end = std::min(below, i + cap);
        for (size_t j = i; j < end; ++j) {
          if (levels.empty()) {
            n.keys.push_back(lastKeys[j]);
            n.recnos.push_back(lastRecnos[j]);
          } else {
            n.keys.push_back(levels.back()[j].keys.back());
            n.recnos.push_back(levels.back()[j].recnos.back());
          }
        }
        up.push_back(std::move(n));
      }
      below = up.size();
      levels.push_back(std::move(up));
    }
  }
  size_t pages = leafCount;
  for (auto& l : levels) pages += l.size();
  // Pages a deleted tag left free are taken first, so rebuilding a tag does
  // not grow the file.
  const std::vector<uint32_t> offs = bag->allocPages(static_cast<uint32_t>(pages));
  size_t next = leafCount;
  for (auto& l : levels) {
    for (Node& n : l) n.offset = offs[next++];
    for (size_t i = 0; i < l.size(); ++i) {
      l[i].left = i > 0 ? l[i - 1].offset : kNone;
      l[i].right = i + 1 < l.size() ? l[i + 1].offset : kNone;
    }
  }
  for (size_t lv = 0; lv < levels.size(); ++lv) {
    size_t j = 0;
    for (Node& n : levels[lv])
      for (size_t k = 0; k < n.keys.size(); ++k, ++j)
        n.children.push_back(lv == 0 ? offs[j] : levels[lv - 1][j].offset);
  }
  if (!levels.empty()) levels.back()[0].attr |= kAttrRoot;
  // The leaves' place in the file, now known.
  for (size_t i = 0; i < leafCount; ++i) {
    uint8_t* page = buf.data() + i * kPageSize;
    host::storeLe16(page, static_cast<uint16_t>(kAttrLeaf | (leafCount == 1 ? kAttrRoot : 0)));
    host::storeLe32(page + 4, i > 0 ? offs[i - 1] : kNone);
    host::storeLe32(page + 8, i + 1 < leafCount ? offs[i + 1] : kNone);
  }
  buf.resize(pages * kPageSize);
  size_t at = leafCount * kPageSize;
  for (auto& l : levels)
    for (Node& n : l) {
      cdx::encodeNode(n, kl, pad, buf.data() + at);
      at += kPageSize;
    }
  // One write per run of adjacent pages.
  for (size_t i = 0; i < pages;) {
    size_t j = i + 1;
    while (j < pages && offs[j] == offs[j - 1] + kPageSize) ++j;
    bag->writeAt(offs[i], buf.data() + i * kPageSize, (j - i) * kPageSize);
    i = j;
  }
  root = levels.empty() ? offs[0] : levels.back()[0].offset;
  dropCache();
}

// --- whole-tree walks -----------------------------------------------------------------

void TagState::freeTree() {
  // A damaged pointer can lead into another tag's tree, whose pages must not
  // be handed out again: only a tree that passes its own check is freed.
  if (!check().empty()) {
    dropCache();
    return;
  }
  std::unordered_set<uint32_t> seen;
  std::vector<std::pair<uint32_t, size_t>> todo{{root, 0}};
  std::vector<uint32_t> pages;
  while (!todo.empty()) {
    auto [off, depth] = todo.back();
    todo.pop_back();
    if (!seen.insert(off).second) bag->corrupt(off, "page reached twice");
    auto n = node(off, depth);
    pages.push_back(off);
    for (uint32_t c : n->children) todo.push_back({c, depth + 1});
  }
  for (uint32_t off : pages) bag->freePage(off);
  dropCache();
}

void TagState::collect(std::vector<CdxEntry>* out) {
  out->clear();
  std::unordered_set<uint32_t> seen;
  std::vector<std::pair<uint32_t, size_t>> todo{{root, 0}};
  while (!todo.empty()) {
    auto [off, depth] = todo.back();
    todo.pop_back();
    if (!seen.insert(off).second) bag->corrupt(off, "page reached twice");
    auto n = node(off, depth);
    if (n->leaf()) {
      for (size_t i = 0; i < n->size(); ++i) out->push_back({std::string(n->keys[i]), n->recnos[i]});
    } else {
      for (size_t i = n->size(); i-- > 0;) todo.push_back({n->children[i], depth + 1});
    }
  }
}

std::string TagState::check() {
  auto hex = [](uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", v);
    return std::string(b);
  };
  std::unordered_set<uint32_t> seen;
  std::vector<uint32_t> level{root};
  std::optional<std::string_view> prevKey;
  uint32_t prevRec = 0;
  std::shared_ptr<const Node> prevLeaf;
  for (size_t depth = 0; !level.empty(); ++depth) {
    std::vector<uint32_t> below;
    bool leaves = false;
    for (size_t i = 0; i < level.size(); ++i) {
      uint32_t off = level[i];
      if (!seen.insert(off).second) return "(3) page " + hex(off) + " reached twice";
      auto n = node(off, depth);
      if (i == 0) leaves = n->leaf();
      if (n->leaf() != leaves) return "(3) leaves at different depths (page " + hex(off) + ")";
      if (n->root() != (depth == 0)) return "(5) root attribute wrong on page " + hex(off);
      if (n->size() == 0 && !(depth == 0 && n->leaf())) return "(6) empty page " + hex(off);
      uint32_t wantLeft = i > 0 ? level[i - 1] : kNone;
      uint32_t wantRight = i + 1 < level.size() ? level[i + 1] : kNone;
      if (n->left != wantLeft || n->right != wantRight)
        return "(4) sibling links of page " + hex(off) + " disagree with the tree";
      for (size_t k = 1; k < n->size(); ++k)
        if (!entryLess(n->keys[k - 1], n->recnos[k - 1], n->keys[k], n->recnos[k]))
          return "(1) entries out of order on page " + hex(off);
      if (n->leaf()) {
        if ((n->known.keyBytes != Node::Known::kUnknown &&
             n->known.keyBytes != cdx::leafKeyBytes(*n, keyLength(), pad)) ||
            (n->known.maxRec != 0 && n->known.maxRec != cdx::leafMaxRec(*n)))
          return "(9) leaf " + hex(off) + " keeps a stale measure of itself";
        for (size_t k = 0; k < n->size(); ++k) {
          if (prevKey) {
            if (!entryLess(*prevKey, prevRec, n->keys[k], n->recnos[k]))
              return "(7) entries out of order entering page " + hex(off);
            if (info.unique && *prevKey == n->keys[k]) return "(8) duplicate key in unique tag on page " + hex(off);
          }
          prevKey = n->keys[k];
          prevRec = n->recnos[k];
        }
        prevLeaf = n;  // keeps prevKey alive
        continue;
      }
      for (size_t k = 0; k < n->size(); ++k) {
        auto c = node(n->children[k], depth + 1);
        if (c->size() == 0) return "(6) empty page " + hex(c->offset);
        if (c->keys.back() != n->keys[k] || c->recnos.back() != n->recnos[k])
          return "(2) entry " + std::to_string(k) + " of page " + hex(off) + " is not its child's last entry";
        below.push_back(n->children[k]);
      }
    }
    if (!leaves && below.empty()) return "(6) interior level without children";
    level = std::move(below);
  }
  return {};
}

}  // namespace dbf::detail
