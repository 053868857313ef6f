// The public tag interface and cursors over a tag's tree.
#include <algorithm>

#include "cdx_tree.h"

namespace dbf {

using namespace detail;
using cdx::kPageSize;
using cdx::Node;

// --- public tag API -------------------------------------------------------------------

namespace {

// Every public call returns this once the tag is marked dropped, before any guarded work runs.
Status droppedStatus(const TagState* t) {
  return Status::make(Errc::noOrder, t->bag->path, "index", "tag " + t->info.name + " was deleted");
}

// The key must be exactly the tag's key length: a 5-byte key for a tag of key length 10 is refused
// with a message naming both numbers.
Status badKey(const TagState* t, size_t got) {
  return Status::make(Errc::badArgument, t->bag->path, "index",
                      "key of " + std::to_string(got) + " bytes for tag " + t->info.name + " of key length " +
                          std::to_string(t->info.keyLength));
}

}  // namespace

const CdxTagInfo& CdxTag::info() const { return st_->info; }
KeyType CdxTag::keyType() const { return st_->type; }

Status CdxTag::setKeyType(KeyType t) {
  if (t == st_->type) return Status::Ok();
  TagState* s = st_;
  return cdxGuard([&] {
    s->flush();  // pending pages were encoded with the old pad byte
    // The cache is dropped only after the pad changes, so cached pages decoded with the old pad
    // are read again; dropping it also bumps the generation, so cursors re-find their entry.
    s->type = t;
    s->pad = cdx::padByte(t);
    s->dropCache();
  });
}

Status CdxTag::insert(std::string_view key, uint32_t recno) {
  TagState* t = st_;
  if (t->dropped) return droppedStatus(t);
  if (key.size() != t->info.keyLength) return badKey(t, key.size());
  return cdxGuard([&] {
    // scope.done() is reached only when t->insert returns normally.
    BagState::Scope scope(*t->bag, t, true);
    t->insert(key, recno);
    scope.done();
  });
}

Status CdxTag::remove(std::string_view key, uint32_t recno, bool* removed, bool* vacated) {
  TagState* t = st_;
  // The outputs are cleared first, so every early return and every failure leaves them false.
  if (removed) *removed = false;
  if (vacated) *vacated = false;
  if (t->dropped) return droppedStatus(t);
  if (key.size() != t->info.keyLength) return badKey(t, key.size());
  return cdxGuard([&] {
    BagState::Scope scope(*t->bag, t, true);
    bool r = t->remove(key, recno);
    scope.done();
    if (removed) *removed = r;
    // A unique tag holds at most one entry per key, so removing one leaves its key with no entry.
    if (vacated) *vacated = r && t->info.unique;
  });
}

Status CdxTag::count(uint64_t* out) {
  TagState* t = st_;
  *out = 0;
  if (t->dropped) return droppedStatus(t);
  return cdxGuard([&] {
    BagState::Scope scope(*t->bag, t, false);
    *out = t->total();
  });
}

namespace {

// The bound is cut to the key length and otherwise kept whole, so a shorter bound acts as a
// prefix: with key length 4, "ABCDEF" becomes "ABCD".
std::string_view cutBound(std::string_view b, size_t kl) { return b.substr(0, std::min(b.size(), kl)); }

// Physical ranks of the first entry not below bound and the first above it.
void bounds(TagState* t, std::string_view bound, uint64_t* lb, uint64_t* ub) {
  bound = cutBound(bound, t->keyLength());
  // lowerBound reports through its last argument the rank of the first entry failing the
  // predicate: for keys AA, AB, AB, AC and bound "AB", lb is 1 and ub is 3.
  if (lb) t->lowerBound([&](std::string_view k, const uint32_t&) { return prefixCompare(k, bound) < 0; }, lb);
  if (ub) t->lowerBound([&](std::string_view k, const uint32_t&) { return prefixCompare(k, bound) <= 0; }, ub);
}

}  // namespace

Status CdxTag::countBefore(std::string_view bound, uint64_t* out) {
  TagState* t = st_;
  *out = 0;
  if (t->dropped) return droppedStatus(t);
  return cdxGuard([&] {
    BagState::Scope scope(*t->bag, t, false);
    uint64_t r = 0;
    // In a descending tag the logical order is reversed, so entries before the bound are those
    // physically above it: with the keys above, 4 - 3 = 1 (only AC).
    if (t->info.descending) {
      bounds(t, bound, nullptr, &r);
      *out = t->total() - r;
    } else {
      bounds(t, bound, &r, nullptr);
      *out = r;
    }
  });
}

Status CdxTag::countThrough(std::string_view bound, uint64_t* out) {
  TagState* t = st_;
  *out = 0;
  if (t->dropped) return droppedStatus(t);
  return cdxGuard([&] {
    BagState::Scope scope(*t->bag, t, false);
    uint64_t r = 0;
    if (t->info.descending) {
      // Descending, the entries through the bound are all those not physically below it: 4 - 1 = 3
      // in the example.
      bounds(t, bound, &r, nullptr);
      *out = t->total() - r;
    } else {
      bounds(t, bound, nullptr, &r);
      *out = r;
    }
  });
}

Status CdxTag::entries(std::vector<CdxEntry>* out) {
  TagState* t = st_;
  out->clear();
  if (t->dropped) return droppedStatus(t);
  return cdxGuard([&] {
    BagState::Scope scope(*t->bag, t, false);
    t->collect(out);
    // collect gathers entries in physical, ascending order.
    if (t->info.descending) std::reverse(out->begin(), out->end());
  });
}

Status CdxTag::check(std::string* broken) {
  TagState* t = st_;
  broken->clear();
  if (t->dropped) return droppedStatus(t);
  return cdxGuard([&] {
    BagState::Scope scope(*t->bag, t, false);
    *broken = t->check();
  });
}

bool tagIsConsistent(CdxTag& tag, std::string* why) {
  std::string broken;
  Status s = tag.check(&broken);
  // A check that cannot run counts as inconsistent, with its status message as the reason.
  if (!s.ok()) broken = s.message();
  if (why) *why = broken;
  return broken.empty();
}

// --- cursors --------------------------------------------------------------------------

struct CdxCursor::Impl {
  TagState* t = nullptr;
  Path path;
  bool valid = false;
  std::string key;
  uint32_t recno = 0;
  // This is the tag generation seen at the last settle; a mismatch means the tag changed and the
  // path must be found again.
  uint64_t generation = 0;
  int direction = 0;      // +1 / -1 physical direction of the current run of moves
  uint64_t hops = 0;      // leaves passed in that run
  bool vanished = false;  // the last sync() found the entry gone

