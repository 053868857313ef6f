#include "dbf/value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "dbf/short_bytes.h"

namespace dbf {

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

int32_t julianFromYmd(int y, int m, int d) {
  if (y < 1 || y > 9999 || d < 1 || d > daysInMonth(y, m)) return 0;
  int a = (14 - m) / 12;
  int yy = y + 4800 - a;
  int mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

void ymdFromJulian(int32_t jd, int* y, int* m, int* d) {
  if (jd <= 0) {
    *y = *m = *d = 0;
    return;
  }
  if (jd < 1000000000) {
    // Neri and Schneider's calendar arithmetic: 32-bit products and
    // divisions by constants only (every record write of a date comes
    // here). Days count from 1 March of a year 82 cycles of 400 years
    // back, which keeps them positive and in 32 bits up to this bound.
    constexpr uint32_t kCycles = 82;
    const uint32_t n = uint32_t(jd) - 2440588u + 719468u + 146097u * kCycles;
    const uint32_t n1 = 4 * n + 3;
    const uint32_t century = n1 / 146097;
    const uint32_t inCentury = n1 % 146097 / 4;
    const uint64_t p2 = uint64_t(2939745) * (4 * inCentury + 3);
    const uint32_t yearOfCentury = uint32_t(p2 >> 32);
    const uint32_t dayOfYear = uint32_t(p2) / 2939745 / 4;  // from 1 March
    const uint32_t n3 = 2141 * dayOfYear + 197913;
    const uint32_t january = dayOfYear >= 306;  // January or February: the next year
    *y = int(100 * century + yearOfCentury) - int(400 * kCycles) + int(january);
    *m = int(january ? (n3 >> 16) - 12 : n3 >> 16);
    *d = int((n3 & 0xFFFF) / 2141 + 1);
    return;
  }
  int64_t a = int64_t(jd) + 32044;
  int64_t b = (4 * a + 3) / 146097;
  int64_t c = a - 146097 * b / 4;
  int64_t dd = (4 * c + 3) / 1461;
  int64_t e = c - 1461 * dd / 4;
  int64_t mm = (5 * e + 2) / 153;
  *d = int(e - (153 * mm + 2) / 5 + 1);
  *m = int(mm + 3 - 12 * (mm / 10));
  *y = int(100 * b + dd - 4800 + mm / 10);
}

namespace {
// "00" to "99": two digits written at a time.
constexpr char kDigitPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";
}  // namespace

void dtosInto(int32_t jd, char* out) {
  int y, m, d;
  ymdFromJulian(jd, &y, &m, &d);
  if (jd <= 0 || y < 0 || y > 9999) {
    std::memset(out, ' ', 8);
    return;
  }
  std::memcpy(out, kDigitPairs + 2 * (y / 100), 2);
  std::memcpy(out + 2, kDigitPairs + 2 * (y % 100), 2);
  std::memcpy(out + 4, kDigitPairs + 2 * m, 2);
  std::memcpy(out + 6, kDigitPairs + 2 * d, 2);
}

std::string dtos(int32_t jd) {
  std::string s(8, ' ');
  dtosInto(jd, s.data());
  return s;
}

int32_t julianFromDtos(std::string_view t) {
  if (t.size() < 8) return 0;
  int v[8];
  for (int i = 0; i < 8; ++i) {
    if (t[i] < '0' || t[i] > '9') return 0;
    v[i] = t[i] - '0';
  }
  return julianFromYmd(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]);
}

namespace {

// Rounds the decimal digit string (no sign, no point; intLen digits before the
// point) to keep `dec` decimals, half away from zero. Returns the new digits
// and integer length.
void roundDigits(std::string& digits, int& intLen, int dec) {
  int keep = intLen + dec;
  if (keep < 0) {
    digits = "0";
    intLen = 1;
    return;
  }
  if (int(digits.size()) <= keep) {
    digits.append(size_t(keep - int(digits.size())), '0');
    return;
  }
  bool up = digits[size_t(keep)] >= '5';
  digits.resize(size_t(keep));
  if (up) {
    int i = keep - 1;
    for (; i >= 0; --i) {
      if (digits[size_t(i)] == '9') {
        digits[size_t(i)] = '0';
      } else {
        ++digits[size_t(i)];
        break;
      }
    }
    if (i < 0) {
      digits.insert(digits.begin(), '1');
      ++intLen;
    }
  }
}

}  // namespace

namespace {

// The digits of u / 10^dec with dec decimals, written back from end; the
// start of the text.
template <class U>
char* fixedDigitsBack(char* end, U u, int dec) {
  char* p = end;
  if (dec > 0) {
    int k = 0;
    for (; k + 2 <= dec; k += 2) {
      const U q = u / 100;
      p -= 2;
      std::memcpy(p, kDigitPairs + 2 * (u - 100 * q), 2);
      u = q;
    }
    if (k < dec) {
      const U q = u / 10;
      *--p = char('0' + (u - 10 * q));
      u = q;
    }
    *--p = '.';
  }
  // Four digits a step: the two pairs of a step do not wait on each other.
  while (u >= 10000) {
    const U q = u / 10000;
    const uint32_t four = uint32_t(u - 10000 * q);
    const uint32_t high = four / 100;
    p -= 4;
    std::memcpy(p, kDigitPairs + 2 * high, 2);
    std::memcpy(p + 2, kDigitPairs + 2 * (four - 100 * high), 2);
    u = q;
  }
  if (u >= 100) {
    const U q = u / 100;
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (u - 100 * q), 2);
    u = q;
  }
  if (u >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * u, 2);
  } else {
    *--p = char('0' + u);
  }
  return p;
}

}  // namespace

