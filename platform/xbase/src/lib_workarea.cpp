// Work-area functions over the table engine (see xb/lib_areas.h).
//
// Conventions:
//  - Functions that read the state of the current area (RecNo, Eof, Alias,
//    FCount ...) answer as for an empty area when none is in use (0, .T.,
//    "" ...); functions that act on a table raise "work area not in use"
//    (general code 35, defaultable).
//  - Engine failures go through raiseEngineError(): retry runs the operation
//    again; default ends it softly. An open refused because another user
//    holds the file, or a refused append, sets NetErr() when defaulted.
//  - A filter given as a block runs inside the engine's navigation; an error
//    it raises is held and raised again once the engine call is over.
//  - Table and index names are Windows-style paths (host::resolve); a name
//    without extension gets ".dbf" or ".cdx".
#include <filesystem>
#include <optional>
#include <string>

#include "host/blanks.h"
#include "host/file.h"
#include "host/paths.h"
#include "lib_internal.h"
#include "xb/error.h"
#include "xb/lib.h"
#include "xb/lib_areas.h"
#include "xb/lib_format.h"
#include "xb/registry.h"
#include "xb/runtime.h"
#include "xb/tables.h"

namespace xb {
namespace {

struct AreaState {
  bool netErr = false;
  std::string pendingFor;  // OrdCondSet() for the next OrdCreate()
  bool pendingDescending = false;
  std::optional<BreakException> pending;  // raised inside an engine callback
};

AreaState& state(Runtime& rt) { return rt.extension<AreaState>(); }

DbfAreas& areas(Runtime& rt) {
  DbfAreas* a = dbfAreas(rt);
  if (!a) {
    // Not defaultable: raise() ends the operation with a Break.
    auto err = std::make_shared<Error>(kErrNoTable, "WORKAREA", "No table engine");
    rt.raise(err);
    throw BreakException{Value::object(err)};  // a handler that broke the rules
  }
  a->syncSettings();
  return *a;
}

// The current area's table, or null when no engine or no table is there.
dbf::WorkArea* current(Runtime& rt) {
  DbfAreas* a = dbfAreas(rt);
  if (!a) return nullptr;
  a->syncSettings();
  return a->area(0);
}

[[noreturn, gnu::noinline]] void throwPending(AreaState& s) {
  BreakException b = std::move(*s.pending);
  s.pending.reset();
  throw b;
}

inline void rethrowPending(AreaState& s) {
  if (s.pending) [[unlikely]]
    throwPending(s);
}

// The current area, raising "work area not in use" when there is none; null
// when the handler defaulted.
dbf::WorkArea* requireArea(Runtime& rt, Args& a) { return xb::requireArea(rt, upperName(a.name())); }

}  // namespace

namespace {

[[gnu::noinline]] dbf::WorkArea* raiseNoArea(Runtime& rt, std::string_view operation) {
  while (true) {
    auto err = std::make_shared<Error>(kErrNoTable, std::string(operation));
    err->canDefault = true;
    err->canRetry = true;
    err->subSystem = "DBCMD";
    err->subCode = 2001;
    if (rt.raise(err).answer != Runtime::Answer::Retry) return nullptr;
    if (dbf::WorkArea* w = current(rt)) return w;
  }
}

}  // namespace

dbf::WorkArea* requireArea(Runtime& rt, std::string_view operation) {
  if (dbf::WorkArea* w = current(rt)) [[likely]]
    return w;
  return raiseNoArea(rt, operation);
}

namespace {

// A failed engine operation raised under its name: true when the handler
// asks to run it again; *defaulted tells whether it defaulted.
[[gnu::noinline]] bool retryFailed(Runtime& rt, const dbf::Status& st, std::string_view operation, bool* defaulted) {
  Runtime::Answer answer = raiseEngineError(rt, st, operation).answer;
  if (answer == Runtime::Answer::Retry) return true;
  if (defaulted) *defaulted = answer == Runtime::Answer::Default;
  return false;
}

// Runs an engine operation under the error rules above, s being the
// runtime's AreaState. True on success.
template <class F>
bool engineWith(Runtime& rt, AreaState& s, std::string_view op, F f, bool* defaulted = nullptr) {
  while (true) {
    dbf::Status st = f();
    rethrowPending(s);
    if (st) return true;
    if (!retryFailed(rt, st, op, defaulted)) return false;
  }
}

template <class F>
bool engine(Runtime& rt, std::string_view op, F f, bool* defaulted = nullptr) {
  return engineWith(rt, state(rt), op, f, defaulted);
}

// A Windows-style name resolved to a host path, with a default extension.
std::optional<std::string> hostPath(Runtime& rt, std::string name, const char* ext, std::string_view op) {
  name = lib::ltrim(lib::rtrim(name));
  std::size_t slash = name.find_last_of("\\/:");
  std::size_t dot = name.find('.', slash == std::string::npos ? 0 : slash + 1);
  if (dot == std::string::npos) name += ext;
  while (true) {
    auto r = host::resolve(name);
    if (r) return r->string();
    ErrorRef err = hostError(kErrOpen, r.status(), op, name);
    err->canDefault = true;
    err->canRetry = true;
    if (rt.raise(err).answer != Runtime::Answer::Retry) return std::nullopt;
  }
}

int areaArg(Runtime& rt, Args& a, int i) {
  const Value& v = a[i];
  if (v.isNumber()) return static_cast<int>(v.asNumber());
  if (v.isText()) return areas(rt).areaOfAlias(lib::ltrim(lib::rtrim(v.asText())));
  a.argError();
}

// --- areas and aliases -----------------------------------------------------

Value fnDbUseArea(Runtime& rt, Args& a) {
  UseArgs use;
  use.newArea = a.optLogical(1, false);
  std::string name = a.text(3);
  if (a.has(4)) use.alias = a.text(4);
  if (a.has(5)) use.shared = a.logical(5);
  use.readOnly = a.optLogical(6, false);
  useArea(rt, name, use);
  return {};
}

}  // namespace

bool useArea(Runtime& rt, const std::string& file, const UseArgs& use) {
  DbfAreas& ar = areas(rt);
  AreaState& s = state(rt);
  s.netErr = false;
  std::optional<std::string> path = hostPath(rt, file, ".dbf", "DBUSEAREA");
  if (!path) return false;
  dbf::UseOptions opt;
  opt.alias = lib::ltrim(lib::rtrim(use.alias));
  if (use.shared) opt.exclusive = !*use.shared;
  opt.readOnly = use.readOnly;
  opt.openStructuralIndex = false;  // every opener names its index files
  int target = use.newArea ? 0 : ar.workspace().selected();
  while (true) {
    dbf::Status st = ar.workspace().use(*path, opt, nullptr, target);
    ar.layoutChanged();
    if (st) return true;
    Runtime::Outcome o = raiseEngineError(rt, st, "DBUSEAREA");
    if (o.answer == Runtime::Answer::Retry) continue;
    if (st.code == dbf::Errc::sharing) s.netErr = true;
    return false;
  }
}

bool engineCall(Runtime& rt, std::string_view operation, const std::function<dbf::Status()>& op, bool* defaulted) {
  auto run = [&op] { return op(); };
  return engine(rt, operation, run, defaulted);
}

dbf::WorkArea* selectedArea(Runtime& rt) { return current(rt); }

bool onCurrentArea(Runtime& rt, std::string_view operation, const std::function<dbf::Status(dbf::WorkArea&)>& op) {
  dbf::WorkArea* w = requireArea(rt, operation);
  return w && engineCall(rt, operation, [&] { return op(*w); });
}

bool atEof(Runtime& rt) {
  dbf::WorkArea* w = current(rt);
  return w ? w->eof() : true;
}

void goTop(Runtime& rt) {
  onCurrentArea(rt, "DBGOTOP", [](dbf::WorkArea& w) { return w.goTop(); });
}

void skipRecords(Runtime& rt, long long n) {
  onCurrentArea(rt, "DBSKIP", [n](dbf::WorkArea& w) { return w.skip(n); });
}

void goPastEnd(Runtime& rt) {
  onCurrentArea(rt, "DBGOBOTTOM", [](dbf::WorkArea& w) { return w.goBottom(); });
  skipRecords(rt, 1);
}

void setOrder(Runtime& rt, std::string_view tag) {
  const std::string name = host::trimmed(tag);
  onCurrentArea(rt, "ORDSETFOCUS", [&name](dbf::WorkArea& w) { return w.setOrder(std::string_view(name)); });
}

void clearOrders(Runtime& rt) {
  onCurrentArea(rt, "ORDLISTCLEAR", [](dbf::WorkArea& w) { return w.clearOrders(); });
}

void unlockCurrent(Runtime& rt) {
  onCurrentArea(rt, "DBUNLOCK", [](dbf::WorkArea& w) { return w.unlock(); });
}

void commitAndUnlock(Runtime& rt) {
  onCurrentArea(rt, "DBCOMMIT", [](dbf::WorkArea& w) { return w.commit(); });
  unlockCurrent(rt);
}

dbf::WorkArea* aliasArea(Runtime& rt, std::string_view alias) {
  DbfAreas* a = dbfAreas(rt);
  if (!a) return nullptr;
  a->syncSettings();
  return a->workspace().area(alias);
}

bool lib::netErr(Runtime& rt) { return state(rt).netErr; }
void lib::setNetErr(Runtime& rt, bool on) { state(rt).netErr = on; }

void closeCurrentArea(Runtime& rt) {
  DbfAreas& ar = areas(rt);
  engine(rt, "DBCLOSEAREA", [&] { return ar.workspace().close(0); });
  ar.layoutChanged();
}

bool appendRecord(Runtime& rt, bool releaseLocks) {
  AreaState& s = state(rt);
  s.netErr = false;
  dbf::WorkArea* w = requireArea(rt, "DBAPPEND");
  if (!w) return false;
  // The append lets go of record locks itself, the record left behind
  // written in the same change; only a file lock goes first.
  if (releaseLocks && w->table().fileLocked()) engineWith(rt, s, "DBAPPEND", [&] { return w->unlock(); });
  bool defaulted = false;
  auto append = [w] { return w->appendBlank(); };
  if (engineWith(rt, s, "DBAPPEND", append, &defaulted)) return true;
  if (defaulted) s.netErr = true;
  return false;
}

namespace {

Value fnNetErr(Runtime& rt, Args& a) {
  AreaState& s = state(rt);
  Value old = Value::logical(s.netErr);
  if (a.has(1)) s.netErr = a.logical(1);
  return old;
}

// Select([alias | n]): the number of an area without selecting it.
Value fnSelect(Runtime& rt, Args& a) {
  DbfAreas* ar = dbfAreas(rt);
  if (!a.has(1)) return Value::integer(ar ? ar->currentArea() : 0);
  if (a[1].isNumber()) return Value::integer(a.integer(1));
  return Value::integer(ar ? ar->areaOfAlias(lib::ltrim(lib::rtrim(a.text(1)))) : 0);
}

Value fnDbSelectArea(Runtime& rt, Args& a) {
  if (a[1].isNumber())
    selectByNumber(rt, static_cast<int>(a.integer(1)));
  else
    selectByAlias(rt, a.text(1));
  return {};
}

}  // namespace

void selectByNumber(Runtime& rt, int n) {
  DbfAreas& ar = areas(rt);
  engine(rt, "DBSELECTAREA", [&] { return ar.workspace().select(n); });
}

bool selectByAlias(Runtime& rt, std::string_view name) {
  DbfAreas& ar = areas(rt);
  std::string alias = lib::ltrim(lib::rtrim(std::string(name)));
  while (true) {
    int n = ar.areaOfAlias(alias);
    if (n > 0) {
      ar.selectArea(n);
      return true;
    }
    auto err = std::make_shared<Error>(kErrNoAlias, alias);
    err->canDefault = true;
    err->canRetry = true;
    err->subSystem = "BASE";
    err->subCode = 1002;
    if (rt.raise(err).answer != Runtime::Answer::Retry) return false;
  }
}

namespace {

Value fnAlias(Runtime& rt, Args& a) {
  DbfAreas* ar = dbfAreas(rt);
  if (!ar) return Value::text("");
  int n = a.has(1) ? static_cast<int>(a.integer(1)) : 0;
  if (n == 0) n = ar->currentArea();
  if (n < 1 || n > dbf::Workspace::kMaxAreas) return Value::text("");
  return Value::text(ar->workspace().alias(n));
}

Value fnUsed(Runtime& rt, Args&) { return Value::logical(current(rt) != nullptr); }

Value fnDbCloseArea(Runtime& rt, Args&) {
  closeCurrentArea(rt);
  return {};
}

void closeAll(Runtime& rt, DbfAreas& ar) {
  engine(rt, "DBCLOSEALL", [&] { return ar.workspace().closeAll(); });
  ar.layoutChanged();
}

Value fnDbCloseAll(Runtime& rt, Args&) {
  closeAll(rt, areas(rt));
  return {};
}

}  // namespace

void closeAllAreas(Runtime& rt) {
  if (DbfAreas* ar = dbfAreas(rt)) {
    ar->syncSettings();
    closeAll(rt, *ar);
  }
}

namespace {

Value fnDbCommit(Runtime& rt, Args& a) {
  if (dbf::WorkArea* w = requireArea(rt, a)) engine(rt, "DBCOMMIT", [&] { return w->commit(); });
  return {};
}

Value fnDbCommitAll(Runtime& rt, Args&) {
  DbfAreas& ar = areas(rt);
  engine(rt, "DBCOMMITALL", [&] { return ar.workspace().commitAll(); });
  return {};
}

// --- state and movement ----------------------------------------------------

Value fnRecNo(Runtime& rt, Args&) {
  dbf::WorkArea* w = current(rt);
  return Value::integer(w ? w->recno() : 0);
}

Value fnRecCount(Runtime& rt, Args&) {
  dbf::WorkArea* w = current(rt);
  return Value::integer(w ? w->recCount() : 0);
}

Value fnEof(Runtime& rt, Args&) { return Value::logical(atEof(rt)); }

Value fnBof(Runtime& rt, Args&) {
  dbf::WorkArea* w = current(rt);
  return Value::logical(w ? w->bof() : true);
}

Value fnFound(Runtime& rt, Args&) {
  dbf::WorkArea* w = current(rt);
  return Value::logical(w ? w->found() : false);
}

Value fnDeleted(Runtime& rt, Args&) {
  dbf::WorkArea* w = current(rt);
  return Value::logical(w ? w->deleted() : false);
}

Value fnDbGoTop(Runtime& rt, Args& a) {
  if (dbf::WorkArea* w = requireArea(rt, a)) engine(rt, "DBGOTOP", [&] { return w->goTop(); });
  return {};
}

Value fnDbGoBottom(Runtime& rt, Args& a) {
  if (dbf::WorkArea* w = requireArea(rt, a)) engine(rt, "DBGOBOTTOM", [&] { return w->goBottom(); });
  return {};
}

Value fnDbGoto(Runtime& rt, Args& a) {
  long long n = a.integer(1);
  if (dbf::WorkArea* w = requireArea(rt, a))
    engine(rt, "DBGOTO", [&] { return w->goTo(n < 0 ? 0u : static_cast<uint32_t>(n)); });
  return {};
}

Value fnDbSkip(Runtime& rt, Args& a) {
  long long n = a.optInt(1, 1);
  if (dbf::WorkArea* w = requireArea(rt, a)) engine(rt, "DBSKIP", [&] { return w->skip(n); });
  return {};
}

// DbSeek(xKey, [lSoft], [lLast]) -> Found()
Value fnDbSeek(Runtime& rt, Args& a) {
  dbf::KeyValue key;
  if (!toKeyValue(a[1], key)) a.argError();
  std::optional<bool> soft;
  if (a.has(2)) soft = a.logical(2);
  bool last = a.optLogical(3, false);
  return Value::logical(seekKey(rt, key, soft, last));
}

}  // namespace

bool seekKey(Runtime& rt, const dbf::KeyValue& key, std::optional<bool> soft, bool last) {
  dbf::WorkArea* w = requireArea(rt, "DBSEEK");
  if (!w) return false;
  engine(rt, "DBSEEK", [&] { return w->seek(key, soft, last); });
  return w->found();
}

Value fieldValue(Runtime& rt, dbf::WorkArea& a, std::string_view field) {
  int i = a.fieldIndex(field);
  if (i < 0) return {};
  return areas(rt).fieldGet(rt, a.number(), i + 1);
}

namespace {

// --- changes ---------------------------------------------------------------

Value fnDbAppend(Runtime& rt, Args& a) {
  appendRecord(rt, a.optLogical(1, true));
  return {};
}

Value fnDbDelete(Runtime& rt, Args& a) {
  if (dbf::WorkArea* w = requireArea(rt, a)) engine(rt, "DBDELETE", [&] { return w->deleteRecord(); });
  return {};
}

Value fnDbRecall(Runtime& rt, Args& a) {
  if (dbf::WorkArea* w = requireArea(rt, a)) engine(rt, "DBRECALL", [&] { return w->recall(); });
  return {};
}

Value fnDbPack(Runtime& rt, Args& a) {
  if (dbf::WorkArea* w = requireArea(rt, a)) engine(rt, "__DBPACK", [&] { return w->pack(); });
  return {};
}

Value fnDbZap(Runtime& rt, Args& a) {
  if (dbf::WorkArea* w = requireArea(rt, a)) engine(rt, "__DBZAP", [&] { return w->zap(); });
  return {};
}

// __DbApp(cFile): appends the live records of another table, fields by name.
Value fnDbApp(Runtime& rt, Args& a) {
  std::string name = a.text(1);
  dbf::WorkArea* w = requireArea(rt, a);
  if (!w) return {};
  std::optional<std::string> path = hostPath(rt, name, ".dbf", "__DBAPP");
  if (path) engine(rt, "__DBAPP", [&] { return w->appendFrom(*path); });
  return {};
}

// --- structure and fields --------------------------------------------------

Value fnDbStruct(Runtime& rt, Args&) {
  dbf::WorkArea* w = current(rt);
  return w ? structureOf(*w) : Value::newArray();
}

// DbCreate(cFile, aStruct): replaces an existing table of that name, as the
// classic function does (refused while someone has it open).
Value fnDbCreate(Runtime& rt, Args& a) {
  std::string name = a.text(1);
  ArrayRef st = a.array(2);
  dbf::Structure structure;
  for (const Value& row : st->items) {
    if (!row.isArray() || row.items().size() < 4) a.argError();
    const auto& r = row.items();
    if (!r[0].isText() || !r[1].isText() || r[1].asText().empty() || !r[2].isNumber() || !r[3].isNumber()) a.argError();
    dbf::FieldDef f;
    f.name = r[0].asText();
    f.type = r[1].asText()[0];
    f.length = static_cast<int>(r[2].asNumber());
    f.decimals = static_cast<int>(r[3].asNumber());
    structure.push_back(f);
  }
  createTable(rt, name, structure);
  return {};
}

}  // namespace

Value structureOf(const dbf::WorkArea& w) {
  Value out = Value::newArray();
  for (int i = 0; i < w.fieldCount(); ++i) {
    const dbf::Field& f = w.field(i);
    out.items().push_back(arrayOf({Value::text(f.name), Value::text(std::string(1, f.type)), Value::integer(f.length),
                                   Value::integer(f.decimals)}));
  }
  return out;
}

bool createTable(Runtime& rt, const std::string& file, dbf::Structure structure) {
  for (dbf::FieldDef& f : structure) {
    f.name = fmt::upper(lib::rtrim(f.name));
    f.type = fmt::upper1252(f.type);
  }
  std::optional<std::string> path = hostPath(rt, file, ".dbf", "DBCREATE");
  if (!path) return false;
  for (const std::string& old : {*path, dbf::memoPathFor(*path)}) {
    while (std::filesystem::exists(old)) {
      host::Status es = host::eraseFile(old);
      if (es) break;
      ErrorRef err = hostError(kErrCreate, es, "DBCREATE", file);
      err->canDefault = true;
      err->canRetry = true;
      if (rt.raise(err).answer != Runtime::Answer::Retry) return false;
    }
  }
  return engine(rt, "DBCREATE", [&] { return dbf::Table::create(*path, structure); });
}

namespace {

Value fnFieldPos(Runtime& rt, Args& a) {
  std::string name = lib::ltrim(lib::rtrim(a.text(1)));
  dbf::WorkArea* w = current(rt);
  return Value::integer(w ? w->fieldIndex(name) + 1 : 0);
}

Value fnFieldName(Runtime& rt, Args& a) {
  long long n = a.integer(1);
  dbf::WorkArea* w = current(rt);
  if (!w || n < 1 || n > w->fieldCount()) return Value::text("");
  return Value::text(w->field(static_cast<int>(n - 1)).name);
}

Value fnFCount(Runtime& rt, Args&) {
  dbf::WorkArea* w = current(rt);
  return Value::integer(w ? w->fieldCount() : 0);
}

Value fnFieldGet(Runtime& rt, Args& a) {
  long long n = a.integer(1);
  dbf::WorkArea* w = current(rt);
  if (!w || n < 1 || n > w->fieldCount()) return {};
  DbfAreas& ar = areas(rt);
  return ar.fieldGet(rt, w->number(), static_cast<int>(n));
}

Value fnFieldPut(Runtime& rt, Args& a) {
  long long n = a.integer(1);
  dbf::WorkArea* w = current(rt);
  if (!w || n < 1 || n > w->fieldCount()) return {};
  DbfAreas& ar = areas(rt);
  ar.fieldPut(rt, w->number(), static_cast<int>(n), a[2]);
  return a[2];
}

// AFields([aNames], [aTypes], [aWidths], [aDecimals]) fills the arrays given
// with the structure, each up to its own length, and returns how many
// fields that is (the fewer of the fields and the shortest array given).
Value fnAFields(Runtime& rt, Args& a) {
  dbf::WorkArea* w = current(rt);
  if (!w || a.count() == 0) return Value::integer(0);
  std::size_t n = static_cast<std::size_t>(w->fieldCount());
  bool any = false;
  for (int i = 1; i <= 4; ++i) {
    if (!a[i].isArray()) continue;
    any = true;
    n = std::min(n, a[i].items().size());
  }
  if (!any) return Value::integer(0);
  for (int i = 1; i <= 4; ++i) {
    if (!a[i].isArray()) continue;
    auto& items = a[i].items();
    for (std::size_t f = 0; f < items.size() && f < static_cast<std::size_t>(w->fieldCount()); ++f) {
      const dbf::Field& fd = w->field(static_cast<int>(f));
      switch (i) {
        case 1:
          items[f] = Value::text(fd.name);
          break;
        case 2:
          items[f] = Value::text(std::string(1, fd.type));
          break;
        case 3:
          items[f] = Value::integer(fd.length);
          break;
        default:
          items[f] = Value::integer(fd.decimals);
          break;
      }
    }
  }
  return Value::integer(static_cast<long long>(n));
}

// The block of FieldBlock() and FieldWBlock(): called without an argument
// (or NIL) it reads the field, with one it assigns it. `area` 0 means the
// area current when the block runs.
Value fieldBlockCall(Runtime& rt, int area, const std::string& name, std::vector<Value>& args) {
  WorkAreas* wa = rt.workAreas();
  if (wa && area == 0) area = wa->currentArea();
  int pos = wa && area > 0 ? wa->fieldPos(area, name) : 0;
  if (pos == 0) {
    auto err = std::make_shared<Error>(kErrNoVar, name);
    err->subCode = 1003;
    err->canSubstitute = true;
    return rt.raiseForValue(err);
  }
  if (!args.empty() && !args[0].isNil()) {
    wa->fieldPut(rt, area, pos, args[0]);
    return args[0];
  }
  return wa->fieldGet(rt, area, pos);
}

// FieldBlock(cField): NIL when the current area has no such field.
Value fnFieldBlock(Runtime& rt, Args& a) {
  std::string name = fmt::upper(lib::ltrim(lib::rtrim(a.text(1))));
  WorkAreas* wa = rt.workAreas();
  if (!wa || wa->fieldPos(wa->currentArea(), name) == 0) return {};
  return Value::block(
      makeNativeBlock([name](Runtime& r, std::vector<Value>& args) { return fieldBlockCall(r, 0, name, args); }));
}

// FieldWBlock(cField, nArea): the field of that area, whichever is current.
Value fnFieldWBlock(Runtime& rt, Args& a) {
  std::string name = fmt::upper(lib::ltrim(lib::rtrim(a.text(1))));
  int area = static_cast<int>(a.integer(2));
  WorkAreas* wa = rt.workAreas();
  if (!wa || area < 1 || wa->fieldPos(area, name) == 0) return {};
  return Value::block(makeNativeBlock(
      [name, area](Runtime& r, std::vector<Value>& args) { return fieldBlockCall(r, area, name, args); }));
}

Value fnDbf(Runtime& rt, Args& a) { return fnAlias(rt, a); }

// IndexKey(nOrder): the key text of that order, 0 the controlling one.
Value fnIndexKey(Runtime& rt, Args& a) {
  dbf::WorkArea* w = current(rt);
  if (!w) return Value::text("");
  long long n = a.integer(1);
  if (n == 0) n = w->order();
  return Value::text(n >= 1 && n <= w->orderCount() ? w->orderKey(static_cast<int>(n)) : std::string());
}

Value fnRecSize(Runtime& rt, Args&) {
  dbf::WorkArea* w = current(rt);
  return Value::integer(w ? static_cast<long long>(w->table().recordLength()) : 0);
}

// LUpdate([nArea | cAlias]): the date the table there was last written, as
// its header says; the empty date when no table is open there.
Value fnLUpdate(Runtime& rt, Args& a) {
  dbf::WorkArea* w = nullptr;
  if (!a.has(1)) {
    w = current(rt);
  } else if (DbfAreas* ar = dbfAreas(rt)) {
    // Area 0 is the current one, but an alias nobody uses (also 0) is none.
    int n = areaArg(rt, a, 1);
    if (n == 0 && a[1].isNumber())
      w = current(rt);
    else if (n >= 1 && n <= dbf::Workspace::kMaxAreas)
      w = ar->area(n);
  }
  if (!w) return Value::date(0);
  dbf::Table::UpdateDate d = w->table().lastUpdate();
  return Value::date(julianFromYmd(d.year, d.month, d.day));
}

// Header(): the length of the current table's header, where records start.
Value fnHeader(Runtime& rt, Args&) {
  dbf::WorkArea* w = current(rt);
  return Value::integer(w ? static_cast<long long>(w->table().headerLength()) : 0);
}

// --- locks -----------------------------------------------------------------

// A lock held by another user is an ordinary answer (.F.), not an error.
Value lockResult(Runtime& rt, const dbf::Status& st, const char* op) {
  if (st) return Value::logical(true);
  if (st.code == dbf::Errc::lockRefused) return Value::logical(false);
  Runtime::Outcome o = raiseEngineError(rt, st, op);
  return o.answer == Runtime::Answer::Substitute ? o.value : Value::logical(false);
}

Value rlock(Runtime& rt) {
  dbf::WorkArea* w = requireArea(rt, "RLOCK");
  if (!w) return Value::logical(false);
  // Past the end there is no record to lock; callers that lock "the current
  // record" before writing nothing there must not fail.
  if (w->eof()) return Value::logical(true);
  return lockResult(rt, w->lockRecord(0, false), "RLOCK");
}

Value flock(Runtime& rt) {
  dbf::WorkArea* w = requireArea(rt, "FLOCK");
  if (!w) return Value::logical(false);
  return lockResult(rt, w->lockFile(), "FLOCK");
}

Value fnRLock(Runtime& rt, Args&) { return rlock(rt); }
Value fnFLock(Runtime& rt, Args&) { return flock(rt); }

}  // namespace

bool lockRecord(Runtime& rt) {
  Value v = rlock(rt);
  return v.isLogical() && v.asLogical();
}

bool lockFile(Runtime& rt) {
  Value v = flock(rt);
  return v.isLogical() && v.asLogical();
}

namespace {

Value fnDbUnlock(Runtime& rt, Args& a) {
  if (dbf::WorkArea* w = requireArea(rt, a)) engine(rt, "DBUNLOCK", [&] { return w->unlock(); });
  return {};
}

Value fnDbUnlockAll(Runtime& rt, Args&) {
  DbfAreas& ar = areas(rt);
  for (int i = 1; i <= dbf::Workspace::kMaxAreas; ++i)
    if (dbf::WorkArea* w = ar.workspace().area(i)) engine(rt, "DBUNLOCKALL", [&] { return w->unlock(); });
  return {};
}

// --- orders ----------------------------------------------------------------

// OrdCondSet(cFor, ..., lDescending) (the classic argument positions, of
// which the FOR text and the descending flag, the eleventh, are kept): the
// conditions of the next OrdCreate().
Value fnOrdCondSet(Runtime& rt, Args& a) {
  AreaState& s = state(rt);
  s.pendingFor = a.has(1) ? a.text(1) : std::string();
  s.pendingDescending = a.optLogical(11, false);
  return Value::logical(true);
}

// OrdCreate(cBag, [cTag], cKey, [bKey], [lUnique])
Value fnOrdCreate(Runtime& rt, Args& a) {
  AreaState& s = state(rt);
  OrderArgs order;
  order.bag = a.has(1) ? a.text(1) : std::string();
  order.tag = a.has(2) ? a.text(2) : std::string();
  order.key = a.text(3);
  order.unique = a.optLogical(5, false);
  order.forText = s.pendingFor;
  order.descending = s.pendingDescending;
  createOrder(rt, order);
  return {};
}

Value fnOrdListAdd(Runtime& rt, Args& a) {
  std::string bag = a.text(1);
  std::optional<std::string> tag;
  if (a.has(2)) tag = a.text(2);
  addOrders(rt, bag, tag);
  return {};
}

}  // namespace

void createOrder(Runtime& rt, const OrderArgs& order) {
  AreaState& s = state(rt);
  dbf::WorkArea* w = requireArea(rt, "ORDCREATE");
  if (!w) return;
  dbf::TagOptions opt;
  if (!lib::rtrim(order.bag).empty()) {
    std::optional<std::string> path = hostPath(rt, order.bag, ".cdx", "ORDCREATE");
    if (!path) return;
    opt.bagPath = *path;
  }
  opt.name = lib::ltrim(lib::rtrim(order.tag));
  if (opt.name.empty())
    opt.name = std::filesystem::path(opt.bagPath.empty() ? w->table().path() : opt.bagPath).stem().string();
  opt.name = fmt::upper(opt.name);
  opt.keyText = order.key;
  opt.forText = order.forText;
  opt.unique = order.unique;
  opt.descending = order.descending;
  // The conditions OrdCondSet() left are for one creation only.
  s.pendingFor.clear();
  s.pendingDescending = false;
  engine(rt, "ORDCREATE", [&] { return w->createTag(std::move(opt)); });
}

bool addOrders(Runtime& rt, const std::string& bag, const std::optional<std::string>& tag) {
  dbf::WorkArea* w = requireArea(rt, "ORDLISTADD");
  if (!w) return false;
  std::optional<std::string> path = hostPath(rt, bag, ".cdx", "ORDLISTADD");
  if (!path) return false;
  bool added = engine(rt, "ORDLISTADD", [&] { return w->addBag(*path); });
  if (added) raiseTagProblems(rt, *w, "ORDLISTADD");
  if (added && tag) engine(rt, "ORDLISTADD", [&] { return w->setOrder(std::string_view(*tag)); });
  return added;
}

namespace {

// OrdListRebuild() / DbReindex(): every open order of the area built again
// from its records; needs exclusive use.
Value fnOrdListRebuild(Runtime& rt, Args& a) {
  if (dbf::WorkArea* w = requireArea(rt, a)) engine(rt, "ORDLISTREBUILD", [&] { return w->reindex(); });
  return {};
}

Value fnOrdListClear(Runtime& rt, Args& a) {
  if (dbf::WorkArea* w = requireArea(rt, a)) engine(rt, "ORDLISTCLEAR", [&] { return w->clearOrders(); });
  return {};
}

// OrdSetFocus([nOrder | cTag]) -> the tag name in force before the call.
Value fnOrdSetFocus(Runtime& rt, Args& a) {
  dbf::WorkArea* w = current(rt);
  if (!w) return Value::text("");
  Value old = Value::text(w->order() ? w->orderName(w->order()) : std::string());
  if (a[1].isNumber()) {
    int n = static_cast<int>(a.integer(1));
    engine(rt, "ORDSETFOCUS", [&] { return w->setOrder(n); });
  } else if (a[1].isText()) {
    std::string tag = lib::ltrim(lib::rtrim(a.text(1)));
    engine(rt, "ORDSETFOCUS", [&] { return w->setOrder(std::string_view(tag)); });
  } else if (a.has(1)) {
    a.argError();
  }
  return old;
}

Value fnIndexOrd(Runtime& rt, Args&) {
  dbf::WorkArea* w = current(rt);
  return Value::integer(w ? w->order() : 0);
}

// The order an OrdKey/OrdName argument names: a number, a tag name, or the
// controlling order.
int orderArg(dbf::WorkArea& w, Args& a) {
  if (a[1].isNumber()) return static_cast<int>(a.integer(1));
  if (a[1].isText()) return w.orderNumber(lib::ltrim(lib::rtrim(a.text(1))));
  return w.order();
}

Value fnOrdKey(Runtime& rt, Args& a) {
  dbf::WorkArea* w = current(rt);
  if (!w) return Value::text("");
  int n = orderArg(*w, a);
  return Value::text(n >= 1 && n <= w->orderCount() ? w->orderKey(n) : std::string());
}

Value fnOrdName(Runtime& rt, Args& a) {
  dbf::WorkArea* w = current(rt);
  if (!w) return Value::text("");
  int n = orderArg(*w, a);
  return Value::text(n >= 1 && n <= w->orderCount() ? w->orderName(n) : std::string());
}

Value fnOrdKeyNo(Runtime& rt, Args&) {
  dbf::WorkArea* w = current(rt);
  if (!w) return Value::integer(0);
  uint64_t n = 0;
  engine(rt, "ORDKEYNO", [&] { return w->keyNo(&n); });
  return Value::integer(static_cast<long long>(n));
}

Value fnOrdKeyCount(Runtime& rt, Args&) {
  dbf::WorkArea* w = current(rt);
  if (!w) return Value::integer(0);
  uint64_t n = 0;
  engine(rt, "ORDKEYCOUNT", [&] { return w->keyCount(&n); });
  return Value::integer(static_cast<long long>(n));
}

Value fnOrdKeyVal(Runtime& rt, Args&) {
  dbf::WorkArea* w = current(rt);
  if (!w) return {};
  std::optional<dbf::KeyValue> k;
  if (!engine(rt, "ORDKEYVAL", [&] { return w->keyValue(&k); }) || !k) return {};
  return fromKeyValue(*k);
}

// OrdScope(nScope, [xValue]): 0 top, 1 bottom; returns the scope in force
// before the call (NIL when none). With a second argument the scope is set,
// NIL clearing it; with only nScope nothing changes.
Value fnOrdScope(Runtime& rt, Args& a) {
  long long which = a.integer(1);
  if (which != 0 && which != 1) a.argError();
  dbf::KeyValue key;
  bool setting = a.count() >= 2;
  bool clearing = setting && a[2].isNil();
  if (setting && !clearing && !toKeyValue(a[2], key)) a.argError();
  dbf::WorkArea* w = requireArea(rt, a);
  if (!w) return {};
  auto set = [&](const dbf::KeyValue* v, std::optional<dbf::KeyValue>* prev) {
    return which == 0 ? w->setScopeTop(v, prev) : w->setScopeBottom(v, prev);
  };
  std::optional<dbf::KeyValue> previous;
  if (!engine(rt, "ORDSCOPE", [&] { return set(setting && !clearing ? &key : nullptr, &previous); })) return {};
  // Reading only: put the scope that was just cleared back.
  if (!setting && previous) engine(rt, "ORDSCOPE", [&] { return set(&*previous, nullptr); });
  return previous ? fromKeyValue(*previous) : Value();
}

// --- filters, relations, loops -------------------------------------------

// Evaluates a block on a record of `area` for the engine: errors are held
// for rethrowPending() and count as "no".
bool blockAnswer(Runtime& rt, const Value& block, dbf::WorkArea& area) {
  DbfAreas* ar = dbfAreas(rt);
  int saved = ar ? ar->currentArea() : 0;
  bool result = false;
  try {
    if (ar) ar->selectArea(area.number());
    Value v = rt.evalBlock(block);
    result = v.isLogical() && v.asLogical();
  } catch (const BreakException& b) {
    if (!state(rt).pending) state(rt).pending = b;
  }
  if (ar) ar->selectArea(saved);
  return result;
}

// DbSetFilter(bCondition, [cText]); DbSetFilter(NIL, cText) compiles the text.
Value fnDbSetFilter(Runtime& rt, Args& a) {
  Value block = a[1];
  if (!block.isNil() && !block.isBlock()) a.argError();
  std::string text = a.has(2) ? a.text(2) : std::string();
  if (block.isNil() && text.empty()) a.argError();
  dbf::WorkArea* w = requireArea(rt, a);
  if (!w) return {};
  if (block.isBlock()) {
    Runtime* r = &rt;
    w->setFilter([r, block](dbf::WorkArea& area) { return blockAnswer(*r, block, area); }, text);
  } else {
    engine(rt, "DBSETFILTER", [&] { return w->setFilterText(text); });
  }
  return {};
}

Value fnDbClearFilter(Runtime& rt, Args&) {
  if (dbf::WorkArea* w = current(rt)) w->clearFilter();
  return {};
}

Value fnDbFilter(Runtime& rt, Args&) {
  dbf::WorkArea* w = current(rt);
  return Value::text(w ? w->filterText() : std::string());
}

class BlockKey final : public dbf::CompiledKey {
 public:
  BlockKey(Runtime& rt, Value block) : rt_(rt), block_(std::move(block)) {}
  dbf::Status eval(dbf::WorkArea& area, dbf::KeyValue* out) override {
    DbfAreas* ar = dbfAreas(rt_);
    int saved = ar ? ar->currentArea() : 0;
    dbf::Status st;
    try {
      if (ar) ar->selectArea(area.number());
      if (!toKeyValue(rt_.evalBlock(block_), *out))
        st = dbf::Status::make(dbf::Errc::expression, "", "relation", "a key must be a text, number, date or logical");
    } catch (const BreakException& b) {
      if (!state(rt_).pending) state(rt_).pending = b;
      st = dbf::Status::make(dbf::Errc::expression, "", "relation", "error in the relation key");
    }
    if (ar) ar->selectArea(saved);
    return st;
  }

