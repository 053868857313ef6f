#include "xb/lib_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace xb::fmt {
namespace {

TEST(LibFormatRound, HalvesAwayFromZeroOnTheDecimalText) {
  struct Case {
    double x;
    int dec;
    double expected;
  } cases[] = {
      {2.675, 2, 2.68},  // binary 2.67499999...
      {1.005, 2, 1.01},  // binary 1.00499999...
      {-2.675, 2, -2.68},
      {0.125, 2, 0.13},
      {0.115, 2, 0.12},
      {2.5, 0, 3},
      {-2.5, 0, -3},
      {0.5, 0, 1},
      {0.4999999999, 0, 0},  // really below the half
      {7.4999999999, 0, 7},
      {1.15 * 100, 0, 115},  // 114.99999999999999 through arithmetic
      {0.285 * 100, 0, 29},  // 28.499999999999996
      {1500, -3, 2000},
      {-1500, -3, -2000},
      {1499, -3, 1000},
      {499.99, -3, 0},
      {123456789.5, -3, 123457000},
      {2499.9999999999995, -3, 3000},
      {999.5, 0, 1000},  // carry into a new digit
      {0.0, 2, 0},
      {1e-20, 2, 0},
      {-0.004, 2, 0},
      {12345678.125, 2, 12345678.13},
      {99999999999.995, 2, 100000000000.0},
      {1.25, 1000000000, 1.25},
      {1.25e300, -1000000000, 0},
      {1.5e300, -300, 2e300},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(roundHalfAway(c.x, c.dec), c.expected) << c.x << " dec " << c.dec;
  }
  EXPECT_FALSE(std::signbit(roundHalfAway(-0.004, 2))) << "no negative zero";
}

TEST(LibFormatStr, WidthDecimalsAndOverflow) {
  struct Case {
    double x;
    int width;
    int dec;
    const char* expected;
  } cases[] = {
      {123.456, 10, 2, "    123.46"},
      {-2.675, 8, 2, "   -2.68"},
      {5, 11, 0, "          5"},
      {12345, 3, 0, "***"},
      {-123, 3, 0, "***"},  // the sign needs a position too
      {0.5, 3, 2, ".50"},   // the leading zero gives way
      {-0.5, 4, 2, "-.50"},
      {-0.4, 5, 0, "    0"},  // rounds to zero: no sign
      {3.7, 5, 0, "    4"},
      {1e15, 16, 0, "1000000000000000"},
      {99999999999.99, 14, 2, "99999999999.99"},
      {1.5, 0, 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(strNumber(c.x, c.width, c.dec), c.expected) << c.x << "," << c.width << "," << c.dec;
  }
}

TEST(LibFormatStr, DefaultWidthOfComputedNumbers) {
  EXPECT_EQ(defaultWidth(5, 0), 10);
  EXPECT_EQ(defaultWidth(1.5, 2), 13);
  EXPECT_EQ(defaultWidth(12345678901.0, 0), 11);
  EXPECT_EQ(defaultWidth(-1234567890, 0), 11);
  EXPECT_EQ(defaultWidth(-123456789, 0), 10);
  // The sign and integer digits decide, with the decimals' room added;
  // numbers without an exact short form take the long way.
  struct Case {
    double x;
    int dec;
    int width;
  } const cases[] = {
      {0, 0, 10},
      {0, 2, 13},
      {0.5, 1, 12},
      {-0.5, 1, 12},
      {-12345678901.5, 1, 14},
      {123456789012.25, 2, 15},
      {1e15, 0, 16},
      {-1e16, 0, 18},
      {0.1 + 0.2, 2, 13},
      {1.0 / 3.0, 9, 20},
      {5, -1, 10},
      {99999999999, 12, 24},
  };
  for (const Case& c : cases) EXPECT_EQ(defaultWidth(c.x, c.dec), c.width) << c.x << "," << c.dec;
}

TEST(LibFormatStrZero, ZerosAndSign) {
  EXPECT_EQ(strZero(5, 9, 0), "000000005");
  EXPECT_EQ(strZero(-5, 4, 0), "-005");
  EXPECT_EQ(strZero(-50, 3, 0), "-50");
  EXPECT_EQ(strZero(12, 5, 1), "012.0");
  EXPECT_EQ(strZero(12345, 3, 0), "***");
  EXPECT_EQ(strZero(-5, 2, 0), "-5");
  EXPECT_EQ(strZero(-0.25, 6, 2), "-00.25");
  EXPECT_EQ(strZero(-0.25, 4, 2), "-.25");
  EXPECT_EQ(strZero(0, 4, 1), "00.0");
  EXPECT_EQ(strZero(7, 0, 0), "");
  EXPECT_EQ(strZero(1e300, 5, 0), "*****");
  // The declarant "last digit" key: SubStr(StrZero(DOC_NUM,9),9).
  EXPECT_EQ(strZero(830123456, 9, 0).substr(8), "6");
}

TEST(LibFormatVal, ReadsUntilTheFirstOtherCharacter) {
  struct Case {
    const char* text;
    double value;
    int dec;
  } cases[] = {
      {"12.34", 12.34, 2}, {"  -7abc", -7, 0}, {"", 0, 0},        {"1,5", 1, 0}, {".5", 0.5, 1},
      {"+3", 3, 0},        {"abc", 0, 0},      {"1.2.3", 1.2, 1}, {"-", 0, 0},   {"  00042  ", 42, 0},
  };
  for (const auto& c : cases) {
    int dec = -1;
    EXPECT_DOUBLE_EQ(valText(c.text, &dec), c.value) << c.text;
    EXPECT_EQ(dec, c.dec) << c.text;
  }
}

TEST(LibFormatTransform, NumberPictures) {
  struct Case {
    double x;
    int width;
    int dec;
    const char* picture;
    std::string expected;
  } cases[] = {
      {1234567, 0, 0, "999,999,999,999", "      1,234,567"},
      {0, 0, 0, "999,999,999,999", "              0"},
      {1234567, 0, 0, "###,###,###,###", "      1,234,567"},
      {7, 0, 0, "###,###", "      7"},
      {-1234, 0, 0, "999,999", " -1,234"},
      {-123, 0, 0, "999,999", "   -123"},
      {-123456, 0, 0, "999,999", "*******"},
      {12345678901.0, 11, 0, "@RE 99,999,999,999", "12.345.678.901"},
      {1234, 11, 0, "@RE 99,999,999,999", "         1.234"},
      {1234.5, 0, 1, "@E 9,999.99", "1.234,50"},
      {0, 0, 0, "@Z 999", "   "},
      {0.001, 0, 3, "@Z 999.99", "      "},
      {-1000, 0, 0, "@) 9,999,999,999,999", std::string(11, ' ') + "(1,000)"},
      {1000, 0, 0, "@) 9,999,999,999,999", std::string(12, ' ') + "1,000"},
      {-5, 0, 0, "@( 999", "( 5)"},
      {1234567, 0, 0, "999", "***"},
      {12.345, 0, 3, "99.99", "12.35"},
      {123.4, 0, 1, "99.99", "**.**"},
      {5, 0, 0, "@B 9999", "5   "},
      {1234.5, 0, 1, "", "      1234.5"},
      {5, 11, 0, "", "          5"},
      {-50, 0, 0, "@X 999", " 50 DB"},
      {50, 0, 0, "@C 999", " 50 CR"},
      {-0.001, 0, 3, "999.99", "  0.00"},
      {3, 0, 0, "@ 99", " 3"},
      {0.5, 0, 1, ".99", ".50"},
      {-5, 0, 0, "9", "*"},
      {1234.5, 0, 1, "@ 999,999,999,999.99", "          1,234.50"},
      {12.5, 0, 1, "@ 99.9", "12.5"},
      {125000, 0, 0, "@S4 999,999", "125,"},
      {42, 0, 0, "$$$$", "$$42"},
      {42, 0, 0, "****", "**42"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(transformNumber(c.x, c.width, c.dec, c.picture), c.expected) << c.x << " with \"" << c.picture << "\"";
  }
}

TEST(LibFormatTransform, TextLogicalAndDatePictures) {
  struct Case {
    const char* text;
    const char* picture;
    const char* expected;
  } cases[] = {
      {"abc", "@!", "ABC"},
      {"a\xF1o", "@!", "A\xD1O"},
      {"1234567890", "@R 999-999-9999", "123-456-7890"},
      {"12345", "@R ####-#", "1234-5"},
      {"ABCDE", "XX-XX", "AB-DE"},  // a literal stands in place without @R
      {"ab", "!!!!", "AB  "},
      {"ab", "!X", "Ab"},
      {"abcdef", "XX", "ab"},
      {"abcdef", "@S3", "abc"},
      {"abc", "", "abc"},
      {"abc", "@K", "abc"},
      {"ab", "@! NN", "AB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(transformText(c.text, c.picture), c.expected) << c.text << " with " << c.picture;
  }
  EXPECT_EQ(transformLogical(true, ""), "T");
  EXPECT_EQ(transformLogical(false, "Y"), "N");
  EXPECT_EQ(transformLogical(true, "@ Y"), "Y");
  EXPECT_EQ(transformDateText("25-12-2010", "@! 99-99-9999"), "25-12-2010");
  EXPECT_EQ(transformDateText("25-12-2010", "@D"), "25-12-2010");
}

TEST(LibFormatCase, Windows1252Letters) {
  const std::string lowerAll = "abcxyz\xE0\xE1\xE9\xED\xF1\xF3\xFA\xFC\xE7\x9A\x9C\x9E\xFF";
  const std::string upperAll = "ABCXYZ\xC0\xC1\xC9\xCD\xD1\xD3\xDA\xDC\xC7\x8A\x8C\x8E\x9F";
  EXPECT_EQ(upper(lowerAll), upperAll);
  EXPECT_EQ(lower(upperAll), lowerAll);
  // Signs and letters without a case partner stay as they are.
  const std::string fixed = "\xD7\xF7\xDF\xB5 1-9.,";
  EXPECT_EQ(upper(fixed), fixed);
  EXPECT_EQ(lower(fixed), fixed);
}

}  // namespace
}  // namespace xb::fmt
