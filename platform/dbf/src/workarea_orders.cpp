// Orders, scopes, filters, relations and key numbers of a work area.
#include "dbf/workarea.h"

#include "dbf/cdx.h"
#include "dbf/env.h"
#include "host/codepage.h"
#include "host/confine.h"
#include "journal.h"
#include "workarea_internal.h"

namespace dbf {

using detail::keyTypeOf;

// --- orders -----------------------------------------------------------------

// Compiles the key (unless given) and FOR texts of an order as the data of
// an index file, and takes the key's type and width from the blank record,
// where the table must stand (*width: a character key's width). Failures
// name the bag and the tag.
Status WorkArea::compileOrder(Order& o, const std::string& bagPath, const std::string& keyText,
                              const std::string& forText, size_t* width) {
  // The lambda stamps each failure with the bag path, the operation and the tag, and rewrites the
  // detail as "tag NAME, TEXT: reason". TEXT is whichever of the key or FOR texts was being
  // handled, and the reason falls back to "cannot be evaluated" when the status brings none.
  auto fail = [&](Status s, const std::string& text) {
    s.setFile(bagPath);
    s.setOperation("open tag");
    s.setWhere("tag " + o.name);
    s.setDetail("tag " + o.name + ", " + text + ": " +
                (s.detail().empty() ? std::string("cannot be evaluated") : s.detail()));
    return s;
  };
  ExprCompiler* compiler = ws_->compiler();
  // A key already supplied (createTag moves in a caller's compiled key) is kept as it is. A
  // missing compiler is therefore an error only when some text actually has to be compiled.
  if (!o.key) {
    if (!compiler) return fail(Status::make(Errc::expression, "", "", "no expression compiler"), keyText);
    if (Status s = compiler->compileKey(keyText, *this, ExprOrigin::File, &o.key); !s) return fail(s, keyText);
  }
  // A FOR of the not-deleted form is not compiled: forNotDeleted is set and cond stays null. Only
  // other non-empty FOR texts reach the compiler.
  if (isNotDeletedCondition(forText)) {
    o.forNotDeleted = true;
  } else if (!forText.empty()) {
    if (!compiler) return fail(Status::make(Errc::expression, "", "", "no expression compiler"), forText);
    if (Status s = compiler->compileCondition(forText, *this, ExprOrigin::File, &o.cond); !s) return fail(s, forText);
  }
  // The key is evaluated once, on the record the table stands on, which callers have set with
  // go(0). That single value fixes the order's type, and the reported width is the size of the
  // value's text.
  KeyValue v;
  if (Status s = o.key->eval(*this, &v); !s) return fail(s, keyText);
  o.type = keyTypeOf(v.type);
  if (width) *width = v.text.size();
  return {};
}

Status WorkArea::addOrdersOf(CdxBag& bag, const std::string& path) {
  // compileOrder evaluates keys after go(0), so the position is saved here and restored at the
  // end. The area returns to the same record, or to the phantom again if it stood there.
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
    // A tag this runtime cannot (or may not) evaluate stays out of the order
    // list; the table opens with the others and the caller reports it.
    if (Status s = compileOrder(*o, path, info.keyExpr, info.forExpr, nullptr); !s) {
      // Only expression failures are tolerated: the tag is logged in tagProblems_ as tagRefused
      // and skipped. Any other failure ends the loop, and its status is returned after the
      // position has been restored.
      if (s.code != Errc::expression) {
        result = s;
        break;
      }
      s.code = Errc::tagRefused;
      tagProblems_.push_back(std::move(s));
      continue;
    }
    // Non-character keys have a length fixed by their type (keyLengthOf with width 0). A tag whose
    // stored length differs from what its expression yields is refused, not decoded as the wrong
    // type.
    if (o->type != KeyType::Character && o->keyLen != keyLengthOf(o->type, 0)) {
      tagProblems_.push_back(
          Status::make(Errc::tagRefused, path, "open tag",
                       "tag " + o->name + ", " + info.keyExpr + ": gives keys of another type than the tag holds",
                       "tag " + o->name));
      continue;
    }
    // The tag is told its key type before the order is listed. A failure here ends the loop like
    // any non-expression error.
    if (result = t->setKeyType(o->type); !result) break;
    orders_.push_back(std::move(o));
  }
  // The restore runs even after a failure. The loop's failure takes precedence over the restore's
  // status; on success the restore's status is returned.
  Status back = wasPhantom ? table_->go(0) : table_->go(saved);
  return result ? back : result;
}

