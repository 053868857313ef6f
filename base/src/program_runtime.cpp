/*
 * Starts a runtime by registering the library and then each base module's functions around the
 * creation of the table-engine areas, which the caller owns through the returned pointer;
 * declareStartVariables then makes the public variables those modules read.
 */
#include "base/program_runtime.h"

#include "base/catalog.h"
#include "base/create.h"
#include "base/editvars.h"
#include "base/maint.h"
#include "base/opener.h"
#include "base/util.h"
#include "gui/xbase_bridge.h"
#include "xb/lib.h"
#include "xb/lines.h"

namespace base {

std::unique_ptr<xb::DbfAreas> startRuntime(xb::Runtime& rt) {
  xb::registerLibrary(rt);
  xb::applyStartupSettings(rt);
  auto areas = std::make_unique<xb::DbfAreas>(rt);
  kit::registerKitFunctions(rt.functions());
  registerUtil(rt);
  registerEditVars(rt);
  registerMaint(rt);
  registerOpener(rt);
  registerCatalog(rt);
  registerCreate(rt);
  return areas;
}

void declareStartVariables(xb::Runtime& rt) {
  makeOpenRegistry(rt);
  // NETER starts false; netError reads it and resets it to false each time.
  for (const char* flag : {"NETER", "LHAYQUADRANT", "LHAYCONTABLE"}) rt.declarePublic(flag, xb::Value::logical(false));
  rt.declarePublic("G_CAMINO", xb::Value::text(""));
  rt.declarePublic("_ME", xb::Value());
}

}  // namespace base
