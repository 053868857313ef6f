// Small helpers the report tools share.
#pragma once

#include <string>
#include <vector>

#include "host/codepage.h"
#include "xb/runtime.h"
#include "xb/value.h"

namespace reports::detail {

inline std::string u(const char* utf8) { return host::cp1252(utf8); }

inline xb::Value call(xb::Runtime& rt, const char* name, std::vector<xb::Value> args = {}) {
  return rt.callFunction(name, args);
}
inline bool truthy(const xb::Value& v) { return v.isLogical() && v.asLogical(); }

// SEETEXTO and HACEBROWSE, registered with the report tools.
void registerViewers(xb::Runtime& rt);

}  // namespace reports::detail
