// The older, network-aware table layer: an opener and locks that keep trying
// for a few seconds before they ask the user, a small opener with index
// creation, type-matched record writes and fixed-width text import.
//
// Everything reaches the tables through the runtime's typed table entries
// (xb::useArea, xb::appendRecord, xb::lockRecord ...), the work of the
// library's functions, so engine failures take the one road to the error
// handler: a sharing violation on open or append comes back as the
// network-error flag, anything else is the handler's.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "base/util.h"
#include "dbf/value.h"
#include "dbf/workarea.h"
#include "gui/services.h"
#include "gui/text.h"
#include "host/file.h"
#include "host/paths.h"
#include "host/services.h"
#include "util_internal.h"
#include "xb/error.h"
#include "xb/lib_areas.h"
#include "host/blanks.h"
#include "host/codepage.h"
#include "base/opener.h"
#include "xb/lib.h"
#include "xb/call.h"
#include "xb/tables.h"

namespace base {

using xb::Args;
using xb::Runtime;
using xb::Value;

namespace {

// --- key presses during a wait ------------------------------------------------

KeyCheck& keyCheck() {
  static KeyCheck check = kit::keyPressed;
  return check;
}

// Half a second in small steps, so a key press ends it early.
void waitHalfSecond() {
  using std::chrono::milliseconds;
  for (int step = 0; step < 10; ++step) {
    host::services().sleep(milliseconds(50));
    if (keyCheck() && keyCheck()()) return;
  }
}

// --- the runtime's work areas -------------------------------------------------

bool netErr(Runtime& rt) { return xb::lib::netErr(rt); }

xb::DbfAreas& engineAreas(Runtime& rt) {
  xb::DbfAreas* areas = xb::dbfAreas(rt);
  if (!areas) {
    auto err = std::make_shared<xb::Error>(xb::kErrNoTable, "WORKAREA", "No table engine");
    rt.raise(err);
    throw xb::BreakException{Value::object(err)};
  }
  return *areas;
}

using host::trimmed;

// The base name of a Windows-style file name, without its extension.
std::string stemOf(const std::string& file) {
  std::size_t slash = file.find_last_of("\\/:");
  std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  std::size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// A name without "." in its last component gets ext.
std::string withExtension(std::string name, const char* ext) {
  name = trimmed(std::move(name));
  std::size_t slash = name.find_last_of("\\/:");
  if (name.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) name += ext;
  return name;
}

bool fileExists(const std::string& windowsName) {
  auto path = host::resolve(windowsName);
  std::error_code ec;
  return path && std::filesystem::is_regular_file(*path, ec);
}

void reselect(Runtime& rt, int area) { engineAreas(rt).selectArea(area); }

}  // namespace

KeyCheck setKeyCheck(KeyCheck check) {
  KeyCheck previous = std::move(keyCheck());
  keyCheck() = std::move(check);
  return previous;
}

// --- the retry loop -----------------------------------------------------------

int waitRed(Runtime& rt) { return detail::utilState(rt).waitSeconds; }

void setWaitRed(Runtime& rt, int seconds) { detail::utilState(rt).waitSeconds = seconds; }

bool accionRed(Runtime& rt, const std::function<bool()>& action, const std::string& what, bool noCancel) {
  std::vector<std::string> buttons{" Reintentar "};
  if (!noCancel) buttons.push_back(" Cancelar ");
  if (keyCheck()) keyCheck()();  // a key pressed before the wait does not shorten it
  while (true) {
    auto deadline = host::services().now() + std::chrono::seconds(waitRed(rt));
    if (action()) return true;
    while (host::services().now() < deadline) {
      waitHalfSecond();
      if (action()) return true;
    }
    const std::string& file = detail::utilState(rt).lastFile;
    int chosen = kit::ALERT("No puede Obtener un " + what + " en este Momento.\r\n" + file, buttons);
    // The box answers 0 for Esc and for its close box alike; both count
    // as Esc, which cancels.
    if (chosen != 1 && !noCancel) return false;
  }
}

bool netUse(Runtime& rt, const std::string& file, const std::string& alias, const NetUseOptions& options) {
  detail::utilState(rt).lastFile = file;
  const std::string expected = alias.empty() ? stemOf(file) : alias;
  bool opened = false;
  bool ok = accionRed(
      rt,
      [&] {
        xb::UseArgs use;
        use.newArea = options.newArea;
        use.alias = alias;
        use.shared = options.shared;
        use.readOnly = options.readOnly;
        xb::useArea(rt, file, use);
        if (netErr(rt)) return false;
        // Any other failure was the error handler's: nothing to wait for.
        opened = engineAreas(rt).areaOfAlias(trimmed(expected)) > 0;
        return true;
      },
      "Archivo Abierto", options.noCancel);
  return ok && opened;
}

std::string getNewAlias(Runtime& rt, const std::string& prefix) {
  int n = ++detail::utilState(rt).aliasCounter;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d", n % 10000);
  return prefix + digits;
}

// --- fixed-width text import -------------------------------------------------

namespace {

// The file is read in blocks of this size; a line may span blocks.
constexpr std::size_t kSdfBlock = 63000;

void putSlice(Runtime& rt, dbf::WorkArea& w, int i, std::string_view slice) {
  const dbf::Field& f = w.field(i);
  dbf::Status st;
  switch (f.type) {
    case 'C':
      st = w.putString(i, slice);
      break;
    case 'N':
      st = w.putNumber(i, dbf::parseNumber(slice));
      break;
    case 'D':
      st = w.putDate(i, dbf::julianFromDtos(slice));
      break;
    case 'L': {
      char c = slice.empty() ? ' ' : slice[0];
      st = w.putLogical(i, c == 'T' || c == 't' || c == 'Y' || c == 'y');
      break;
    }
    default:
      return;  // a memo has no text of its own in a fixed-width line
  }
  if (!st) xb::raiseEngineError(rt, st, "DBAPPSDF");
}

void appendLine(Runtime& rt, std::string_view line) {
  xb::appendRecord(rt);
  if (netErr(rt)) return;
  dbf::WorkArea* w = engineAreas(rt).area(0);
  if (!w) return;
  std::size_t at = 0;
  for (int i = 0; i < w->fieldCount() && at < line.size(); ++i) {
    std::size_t len = static_cast<std::size_t>(w->field(i).length);
    putSlice(rt, *w, i, line.substr(at, len));
    at += len;
  }
}

}  // namespace

void dbAppSdf(Runtime& rt, const std::string& file) {
  if (!engineAreas(rt).area(0)) {
    auto err = std::make_shared<xb::Error>(xb::kErrNoTable, "DBAPPSDF");
    rt.raise(err);
    return;
  }
  host::File in;
  auto path = host::resolve(file);
  host::Status st = path ? in.open(*path, host::Access::Read, host::Share::Shared) : path.status();
  if (!st) {
    rt.raise(xb::hostError(xb::kErrOpen, st, "DBAPPSDF", file));
    return;
  }
  std::string pending;
  std::uint64_t offset = 0;
  bool more = true;
  while (more) {
    std::string block(kSdfBlock, '\0');
    auto got = in.read(offset, block.data(), block.size());
    if (!got) {
      rt.raise(xb::hostError(xb::kErrRead, got.status(), "DBAPPSDF", file));
      return;
    }
    block.resize(*got);
    offset += *got;
    more = *got == kSdfBlock;
    pending += block;
    // Only whole lines leave the buffer; the rest waits for the next block.
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find("\r\n", start)) != std::string::npos; start = end + 2)
      appendLine(rt, std::string_view(pending).substr(start, end - start));
    pending.erase(0, start);
  }
  if (!pending.empty()) appendLine(rt, pending);
  xb::commitAndUnlock(rt);
}