Status WorkArea::addBag(const std::string& path, int* firstOrder) {
  // firstOrder is zeroed first, so every early return leaves it defined.
  if (firstOrder) *firstOrder = 0;
  // A pending record change is written while the order list is still the old one.
  if (Status s = flushRecord(); !s) return s;
  // Cleared so that tagProblems_ lists only the tags refused by this call.
  tagProblems_.clear();
  // firstOf gives the 1-based number of the first order from the bag. For example, with three
  // structural orders open, the first accepted tag of a new bag is order 4. If none of the bag's
  // tags was accepted, firstOrder stays 0.
  auto firstOf = [&](CdxBag* bag) {
    if (!firstOrder) return;
    for (size_t i = 0; i < orders_.size(); ++i)
      if (orders_[i]->bag == bag) {
        *firstOrder = int(i + 1);
        return;
      }
  };
  // A path that is already open is not opened again. The call only reports that bag's first order
  // and succeeds.
  for (size_t b = 0; b < bagPaths_.size(); ++b)
    if (bagPaths_[b] == path) {
      firstOf(bags_[b].get());
      return {};
    }
  // The index file is opened with the table's own access and sharing, so a read-only table never
  // gets a writable bag.
  detail::Access access = table_->readOnly() ? detail::Access::Read : detail::Access::ReadWrite;
  detail::Share share = table_->shared() ? detail::Share::Shared : detail::Share::Exclusive;
  std::unique_ptr<detail::File> f;
  if (Status s = detail::env().open(path, access, share, false, &f); !s) return s;
  // Shared: the bag's writes go through the table's journal.
  if (table_->shared() && table_->journal()) f = table_->journal()->wrap(std::move(f), true);
  // Read-only takes precedence over shared when the bag's mode is chosen.
  CdxBag::Mode mode = table_->readOnly() ? CdxBag::Mode::ReadOnly
                      : table_->shared() ? CdxBag::Mode::Shared
                                         : CdxBag::Mode::Exclusive;
  std::unique_ptr<CdxBag> bag;
  if (Status s = CdxBag::open(std::move(f), mode, &bag); !s) return s;
  // On failure orders_ is trimmed back to its earlier size. This matters because the orders just
  // added point at a bag that is destroyed when this function returns.
  size_t before = orders_.size();
  if (Status s = addOrdersOf(*bag, path); !s) {
    orders_.resize(before);
    return s;
  }
  // The bag joins bags_ and bagPaths_ only after success, at the same index in both. Every lookup
  // by b relies on the two vectors staying in step.
  bags_.push_back(std::move(bag));
  bagPaths_.push_back(path);
  firstOf(bags_.back().get());
  bool left = false;
  // Tags the table reports as left to rebuild are repaired in the bag just added, which is the
  // last one in bags_.
  if (Status s = table_->tagsLeftToRebuild(&left); !s) return s;
  if (left)
    if (Status s = repairLeftTags(bags_.size() - 1); !s) return s;
  // settleOrphans runs only when settleOnAdd_ is set; otherwise the add ends here with success.
  return settleOnAdd_ ? settleOrphans() : Status{};
}

Status WorkArea::clearOrders() {
  if (Status s = flushRecord(); !s) return s;
  // The structural index stays open: it must follow every change.
  std::string structural = indexPathFor(table_->path());
  // The cursor belongs to a tag whose bag may be destroyed below, so the area drops it first and
  // returns to natural order.
  cursor_.reset();
  order_ = 0;
  onCursor_ = false;
  // Kept orders keep their relative positions, so the structural bag's tags become orders 1..k.
  std::vector<std::unique_ptr<Order>> keep;
  for (auto& o : orders_)
    for (size_t b = 0; b < bags_.size(); ++b)
      if (bags_[b].get() == o->bag && bagPaths_[b] == structural) {
        keep.push_back(std::move(o));
        break;
      }
  orders_ = std::move(keep);
  // b advances only when nothing was erased, so each bag is checked once and bags_ stays aligned
  // with bagPaths_.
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
  // Valid numbers are 0..size, where 0 is natural order and has no cursor. A new cursor is not on
  // any entry until a move places it, hence onCursor_ is false.
  if (n < 0 || n > int(orders_.size()))
    return Status::make(Errc::noOrder, table_->path(), "order", "no order " + std::to_string(n));
  if (Status s = flushRecord(); !s) return s;
  order_ = n;
  cursor_ = n > 0 ? orders_[size_t(n - 1)]->tag->cursor() : nullptr;
  onCursor_ = false;
  return {};
}

