// Questions, the bell, expression texts, named values and the code-page rule.
#include <gtest/gtest.h>

#include "base/util.h"
#include "host/codepage.h"
#include "util_test_support.h"
#include "xb/lines.h"

namespace base::test {
namespace {

using xb::Value;

class UtilFunctions : public UtilTest {};

TEST_F(UtilFunctions, DecisAnswersSOnlyForTheFirstButton) {
  struct Case {
    const char* name;
    int button;  // 0: the box closed with Esc
    const char* expected;
  } cases[] = {{"Si", 1, "S"}, {"No", 2, "N"}, {"Esc", 0, "N"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.button == 0)
      modal.on(kit::ModalKind::Alert, "Desea seguir").withTitle("Seleccione su opción").cancel();
    else
      modal.on(kit::ModalKind::Alert, "Desea seguir").withTitle("Seleccione su opción").press(c.button);
    // A second argument is accepted and changes nothing.
    EXPECT_EQ(eval("DECIS('Desea seguir', 'x')").asText(), c.expected);
    modal.verify();
  }
  ASSERT_EQ(modal.seen().size(), 3u);
  EXPECT_EQ(modal.seen()[0].options, (QStringList{"   Si   ", "   No   "}));
}

TEST_F(UtilFunctions, PareIsAOneButtonNotice) {
  modal.on(kit::ModalKind::Alert, "Registro no está disponible.").withTitle("Atención.....!!!").press(1);
  Value r = call("PARE", {Value::text(host::cp1252("Registro no está disponible."))});
  EXPECT_EQ(r.asNumber(), 0);
  ASSERT_EQ(modal.seen().size(), 1u);
  EXPECT_EQ(modal.seen()[0].options, QStringList{"Aceptar"});
}

TEST_F(UtilFunctions, VkBellPlaysTwoTicksLowThenHigh) {
  call("VKBELL");
  EXPECT_EQ(services.calls(), (std::vector<std::string>{"tone 125 55", "tone 300 55"}));
}

TEST_F(UtilFunctions, EstaticaReturnsTheValueBeforeTheCall) {
  struct Step {
    const char* expr;
    const char* rendered;
  } steps[] = {
      {"ESTATICA('x', 5)", "U\tNIL"},  // new name: stored, nothing returned
      {"ESTATICA('X')", "N\t         5"}, {"ESTATICA('x', 7)", "N\t         5"},
      {"ESTATICA('x')", "N\t         7"}, {"ESTATICA('y')", "U\tNIL"},  // stored without a value
      {"ESTATICA('Y', 'a')", "U\tNIL"},   {"ESTATICA('y')", "C\t\"a\""},
      {"ESTATICA('x')", "N\t         7"},  // other names untouched
  };
  for (const Step& s : steps) EXPECT_EQ(xb::renderValue(eval(s.expr)), s.rendered) << s.expr;
}

TEST_F(UtilFunctions, EvaluaSeesTheCallersVariables) {
  xb::Frame frame(*rt, "CALLER");
  rt->declarePrivate("nBase", Value::integer(40));
  struct Case {
    const char* expr;
    const char* rendered;
  } cases[] = {
      {"EVALUA('')", "L\t.T."},
      {"EVALUA('   ')", "L\t.T."},
      {"EVALUA('nBase + 2')", "N\t        42"},
      {"EVALUA('Upper(\"abc\")')", "C\t\"ABC\""},
  };
  for (const Case& c : cases) EXPECT_EQ(xb::renderValue(eval(c.expr)), c.rendered) << c.expr;
  EXPECT_TRUE(errors.empty());

  eval("EVALUA('1 +')");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].substr(0, 2), "7 ");  // syntax error, through the handler
}