// --- registered entries -----------------------------------------------------

namespace {

bool blockSucceeds(Runtime& rt, const Value& block) {
  Value v = rt.evalBlock(block);
  return v.isLogical() && v.asLogical();
}

Value fnAccionRed(Runtime& rt, Args& a) {
  Value block = a[1];
  a.block(1);
  std::string what = a.optText(2, "");
  return Value::logical(accionRed(
      rt, [&] { return blockSucceeds(rt, block); }, what, a.optLogical(3, false)));
}

Value fnWaitRed(Runtime& rt, Args& a) {
  int before = waitRed(rt);
  if (a.has(1)) setWaitRed(rt, static_cast<int>(a.integer(1)));
  return Value::integer(before);
}

// NETUSE(cFile, cAlias, lShared, lNew, cDriver, lReadOnly, lNoCancel)
Value fnNetUse(Runtime& rt, Args& a) {
  NetUseOptions o;
  std::string file = a.text(1);
  std::string alias = a.optText(2, "");
  o.shared = a.optLogical(3, true);
  o.newArea = a.optLogical(4, true);
  o.readOnly = a.optLogical(6, false);
  o.noCancel = a.optLogical(7, false);
  return Value::logical(netUse(rt, file, alias, o));
}

Value fnAppendLock(Runtime& rt, Args&) {
  return Value::logical(accionRed(
      rt,
      [&] {
        xb::appendRecord(rt);
        return !netErr(rt);
      },
      "Nuevo Registro"));
}

Value fnLockR(Runtime& rt, Args&) {
  return Value::logical(accionRed(
      rt, [&] { return xb::lockRecord(rt); }, "Bloqueo de Registro"));
}

Value fnLockF(Runtime& rt, Args&) {
  return Value::logical(accionRed(
      rt, [&] { return xb::lockFile(rt); }, "Bloqueo de Archivo"));
}

// OrdSetFocus(1): the first order of the list controls, when there is an area.
void setFirstOrder(Runtime& rt) {
  if (dbf::WorkArea* w = xb::selectedArea(rt)) xb::engineCall(rt, "ORDSETFOCUS", [&] { return w->setOrder(1); });
}

// The index files of value (a name or a list of names), ".cdx" added.
std::vector<std::string> indexNames(const Value& value) {
  std::vector<std::string> names;
  if (value.isText() && !trimmed(value.asText()).empty()) names.push_back(withExtension(value.asText(), ".cdx"));
  if (value.isArray())
    for (const Value& v : value.items())
      if (v.isText() && !trimmed(v.asText()).empty()) names.push_back(withExtension(v.asText(), ".cdx"));
  return names;
}

// The key text that creates index i of xIndex: the text at the same place of
// xKeys (a list) or xKeys itself (xIndex a single name); NIL when none.
Value keyFor(const Value& xIndex, const Value& xKeys, std::size_t i) {
  if (xIndex.isArray() && xKeys.isArray() && i < xKeys.items().size()) return xKeys.items()[i];
  if (xIndex.isText()) return xKeys;
  return {};
}

// Index files of xIndex that are missing and have a key to create them.
bool indexesToCreate(const Value& xIndex, const Value& xKeys) {
  std::vector<std::string> names = indexNames(xIndex);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!fileExists(names[i]) && keyFor(xIndex, xKeys, i).isText()) return true;
  return false;
}

