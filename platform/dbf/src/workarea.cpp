#include "dbf/workarea.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "dbf/cdx.h"
#include "dbf/env.h"

namespace dbf {

namespace {

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

KeyType keyTypeOf(KeyValue::Type t) {
  switch (t) {
    case KeyValue::Type::Character: return KeyType::Character;
    case KeyValue::Type::Numeric: return KeyType::Numeric;
    case KeyValue::Type::Date: return KeyType::Date;
    case KeyValue::Type::Logical: return KeyType::Logical;
  }
  return KeyType::Character;
}

}  // namespace

struct WorkArea::Order {
  CdxBag* bag = nullptr;
  CdxTag* tag = nullptr;
  std::string name;
  std::unique_ptr<CompiledKey> key;
  std::unique_ptr<CompiledCondition> cond;  // FOR other than !Deleted()
  bool forNotDeleted = false;
  KeyType type = KeyType::Character;
  size_t keyLen = 0;
  bool descending = false;
  bool unique = false;
  std::optional<std::string> top, bottom;  // encoded scope bounds
  std::optional<KeyValue> topValue, bottomValue;
};

struct WorkArea::Relation {
  int child = 0;
  std::string text;
  std::unique_ptr<CompiledKey> key;
};

WorkArea::WorkArea() = default;

WorkArea::~WorkArea() {
  if (table_) {
    flushRecord();
    cursor_.reset();
    orders_.clear();
    bags_.clear();
    table_->close();
  }
}

WorkArea::Order* WorkArea::current() const {
  return order_ > 0 && order_ <= int(orders_.size()) ? orders_[size_t(order_ - 1)].get() : nullptr;
}

CdxTag* WorkArea::tag(int n) const {
  return n > 0 && n <= int(orders_.size()) ? orders_[size_t(n - 1)]->tag : nullptr;
}

// --- keys -------------------------------------------------------------------

Status WorkArea::encode(const Order& o, const KeyValue& v, std::string* out) const {
  if (keyTypeOf(v.type) != o.type)
    return Status::make(Errc::badArgument, table_->path(), "seek", "value of another type than the key", o.name);
  switch (v.type) {
    case KeyValue::Type::Character: *out = v.text.substr(0, o.keyLen); break;
    case KeyValue::Type::Numeric: *out = encodeNumericKey(v.number); break;
    case KeyValue::Type::Date: *out = encodeDateKey(v.date); break;
    case KeyValue::Type::Logical: *out = encodeLogicalKey(v.logical); break;
  }
  return {};
}

KeyValue WorkArea::decode(const Order& o, const std::string& key) const {
  switch (o.type) {
    case KeyType::Character: return KeyValue::character(key);
    case KeyType::Numeric: return KeyValue::numeric(decodeNumericKey(key));
    case KeyType::Date: return KeyValue::dateValue(decodeDateKey(key));
    case KeyType::Logical: return KeyValue::boolean(!key.empty() && key[0] == 'T');
  }
  return {};
}

// The current record's key in o, nullopt when the FOR condition excludes it.
Status WorkArea::keyOf(Order& o, std::optional<std::string>* out) {
  out->reset();
  if (table_->atPhantom()) return {};
  if (o.forNotDeleted && table_->deleted()) return {};
  if (o.cond) {
    bool in = false;
    if (Status s = o.cond->eval(*this, &in); !s) return s;
    if (!in) return {};
  }
  KeyValue v;
  if (Status s = o.key->eval(*this, &v); !s) return s;
  if (keyTypeOf(v.type) != o.type)
    return Status::make(Errc::expression, table_->path(), "key", "key changed type", o.name);
  switch (v.type) {
    case KeyValue::Type::Character: *out = encodeCharKey(v.text, o.keyLen); break;
    case KeyValue::Type::Numeric: *out = encodeNumericKey(v.number); break;
    case KeyValue::Type::Date: *out = encodeDateKey(v.date); break;
    case KeyValue::Type::Logical: *out = encodeLogicalKey(v.logical); break;
  }
  return {};
}

Status WorkArea::currentKeys(std::vector<std::optional<std::string>>* out) {
  out->assign(orders_.size(), std::nullopt);
  for (size_t i = 0; i < orders_.size(); ++i)
    if (Status s = keyOf(*orders_[i], &(*out)[i]); !s) return s;
  return {};
}

Status WorkArea::prepareChange() {
  if (oldKeys_ || orders_.empty() || table_->atPhantom()) return {};
  std::vector<std::optional<std::string>> keys;
  if (Status s = currentKeys(&keys); !s) return s;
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
    if (equalsNoCase(theirs.keyExpr, mine.keyExpr) && equalsNoCase(theirs.forExpr, mine.forExpr)) return p.get();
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

Status WorkArea::updateTag(Order& o, const std::optional<std::string>& oldKey,
                           const std::optional<std::string>& newKey, uint32_t recno) {
  if (Status s = o.bag->lock(); !s) return s;
  Status s;
  if (oldKey) {
    bool removed = false, vacated = false;
    s = o.tag->remove(*oldKey, recno, &removed, &vacated);
    if (s && vacated && o.unique) s = refillUnique(o, *oldKey, recno);
  }
  if (s && newKey) s = o.tag->insert(*newKey, recno);
  Status u = o.bag->unlock();
  return s ? u : s;
}

Status WorkArea::flushRecord() {
  if (!table_) return {};
  if (!table_->dirty() && !oldKeys_) return {};
  if (Status s = table_->flush(); !s) return s;
  if (!oldKeys_) return {};
  std::vector<std::optional<std::string>> now;
  Status s = currentKeys(&now);
  auto old = std::move(*oldKeys_);
  oldKeys_.reset();
  if (!s) return s;
  uint32_t rec = table_->recno();
  // One index lock per bag for the whole record, taken in path order so two
  // processes never wait on each other's bags.
  std::vector<size_t> locked;
  Status result;
  for (size_t b = 0; b < bags_.size(); ++b) {
    bool changes = false;
    for (size_t i = 0; i < orders_.size() && i < old.size(); ++i)
      changes = changes || (orders_[i]->bag == bags_[b].get() && old[i] != now[i]);
    if (changes) locked.push_back(b);
  }
  std::sort(locked.begin(), locked.end(), [&](size_t x, size_t y) { return bagPaths_[x] < bagPaths_[y]; });
  size_t taken = 0;
  for (; taken < locked.size() && result; ++taken) result = bags_[locked[taken]]->lock();
  if (!result) --taken;
  for (size_t i = 0; i < orders_.size() && i < old.size() && result; ++i) {
    if (old[i] == now[i]) continue;
    result = updateTag(*orders_[i], old[i], now[i], rec);
  }
  while (taken > 0) {
    Status u = bags_[locked[--taken]]->unlock();
    if (result && !u) result = u;
  }
  return result;
}

// --- fields -----------------------------------------------------------------

Status WorkArea::putString(int i, std::string_view v) {
  if (Status s = prepareChange(); !s) return s;
  return table_->putString(i, v);
}
Status WorkArea::putNumber(int i, double v) {
  if (Status s = prepareChange(); !s) return s;
  return table_->putNumber(i, v);
}
Status WorkArea::putDate(int i, int32_t jd) {
  if (Status s = prepareChange(); !s) return s;
  return table_->putDate(i, jd);
}
Status WorkArea::putLogical(int i, bool v) {
  if (Status s = prepareChange(); !s) return s;
  return table_->putLogical(i, v);
}
Status WorkArea::putMemo(int i, std::string_view text) { return table_->putMemo(i, text); }

// --- visibility and moves ---------------------------------------------------

Status WorkArea::visible(bool* out) {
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
  uint32_t count = table_->recCount();
  *ok = false;
  while (forward ? r < count : r > 1) {
    r = forward ? r + 1 : r - 1;
    if (Status s = table_->go(r); !s) return s;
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
      if (Status s = table_->go(cursor_->recno()); !s) return s;
      if (Status s = visible(ok); !s || *ok) return s;
    }
    bool more = false;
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
  std::optional<std::string> k;
  if (Status s = keyOf(o, &k); !s) return s;
  uint32_t rec = table_->recno();
  if (k) {
    if (cursor_->valid() && cursor_->recno() == rec && cursor_->key() == *k) {
      *onEntry = true;
      return {};
    }
    bool found = false;
    if (Status s = cursor_->seekEntry(*k, rec, &found); !s) return s;
    if (found) {
      *onEntry = true;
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

Status WorkArea::indexStep(bool forward, bool* ok) {
  bool onEntry = false;
  if (Status s = syncCursor(&onEntry); !s) return s;
  bool more = false;
  if (onEntry || !forward) {
    if (!onEntry && !cursor_->valid()) {
      if (Status s = cursor_->last(&more); !s) return s;
    } else if (Status s = forward ? cursor_->next(&more) : cursor_->prev(&more); !s) {
      return s;
    }
  }
  return scanCursor(forward, ok);
}

Status WorkArea::afterMove() {
  if (relations_.empty() || inRelation_) return {};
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
  found_ = false;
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
  found_ = false;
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
  found_ = false;
  if (n == 0 || n > table_->recCount()) {
    if (Status s = phantom(true, true); !s) return s;
  } else {
    if (Status s = table_->go(n); !s) return s;
    eof_ = bof_ = false;
  }
  return afterMove();
}

Status WorkArea::skip(int64_t n) {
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

Status WorkArea::seek(const KeyValue& value, std::optional<bool> softOpt, bool last) {
  if (Status s = flushRecord(); !s) return s;
  Order* o = current();
  if (!o) return Status::make(Errc::noOrder, table_->path(), "seek", "no controlling order");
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
  if (Status s = flushRecord(); !s) return s;
  if (Status s = table_->appendBlank(); !s) return s;
  // The blank record enters every tag when it is flushed.
  if (!orders_.empty()) oldKeys_ = std::vector<std::optional<std::string>>(orders_.size());
  eof_ = bof_ = found_ = false;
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

Status WorkArea::buildEntries(Order& o, std::vector<CdxEntry>* out) {
  out->clear();
  uint32_t count = table_->recCount();
  out->reserve(count);
  for (uint32_t r = 1; r <= count; ++r) {
    if (Status s = table_->go(r); !s) return s;
    std::optional<std::string> k;
    if (Status s = keyOf(o, &k); !s) return s;
    if (k) out->push_back({std::move(*k), r});
  }
  return {};
}

Status WorkArea::rebuildTags() {
  for (auto& o : orders_) {
    std::vector<CdxEntry> entries;
    if (Status s = buildEntries(*o, &entries); !s) return s;
    CdxTagSpec def;
    const CdxTagInfo& info = o->tag->info();
    def.name = info.name;
    def.keyExpr = info.keyExpr;
    def.forExpr = info.forExpr;
    def.type = o->type;
    def.keyLength = uint16_t(o->keyLen);
    def.unique = info.unique;
    def.descending = info.descending;
    CdxTag* t = nullptr;
    if (Status s = o->bag->createTag(def, std::move(entries), &t); !s) return s;
    o->tag = t;
  }
  if (Order* o = current()) cursor_ = o->tag->cursor();
  return {};
}

Status WorkArea::pack() {
  if (Status s = flushRecord(); !s) return s;
  if (Status s = table_->pack(); !s) return s;
  if (Status s = rebuildTags(); !s) return s;
  return goTop();
}

Status WorkArea::zap() {
  if (Status s = flushRecord(); !s) return s;
  if (Status s = table_->zap(); !s) return s;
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
        if (sf.type == 'M') s = src->getMemo(j, &text);
        else text = src->getString(j);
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
  return table_->lockRecord(n, keepOthers);
}

Status WorkArea::unlockRecord(uint32_t n) {
  if (Status s = flushRecord(); !s) return s;
  return table_->unlockRecord(n);
}

Status WorkArea::lockFile() {
  if (Status s = flushRecord(); !s) return s;
  return table_->lockFile();
}

Status WorkArea::unlock() {
  if (Status s = flushRecord(); !s) return s;
  return table_->unlockAll();
}

// --- orders -----------------------------------------------------------------

Status WorkArea::addOrdersOf(CdxBag& bag, const std::string& path) {
  ExprCompiler* compiler = exprCompiler();
  uint32_t saved = table_->recno();
  bool wasPhantom = table_->atPhantom();
  if (Status s = table_->go(0); !s) return s;
  Status result;
  for (CdxTag* t : bag.tags()) {
    auto o = std::make_unique<Order>();
    o->bag = &bag;
    o->tag = t;
    const CdxTagInfo& info = t->info();
    o->name = info.name;
    o->keyLen = info.keyLength;
    o->unique = info.unique;
    o->descending = info.descending;
    if (!compiler) {
      result = Status::make(Errc::expression, path, "open", "no expression compiler for key " + info.keyExpr, info.name);
      break;
    }
    if (result = compiler->compileKey(info.keyExpr, *this, &o->key); !result) break;
    if (isNotDeletedCondition(info.forExpr)) {
      o->forNotDeleted = true;
    } else if (!info.forExpr.empty()) {
      if (result = compiler->compileCondition(info.forExpr, *this, &o->cond); !result) break;
    }
    KeyValue v;
    if (result = o->key->eval(*this, &v); !result) break;
    o->type = keyTypeOf(v.type);
    t->setKeyType(o->type);
    orders_.push_back(std::move(o));
  }
  Status back = wasPhantom ? table_->go(0) : table_->go(saved);
  return result ? back : result;
}

Status WorkArea::addBag(const std::string& path, int* firstOrder) {
  if (firstOrder) *firstOrder = 0;
  if (Status s = flushRecord(); !s) return s;
  auto firstOf = [&](CdxBag* bag) {
    if (!firstOrder) return;
    for (size_t i = 0; i < orders_.size(); ++i)
      if (orders_[i]->bag == bag) {
        *firstOrder = int(i + 1);
        return;
      }
  };
  for (size_t b = 0; b < bagPaths_.size(); ++b)
    if (bagPaths_[b] == path) {
      firstOf(bags_[b].get());
      return {};
    }
  detail::Access access = table_->readOnly() ? detail::Access::Read : detail::Access::ReadWrite;
  detail::Share share = table_->shared() ? detail::Share::Shared : detail::Share::Exclusive;
  std::unique_ptr<detail::File> f;
  if (Status s = detail::env().open(path, access, share, false, &f); !s) return s;
  CdxBag::Mode mode = table_->readOnly() ? CdxBag::Mode::ReadOnly
                      : table_->shared() ? CdxBag::Mode::Shared
                                         : CdxBag::Mode::Exclusive;
  std::unique_ptr<CdxBag> bag;
  if (Status s = CdxBag::open(std::move(f), mode, &bag); !s) return s;
  size_t before = orders_.size();
  if (Status s = addOrdersOf(*bag, path); !s) {
    orders_.resize(before);
    return s;
  }
  bags_.push_back(std::move(bag));
  bagPaths_.push_back(path);
  firstOf(bags_.back().get());
  return {};
}

Status WorkArea::clearOrders() {
  if (Status s = flushRecord(); !s) return s;
  // The structural index stays open: it must follow every change.
  std::string structural = indexPathFor(table_->path());
  cursor_.reset();
  order_ = 0;
  std::vector<std::unique_ptr<Order>> keep;
  for (auto& o : orders_)
    for (size_t b = 0; b < bags_.size(); ++b)
      if (bags_[b].get() == o->bag && bagPaths_[b] == structural) {
        keep.push_back(std::move(o));
        break;
      }
  orders_ = std::move(keep);
  for (size_t b = 0; b < bags_.size();) {
    if (bagPaths_[b] != structural) {
      bags_.erase(bags_.begin() + long(b));
      bagPaths_.erase(bagPaths_.begin() + long(b));
    } else {
      ++b;
    }
  }
  return {};
}

Status WorkArea::setOrder(int n) {
  if (n < 0 || n > int(orders_.size()))
    return Status::make(Errc::noOrder, table_->path(), "order", "no order " + std::to_string(n));
  if (Status s = flushRecord(); !s) return s;
  order_ = n;
  cursor_ = n > 0 ? orders_[size_t(n - 1)]->tag->cursor() : nullptr;
  return {};
}

int WorkArea::orderNumber(std::string_view name) const {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  for (size_t i = 0; i < orders_.size(); ++i)
    if (equalsNoCase(orders_[i]->name, name)) return int(i + 1);
  return 0;
}

Status WorkArea::setOrder(std::string_view name) {
  if (name.find_first_not_of(' ') == std::string_view::npos) return setOrder(0);
  int n = orderNumber(name);
  if (n == 0) return Status::make(Errc::noOrder, table_->path(), "order", "no tag " + std::string(name));
  return setOrder(n);
}

std::string WorkArea::orderName(int n) const {
  return n > 0 && n <= int(orders_.size()) ? orders_[size_t(n - 1)]->name : std::string();
}
std::string WorkArea::orderKey(int n) const {
  return n > 0 && n <= int(orders_.size()) ? orders_[size_t(n - 1)]->tag->info().keyExpr : std::string();
}
std::string WorkArea::orderFor(int n) const {
  return n > 0 && n <= int(orders_.size()) ? orders_[size_t(n - 1)]->tag->info().forExpr : std::string();
}

Status WorkArea::createTag(TagOptions opt) {
  if (table_->shared() || table_->readOnly())
    return Status::make(Errc::notExclusive, table_->path(), "index", "index creation needs exclusive use");
  if (Status s = flushRecord(); !s) return s;
  std::string path = opt.bagPath.empty() ? indexPathFor(table_->path()) : opt.bagPath;
  bool structural = path == indexPathFor(table_->path());
  auto o = std::make_unique<Order>();
  o->name = upper(opt.name);
  if (o->name.empty() || o->name.size() > 10)
    return Status::make(Errc::badArgument, path, "index", "bad tag name '" + opt.name + "'");
  ExprCompiler* compiler = exprCompiler();
  o->key = std::move(opt.key);
  if (!o->key) {
    if (!compiler) return Status::make(Errc::expression, path, "index", "no expression compiler", o->name);
    if (Status s = compiler->compileKey(opt.keyText, *this, &o->key); !s) return s;
  }
  if (isNotDeletedCondition(opt.forText)) {
    o->forNotDeleted = true;
  } else if (!opt.forText.empty()) {
    if (!compiler) return Status::make(Errc::expression, path, "index", "no expression compiler", o->name);
    if (Status s = compiler->compileCondition(opt.forText, *this, &o->cond); !s) return s;
  }
  o->unique = opt.unique;
  o->descending = opt.descending;
  // Type and width from the blank record.
  if (Status s = table_->go(0); !s) return s;
  KeyValue v;
  if (Status s = o->key->eval(*this, &v); !s) return s;
  o->type = keyTypeOf(v.type);
  o->keyLen = keyLengthOf(o->type, v.text.size());
  if (o->keyLen == 0 || o->keyLen > 240)
    return Status::make(Errc::badArgument, path, "index", "key length out of range", o->name);

  // The bag: already open, an existing file, or a new one.
  CdxBag* bag = nullptr;
  for (size_t b = 0; b < bags_.size(); ++b)
    if (bagPaths_[b] == path) bag = bags_[b].get();
  if (!bag) {
    if (detail::env().exists(path)) {
      if (Status s = addBag(path); !s) return s;
      bag = bags_.back().get();
    } else {
      std::unique_ptr<detail::File> f;
      if (Status s = detail::env().open(path, detail::Access::ReadWrite, detail::Share::Exclusive, true, &f); !s)
        return s;
      std::unique_ptr<CdxBag> nb;
      if (Status s = CdxBag::create(std::move(f), CdxBag::Mode::Exclusive, &nb); !s) return s;
      bag = nb.get();
      bags_.push_back(std::move(nb));
      bagPaths_.push_back(path);
    }
  }
  o->bag = bag;

  std::vector<CdxEntry> entries;
  if (Status s = buildEntries(*o, &entries); !s) return s;
  CdxTagSpec def;
  def.name = o->name;
  def.keyExpr = opt.keyText;
  def.forExpr = opt.forText;
  def.type = o->type;
  def.keyLength = uint16_t(o->keyLen);
  def.unique = opt.unique;
  def.descending = opt.descending;
  if (Status s = bag->createTag(def, std::move(entries), &o->tag); !s) return s;

  // Orders follow the bags' creation order; the new tag replaces one of the
  // same name in its bag.
  std::vector<std::unique_ptr<Order>> next;
  int newOrder = 0;
  for (auto& b : bags_) {
    for (CdxTag* t : b->tags()) {
      if (b.get() == bag && equalsNoCase(t->info().name, o->name)) {
        o->tag = t;
        next.push_back(std::move(o));
        newOrder = int(next.size());
        continue;
      }
      for (auto& old : orders_)
        if (old && old->bag == b.get() && equalsNoCase(old->name, t->info().name)) {
          old->tag = t;
          next.push_back(std::move(old));
          break;
        }
    }
  }
  orders_ = std::move(next);
  if (structural) {
    table_->setLockScheme(LockScheme::Cdx);
    if (Status s = table_->markStructuralIndex(); !s) return s;
  }
  if (Status s = setOrder(newOrder); !s) return s;
  return goTop();
}

// --- scopes -----------------------------------------------------------------

Status WorkArea::setScopeTop(const KeyValue* v, std::optional<KeyValue>* previous) {
  Order* o = current();
  if (!o) return Status::make(Errc::noOrder, table_->path(), "scope", "no controlling order");
  if (previous) *previous = o->topValue;
  if (!v) {
    o->top.reset();
    o->topValue.reset();
    return {};
  }
  std::string b;
  if (Status s = encode(*o, *v, &b); !s) return s;
  o->top = std::move(b);
  o->topValue = *v;
  return {};
}

Status WorkArea::setScopeBottom(const KeyValue* v, std::optional<KeyValue>* previous) {
  Order* o = current();
  if (!o) return Status::make(Errc::noOrder, table_->path(), "scope", "no controlling order");
  if (previous) *previous = o->bottomValue;
  if (!v) {
    o->bottom.reset();
    o->bottomValue.reset();
    return {};
  }
  std::string b;
  if (Status s = encode(*o, *v, &b); !s) return s;
  o->bottom = std::move(b);
  o->bottomValue = *v;
  return {};
}

Status WorkArea::clearScope() {
  if (Order* o = current()) {
    o->top.reset();
    o->bottom.reset();
    o->topValue.reset();
    o->bottomValue.reset();
  }
  return {};
}

// --- filters and relations ----------------------------------------------------

void WorkArea::setFilter(std::function<bool(WorkArea&)> fn, std::string text) {
  filter_ = std::move(fn);
  filterExpr_.reset();
  filterText_ = std::move(text);
}

Status WorkArea::setFilterText(std::string text) {
  ExprCompiler* compiler = exprCompiler();
  if (!compiler) return Status::make(Errc::expression, table_->path(), "filter", "no expression compiler");
  std::unique_ptr<CompiledCondition> c;
  if (Status s = compiler->compileCondition(text, *this, &c); !s) return s;
  filter_ = nullptr;
  filterExpr_ = std::move(c);
  filterText_ = std::move(text);
  return {};
}

void WorkArea::clearFilter() {
  filter_ = nullptr;
  filterExpr_.reset();
  filterText_.clear();
}

Status WorkArea::setRelation(WorkArea& child, std::string keyText, std::unique_ptr<CompiledKey> key) {
  if (&child == this) return Status::make(Errc::badArgument, table_->path(), "relation", "relation into itself");
  auto r = std::make_unique<Relation>();
  r->child = child.number();
  r->text = std::move(keyText);
  r->key = std::move(key);
  if (!r->key) {
    ExprCompiler* compiler = exprCompiler();
    if (!compiler) return Status::make(Errc::expression, table_->path(), "relation", "no expression compiler");
    if (Status s = compiler->compileKey(r->text, *this, &r->key); !s) return s;
  }
  relations_.push_back(std::move(r));
  return afterMove();
}

void WorkArea::clearRelations() { relations_.clear(); }

// --- key numbers --------------------------------------------------------------

Status WorkArea::keyValue(std::optional<KeyValue>* out) {
  out->reset();
  Order* o = current();
  if (!o || table_->atPhantom()) return {};
  std::optional<std::string> k;
  if (Status s = keyOf(*o, &k); !s) return s;
  if (k) *out = decode(*o, *k);
  return {};
}

Status WorkArea::keyNo(uint64_t* out) {
  *out = 0;
  Order* o = current();
  if (table_->atPhantom()) return {};
  if (!o) {
    *out = table_->recno();
    return {};
  }
  if (Status s = flushRecord(); !s) return s;
  std::optional<std::string> k;
  if (Status s = keyOf(*o, &k); !s) return s;
  if (!k) return {};
  bool onEntry = false;
  if (Status s = syncCursor(&onEntry); !s) return s;
  if (!onEntry) return {};
  uint64_t pos = 0;
  if (Status s = cursor_->position(&pos); !s) return s;
  if (o->top) {
    uint64_t before = 0;
    if (Status s = o->tag->countBefore(*o->top, &before); !s) return s;
    pos = pos > before ? pos - before : 0;
  }
  *out = pos;
  return {};
}

Status WorkArea::keyCount(uint64_t* out) {
  *out = 0;
  Order* o = current();
  if (!o) {
    *out = table_->recCount();
    return {};
  }
  if (Status s = flushRecord(); !s) return s;
  uint64_t hi = 0, lo = 0;
  if (o->bottom) {
    if (Status s = o->tag->countThrough(*o->bottom, &hi); !s) return s;
  } else if (Status s = o->tag->count(&hi); !s) {
    return s;
  }
  if (o->top)
    if (Status s = o->tag->countBefore(*o->top, &lo); !s) return s;
  *out = hi > lo ? hi - lo : 0;
  return {};
}

Status WorkArea::goKey(uint64_t n) {
  if (Status s = flushRecord(); !s) return s;
  found_ = false;
  Order* o = current();
  bool ok = false, landed = false;
  if (!o) {
    if (n >= 1 && n <= table_->recCount()) {
      landed = true;
      if (Status s = table_->go(uint32_t(n)); !s) return s;
      if (Status s = visible(&ok); !s) return s;
      if (!ok)
        if (Status s = naturalStep(true, &ok); !s) return s;
    }
  } else {
    uint64_t count = 0, before = 0;
    if (Status s = keyCount(&count); !s) return s;
    if (o->top)
      if (Status s = o->tag->countBefore(*o->top, &before); !s) return s;
    if (n >= 1 && n <= count) {
      if (Status s = cursor_->goPosition(before + n, &landed); !s) return s;
      if (landed)
        if (Status s = scanCursor(true, &ok); !s) return s;
    }
  }
  if (ok) {
    eof_ = bof_ = false;
  } else if (Status s = phantom(true, !landed); !s) {
    return s;
  }
  return afterMove();
}

// --- workspace ----------------------------------------------------------------

Workspace::Workspace() : areas_(size_t(kMaxAreas) + 1) {}

Workspace::~Workspace() { closeAll(); }

WorkArea* Workspace::area(int n) { return n >= 1 && n <= kMaxAreas ? areas_[size_t(n)].get() : nullptr; }

WorkArea* Workspace::area(std::string_view alias) {
  while (!alias.empty() && alias.back() == ' ') alias.remove_suffix(1);
  for (auto& a : areas_)
    if (a && equalsNoCase(a->alias(), alias)) return a.get();
  return nullptr;
}

std::string Workspace::alias(int n) {
  WorkArea* a = area(n);
  return a ? a->alias() : std::string();
}

Status Workspace::select(int n) {
  if (n == 0) {
    for (int i = 1; i <= kMaxAreas; ++i)
      if (!areas_[size_t(i)]) {
        setSelected(i);
        return {};
      }
    return Status::make(Errc::noFreeArea, "", "select", "every work area is in use");
  }
  if (n < 1 || n > kMaxAreas) return Status::make(Errc::badArgument, "", "select", "no work area " + std::to_string(n));
  setSelected(n);
  return {};
}

Status Workspace::select(std::string_view alias) {
  WorkArea* a = area(alias);
  if (!a) return Status::make(Errc::noTable, std::string(alias), "select", "alias not found");
  setSelected(a->number());
  return {};
}

void Workspace::setSelected(int n) {
  if (n != selected_) ++generation_;
  selected_ = n;
}

Status Workspace::use(const std::string& path, const UseOptions& opt, int* opened, int n) {
  if (n == 0) {
    for (int i = 1; i <= kMaxAreas && n == 0; ++i)
      if (!areas_[size_t(i)]) n = i;
    if (n == 0) return Status::make(Errc::noFreeArea, path, "open", "every work area is in use");
  } else if (n < 1 || n > kMaxAreas) {
    return Status::make(Errc::badArgument, path, "open", "no work area " + std::to_string(n));
  } else if (areas_[size_t(n)]) {
    if (Status s = close(n); !s) return s;
  }
  std::string alias = opt.alias;
  if (alias.empty()) alias = std::filesystem::path(path).stem().string();
  alias = upper(alias);
  if (area(alias)) return Status::make(Errc::aliasInUse, path, "open", "alias " + alias + " in use");
  OpenOptions oo;
  oo.exclusive = opt.exclusive.value_or(!settings_.sharedByDefault);
  oo.readOnly = opt.readOnly;
  auto a = std::unique_ptr<WorkArea>(new WorkArea);
  a->ws_ = this;
  a->number_ = n;
  a->alias_ = alias;
  if (Status s = Table::open(path, oo, &a->table_); !s) return s;
  if (opt.openStructuralIndex) {
    std::string cdx = indexPathFor(path);
    if (detail::env().exists(cdx))
      if (Status s = a->addBag(cdx); !s) return s;
  }
  if (Status s = a->goTop(); !s) return s;
  areas_[size_t(n)] = std::move(a);
  ++generation_;
  selected_ = n;
  if (opened) *opened = n;
  return {};
}

Status Workspace::close(int n) {
  if (n == 0) n = selected_;
  WorkArea* a = area(n);
  if (!a) return {};
  Status s = a->flushRecord();
  // Relations into the closing area end with it.
  for (auto& other : areas_)
    if (other)
      std::erase_if(other->relations_, [&](const std::unique_ptr<WorkArea::Relation>& r) { return r->child == n; });
  a->cursor_.reset();
  a->orders_.clear();
  a->bags_.clear();
  Status c = a->table_->close();
  a->table_.reset();
  areas_[size_t(n)].reset();
  ++generation_;
  return s ? c : s;
}

Status Workspace::closeAll() {
  Status first;
  for (int i = 1; i <= kMaxAreas; ++i) {
    if (!areas_[size_t(i)]) continue;
    Status s = close(i);
    if (first && !s) first = s;
  }
  return first;
}

Status Workspace::commitAll() {
  Status first;
  for (auto& a : areas_) {
    if (!a) continue;
    Status s = a->commit();
    if (first && !s) first = s;
  }
  return first;
}

}  // namespace dbf
