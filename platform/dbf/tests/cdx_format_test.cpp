// Key encoding: byte order of encoded keys is the order of the values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dbf/cdx.h"

namespace {

TEST(CdxKeys, NumericKeysSortLikeTheirValues) {
  const double values[] = {-std::numeric_limits<double>::infinity(),
                           -1e300,
                           -99999999999.99,
                           -1000,
                           -2.675,
                           -1,
                           -0.5,
                           -0.01,
                           -1e-300,
                           0,
                           1e-300,
                           0.01,
                           0.115,
                           0.5,
                           1,
                           1.005,
                           100,
                           2451545,
                           99999999999.99,
                           1e300};
  // The values are in ascending order, so each one must encode to 8 bytes, decode back exactly,
  // and compare greater as a byte string than its predecessor.
  for (size_t i = 0; i < std::size(values); ++i) {
    std::string k = dbf::encodeNumericKey(values[i]);
    ASSERT_EQ(k.size(), 8u);
    EXPECT_EQ(dbf::decodeNumericKey(k), values[i]);
    if (i > 0) {
      // The value is streamed so that the failing case can be identified.
      EXPECT_LT(dbf::encodeNumericKey(values[i - 1]), k) << values[i];
    }
  }
  // Negative zero is the same key as zero; zero is 0x80 then zeros.
  EXPECT_EQ(dbf::encodeNumericKey(-0.0), dbf::encodeNumericKey(0.0));
  // The explicit length 8 keeps the embedded zero bytes, which would otherwise end the literal at
  // the first NUL.
  EXPECT_EQ(dbf::encodeNumericKey(0.0), std::string("\x80\0\0\0\0\0\0\0", 8));
  EXPECT_EQ(dbf::encodeNumericKey(100.0), std::string("\xC0\x59\0\0\0\0\0\0", 8));
  EXPECT_EQ(dbf::encodeNumericKey(-0.5), std::string("\x40\x1F\xFF\xFF\xFF\xFF\xFF\xFF", 8));
}

TEST(CdxKeys, DatesAreJulianDaysAndTheEmptyDateSortsFirst) {
  std::string empty = dbf::encodeDateKey(0);
  std::string d2000 = dbf::encodeDateKey(2451604);  // 2000-02-29
  // The empty date encodes exactly like numeric zero and so sorts before any real date.
  EXPECT_EQ(empty, dbf::encodeNumericKey(0));
  EXPECT_EQ(d2000, std::string("\xC1\x42\xB4\x4A\0\0\0\0", 8));
  EXPECT_LT(empty, dbf::encodeDateKey(2415079));  // 1900-02-28
  EXPECT_LT(dbf::encodeDateKey(2415079), d2000);
  EXPECT_EQ(dbf::decodeDateKey(d2000), 2451604);
  EXPECT_EQ(dbf::decodeDateKey(empty), 0);
}

TEST(CdxKeys, CharacterAndLogicalKeys) {
  // Character keys are cut or right-padded with spaces to the given length; an empty text becomes
  // all spaces.
  EXPECT_EQ(dbf::encodeCharKey("AB", 5), "AB   ");
  EXPECT_EQ(dbf::encodeCharKey("ABCDEFG", 5), "ABCDE");
  EXPECT_EQ(dbf::encodeCharKey("", 3), "   ");
  EXPECT_EQ(dbf::encodeLogicalKey(true), "T");
  EXPECT_EQ(dbf::encodeLogicalKey(false), "F");
  // F sorts before T, so false orders first.
  EXPECT_LT(dbf::encodeLogicalKey(false), dbf::encodeLogicalKey(true));
}

}  // namespace
