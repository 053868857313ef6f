#include "lib_test_util.h"

namespace xb::testing {
namespace {

using LibText = LibTest;

TEST_F(LibText, StrStrZeroValAndTransform) {
  static const Case cases[] = {
      {"Str(5)", "C \"         5\""},
      {"Str(-5)", "C \"        -5\""},
      {"Str(1.5)", "C \"         1.5\""},
      {"Str(2.675, 10, 2)", "C \"      2.68\""},
      {"Str(1234567, 4)", "C \"****\""},
      {"Str(3.7, 5)", "C \"    4\""},
      {"Str(12345678901)", "C \"12345678901\""},
      {"Str(1/3, 6, 3)", "C \" 0.333\""},
      {"Str(Val('12.34'))", "C \"        12.34\""},
      {"Str('x')", "E 1"},
      {"StrZero(5, 9)", "C \"000000005\""},
      {"StrZero(-5, 4)", "C \"-005\""},
      {"SubStr(StrZero(830123456, 9), 9) + SubStr(StrZero(830123456, 9), 1, 8)", "C \"683012345\""},
      {"Val('  -12.5xyz')", "N -12.5"},
      {"Val('')", "N 0"},
      {"Val(5)", "E 1"},
      {"Transform(1234567, '999,999,999,999')", "C \"      1,234,567\""},
      {"Transform(12345678901, '@RE 99,999,999,999')", "C \"12.345.678.901\""},
      {"Transform(0, '@Z 999,999')", "C \"       \""},
      {"Transform(-1000, '@) 9,999,999')", "C \"   (1,000)\""},
      {"Transform('abc', '@!')", "C \"ABC\""},
      {"Transform('12345', '@R ####-#')", "C \"1234-5\""},
      {"Transform(.T., 'Y')", "C \"Y\""},
      {"Transform(SToD('20101225'), '')", "C \"25-12-2010\""},
      {"Transform(SToD('20101225'), '@E')", "C \"25/12/2010\""},
      {"Transform(5, '@ 99')", "C \" 5\""},
      {"Transform(NIL, '@!')", "E 1"},
  };
  check(cases);
}

TEST_F(LibText, FieldWidthsCarryIntoStr) {
  // A numeric field value keeps its width: the declarant key of an N(11,0).
  rt.declarePrivate("DOC_NUM", Value::number(830123456, 11, 0));
  rt.declarePrivate("MONTO", Value::number(-2.5, 14, 2));
  static const Case cases[] = {
      {"Str(DOC_NUM) + 'X'", "C \"  830123456X\""},
      {"Len(Str(DOC_NUM) + 'X')", "N 12"},
      {"Str(DOC_NUM, 11, 0) + 'X'", "C \"  830123456X\""},
      {"Str(MONTO)", "C \"         -2.50\""},
      {"StrZero(DOC_NUM)", "C \"00830123456\""},
      {"Transform(MONTO, '')", "C \"         -2.50\""},
  };
  check(cases);
}

// A number's line text (xbrun, reports) and Str() with one argument are one
// rule: stored widths, computed widths, half-way rounding, ".50" in N(3,2).
TEST_F(LibText, LineTextOfANumberIsStrOfIt) {
  const Value values[] = {
      Value::number(0.5, 3, 2),         Value::number(2.675, 0, 2),     Value::number(1.005, 0, 2),
      Value::number(-0.004, 0, 2),      Value::number(12345678901.5, 0, 1), Value::number(830123456, 11, 0),
      Value::number(-2.5, 14, 2),       Value::number(1e20, 0, 0),      Value::number(7, 0, 0),
  };
  for (const Value& v : values) {
    std::vector<Value> args{v};
    Value s = rt.callFunction("STR", args);
    ASSERT_TRUE(s.isText());
    EXPECT_EQ(numberToStr(v), s.asText()) << v.asNumber();
    EXPECT_EQ(renderValue(v), "N\t" + s.asText()) << v.asNumber();
    EXPECT_EQ(numberToStr(v.asNumber(), v.width(), v.decimals()), s.asText()) << v.asNumber();
  }
  EXPECT_EQ(numberToStr(Value::number(0.5, 3, 2)), ".50");
  EXPECT_EQ(numberToStr(Value::number(-0.004, 0, 2)), "         0.00") << "no negative zero";
}

TEST_F(LibText, SubstringsAndSearch) {
  static const Case cases[] = {
      {"SubStr('hello', 2, 3)", "C \"ell\""},
      {"SubStr('hello', 2)", "C \"ello\""},
      {"SubStr('hello', 0, 2)", "C \"he\""},
      {"SubStr('hello', -3)", "C \"llo\""},
      {"SubStr('hello', -9, 2)", "C \"he\""},
      {"SubStr('hello', 9)", "C \"\""},
      {"SubStr('hello', 2, -1)", "C \"\""},
      {"SubStr(5, 1)", "E 1"},
      {"Left('hello', 2)", "C \"he\""},
      {"Left('hello', 0)", "C \"\""},
      {"Left('hi', 9)", "C \"hi\""},
      {"Right('hello', 3)", "C \"llo\""},
      {"Right('hello', -1)", "C \"\""},
      {"At('l', 'hello')", "N 3"},
      {"At('', 'hello')", "N 0"},
      {"At('z', 'hello')", "N 0"},
      {"RAt('l', 'hello')", "N 4"},
      {"Len('a' + Chr(0) + 'b')", "N 3"},
      {"Len({1, 2, 3})", "N 3"},
      {"Len(5)", "E 1"},
      {"Stuff('abcdef', 3, 2, 'XYZ')", "C \"abXYZef\""},
      {"Stuff('abc', 9, 0, 'Z')", "C \"abcZ\""},
      {"Stuff('abcdef', 2, 99, '')", "C \"a\""},
      {"StrTran('a.b.c', '.', '-')", "C \"a-b-c\""},
      {"StrTran('a.b.c', '.')", "C \"abc\""},
      {"StrTran('a.b.c.d', '.', '-', 2, 1)", "C \"a.b-c.d\""},
      {"StrTran('aaa', '', 'x')", "C \"aaa\""},
  };
  check(cases);
}

TEST_F(LibText, CaseTrimPadAndBytes) {
  static const Case cases[] = {
      {"Upper('a' + Chr(241) + 'o ' + Chr(225) + Chr(233))", "C \"A\\xD1O \\xC1\\xC9\""},
      {"Lower('A' + Chr(209) + 'O')", "C \"a\\xF1o\""},
      {"Upper(Chr(223) + Chr(247))", "C \"\\xDF\\xF7\""},
      {"Trim('  ab  ')", "C \"  ab\""},
      {"RTrim('ab' + Chr(9) + ' ')", "C \"ab\\x09\""},
      {"LTrim('  ab  ')", "C \"ab  \""},
      {"AllTrim('  a b  ')", "C \"a b\""},
      {"AllTrim('   ')", "C \"\""},
      {"PadR('ab', 5)", "C \"ab   \""},
      {"PadL('ab', 5, '*')", "C \"***ab\""},
      {"PadC('ab', 5)", "C \" ab  \""},
      {"PadC('ab', 6, '-')", "C \"--ab--\""},
      {"PadR('abcdef', 3)", "C \"abc\""},
      {"PadL('abcdef', 3)", "C \"abc\""},
      {"PadL(42, 5)", "C \"   42\""},
      {"PadR(SToD('20000229'), 12)", "C \"29-02-2000  \""},
      {"Space(3)", "C \"   \""},
      {"Space(-1)", "C \"\""},
      {"Replicate('ab', 3)", "C \"ababab\""},
      {"Replicate('ab', 0)", "C \"\""},
      {"Replicate('ab', 99999999)", "E 3"},
      {"PadR('a', 999999999)", "E 3"},
      {"Str(1, 999999999)", "E 3"},
      {"Str(1.5, 4, 9)", "C \"1.50\""},
      {"Chr(65) + Chr(256 + 66) + Chr(0)", "C \"AB\\x00\""},
      {"Asc('A')", "N 65"},
      {"Asc(Chr(241))", "N 241"},
      {"Asc('')", "N 0"},
  };
  check(cases);
}

}  // namespace
}  // namespace xb::testing
