// The forms' moves in the current work area's table through the engine's
// typed interface, under the error rules of the library's table functions
// (xb::engineCall): a failure shows the runtime's error dialog, which may
// retry it. With no table in the current area they do nothing.
#pragma once

#include <optional>
#include <string_view>

#include "xb/runtime.h"

namespace forms {

// At the end of the table, or no table there (as Eof() answers).
bool atEnd(xb::Runtime& rt);
// Seeks a text key in the controlling order; true when found.
bool seekText(xb::Runtime& rt, std::string_view key, std::optional<bool> soft = std::nullopt);
// The tag that controls the order ("" for the natural order).
void setOrder(xb::Runtime& rt, std::string_view tag);
void goTop(xb::Runtime& rt);
void skipRecords(xb::Runtime& rt, long long n = 1);
// Past the last record, where a new return waits to be appended.
void goPastEnd(xb::Runtime& rt);
// Appends a blank record, locked. False when another workstation refused it
// (NetErr() is then set, as DbAppend() leaves it) or it could not be added.
bool appendRecord(xb::Runtime& rt);
// Writes the record and lets go of its locks.
void commitAndUnlock(xb::Runtime& rt);
void unlockCurrent(xb::Runtime& rt);
// Selects the area open under alias.
void selectAlias(xb::Runtime& rt, std::string_view alias);

}  // namespace forms