// Most values have no more decimals than the field: n / 10^dec gives the
// value back exactly. Below 2^52 / 10^dec no other number of dec decimals
// reads as the same double, so n's digits are the shortest form's and no
// rounding is left to decide. Writes the field text into out[0, width) and
// is true for such a value, with no allocation; false leaves the rest to
// the general way.
bool formatExactNumber(double value, int width, int dec, char* out) {
  static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  if (width <= 0 || dec < 0 || dec >= 10 || !std::isfinite(value)) return false;
  const bool neg = value < 0;
  const double mag = neg ? -value : value;
  const double scaled = mag * kPow10[dec];
  if (!(scaled < 4503599627370496.0)) return false;
  // The nearest whole number (any other is refused just below, so a
  // rounding call is not needed).
  const long long n = static_cast<long long>(scaled + 0.5);
  if (double(n) / kPow10[dec] != mag) return false;
  // The text from its last digit back, after blanks enough for the usual
  // field widths: decimals, point, at least one integer digit (two at a
  // time), sign; at most 18 characters below 2^52. A field that wide is then
  // the buffer's last width bytes.
  char text[32];
  std::memset(text, ' ', sizeof text);
  char* const end = text + sizeof text;
  // Most amounts fit 32 bits, whose divisions by 100 are cheaper.
  char* p = n <= 0xFFFFFFFF ? fixedDigitsBack(end, uint32_t(n), dec) : fixedDigitsBack(end, uint64_t(n), dec);
  if (neg && n != 0) *--p = '-';
  const int len = int(end - p);
  if (len > width) {
    std::memset(out, '*', size_t(width));
  } else if (width <= int(sizeof text)) {
    detail::copyShort(out, end - width, size_t(width));
  } else {
    std::memset(out, ' ', size_t(width - len));
    std::memcpy(out + (width - len), p, size_t(len));
  }
  return true;
}

std::string formatNumber(double value, int width, int dec) {
  if (width <= 0) return {};
  if (dec < 0) dec = 0;
  {
    std::string out(size_t(width), ' ');
    if (formatExactNumber(value, width, dec, out.data())) return out;
  }
  if (!std::isfinite(value)) return std::string(size_t(width), '*');
  bool neg = value < 0;
  double mag = std::fabs(value);
  std::string digits;
  int intLen = 0;  // digits before the decimal point
  {
    // Shortest round-trip form in scientific notation: d.ddddde[+-]x.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::scientific);
    const char* e = std::find(buf, res.ptr, 'e');
    for (const char* p = buf; p < e; ++p)
      if (*p != '.') digits.push_back(*p);
    int exp = 0;
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), res.ptr, exp);
    intLen = exp + 1;
    if (intLen <= 0) {
      digits.insert(0, size_t(-intLen), '0');
      intLen = 0;
    }
    roundDigits(digits, intLen, dec);
  }
  // Leading zeros of the integer part go, but one digit always shows.
  size_t first = 0;
  while (int(first) < intLen - 1 && digits[first] == '0') ++first;
  bool allZero = digits.find_first_not_of('0') == std::string::npos;
  size_t len = (neg && !allZero ? 1 : 0) + (intLen > 0 ? size_t(intLen) - first : 1) + (dec > 0 ? size_t(dec) + 1 : 0);
  if (int(len) > width) return std::string(size_t(width), '*');
  std::string out(size_t(width) - len, ' ');
  if (neg && !allZero) out.push_back('-');
  if (intLen > 0)
    out.append(digits, first, size_t(intLen) - first);
  else
    out.push_back('0');
  if (dec > 0) {
    out.push_back('.');
    out.append(digits, size_t(intLen), size_t(dec));
  }
  return out;
}

void formatNumberInto(double value, int width, int dec, char* out) {
  if (width <= 0) return;
  if (formatExactNumber(value, width, dec < 0 ? 0 : dec, out)) return;
  const std::string s = formatNumber(value, width, dec);
  std::memcpy(out, s.data(), size_t(width));
}

double parseNumber(std::string_view t) {
  size_t b = 0, e = t.size();
  while (b < e && (t[b] == ' ' || t[b] == '\0')) ++b;
  while (e > b && (t[e - 1] == ' ' || t[e - 1] == '\0')) --e;
  if (b == e) return 0;
  {
    // The usual field text: a sign, up to 15 digits and one point. The
    // digits as an integer divided by a power of ten is one correctly
    // rounded division, so the same double strtod gives.
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    size_t i = b;
    bool neg = t[i] == '-';
    if (neg || t[i] == '+') ++i;
    long long digits = 0;
    int count = 0, decimals = -1;
    for (; i < e; ++i) {
      char c = t[i];
      if (c >= '0' && c <= '9') {
        digits = digits * 10 + (c - '0');
        ++count;
        if (decimals >= 0) ++decimals;
      } else if ((c == '.' || c == ',') && decimals < 0) {
        decimals = 0;
      } else {
        break;
      }
    }
    if (i == e && count > 0 && count <= 15) {
      double v = decimals > 0 ? double(digits) / kPow10[decimals] : double(digits);
      return neg ? -v : v;
    }
  }
  char buf[64];
  size_t n = std::min<size_t>(e - b, sizeof buf - 1);
  std::memcpy(buf, t.data() + b, n);
  buf[n] = 0;
  // Some writers store a decimal comma.
  for (size_t i = 0; i < n; ++i)
    if (buf[i] == ',') buf[i] = '.';
  char* end = nullptr;
  double v = std::strtod(buf, &end);
  if (end == buf || !std::isfinite(v)) return 0;
  return v;
}

}  // namespace dbf
