// Oracle-table support for the library tests: evaluates expression texts in a
// runtime with the library registered and renders results canonically.
//   C "text"   (bytes outside 0x20-0x7E, '"' and '\' as \xNN)
//   N 12.5     (Str() of the value, blanks trimmed)
//   D 20001231 (DToS; D "" for the empty date)
//   L .T.      NIL      A / B / O (the letter alone)
//   E 1        (an error: its general code)
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "xb/error.h"
#include "xb/lib.h"
#include "xb/lib_date.h"
#include "xb/lib_format.h"
#include "xb/lines.h"
#include "xb/runtime.h"

namespace xb::testing {

inline std::string render(Runtime& rt, const Value& v) {
  switch (v.type()) {
    case Type::Nil:
      return "NIL";
    case Type::Text:
      return "C " + quoteText(v.asText());
    case Type::Number: {
      std::string s = lib::textForm(rt, v);
      return "N " + s.substr(s.find_first_not_of(' ') == std::string::npos ? 0 : s.find_first_not_of(' '));
    }
    case Type::Date:
      return v.asDate() == 0 ? "D \"\"" : "D " + date::toStamp(v.asDate());
    case Type::Logical:
      return v.asLogical() ? "L .T." : "L .F.";
    default:
      return std::string(1, v.letter());
  }
}

class LibTest : public ::testing::Test {
 protected:
  LibTest() { registerLibrary(rt); }

  // Evaluates one expression text; an error that reaches the top renders as
  // "E <general code>".
  std::string run(std::string_view expr) {
    try {
      return render(rt, rt.evalText(expr));
    } catch (const BreakException& b) {
      if (ErrorRef e = asError(b.value)) return "E " + std::to_string(e->genCode);
      return "BREAK";
    }
  }

  struct Case {
    const char* expr;
    const char* expected;
  };
  template <std::size_t N>
  void check(const Case (&cases)[N]) {
    for (const Case& c : cases) EXPECT_EQ(run(c.expr), c.expected) << c.expr;
  }

  Runtime rt;
};

}  // namespace xb::testing