// Opens each existing index file of xIndex and creates each missing one that
// has a key, for the records not deleted.
void openOrCreateIndexes(Runtime& rt, const Value& xIndex, const Value& xKeys) {
  std::vector<std::string> names = indexNames(xIndex);
  xb::clearOrders(rt);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (fileExists(names[i])) {
      xb::addOrders(rt, names[i]);
      continue;
    }
    Value key = keyFor(xIndex, xKeys, i);
    if (!key.isText()) continue;
    xb::createOrder(rt, {names[i], "", key.asText(), "!Deleted()"});
  }
  if (!names.empty()) setFirstOrder(rt);
  xb::goTop(rt);
}

// DBUSE(cTable, cAlias, xIndex, xSimple, xKeys, aStruct, nMode, nClose,
//       lShared, lNoCancel) -> .T. when the table is open as asked.
Value fnDbUse(Runtime& rt, Args& a) {
  std::string table = withExtension(a.text(1), ".dbf");
  std::string alias = a.optText(2, "");
  Value xIndex = a[3];
  Value xKeys = a[5];
  bool twoPasses = a[7].isNumber();
  long long mode = twoPasses ? a.integer(7) : 0;
  std::optional<bool> shared;
  if (a[9].isLogical()) shared = a[9].asLogical();
  bool noCancel = a.optLogical(10, false);

  while (!fileExists(table) && !a[6].isArray()) {
    auto err = std::make_shared<xb::Error>(xb::kErrOpen, "DBUSE");
    err->fileName = table;
    auto path = host::resolve(table);
    err->osCode = path ? host::notFoundCode(*path) : path.status().code();
    err->canRetry = true;
    err->canDefault = true;
    if (rt.raise(err).answer != Runtime::Answer::Retry) return Value::logical(false);
  }
  // The caller's structure goes through DbCreate()'s own argument checks.
  if (!fileExists(table)) xb::call(rt, "DBCREATE", {Value::text(table), a[6]});
  NetUseOptions first;
  first.noCancel = noCancel;
  if (!netUse(rt, table, alias, first)) return Value::logical(false);

  if (a.has(4)) {
    std::vector<std::string> names = indexNames(xIndex);
    xb::clearOrders(rt);
    for (const std::string& n : names) xb::addOrders(rt, n);
    if (!names.empty()) setFirstOrder(rt);
  } else {
    for (int pass = twoPasses ? 2 : 1; pass >= 1; --pass) {
      bool firstOfTwo = twoPasses && pass == 2;
      NetUseOptions again;
      again.newArea = false;
      again.noCancel = noCancel;
      again.shared = shared ? *shared : !firstOfTwo;
      // The engine builds a new index only on a table in exclusive use.
      if (again.shared && indexesToCreate(xIndex, xKeys)) {
        NetUseOptions alone = again;
        alone.shared = false;
        if (!netUse(rt, table, alias, alone)) return Value::logical(false);
        openOrCreateIndexes(rt, xIndex, xKeys);
      }
      if (!netUse(rt, table, alias, again)) return Value::logical(false);
      openOrCreateIndexes(rt, xIndex, xKeys);
      if (firstOfTwo)
        xb::onCurrentArea(rt, mode == 0 ? "__DBPACK" : "__DBZAP",
                          [&](dbf::WorkArea& w) { return mode == 0 ? w.pack() : w.zap(); });
    }
  }
  if (a[8].isNumber()) xb::closeCurrentArea(rt);
  return Value::logical(true);
}

