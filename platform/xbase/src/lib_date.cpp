#include "xb/lib_date.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace xb::date {

bool isLeap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

bool valid(int year, int month, int day) {
  if (year < 1 || year > 9999) return false;
  return day >= 1 && day <= daysInMonth(year, month);
}

std::int32_t toJulian(int year, int month, int day) {
  if (!valid(year, month, day)) return 0;
  int a = (14 - month) / 12;
  int y = year + 4800 - a;
  int m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

Ymd fromJulian(std::int32_t jd) {
  if (jd <= 0) return {};
  std::int64_t a = jd + 32044;
  std::int64_t b = (4 * a + 3) / 146097;
  std::int64_t c = a - 146097 * b / 4;
  std::int64_t d = (4 * c + 3) / 1461;
  std::int64_t e = c - 1461 * d / 4;
  std::int64_t m = (5 * e + 2) / 153;
  Ymd r;
  r.day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  r.month = static_cast<int>(m + 3 - 12 * (m / 10));
  r.year = static_cast<int>(100 * b + d - 4800 + m / 10);
  return r;
}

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
    if (julian <= 0) out.append(len, ' ');
    else out += digitsOf(c == 'd' ? d.day : c == 'm' ? d.month : d.year, len);
    i = j;
  }
  return out;
}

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
    if (groups[k].size() > 4) return 0;
    int v = std::stoi(groups[k]);
    if (order[k] == 'd') day = v;
    else if (order[k] == 'm') month = v;
    else {
      year = v;
      yearDigits = groups[k].size();
    }
  }
  if (yearDigits <= 2) {
    int base = s.epoch / 100 * 100;
    year += base;
    if (year < s.epoch) year += 100;
  }
  return toJulian(year, month, day);
}

std::string toStamp(std::int32_t julian) {
  if (julian <= 0) return std::string(8, ' ');
  Ymd d = fromJulian(julian);
  return digitsOf(d.year, 4) + digitsOf(d.month, 2) + digitsOf(d.day, 2);
}

std::int32_t fromStamp(std::string_view text) {
  if (text.size() < 8) return 0;
  for (size_t i = 0; i < 8; ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return 0;
  auto num = [&](size_t from, size_t len) {
    int v = 0;
    for (size_t i = from; i < from + len; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  return toJulian(num(0, 4), num(4, 2), num(6, 2));
}

int dayOfWeek(std::int32_t julian) {
  if (julian <= 0) return 0;
  // Julian day 0 was a Monday; 1 is Sunday here.
  return static_cast<int>((julian + 1) % 7) + 1;
}

std::string monthName(int month) {
  static const char* const kNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
  return month >= 1 && month <= 12 ? kNames[month - 1] : "";
}

std::string dayName(int dow) {
  static const char* const kNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  return dow >= 1 && dow <= 7 ? kNames[dow - 1] : "";
}

}  // namespace xb::date
