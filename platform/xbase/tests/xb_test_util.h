// A runtime with a few test natives, and lines run the way xbrun runs them,
// rendered with '|' in place of the tab for readable expectations.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "xb/lines.h"
#include "xb/runtime.h"

namespace xb::testing {

inline Value testEval(Runtime& rt, Args& a) {
  std::vector<Value> rest(a.values().begin() + (a.count() ? 1 : 0), a.values().end());
  return rt.evalBlock(a[1], rest);
}
inline Value testPCount(Runtime&, Args& a) { return Value::number(a.count()); }
// SETREF(@x, v): stores v into the caller's variable.
inline Value testSetRef(Runtime&, Args& a) {
  a.setRef(1, a[2]);
  return Value::logical(a.ref(1) != nullptr);
}
// TWICE(n): argument helpers raise the argument error for a non-number.
inline Value testTwice(Runtime&, Args& a) { return Value::number(a.number(1) * 2, 0, 0); }
// ISNIL(x)
inline Value testIsNil(Runtime&, Args& a) { return Value::logical(a[1].isNil()); }

inline const FunctionEntry kTestFunctions[] = {
    {"EVAL", testEval}, {"PCOUNT_OF", testPCount}, {"SETREF", testSetRef}, {"TWICE", testTwice}, {"ISNIL", testIsNil},
};

class XbTest : public ::testing::Test {
 protected:
  XbTest() {
    applyStartupSettings(rt);
    rt.functions().add(kTestFunctions);
  }

  // One line as xbrun prints it; "" when the line prints nothing.
  std::string line(std::string_view text) {
    auto out = run.run(text);
    if (!out) return "";
    std::string s = *out;
    for (char& c : s)
      if (c == '\t') c = '|';
    return s;
  }

  Runtime rt;
  LineRun run{rt};
};

struct Case {
  const char* expr;
  const char* expected;
};

}  // namespace xb::testing
