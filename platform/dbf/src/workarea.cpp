#include "dbf/workarea.h"

#include <algorithm>
#include <cstring>

#include "dbf/cdx.h"
#include "host/codepage.h"
#include "journal.h"
#include "workarea_internal.h"

namespace dbf {

using detail::keyTypeOf;

WorkArea::WorkArea() = default;

// An area going away with its owner has nobody to tell of a failed last
// write; owners that care close() first and look at the status.
WorkArea::~WorkArea() {
  if (table_) {
    (void)flushRecord();
    cursor_.reset();
    orders_.clear();
    bags_.clear();
    (void)table_->close();
  }
}

WorkArea::Order* WorkArea::current() const {
  return order_ > 0 && order_ <= int(orders_.size()) ? orders_[size_t(order_ - 1)].get() : nullptr;
}

CdxTag* WorkArea::tag(int n) const { return n > 0 && n <= int(orders_.size()) ? orders_[size_t(n - 1)]->tag : nullptr; }

// --- keys -------------------------------------------------------------------

namespace {

// A value's key bytes; a character value is cut to the key's length, and
// padded to it unless it is a prefix to seek.
std::string keyBytes(const KeyValue& v, size_t keyLen, bool padded) {
  switch (v.type) {
    case KeyValue::Type::Character:
      return padded ? encodeCharKey(v.text, keyLen) : v.text.substr(0, keyLen);
    case KeyValue::Type::Numeric:
      return encodeNumericKey(v.number);
    case KeyValue::Type::Date:
      return encodeDateKey(v.date);
    case KeyValue::Type::Logical:
      return encodeLogicalKey(v.logical);
  }
  return {};
}

}  // namespace

Status WorkArea::encode(const Order& o, const KeyValue& v, std::string* out) const {
  if (keyTypeOf(v.type) != o.type)
    return Status::make(Errc::badArgument, table_->path(), "seek", "value of another type than the key", o.name);
  *out = keyBytes(v, o.keyLen, false);
  return {};
}

KeyValue WorkArea::decode(const Order& o, const std::string& key) const {
  switch (o.type) {
    case KeyType::Character:
      return KeyValue::character(key);
    case KeyType::Numeric:
      return KeyValue::numeric(decodeNumericKey(key));
    case KeyType::Date:
      return KeyValue::dateValue(decodeDateKey(key));
    case KeyType::Logical:
      return KeyValue::boolean(!key.empty() && key[0] == 'T');
  }
  return {};
}

// The current record's key in o, nullopt when the FOR condition excludes it.
// A string out already holds is written over, so a kept list of keys is
// refilled without allocating.
Status WorkArea::keyOf(Order& o, std::optional<std::string>* out) {
  if (!*out) out->emplace();
  (*out)->assign(o.keyLen, ' ');
  bool has = false;
  Status s = keyInto(o, (*out)->data(), &has);
  if (!s || !has) out->reset();
  return s;
}

// The same written into out (all o.keyLen bytes of it); *has false
// when the FOR condition excludes the record.
Status WorkArea::keyInto(Order& o, char* out, bool* has) {
  *has = false;
  if (table_->atPhantom()) return {};
  if (o.forNotDeleted && table_->deleted()) return {};
  if (o.cond) {
    bool in = false;
    if (Status s = o.cond->eval(*this, &in); !s) return s;
    if (!in) return {};
  }
  if (o.type == KeyType::Character && o.key->fromRecord(*this, table_->recordBytes(), out, o.keyLen)) {
    *has = true;
    return {};
  }
  KeyValue v;
  if (Status s = o.key->eval(*this, &v); !s) return s;
  if (keyTypeOf(v.type) != o.type)
    return Status::make(Errc::expression, table_->path(), "key", "key changed type", o.name);
  if (v.type == KeyValue::Type::Character) {
    // Cut or blank padded to the key's length, as encodeCharKey() does.
    const size_t n = std::min(v.text.size(), o.keyLen);
    std::memcpy(out, v.text.data(), n);
    std::memset(out + n, ' ', o.keyLen - n);
  } else if (v.type == KeyValue::Type::Numeric && o.keyLen == 8) {
    encodeNumericKeyInto(v.number, out);
  } else {
    const std::string k = keyBytes(v, o.keyLen, true);
    if (k.size() != o.keyLen)
      return Status::make(Errc::expression, table_->path(), "key", "key of another length", o.name);
    std::memcpy(out, k.data(), o.keyLen);
  }
  *has = true;
  return {};
}

// Every entry of out is set; strings it holds are reused.
Status WorkArea::currentKeys(std::vector<std::optional<std::string>>* out) {
  out->resize(orders_.size());
  for (size_t i = 0; i < orders_.size(); ++i)
    if (Status s = keyOf(*orders_[i], &(*out)[i]); !s) return s;
  return {};
}

Status WorkArea::prepareChange() {
  if (changePrepared()) return {};
  if (Status s = table_->requireWrite("write"); !s) return s;
  std::vector<std::optional<std::string>> keys = std::move(oldKeysRoom_);
  if (Status s = currentKeys(&keys); !s) return s;
  // Where the cursor stands on the record, the controlling order's entry is
  // known as stored: it is the one to take away, even when the key gives
  // another value here (an index built by another program, or stale).
  bool same = false;
  if (onCursor_ && current()) {
    if (Status s = cursor_->refresh(&same); !s) return s;
    if (same && cursor_->recno() == table_->recno()) keys[size_t(order_ - 1)] = cursor_->key();
  }
  oldKeys_ = std::move(keys);
  return {};
}

// An open order that holds exactly the keys o would hold without being
// unique: same key and FOR texts, same key type and length. Its entries for a
// value name every live record with that value.
WorkArea::Order* WorkArea::partnerOf(const Order& o) const {
  const CdxTagInfo& mine = o.tag->info();
  for (auto& p : orders_) {
    if (p.get() == &o || p->unique || p->type != o.type || p->keyLen != o.keyLen) continue;
    const CdxTagInfo& theirs = p->tag->info();
    if (host::equalNoCase1252(theirs.keyExpr, mine.keyExpr) && host::equalNoCase1252(theirs.forExpr, mine.forExpr))
      return p.get();
  }
  return nullptr;
}

Status WorkArea::refillUnique(Order& o, const std::string& key, uint32_t skipRecno) {
  // A unique tag lost the record that stood for this value: the lowest other
  // live record with the value takes its place. A partner order lists the
  // candidates; without one, a scan of the table finds them. Either way each
  // candidate's key is evaluated again before it goes in.
  uint32_t saved = table_->recno();
  Status result;
  auto offer = [&](uint32_t r, bool* taken) -> Status {
    *taken = false;
    if (Status s = table_->go(r); !s) return s;
    std::optional<std::string> k;
    if (Status s = keyOf(o, &k); !s) return s;
    if (!k || *k != key) return {};
    *taken = true;
    return o.tag->insert(key, r);
  };
  if (Order* p = partnerOf(o)) {
    std::vector<uint32_t> candidates;
    auto c = p->tag->cursor();
    bool found = false, more = true;
    result = c->seek(key, false, false, &found);
    while (result && found && more && c->valid() && c->key() == key) {
      if (c->recno() != skipRecno) candidates.push_back(c->recno());
      result = c->next(&more);
    }
    std::sort(candidates.begin(), candidates.end());
    bool taken = false;
    for (size_t i = 0; result && !taken && i < candidates.size(); ++i) result = offer(candidates[i], &taken);
  } else {
    uint32_t count = table_->recCount();
    bool taken = false;
    for (uint32_t r = 1; r <= count && result && !taken; ++r)
      if (r != skipRecno) result = offer(r, &taken);
  }
  Status back = table_->go(saved);
  return result ? back : result;
}

Status WorkArea::updateTag(Order& o, const std::optional<std::string>& oldKey, const std::optional<std::string>& newKey,
                           uint32_t recno) {
  if (Status s = o.bag->lock(); !s) return s;
  Status s;
  bool missing = false;
  if (oldKey) {
    bool removed = false, vacated = false;
    s = o.tag->remove(*oldKey, recno, &removed, &vacated);
    if (s && vacated && o.unique) s = refillUnique(o, *oldKey, recno);
    // A unique tag holds only the lowest record of a value; any other tag
    // must have held the record under the key it had.
    missing = s && !removed && !o.unique;
  }
  if (s && newKey) s = o.tag->insert(*newKey, recno);
  Status u = o.bag->unlock();
  if (s && u && missing)
    return Status::corrupt(
        o.bag->path(), "tag " + o.name,
        "record " + std::to_string(recno) + " was not under its key: the index does not match the table (reindex)");
  return s ? u : s;
}

Status WorkArea::flushRecord() {
  if (!table_) return {};
  if (!table_->dirty() && !oldKeys_) return {};
  // Shared: the record and its keys are one change of the journal, undone
  // whole when any part fails (or the process dies half way).
  detail::Journal* j = table_->shared() && !orders_.empty() ? table_->journal() : nullptr;
  const uint32_t rec = table_->recno();
  if (!j) {
    // No tags to put an appended record into (they were closed): whoever
    // settles its note, this area too, does it from the file.
    if (pending_ == rec) {
      if (detail::Journal* own = table_->journal()) own->disown(rec);
      pending_ = 0;
    }
    return flushRecordKeys();
  }
  if (Status s = j->begin(); !s) return s;
  const bool appended = pending_ != 0 && pending_ == rec;
  Status s = flushRecordKeys();
  // An appended record's keys are in: its writer's note goes with them.
  if (s && appended) j->dropPending(rec);
  if (s) s = j->end();
  if (!s) {
    (void)j->abort();
    // The record as the file holds it again; the tags read their pages afresh.
    (void)table_->reloadCurrent();
    onCursor_ = false;
    // Still out of the tags: its keys go in with the next flush.
    if (appended) oldKeys_ = std::vector<std::optional<std::string>>(orders_.size());
  } else if (appended) {
    pending_ = 0;
  }
  return s;
}

Status WorkArea::lockBags(std::vector<size_t>& which, size_t* taken) {
  std::sort(which.begin(), which.end(), [&](size_t x, size_t y) { return bagPaths_[x] < bagPaths_[y]; });
  for (*taken = 0; *taken < which.size(); ++*taken)
    if (Status s = bags_[which[*taken]]->lock(); !s) return s;
  return {};
}

Status WorkArea::unlockBags(const std::vector<size_t>& which, size_t taken) {
  Status result;
  while (taken > 0)
    if (Status u = bags_[which[--taken]]->unlock(); result && !u) result = u;
  return result;
}

Status WorkArea::flushRecordKeys() {
  if (oldKeys_)
    if (Status s = markTagsChanging(); !s) return s;
  if (Status s = table_->flush(); !s) return s;
  if (!oldKeys_) return {};
  std::vector<std::optional<std::string>> now = std::move(newKeysRoom_);
  Status s = currentKeys(&now);
  auto old = std::move(*oldKeys_);
  oldKeys_.reset();
  if (!s) return s;
  uint32_t rec = table_->recno();
  // One index lock per bag for the whole record, taken in path order so two
  // processes never wait on each other's bags.
  std::vector<size_t> locked = std::move(lockedRoom_);
  locked.clear();
  Status result;
  for (size_t b = 0; b < bags_.size(); ++b) {
    bool changes = false;
    for (size_t i = 0; i < orders_.size() && i < old.size(); ++i)
      changes = changes || (orders_[i]->bag == bags_[b].get() && old[i] != now[i]);
    if (changes) locked.push_back(b);
  }
  size_t taken = 0;
  result = lockBags(locked, &taken);
  Status damage;  // a missing entry: reported once every tag is updated
  for (size_t i = 0; i < orders_.size() && i < old.size() && result; ++i) {
    if (old[i] == now[i]) continue;
    result = updateTag(*orders_[i], old[i], now[i], rec);
    if (!result && result.code == Errc::corrupt && damage.ok()) {
      damage = result;
      result = {};
    }
  }
  if (Status u = unlockBags(locked, taken); result && !u) result = u;
  // The record moved in the controlling order: the cursor follows it. A
  // record that left the order keeps the cursor where its entry was.
  size_t ctl = size_t(order_ - 1);
  if (result && onCursor_ && current() && ctl < now.size() && old[ctl] != now[ctl] && now[ctl]) {
    bool found = false;
    result = cursor_->seekEntry(*now[ctl], rec, &found);
    onCursor_ = found;
  }
  oldKeysRoom_ = std::move(old);
  newKeysRoom_ = std::move(now);
  lockedRoom_ = std::move(locked);
  return result ? damage : result;
}

// --- fields -----------------------------------------------------------------

Status WorkArea::putMemo(int i, std::string_view text) { return table_->putMemo(i, text); }

// --- visibility and moves ---------------------------------------------------

bool WorkArea::deletedHidden() const { return ws_->settings().deletedHidden; }

Status WorkArea::visible(bool* out) {
  if (!filtered()) {
    *out = plainlyVisible();
    return {};
  }
  *out = false;
  if (table_->atPhantom()) return {};
  if (ws_->settings().deletedHidden && table_->deleted()) return {};
  if (filter_ && !filter_(*this)) return {};
  if (filterExpr_) {
    bool in = false;
    if (Status s = filterExpr_->eval(*this, &in); !s) return s;
    if (!in) return {};
  }
  *out = true;
  return {};
}

Status WorkArea::phantom(bool eof, bool bof) {
  eof_ = eof;
  bof_ = bof;
  onCursor_ = false;
  return table_->go(0);
}

Status WorkArea::naturalTop(bool* ok) {
  uint32_t count = table_->recCount();
  for (uint32_t r = 1; r <= count; ++r) {
    if (Status s = table_->go(r); !s) return s;
    if (Status s = visible(ok); !s || *ok) return s;
  }
  *ok = false;
  return {};
}

Status WorkArea::naturalBottom(bool* ok) {
  for (uint32_t r = table_->recCount(); r >= 1; --r) {
    if (Status s = table_->go(r); !s) return s;
    if (Status s = visible(ok); !s || *ok) return s;
  }
  *ok = false;
  return {};
}

Status WorkArea::naturalStep(bool forward, bool* ok) {
  uint32_t r = table_->recno();
  // Another user's appends are looked for only on reaching the known end.
  uint32_t count = table_->knownCount();
  *ok = false;
  for (;;) {
    if (forward && r >= count) {
      count = table_->recCount();
      if (r >= count) break;
    }
    if (!forward && r <= 1) break;
    r = forward ? r + 1 : r - 1;
    if (Status s = table_->go(r); !s) return s;
    if (!filtered()) {
      if ((*ok = plainlyVisible())) return {};
      continue;
    }
    if (Status s = visible(ok); !s || *ok) return s;
  }
  return {};
}

int WorkArea::scopeCmp(const Order& o, const std::string& key, const std::string& bound) const {
  size_t n = std::min(bound.size(), key.size());
  int c = std::memcmp(key.data(), bound.data(), n);
  c = c < 0 ? -1 : c > 0 ? 1 : 0;
  return o.descending ? -c : c;
}

bool WorkArea::inScope(const Order& o, const std::string& key, bool* beforeTop) const {
  *beforeTop = false;
  if (o.top && scopeCmp(o, key, *o.top) < 0) {
    *beforeTop = true;
    return false;
  }
  if (o.bottom && scopeCmp(o, key, *o.bottom) > 0) return false;
  return true;
}

// From the cursor's entry, the first entry in the direction whose record is
// visible; stops at the scope's edge.
Status WorkArea::scanCursor(bool forward, bool* ok) {
  Order& o = *current();
  *ok = false;
  while (cursor_->valid()) {
    bool beforeTop = false;
    bool in = inScope(o, cursor_->key(), &beforeTop);
    if (!in && (forward ? !beforeTop : beforeTop)) return {};
    if (in) {
      uint32_t r = cursor_->recno();
      if (!table_->goHeld(r))
        if (Status s = table_->go(r); !s) return s;
      if (table_->atPhantom())
        return Status::corrupt(o.bag->path(), "tag " + o.name,
                               "an entry names record " + std::to_string(r) + ", which the table does not have");
      if (Status s = visible(ok); !s) return s;
      if (*ok) {
        onCursor_ = true;
        return {};
      }
    }
    bool more = true;
    if (!cursor_->stepInLeaf(forward))
      if (Status s = forward ? cursor_->next(&more) : cursor_->prev(&more); !s) return s;
    if (!more) return {};
  }
  return {};
}

Status WorkArea::indexTop(bool* ok) {
  Order& o = *current();
  bool found = false, valid = false;
  if (o.top) {
    if (Status s = cursor_->seek(*o.top, true, false, &found); !s) return s;
  } else if (Status s = cursor_->first(&valid); !s) {
    return s;
  }
  return scanCursor(true, ok);
}

Status WorkArea::indexBottom(bool* ok) {
  Order& o = *current();
  bool found = false, valid = false;
  if (o.bottom) {
    if (Status s = cursor_->seek(*o.bottom, true, true, &found); !s) return s;
  } else if (Status s = cursor_->last(&valid); !s) {
    return s;
  }
  return scanCursor(false, ok);
}

// Puts the cursor on the current record's entry; when the record has none
// (deleted, excluded, changed), on the entry that follows where its key
// would stand.
Status WorkArea::syncCursor(bool* onEntry) {
  Order& o = *current();
  *onEntry = false;
  onCursor_ = false;
  std::optional<std::string> k;
  if (Status s = keyOf(o, &k); !s) return s;
  uint32_t rec = table_->recno();
  if (k) {
    bool found = cursor_->valid() && cursor_->recno() == rec && cursor_->key() == *k;
    if (!found)
      if (Status s = cursor_->seekEntry(*k, rec, &found); !s) return s;
    if (found) {
      *onEntry = onCursor_ = true;
      return {};
    }
  } else {
    // The key the record would have without its FOR condition.
    KeyValue v;
    if (Status s = o.key->eval(*this, &v); !s) return s;
    if (Status s = encode(o, v, &k.emplace()); !s) return s;
    if (o.type == KeyType::Character) *k = encodeCharKey(*k, o.keyLen);
  }
  bool found = false;
  if (Status s = cursor_->seek(*k, true, false, &found); !s) return s;
  while (cursor_->valid() && cursor_->key() == *k && (o.descending ? cursor_->recno() > rec : cursor_->recno() < rec)) {
    bool more = false;
    if (Status s = cursor_->next(&more); !s) return s;
  }
  return {};
}

// Moves start from the cursor's own entry when the area reached the record
// through it; the record's key is evaluated only to find a record reached
// some other way (by number, or after the order changed).
Status WorkArea::indexStep(bool forward, bool* ok) {
  bool more = false;
  if (onCursor_) {
    if (!cursor_->stepInLeaf(forward))
      if (Status s = forward ? cursor_->next(&more) : cursor_->prev(&more); !s) return s;
    // Records in key order lie all over the table: fetch a few steps ahead.
    table_->prefetch(cursor_->recnoAhead(forward, 4));
    return scanCursor(forward, ok);
  }
  bool onEntry = false;
  if (Status s = syncCursor(&onEntry); !s) return s;
  if (onEntry || !forward) {
    if (!onEntry && !cursor_->valid()) {
      if (Status s = cursor_->last(&more); !s) return s;
    } else if (Status s = forward ? cursor_->next(&more) : cursor_->prev(&more); !s) {
      return s;
    }
  }
  return scanCursor(forward, ok);
}

Status WorkArea::moveRelations() {
  inRelation_ = true;
  Status result;
  for (auto& r : relations_) {
    WorkArea* child = ws_->area(r->child);
    if (!child) continue;
    if (eof_) {
      result = child->goTo(0);
    } else {
      KeyValue v;
      result = r->key->eval(*this, &v);
      if (result) {
        if (child->order() > 0) {
          result = child->seek(v, false, false);
        } else {
          result = child->goTo(v.type == KeyValue::Type::Numeric ? uint32_t(std::max(0.0, v.number)) : 0);
        }
      }
    }
    if (!result) break;
  }
  inRelation_ = false;
  return result;
}

Status WorkArea::goTop() {
  if (Status s = flushRecord(); !s) return s;
  found_ = onCursor_ = false;
  bool ok = false;
  Status s = current() ? indexTop(&ok) : naturalTop(&ok);
  if (!s) return s;
  if (ok) {
    eof_ = bof_ = false;
  } else if (Status p = phantom(true, true); !p) {
    return p;
  }
  return afterMove();
}

Status WorkArea::goBottom() {
  if (Status s = flushRecord(); !s) return s;
  found_ = onCursor_ = false;
  bool ok = false;
  Status s = current() ? indexBottom(&ok) : naturalBottom(&ok);
  if (!s) return s;
  if (ok) {
    eof_ = bof_ = false;
  } else if (Status p = phantom(true, true); !p) {
    return p;
  }
  return afterMove();
}

Status WorkArea::goTo(uint32_t n) {
  if (Status s = flushRecord(); !s) return s;
  found_ = onCursor_ = false;
  // The table reads the header's count again only for a number past the one it knows.
  if (Status s = table_->go(n); !s) return s;
  if (table_->atPhantom()) {
    if (Status s = phantom(true, true); !s) return s;
  } else {
    eof_ = bof_ = false;
  }
  return afterMove();
}

Status WorkArea::skip(int64_t n) {
  if (recordPending())
    if (Status s = flushRecord(); !s) return s;
  found_ = false;
  if (n == 0) {
    bof_ = false;
    if (!table_->atPhantom())
      if (Status s = table_->go(table_->recno()); !s) return s;
    return afterMove();
  }
  bool forward = n > 0;
  uint64_t steps = forward ? uint64_t(n) : uint64_t(-n);
  bool ok = true;
  if (table_->atPhantom()) {
    if (forward) {
      if (Status s = phantom(true, false); !s) return s;
      return afterMove();
    }
    // Back from the end: the last visible record is the first step.
    Status s = current() ? indexBottom(&ok) : naturalBottom(&ok);
    if (!s) return s;
    --steps;
  }
  for (; ok && steps > 0; --steps) {
    Status s = current() ? indexStep(forward, &ok) : naturalStep(forward, &ok);
    if (!s) return s;
  }
  if (ok) {
    eof_ = bof_ = false;
  } else if (forward) {
    if (Status s = phantom(true, false); !s) return s;
  } else {
    // Back past the beginning: stay on the first visible record.
    Status s = current() ? indexTop(&ok) : naturalTop(&ok);
    if (!s) return s;
    if (!ok)
      if (Status p = phantom(false, true); !p) return p;
    eof_ = false;
    bof_ = true;
  }
  return afterMove();
}

Status WorkArea::locate(const std::function<bool(std::string_view record)>& match, uint64_t limit, bool* found) {
  *found = false;
  if (Status s = flushRecord(); !s) return s;
  if (table_->atPhantom()) return {};
  if (match(table_->recordBytes())) {
    *found = true;
    return {};
  }
  const uint32_t start = table_->recno();
  // Which records match, and which count as looked at (deleted ones are
  // passed over unseen while hidden), from the file in large reads.
  const uint32_t count = table_->recCount();
  const bool hideDeleted = ws_->settings().deletedHidden;
  std::vector<uint8_t> hit(size_t(count) + 1, 0), live(size_t(count) + 1, 0);
  bool any = false;
  if (Status s = table_->scanRecords(1, count,
                                     [&](uint32_t n, std::string_view bytes) {
                                       live[n] = !(hideDeleted && bytes[0] == '*');
                                       hit[n] = live[n] && match(bytes);
                                       any = any || hit[n];
                                       return true;
                                     });
      !s)
    return s;
  // The record as it is read now must still match and be visible.
  auto take = [&](uint32_t n, bool* ok) -> Status {
    *ok = false;
    if (Status s = table_->go(n); !s) return s;
    if (table_->atPhantom() || !match(table_->recordBytes())) return {};
    return visible(ok);
  };
  bool ok = false;
  uint64_t seen = 1;
  if (Order* o = current(); any && o) {
    std::vector<CdxEntry> entries;
    if (Status s = o->tag->entries(&entries); !s) return s;
    auto at = std::find_if(entries.begin(), entries.end(), [&](const CdxEntry& e) { return e.recno == start; });
    if (at == entries.end()) {
      // The record has no entry of its own (deleted, or outside the FOR
      // condition): the walk starts on the record skip() goes to from it.
      if (Status s = skip(1); !s) return s;
      if (eof_) return goTo(start);
      const uint32_t next = table_->recno();
      at = std::find_if(entries.begin(), entries.end(), [&](const CdxEntry& e) { return e.recno == next; });
    } else {
      ++at;
    }
    for (; at != entries.end() && seen < limit && !ok; ++at) {
      bool beforeTop = false;
      if (!inScope(*o, at->key, &beforeTop)) {
        if (beforeTop) continue;
        break;
      }
      if (at->recno > count || !live[at->recno]) continue;
      ++seen;
      if (hit[at->recno])
        if (Status s = take(at->recno, &ok); !s) return s;
    }
  } else if (any) {
    for (uint32_t n = start + 1; n <= count && seen < limit && !ok; ++n) {
      if (!live[n]) continue;
      ++seen;
      if (hit[n])
        if (Status s = take(n, &ok); !s) return s;
    }
  }
  if (!ok) return goTo(start);
  *found = true;
  found_ = onCursor_ = false;
  eof_ = bof_ = false;
  return afterMove();
}

Status WorkArea::seek(const KeyValue& value, std::optional<bool> softOpt, bool last) {
  if (Status s = flushRecord(); !s) return s;
  Order* o = current();
  if (!o) return Status::make(Errc::noOrder, table_->path(), "seek", "no controlling order");
  onCursor_ = false;
  bool soft = softOpt.value_or(ws_->settings().softSeek);
  std::string b;
  if (Status s = encode(*o, value, &b); !s) return s;
  bool found = false;
  if (Status s = cursor_->seek(b, soft, last, &found); !s) return s;
  bool ok = false;
  if (cursor_->valid()) {
    bool beforeTop = false;
    if (inScope(*o, cursor_->key(), &beforeTop)) {
      if (Status s = scanCursor(!last, &ok); !s) return s;
      if (ok && found && scopeCmp(*o, cursor_->key(), b) != 0) found = false;
      if (ok && !found && !soft) ok = false;
    } else if (beforeTop != last) {
      // Keys outside the scopes do not exist: landing before the top scope
      // (or, seeking the last, after the bottom one), the first (last)
      // visible key inside the scopes decides.
      if (Status s = last ? indexBottom(&ok) : indexTop(&ok); !s) return s;
      found = ok && scopeCmp(*o, cursor_->key(), b) == 0;
      if (ok && !found && !soft) ok = false;
    } else {
      found = false;
    }
  } else {
    found = false;
  }
  found_ = found && ok;
  if (ok) {
    eof_ = bof_ = false;
  } else if (Status s = phantom(true, false); !s) {
    return s;
  }
  return afterMove();
}

// --- changes ----------------------------------------------------------------

Status WorkArea::appendBlank() {
  if (detail::Journal* j = table_->shared() && !orders_.empty() ? table_->journal() : nullptr)
    return appendJournaled(*j);
  // A record with nothing but its fields to write goes out with the
  // table's own append.
  if (oldKeys_ || pending_)
    if (Status s = flushRecord(); !s) return s;
  if (Status s = table_->appendBlank(); !s) return s;
  onCursor_ = false;
  // The blank record enters every tag when it is flushed.
  if (!orders_.empty()) oldKeys_ = std::vector<std::optional<std::string>>(orders_.size());
  eof_ = bof_ = found_ = false;
  return afterMove();
}

// Shared with tags open: the record left behind and the blank record are one
// change, which notes the new record as one whose keys wait for its fields,
// so the tags can be made whole whatever moment the process dies at.
Status WorkArea::appendJournaled(detail::Journal& j) {
  if (Status s = j.begin(); !s) return s;
  // Every bag locked for the whole change: its parts (the record left
  // behind, perhaps the blank record's keys) read the bags' state once.
  std::vector<size_t>& bags = allBags_;
  bags.clear();
  size_t taken = 0;
  for (size_t b = 0; b < bags_.size(); ++b) bags.push_back(b);
  if (Status s = lockBags(bags, &taken); !s) {
    (void)unlockBags(bags, taken);
    (void)j.abort();
    return s;
  }
  if (Status s = flushRecord(); !s) {
    (void)unlockBags(bags, taken);
    (void)j.abort();
    return s;
  }
  // The record left behind, when it was one appended, is in the tags now.
  const uint32_t left = pending_;
  Status s = table_->appendBlank();
  bool noted = false;
  if (s) {
    oldKeys_ = std::vector<std::optional<std::string>>(orders_.size());
    // Its keys go in with its fields; with no place to note it, the blank
    // record's keys go in now and change with its fields.
    noted = j.notePending(table_->recno());
    if (!noted) s = flushRecordKeys();
  }
  if (Status u = unlockBags(bags, taken); s && !u) s = u;
  if (s) s = j.end();
  if (!s) {
    const uint32_t n = table_->recno();
    (void)j.abort();
    oldKeys_.reset();
    (void)table_->go(0);
    if (n > 0) (void)table_->unlockRecord(n);
    (void)phantom(true, true);
    // Undone, the record left behind is out of the tags again, its lock
    // gone with the change: whoever settles such records puts it in.
    if (left) j.disown(left);
    pending_ = 0;
    return s;
  }
  pending_ = noted ? table_->recno() : 0;
  onCursor_ = false;
  eof_ = bof_ = found_ = false;
  if (!noted)
    if (Status p = prepareChange(); !p) return p;
  // An append is a lock too: what dead writers left is settled.
  if (Status p = settleOrphans(); !p) return p;
  return afterMove();
}

Status WorkArea::deleteRecord() {
  if (Status s = prepareChange(); !s) return s;
  return table_->setDeleted(true);
}

Status WorkArea::recall() {
  if (Status s = prepareChange(); !s) return s;
  return table_->setDeleted(false);
}

Status WorkArea::commit() {
  if (Status s = flushRecord(); !s) return s;
  return table_->commit(false);
}

Status WorkArea::buildEntries(Order& o, CdxKeys* out) {
  *out = CdxKeys();
  out->keyLength = o.keyLen;
  const uint32_t count = table_->recCount();
  const size_t kl = o.keyLen, len = table_->recordLength();
  uint32_t r = 1;
  // A character key that reads only the record's own bytes is computed
  // straight from them, with no value built per record, and from the runs
  // of records the table holds, without moving to each; the table ends on
  // the last record all the same.
  if (o.type == KeyType::Character && !o.cond) {
    out->bytes.resize(size_t(count) * kl);
    out->recnos.resize(count);
    size_t keys = 0;
    bool direct = true;
    while (direct && r <= count) {
      uint32_t run = 0;
      const uint8_t* rec = table_->heldRecords(r, &run);
      if (!rec) {
        if (Status s = table_->go(r); !s) return s;
        rec = table_->heldRecords(r, &run);
        if (!rec) {
          rec = reinterpret_cast<const uint8_t*>(table_->recordBytes().data());
          run = 1;
        }
      }
      run = std::min(run, count - r + 1);
      for (const uint8_t* end = rec + size_t(run) * len; rec < end; rec += len, ++r) {
        if (o.forNotDeleted && rec[0] == '*') continue;
        if (!o.key->fromRecord(*this, {reinterpret_cast<const char*>(rec), len}, &out->bytes[keys * kl], kl)) {
          direct = false;  // no such form: the general way from record r on
          break;
        }
        out->recnos[keys++] = r;
      }
    }
    out->bytes.resize(keys * kl);
    out->recnos.resize(keys);
    if (direct) {
      if (count > 0 && table_->recno() != count)
        if (Status s = table_->go(count); !s) return s;
      return {};
    }
  }
  out->reserve(count);
  for (; r <= count; ++r) {
    if (!table_->goHeld(r))
      if (Status s = table_->go(r); !s) return s;
    // Straight into the block; taken back when the record has no key.
    char* key = out->add(r);
    bool has = false;
    if (Status s = keyInto(o, key, &has); !s) return s;
    if (!has) {
      out->recnos.pop_back();
      out->bytes.resize(out->bytes.size() - o.keyLen);
    }
  }
  return {};
}

// Rebuilds the open orders of bag b from the records (exclusive use). The
// bag is written afresh beside the old one and put in its place once
// complete: it ends no larger than a freshly built bag, the old trees
// (perhaps damaged) are never read, and a failure before the swap leaves
// the old bag as it was. Tags of the bag that are not open as orders
// (refused when the bag was opened) are not carried over.
Status WorkArea::rebuildBag(size_t b) {
  cursor_.reset();
  onCursor_ = false;
  CdxBag* old = bags_[b].get();
  const std::string path = bagPaths_[b];
  const std::string fresh = path + ".new";
  if (detail::env().exists(fresh)) (void)detail::env().erase(fresh);
  Status result;
  {
    std::unique_ptr<detail::File> f;
    if (Status s = detail::env().open(fresh, detail::Access::ReadWrite, detail::Share::Exclusive, true, &f); !s)
      return s;
    std::unique_ptr<CdxBag> bag;
    result = CdxBag::create(std::move(f), CdxBag::Mode::Exclusive, &bag);
    for (auto& o : orders_) {
      if (!result) break;
      if (o->bag != old) continue;
      CdxKeys entries;
      result = buildEntries(*o, &entries);
      if (!result) break;
      result = bag->createTagFrom(o->definition(), std::move(entries), nullptr);
    }
    if (result) result = bag->flush();
  }
  if (!result) {
    (void)detail::env().erase(fresh);
    return result;
  }
  bags_[b].reset();
  result = detail::env().rename(fresh, path);
  // Whichever bag is now at the path (the old one when the rename failed)
  // serves the orders again.
  std::unique_ptr<detail::File> f;
  Status s = detail::env().open(path, detail::Access::ReadWrite, detail::Share::Exclusive, false, &f);
  if (s) s = CdxBag::open(std::move(f), CdxBag::Mode::Exclusive, &bags_[b]);
  if (!s) {
    // Without its bag the area cannot keep these orders.
    std::erase_if(orders_, [&](const std::unique_ptr<Order>& o) { return o->bag == old; });
    bags_.erase(bags_.begin() + long(b));
    bagPaths_.erase(bagPaths_.begin() + long(b));
    order_ = 0;
    return s;
  }
  for (auto& o : orders_) {
    if (o->bag != old) continue;
    o->bag = bags_[b].get();
    o->tag = bags_[b]->tag(o->name);
    if (o->tag) {
      if (Status k = o->tag->setKeyType(o->type); !k && result) result = k;
    }
  }
  std::erase_if(orders_, [&](const std::unique_ptr<Order>& o) { return !o->tag; });
  if (order_ > int(orders_.size())) order_ = 0;
  if (!result) return result;
  if (Order* o = current()) cursor_ = o->tag->cursor();
  return {};
}

Status WorkArea::markTagsChanging() {
  detail::Journal* j = table_->shared() ? nullptr : table_->journal();
  return j ? j->markRebuild() : Status{};
}

// Exclusive use writes the bag afresh; shared use builds each tag again in
// place, under the index lock, as one change of the journal, after looking
// again under the journal's lock (another opener may have done it).
Status WorkArea::repairLeftTags(size_t b) {
  detail::Journal* j = table_->journal();
  if (!j)
    return Status::corrupt(bagPaths_[b], "tags",
                           "a writer that died left the tags out of step with the table; open it for writing to "
                           "build them again");
  if (!table_->shared()) {
    Status s = rebuildBag(b);
    return s ? j->clearRebuild(true) : s;
  }
  return changeElsewhere(*j, [&] {
    bool left = false;
    Status s = j->tagsLeftToRebuild(&left);
    for (auto& o : orders_) {
      if (!s || !left) break;
      if (o->bag != bags_[b].get()) continue;
      CdxKeys entries;
      s = buildEntries(*o, &entries);
      if (s) s = o->bag->createTagFrom(o->definition(), std::move(entries), nullptr);
    }
    return s && left ? j->clearRebuild(true) : s;
  });
}

Status WorkArea::changeElsewhere(detail::Journal& j, const std::function<Status()>& work) {
  const uint32_t saved = table_->recno();
  const bool wasPhantom = table_->atPhantom();
  if (Status s = j.begin(); !s) return s;
  Status s = work();
  if (s)
    s = j.end();
  else
    (void)j.abort();
  Status back = wasPhantom ? table_->go(0) : table_->go(saved);
  return s ? back : s;
}

Status WorkArea::settleOrphans() {
  if (orders_.empty()) return {};
  // Cheap when there are none: the journal's header was read with the lock.
  std::vector<uint32_t> dead;
  for (uint32_t n : table_->othersPending()) {
    bool held = false;
    if (Status s = table_->heldElsewhere(n, &held); !s) return s;
    if (!held) dead.push_back(n);
  }
  if (dead.empty()) return {};
  if (table_->readOnly()) return settleOrphansAside();
  detail::Journal* j = table_->journal();
  if (Status s = flushRecord(); !s) return s;
  onCursor_ = false;
  return changeElsewhere(*j, [&] {
    for (uint32_t n : dead) {
      // Looked at again under the journal's lock: another may have settled it.
      if (!j->pending(n)) continue;
      // Past the count: an append undone with its dead writer's change.
      if (n <= table_->recCount()) {
        Status s = table_->go(n);
        oldKeys_ = std::vector<std::optional<std::string>>(orders_.size());
        if (s) s = flushRecordKeys();
        oldKeys_.reset();
        if (!s) return s;
      }
      j->dropPending(n);
    }
    return Status{};
  });
}

// A writable area of its own, with the same bags open, settles them.
Status WorkArea::settleOrphansAside() {
  Workspace aside(ws_->compiler());
  UseOptions o;
  o.exclusive = false;
  o.openStructuralIndex = false;
  Status s = aside.use(table_->path(), o);
  WorkArea* a = s ? aside.current() : nullptr;
  if (a) a->settleOnAdd_ = false;
  for (size_t b = 0; a && s && b < bagPaths_.size(); ++b) s = a->addBag(bagPaths_[b]);
  if (a && s) s = a->settleOrphans();
  if (Status c = aside.closeAll(); s && !c) s = c;
  if (!s && s.code == Errc::accessDenied)
    return Status::corrupt(table_->path(), "tags",
                           "a writer that died left a record out of the tags; open the table with write access to "
                           "put it in");
  return s;
}

Status WorkArea::writeAll() {
  Status s = flushRecord();
  for (auto& bag : bags_)
    if (Status f = bag->flush(); !f && s) s = f;
  if (Status c = table_->commit(false); !c && s) s = c;
  if (detail::Journal* j = table_->journal(); j && s) s = j->clearRebuild(false);
  return s;
}

Status WorkArea::rebuildTags() {
  for (size_t b = 0; b < bags_.size(); ++b)
    if (Status s = rebuildBag(b); !s) return s;
  return {};
}

Status WorkArea::pack() {
  if (Status s = flushRecord(); !s) return s;
  if (!table_->shared())
    if (Status s = markTagsChanging(); !s) return s;
  if (Status s = table_->pack(); !s) return s;
  if (Status s = rebuildTags(); !s) return s;
  return goTop();
}

Status WorkArea::zap() {
  if (Status s = flushRecord(); !s) return s;
  if (!table_->shared())
    if (Status s = markTagsChanging(); !s) return s;
  if (Status s = table_->zap(); !s) return s;
  if (Status s = rebuildTags(); !s) return s;
  return goTop();
}

Status WorkArea::reindex() {
  if (Status s = flushRecord(); !s) return s;
  if (table_->shared()) return Status::make(Errc::notExclusive, table_->path(), "reindex", "needs exclusive use");
  if (table_->readOnly()) return Status::make(Errc::readOnly, table_->path(), "reindex", "table opened read-only");
  if (Status s = rebuildTags(); !s) return s;
  return goTop();
}

Status WorkArea::appendFrom(const std::string& path) {
  if (Status s = flushRecord(); !s) return s;
  if (orders_.empty()) {
    if (Status s = table_->appendFrom(path); !s) return s;
    return goTop();
  }
  // With tags open each record goes through the area so its keys are added.
  std::unique_ptr<Table> src;
  OpenOptions ro;
  ro.readOnly = true;
  if (Status s = Table::open(path, ro, &src); !s) return s;
  uint32_t n = src->recCount();
  for (uint32_t r = 1; r <= n; ++r) {
    if (Status s = src->go(r); !s) return s;
    if (src->deleted()) continue;
    if (Status s = appendBlank(); !s) return s;
    for (int i = 0; i < fieldCount(); ++i) {
      int j = src->fieldIndex(field(i).name);
      if (j < 0) continue;
      Status s;
      const Field& df = field(i);
      const Field& sf = src->field(j);
      if (df.type == 'M' || sf.type == 'M') {
        std::string text;
        if (sf.type == 'M')
          s = src->getMemo(j, &text);
        else
          text = src->getString(j);
        if (s) s = df.type == 'M' ? putMemo(i, text) : putString(i, text);
      } else if (df.type == 'N') {
        s = putNumber(i, src->getNumber(j));
      } else if (df.type == sf.type) {
        if (s = prepareChange(); s) s = table_->putRaw(i, src->raw(j));
      } else if (df.type == 'C') {
        s = putString(i, src->raw(j));
      } else if (df.type == 'D') {
        s = putDate(i, src->getDate(j));
      } else if (df.type == 'L') {
        s = putLogical(i, src->getLogical(j));
      }
      if (!s) return s;
    }
    if (Status s = flushRecord(); !s) return s;
    if (table_->shared() && !table_->fileLocked())
      if (Status s = table_->unlockRecord(table_->recno()); !s) return s;
  }
  if (Status s = table_->commit(false); !s) return s;
  return goTop();
}

// --- locks ------------------------------------------------------------------

Status WorkArea::lockRecord(uint32_t n, bool keepOthers) {
  if (Status s = flushRecord(); !s) return s;
  if (n == 0) n = table_->recno();
  if (Status s = table_->lockRecord(n, keepOthers); !s) return s;
  Status s = settleOrphans();
  if (!s) (void)table_->unlockRecord(n);
  return s;
}

Status WorkArea::unlockRecord(uint32_t n) {
  if (Status s = flushRecord(); !s) return s;
  return table_->unlockRecord(n);
}

Status WorkArea::lockFile() {
  if (Status s = flushRecord(); !s) return s;
  if (Status s = table_->lockFile(); !s) return s;
  Status s = settleOrphans();
  if (!s) (void)table_->unlockAll();
  return s;
}

Status WorkArea::unlock() {
  if (Status s = flushRecord(); !s) return s;
  return table_->unlockAll();
}

}  // namespace dbf
