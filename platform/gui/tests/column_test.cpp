/*
 * Tests picture formatting and parsing of grid values. builtinFormat renders values under
 * xBase-style pictures, formatValue passes through an installed formatter when one is set, and
 * parseTyped reads typed text back into the type of a template value.
 */
#include <gtest/gtest.h>

#include "gui/column.h"

namespace kit {
namespace {

struct FormatCase {
  GridValue value;
  const char* picture;
  const char* shown;
};

TEST(GridPicture, FormatsValuesUnderPictures) {
  // Traced cases: "@)" wraps negatives in parentheses, 1234567 overflows the five places of
  // "9,999" and shows as stars, "@E" swaps the comma and the point, "@Z" blanks a zero, and 12.346
  // is rounded to two places as " 12.35"; a nil value shows as empty text.
  const FormatCase cases[] = {
      {1500.0, "@) 9,999,999,999,999", "            1,500"},
      {-2000.0, "@) 9,999,999,999,999", "           (2,000)"},
      {0.0, "@) 9,999,999,999,999", "                0"},
      {1234567.0, "9,999", "*****"},
      {1234.5, "@E 9,999.99", "1.234,50"},
      {-5.0, "999", " -5"},
      {0.0, "@Z 999", "   "},
      {12.346, "999.99", " 12.35"},
      {std::string("abc"), "@!", "ABC"},
      {std::string("12345678"), "@R 99-999-999", "12-345-678"},
      {GridDate{2451545}, "", "01-01-2000"},
      {GridDate{}, "", "  -  -    "},
      {true, "", "T"},
      {GridValue{}, "999", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(builtinFormat(c.value, c.picture), c.shown) << "picture " << c.picture;
}

TEST(GridPicture, InstalledFormatterReplacesTheBuiltIn) {
  // The installed formatter replaces the built-in one for every value until it is reset.
  setPictureFormatter([](const GridValue&, const std::string& pic) { return "<" + pic + ">"; });
  EXPECT_EQ(formatValue(1.0, "99"), "<99>");
  // An empty function restores the built-in picture, so 1 under "99" shows as " 1".
  setPictureFormatter({});
  EXPECT_EQ(formatValue(1.0, "99"), " 1");
}

struct ParseCase {
  const char* typed;
  GridValue like;
  const char* picture;
  bool ok;
  GridValue value;
};

TEST(GridPicture, ReadsTypedTextBackAsTheCellsType) {
  // like only supplies the target type; empty text reads as zero, "s" is a true logical, and an
  // impossible date such as 31 February fails.
  const ParseCase cases[] = {
      {"1,499", 0.0, "@) 9,999", true, 1499.0},
      {"(1,500)", 0.0, "@) 9,999", true, -1500.0},
      {"-1500", 0.0, "", true, -1500.0},
      {"", 5.0, "", true, 0.0},
      {"1.234,5", 0.0, "@E 9,999.99", true, 1234.5},
      {"12a", 0.0, "", false, {}},
      {"29-02-2020", GridDate{}, "", true, GridDate{2458909}},
      {"31-02-2020", GridDate{}, "", false, {}},
      {"s", false, "", true, true},
      {"x", false, "", false, {}},
      {"abc", std::string(), "@!", true, std::string("ABC")},
      // A picture without decimals takes whole numbers only.
      {"1.000", 0.0, "@) 9,999,999", false, {}},
      {"1.250.000", 0.0, "@) 9,999,999", false, {}},
      {"1.000", 0.0, "9,999.99", true, 1.0},
  };
  for (const auto& c : cases) {
    GridValue out;
    // out is compared only when parsing succeeds; on failure its content is not checked.
    EXPECT_EQ(parseTyped(c.typed, c.like, c.picture, out), c.ok) << c.typed;
    if (c.ok) {
      EXPECT_TRUE(out == c.value) << c.typed;
    }
  }
}

}  // namespace
}  // namespace kit
