/*
 * Formats numbers, texts and logicals as fixed-width or picture-driven text, and parses numeric
 * text back into numbers. toDecimal splits a double into integer and fraction digit strings,
 * rounded half away from zero at a given number of decimals and read at 15 significant digits.
 * plainNumber, strNumber, defaultWidth and transformNumber are built on it, and take a shorter
 * route through exactText or dbf::formatExactNumber when the value is exact at that scale.
 * parsePicture splits a picture into "@" function flags and a template. transformNumber lays
 * digits into that template through layNumber and finishNumber; transformText copies characters
 * into it.
 */
#include "xb/lib_format.h"

#include "dbf/value.h"
#include "host/codepage.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>

namespace xb::fmt {

namespace {

// The general path reads a double at this many significant digits, so 0.1 + 0.2 reads as
// 0.300000000000000 and its binary tail is ignored.
constexpr int kSignificant = 15;

// The characters that take a digit in a numeric template; * and $ also become the fill for
// positions left without digits.
bool isDigitPos(char t) { return t == '9' || t == '#' || t == '*' || t == '$'; }

// Example: template "$$$9" with 5 gives "$$$5", while "9999" gives "   5".
char fillFor(char t) { return (t == '*' || t == '$') ? t : ' '; }

// The template characters that take a character of the input text; every other character is copied
// as a literal.
bool isTextPos(char t) {
  switch (std::toupper(static_cast<unsigned char>(t))) {
    case 'A':
    case 'N':
    case 'X':
    case '9':
    case '#':
    case '!':
    case 'L':
    case 'Y':
      return true;
    default:
      return false;
  }
}

// Only leading blanks are removed; an all-blank text gives "".
std::string ltrimmed(const std::string& s) {
  size_t i = s.find_first_not_of(' ');
  return i == std::string::npos ? std::string() : s.substr(i);
}

}  // namespace

// Returns the sign, the integer digits and exactly `decimals` fraction digits. For zero and
// non-finite input it returns the Decimal defaults, with a zero fraction and no sign.
Decimal toDecimal(double x, int decimals) {
  Decimal out;
  if (decimals > 0) out.fracPart.assign(static_cast<size_t>(decimals), '0');
  if (!std::isfinite(x) || x == 0.0) return out;

  // A value that is n / 10^decimals exactly, n below 10^15, reads as n's
  // digits at 15 significant digits: no rounding is left to decide.
  const double mag = std::fabs(x);
  if (decimals >= 0 && decimals < 10) {
    static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    const double scaled = mag * kPow10[decimals];
    if (scaled < 1e15) {
      const long long n = std::llround(scaled);
      // This checks that the digits are exact. Example: 12.5 at 1 decimal scales to 125, and 125 /
      // 10 == 12.5, so intPart is "12" and fracPart is "5".
      if (n > 0 && static_cast<double>(n) / kPow10[decimals] == mag) {
        char ibuf[24];
        auto r = std::to_chars(ibuf, ibuf + sizeof ibuf, n);
        std::string all(ibuf, r.ptr);
        // The padding leaves at least one integer digit: n = 5 at 2 decimals becomes "005", giving
        // "0" and "05".
        if (all.size() <= static_cast<size_t>(decimals))
          all.insert(0, static_cast<size_t>(decimals) + 1 - all.size(), '0');
        out.intPart = all.substr(0, all.size() - static_cast<size_t>(decimals));
        out.fracPart = all.substr(all.size() - static_cast<size_t>(decimals));
        out.negative = x < 0;
        return out;
      }
    }
  }

  char buf[64];
  // Scientific form with 14 digits after the point gives 15 significant digits, such as
  // "1.23456780000000e+03". The loop below collects them without the point.
  auto res = std::to_chars(buf, buf + sizeof buf - 1, mag, std::chars_format::scientific, kSignificant - 1);
  *res.ptr = '\0';
  std::string digits;
  digits += buf[0];
  const char* p = buf + 2;
  while (*p != 'e') digits += *p++;
  int exponent = std::atoi(p + 1);

  // digits * 10^(pointPos - 15) is |x|; keep the digits down to 10^-decimals.
  int pointPos = exponent + 1;
  // keep counts the leading digits down to 10^-decimals. Example: 1234.5678 at 2 decimals has
  // pointPos 4 and keep 6; digit 6 is '7', so "123456" rounds up to "123457", giving "1234" and
  // "57".
  long keep = static_cast<long>(pointPos) + decimals;
  // kept stays empty when keep < 0. An all-zero kept returns the zero result, so -0.004 at 2
  // decimals prints with no minus sign.
  std::string kept;
  // When more digits are asked for than the 15 held, zeros are appended.
  if (keep >= static_cast<long>(digits.size())) {
    kept = digits + std::string(static_cast<size_t>(keep - static_cast<long>(digits.size())), '0');
  } else if (keep >= 0) {
    bool up = digits[static_cast<size_t>(keep)] >= '5';
    kept = digits.substr(0, static_cast<size_t>(keep));
    if (up) {
      // Rounding is done on the magnitude, so it rounds half away from zero. A carry turns
      // trailing nines into zeros ("1999" becomes "2000"). An empty or all-nines kept grows a
      // leading 1: 0.6 at 0 decimals has keep 0, and "" becomes "1".
      int i = static_cast<int>(kept.size()) - 1;
      while (i >= 0 && kept[static_cast<size_t>(i)] == '9') kept[static_cast<size_t>(i--)] = '0';
      if (i < 0)
        kept.insert(kept.begin(), '1');
      else
        ++kept[static_cast<size_t>(i)];
    }
  }
  // `kept` is the value in units of 10^-decimals.
  if (kept.find_first_not_of('0') == std::string::npos) return out;
  if (decimals > 0) {
    if (kept.size() <= static_cast<size_t>(decimals))
      kept.insert(0, static_cast<size_t>(decimals) + 1 - kept.size(), '0');
    out.fracPart = kept.substr(kept.size() - static_cast<size_t>(decimals));
    out.intPart = kept.substr(0, kept.size() - static_cast<size_t>(decimals));
  } else {
    // Negative decimals round to tens, hundreds and so on. Example: 1234 at -2 gives keep 2, then
    // "12", then "1200".
    out.intPart = kept + std::string(static_cast<size_t>(-decimals), '0');
  }
  size_t nz = out.intPart.find_first_not_of('0');
  // Leading zeros are stripped, but one is kept for a value below 1.
  out.intPart = nz == std::string::npos ? "0" : out.intPart.substr(nz);
  out.negative = x < 0;
  return out;
}

namespace {

// The text plainNumber() gives for a value that is n / 10^decimals exactly,
// n below 10^15 (toDecimal()'s first case), written backwards from end
// without building a Decimal; null for any other value.
const char* exactText(double x, int decimals, char* end) {
  static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  if (decimals < 0 || decimals >= 10 || !std::isfinite(x) || x == 0.0) return nullptr;
  const double mag = std::fabs(x);
  const double scaled = mag * kPow10[decimals];
  if (!(scaled < 1e15)) return nullptr;
  const long long n = std::llround(scaled);
  if (n <= 0 || static_cast<double>(n) / kPow10[decimals] != mag) return nullptr;
  char* p = end;
  unsigned long long u = static_cast<unsigned long long>(n);
  if (decimals > 0) {
    // Fraction digits are written first from the low end of n, then the point. Example: 12.5 at 2
    // decimals has n = 1250 and gives "12.50".
    for (int k = 0; k < decimals; ++k, u /= 10) *--p = static_cast<char>('0' + u % 10);
    *--p = '.';
  }
  do {
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (x < 0) *--p = '-';
  return p;
}

}  // namespace

// The 40-byte buffer holds exactText's longest result: 15 digits, a point, up to 9 leading zeros
// and a sign.
std::string plainNumber(double x, int decimals) {
  char buf[40];
  char* const end = buf + sizeof buf;
  if (const char* p = exactText(x, decimals, end)) return std::string(p, static_cast<size_t>(end - p));
  Decimal d = toDecimal(x, decimals);
  std::string s = d.negative ? "-" : "";
  s += d.intPart;
  if (decimals > 0) s += "." + d.fracPart;
  return s;
}

double roundHalfAway(double x, int decimals) {
  if (!std::isfinite(x)) return x;
  // Beyond these every finite double is unchanged / rounds to zero; the
  // bounds also keep a runaway argument from building a huge digit text.
  if (decimals > 340) return x;
  if (decimals < -340) return 0.0;
  // The number is formatted and then parsed again. Example: 2.675 is stored just below 2.675, but
  // at 15 significant digits it reads "2.67500000000000", so at 2 decimals it rounds up to 2.68.
  return std::strtod(plainNumber(x, decimals).c_str(), nullptr);
}

bool strNumberInto(double x, int width, int decimals, char* out) {
  // Below 10^15 such a number's digits are the ones plainNumber() gives (0
  // and a number too wide take strNumber()'s own way): the table engine's
  // writer of field texts makes the same text.
  static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  // The short route is taken only for 0 to 9 decimals, a nonzero value and a scaled magnitude
  // below 10^15. An output starting with '*' is treated as not written, so strNumberSlow decides
  // the overflow.
  if (decimals < 0 || decimals >= 10 || x == 0.0 || !(std::fabs(x) * kPow10[decimals] < 1e15)) return false;
  return dbf::formatExactNumber(x, width, decimals, out) && out[0] != '*';
}

namespace {

// strNumber() of what strNumberInto() leaves (zero, infinities, numbers
// beyond its range), into out of width characters.
[[gnu::noinline]] void strNumberSlow(double x, int width, int decimals, std::string& out) {
  const auto w = static_cast<size_t>(width);
  if (!std::isfinite(x)) {
    out.assign(w, '*');
    return;
  }
  std::string s = plainNumber(x, decimals);
  // ".50" still fits where "0.50" does not.
  if (s.size() > w && decimals > 0) {
    // Example: -0.5 in width 3 at 1 decimal becomes "-.5".
    if (s.rfind("0.", 0) == 0)
      s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0)
      s.erase(1, 1);
  }
  // A text still too wide becomes all asterisks: 12345 in width 3 gives "***".
  if (s.size() > w) {
    out.assign(w, '*');
    return;
  }
  // The number is right-justified with leading blanks.
  out.assign(w - s.size(), ' ');
  out += s;
}

}  // namespace

std::string strNumber(double x, int width, int decimals) {
  // A width of zero or less gives an empty text, and negative decimals are treated as 0.
  if (width <= 0) return {};
  if (decimals < 0) decimals = 0;
  std::string s(static_cast<size_t>(width), ' ');
  if (!strNumberInto(x, width, decimals, s.data())) strNumberSlow(x, width, decimals, s);
  return s;
}

int defaultWidth(double x, int decimals) {
  if (decimals < 0) decimals = 0;
  // The fraction's width includes the point.
  const int fraction = decimals > 0 ? decimals + 1 : 0;
  int intWidth = 0;  // the sign and the integer digits
  char buf[40];
  char* const end = buf + sizeof buf;
  if (const char* p = exactText(x, decimals, end)) {
    intWidth = static_cast<int>(end - p) - fraction;
  } else {
    Decimal d = toDecimal(x, decimals);
    intWidth = static_cast<int>(d.intPart.size()) + (d.negative ? 1 : 0);
  }
  // The sign and integer part get at least 10 columns. Example: 3.5 at 2 decimals gives 10 + 3 =
  // 13, and -12345678901 at 0 gives 12.
  return std::max(10, intWidth) + fraction;
}

std::string strZero(double x, int width, int decimals) {
  std::string s = strNumber(x, width, decimals);
  // Empty and overflowed texts come back unchanged.
  if (s.empty() || s[0] == '*') return s;
  // A number's text is blanks, then the sign, then digits: the blanks
  // become zeros and the sign moves to the front.
  std::size_t n = 0;
  while (n < s.size() && s[n] == ' ') s[n++] = '0';
  // Example: "   -12" becomes "000-12" and then "-00012".
  if (n > 0 && n < s.size() && s[n] == '-') {
    s[n] = '0';
    s[0] = '-';
  }
  return s;
}

// Skips leading blanks and tabs, then takes one sign, digits and at most one point, stopping at
// the first other character. Example: " 12.50abc" gives 12.5 with *decimals = 2, "1e5" gives 1,
// and "" gives 0.
double valText(std::string_view text, int* decimals) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::string num;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) num += text[i++];
  int dec = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      num += c;
      if (point) ++dec;
    } else if (c == '.' && !point) {
      point = true;
      num += c;
    } else {
      break;
    }
  }
  if (decimals) *decimals = dec;
  return std::strtod(num.c_str(), nullptr);
}

