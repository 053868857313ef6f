// Typed table access for the program's own C++ code: the areas of a
// runtime's DbfAreas reached by alias, fields of the current record read
// and written by name, and engine operations run under the same error rules
// as the library's table functions, so a module reaches its tables without
// calling those functions by name.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "dbf/status.h"
#include "dbf/table.h"
#include "dbf/workarea.h"
#include "xb/runtime.h"

namespace xb {

// The area in use under alias (any case), or null. The runtime's SET state
// is copied into the engine first, as the library does before each call.
dbf::WorkArea* aliasArea(Runtime& rt, std::string_view alias);
// The current area, or null (no engine, or no table in it); SET state copied.
dbf::WorkArea* selectedArea(Runtime& rt);

// Fields of the current record by name: "" / 0 / false when the table has no
// such field. Texts keep their trailing blanks; a text field holding a
// number (written by another program) reads as that number.
std::string fieldText(const dbf::WorkArea& a, std::string_view field);
double fieldNumber(const dbf::WorkArea& a, std::string_view field);
bool fieldLogical(const dbf::WorkArea& a, std::string_view field);
// A field of the current record by name as expressions see it (memo texts
// read, numbers with the field's width and decimals); NIL when the table
// has no such field. Errors go through the runtime, as FieldGet()'s do.
Value fieldValue(Runtime& rt, dbf::WorkArea& a, std::string_view field);
// Writes a text field by name; false when there is none or the write failed.
bool putFieldText(dbf::WorkArea& a, std::string_view field, std::string_view value);

// Runs an engine operation as the library's table functions do: a failure
// is raised through rt as the engine error of `operation` (the error dialog
// of the program); retry runs it again. True on success; *defaulted tells
// whether the handler defaulted the failure. An error a filter block raised
// inside the engine is raised again afterwards.
bool engineCall(Runtime& rt, std::string_view operation, const std::function<dbf::Status()>& op,
                bool* defaulted = nullptr);

// The library's table functions for C++ callers, each the very work its
// function does, failures raised the same way; table and index names are
// Windows-style, ".dbf" / ".cdx" added when a name has no extension.

// The current area; when there is none, the "work area not in use" error of
// `operation` is raised (retry, default), and null returned once defaulted.
dbf::WorkArea* requireArea(Runtime& rt, std::string_view operation);

// Runs an engine operation on the current area as the library function
// `operation` does: "work area not in use" without one, failures raised
// (engineCall). True on success.
bool onCurrentArea(Runtime& rt, std::string_view operation, const std::function<dbf::Status(dbf::WorkArea&)>& op);
// Eof(): true also when no table is in use.
bool atEof(Runtime& rt);

// The moves of the current area, each through onCurrentArea under its
// library function's name.
void goTop(Runtime& rt);                           // DbGoTop()
void skipRecords(Runtime& rt, long long n = 1);    // DbSkip(n)
void goPastEnd(Runtime& rt);                       // past the last record, where an append waits
void setOrder(Runtime& rt, std::string_view tag);  // OrdSetFocus(tag); "" for the natural order
void clearOrders(Runtime& rt);                     // OrdListClear()
void unlockCurrent(Runtime& rt);                   // DbUnlock()
void commitAndUnlock(Runtime& rt);                 // DbCommit(), then DbUnlock()

struct UseArgs {
  bool newArea = true;         // the lowest free area, else the current one
  std::string alias;           // "": the file's name
  std::optional<bool> shared;  // unset: SET EXCLUSIVE decides
  bool readOnly = false;
};
// DbUseArea(): opens a table, with no index files, and selects its area. An
// open refused because another workstation holds the file sets the network
// error flag (NetErr()) once the handler defaults it. True when open.
bool useArea(Runtime& rt, const std::string& file, const UseArgs& use);
// DbSelectArea(n).
void selectByNumber(Runtime& rt, int n);
// DbSelectArea(cAlias): an alias no area has raises "alias does not exist"
// (retry, default). True when selected.
bool selectByAlias(Runtime& rt, std::string_view alias);
// DbSeek(key, [soft], [last]) in the current area: Found().
bool seekKey(Runtime& rt, const dbf::KeyValue& key, std::optional<bool> soft = std::nullopt, bool last = false);
// DbCloseArea() of the current area.
void closeCurrentArea(Runtime& rt);
// DbCloseAll(): every area closed; without a table engine nothing to do.
void closeAllAreas(Runtime& rt);
// DbAppend([lReleaseLocks]): a refused append sets NetErr() once defaulted.
bool appendRecord(Runtime& rt, bool releaseLocks = true);
// RLock() / FLock(): false while another user holds the lock. RLock() past
// the last record succeeds, there being nothing to lock.
bool lockRecord(Runtime& rt);
bool lockFile(Runtime& rt);

struct OrderArgs {
  std::string bag;  // "": the table's structural index
  std::string tag;  // "": the bag's (or table's) name
  std::string key;
  std::string forText;
  bool unique = false;
  bool descending = false;
};
// OrdCreate() with the conditions of OrdCondSet() given here.
void createOrder(Runtime& rt, const OrderArgs& order);
// OrdListAdd(cBag, [cTag]): tags the engine refused are raised one by one.
// True when the bag was added.
bool addOrders(Runtime& rt, const std::string& bag, const std::optional<std::string>& tag = std::nullopt);

// DbStruct() of an area: {name, type, length, decimals} rows.
Value structureOf(const dbf::WorkArea& area);
// DbCreate(): replaces a table of that name (refused while it is open).
bool createTable(Runtime& rt, const std::string& file, dbf::Structure structure);

}  // namespace xb
