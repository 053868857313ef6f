/*
 * Converts dates between Julian day numbers and text. All calendar arithmetic is delegated to the
 * table engine. Display and parsing follow a date format setting whose runs of d, m and y mark the
 * fields, with century and epoch deciding how years are written and read. The compact eight-digit
 * stamp form is read through a per-thread one-entry cache. Day-of-week numbering and month and day
 * names are built on the same Julian numbers.
 */
#include "xb/lib_date.h"

#include "dbf/value.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace xb::date {

// The calendar itself is the table engine's (dbf/value.h), so a date
// means one day everywhere in the program.
bool isLeap(int year) { return dbf::isLeapYear(year); }

int daysInMonth(int year, int month) { return dbf::daysInMonth(year, month); }

// A date is valid exactly when the engine gives it a nonzero Julian number, so zero doubles as the
// empty date throughout this file.
bool valid(int year, int month, int day) { return dbf::julianFromYmd(year, month, day) != 0; }

std::int32_t toJulian(int year, int month, int day) { return dbf::julianFromYmd(year, month, day); }

Ymd fromJulian(std::int32_t jd) {
  Ymd r;
  dbf::ymdFromJulian(jd, &r.year, &r.month, &r.day);
  return r;
}

// Lowercases the format and turns each run of y of any length into four or two y's by the century
// setting. For example, "DD/MM/YY" with century on becomes "dd/mm/yyyy".
std::string effectiveFormat(const Settings& s) {
  std::string out;
  const std::string& f = s.format;
  for (size_t i = 0; i < f.size();) {
    if (std::tolower(static_cast<unsigned char>(f[i])) == 'y') {
      size_t j = i;
      while (j < f.size() && std::tolower(static_cast<unsigned char>(f[j])) == 'y') ++j;
      out += s.century ? "yyyy" : "yy";
      i = j;
    } else {
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(f[i])));
      ++i;
    }
  }
  return out;
}

namespace {

// Writes the number's last `width` digits, zero-padded.
std::string digitsOf(int value, size_t width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", static_cast<int>(width), value);
  std::string s(buf);
  // For example, 2011 at width 2 prints as "2011", and its last two characters give "11".
  return s.size() > width ? s.substr(s.size() - width) : s;
}

}  // namespace

std::string toText(std::int32_t julian, const Settings& s) {
  std::string f = effectiveFormat(s);
  Ymd d = fromJulian(julian);
  std::string out;
  for (size_t i = 0; i < f.size();) {
    char c = f[i];
    if (c != 'd' && c != 'm' && c != 'y') {
      out += c;
      ++i;
      continue;
    }
    size_t j = i;
    while (j < f.size() && f[j] == c) ++j;
    size_t len = j - i;
    // An empty or negative date keeps the layout with blanks, so "dd/mm/yy" gives "  /  /  ".
    if (julian <= 0)
      out.append(len, ' ');
    else
      out += digitsOf(c == 'd' ? d.day : c == 'm' ? d.month : d.year, len);
    i = j;
  }
  return out;
}

// Field order is taken from the first letter of each d, m or y run. The digit groups in the text
// are split at any non-digit, and groups beyond the third are ignored. A format without exactly
// three fields, or fewer than three groups, gives 0.
std::int32_t fromText(std::string_view text, const Settings& s) {
  std::string f = effectiveFormat(s);
  std::vector<char> order;
  for (size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    if ((c == 'd' || c == 'm' || c == 'y') && (i == 0 || f[i - 1] != c)) order.push_back(c);
  }
  std::vector<std::string> groups;
  std::string cur;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      cur += c;
    } else if (!cur.empty()) {
      groups.push_back(cur);
      cur.clear();
    }
  }
  if (!cur.empty()) groups.push_back(cur);
  if (groups.size() < order.size() || order.size() != 3) return 0;

  int day = 0, month = 0, year = 0;
  size_t yearDigits = 0;
  for (size_t k = 0; k < order.size(); ++k) {
    // Rejecting groups longer than four digits also keeps stoi within range.
    if (groups[k].size() > 4) return 0;
    int v = std::stoi(groups[k]);
    if (order[k] == 'd')
      day = v;
    else if (order[k] == 'm')
      month = v;
    else {
      year = v;
      yearDigits = groups[k].size();
    }
  }
  // One- or two-digit years are windowed by the epoch. With epoch 1950, the base is 1900: "49"
  // becomes 1949, which is below 1950, so it moves to 2049, while "51" stays 1951.
  if (yearDigits <= 2) {
    int base = s.epoch / 100 * 100;
    year += base;
    if (year < s.epoch) year += 100;
  }
  // An impossible day or month, such as 31/02, comes back as 0.
  return toJulian(year, month, day);
}

std::string toStamp(std::int32_t julian) { return dbf::dtos(julian); }

std::int32_t fromStamp(std::string_view text) {
  // Texts shorter than eight bytes give the empty date without touching the cache.
  if (text.size() < 8) return 0;
  // A program reads the same few stamps over and over (the dates of one
  // period), so each thread keeps the last one read. Only the first eight
  // bytes count; the start state holds eight NUL bytes, which are no date.
  std::uint64_t key;
  std::memcpy(&key, text.data(), sizeof key);
  thread_local std::uint64_t lastKey = 0;
  thread_local std::int32_t lastDay = 0;
  if (key != lastKey) {
    lastDay = dbf::julianFromDtos(text);
    lastKey = key;
  }
  return lastDay;
}

int dayOfWeek(std::int32_t julian) {
  // The result runs from 1 (Sunday) to 7, and 0 marks an empty date.
  if (julian <= 0) return 0;
  // Julian day 0 was a Monday; 1 is Sunday here.
  return static_cast<int>((julian + 1) % 7) + 1;
}

std::string monthName(int month) {
  static const char* const kNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
  // A month outside 1..12, including that of an empty date, gives an empty name.
  return month >= 1 && month <= 12 ? kNames[month - 1] : "";
}

std::string dayName(int dow) {
  static const char* const kNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  return dow >= 1 && dow <= 7 ? kNames[dow - 1] : "";
}

}  // namespace xb::date
