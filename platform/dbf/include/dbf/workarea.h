// Work areas: an open table with its order list, its position and the state
// the runtime's navigation functions report (eof, bof, found).
//
// Positioning rules, the ones xBase programs rely on:
//  - Records marked deleted are invisible when Settings::deletedHidden is on;
//    so are records the filter rejects and, in index order, records whose key
//    lies outside the scopes. goTo() is the exception: it lands on any record.
//  - Past the last visible record the area sits on the phantom record
//    (recno() == recCount() + 1, every field blank) with eof() set.
//  - skip() back past the first visible record leaves the area on that
//    record with bof() set (on the phantom with eof() clear when nothing is
//    visible).
//  - goTop()/goBottom() with nothing visible, and goTo() of a record that does
//    not exist, give the phantom with both eof() and bof() set.
//  - found() is set by seek() only; moves clear it; scope and count calls
//    leave it alone. Setting or clearing a scope does not move the pointer.
//  - seek() compares as many bytes as a character value has (an empty value
//    matches the first key; a longer one is cut to the key length). A failed
//    seek goes to the phantom unless soft, when it stops on the next visible
//    key; with `last` it finds the last of equal keys (soft: the key before the
//    one a soft seek lands on).
//  - keyNo() is the 1-based position of the current record's key counted from
//    the first key inside the top scope; 0 at eof or when the record has no
//    key in the order. keyNo() and keyCount() count the order's keys inside
//    the scopes (filters are not applied) and never scan the whole order.
//    In natural order they give the record number and the record count.
//  - Index order follows the keys as the file stores them. A record reached
//    through the order keeps its place there: skips, keyNo() and keyValue()
//    go from that entry, and the record's key is evaluated again only when
//    the record changed (or was reached by number). So an index written by a
//    program whose key gives other values, or a stale entry, still walks in
//    its stored order and ends. An entry naming a record the table lacks, a
//    page whose entries are out of order, or a change that does not find the
//    record's old entry (in a tag that is not unique) is index damage: a
//    corruption status naming the index and the tag.
//
// Changes to fields are buffered; the record is written, and every open tag
// updated, when the area leaves the record, commits, unlocks or closes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/expr.h"
#include "dbf/status.h"
#include "dbf/table.h"

namespace dbf {

class CdxBag;
class CdxTag;
class CdxCursor;
struct CdxKeys;
class Workspace;

struct Settings {
  bool sharedByDefault = true;  // opens are shared unless exclusive is asked
  bool deletedHidden = true;    // SET DELETED ON
  bool exact = false;           // SET EXACT: texts compare by prefix when off
  bool softSeek = false;        // SET SOFTSEEK
};

struct UseOptions {
  std::string alias;              // empty: the file's name without extension
  std::optional<bool> exclusive;  // unset: !Settings::sharedByDefault
  bool readOnly = false;
  // Add the table's own .cdx when present; its key and FOR texts go through
  // the workspace's expression compiler (see addBag for tags it refuses).
  bool openStructuralIndex = true;
  std::string memoPath;  // empty: beside the table (memoPathFor)
};

struct TagOptions {
  std::string bagPath;  // empty: the table's structural .cdx
  std::string name;
  std::string keyText;
  std::unique_ptr<CompiledKey> key;  // null: compiled from keyText
  std::string forText;               // "" or "!Deleted()" (others through the compiler)
  bool unique = false;
  bool descending = false;
};

class WorkArea {
 public:
  ~WorkArea();
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;

  int number() const { return number_; }
  const std::string& alias() const { return alias_; }
  Table& table() { return *table_; }
  Workspace& workspace() { return *ws_; }

