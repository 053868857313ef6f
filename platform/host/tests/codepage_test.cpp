#include "host/codepage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace host {
namespace {

using namespace std::string_literals;

// Bytes 0x80..0xFF of each code page as the characters they stand for.
const std::u32string kHigh1252 =
    U"€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ\u00A0¡¢£¤¥¦§¨©ª«¬\u00AD®¯°±²³´µ¶·¸¹º»¼½¾¿"
    U"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞßàáâãäåæçèéêëìíîïðñòóôõö÷øùúûüýþÿ";
const std::u32string kHigh850 =
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜø£Ø×ƒáíóúñÑªº¿®¬½¼¡«»░▒▓│┤ÁÂÀ©╣║╗╝¢¥┐└┴┬├─┼ãÃ╚╔╩╦╠═╬¤"
    U"ðÐÊËÈıÍÎÏ┘┌█▄¦Ì▀ÓßÔÒõÕµþÞÚÛÙýÝ¯´\u00AD±‗¾¶§÷¸°¨·¹³²■\u00A0";
const std::string kHigh1252Utf8 =
    "€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ\u00A0¡¢£¤¥¦§¨©ª«¬\u00AD®¯°±²³´µ¶·¸¹º»¼½¾¿"
    "ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞßàáâãäåæçèéêëìíîïðñòóôõö÷øùúûüýþÿ";
const std::string kHigh850Utf8 =
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜø£Ø×ƒáíóúñÑªº¿®¬½¼¡«»░▒▓│┤ÁÂÀ©╣║╗╝¢¥┐└┴┬├─┼ãÃ╚╔╩╦╠═╬¤"
    "ðÐÊËÈıÍÎÏ┘┌█▄¦Ì▀ÓßÔÒõÕµþÞÚÛÙýÝ¯´\u00AD±‗¾¶§÷¸°¨·¹³²■\u00A0";

std::string allBytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

struct PageCase {
  CodePage cp;
  const std::u32string* high;
  const std::string* highUtf8;
};

class HostCodePageTable : public ::testing::TestWithParam<PageCase> {};

TEST_P(HostCodePageTable, EveryByteMapsBothWays) {
  const PageCase& pc = GetParam();
  ASSERT_EQ(pc.high->size(), 128u);
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    const char32_t expected = b < 128 ? static_cast<char32_t>(b) : (*pc.high)[b - 128];
    EXPECT_EQ(toUnicode(static_cast<unsigned char>(b), pc.cp), expected) << "byte " << b;
    EXPECT_EQ(fromUnicode(expected, pc.cp), b) << "byte " << b;
    seen.insert(expected);
  }
  EXPECT_EQ(seen.size(), 256u) << "two bytes share a character";
}

TEST_P(HostCodePageTable, WholeByteRangeThroughUtf8AndUtf16) {
  const PageCase& pc = GetParam();
  std::string ascii;
  for (int b = 0; b < 128; ++b) ascii += static_cast<char>(b);
  const std::string utf8 = toUtf8(allBytes(), pc.cp);
  EXPECT_EQ(utf8, ascii + *pc.highUtf8);
  EXPECT_EQ(fromUtf8(utf8, pc.cp), allBytes());

  const std::u16string utf16 = toUtf16(allBytes(), pc.cp);
  ASSERT_EQ(utf16.size(), 256u);
  EXPECT_EQ(utf16[0xA5], static_cast<char16_t>((*pc.high)[0x25]));
  EXPECT_EQ(fromUtf16(utf16, pc.cp), allBytes());
}

INSTANTIATE_TEST_SUITE_P(HostPages, HostCodePageTable,
                         ::testing::Values(PageCase{CodePage::Cp1252, &kHigh1252, &kHigh1252Utf8},
                                           PageCase{CodePage::Cp850, &kHigh850, &kHigh850Utf8}),
                         [](const auto& info) { return info.param.cp == CodePage::Cp850 ? "Cp850" : "Cp1252"; });

