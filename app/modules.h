// Registers the functions of every module above the base layer (screens,
// forms, reports, scripts) in a runtime base::startRuntime made, as the
// program starts them.
#pragma once

#include "xb/runtime.h"

void registerProgramModules(xb::Runtime& rt);
