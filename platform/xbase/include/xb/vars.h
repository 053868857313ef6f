// Program variables read and written by name from C++ code: the few values
// the program shares with print scripts and data files (G_CAMINO, lParmLaser,
// the edit variables M<field> ...). Reading never raises: a variable that is
// missing or holds another type reads as the fallback.
#pragma once

#include <string>
#include <string_view>

#include "xb/runtime.h"
#include "xb/value.h"

namespace xb {

// The visible variable's text, else the fallback.
inline std::string textVariable(Runtime& rt, std::string_view name, std::string_view fallback = {}) {
  const Value* v = rt.findVariable(name);
  return v && v->isText() ? v->asText() : std::string(fallback);
}

// The visible variable's number, else the fallback.
inline double numberVariable(Runtime& rt, std::string_view name, double fallback = 0) {
  const Value* v = rt.findVariable(name);
  return v && v->isNumber() ? v->asNumber() : fallback;
}

// True only when the visible variable holds a logical true.
inline bool logicalVariable(Runtime& rt, std::string_view name) {
  const Value* v = rt.findVariable(name);
  return v && v->isLogical() && v->asLogical();
}

// Assigns the visible variable, making it program-wide when there is none
// (a private of the running frame would vanish with the C++ caller's frame).
inline void setVariable(Runtime& rt, std::string_view name, Value v) {
  if (Value* var = rt.findVariable(name))
    *var = std::move(v);
  else
    rt.declarePublic(name, std::move(v));
}

}  // namespace xb