Picture parsePicture(std::string_view picture) {
  Picture p;
  // A picture that does not start with '@' is all template.
  if (picture.empty() || picture[0] != '@') {
    p.tmpl = std::string(picture);
    return p;
  }
  p.hasFunction = true;
  size_t i = 1;
  // The function letters end at the first blank, and the template is what follows it. "@Z 999.99"
  // sets blankZero with template "999.99"; "@!" alone has no template.
  for (; i < picture.size() && picture[i] != ' '; ++i) {
    switch (std::toupper(static_cast<unsigned char>(picture[i]))) {
      case '!':
        p.upper = true;
        break;
      case 'Z':
        p.blankZero = true;
        break;
      case 'E':
        p.european = true;
        break;
      case 'R':
        p.insert = true;
        break;
      case 'B':
        p.left = true;
        break;
      case '(':
        p.parens = true;
        break;
      case ')':
        p.parensTight = true;
        break;
      case 'X':
        p.debit = true;
        break;
      case 'C':
        p.credit = true;
        break;
      case 'S': {
        int n = 0;
        // The digits after S are its width: "@S10" gives scroll 10.
        while (i + 1 < picture.size() && std::isdigit(static_cast<unsigned char>(picture[i + 1])))
          n = n * 10 + (picture[++i] - '0');
        p.scroll = n;
        break;
      }
      default:
        break;  // K, A, D and others only matter to entry fields
    }
  }
  if (i < picture.size()) p.tmpl = std::string(picture.substr(i + 1));
  return p;
}

