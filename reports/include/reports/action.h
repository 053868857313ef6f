// Actions stored in the shared installation's tables (the print centre's
// ACTION texts) run only as one call of a registered program function with
// literal arguments: "INFORM1('INFCLI')" or "{|| INFORM1('INFCLI', 2)}".
// Anything else -- nested calls, variables, operators, assignments,
// several statements -- is refused, so a table's text cannot run arbitrary
// code.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xb/value.h"

namespace reports {

struct LiteralCall {
  std::string function;  // upper case
  std::vector<xb::Value> args;
};

// The call an action text stands for, or nothing when it is not a plain
// call with literal arguments.
std::optional<LiteralCall> parseLiteralCall(std::string_view text);

}  // namespace reports
