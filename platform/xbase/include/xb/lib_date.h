// Calendar arithmetic and date texts of the runtime library.
//
// A date is its Julian day number on the proleptic Gregorian calendar
// (2000-01-01 is 2451545), the same numbering as value.h; 0 is the empty date.
// Date texts follow the settings: a format of 'd', 'm' and 'y' letters with
// literal separators ("dd-mm-yyyy"), the century switch (off shows two-digit
// years whatever the format says) and the epoch, the first year that a
// two-digit year can stand for (1950: 50-99 are 1950-1999, 00-49 2000-2049).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace xb::date {

struct Ymd {
  int year = 0;
  int month = 0;
  int day = 0;
};

struct Settings {
  std::string format = "dd-mm-yyyy";
  bool century = true;
  int epoch = 1950;
};

bool isLeap(int year);
int daysInMonth(int year, int month);
bool valid(int year, int month, int day);

// 0 for an invalid date.
std::int32_t toJulian(int year, int month, int day);
// {0,0,0} for the empty date.
Ymd fromJulian(std::int32_t julian);

// The format with its year run made 4 or 2 letters long by the century switch.
std::string effectiveFormat(const Settings& s);

// DToC: the empty date gives the format with blanks for its letters.
std::string toText(std::int32_t julian, const Settings& s);
// CToD: digits are taken in the order of the format's day, month and year
// runs, split by any non-digit; a blank, partial or impossible date is empty.
std::int32_t fromText(std::string_view text, const Settings& s);

// DToS "yyyymmdd" (eight blanks for the empty date) and SToD (empty for
// anything that is not a valid yyyymmdd).
std::string toStamp(std::int32_t julian);
std::int32_t fromStamp(std::string_view text);

// 1 Sunday .. 7 Saturday, 0 for the empty date.
int dayOfWeek(std::int32_t julian);
// English names; "" for 0 or out of range.
std::string monthName(int month);
std::string dayName(int dow);

}  // namespace xb::date
