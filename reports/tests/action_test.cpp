/*
 * Checks that parseLiteralCall accepts only one call whose arguments are all literals. That call
 * may stand bare or inside a code block without parameters. Refused text yields no value. Accepted
 * text yields the function name in upper case and its arguments.
 */
#include "reports/action.h"

#include <gtest/gtest.h>

namespace reports {
namespace {

TEST(StoredAction, OnlyOneCallWithLiteralArgumentsIsTaken) {
  const struct {
    const char* text;
    const char* function;  // nullptr: refused
    // Literals are counted, not commas. An empty slot after a trailing comma counts as an
    // argument, so "EJECUTAR('A', )" gives 2. An array literal counts as one argument.
    std::size_t args;
  } cases[] = {
      {"INFORM1('INFCLI')", "INFORM1", 1},
      {"  {|| Inform1(\"INF, CLI\", 2, .T., NIL) }  ", "INFORM1", 4},
      {"{||VKTITULO()}", "VKTITULO", 0},
      {"EJECUTAR('A', )", "EJECUTAR", 2},
      {"EJECUTAR({'A', 1})", "EJECUTAR", 1},
      {"EJECUTAR(cNombre)", nullptr, 0},
      {"EJECUTAR(FILE('X'))", nullptr, 0},
      {"EJECUTAR('A') + EJECUTAR('B')", nullptr, 0},
      {"EJECUTAR('A'); ERASE('B')", nullptr, 0},
      {"EJECUTAR('A'), ERASE('B')", nullptr, 0},
      {"{|x| EJECUTAR(x)}", nullptr, 0},
      {"x := 1", nullptr, 0},
      {"EJECUTAR('A)", nullptr, 0},
      {"1EJECUTAR()", nullptr, 0},
      {"", nullptr, 0},
  };
  for (const auto& c : cases) {
    auto call = parseLiteralCall(c.text);
    if (!c.function) {
      EXPECT_FALSE(call.has_value()) << c.text;
      continue;
    }
    ASSERT_TRUE(call.has_value()) << c.text;
    EXPECT_EQ(call->function, c.function) << c.text;
    EXPECT_EQ(call->args.size(), c.args) << c.text;
  }
  // The comma inside the quoted "INF, CLI" does not split the argument, so this call has 4
  // arguments and not 5. The logical .T. and NIL keep their own kinds.
  auto call = parseLiteralCall("{|| Inform1(\"INF, CLI\", 2, .T., NIL) }");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->args[0].asText(), "INF, CLI");
  EXPECT_EQ(call->args[1].asNumber(), 2);
  EXPECT_TRUE(call->args[2].asLogical());
  EXPECT_TRUE(call->args[3].isNil());
}

}  // namespace
}  // namespace reports
