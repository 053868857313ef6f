// Oracle tables: an expression and its canonical result, one case per line.
#include <cmath>
#include <limits>
#include <map>

#include "xb/ops.h"
#include "xb_test_util.h"

namespace xb::testing {
namespace {

class EvalTest : public XbTest {
 protected:
  void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(line(c.expr), c.expected) << c.expr;
  }
};

TEST_F(EvalTest, NumbersCarryWidthAndDecimals) {
  check({
      {"7", "N|         7"},
      {"1.50", "N|         1.50"},
      {"1.5 + 2.25", "N|         3.75"},
      {"1.5 * 1.5", "N|         2.25"},
      {"10 - 2 - 3", "N|         5"},
      {"7 / 2", "N|         3.50"},
      {"4 / 2", "N|         2.00"},
      {"7 % 3", "N|         1.00"},
      {"-7 % 3", "N|        -1.00"},
      {"7.5 % 2", "N|         1.50"},
      {"7 % 2.5", "N|         2.00"},
      {"-6 % 3", "N|         0.00"},
      {"2 ** 3", "N|         8.00"},
      {"2 ^ 3 ^ 2", "N|        64.00"},
      {"-2 ^ 2", "N|         4.00"},
      {"2 + 3 * 4", "N|        14"},
      {"(2 + 3) * 4", "N|        20"},
      {"-(1.25)", "N|        -1.25"},
      {"+3", "N|         3"},
      {"1234567890123", "N|1234567890123"},
      {".5 + .25", "N|         0.75"},
      {"2.675 * 1", "N|         2.675"},
  });
}

TEST_F(EvalTest, Texts) {
  check({
      {"\"ab\" + 'cd'", "C|\"abcd\""},
      {"\"ab  \" - \"cd\"", "C|\"abcd  \""},
      {"\"ab  \" - \"cd \"", "C|\"abcd   \""},
      {"[a b]", "C|\"[a b]\""},  // a bracket line prints its own text
      {"([a b])", "C|\"a b\""},
      {"\"\xE9\\\"", "C|\"\\xE9\\x5C\""},
      {"'say \"hi\"'", "C|\"say \\x22hi\\x22\""},
  });
}

TEST_F(EvalTest, ComparisonsFollowExactOff) {
  check({
      {"\"ABC\" = \"AB\"", "L|.T."},
      {"\"AB\" = \"ABC\"", "L|.F."},
      {"\"ABC\" = \"\"", "L|.T."},
      {"\"ABC\" == \"AB\"", "L|.F."},
      {"\"AB \" == \"AB\"", "L|.F."},
      {"\"AB\" != \"ABC\"", "L|.T."},
      {"\"ABC\" <> \"AB\"", "L|.F."},
      {"\"ABC\" # \"ABD\"", "L|.T."},
      {"\"ABC\" >= \"AB\"", "L|.T."},
      {"\"AB\" < \"ABC\"", "L|.T."},
      {"\"Z\" < \"a\"", "L|.T."},
      {"\"a\" < \"\xD1\"", "L|.T."},  // bytes compare unsigned
      {"\"B\" $ \"ABC\"", "L|.T."},
      {"\"\" $ \"ABC\"", "L|.F."},
      {"NIL == NIL", "L|.T."},
      {"NIL = 1", "L|.F."},
      {".F. < .T.", "L|.T."},
      {"2 >= 2.0", "L|.T."},
  });
  rt.settings().exact = true;
  check({
      {"\"ABC\" = \"AB\"", "L|.F."},
      {"\"AB  \" = \"AB\"", "L|.T."},
  });
}

TEST_F(EvalTest, LogicalOperatorsAndPrecedence) {
  check({
      {"1 < 2 .AND. 2 < 3", "L|.T."},
      {".NOT. .T.", "L|.F."},
      {"!.F.", "L|.T."},
      {".t. .or. .f.", "L|.T."},
      {".y.", "L|.T."},
      {".N.", "L|.F."},
      {".NOT. 1 = 2", "L|.T."},
      {".F. .AND. .T. .OR. .T.", "L|.T."},
      {".T. .OR. .T. .AND. .F.", "L|.T."},
      // short circuit: the right side never runs
      {".F. .AND. undefinedName", "L|.F."},
      {".T. .OR. 1 / 0 = 0", "L|.T."},
      {"1 + 1 = 2 .AND. \"A\" $ \"CAT\"", "L|.T."},
  });
}

TEST_F(EvalTest, ErrorsRenderAsOneLine) {
  check({
      {"1 + \"a\"", "E|1 Argument error"},
      {"1 / 0", "E|5 Zero divisor"},
      {"5 % 0", "E|5 Zero divisor"},
      {"notDefined", "E|14 Variable does not exist"},
      {"noSuchFunction(1)", "E|12 Undefined function"},
      {"1 +", "E|7 Syntax error"},
      {"(1", "E|7 Syntax error"},
      {"\"open", "E|7 Syntax error"},
      {"xyz->abc", "E|15 Alias does not exist"},
      {"{1, 2}[3]", "E|2 Bound error"},
      {"{1, 2}[0]", "E|2 Bound error"},
      {"\"a\":len", "E|13 No exported method"},
      {".NOT. 1", "E|1 Argument error"},
      {"-\"a\"", "E|1 Argument error"},
      {"IIF(1, 2, 3)", "E|1 Argument error"},
      {"TWICE(\"x\")", "E|1 Argument error"},
      {"1 .AND. .T.", "E|1 Argument error"},
      {"1 < \"a\"", "E|1 Argument error"},
      {"5 := 3", "E|7 Syntax error"},
  });
}

TEST_F(EvalTest, ArraysAndBlocks) {
  check({
      {"{}", "A"},
      {"{1, 2, {3, 4}}[3][2]", "N|         4"},
      {"{1, 2, {3, 4}}[3, 1]", "N|         3"},
      {"{1, , 3}[2]", "U|NIL"},
      {"{|x| x * 2}", "B"},
      {"EVAL({|a, b| a + b}, 2, 3)", "N|         5"},
      {"EVAL({|| 7})", "N|         7"},
      {"EVAL({|a, b| b}, 1)", "U|NIL"},
      {"EVAL(EVAL({|x| {|y| x + y}}, 10), 5)", "N|        15"},
      {"EVAL({|x| x++, x * 10}, 1)", "N|        20"},
      {"IIF(.T., 1, notDefined)", "N|         1"},
      {"IF(1 > 2, \"a\", \"b\")", "C|\"b\""},
      {"PCOUNT_OF(1, , 3)", "N|         3"},
      {"PCOUNT_OF()", "N|         0"},
      {"(1, 2, 3)", "N|         3"},
  });
}

TEST_F(EvalTest, DatesAdd) {
  rt.declarePublic("d", Value::date(julianFromYmd(2000, 2, 28)));
  check({
      {"d + 1", "D|20000229"},
      {"1 + d", "D|20000229"},
      {"d - 1", "D|20000227"},
      {"(d + 2) - d", "N|         2"},
      {"d > d - 1", "L|.T."},
      {"++d", "D|20000229"},
      {"d - d", "N|         0"},
  });
  // A move no day number can hold leaves the empty date, not an undefined one.
  rt.declarePublic("nNaN", Value::number(std::nan("")));
  rt.declarePublic("nHuge", Value::number(1e300));
  rt.declarePublic("dLast", Value::date(std::numeric_limits<std::int32_t>::max()));
  const std::string empty = "D|        ";
  for (const char* expr : {"d + nNaN", "nNaN + d", "d - nNaN", "d + nHuge", "d - nHuge", "nHuge + d", "d + 3000000000",
                           "d - 3000000000", "dLast + 1", "++dLast"})
    EXPECT_EQ(line(expr), empty) << expr;
  // Only the whole days move it (d is 2000-02-29 since "++d").
  EXPECT_EQ(line("d + 1.9"), "D|20000301");
  EXPECT_EQ(line("d - 1.9"), "D|20000228");
}

TEST_F(EvalTest, TypeOfTexts) {
  rt.declarePublic("nilVar");
  rt.assign("nilVar", Value());
  check({
      {"TYPE(\"1 + 1\")", "C|\"N\""},
      {"TYPE(\"'a'\")", "C|\"C\""},
      {"TYPE(\"{1}\")", "C|\"A\""},
      {"TYPE(\"{|| 1}\")", "C|\"B\""},
      {"TYPE(\".T.\")", "C|\"L\""},
      {"TYPE(\"undefinedX\")", "C|\"U\""},
      {"TYPE(\"undefinedX + 1\")", "C|\"U\""},
      {"TYPE(\"nilVar\")", "C|\"U\""},
      {"TYPE(\"NIL\")", "C|\"U\""},
      {"TYPE(\"1 +\")", "C|\"UE\""},
      {"TYPE(\"1 / 0\")", "C|\"UI\""},
      {"TYPE(\"'a' + 1\")", "C|\"UI\""},
      {"TYPE(\"noSuchFunction()\")", "C|\"UI\""},
      {"TYPE(\"nosuch->field\")", "C|\"U\""},
  });
}

TEST_F(EvalTest, AssignmentLinesPrintNothingAndVariablesLiveOn) {
  check({
      {"x := 5", ""},
      {"x", "N|         5"},
      {"X += 2", "N|         7"},
      {"x", "N|         7"},
      {"x++", "N|         7"},
      {"x", "N|         8"},
      {"++x", "N|         9"},
      {"--x", "N|         8"},
      {"x -= 1, x *= 3, x /= 7", "N|         3.00"},
      {"x", "N|         3.00"},
      {"oApEjec := \"one\"", ""},
      {"OAPEJEC + OApEjec", "C|\"oneone\""},
      {"a := {1, {2, 3}}", ""},
      {"a[2][1] := 20", ""},
      {"a[2, 1] + a[1]", "N|        21"},
      {"b := a", ""},
      {"b[1] := 100", ""},
      {"a[1]", "N|       100"},  // arrays are shared by reference
      {"[x := 1]", ""},          // bracket assignment lines run nothing
      {"x", "N|         3.00"},
      {"// x := 99", ""},
      {"   ", ""},
      {"x", "N|         3.00"},
      {"c := \"1 + 2\"", ""},
      {"&c", "N|         3"},
      {"&c. * 2", "N|         6"},
      {"&(\"2 * 3\")", "N|         6"},
      {"n := \"x\"", ""},
      {"&n := 42", ""},
      {"x", "N|        42"},
      {"SETREF(@y, 9)", "E|14 Variable does not exist"},
      {"y := 0", ""},
      {"SETREF(@y, 9)", "L|.T."},
      {"y", "N|         9"},
  });
}

TEST_F(EvalTest, NestingIsBoundedInsteadOfExhaustingTheStack) {
  std::string deep(5000, '(');
  deep += "1" + std::string(5000, ')');
  EXPECT_EQ(line(deep), "E|7 Syntax error");
  std::string fine(100, '(');
  fine += "1" + std::string(100, ')');
  EXPECT_EQ(line(fine), "N|         1");
  line("b := {|| EVAL(b)}");
  EXPECT_EQ(line("EVAL(b)"), "E|31 Limit exceeded");
  line("c := \"&c\"");
  EXPECT_EQ(line("&c"), "E|31 Limit exceeded");
  EXPECT_EQ(rt.nesting, 0);
  EXPECT_EQ(line("EVAL({|n| n + 1}, 1)"), "N|         2");
}

// Operators read literals and variables where they lie and combine two
// numbers on their own; whatever the operands' shape, a line gives what
// applyBinary() gives (value, decimals, width, error) and leaves the
// variables it read as they were.
TEST_F(EvalTest, OperatorsGiveTheGeneralResultWhateverTheOperandsShape) {
  struct Operand {
    Value value;
    const char* literal;  // its source text, null when it has none
  };
  const std::vector<Operand> operands = {
      {Value::number(7), "7"},
      {Value::number(2.5, 0, 2), "2.50"},
      {Value::number(0), "0"},
      {Value::number(-3), nullptr},
      {Value::number(12.5, 8, 1), nullptr},  // a field's number keeps its width
      {Value::number(std::nan("")), nullptr},
      {Value::text("ab"), "\"ab\""},
      {Value::text("ab  "), "\"ab  \""},
      {Value::text(""), "\"\""},
      {Value::memo("memo"), nullptr},
      {Value::date(julianFromYmd(2000, 2, 28)), nullptr},
      {Value::date(0), nullptr},
      {Value::logical(true), ".T."},
      {Value(), "NIL"},
  };
  const std::pair<BinOp, const char*> ops[] = {
      {BinOp::Add, "+"},  {BinOp::Sub, "-"}, {BinOp::Mul, "*"},      {BinOp::Div, "/"},      {BinOp::Mod, "%"},
      {BinOp::Pow, "**"}, {BinOp::Eq, "="},  {BinOp::ExactEq, "=="}, {BinOp::Ne, "!="},      {BinOp::Lt, "<"},
      {BinOp::Le, "<="},  {BinOp::Gt, ">"},  {BinOp::Ge, ">="},      {BinOp::Contains, "$"},
  };
  auto rendered = [](std::string s) {
    for (char& c : s)
      if (c == '\t') c = '|';
    return s;
  };
  Value& varA = rt.declarePublic("OPA");
  Value& varB = rt.declarePublic("OPB");
  for (const Operand& a : operands) {
    for (const Operand& b : operands) {
      for (const auto& [op, symbol] : ops) {
        std::string expected;
        try {
          expected = rendered(renderValue(applyBinary(rt, op, a.value, b.value)));
        } catch (const BreakException& e) {
          expected = rendered(renderError(*asError(e.value)));
        }
        std::vector<std::pair<std::string, std::string>> shapes = {{"OPA", "OPB"},
                                                                   {"IIf(.T., OPA, 0)", "IIf(.T., OPB, 0)"},
                                                                   {"IIf(.T., OPA, 0)", "OPB"},
                                                                   {"OPA", "IIf(.T., OPB, 0)"}};
        if (a.literal) shapes.push_back({a.literal, "OPB"});
        if (b.literal) shapes.push_back({"OPA", b.literal});
        if (a.literal && b.literal) shapes.push_back({a.literal, b.literal});
        if (a.literal) shapes.push_back({a.literal, "IIf(.T., OPB, 0)"});
        if (b.literal) shapes.push_back({"IIf(.T., OPA, 0)", b.literal});
        for (const auto& [left, right] : shapes) {
          varA = a.value;
          varB = b.value;
          const std::string text = left + " " + symbol + " " + right;
          EXPECT_EQ(line(text), expected) << text;
          EXPECT_EQ(renderValue(varA), renderValue(a.value)) << text;
          EXPECT_EQ(renderValue(varB), renderValue(b.value)) << text;
        }
      }
    }
  }
}

TEST_F(EvalTest, OperandsAndArgumentsKeepWhatTheyWereWhenRead) {
  check({
      // The left operand is taken before the right one runs.
      {"n := 1, m := n + (n := 5)", ""},
      {"m", "N|         6"},
      {"m := n * 2 + (n := 10)", ""},
      {"m", "N|        20"},
      {"c := \"a\", m := c + (c := \"b\")", ""},
      {"m", "C|\"ab\""},
      {"c + \"x\" + c", "C|\"bxb\""},
      {"c", "C|\"b\""},
      // A call running again inside itself has arguments of its own.
      {"bSum := {|k| IIf(k > 0, k + EVAL(bSum, k - 1), 0)}", ""},
      {"EVAL(bSum, 4)", "N|        10"},
      {"EVAL(bSum, 4) + EVAL(bSum, 2)", "N|        13"},
  });
}

TEST_F(EvalTest, ACachedCallReachesAFunctionRegisteredAgain) {
  EXPECT_EQ(line("TWICE(2)"), "N|         4");
  rt.functions().add("TWICE", [](Runtime&, Args& a) { return Value::number(a.number(1) * 3); });
  EXPECT_EQ(line("TWICE(2)"), "N|         6");
  rt.functions().add("TWICE", testTwice);
  EXPECT_EQ(line("TWICE(2)"), "N|         4");
}

TEST_F(EvalTest, ALineRunAgainRunsAsTheFirstTime) {
  const Value* gRep = rt.findVariable("G_REP");
  ASSERT_NE(gRep, nullptr);
  check({
      {"n := 1", ""},
      {"n := n + 1", ""},
      {"n := n + 1", ""},  // again: still an assignment
  });
  EXPECT_EQ(renderValue(*gRep), "C\t\"n := n + 1\"");
  check({
      {"n * 2", "N|         6"},
      {"n * 2", "N|         6"},
      {"n := 10", ""},
      {"n * 2", "N|        20"},
      {"1 +", "E|7 Syntax error"},
      {"1 +", "E|7 Syntax error"},  // a line that does not compile is tried again
      {"[n * 2]", "C|\"[n * 2]\""},
      {"[n * 2]", "C|\"[n * 2]\""},
      {"n * 2", "N|        20"},
  });
  EXPECT_EQ(renderValue(*gRep), "N\t        20");
  EXPECT_EQ(run.lineNumber(), 12);
}

TEST_F(EvalTest, ExitStopsTheRunAndLinesAreNumbered) {
  line("a := 1");
  line("_EXIT := .T.");
  EXPECT_TRUE(run.exited());
  EXPECT_EQ(run.lineNumber(), 2);
  EXPECT_EQ(rt.frames().back().name, "EJECUTAR");
  EXPECT_EQ(rt.frames().back().line, 2);
}

}  // namespace
}  // namespace xb::testing