 private:
  Runtime& rt_;
  Value block_;
};

// DbSetRelation(xChildArea, bKey, [cKey]): moves in the current area position
// the child by its controlling order (or by record number without one).
Value fnDbSetRelation(Runtime& rt, Args& a) {
  int child = areaArg(rt, a, 1);
  Value block = a[2];
  std::string text = a.has(3) ? a.text(3) : std::string();
  if (!block.isBlock() && text.empty()) a.argError();
  dbf::WorkArea* w = requireArea(rt, a);
  if (!w) return {};
  dbf::WorkArea* c = areas(rt).workspace().area(child);
  if (!c) {
    auto err = std::make_shared<Error>(kErrNoAlias, "DBSETRELATION");
    err->canDefault = true;
    rt.raise(err);
    return {};
  }
  std::unique_ptr<dbf::CompiledKey> key;
  if (block.isBlock()) key = std::make_unique<BlockKey>(rt, block);
  engine(rt, "DBSETRELATION", [&] { return w->setRelation(*c, text, std::move(key)); });
  return {};
}

Value fnDbClearRelation(Runtime& rt, Args&) {
  if (dbf::WorkArea* w = current(rt)) w->clearRelations();
  return {};
}

bool truthy(Runtime& rt, const Value& block) {
  if (block.isNil()) return true;
  Value v = rt.evalBlock(block);
  return v.isLogical() && v.asLogical();
}

// DbEval(bBlock, [bFor], [bWhile], [nNext], [nRecord], [lRest]): from the
// top unless a WHILE, NEXT or REST scope starts at the current record.
Value fnDbEval(Runtime& rt, Args& a) {
  Value block = a[1];
  if (!block.isBlock()) a.argError();
  Value forBlock = a[2], whileBlock = a[3];
  if ((!forBlock.isNil() && !forBlock.isBlock()) || (!whileBlock.isNil() && !whileBlock.isBlock())) a.argError();
  dbf::WorkArea* w = requireArea(rt, a);
  if (!w) return {};
  if (a.has(5)) {
    long long rec = a.integer(5);
    if (!engine(rt, "DBEVAL", [&] { return w->goTo(rec < 0 ? 0u : static_cast<uint32_t>(rec)); })) return {};
    if (!w->eof() && truthy(rt, forBlock)) rt.evalBlock(block);
    return {};
  }
  long long next = a.has(4) ? a.integer(4) : -1;
  bool rest = a.optLogical(6, false);
  if (whileBlock.isNil() && next < 0 && !rest)
    if (!engine(rt, "DBEVAL", [&] { return w->goTop(); })) return {};
  // The block is held once for the whole loop, as evalBlock() holds it for one call.
  const BlockRef code = block.asBlock();
  std::vector<Value> none;
  for (long long done = 0; !w->eof() && (next < 0 || done < next); ++done) {
    if (!truthy(rt, whileBlock)) break;
    if (truthy(rt, forBlock)) {
      none.clear();
      nativeBoundary(rt, "EVAL", [&] { return code->call(rt, none); });
    }
    // The block may have closed or switched the area.
    if (current(rt) != w) break;
    if (!engine(rt, "DBEVAL", [&] { return w->skip(1); })) break;
  }
  return {};
}

const FunctionEntry kWorkAreaFunctions[] = {
    {"DBUSEAREA", fnDbUseArea},
    {"NETERR", fnNetErr},
    {"SELECT", fnSelect},
    {"DBSELECTAREA", fnDbSelectArea},
    {"ALIAS", fnAlias},
    {"USED", fnUsed},
    {"DBCLOSEAREA", fnDbCloseArea},
    {"DBCLOSEALL", fnDbCloseAll},
    {"DBCOMMIT", fnDbCommit},
    {"DBCOMMITALL", fnDbCommitAll},
    {"RECNO", fnRecNo},
    {"RECCOUNT", fnRecCount},
    {"LASTREC", fnRecCount},
    {"EOF", fnEof},
    {"BOF", fnBof},
    {"FOUND", fnFound},
    {"DELETED", fnDeleted},
    {"DBGOTOP", fnDbGoTop},
    {"DBGOBOTTOM", fnDbGoBottom},
    {"DBGOTO", fnDbGoto},
    {"DBSKIP", fnDbSkip},
    {"DBSEEK", fnDbSeek},
    {"DBAPPEND", fnDbAppend},
    {"DBDELETE", fnDbDelete},
    {"DBRECALL", fnDbRecall},
    {"__DBPACK", fnDbPack},
    {"DBPACK", fnDbPack},
    {"__DBZAP", fnDbZap},
    {"DBZAP", fnDbZap},
    {"__DBAPP", fnDbApp},
    {"DBSTRUCT", fnDbStruct},
    {"DBCREATE", fnDbCreate},
    {"FIELDPOS", fnFieldPos},
    {"FIELDNAME", fnFieldName},
    {"FIELD", fnFieldName},
    {"FCOUNT", fnFCount},
    {"FIELDGET", fnFieldGet},
    {"FIELDPUT", fnFieldPut},
    {"RLOCK", fnRLock},
    {"FLOCK", fnFLock},
    {"DBUNLOCK", fnDbUnlock},
    {"DBUNLOCKALL", fnDbUnlockAll},
    {"ORDCONDSET", fnOrdCondSet},
    {"ORDCREATE", fnOrdCreate},
    {"ORDLISTADD", fnOrdListAdd},
    {"ORDLISTCLEAR", fnOrdListClear},
    {"ORDLISTREBUILD", fnOrdListRebuild},
    {"DBREINDEX", fnOrdListRebuild},
    {"ORDSETFOCUS", fnOrdSetFocus},
    {"INDEXORD", fnIndexOrd},
    {"ORDKEY", fnOrdKey},
    {"ORDNAME", fnOrdName},
    {"ORDKEYNO", fnOrdKeyNo},
    {"ORDKEYCOUNT", fnOrdKeyCount},
    {"ORDKEYVAL", fnOrdKeyVal},
    {"ORDSCOPE", fnOrdScope},
    {"DBSETFILTER", fnDbSetFilter},
    {"DBCLEARFILTER", fnDbClearFilter},
    {"DBFILTER", fnDbFilter},
    {"DBSETRELATION", fnDbSetRelation},
    {"DBCLEARRELATION", fnDbClearRelation},
    {"DBEVAL", fnDbEval},
    {"AFIELDS", fnAFields},
    {"FIELDBLOCK", fnFieldBlock},
    {"FIELDWBLOCK", fnFieldWBlock},
    {"DBF", fnDbf},
    {"INDEXKEY", fnIndexKey},
    {"RECSIZE", fnRecSize},
    {"LUPDATE", fnLUpdate},
    {"HEADER", fnHeader},
};

}  // namespace

// They only read the current table's header and order.
const char* const kPureTableInfo[] = {"DBF", "INDEXKEY", "RECSIZE", "LUPDATE", "HEADER"};

void registerWorkAreaFunctions(FunctionRegistry& r) {
  r.add(kWorkAreaFunctions);
  r.markPure(kPureTableInfo);
}

}  // namespace xb