TEST(HostCodePage, UnmappableAndMalformedInputBecomesQuestionMark) {
  struct Case {
    std::string utf8;
    CodePage cp;
    std::string expected;
  } cases[] = {
      {"a─b", CodePage::Cp1252, "a?b"},  // box drawing: only in 850
      {"€", CodePage::Cp850, "?"},       // euro: only in 1252
      {"日本", CodePage::Cp1252, "??"},
      {"😀x", CodePage::Cp1252, "?x"},             // outside the BMP
      {"ab\xC3", CodePage::Cp1252, "ab?"},        // truncated sequence
      {"\xC3(", CodePage::Cp1252, "?("},          // bad continuation
      {"\xC0\xAF", CodePage::Cp1252, "??"},       // overlong '/'
      {"\xED\xA0\x80", CodePage::Cp1252, "???"},  // encoded surrogate
      {"ñ", CodePage::Cp850, "\xA4"},
  };
  for (const Case& c : cases) EXPECT_EQ(fromUtf8(c.utf8, c.cp), c.expected) << c.utf8;

  EXPECT_EQ(fromUtf16(u"a\xD800z", CodePage::Cp1252), "a?z");
  EXPECT_EQ(fromUtf16(u"\xD83D\xDE00", CodePage::Cp1252), "?");
  EXPECT_FALSE(isValidUtf8("\xC0\xAF"));
  EXPECT_FALSE(isValidUtf8("\xF1"));
  EXPECT_TRUE(isValidUtf8("AÑO 😀"));
}

TEST(HostCodePage, OemAnsiConversionKeepsSpanishLettersAndMarksTheRest) {
  // 850 bytes of "áéíóúñÑüÜ¿¡" and the same in 1252.
  const std::string oem = "\xA0\x82\xA1\xA2\xA3\xA4\xA5\x81\x9A\xA8\xAD";
  const std::string ansi = "\xE1\xE9\xED\xF3\xFA\xF1\xD1\xFC\xDC\xBF\xA1";
  EXPECT_EQ(oemToAnsi(oem), ansi);
  EXPECT_EQ(ansiToOem(ansi), oem);
  EXPECT_EQ(oemToAnsi("CAMPA\xA5"
                      "A 2011"),
            "CAMPA\xD1"
            "A 2011");
  EXPECT_EQ(oemToAnsi("\xC4\xB3\xDB"), "???");  // box drawing has no 1252 byte
  EXPECT_EQ(ansiToOem("\x80\x99"), "??");       // neither has € nor ™
}

TEST(HostCodePage, SourceLiteralsBecomeWindows1252) {
  EXPECT_EQ(cp1252("Atención"), "Atenci\xF3n");
  EXPECT_EQ(host::cp1252("Desea terminar su sesión ?"), "Desea terminar su sesi\xF3n ?");
  EXPECT_EQ(host::cp1252("AÑO €"), "A\xD1O \x80");
  EXPECT_EQ(toUtf8(cp1252("Jurídicas")), "Jurídicas");
}

TEST(HostCodePage, LetterCaseOfWindows1252) {
  struct Case {
    char lower, upper;
  } letters[] = {{'a', 'A'},       {'z', 'Z'},       {'\xE1', '\xC1'}, {'\xF1', '\xD1'},
                 {'\xFC', '\xDC'}, {'\xE7', '\xC7'}, {'\x9A', '\x8A'}, {'\x9C', '\x8C'},
                 {'\x9E', '\x8E'}, {'\xFF', '\x9F'}, {'\xFE', '\xDE'}};
  for (const Case& c : letters) {
    EXPECT_EQ(upper1252(c.lower), c.upper) << int(static_cast<unsigned char>(c.lower));
    EXPECT_EQ(lower1252(c.upper), c.lower) << int(static_cast<unsigned char>(c.upper));
  }
  // Not letters, or letters without a partner: unchanged both ways.
  for (char c : {'1', '@', '[', '\xF7', '\xD7', '\xDF', '\xAA', '\xB5'}) {
    EXPECT_EQ(upper1252(c), c);
    EXPECT_EQ(lower1252(c), c);
  }
  EXPECT_EQ(upper1252(cp1252("año güero")), cp1252("AÑO GÜERO"));
  EXPECT_TRUE(equalNoCase1252(cp1252("Código"), cp1252("CÓDIGO")));
  EXPECT_FALSE(equalNoCase1252(cp1252("Codigo"), cp1252("CÓDIGO")));
}

}  // namespace
}  // namespace host