// The fields of the current table: name and type letter, in order.
std::vector<std::pair<std::string, char>> currentFields(Runtime& rt) {
  std::vector<std::pair<std::string, char>> fields;
  if (dbf::WorkArea* w = xb::selectedArea(rt))
    for (int i = 0; i < w->fieldCount(); ++i) fields.emplace_back(w->field(i).name, w->field(i).type);
  return fields;
}

// AREG(xSource[, lNoAppend]): values into the current record, each into the
// first field left whose type is the value's.
Value fnAReg(Runtime& rt, Args& a) {
  const Value& source = a[1];
  if (!source.isArray() && !source.isText()) return {};
  xb::WorkAreas* areas = rt.workAreas();
  if (!areas || areas->currentArea() == 0) return {};
  const int here = areas->currentArea();

  std::vector<Value> values;
  std::vector<std::pair<std::string, char>> fields;
  if (source.isText() && source.asText().size() > 1) {
    // Another area's current record, with that table's field list.
    std::string alias = trimmed(source.asText());
    int from = areas->areaOfAlias(alias);
    if (from == 0) {
      rt.raise(std::make_shared<xb::Error>(xb::kErrNoAlias, alias));
      return {};
    }
    areas->selectArea(from);
    fields = currentFields(rt);
    areas->selectArea(here);
    for (const auto& field : fields) values.push_back(areas->fieldGet(rt, from, areas->fieldPos(from, field.first)));
  } else {
    fields = currentFields(rt);
    if (source.isText()) {
      for (const auto& field : fields)
        if (const Value* v = rt.findVariable(source.asText() + field.first)) values.push_back(*v);
    } else {
      values = source.items();
    }
  }

  if (a.count() < 2 || a[2].isNil()) xb::appendRecord(rt);
  // The record lock goes through the registered routines, which another
  // module may put in their place.
  xb::call(rt, "PROTEGER", {Value::integer(0)});
  for (const Value& v : values) {
    // A memo's text counts as C here: memo fields never receive a value.
    char letter = v.isText() ? 'C' : v.letter();
    auto it = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.second == letter; });
    if (it == fields.end()) continue;
    if (int pos = areas->fieldPos(here, it->first); pos > 0) areas->fieldPut(rt, here, pos, v);
    fields.erase(it);
  }
  xb::call(rt, "DESPROTEGER");
  return {};
}

