// The table opener, closer, tag builder and locks; registration by name.
#include "base/opener.h"

#include <chrono>

#include "base/util.h"
#include "gui/services.h"
#include "host/codepage.h"
#include "host/services.h"
#include "xb/lib.h"
#include "xb/lib_areas.h"
#include "xb/registry.h"
#include "host/blanks.h"
#include "xb/call.h"
#include "xb/tables.h"
#include "base/notice.h"

namespace base {

using xb::Args;
using xb::Runtime;
using xb::Value;

namespace {

// Cap on index names taken by ABRIR, SET_INDEX and the split of a saved ULT_IND text.
constexpr int kMaxIndexes = 6;

using xb::truthy;

using host::rtrimmed;

// Area 0 when the runtime has no work-area manager.
int currentArea(Runtime& rt) {
  xb::WorkAreas* areas = rt.workAreas();
  return areas ? areas->currentArea() : 0;
}

// The alias is trimmed before lookup; 0 means it is not open.
int areaOfAlias(Runtime& rt, const std::string& alias) {
  xb::WorkAreas* areas = rt.workAreas();
  return areas ? areas->areaOfAlias(host::trimmed(alias)) : 0;
}

// Element `area` of one registry array, or null when the array is missing
// or the area lies outside it.
Value* registrySlot(Runtime& rt, std::string_view array, int area) {
  // Area n maps to element n-1; out-of-range areas, a missing variable, a non-array or a short
  // array all give null.
  if (area < 1 || area > kRegistryAreas) return nullptr;
  Value* v = rt.findVariable(array);
  if (!v || !v->isArray() || static_cast<int>(v->items().size()) < area) return nullptr;
  return &v->items()[static_cast<std::size_t>(area - 1)];
}

void setSlot(Runtime& rt, std::string_view array, int area, Value value) {
  // A missing slot makes the write a silent no-op.
  if (Value* slot = registrySlot(rt, array, area)) *slot = std::move(value);
}

// The second between two open attempts, cut short by a key press.
void waitOneSecond() {
  // Swapping in an empty check and putting the old one straight back reads the installed check
  // without changing it.
  KeyCheck check = setKeyCheck({});
  setKeyCheck(check);
  if (check) check();  // a key pressed before the wait does not shorten it
  // Twenty steps of 50 ms make the second; a key seen after any step ends it early.
  for (int step = 0; step < 20; ++step) {
    host::services().sleep(std::chrono::milliseconds(50));
    if (check && check()) return;
  }
}

// One open attempt: 1 opened, 0 held by another workstation, -1 failed for
// another reason (the error handler has seen it).
int tryOpen(Runtime& rt, const std::string& alias, const std::string& file, bool exclusive) {
  // Shared unless exclusive; a network error means another station holds the table, otherwise
  // success is judged by the alias now owning an area.
  xb::UseArgs use;
  use.alias = alias;
  use.shared = !exclusive;
  xb::useArea(rt, file, use);
  if (xb::lib::netErr(rt)) return 0;
  return areaOfAlias(rt, alias) > 0 ? 1 : -1;
}

// Runs of spaces separate names. Example: " A  B C" gives b=1,e=2 "A", then b=4,e=5 "B", then
// b=6,e=7 "C"; names past the sixth are dropped.
std::vector<std::string> splitBlanks(const std::string& text) {
  std::vector<std::string> names;
  std::size_t i = 0;
  while (i < text.size() && static_cast<int>(names.size()) < kMaxIndexes) {
    std::size_t b = text.find_first_not_of(' ', i);
    if (b == std::string::npos) break;
    std::size_t e = text.find(' ', b);
    if (e == std::string::npos) e = text.size();
    names.push_back(text.substr(b, e - b));
    i = e;
  }
  return names;
}

// Puts back the order list and record of an area ABRIR found already open.
void recuInd(Runtime& rt) {
  // Reads the current area's ULT_IND and ULT_REC saved by abrir; a non-text ULT_IND gives an empty
  // list, which only clears the orders.
  int area = currentArea(rt);
  Value* ind = registrySlot(rt, "ULT_IND", area);
  std::vector<std::string> names = ind && ind->isText() ? splitBlanks(ind->asText()) : std::vector<std::string>{};
  // With names, setIndex moves to the top and rewrites INDICES; the saved record is restored only
  // after that.
  setIndex(rt, names);
  Value* rec = registrySlot(rt, "ULT_REC", area);
  if (rec && rec->isNumber()) {
    long long n = static_cast<long long>(rec->asNumber());
    // A negative saved record number goes to record 0.
    xb::onCurrentArea(rt, "DBGOTO", [&](dbf::WorkArea& w) { return w.goTo(n < 0 ? 0u : static_cast<uint32_t>(n)); });
  }
}

}  // namespace

// Four public arrays indexed by area: INDICES holds the order list text (" " when none), ULT_REC
// and ULT_IND start as NIL until abrir fills them, and ABIERTA marks areas ABRIR found already
// open.
void makeOpenRegistry(Runtime& rt) {
  std::vector<Value> blanks(kRegistryAreas, Value::text(" "));
  std::vector<Value> falses(kRegistryAreas, Value::logical(false));
  rt.declarePublic("INDICES", xb::arrayOf(blanks));
  rt.declarePublic("ULT_REC", Value::newArray(kRegistryAreas));
  rt.declarePublic("ULT_IND", Value::newArray(kRegistryAreas));
  rt.declarePublic("ABIERTA", xb::arrayOf(falses));
}

// Compares the upper-case, right-trimmed wanted alias with every area's alias; areas without an
// alias and a missing engine never match.
bool usada(Runtime& rt, const std::string& alias) {
  xb::DbfAreas* areas = xb::dbfAreas(rt);
  if (!areas) return false;
  std::string wanted = xb::upperName(rtrimmed(alias));
  for (int n = 1; n <= kRegistryAreas; ++n) {
    std::string held = areas->workspace().alias(n);
    if (!held.empty() && xb::upperName(held) == wanted) return true;
  }
  return false;
}

// Up to six bags are added and their trimmed names joined with single spaces; with no names the
// orders are only cleared, leaving position and INDICES as they were. Always returns true.
bool setIndex(Runtime& rt, const std::vector<std::string>& indexes) {
  xb::clearOrders(rt);
  std::string joined;
  std::size_t count = std::min<std::size_t>(indexes.size(), kMaxIndexes);
  for (std::size_t i = 0; i < count; ++i) {
    xb::addOrders(rt, indexes[i]);
    if (!joined.empty()) joined += ' ';
    joined += host::trimmed(indexes[i]);
  }
  if (count > 0) {
    if (dbf::WorkArea* w = xb::selectedArea(rt)) xb::engineCall(rt, "ORDSETFOCUS", [&] { return w->setOrder(1); });
    xb::goTop(rt);
    setSlot(rt, "INDICES", currentArea(rt), Value::text(joined));
  }
  return true;
}

bool abrir(Runtime& rt, const std::string& alias, const std::string& file, const std::string& mode,
           const std::vector<std::string>& indexes) {
  // For an alias already open, the area's record and order list are saved and ABIERTA is set, so
  // the next CERRAR restores them instead of closing; ABRIR then goes to the top and returns
  // false.
  if (usada(rt, alias)) {
    kit::MSGBEEP();
    kit::MSGBEEP();
    kit::ALERT(host::cp1252("Atención..... Alias   << ") + alias + host::cp1252(" >>   ya está en uso....."),
               {"&Aceptar"}, host::cp1252("Atención.... Error"));
    xb::selectByAlias(rt, alias);
    int area = currentArea(rt);
    dbf::WorkArea* w = xb::selectedArea(rt);
    setSlot(rt, "ULT_REC", area, Value::integer(w ? w->recno() : 0));
    Value* ind = registrySlot(rt, "INDICES", area);
    setSlot(rt, "ULT_IND", area, ind ? *ind : Value::text(" "));
    setSlot(rt, "ABIERTA", area, Value::logical(true));
    xb::goTop(rt);
    return false;
  }
  // Exclusive only when mode starts with E or e; an empty mode opens shared.
  bool exclusive = !mode.empty() && (mode[0] == 'E' || mode[0] == 'e');
  while (true) {
    // Each round makes two attempts a second apart. An open returns setIndex's result, any other
    // failure returns false at once, and a table still held leads to the bell and the question,
    // where only "S" starts another round.
    for (int attempt = 0; attempt < 2; ++attempt) {
      int got = tryOpen(rt, alias, file, exclusive);
      if (got > 0) return setIndex(rt, indexes);
      if (got < 0) return false;
      if (attempt == 0) waitOneSecond();
    }
    vkBell();
    std::string question =
        "FICHERO " + host::trimmed(nameOf(file)) + host::cp1252(" NO ESTA DISPONIBLE. ¿ Desea reintentar ?");
    if (decis(question) != "S") return false;
  }
}

void cerrar(Runtime& rt, const std::string& alias) {
  // A blank alias works on the current area as it stands.
  if (!host::trimmed(alias).empty()) {
    xb::selectByAlias(rt, alias);
    // An alias that is not open: nothing to close (never the current area).
    if (areaOfAlias(rt, alias) == 0) return;
  }
  int area = currentArea(rt);
  Value* open = registrySlot(rt, "ABIERTA", area);
  // An area ABRIR found already open belongs to an earlier caller: its order list and record are
  // restored and it stays open.
  if (open && truthy(*open)) {
    recuInd(rt);
    // The alias can be closed again once it has been restored.
    *registrySlot(rt, "ABIERTA", area) = Value::logical(false);
    return;
  }
  // Otherwise the registry slots are cleared and the current area is closed.
  setSlot(rt, "INDICES", area, Value::text(" "));
  setSlot(rt, "ABIERTA", area, Value::logical(false));
  xb::closeCurrentArea(rt);
}

// The table is opened exclusively as EL_FILE, given one tag for records not deleted and closed;
// whether or not it opened, the previous area is selected again.
void indexa(Runtime& rt, const std::string& table, const std::string& bag, const std::string& key,
            const std::string& tag, bool unique) {
  int previous = currentArea(rt);
  xb::UseArgs use;
  use.alias = "EL_FILE";
  use.shared = false;
  xb::useArea(rt, table, use);
  if (areaOfAlias(rt, "EL_FILE") > 0) {
    xb::createOrder(rt, {bag, tag, key, "!Deleted()", unique});
    xb::closeCurrentArea(rt);
  }
  xb::selectByNumber(rt, previous);
}

// Zero tries means no limit; each failed lock shows a box that waits for Aceptar before the next
// try. Example: REC_LOCK's default of 10 gives up to ten boxes, then pare. A negative count skips
// straight to pare and false.
bool recLock(Runtime& rt, int tries) {
  bool unlimited = tries == 0;
  while (unlimited || tries > 0) {
    if (xb::lockRecord(rt)) return true;
    dbf::WorkArea* w = xb::selectedArea(rt);
    std::string alias = w ? w->alias() : std::string();
    kit::ALERT("Registro bloqueado en " + alias + ". Por favor espere ...", {"&Aceptar"}, base::noticeTitle());
    if (!unlimited) --tries;
  }
  pare(host::cp1252("Registro no está disponible."));
  return false;
}

bool proteger(Runtime& rt, int wait) {
  if (!xb::selectedArea(rt)) return true;
  // With wait of 2 or more there is one file-lock attempt, and the NETER flag is read and reset as
  // part of the answer.
  if (wait >= 2) {
    bool locked = xb::lockFile(rt);
    bool netError = base::netError(rt);
    return locked && !netError;
  }
  // Wait 1 locks the file and any other value locks the record; the loop repeats the box until the
  // lock is held, so this path only returns true.
  const std::string what = wait == 1 ? "El archivo solicitado se encuentra en uso en otra terminal."
                                     : "El registro solicitado se encuentra en uso en otra terminal.";
  const std::string text = what +
                           "\nPor favor espere. Si transcurre demasiado tiempo verifique "
                           "\nque la terminal que detiene el proceso no se encuentre en  "
                           "\nun estado de espera inoficioso.";
  while (!(wait == 1 ? xb::lockFile(rt) : xb::lockRecord(rt))) kit::MsgStop(text, host::cp1252("Atención...."));
  return true;
}

void desproteger(Runtime& rt) { xb::unlockCurrent(rt); }

// Reads NETER and resets it to false; a missing variable reads as false.
bool netError(Runtime& rt) {
  Value* flag = rt.findVariable("NETER");
  bool on = flag && truthy(*flag);
  if (flag) *flag = Value::logical(false);
  return on;
}

// Example: "C:\DAT\CLI.DBF" gives "CLI" padded to "CLI     "; names of eight or more characters
// are kept whole.
std::string nameOf(std::string_view path) {
  std::string name = quitarExt(quitarCam(path));
  if (name.size() < 8) name.append(8 - name.size(), ' ');
  return name;
}

std::string quitarCam(std::string_view path) {
  // Only a backslash separates folders here.
  std::size_t slash = path.rfind('\\');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string quitarExt(std::string_view name) {
  // Cut at the first dot, so "A.B.C" gives "A".
  std::size_t dot = name.find('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// --- registered entries -------------------------------------------------------

namespace {

// Text arguments from position `first` on (at most six), for index lists.
std::vector<std::string> textArgs(Args& a, int first, int count) {
  std::vector<std::string> out;
  // Stops at the last argument passed; a missing or non-text one becomes "".
  for (int i = first; i < first + count && i <= a.count(); ++i) out.push_back(a.optText(i, ""));
  return out;
}

Value fnAbrir(Runtime& rt, Args& a) {
  xb::Frame frame(rt, "ABRIR");
  // Arguments after the third are index names, clamped to between 0 and 6.
  int indexes = std::clamp(a.count() - 3, 0, kMaxIndexes);
  return Value::logical(abrir(rt, a.text(1), a.text(2), a.optText(3, ""), textArgs(a, 4, indexes)));
}

Value fnCerrar(Runtime& rt, Args& a) {
  xb::Frame frame(rt, "CERRAR");
  cerrar(rt, a.optText(1, ""));
  return Value::integer(0);
}

Value fnUsada(Runtime& rt, Args& a) { return Value::logical(usada(rt, a.text(1))); }

Value fnSetIndex(Runtime& rt, Args& a) {
  // The first argument is the count of names that follow, clamped to between 0 and 6.
  int n = static_cast<int>(std::clamp<long long>(a.optInt(1, 0), 0, kMaxIndexes));
  return Value::logical(setIndex(rt, textArgs(a, 2, n)));
}

Value fnRecuInd(Runtime& rt, Args&) {
  recuInd(rt);
  return {};
}

Value fnIndexa(Runtime& rt, Args& a) {
  xb::Frame frame(rt, "INDEXA");
  indexa(rt, a.text(1), a.text(2), a.text(3), a.text(4), a.optLogical(5, false));
  return Value::integer(0);
}

// Ten tries when no count is passed.
Value fnRecLock(Runtime& rt, Args& a) { return Value::logical(recLock(rt, static_cast<int>(a.optInt(1, 10)))); }

// Wait 0 by default: a record lock retried until it is held.
Value fnProteger(Runtime& rt, Args& a) { return Value::logical(proteger(rt, static_cast<int>(a.optInt(1, 0)))); }

Value fnDesproteger(Runtime& rt, Args&) {
  desproteger(rt);
  return {};
}

Value fnNetError(Runtime& rt, Args&) { return Value::logical(netError(rt)); }

Value fnName(Runtime&, Args& a) { return Value::text(nameOf(a.text(1))); }
Value fnQuitarCam(Runtime&, Args& a) { return Value::text(quitarCam(a.text(1))); }
Value fnQuitarExt(Runtime&, Args& a) { return Value::text(quitarExt(a.text(1))); }

const xb::FunctionEntry kOpenerFunctions[] = {
    {"ABRIR", fnAbrir},          {"CERRAR", fnCerrar},     {"USADA", fnUsada},
    {"SET_INDEX", fnSetIndex},   {"RECU_IND", fnRecuInd},  {"INDEXA", fnIndexa},
    {"REC_LOCK", fnRecLock},     {"PROTEGER", fnProteger}, {"DESPROTEGER", fnDesproteger},
    {"NETERROR", fnNetError},    {"NAME", fnName},         {"QUITAR_CAM", fnQuitarCam},
    {"QUITAR_EXT", fnQuitarExt},
};

}  // namespace

void registerOpener(Runtime& rt) { rt.functions().add(kOpenerFunctions); }

}  // namespace base