  // --- fields of the current record (0-based field numbers) ---------------
  int fieldCount() const { return table_->fieldCount(); }
  const Field& field(int i) const { return table_->field(i); }
  int fieldIndex(std::string_view name) const { return table_->fieldIndex(name); }
  Structure structure() const { return table_->structure(); }
  std::string getString(int i) const { return table_->getString(i); }
  double getNumber(int i) const { return table_->getNumber(i); }
  int32_t getDate(int i) const { return table_->getDate(i); }
  bool getLogical(int i) const { return table_->getLogical(i); }
  Status getMemo(int i, std::string* out) { return table_->getMemo(i, out); }
  // Inline: a record's fields are written one by one, many per record.
  Status putString(int i, std::string_view v) {
    if (!changePrepared())
      if (Status s = prepareChange(); !s) return s;
    return table_->putString(i, v);
  }
  Status putNumber(int i, double v) {
    if (!changePrepared())
      if (Status s = prepareChange(); !s) return s;
    return table_->putNumber(i, v);
  }
  Status putDate(int i, int32_t jd) {
    if (!changePrepared())
      if (Status s = prepareChange(); !s) return s;
    return table_->putDate(i, jd);
  }
  Status putLogical(int i, bool v) {
    if (!changePrepared())
      if (Status s = prepareChange(); !s) return s;
    return table_->putLogical(i, v);
  }
  Status putMemo(int i, std::string_view text);

  // --- state ----------------------------------------------------------------
  uint32_t recno() const { return table_->recno(); }
  uint32_t recCount() { return table_->recCount(); }
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  bool found() const { return found_; }
  bool deleted() const { return table_->deleted(); }

  // --- movement -------------------------------------------------------------
  Status goTop();
  Status goBottom();
  Status goTo(uint32_t n);
  Status skip(int64_t n = 1);
  // Goes to the first record, in the controlling order from the current
  // record itself, whose bytes (deleted flag + fields) satisfy match and that
  // is visible, as skip() would find it record by record (the current
  // record tested as it stands); looks at no more than limit records, those
  // hidden as deleted not counted (filtered ones are). *found false: the
  // area stays on the current record. One pass over the table in large
  // reads and one over the order's entries, instead of a lock and a read for
  // every record of a shared table.
  Status locate(const std::function<bool(std::string_view record)>& match, uint64_t limit, bool* found);
  // Seek in the controlling order; soft unset follows Settings::softSeek.
  Status seek(const KeyValue& value, std::optional<bool> soft = std::nullopt, bool last = false);

  // --- changes --------------------------------------------------------------
  Status appendBlank();  // locks the new record when shared
  Status deleteRecord();
  Status recall();
  Status pack();  // exclusive only; rebuilds the open tags
  Status zap();   // exclusive only
  // Rebuilds every open order from the records (exclusive only), each bag
  // written afresh: repairs tags out of step with the table or damaged.
  Status reindex();
  Status commit();
  Status appendFrom(const std::string& path);

  // --- locks (n == 0: the current record) ----------------------------------
  Status lockRecord(uint32_t n = 0, bool keepOthers = false);
  Status unlockRecord(uint32_t n);
  Status lockFile();
  Status unlock();

  // --- orders (numbered 1..orderCount() in creation order across the bags) --
  // Adds a bag's tags at the end of the order list; *firstOrder gets the
  // order number of its first tag (also when the bag was already open; 0
  // when it has no tags). The controlling order does not change. A tag whose
  // key or FOR text the compiler refuses (or that cannot be evaluated here)
  // is left out of the order list: the bag still opens, and tagProblems()
  // names each such tag until the next addBag().
  Status addBag(const std::string& path, int* firstOrder = nullptr);
  const std::vector<Status>& tagProblems() const { return tagProblems_; }
  // Closes every bag but the structural one, which follows every change.
  Status clearOrders();
  int orderCount() const { return int(orders_.size()); }
  int order() const { return order_; }  // 0: natural order
  Status setOrder(int n);
  Status setOrder(std::string_view tagName);  // "" selects natural order
  std::string orderName(int n) const;
  std::string orderKey(int n) const;
  std::string orderFor(int n) const;
  int orderNumber(std::string_view tagName) const;  // 0 when absent
  Status createTag(TagOptions opt);

  // --- scopes of the controlling order (nullptr clears one) ----------------
  Status setScopeTop(const KeyValue* v, std::optional<KeyValue>* previous = nullptr) {
    return setScope(true, v, previous);
  }
  Status setScopeBottom(const KeyValue* v, std::optional<KeyValue>* previous = nullptr) {
    return setScope(false, v, previous);
  }
  Status clearScope();

