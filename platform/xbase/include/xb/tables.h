// Typed table access for the program's own C++ code: the areas of a
// runtime's DbfAreas reached by alias, fields of the current record read
// and written by name, and engine operations run under the same error rules
// as the library's table functions, so a module reaches its tables without
// calling those functions by name.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "dbf/status.h"
#include "dbf/workarea.h"
#include "xb/runtime.h"

namespace xb {

// The area in use under alias (any case), or null. The runtime's SET state
// is copied into the engine first, as the library does before each call.
dbf::WorkArea* areaOf(Runtime& rt, std::string_view alias);
// The current area, or null (no engine, or no table in it); SET state copied.
dbf::WorkArea* currentArea(Runtime& rt);

// Fields of the current record by name: "" / 0 / false when the table has no
// such field. Texts keep their trailing blanks; a text field holding a
// number (written by another program) reads as that number.
std::string fieldText(const dbf::WorkArea& a, std::string_view field);
double fieldNumber(const dbf::WorkArea& a, std::string_view field);
bool fieldLogical(const dbf::WorkArea& a, std::string_view field);
// Writes a text field by name; false when there is none or the write failed.
bool putFieldText(dbf::WorkArea& a, std::string_view field, std::string_view value);

// Runs an engine operation as the library's table functions do: a failure
// is raised through rt as the engine error of `operation` (the error dialog
// of the program); retry runs it again. True on success; *defaulted tells
// whether the handler defaulted the failure. An error a filter block raised
// inside the engine is raised again afterwards.
bool engineCall(Runtime& rt, std::string_view operation, const std::function<dbf::Status()>& op,
                bool* defaulted = nullptr);

}  // namespace xb