TEST_F(UtilFunctions, CicloRunsTheStatementWhileTheConditionHolds) {
  xb::Frame frame(*rt, "CALLER");
  rt->declarePrivate("n", Value::integer(0));
  rt->declarePrivate("cOut", Value::text(""));
  call("CICLO", {Value::text("(n := n + 1, cOut := cOut + Str(n, 1))"), Value::text("n < 4")});
  EXPECT_EQ(rt->variable("cOut").asText(), "1234");

  // A condition false from the start never runs the statement.
  call("CICLO", {Value::text("cOut := 'changed'"), Value::text("n > 100")});
  EXPECT_EQ(rt->variable("cOut").asText(), "1234");

  // A malformed text is the handler's and runs nothing.
  call("CICLO", {Value::text("cOut := 'changed'"), Value::text("n <")});
  EXPECT_EQ(rt->variable("cOut").asText(), "1234");
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back().substr(0, 2), "7 ");
}

TEST_F(UtilFunctions, DivZeroGivesZeroForAZeroDivisor) {
  struct Case {
    const char* expr;
    double expected;
  } cases[] = {{"DIV_ZERO(10, 0)", 0}, {"DIV_ZERO(0, 0)", 0}, {"DIV_ZERO(10, 4)", 2.5}, {"DIV_ZERO(-9, 3)", -3}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(eval(c.expr).asNumber(), c.expected) << c.expr;
  // The quotient shows as any division does (SET DECIMALS).
  EXPECT_EQ(xb::renderValue(eval("DIV_ZERO(10, 4)")), xb::renderValue(eval("10 / 4")));
  EXPECT_TRUE(errors.empty());
  eval("DIV_ZERO('10', 2)");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "1 DIV_ZERO");
}

TEST_F(UtilFunctions, PublicaMakesAProgramWideVariable) {
  {
    xb::Frame frame(*rt, "CALLER");
    call("PUBLICA", {Value::text("cRuta"), Value::text("DATA\\")});
  }
  // Still there once the creating routine has returned, under any case.
  ASSERT_TRUE(rt->isVariable("CRUTA"));
  EXPECT_EQ(rt->variable("cruta").asText(), "DATA\\");
  call("PUBLICA", {Value::text("CRUTA"), Value::integer(3)});
  EXPECT_EQ(rt->variable("cRuta").asNumber(), 3);
}

TEST_F(UtilFunctions, OemToAnsiConvertsOnlyTextsWithAByteFrom81ToA8) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"o acute stored in 850", "Atenci\xA2n", "Atenci\xF3n"},
      {"inverted exclamation of 1252 taken as 850", "\xA1Hola", "\xEDHola"},
      {"curly quote of 1252 taken as 850", "\x93x\x94", "\xF4x\xF6"},
      {"850 capital O acute alone stays", "ACCI\xE0N", "ACCI\xE0N"},
      {"one byte in range converts the whole text", "A\xA4O \xE0", "A\xF1O \xD3"},
      {"plain text", "Hola 123", "Hola 123"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    Value r = call("OEMTOANSI", {Value::text(c.in)});
    EXPECT_EQ(r.asText(), c.out) << c.name;
    EXPECT_EQ(r.asText().size(), c.in.size()) << c.name;
  }
  Value n = call("OEMTOANSI", {Value::integer(12)});
  ASSERT_TRUE(n.isNumber());
  EXPECT_EQ(n.asNumber(), 12);
}

TEST_F(UtilFunctions, GetNewAliasCountsForTheWholeRun) {
  EXPECT_EQ(eval("GETNEWALIAS('T')").asText(), "T0001");
  EXPECT_EQ(eval("GETNEWALIAS('T')").asText(), "T0002");
  EXPECT_EQ(eval("GETNEWALIAS('Tmp')").asText(), "Tmp0003");
}

TEST_F(UtilFunctions, WaitRedReturnsTheTimeBeforeTheCall) {
  EXPECT_EQ(eval("WAITRED()").asNumber(), 3);
  EXPECT_EQ(eval("WAITRED(10)").asNumber(), 3);
  EXPECT_EQ(eval("WAITRED()").asNumber(), 10);
  EXPECT_EQ(waitRed(*rt), 10);
}

}  // namespace
}  // namespace base::test