  // --- filters --------------------------------------------------------------
  // A filter set inside a confinement scope (host/confine.h) runs in that
  // scope whenever it is evaluated later.
  void setFilter(std::function<bool(WorkArea&)> fn, std::string text);
  Status setFilterText(std::string text);  // compiled through the hook
  void clearFilter();
  const std::string& filterText() const { return filterText_; }

  // --- relations ------------------------------------------------------------
  // After each move of this area, `child` is positioned by seeking the key
  // (evaluated here) in its controlling order, or by record number when it
  // has none.
  Status setRelation(WorkArea& child, std::string keyText, std::unique_ptr<CompiledKey> key = nullptr);
  void clearRelations();

  // --- key numbers of the controlling order ---------------------------------
  Status keyNo(uint64_t* out);
  Status keyCount(uint64_t* out);
  // Goes to the key numbered n as keyNo() counts (record n in natural
  // order) without walking the keys before it. A hidden record there
  // (deleted, filtered) gives way to the next visible one in the order, or
  // the phantom with eof() when none follows; n out of 1..keyCount() gives
  // the phantom with eof() and bof(), as goTo() does.
  Status goKey(uint64_t n);
  // The current record's key in the controlling order; nullopt when none.
  Status keyValue(std::optional<KeyValue>* out);

  // Tag of order n (for checks and tools); null when n is out of range.
  CdxTag* tag(int n) const;

 private:
  friend class Workspace;
  struct Order;
  struct Relation;
  WorkArea();

  Status setScope(bool top, const KeyValue* v, std::optional<KeyValue>* previous);
  Status prepareChange();
  // Nothing left for prepareChange() to do: the record's old keys are taken,
  // or there are none to take (checked inline, so each field write of the
  // same record costs no status).
  bool changePrepared() const { return oldKeys_ || orders_.empty() || table_->atPhantom(); }
  Status flushRecord();
  Status flushRecordKeys();
  // appendBlank() of a shared area with tags open: one change of the journal.
  Status appendJournaled(detail::Journal& j);
  // The index locks of bags (indexes into bags_), taken in path order so two
  // processes never wait on each other's bags; *taken: how many are held.
  Status lockBags(std::vector<size_t>& which, size_t* taken);
  Status unlockBags(const std::vector<size_t>& which, size_t taken);
  Status currentKeys(std::vector<std::optional<std::string>>* out);
  Status keyOf(Order& o, std::optional<std::string>* out);
  Status keyInto(Order& o, char* out, bool* has);
  Status updateTag(Order& o, const std::optional<std::string>& oldKey, const std::optional<std::string>& newKey,
                   uint32_t recno);
  Status refillUnique(Order& o, const std::string& key, uint32_t skipRecno);
  Order* partnerOf(const Order& o) const;
  Status buildEntries(Order& o, CdxKeys* out);
  Status rebuildBag(size_t b);
  Status rebuildTags();
  // Exclusive use: noted in the journal before the first change that can
  // leave the tags out of step with the files until they are written.
  Status markTagsChanging();
  // Builds again the tags of bag b that a writer that died left out of step.
  Status repairLeftTags(size_t b);
  // Puts into the open tags the records other writers appended and died
  // before writing (see journal.h); an area that may not write has one of
  // its own do it.
  Status settleOrphans();
  Status settleOrphansAside();
  // Work that moves over other records as one change of the journal; the
  // area is back on its record afterwards.
  Status changeElsewhere(detail::Journal& j, const std::function<Status()>& work);
  // Writes the bags and the table; then nothing is left out of step.
  Status writeAll();
  Status addOrdersOf(CdxBag& bag, const std::string& path);
  Status compileOrder(Order& o, const std::string& bagPath, const std::string& keyText, const std::string& forText,
                      size_t* width);
  Status encode(const Order& o, const KeyValue& v, std::string* out) const;
  KeyValue decode(const Order& o, const std::string& key) const;
  int scopeCmp(const Order& o, const std::string& key, const std::string& bound) const;
  bool inScope(const Order& o, const std::string& key, bool* beforeTop) const;
  Status visible(bool* out);
  // visible() for an area without filters, answered inline.
  bool plainlyVisible() const {
    return !table_->atPhantom() && !(deletedHidden() && table_->deleted());
  }
  bool filtered() const { return filter_ || filterExpr_; }
  bool deletedHidden() const;
  // A record left with changes to write (fields or keys).
  bool recordPending() const { return table_->dirty() || oldKeys_; }
  Status phantom(bool eof, bool bof);
  Status settle(bool forward, bool* ok);
  Status naturalTop(bool* ok);
  Status naturalBottom(bool* ok);
  Status naturalStep(bool forward, bool* ok);
  Status indexTop(bool* ok);
  Status indexBottom(bool* ok);
  Status indexStep(bool forward, bool* ok);
  Status syncCursor(bool* onEntry);
  Status locateRecord(bool* onEntry);
  Status scanCursor(bool forward, bool* ok);
  Status afterMove() { return relations_.empty() || inRelation_ ? Status() : moveRelations(); }
  Status moveRelations();
  Order* current() const;