namespace xb::testing {
namespace {

// Members by name, assignment as "_NAME", and one method.
class Record final : public Object {
 public:
  std::string className() const override { return "TRECORD"; }
  Value send(Runtime& rt, std::string_view msg, std::vector<Value>& args) override {
    if (msg == "SUM") {
      double total = 0;
      for (const Value& a : args) total += a.asNumber();
      return Value::number(total);
    }
    const bool set = msg.starts_with("_");
    std::string name(set ? msg.substr(1) : msg);
    if (set) {
      members[name] = args.at(0);
      return args.at(0);
    }
    auto it = members.find(name);
    if (it == members.end()) return noMethod(rt, msg, args);
    return it->second;
  }
  std::map<std::string, Value> members;
};

TEST_F(EvalTest, ObjectMembersAndMethods) {
  auto rec = std::make_shared<Record>();
  rec->members["NLINEJEC"] = Value::number(0);
  rt.declarePublic("oApEjec", Value::object(rec));
  check({
      {"oApEjec:nLinEjec", "N|         0"},
      {"OAPEJEC:NLINEJEC := 4", ""},
      {"oapejec:nlinejec", "N|         4"},
      {"oApEjec:nLinEjec += 2", "N|         6"},
      {"oApEjec:nLinEjec++", "N|         6"},
      {"oApEjec:nLinEjec", "N|         7"},
      {"oApEjec:Sum(1, 2, 3)", "N|         6"},
      {"oApEjec:cMissing", "E|13 No exported method"},
      {"oApEjec", "O"},
  });
  EXPECT_EQ(rec->members["NLINEJEC"].asNumber(), 7);
}

}  // namespace
}  // namespace xb::testing
