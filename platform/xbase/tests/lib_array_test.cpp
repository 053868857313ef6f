#include "lib_test_util.h"

namespace xb::testing {
namespace {

using LibArray = LibTest;

// Arrays live in variables across lines, so each case reads a: or b: state.
TEST_F(LibArray, BuildGrowAndShrink) {
  static const Case cases[] = {
      {"Len(Array(3))", "N 3"},       {"ValType(Array(2, 3)[2])", "C \"A\""},
      {"Len(Array(2, 3)[2])", "N 3"}, {"Array(2)[1]", "NIL"},
      {"Array(-1)", "E 1"},           {"Len(Array(0))", "N 0"},
  };
  check(cases);
  run("a := {}");
  EXPECT_EQ(run("AAdd(a, 'x')"), "C \"x\"");
  run("AAdd(a, 'y')");
  EXPECT_EQ(run("Len(ASize(a, 4))"), "N 4");
  EXPECT_EQ(run("a[4]"), "NIL");
  EXPECT_EQ(run("Len(ASize(a, 1))"), "N 1");
  EXPECT_EQ(run("a[1]"), "C \"x\"");
  EXPECT_EQ(run("AAdd('x', 1)"), "E 1");
}

TEST_F(LibArray, FillDeleteInsertCopyClone) {
  run("a := {1, 2, 3, 4, 5}");
  run("AFill(a, 0, 2, 2)");
  EXPECT_EQ(run("Str(a[1],1)+Str(a[2],1)+Str(a[3],1)+Str(a[4],1)+Str(a[5],1)"), "C \"10045\"");
  run("a := {1, 2, 3}");
  run("ADel(a, 1)");
  EXPECT_EQ(run("Len(a)"), "N 3");
  EXPECT_EQ(run("a[1]"), "N 2");
  EXPECT_EQ(run("a[3]"), "NIL");
  run("a := {1, 2, 3}");
  run("AIns(a, 2)");
  EXPECT_EQ(run("a[2]"), "NIL");
  EXPECT_EQ(run("a[3]"), "N 2");
  EXPECT_EQ(run("Len(a)"), "N 3");
  run("ADel(a, 9)");  // out of range: unchanged
  EXPECT_EQ(run("a[1]"), "N 1");

  run("s := {1, 2, 3, 4}");
  run("d := {0, 0, 0}");
  run("ACopy(s, d, 2, 5, 2)");
  EXPECT_EQ(run("Str(d[1],1)+Str(d[2],1)+Str(d[3],1)"), "C \"023\"");

  run("n := {1, {2, 3}}");
  run("c := AClone(n)");
  run("c[2][1] := 9");
  EXPECT_EQ(run("n[2][1]"), "N 2");
  EXPECT_EQ(run("c[2][1]"), "N 9");
  // Arrays are shared by reference without a clone.
  run("r := n");
  run("r[1] := 7");
  EXPECT_EQ(run("n[1]"), "N 7");
}

TEST_F(LibArray, ScanByValueAndByBlock) {
  run("a := {'ABC', 'X', 5, SToD('20000101'), .T., NIL}");
  static const Case cases[] = {
      {"AScan(a, 'AB')", "N 1"},  // "=" with EXACT off: prefix
      {"AScan(a, 5)", "N 3"},
      {"AScan(a, SToD('20000101'))", "N 4"},
      {"AScan(a, .T.)", "N 5"},
      {"AScan(a, NIL)", "N 6"},
      {"AScan(a, 'Q')", "N 0"},
      {"AScan(a, 5, 4)", "N 0"},
      {"AScan(a, 'X', 1, 1)", "N 0"},
      {"AScan(a, {|x| ValType(x) == 'N'})", "N 3"},
      {"AScan(a, {|x, i| i == 2})", "N 2"},
  };
  check(cases);
  run("Set(_SET_EXACT, .T.)");
  EXPECT_EQ(run("AScan(a, 'AB')"), "N 0");
  EXPECT_EQ(run("AScan(a, 'X  ')"), "N 2");
}

TEST_F(LibArray, SortDefaultRangeAndBlock) {
  run("a := {'b', 'B', 'a', Chr(209), 'A'}");
  run("ASort(a)");
  EXPECT_EQ(run("a[1]+a[2]+a[3]+a[4]+a[5]"), "C \"ABab\\xD1\"");
  run("a := {5, 3, 9, 1, 7}");
  run("ASort(a, 2, 3)");
  EXPECT_EQ(run("Str(a[1],1)+Str(a[2],1)+Str(a[3],1)+Str(a[4],1)+Str(a[5],1)"), "C \"51397\"");
  run("ASort(a,,, {|x, y| x > y})");
  EXPECT_EQ(run("Str(a[1],1)+Str(a[2],1)+Str(a[3],1)+Str(a[4],1)+Str(a[5],1)"), "C \"97531\"");
  // Rows sorted by their second column; equal keys keep their order.
  run("r := {{'x', 2}, {'y', 1}, {'z', 2}, {'w', 1}}");
  run("ASort(r,,, {|p, q| p[2] < q[2]})");
  EXPECT_EQ(run("r[1][1]+r[2][1]+r[3][1]+r[4][1]"), "C \"ywxz\"");
  // A block that is no proper order must not break the sort.
  run("b := {}");
  for (int i = 0; i < 40; ++i) run("AAdd(b, " + std::to_string((i * 7919) % 41) + ")");
  EXPECT_EQ(run("Len(ASort(b,,, {|x, y| .T.}))"), "N 40");
  EXPECT_EQ(run("Len(ASort(b,,, {|x, y| x <= y}))"), "N 40");
  EXPECT_EQ(run("ASort(b,,, 5)"), "E 1");
}

TEST_F(LibArray, ValTypeEmptyEval) {
  static const Case cases[] = {
      {"ValType('a')", "C \"C\""},    {"ValType(1)", "C \"N\""},
      {"ValType(Date())", "C \"D\""}, {"ValType(.F.)", "C \"L\""},
      {"ValType({})", "C \"A\""},     {"ValType({|| 1})", "C \"B\""},
      {"ValType(NIL)", "C \"U\""},    {"Empty('  ' + Chr(9) + Chr(13) + Chr(10))", "L .T."},
      {"Empty(' x')", "L .F."},       {"Empty(0)", "L .T."},
      {"Empty(0.001)", "L .F."},      {"Empty(CToD(''))", "L .T."},
      {"Empty(.F.)", "L .T."},        {"Empty({})", "L .T."},
      {"Empty({NIL})", "L .F."},      {"Empty(NIL)", "L .T."},
      {"Empty({|| 1})", "L .F."},     {"Eval({|a, b| a * b}, 6, 7)", "N 42"},
      {"Eval({|| 'x'})", "C \"x\""},  {"Eval(5)", "E 1"},
  };
  check(cases);
}

TEST_F(LibArray, AEvalATailAndMemVarBlock) {
  run("a := {1, 2, 3}");
  run("n := 0");
  EXPECT_EQ(run("ValType(AEval(a, {|x, i| n := n + x * i}))"), "C \"A\"");
  EXPECT_EQ(run("n"), "N 14");
  run("AEval(a, {|x| n := x}, 2, 1)");
  EXPECT_EQ(run("n"), "N 2");
  run("AEval(a, {|x| n := x}, 5)");
  EXPECT_EQ(run("n"), "N 2") << "a start past the end runs nothing";
  // A block that grows the array ends at the length the walk began with.
  run("AEval(a, {|x| AAdd(a, x)})");
  EXPECT_EQ(run("Len(a)"), "N 6");
  // One that shrinks it stops at the new end.
  run("n := 0");
  run("AEval(a, {|x| ASize(a, 2), n := n + 1})");
  EXPECT_EQ(run("n"), "N 2");
  static const Case cases[] = {
      {"AEval(a, 5)", "E 1"}, {"AEval(5, {|| NIL})", "E 1"}, {"ATail({1, 2, 3})", "N 3"},
      {"ATail({})", "NIL"},   {"ATail('abc')", "NIL"},
  };
  check(cases);

  run("v := 1");
  run("b := MemVarBlock('v')");
  EXPECT_EQ(run("Eval(b)"), "N 1");
  EXPECT_EQ(run("Eval(b, 5)"), "N 5");
  EXPECT_EQ(run("v"), "N 5");
  EXPECT_EQ(run("MemVarBlock('nope')"), "NIL");
}

TEST_F(LibArray, ErrorBlockProcNameAndProcLine) {
  EXPECT_EQ(run("ValType(ErrorBlock())"), "C \"U\"");
  EXPECT_EQ(run("ValType(ErrorBlock({|e| 99}))"), "C \"U\"");
  EXPECT_EQ(run("1 + 'x'"), "N 99") << "the new block answers";
  EXPECT_EQ(run("Eval(ErrorBlock({|e| 98}), NIL)"), "N 99") << "the previous block comes back";
  EXPECT_EQ(run("1 + 'x'"), "N 98");
  // Anything but a block leaves the handler as it is.
  EXPECT_EQ(run("ValType(ErrorBlock(5))"), "C \"B\"");
  EXPECT_EQ(run("1 + 'x'"), "N 98");

  EXPECT_EQ(run("ProcName()"), "C \"MAIN\"");
  {
    Frame f(rt, "Imprime");
    f.setLine(7);
    EXPECT_EQ(run("ProcName() + Str(ProcLine(), 3)"), "C \"IMPRIME  7\"");
    EXPECT_EQ(run("ProcName(1)"), "C \"MAIN\"");
    EXPECT_EQ(run("ProcName(2) + Str(ProcLine(2), 2)"), "C \" 0\"");
  }
}

// Functions that run blocks or change state must never be marked for
// expressions read from files; the plain computations are.
TEST_F(LibArray, PureMarksOfTheClassicFunctions) {
  const FunctionRegistry& fns = rt.functions();
  for (const char* name :
       {"MEMOLINE", "MLCOUNT", "HARDCR", "MEMOTRAN", "DESCEND", "SQRT", "EXP", "LOG", "ISDIGIT", "ISALPHA", "ISUPPER",
        "ISLOWER", "ATAIL", "SOUNDEX", "BIN2L", "PROCNAME", "LUPDATE", "HEADER"})
    EXPECT_TRUE(fns.isPure(name)) << name;
  for (const char* name : {"AEVAL", "ERRORBLOCK", "MEMVARBLOCK", "FIELDBLOCK", "FIELDWBLOCK", "AFIELDS", "NOSUCH"})
    EXPECT_FALSE(fns.isPure(name)) << name;
  FunctionRegistry r;
  r.add("MEMOLINE", [](Runtime&, Args&) { return Value(); });
  EXPECT_FALSE(r.isPure("memoline")) << "a callable added by name is never marked";
}

}  // namespace
}  // namespace xb::testing