int WorkArea::orderNumber(std::string_view name) const {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  for (size_t i = 0; i < orders_.size(); ++i)
    if (host::equalNoCase1252(orders_[i]->name, name)) return int(i + 1);
  return 0;
}

Status WorkArea::setOrder(std::string_view name) {
  // An empty or all-blank name selects natural order instead of failing.
  if (name.find_first_not_of(' ') == std::string_view::npos) return setOrder(0);
  int n = orderNumber(name);
  if (n == 0) return Status::make(Errc::noOrder, table_->path(), "order", "no tag " + std::string(name));
  return setOrder(n);
}

// orderName, orderKey and orderFor all return an empty string for a number outside 1..size,
// including 0.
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
  // Creating a tag requires a table that is neither shared nor read-only.
  if (table_->shared() || table_->readOnly())
    return Status::make(Errc::notExclusive, table_->path(), "index", "index creation needs exclusive use");
  if (Status s = flushRecord(); !s) return s;
  // With no bag path the tag goes into the structural index.
  std::string path = opt.bagPath.empty() ? indexPathFor(table_->path()) : opt.bagPath;
  bool structural = path == indexPathFor(table_->path());
  auto o = std::make_unique<Order>();
  // The name is checked after upper-casing and must be 1..10 characters long.
  o->name = host::upper1252(opt.name);
  if (o->name.empty() || o->name.size() > 10)
    return Status::make(Errc::badArgument, path, "index", "bad tag name '" + opt.name + "'");
  // A caller-compiled key is moved in, so compileOrder compiles the key text only when opt.key is
  // null.
  o->key = std::move(opt.key);
  o->unique = opt.unique;
  o->descending = opt.descending;
  // The texts go into the file, so they must open again as a file's data.
  if (Status s = table_->go(0); !s) return s;
  size_t width = 0;
  if (Status s = compileOrder(*o, path, opt.keyText, opt.forText, &width); !s) return s;
  // The stored length comes from the type and the evaluated width, and must lie in 1..240.
  o->keyLen = keyLengthOf(o->type, width);
  if (o->keyLen == 0 || o->keyLen > 240)
    return Status::make(Errc::badArgument, path, "index", "key length out of range", o->name);

  // This runs before any bag below is opened, created or written.
  if (Status s = markTagsChanging(); !s) return s;

  // The bag: already open, an existing file, or a new one. A file too
  // damaged to open as an index is written afresh, since building tags is
  // what repairs an index: its other tags come back as they are built again.
  size_t at = bags_.size();
  // If several entries matched, the last one would be chosen; at == size means the bag is not open
  // yet.
  for (size_t b = 0; b < bags_.size(); ++b)
    if (bagPaths_[b] == path) at = b;
  if (at == bags_.size()) {
    const bool exists = detail::env().exists(path);
    // addBag opens an existing file and appends it to bags_. notFound and corrupt fall through to
    // creating the file, and any other error is returned.
    Status opened = exists ? addBag(path) : Status::make(Errc::notFound, path, "open");
    if (!opened && opened.code != Errc::notFound && opened.code != Errc::corrupt) return opened;
    if (!opened) {
      std::unique_ptr<detail::File> f;
      // The create flag is set only when the file did not exist. A corrupt file is opened as it is
      // and rewritten by CdxBag::create.
      if (Status s = detail::env().open(path, detail::Access::ReadWrite, detail::Share::Exclusive, !exists, &f); !s)
        return s;
      std::unique_ptr<CdxBag> nb;
      if (Status s = CdxBag::create(std::move(f), CdxBag::Mode::Exclusive, &nb); !s) return s;
      bags_.push_back(std::move(nb));
      bagPaths_.push_back(path);
    }
    // Whether it was opened or created, the bag is now the last entry in bags_.
    at = bags_.size() - 1;
  }

  // The stored definition takes the caller's texts, not the compiled key, so the tag reopens from
  // its text.
  CdxTagDefinition def;
  def.name = o->name;
  def.keyExpr = opt.keyText;
  def.forExpr = opt.forText;
  def.type = o->type;
  def.keyLength = uint16_t(o->keyLen);
  def.unique = opt.unique;
  def.descending = opt.descending;
  auto build = [&] {
    // o->bag is read from bags_[at] on each call, so the retry works with whatever bag stands at
    // that index after rebuildBag.
    o->bag = bags_[at].get();
    CdxKeys entries;
    if (Status s = buildEntries(*o, &entries); !s) return s;
    return o->bag->createTagFrom(def, std::move(entries), &o->tag);
  };
  // Only corrupt leads to rebuildBag and one retry. A second failure, or any other code, is
  // returned.
  if (Status s = build(); !s) {
    // Damage met on the way (the tag directory, a header): the bag is
    // written afresh with its open orders, then the tag goes in.
    if (s.code != Errc::corrupt) return s;
    if (s = rebuildBag(at); !s) return s;
    if (s = build(); !s) return s;
  }
  CdxBag* bag = bags_[at].get();

  // Orders follow the bags' creation order; the new tag replaces one of the
  // same name in its bag.
  std::vector<std::unique_ptr<Order>> next;
  // The list is rebuilt by walking bags_ in order and each bag's tags in its own order. The new
  // Order takes the slot of its name in its bag, and other tags are matched to their old Order by
  // bag and name. An old Order whose tag no longer appears is dropped. If the new tag is not
  // found, newOrder stays 0.
  int newOrder = 0;
  const std::string name = o->name;
  for (auto& b : bags_) {
    for (CdxTag* t : b->tags()) {
      if (b.get() == bag && host::equalNoCase1252(t->info().name, name)) {
        o->tag = t;
        next.push_back(std::move(o));
        newOrder = int(next.size());
        continue;
      }
      for (auto& old : orders_)
        if (old && old->bag == b.get() && host::equalNoCase1252(old->name, t->info().name)) {
          old->tag = t;
          next.push_back(std::move(old));
          break;
        }
    }
  }
  orders_ = std::move(next);
  // Only a tag in the structural index switches the table to the Cdx lock scheme and marks the
  // table as having that index.
  if (structural) {
    table_->setLockScheme(LockScheme::Cdx);
    if (Status s = table_->markStructuralIndex(); !s) return s;
  }
  // The new tag becomes the controlling order and the area moves to its top.
  if (Status s = setOrder(newOrder); !s) return s;
  return goTop();
}