namespace {

// Lays the digits of |x| into a numeric template. Returns false on overflow.
bool layNumber(const Decimal& d, bool minus, const std::string& tmpl, std::string& out) {
  // Integer digits fill the template from the right, and fraction digits fill it from the left.
  // Fraction positions beyond fracPart get '0'.
  size_t point = tmpl.find('.');
  std::string intT = tmpl.substr(0, point);
  std::string fracT = point == std::string::npos ? std::string() : tmpl.substr(point + 1);

  bool hasIntPos = std::any_of(intT.begin(), intT.end(), isDigitPos);
  std::string digits = d.intPart;
  // With no integer digit positions, a zero integer part prints nothing: ".99" with 0.5 gives
  // ".50".
  if (digits == "0" && !hasIntPos) digits.clear();
  // The minus sign counts as a digit, so it lands just left of the highest digit: "9999" with -12
  // gives " -12".
  if (minus) digits.insert(digits.begin(), '-');

  std::string intOut(intT.size(), ' ');
  char lastFill = ' ';
  for (size_t k = intT.size(); k-- > 0;) {
    char t = intT[k];
    if (isDigitPos(t)) {
      lastFill = fillFor(t);
      if (!digits.empty()) {
        intOut[k] = digits.back();
        digits.pop_back();
      } else {
        intOut[k] = lastFill;
      }
    } else if (t == ',') {
      // A comma reached when only the minus is left takes the minus: "9,999" with -123 gives "
      // -123", not "-,123".
      if (digits == "-") {
        intOut[k] = '-';
        digits.clear();
      } else {
        intOut[k] = digits.empty() ? lastFill : ',';
      }
    } else {
      intOut[k] = t;
    }
  }
  // Digits left over mean the integer part did not fit.
  if (!digits.empty()) return false;

  out = intOut;
  if (point != std::string::npos) {
    out += '.';
    size_t f = 0;
    for (char t : fracT) {
      if (isDigitPos(t))
        out += f < d.fracPart.size() ? d.fracPart[f++] : '0';
      else
        out += t;
    }
  }
  return true;
}

std::string finishNumber(std::string s, const Picture& p) {
  // @B left-justifies the text and keeps its width.
  if (p.left) {
    std::string t = ltrimmed(s);
    s = t + std::string(s.size() - t.size(), ' ');
  }
  // @S cuts the result to the scroll width.
  if (p.scroll > 0 && s.size() > static_cast<size_t>(p.scroll)) s.resize(static_cast<size_t>(p.scroll));
  return s;
}

}  // namespace

