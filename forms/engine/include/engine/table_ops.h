// The forms' moves in the current work area's table, each the library
// function's own work (xb/tables.h): without a table the "work area not in
// use" error, failures shown by the runtime's error dialog, which may retry.
#pragma once

#include <string_view>

#include "xb/runtime.h"

namespace forms {

// The tag that controls the order ("" for the natural order).
void setOrder(xb::Runtime& rt, std::string_view tag);
void goTop(xb::Runtime& rt);
void skipRecords(xb::Runtime& rt, long long n = 1);
// Past the last record, where a new return waits to be appended.
void goPastEnd(xb::Runtime& rt);
// Writes the record and lets go of its locks.
void commitAndUnlock(xb::Runtime& rt);
void unlockCurrent(xb::Runtime& rt);

}  // namespace forms