// --- scopes -----------------------------------------------------------------

Status WorkArea::setScope(bool top, const KeyValue* v, std::optional<KeyValue>* previous) {
  Order* o = current();
  if (!o) return Status::make(Errc::noOrder, table_->path(), "scope", "no controlling order");
  // Scopes belong to the order, so each order keeps its own scope when the controlling order
  // changes.
  std::optional<std::string>& bound = top ? o->top : o->bottom;
  std::optional<KeyValue>& value = top ? o->topValue : o->bottomValue;
  // previous receives the old value even when the bound is being cleared.
  if (previous) *previous = value;
  if (!v) {
    bound.reset();
    value.reset();
    return {};
  }
  std::string b;
  // The value is encoded before anything changes, so a failed encode leaves the old bound in
  // place.
  if (Status s = encode(*o, *v, &b); !s) return s;
  bound = std::move(b);
  value = *v;
  return {};
}

Status WorkArea::clearScope() {
  // Having no controlling order is not an error; nothing is cleared.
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
  // A filter set while confined code runs (a report's selection, made for a
  // script) stays as confined when a later move evaluates it.
  if (host::ConfinedFolder folder = host::confinementFolder(); folder && fn) {
    // The wrapper holds its own copy of the folder and re-enters confinement around each
    // evaluation. Filters set outside confinement, and null ones, are stored unwrapped.
    fn = [folder = std::move(folder), inner = std::move(fn)](WorkArea& area) {
      host::ScopedConfinement confined(folder);
      return inner(area);
    };
  }
  // A function filter replaces a compiled one; only one of filter_ and filterExpr_ is ever set.
  filter_ = std::move(fn);
  filterExpr_.reset();
  filterText_ = std::move(text);
}