std::string transformNumber(double x, int width, int decimals, std::string_view picture) {
  Picture p = parsePicture(picture);
  std::string tmpl = p.tmpl;
  // With no template, one is built from width and decimals: width 8 and 2 decimals give
  // "99999.99".
  if (tmpl.empty()) {
    if (decimals < 0) decimals = 0;
    if (width <= 0) width = defaultWidth(x, decimals);
    int intPos = width - (decimals > 0 ? decimals + 1 : 0);
    tmpl = std::string(static_cast<size_t>(std::max(intPos, 1)), '9');
    if (decimals > 0) tmpl += "." + std::string(static_cast<size_t>(decimals), '9');
  }
  // The number of digit positions after the point sets the rounding: "99.999" rounds to 3
  // decimals.
  size_t point = tmpl.find('.');
  int dec = 0;
  if (point != std::string::npos)
    dec = static_cast<int>(std::count_if(tmpl.begin() + static_cast<long>(point) + 1, tmpl.end(), isDigitPos));

  Decimal d = toDecimal(x, dec);
  bool isZero = d.intPart == "0" && d.fracPart.find_first_not_of('0') == std::string::npos;
  // With @Z, zero gives blanks the width of the template.
  if (p.blankZero && isZero) return finishNumber(std::string(tmpl.size(), ' '), p);

  // @( and @) take precedence over @X; without any of them, a negative value gets a minus sign.
  bool wrapNegative = d.negative && (p.parens || p.parensTight);
  bool debitNegative = d.negative && p.debit && !wrapNegative;
  bool minus = d.negative && !wrapNegative && !debitNegative;

  std::string s;
  if (!layNumber(d, minus, tmpl, s)) {
    // On overflow, each template character except the point becomes '*': "999.99" gives "***.**".
    s = tmpl;
    for (char& c : s)
      if (c != '.') c = '*';
    if (p.european) std::replace(s.begin(), s.end(), '.', ',');
    return finishNumber(s, p);
  }
  // @E swaps points and commas.
  if (p.european) {
    for (char& c : s) {
      if (c == '.')
        c = ',';
      else if (c == ',')
        c = '.';
    }
  }
  if (wrapNegative) {
    size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) first = s.size();
    // Example: "9999" with -12 lays "  12". @( gives "( 12)", using the first column; @) gives "
    // (12)", placed just before the first digit.
    if (p.parens) {
      if (!s.empty() && s[0] == ' ')
        s[0] = '(';
      else
        s.insert(s.begin(), '(');
    } else {
      if (first > 0)
        s[first - 1] = '(';
      else
        s.insert(s.begin(), '(');
    }
    s += ')';
  }
  // @X appends " DB" to a negative value. @C appends " CR" only to a value above zero.
  if (debitNegative) s += " DB";
  if (p.credit && !d.negative && !isZero) s += " CR";
  return finishNumber(s, p);
}