  Workspace* ws_ = nullptr;
  int number_ = 0;
  std::string alias_;
  std::unique_ptr<Table> table_;
  std::vector<std::unique_ptr<CdxBag>> bags_;
  std::vector<std::string> bagPaths_;
  std::vector<std::unique_ptr<Order>> orders_;
  int order_ = 0;
  std::unique_ptr<CdxCursor> cursor_;
  // The cursor's entry is the current record's: the area got there through
  // the cursor (top, bottom, skips, seeks), so moves and key numbers go from
  // that entry as stored, without evaluating the record's key again.
  bool onCursor_ = false;
  bool eof_ = true, bof_ = true, found_ = false;
  std::optional<std::vector<std::optional<std::string>>> oldKeys_;
  // The key lists of the last record change, emptied and kept so the next
  // change fills them again without allocating (keyOf() reuses their strings).
  std::vector<std::optional<std::string>> oldKeysRoom_, newKeysRoom_;
  std::vector<size_t> lockedRoom_;  // the same for the bags a change locks
  // The record this area appended in shared use whose keys go into the tags
  // with its fields (0: none).
  uint32_t pending_ = 0;
  bool settleOnAdd_ = true;      // addBag() settles what dead writers left
  std::vector<size_t> allBags_;  // room kept for the bags an append locks
  std::function<bool(WorkArea&)> filter_;
  std::unique_ptr<CompiledCondition> filterExpr_;
  std::string filterText_;
  std::vector<std::unique_ptr<Relation>> relations_;
  bool inRelation_ = false;
  std::vector<Status> tagProblems_;
};

// Work areas 1..255 with aliases (matched without regard to case).
class Workspace {
 public:
  static constexpr int kMaxAreas = 255;
  // The compiler of key, condition and relation texts; the caller keeps it
  // alive while the workspace has areas open.
  explicit Workspace(ExprCompiler* compiler = nullptr);
  ~Workspace();
  Settings& settings() { return settings_; }
  ExprCompiler* compiler() const { return compiler_; }
  void setCompiler(ExprCompiler* compiler) { compiler_ = compiler; }

  // Opens a table in the lowest free area (or in `area` when given and free)
  // and selects it; *opened gets the area number.
  Status use(const std::string& path, const UseOptions& opt, int* opened = nullptr, int area = 0);
  WorkArea* area(int n);
  WorkArea* area(std::string_view alias);
  // Selects an area by number (0: the lowest free one) or alias.
  Status select(int n);
  Status select(std::string_view alias);
  int selected() const { return selected_; }
  WorkArea* current() { return area(selected_); }
  std::string alias(int n);  // "" when the area is free
  Status close(int n);       // 0: the selected area
  Status closeAll();
  Status commitAll();

  // Moves on every change of which areas are open, under which aliases, and
  // which one is selected, so a caller that caches area pointers or numbers
  // can tell when to look again.
  uint64_t generation() const { return generation_; }

 private:
  void setSelected(int n);
  ExprCompiler* compiler_ = nullptr;
  Settings settings_;
  uint64_t generation_ = 0;
  std::vector<std::unique_ptr<WorkArea>> areas_;  // index 0 unused
  int selected_ = 1;
};

}  // namespace dbf