Status WorkArea::setFilterText(std::string text) {
  ExprCompiler* compiler = ws_->compiler();
  if (!compiler) return Status::make(Errc::expression, table_->path(), "filter", "no expression compiler");
  std::unique_ptr<CompiledCondition> c;
  // The text is compiled as program code, not as a file's data. On failure the previous filter
  // stays in force.
  if (Status s = compiler->compileCondition(text, *this, ExprOrigin::Program, &c); !s) return s;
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
  // Relations are rejected only when the child is this same area.
  if (&child == this) return Status::make(Errc::badArgument, table_->path(), "relation", "relation into itself");
  auto r = std::make_unique<Relation>();
  // The child is stored by its area number. Workspace::close erases every relation holding that
  // number.
  r->child = child.number();
  r->text = std::move(keyText);
  r->key = std::move(key);
  // A key the caller did not supply is compiled in this area, where it is evaluated on each of its
  // records.
  if (!r->key) {
    ExprCompiler* compiler = ws_->compiler();
    if (!compiler) return Status::make(Errc::expression, table_->path(), "relation", "no expression compiler");
    if (Status s = compiler->compileKey(r->text, *this, ExprOrigin::Program, &r->key); !s) return s;
  }
  relations_.push_back(std::move(r));
  // afterMove runs at once, as it does after any move of this area.
  return afterMove();
}

void WorkArea::clearRelations() { relations_.clear(); }

// --- key numbers --------------------------------------------------------------

// Whether the cursor stands on the current record's entry: by where the area
// found the record, else by its key.
Status WorkArea::locateRecord(bool* onEntry) {
  *onEntry = false;
  // A cursor the area placed counts only if refresh reports it unchanged and it still holds the
  // table's record number.
  if (onCursor_) {
    bool same = false;
    if (Status s = cursor_->refresh(&same); !s) return s;
    *onEntry = same && cursor_->recno() == table_->recno();
    return {};
  }
  std::optional<std::string> k;
  // Requires a controlling order. A record with no key (keyOf leaves k empty) has no entry, so
  // onEntry stays false.
  if (Status s = keyOf(*current(), &k); !s) return s;
  if (!k) return {};
  return syncCursor(onEntry);
}

Status WorkArea::keyValue(std::optional<KeyValue>* out) {
  out->reset();
  Order* o = current();
  // There is no key value in natural order or on the phantom record.
  if (!o || table_->atPhantom()) return {};
  // The index copy is used only while the record is unchanged and no old keys are pending;
  // otherwise the key is computed from the record.
  if (onCursor_ && !table_->dirty() && !oldKeys_) {
    // The key as the order holds it.
    bool onEntry = false;
    if (Status s = locateRecord(&onEntry); !s) return s;
    if (onEntry) {
      *out = decode(*o, cursor_->key());
      return {};
    }
  }
  std::optional<std::string> k;
  if (Status s = keyOf(*o, &k); !s) return s;
  if (k) *out = decode(*o, *k);
  return {};
}

Status WorkArea::keyNo(uint64_t* out) {
  *out = 0;
  Order* o = current();
  // The phantom has key number 0; in natural order the key number is the record number.
  if (table_->atPhantom()) return {};
  if (!o) {
    *out = table_->recno();
    return {};
  }
  // Pending changes are written first so the tag holds the record's current key.
  if (Status s = flushRecord(); !s) return s;
  bool onEntry = false;
  if (Status s = locateRecord(&onEntry); !s) return s;
  // A record with no entry in the order (for example, outside its FOR) reports 0.
  if (!onEntry) return {};
  uint64_t pos = 0;
  if (Status s = cursor_->position(&pos); !s) return s;
  // The position is counted from the top bound. For example, a cursor at position 7 with 4 entries
  // before the top gives key number 3.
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
  // Without an order the count is the table's record count.
  if (!o) {
    *out = table_->recCount();
    return {};
  }
  if (Status s = flushRecord(); !s) return s;
  // The count is the entries through the bottom bound (or all entries) minus those before the top
  // bound. For example, 60 through the bottom and 20 before the top give 40. A top above the
  // bottom gives 0.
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
  found_ = onCursor_ = false;
  Order* o = current();
  bool ok = false, landed = false;
  // Without an order, n is a record number. If that record is not visible, the area steps forward
  // to the next visible record.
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
    // n counts within the scope, so the cursor goes to absolute position before + n, then scans
    // forward to a visible entry. For example, key 3 with 4 entries before the top lands at
    // position 7.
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

}  // namespace dbf
