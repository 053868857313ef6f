// Conversions between field texts and values, shared by the table, the
// runtime and the GUI kit: dates as Julian day numbers (0 = the empty date),
// numbers as the right-aligned text of a field's width and decimals. This is
// the one calendar of the program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dbf {

bool isLeapYear(int year);
// Days in a month of the proleptic Gregorian calendar; 0 outside 1..12.
int daysInMonth(int year, int month);
// Julian day number of a proleptic Gregorian date (2000-01-01 -> 2451545);
// 0, the empty date, for a date that does not exist or lies outside the
// years 1 to 9999.
int32_t julianFromYmd(int year, int month, int day);
// Inverse of julianFromYmd; a non-positive day gives 0/0/0.
void ymdFromJulian(int32_t jd, int* year, int* month, int* day);
// "YYYYMMDD" of a Julian day, eight blanks for the empty date (0).
std::string dtos(int32_t jd);
// The same written into out[0, 8), for callers that fill a record.
void dtosInto(int32_t jd, char* out);
// Julian day of a "YYYYMMDD" text; blanks or an impossible date give 0.
int32_t julianFromDtos(std::string_view text);

// The number as a field stores it: right-aligned in width characters with
// dec decimals, rounded half away from zero on its shortest decimal form (so
// 1.005 becomes "1.01"); a value that does not fit gives width asterisks.
std::string formatNumber(double value, int width, int dec);
// The same written into out[0, width), for callers that fill a record.
void formatNumberInto(double value, int width, int dec, char* out);
// The usual case of it, done without allocating: a value that is n / 10^dec
// exactly, n below 2^52. True when written (asterisks included); false,
// nothing written, for any other value.
bool formatExactNumber(double value, int width, int dec, char* out);
// The value of a stored numeric text; blanks (or anything unreadable) give 0.
double parseNumber(std::string_view text);

}  // namespace dbf
