// What the two halves of the utility module share.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "xb/registry.h"
#include "xb/runtime.h"
#include "xb/value.h"

namespace base::detail {

// The module's state for one run of the program.
struct UtilState {
  std::string lastFile;                                    // last file given to NETUSE, named in the retry question
  int waitSeconds = 3;                                     // how long ACCIONRED tries before it asks
  int aliasCounter = 0;                                    // GETNEWALIAS
  std::vector<std::pair<std::string, xb::Value>> statics;  // ESTATICA, names upper case
};

UtilState& utilState(xb::Runtime& rt);

void registerOlderTables(xb::FunctionRegistry& r);

}  // namespace base::detail