  bool desc() const { return t->info.descending; }

  void settle(bool ok) {
    // The key and record number are copied so that sync() can find the entry again after the pages
    // change.
    valid = ok && t->atEntry(path);
    if (valid) {
      const Node& leaf = t->leafOf(path);
      key = leaf.keys[path.back().index];
      recno = leaf.recnos[path.back().index];
    }
    generation = t->generation;
  }
  void resetRun() {
    direction = 0;
    hops = 0;
  }
  // Re-finds the current entry after the tag changed; when it is gone, lands
  // on the entry logically after it.
  void sync() {
    vanished = false;
    // An invalid cursor has nothing to re-find, and an unchanged generation means the path still
    // holds.
    if (!valid || generation == t->generation) return;
    const std::string k = key;
    const uint32_t r = recno;
    // This lands on the entry itself if it survives, otherwise on the next one in physical order.
    path = t->lowerBound([&](std::string_view a, const uint32_t& b) { return entryLess(a, b, k, r); }, nullptr);
    bool ok = normalize(*t, path);
    bool same = false;
    if (ok) {
      const Node& leaf = t->leafOf(path);
      same = leaf.keys[path.back().index] == k && leaf.recnos[path.back().index] == r;
      // Descending, "logically after" is physically before, so the cursor steps back; past the
      // physical end, this reaches the last entry.
      if (!same && desc()) ok = t->stepPrev(path);
    } else if (desc()) {
      ok = t->stepPrev(path);
    }
    vanished = !same;
    resetRun();
    settle(ok);
  }
  bool step(int physical) {
    // Moves in one direction form a run, and reversing starts the leaf count anew.
    if (direction != physical) {
      direction = physical;
      hops = 0;
    }
    uint32_t before = path.back().page;
    bool ok = physical > 0 ? t->stepNext(path) : t->stepPrev(path);
    // With a file of 10 pages (5120 bytes), the eleventh leaf change in one direction reports a
    // cycle.
    if (path.back().page != before && ++hops > t->bag->fileEnd / kPageSize)
      t->bag->corrupt(path.back().page, "leaf chain longer than the file (page cycle)");
    if (ok && valid) {
      const Node& leaf = t->leafOf(path);
      std::string_view k = leaf.keys[path.back().index];
      uint32_t r = leaf.recnos[path.back().index];
      // A move must land strictly beyond the old entry in the direction moved.
      if (physical > 0 ? !entryLess(key, recno, k, r) : !entryLess(k, r, key, recno))
        t->bag->corrupt(path.back().page, "index entries out of order");
    }
    return ok;
  }
  bool physFirst() {
    // A predicate that is never true gives the first position; normalize skips empty leaves and
    // fails for an empty tag.
    path = t->lowerBound([](std::string_view, const uint32_t&) { return false; }, nullptr);
    return normalize(*t, path);
  }
  bool physLast() {
    // A predicate that is always true gives the position past the end, and stepPrev backs onto the
    // last entry.
    path = t->lowerBound([](std::string_view, const uint32_t&) { return true; }, nullptr);
    return t->stepPrev(path);
  }
};

CdxCursor::CdxCursor(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CdxCursor::~CdxCursor() = default;

std::unique_ptr<CdxCursor> CdxTag::cursor() {
  auto impl = std::make_unique<CdxCursor::Impl>();
  impl->t = st_;
  return std::unique_ptr<CdxCursor>(new CdxCursor(std::move(impl)));
}

bool CdxCursor::valid() const { return impl_->valid; }
const std::string& CdxCursor::key() const { return impl_->key; }
uint32_t CdxCursor::recno() const { return impl_->recno; }

namespace {

template <typename F>
Status cursorOp(CdxCursor::Impl& c, bool* ok, F body) {
  // Each cursor operation syncs under a read scope before its body, and any failure leaves the
  // cursor invalid.
  if (ok) *ok = false;
  if (c.t->dropped) {
    c.valid = false;
    return droppedStatus(c.t);
  }
  Status s = cdxGuard([&] {
    BagState::Scope scope(*c.t->bag, c.t, false);
    c.sync();
    bool r = body();
    if (ok) *ok = r;
  });
  if (!s.ok()) c.valid = false;
  return s;
}

}  // namespace

Status CdxCursor::first(bool* ok) {
  Impl& c = *impl_;
  return cursorOp(c, ok, [&] {
    c.resetRun();
    c.settle(c.desc() ? c.physLast() : c.physFirst());
    return c.valid;
  });
}

Status CdxCursor::last(bool* ok) {
  Impl& c = *impl_;
  return cursorOp(c, ok, [&] {
    c.resetRun();
    c.settle(c.desc() ? c.physFirst() : c.physLast());
    return c.valid;
  });
}

// When the entry the cursor stood on is gone, the entry after it is already
// the next one, and the one before that the previous one.
Status CdxCursor::next(bool* ok) {
  Impl& c = *impl_;
  return cursorOp(c, ok, [&] {
    // After sync() finds the entry gone, the cursor already stands on the logical next entry.
    if (c.vanished || !c.valid) return c.valid;
    c.settle(c.step(c.desc() ? -1 : 1));
    return c.valid;
  });
}

bool CdxCursor::stepInLeaf(bool forward) {
  Impl& c = *impl_;
  TagState* t = c.t;
  // This move works without a scope or sync: it is taken only while the cursor matches the current
  // generation, the bag is not shared and the target sits in the same cached leaf. A false result
  // leaves the caller to make the full move.
  if (!c.valid || c.vanished || t->dropped || t->bag->shared() || c.generation != t->generation) return false;
  // The physical direction is +1 when moving forward in an ascending tag or backward in a
  // descending one.
  const int physical = forward != c.desc() ? 1 : -1;
  PathStep& at = c.path.back();
  const PageTable::Slot* slot = t->pages.find(at.page);
  if (!slot || !slot->node) return false;
  const Node& leaf = *slot->node;
  if (at.index >= leaf.size() || (physical > 0 ? at.index + 1 >= leaf.size() : at.index == 0)) return false;
  const size_t i = physical > 0 ? at.index + 1 : at.index - 1;
  const std::string_view k = leaf.keys[i];
  const uint32_t r = leaf.recnos[i];
  // Entries out of order: the full move reports the damage.
  if (physical > 0 ? !entryLess(c.key, c.recno, k, r) : !entryLess(k, r, c.key, c.recno)) return false;
  // The run state is kept as step() keeps it, so a later full move counts hops correctly.
  if (c.direction != physical) {
    c.direction = physical;
    c.hops = 0;
  }
  at.index = i;
  c.key.assign(k);
  c.recno = r;
  return true;
}

uint32_t CdxCursor::recnoAhead(bool forward, size_t ahead) const {
  const Impl& c = *impl_;
  TagState* t = c.t;
  if (!c.valid || c.vanished || t->dropped || t->bag->shared() || c.generation != t->generation) return 0;
  const PathStep& at = c.path.back();
  const PageTable::Slot* slot = t->pages.find(at.page);
  if (!slot || !slot->node) return 0;
  const Node& leaf = *slot->node;
  const bool up = forward != c.desc();
  // At index 3 in a leaf of 5 entries, moving up, ahead 1 reads index 4, while ahead 2 leaves the
  // leaf and returns 0.
  if (up ? at.index + ahead >= leaf.size() : at.index < ahead || at.index >= leaf.size()) return 0;
  return leaf.recnos[up ? at.index + ahead : at.index - ahead];
}

Status CdxCursor::prev(bool* ok) {
  Impl& c = *impl_;
  return cursorOp(c, ok, [&] {
    // The entry vanished with nothing logically after it, so the previous entry is the logical
    // last.
    if (c.vanished && !c.valid) {
      c.settle(c.desc() ? c.physFirst() : c.physLast());
      return c.valid;
    }
    if (!c.valid) return false;
    // A vanished entry whose cursor stayed valid stands on its successor, and one step back
    // reaches its predecessor.
    c.settle(c.step(c.desc() ? 1 : -1));
    return c.valid;
  });
}

Status CdxCursor::seek(std::string_view key, bool soft, bool seekLast, bool* found) {
  Impl& c = *impl_;
  return cursorOp(c, found, [&] {
    TagState& t = *c.t;
    c.resetRun();
    const std::string_view b = cutBound(key, t.keyLength());
    auto below = [&](std::string_view k, const uint32_t&) { return prefixCompare(k, b) < 0; };
    auto notAbove = [&](std::string_view k, const uint32_t&) { return prefixCompare(k, b) <= 0; };
    Path lb = t.lowerBound(below, nullptr);
    bool atLb = normalize(t, lb);
    bool hit = atLb && prefixCompare(t.leafOf(lb).keys[lb.back().index], b) == 0;
    // Ascending: first match at lb, last before ub. Descending reads backwards.
    bool wantUpper = c.desc() != seekLast;
    // On a hard miss the path stays at lb while the cursor is invalid.
    if (!hit && !soft) {
      c.path = lb;
      c.settle(false);
      return false;
    }
    if (!wantUpper) {
      c.path = std::move(lb);
      // atLb is false when every entry is below the key, and the cursor then becomes invalid.
      c.settle(atLb);
    } else {
      // The entry just before the first one above the key (for a miss, the
      // entry just before lb).
      Path ub = hit ? t.lowerBound(notAbove, nullptr) : std::move(lb);
      bool ok = t.stepPrev(ub);
      c.path = std::move(ub);
      c.settle(ok);
    }
    return hit;
  });
}

Status CdxCursor::seekEntry(std::string_view key, uint32_t recno, bool* found) {
  Impl& c = *impl_;
  return cursorOp(c, found, [&] {
    TagState& t = *c.t;
    c.resetRun();
    std::string k(key);
    c.path = t.lowerBound([&](std::string_view a, const uint32_t& b) { return entryLess(a, b, k, recno); }, nullptr);
    // Only the exact (key, recno) pair counts as found; a miss leaves the cursor invalid.
    bool ok = t.atEntry(c.path) && t.leafOf(c.path).keys[c.path.back().index] == k &&
              t.leafOf(c.path).recnos[c.path.back().index] == recno;
    c.settle(ok);
    return ok;
  });
}

Status CdxCursor::refresh(bool* same) {
  Impl& c = *impl_;
  const bool wasValid = c.valid;
  const std::string key = c.key;
  const uint32_t recno = c.recno;
  // The result is true only when the cursor was valid and sync() kept it on the same entry, not on
  // a neighbour.
  return cursorOp(c, same, [&] { return wasValid && c.valid && c.recno == recno && c.key == key; });
}

Status CdxCursor::goPosition(uint64_t n, bool* ok) {
  Impl& c = *impl_;
  return cursorOp(c, ok, [&] {
    c.resetRun();
    uint64_t total = c.t->total();
    if (n < 1 || n > total) {
      c.settle(false);
      return false;
    }
    // Positions are 1-based in logical order: with 10 entries in a descending tag, position 1 is
    // physical rank 9.
    c.path = c.t->pathAt(c.desc() ? total - n : n - 1);
    c.settle(true);
    return c.valid;
  });
}

Status CdxCursor::position(uint64_t* out) {
  Impl& c = *impl_;
  *out = 0;
  return cursorOp(c, nullptr, [&] {
    if (!c.valid) return false;
    uint64_t r = c.t->rankOf(c.path);
    *out = c.desc() ? c.t->total() - r : r + 1;
    return true;
  });
}

}  // namespace dbf