// Builds one tag on a table opened on its own for the moment.
Value indexApart(Runtime& rt, Args& a, bool named) {
  std::string table = a.text(1);
  std::string bag = a.text(2);
  std::string key = a.text(3);
  Value tag = named ? a[4] : Value();
  bool unique = a.optLogical(named ? 5 : 4, false);
  int before = engineAreas(rt).currentArea();
  NetUseOptions o;
  o.shared = false;
  if (netUse(rt, table, "EL_FILE", o)) {
    xb::createOrder(rt, {bag, tag.isText() ? tag.asText() : std::string(), key, "!Deleted()", unique});
    xb::closeCurrentArea(rt);
  }
  reselect(rt, before);
  return Value::integer(0);
}

Value fnIndexAt(Runtime& rt, Args& a) { return indexApart(rt, a, true); }
Value fnIndexAu(Runtime& rt, Args& a) { return indexApart(rt, a, false); }

// The report with its first lines (empty, or the heading and a CR LF).
void showAliases(Runtime& rt, std::string text) {
  xb::DbfAreas& areas = engineAreas(rt);
  bool firstLine = true;
  for (int n = 1; n <= 20; ++n) {
    std::string alias = areas.workspace().alias(n);
    if (alias.empty()) continue;
    if (!firstLine) text += "\r\n";
    firstLine = false;
    char number[16];
    std::snprintf(number, sizeof number, "%10d", n);
    text += std::string("Area #: ") + number + " - " + alias;
  }
  kit::MsgInfo(text);
}

Value fnCheckAlias(Runtime& rt, Args& a) {
  if (a[1].isText())
    checkAlias(rt, a[1].asText());
  else
    showAliases(rt, {});
  return {};
}

Value fnCheckUseArea(Runtime& rt, Args& a) {
  std::string prefix = xb::upperName(trimmed(a.text(1)));
  xb::DbfAreas& areas = engineAreas(rt);
  int before = areas.currentArea();
  for (int n = 1; n <= 20; ++n) {
    std::string alias = xb::upperName(areas.workspace().alias(n));
    if (alias.empty() || alias.compare(0, prefix.size(), prefix) != 0) continue;
    // A failed last write is the runtime's error, as DBCLOSEAREA's is; the
    // area is closed either way.
    if (dbf::Status st = areas.workspace().close(n); !st) xb::raiseEngineError(rt, st, "CHECKUSEAREA");
    areas.layoutChanged();
  }
  if (areas.workspace().area(before)) areas.selectArea(before);
  return {};
}

Value fnGetNewAlias(Runtime& rt, Args& a) { return Value::text(getNewAlias(rt, a.optText(1, ""))); }

Value fnVacio(Runtime& rt, Args&) {
  dbf::WorkArea* w = xb::selectedArea(rt);
  if (w && !w->eof()) return Value::logical(false);
  kit::MsgInfo("<<< Archivo sin registros >>>", host::cp1252("Atención......"));
  return Value::logical(true);
}

Value fnDbAppSdf(Runtime& rt, Args& a) {
  dbAppSdf(rt, a.text(1));
  return {};
}

const xb::FunctionEntry kOlderTableFunctions[] = {
    {"NETUSE", fnNetUse},
    {"ACCIONRED", fnAccionRed},
    {"WAITRED", fnWaitRed},
    {"APPENDLOCK", fnAppendLock},
    {"LOCKR", fnLockR},
    {"LOCKF", fnLockF},
    {"DBUSE", fnDbUse},
    {"AREG", fnAReg},
    {"INDEXAT", fnIndexAt},
    {"INDEXAU", fnIndexAu},
    {"CHECKALIAS", fnCheckAlias},
    {"CHECKUSEAREA", fnCheckUseArea},
    {"GETNEWALIAS", fnGetNewAlias},
    {"VACIO", fnVacio},
    {"DBAPPSDF", fnDbAppSdf},
};

}  // namespace

void checkAlias(Runtime& rt, const std::string& heading) { showAliases(rt, heading + "\r\n"); }

namespace detail {

void registerOlderTables(xb::FunctionRegistry& r) { r.add(kOlderTableFunctions); }

}  // namespace detail
}  // namespace base
