// Small readers of the runtime the form engine uses: library calls by name,
// variables and fields of the current work area.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xb/call.h"
#include "xb/runtime.h"
#include "xb/value.h"
#include "xb/vars.h"

namespace forms {

using xb::call;
using xb::truthy;

inline std::string textOf(const xb::Value& v) { return v.isText() ? v.asText() : std::string(); }

using xb::logicalVariable;
using xb::numberVariable;
using xb::textVariable;

// A field of the current record of the current work area, by name; a name
// the table lacks is a run-time error.
inline xb::Value fieldByName(xb::Runtime& rt, std::string_view field) {
  xb::WorkAreas& areas = *rt.workAreas();
  const int area = areas.currentArea();
  return areas.fieldGet(rt, area, areas.fieldPos(area, field));
}

}  // namespace forms
