#include "xb/lib_date.h"

#include <gtest/gtest.h>

namespace xb::date {
namespace {

TEST(LibDateCalendar, JulianDaysRoundTripAndAreConsecutive) {
  EXPECT_EQ(toJulian(2000, 1, 1), 2451545);
  EXPECT_EQ(toJulian(1582, 10, 15), 2299161);
  EXPECT_EQ(toJulian(1, 1, 1), 1721426);
  EXPECT_EQ(toJulian(1900, 2, 29), 0);
  EXPECT_EQ(toJulian(2000, 2, 29), 2451604);
  EXPECT_EQ(toJulian(2010, 13, 1), 0);
  std::int32_t prev = toJulian(1899, 12, 31);
  for (int y = 1900; y <= 2100; ++y) {
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= daysInMonth(y, m); ++d) {
        std::int32_t j = toJulian(y, m, d);
        ASSERT_EQ(j, prev + 1) << y << "-" << m << "-" << d;
        Ymd back = fromJulian(j);
        ASSERT_TRUE(back.year == y && back.month == m && back.day == d) << j;
        prev = j;
      }
    }
  }
  Ymd empty = fromJulian(0);
  EXPECT_EQ(empty.year, 0);
}

TEST(LibDateCalendar, WeekdaysAndNames) {
  EXPECT_EQ(dayOfWeek(toJulian(2000, 1, 1)), 7);   // Saturday
  EXPECT_EQ(dayOfWeek(toJulian(1950, 1, 1)), 1);   // Sunday
  EXPECT_EQ(dayOfWeek(toJulian(2011, 3, 14)), 2);  // Monday
  EXPECT_EQ(dayOfWeek(0), 0);
  EXPECT_EQ(dayName(7), "Saturday");
  EXPECT_EQ(dayName(0), "");
  EXPECT_EQ(monthName(2), "February");
  EXPECT_EQ(monthName(13), "");
}

TEST(LibDateText, ToTextFollowsFormatAndCentury) {
  Settings s;  // dd-mm-yyyy, century on, epoch 1950
  const std::int32_t leap = toJulian(2000, 2, 29);
  EXPECT_EQ(toText(leap, s), "29-02-2000");
  EXPECT_EQ(toText(0, s), "  -  -    ");
  Settings twoDigits = s;
  twoDigits.century = false;
  EXPECT_EQ(toText(leap, twoDigits), "29-02-00");
  EXPECT_EQ(toText(0, twoDigits), "  -  -  ");
  Settings american{"mm/dd/yy", true, 1950};
  EXPECT_EQ(effectiveFormat(american), "mm/dd/yyyy");
  EXPECT_EQ(toText(leap, american), "02/29/2000");
}

TEST(LibDateText, FromTextReadsInFormatOrderWithEpoch) {
  Settings s;
  struct Case {
    const char* text;
    int y, m, d;  // 0 = empty date
  } cases[] = {
      {"29-02-2000", 2000, 2, 29}, {"29-02-1999", 0, 0, 0}, {"01-01-49", 2049, 1, 1}, {"01-01-50", 1950, 1, 1},
      {"31-12-99", 1999, 12, 31},  {"", 0, 0, 0},           {"  -  -    ", 0, 0, 0},  {"1-2-2003", 2003, 2, 1},
      {"1/2/2003", 2003, 2, 1},    {"15-08", 0, 0, 0},      {"32-01-2000", 0, 0, 0},  {"15-08-1975 10:00", 1975, 8, 15},
  };
  for (const auto& c : cases) {
    std::int32_t expected = c.y ? toJulian(c.y, c.m, c.d) : 0;
    EXPECT_EQ(fromText(c.text, s), expected) << c.text;
  }
  Settings late = s;
  late.epoch = 1980;
  EXPECT_EQ(fromText("01-01-79", late), toJulian(2079, 1, 1));
  EXPECT_EQ(fromText("01-01-80", late), toJulian(1980, 1, 1));
  Settings american{"mm/dd/yyyy", true, 1950};
  EXPECT_EQ(fromText("02/29/2000", american), toJulian(2000, 2, 29));
}

TEST(LibDateStamp, DtosAndStod) {
  EXPECT_EQ(toStamp(toJulian(2000, 12, 31)), "20001231");
  EXPECT_EQ(toStamp(toJulian(1900, 3, 1)), "19000301");
  EXPECT_EQ(toStamp(0), "        ");
  EXPECT_EQ(fromStamp("20001231"), toJulian(2000, 12, 31));
  EXPECT_EQ(fromStamp("20000230"), 0);
  EXPECT_EQ(fromStamp(""), 0);
  EXPECT_EQ(fromStamp("        "), 0);
  EXPECT_EQ(fromStamp("2000123"), 0);
}

// Each stamp read right after another one, equal or not in its first eight
// bytes, as a loop over records reads them.
TEST(LibDateStamp, EveryStampReadsTheSameWhateverCameBefore) {
  const std::string nuls(8, '\0');
  struct Case {
    std::string_view text;
    std::int32_t julian;
  } const cases[] = {
      {"20000101", toJulian(2000, 1, 1)},
      {"20000101", toJulian(2000, 1, 1)},
      {"2000010", 0},  // too short, though the same so far
      {"20000101", toJulian(2000, 1, 1)},
      {"20000101 tail", toJulian(2000, 1, 1)},  // the first eight bytes count
      {"20000102", toJulian(2000, 1, 2)},
      {"20000230", 0},
      {"20000230", 0},
      {nuls, 0},
      {"20000101", toJulian(2000, 1, 1)},
      {nuls, 0},
      {"", 0},
      {"19991231", toJulian(1999, 12, 31)},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(fromStamp(cases[i].text), cases[i].julian) << "case " << i;
}

}  // namespace
}  // namespace xb::date
