// How a runtime over the program's tables is put together. The program, its
// tools and its tests start from here and add what they need after.
#pragma once

#include <memory>

#include "xb/lib_areas.h"
#include "xb/runtime.h"

namespace base {

// The interpreter's library with the start-up settings, work areas over the
// table engine, the kit's functions and the base functions: utilities, edit
// variables, maintenance, the table opener, the catalogue and table
// creation. The areas go before the runtime does.
[[nodiscard]] std::unique_ptr<xb::DbfAreas> startRuntime(xb::Runtime& rt);

// For a runtime that skips the program's start-up (a tool, a test): the
// program-wide variables the base functions read, as start-up makes them on
// a workstation alone, without the accounting editions: the open-table
// registry, NETER, G_CAMINO, _ME, LHAYQUADRANT and LHAYCONTABLE.
void declareStartVariables(xb::Runtime& rt);

}  // namespace base