std::string transformText(std::string_view text, std::string_view picture) {
  Picture p = parsePicture(picture);
  std::string out;
  if (p.tmpl.empty()) {
    // With no template, the text is returned whole, in upper case under @!.
    out = p.upper ? upper(text) : std::string(text);
  } else {
    size_t j = 0;
    for (char t : p.tmpl) {
      if (isTextPos(t)) {
        // Positions past the end of the text get blanks.
        char c = j < text.size() ? text[j] : ' ';
        ++j;
        if (t == '!' || p.upper) c = upper1252(c);
        out += c;
      } else {
        // Example: "9-9" with "123" gives "1-3" without @R and "1-2" with it.
        out += t;
        // Without @R a literal stands in place of the character under it.
        if (!p.insert) ++j;
      }
    }
  }
  // Without a template, the result can still be cut by @S.
  if (p.scroll > 0 && out.size() > static_cast<size_t>(p.scroll)) out.resize(static_cast<size_t>(p.scroll));
  return out;
}

std::string transformLogical(bool value, std::string_view picture) {
  Picture p = parsePicture(picture);
  // Only the first template character counts: 'Y' gives Y or N, and anything else gives T or F.
  char t = p.tmpl.empty() ? 'L' : static_cast<char>(std::toupper(static_cast<unsigned char>(p.tmpl[0])));
  if (t == 'Y') return value ? "Y" : "N";
  return value ? "T" : "F";
}

std::string transformDateText(std::string_view dateText, std::string_view picture) {
  Picture p = parsePicture(picture);
  // A picture with only function letters returns the date text unchanged, so @! has no effect
  // here.
  if (p.tmpl.empty()) return std::string(dateText);
  return transformText(dateText, picture);
}

// The host layer owns Windows-1252's letter case.
char upper1252(char c) { return host::upper1252(c); }

// Each function here maps byte by byte through the host's Windows-1252 case tables.
char lower1252(char c) { return host::lower1252(c); }

// The length is unchanged, since each byte maps to exactly one byte.
std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = upper1252(c);
  return r;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = lower1252(c);
  return r;
}

}  // namespace xb::fmt
