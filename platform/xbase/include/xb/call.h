// C++ code of the program uses the library functions the scripts use (DBSEEK,
// ORDSETFOCUS, DBSELECTAREA ...) through these two: one call by name and one
// reading of the logical a function answers with.
#pragma once

#include <string_view>
#include <vector>

#include "xb/runtime.h"
#include "xb/value.h"

namespace xb {

// A registered function called with these arguments.
inline Value call(Runtime& rt, std::string_view name, std::vector<Value> args = {}) {
  return rt.callFunction(name, args);
}

// True only for a logical true; any other value (NIL, a number) is false.
inline bool truthy(const Value& v) { return v.isLogical() && v.asLogical(); }

}  // namespace xb
