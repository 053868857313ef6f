/*
 * Oracle-table checks of the text, number-layout, memo and byte functions. Each Case pairs an
 * expression with its rendering, run() evaluates it in a runtime with the library registered, and
 * check() reports any mismatch together with the expression. A few tests declare private variables
 * that carry stored widths, or call STR and the number-to-text helpers directly, to show that the
 * two layouts agree.
 */
#include "lib_test_util.h"

namespace xb::testing {
namespace {

using LibText = LibTest;

TEST_F(LibText, StrStrZeroValAndTransform) {
  // Half-way values round up: 2.675 becomes 2.68 with two decimals. A value too wide for its width
  // is asterisks, and Str(3.7, 5) with no decimals rounds to 4. The SubStr pair moves the last
  // digit of the nine-digit text to the front: 830123456 gives 6 followed by 83012345.
  static const Case cases[] = {
      {"Str(5)", "C \"         5\""},
      {"Str(-5)", "C \"        -5\""},
      {"Str(1.5)", "C \"         1.5\""},
      {"Str(2.675, 10, 2)", "C \"      2.68\""},
      {"Str(1234567, 4)", "C \"****\""},
      {"Str(3.7, 5)", "C \"    4\""},
      {"Str(12345678901)", "C \"12345678901\""},
      {"Str(1/3, 6, 3)", "C \" 0.333\""},
      {"Str(Val('12.34'))", "C \"12.34\""},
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

// DOC_NUM is N(11,0), so Str(DOC_NUM) is eleven wide, with two blanks before the nine digits, and
// adding 'X' makes a length of 12. StrZero fills the same eleven places with zeros.
TEST_F(LibText, FieldWidthsCarryIntoStr) {
  // A numeric field value keeps its width: the declarant key of an N(11,0).
  rt.declarePrivate("DOC_NUM", Value::number(830123456, 11, 0));
  // MONTO is N(14,2). Str() keeps its width of 14 and two decimals, while MONTO * 1 is a computed
  // number and takes the computed layout, one place narrower here.
  rt.declarePrivate("MONTO", Value::number(-2.5, 14, 2));
  static const Case cases[] = {
      {"Str(DOC_NUM) + 'X'", "C \"  830123456X\""},
      {"Len(Str(DOC_NUM) + 'X')", "N 12"},
      {"Str(DOC_NUM, 11, 0) + 'X'", "C \"  830123456X\""},
      {"Str(MONTO)", "C \"         -2.50\""},
      {"StrZero(DOC_NUM)", "C \"00830123456\""},
      {"Transform(MONTO, '')", "C \"         -2.50\""},
      // Int, Abs and unary minus keep the field's width; arithmetic does not.
      {"Str(Int(MONTO))", "C \"            -2\""},
      {"Str(Abs(MONTO))", "C \"          2.50\""},
      {"Str(-MONTO)", "C \"          2.50\""},
      {"Str(-DOC_NUM) + 'X'", "C \" -830123456X\""},
      {"Str(Int(DOC_NUM / 10))", "C \"  83012345\""},
      {"Str(MONTO * 1)", "C \"        -2.50\""},
  };
  check(cases);
}

// A number's line text (xbrun, reports) and Str() with one argument are one
// rule: stored widths, computed widths, half-way rounding, ".50" in N(3,2).
TEST_F(LibText, LineTextOfANumberIsStrOfIt) {
  // The values cover a stored width (N(3,2), N(11,0), N(14,2)) and width 0, the computed layout.
  // They also cover half-way decimals such as 2.675 and 1.005, a tiny negative that rounds to
  // zero, and numbers with more than ten integer digits.
  const Value values[] = {
      Value::number(0.5, 3, 2),    Value::number(2.675, 0, 2),         Value::number(1.005, 0, 2),
      Value::number(-0.004, 0, 2), Value::number(12345678901.5, 0, 1), Value::number(830123456, 11, 0),
      Value::number(-2.5, 14, 2),  Value::number(1e20, 0, 0),          Value::number(7, 0, 0),
  };
  for (const Value& v : values) {
    // Each value goes to STR with no width or decimals. The same text must come from numberToStr
    // of the value and from numberToStr of its number, width and decimals, and renderValue must
    // give it after an N and a tab.
    std::vector<Value> args{v};
    Value s = rt.callFunction("STR", args);
    ASSERT_TRUE(s.isText());
    EXPECT_EQ(numberToStr(v), s.asText()) << v.asNumber();
    EXPECT_EQ(renderValue(v), "N\t" + s.asText()) << v.asNumber();
    EXPECT_EQ(numberToStr(v.asNumber(), v.width(), v.decimals()), s.asText()) << v.asNumber();
  }
  // N(3,2) has no room for a leading zero: 0.50 needs four places, so it shows as .50.
  EXPECT_EQ(numberToStr(Value::number(0.5, 3, 2)), ".50");
  // -0.004 rounds to 0.00 at two decimals, and the sign goes with it. In the computed layout, ten
  // integer places, the point and two decimals make thirteen.
  EXPECT_EQ(numberToStr(Value::number(-0.004, 0, 2)), "         0.00") << "no negative zero";
}

// Out-of-range positions never raise. Start 0 counts as 1, a negative start counts back from the
// end ('hello' from -3 is 'llo'), and a start past the end or a negative length gives empty text.
// At() of an empty needle is 0. Stuff() past the end appends, and a deletion length past the end
// removes everything after the start.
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

// Upper and Lower change the accented letters in the high byte range, such as 241 and 209, but
// leave 223 and 247 alone. Trim removes only trailing blanks, and RTrim keeps a tab. PadC puts the
// odd blank on the right, and both PadR and PadL cut longer text keeping its start. Oversized
// widths raise code 3. Chr() takes its argument modulo 256, so 256 + 66 gives B.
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
      {"Str(1.5, 4, 9)", "C \"****\""},
      {"Chr(65) + Chr(256 + 66) + Chr(0)", "C \"AB\\x00\""},
      {"Asc('A')", "N 65"},
      {"Asc(Chr(241))", "N 241"},
      {"Asc('')", "N 0"},
  };
  check(cases);
}

// The classic number layout: Val() takes its width and decimals from the
// text, % Mod() and / show SET DECIMALS decimals, a number that does not fit
// its width is asterisks, and one of more than 10 digits takes its own width.
TEST_F(LibText, ClassicNumberLayout) {
  // Val() takes its layout from the text: '12.50' keeps five places and two decimals, and '12A12'
  // stops reading at the letter but keeps five places. A one-digit or empty text still shows three
  // places. Once 1 is added to Val('1.5') the result is computed and takes ten integer places.
  // 7.125 % 2 is 1.125, shown as 1.13 under two decimals, and Mod(-1, 3) is 2.
  static const Case cases[] = {
      {"Str(Val('12.50'))", "C \"12.50\""},
      {"Str(Val('7'))", "C \"  7\""},
      {"Str(Val('  123'))", "C \"  123\""},
      {"Str(Val('12A12'))", "C \"   12\""},
      {"Str(Val('-1.5'))", "C \"-1.5\""},
      {"Str(Val(''))", "C \"  0\""},
      {"Str(Val('12345678901234'))", "C \"12345678901234\""},
      {"Str(Val('1.5') + 1)", "C \"         2.5\""},
      {"Str(7 % 3)", "C \"         1.00\""},
      {"Str(7.125 % 2)", "C \"         1.13\""},
      {"Str(Mod(7, 3))", "C \"         1.00\""},
      {"Str(Mod(-1, 3))", "C \"         2.00\""},
      {"Str(10 / 4)", "C \"         2.50\""},
      {"Str(5, 2, 1)", "C \"**\""},
      {"Str(-5, 3, 1)", "C \"***\""},
      {"Str(5, 3, 1)", "C \"5.0\""},
      {"Str(0.5, 2, 1)", "C \".5\""},
      {"Str(123.456, 5, 1)", "C \"123.5\""},
      {"Str(123.456, 4, 2)", "C \"****\""},
      {"StrZero(5, 2, 1)", "C \"**\""},
      {"Str(12345678901)", "C \"12345678901\""},
      {"Str(-12345678901)", "C \"-12345678901\""},
      {"Str(12345678901.25)", "C \"12345678901.25\""},
      {"Str(99999999999 + 1)", "C \"100000000000\""},
      {"Str(1234567890)", "C \"1234567890\""},
  };
  check(cases);
  // Raising SET DECIMALS to 4 shows four decimals in the results of %, Mod() and /.
  run("Set(_SET_DECIMALS, 4)");
  EXPECT_EQ(run("Str(7 % 3)"), "C \"         1.0000\"");
  EXPECT_EQ(run("Str(Mod(7, 3))"), "C \"         1.0000\"");
  EXPECT_EQ(run("Str(1 / 4)"), "C \"         0.2500\"");
}

// Only the first character is tested, so IsDigit('7a') is .T. and IsAlpha(' a') is .F. A value
// that is not text gives .F. rather than an error. Accented letters in the high byte range count
// as letters and carry case.
TEST_F(LibText, ClassicCharacterTests) {
  static const Case cases[] = {
      {"IsDigit('7a')", "L .T."},
      {"IsDigit('a7')", "L .F."},
      {"IsDigit('')", "L .F."},
      {"IsDigit(7)", "L .F."},
      {"IsAlpha('abc')", "L .T."},
      {"IsAlpha('\xD1"
       "and\xFA')",
       "L .T."},
      {"IsAlpha('1a')", "L .F."},
      {"IsAlpha(' a')", "L .F."},
      {"IsUpper('Abc')", "L .T."},
      {"IsUpper('abc')", "L .F."},
      {"IsUpper('\xC1')", "L .T."},
      {"IsUpper('1')", "L .F."},
      {"IsLower('\xE1rbol')", "L .T."},
      {"IsLower('Arbol')", "L .F."},
      {"IsLower(NIL)", "L .F."},
  };
  check(cases);
}

TEST_F(LibText, DescendBinaryAndSoundex) {
  // Descend of text maps each byte b to (256 - b) mod 256. 'A', 65, becomes 191 (0xBF), 0 stays 0
  // and 255 becomes 1, so applying it twice restores the text and the order of two texts is
  // reversed. Numbers are negated, logicals inverted and dates turned into numbers that sort
  // backwards. I2Bin writes the low byte first, so 258 = 0x0102 gives 02 01, and Bin2W reads the
  // bytes of -2 unsigned as 65534.
  static const Case cases[] = {
      {"Descend('AB')", "C \"\\xBF\\xBE\""},
      {"Descend(Chr(0) + Chr(255))", "C \"\\x00\\x01\""},
      {"Descend('')", "C \"\""},
      {"Descend('B') < Descend('A')", "L .T."},
      {"Descend(Descend('Zo\xEB'))", "C \"Zo\\xEB\""},
      {"Descend(5)", "N -5"},
      {"Descend(.T.)", "L .F."},
      {"Descend(SToD('20000101'))", "N 2780263"},
      {"Descend(SToD('20000102')) < Descend(SToD('20000101'))", "L .T."},
      {"Descend(NIL)", "NIL"},
      {"Bin2I(I2Bin(-2))", "N -2"},
      {"Bin2W(I2Bin(-2))", "N 65534"},
      {"Bin2L(L2Bin(-100000))", "N -100000"},
      {"Bin2L(Chr(0) + Chr(1))", "N 256"},
      {"Bin2I('')", "N 0"},
      {"I2Bin(258)", "C \"\\x02\\x01\""},
      {"Len(L2Bin(1))", "N 4"},
      {"Bin2I(5)", "E 1"},
      {"Soundex('Robert')", "C \"R163\""},
      {"Soundex('Rupert')", "C \"R163\""},
      {"Soundex('Tymczak')", "C \"T522\""},
      {"Soundex('Ashcraft')", "C \"A261\""},
      {"Soundex('Pfister')", "C \"P236\""},
      {"Soundex('a')", "C \"A000\""},
      {"Soundex('123')", "C \"\""},
  };
  check(cases);
}

// Memo texts laid out in lines as reports print them: word wrap after the
// last blank that fits, hard returns (CR LF) end a line, soft returns (141
// 10) are dropped, tabs expand to the tab stops.
TEST_F(LibText, MemoLinesAndReturns) {
  // cMemo is 44 bytes: 19 of text, the CR LF, then 23 more with a tab after 'over'.
  rt.declarePrivate("cMemo", Value::text("The quick brown fox\r\njumps over\tthe lazy dog"));
  // In cSoft, byte 141 with LF is a soft return. Dropping it joins 'one two ' and 'three' into one
  // line, so there are two lines in all.
  rt.declarePrivate("cSoft", Value::text("one two \x8D\nthree\r\nfour"));
  static const Case cases[] = {
      {"MLCount(cMemo, 10)", "N 5"},
      {"MemoLine(cMemo, 10, 1)", "C \"The quick \""},
      {"MemoLine(cMemo, 10, 2)", "C \"brown fox \""},
      {"MemoLine(cMemo, 10, 3)", "C \"jumps over\""},
      {"MemoLine(cMemo, 10, 4)", "C \"the lazy  \""},
      {"MemoLine(cMemo, 10, 5)", "C \"dog       \""},
      {"MemoLine(cMemo, 10, 6)", "C \"\""},
      {"MemoLine(cMemo, 10, 0)", "C \"\""},
      // Without word wrap a line is cut at the width and goes on after the
      // next hard return.
      {"MLCount(cMemo, 10, 4, .F.)", "N 2"},
      {"MemoLine(cMemo, 10, 1, 4, .F.)", "C \"The quick \""},
      {"MemoLine(cMemo, 10, 2, 4, .F.)", "C \"jumps over\""},
      {"MemoLine('abcdefghijklmno', 10, 2)", "C \"klmno     \""},
      {"MemoLine('a' + Chr(9) + 'b', 10)", "C \"a   b     \""},
      {"MemoLine('a' + Chr(9) + 'b', 10, 1, 2)", "C \"a b       \""},
      {"MLCount(cSoft, 20)", "N 2"},
      {"MemoLine(cSoft, 20, 1)", "C \"one two three       \""},
      {"Len(MemoLine('x'))", "N 79"},
      {"Len(MemoLine('x', 2))", "N 4"},
      {"MLCount('')", "N 0"},
      {"MLCount('abc' + Chr(13) + Chr(10))", "N 1"},
      {"MLCount(Chr(13) + Chr(10) + Chr(13) + Chr(10))", "N 2"},
      // MLPos: where each of those lines starts in the text.
      {"MLPos(cMemo, 10, 1)", "N 1"},
      {"MLPos(cMemo, 10, 2)", "N 11"},
      {"MLPos(cMemo, 10, 3)", "N 22"},
      {"MLPos(cMemo, 10, 5)", "N 42"},
      {"SubStr(cMemo, MLPos(cMemo, 10, 4), 3)", "C \"the\""},
      {"MLPos(cMemo, 10, 6)", "N 45"},
      {"MLPos(cMemo, 10, 0)", "N 1"},
      {"MLPos(cMemo, 10, 2, 4, .F.)", "N 22"},
      {"MLPos(5, 10, 1)", "E 1"},
      {"MemoLine(5)", "E 1"},
      {"HardCR(cSoft)", "C \"one two \\x0D\\x0Athree\\x0D\\x0Afour\""},
      {"MemoTran(cSoft)", "C \"one two  three;four\""},
      {"MemoTran(cSoft, '<>', '')", "C \"one two three<four\""},
      {"MemoTran(NIL)", "E 1"},
  };
  check(cases);
}

}  // namespace
}  // namespace xb::testing
