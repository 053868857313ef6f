// Text functions. Texts are byte strings: lengths and positions count bytes.
#include <algorithm>
#include <cmath>
#include <string>

#include "lib_internal.h"
#include "xb/lib.h"
#include "xb/lib_format.h"
#include "xb/registry.h"
#include "xb/runtime.h"

namespace xb {
namespace {

// A count argument as a length: fractions cut, negatives are 0.
std::size_t countArg(Args& a, int i, long long dflt) {
  long long n = a.optInt(i, dflt);
  return n < 0 ? 0 : static_cast<std::size_t>(n);
}

Value fnStr(Runtime& rt, Args& a) {
  const Value& v = a[1];
  if (!v.isNumber()) a.argError();
  double x = v.asNumber();
  if (!a.has(2)) return Value::text(numberToStr(v));
  long long w = a.integer(2);
  long long d = std::max(0LL, a.optInt(3, 0));
  lib::checkLength(rt, a, w < 0 ? 0 : static_cast<std::size_t>(w));
  // Decimals keep their room even when that leaves none for the integer
  // part: Str(5, 2, 1) is "**", never a quiet " 5".
  return Value::text(fmt::strNumber(x, static_cast<int>(w), static_cast<int>(std::min(d, w))));
}

Value fnStrZero(Runtime& rt, Args& a) {
  const Value& v = a[1];
  if (!v.isNumber()) a.argError();
  double x = v.asNumber();
  // Without a width, the number's own layout.
  long long w = 0, d = 0;
  if (a.has(2)) {
    w = a.integer(2);
    d = std::max(0LL, a.optInt(3, 0));
  } else {
    w = v.width() > 0 ? v.width() : fmt::defaultWidth(x, v.decimals());
    d = std::max(0, v.decimals());
  }
  lib::checkLength(rt, a, w < 0 ? 0 : static_cast<std::size_t>(w));
  return Value::text(fmt::strZero(x, static_cast<int>(w), static_cast<int>(std::min(d, w))));
}

// Val() takes its width from the text (at least 3 positions) and its
// decimals from the digits after the point, so Str(Val(c)) gives c's layout.
Value fnVal(Runtime&, Args& a) {
  const std::string& s = a.text(1);
  int dec = 0;
  double x = fmt::valText(s, &dec);
  // Bounded: the width is a display layout, and a padded text of thousands
  // of blanks is no layout anyone asked for.
  const std::size_t width = std::clamp<std::size_t>(s.size(), 3, 255);
  return Value::number(x, static_cast<int>(width), std::min(dec, 254));
}

Value fnTransform(Runtime& rt, Args& a) {
  const Value& v = a[1];
  std::string pic = a.has(2) ? a.text(2) : std::string();
  switch (v.type()) {
    case Type::Number:
      return Value::text(fmt::transformNumber(v.asNumber(), v.width(), v.decimals(), pic));
    case Type::Text:
      return Value::text(fmt::transformText(v.asText(), pic));
    case Type::Logical:
      return Value::text(fmt::transformLogical(v.asLogical(), pic));
    case Type::Date: {
      date::Settings ds = lib::dateSettings(rt);
      if (fmt::parsePicture(pic).european) ds.format = "dd/mm/yy";
      return Value::text(fmt::transformDateText(date::toText(v.asDate(), ds), pic));
    }
    default:
      a.argError();
  }
}

Value fnSubStr(Runtime&, Args& a) {
  const std::string& s = a.text(1);
  long long start = a.integer(2);
  long long len = static_cast<long long>(s.size());
  if (start < 0)
    start = std::max(0LL, len + start);
  else if (start > 0)
    start -= 1;
  if (start >= len) return Value::text("");
  long long n = a.has(3) ? a.integer(3) : len - start;
  if (n <= 0) return Value::text("");
  return Value::text(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(n)));
}

Value fnLeft(Runtime&, Args& a) {
  const std::string& s = a.text(1);
  return Value::text(s.substr(0, std::min(s.size(), countArg(a, 2, 0))));
}

Value fnRight(Runtime&, Args& a) {
  const std::string& s = a.text(1);
  std::size_t n = std::min(s.size(), countArg(a, 2, 0));
  return Value::text(s.substr(s.size() - n));
}

// At / RAt: 1-based position of the first / last occurrence, 0 for none or
// for an empty search text.
Value position(Args& a, bool last) {
  const std::string& sub = a.text(1);
  const std::string& s = a.text(2);
  if (sub.empty()) return Value::integer(0);
  std::size_t p = last ? s.rfind(sub) : s.find(sub);
  return Value::integer(p == std::string::npos ? 0 : static_cast<long long>(p) + 1);
}

Value fnAt(Runtime&, Args& a) { return position(a, false); }
Value fnRAt(Runtime&, Args& a) { return position(a, true); }

Value fnLen(Runtime&, Args& a) {
  const Value& v = a[1];
  if (v.isText()) return Value::integer(static_cast<long long>(v.asText().size()));
  if (v.isArray()) return Value::integer(static_cast<long long>(v.items().size()));
  a.argError();
}

Value fnUpper(Runtime&, Args& a) { return Value::text(fmt::upper(a.text(1))); }
Value fnLower(Runtime&, Args& a) { return Value::text(fmt::lower(a.text(1))); }

Value fnRTrim(Runtime&, Args& a) { return Value::text(lib::rtrim(a.text(1))); }
Value fnLTrim(Runtime&, Args& a) { return Value::text(lib::ltrim(a.text(1))); }
Value fnAllTrim(Runtime&, Args& a) { return Value::text(lib::ltrim(lib::rtrim(a.text(1)))); }

// The text that PadX pads: numbers as trimmed Str(), dates as DToC.
std::string padSubject(Runtime& rt, Args& a) {
  const Value& v = a[1];
  switch (v.type()) {
    case Type::Text:
      return v.asText();
    case Type::Number:
      return lib::ltrim(lib::textForm(rt, v));
    case Type::Date:
      return lib::textForm(rt, v);
    default:
      a.argError();
  }
}

char fillArg(Args& a) {
  if (!a.has(3)) return ' ';
  const std::string& f = a.text(3);
  return f.empty() ? ' ' : f[0];
}

Value fnPadR(Runtime& rt, Args& a) {
  std::string s = padSubject(rt, a);
  std::size_t n = countArg(a, 2, 0);
  lib::checkLength(rt, a, n);
  char fill = fillArg(a);
  if (s.size() >= n) return Value::text(s.substr(0, n));
  return Value::text(s + std::string(n - s.size(), fill));
}

Value fnPadL(Runtime& rt, Args& a) {
  std::string s = padSubject(rt, a);
  std::size_t n = countArg(a, 2, 0);
  lib::checkLength(rt, a, n);
  char fill = fillArg(a);
  if (s.size() >= n) return Value::text(s.substr(0, n));
  return Value::text(std::string(n - s.size(), fill) + s);
}

Value fnPadC(Runtime& rt, Args& a) {
  std::string s = padSubject(rt, a);
  std::size_t n = countArg(a, 2, 0);
  lib::checkLength(rt, a, n);
  char fill = fillArg(a);
  if (s.size() >= n) return Value::text(s.substr(0, n));
  std::size_t left = (n - s.size()) / 2;
  return Value::text(std::string(left, fill) + s + std::string(n - s.size() - left, fill));
}

Value fnSpace(Runtime& rt, Args& a) {
  std::size_t n = countArg(a, 1, 0);
  lib::checkLength(rt, a, n);
  return Value::text(std::string(n, ' '));
}

Value fnReplicate(Runtime& rt, Args& a) {
  const std::string& s = a.text(1);
  std::size_t n = countArg(a, 2, 0);
  lib::checkLength(rt, a, s.size() * n);
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return Value::text(std::move(out));
}

Value fnChr(Runtime&, Args& a) {
  long long n = a.integer(1);
  return Value::text(std::string(1, static_cast<char>(((n % 256) + 256) % 256)));
}

Value fnAsc(Runtime&, Args& a) {
  const std::string& s = a.text(1);
  return Value::integer(s.empty() ? 0 : static_cast<unsigned char>(s[0]));
}

Value fnStuff(Runtime&, Args& a) {
  std::string s = a.text(1);
  long long start = a.integer(2);
  long long del = a.integer(3);
  const std::string& ins = a.text(4);
  std::size_t pos = start <= 1 ? 0 : std::min(s.size(), static_cast<std::size_t>(start - 1));
  std::size_t n = del <= 0 ? 0 : std::min(s.size() - pos, static_cast<std::size_t>(del));
  s.replace(pos, n, ins);
  return Value::text(std::move(s));
}

Value fnStrTran(Runtime&, Args& a) {
  const std::string& s = a.text(1);
  const std::string& search = a.text(2);
  std::string repl = a.has(3) ? a.text(3) : std::string();
  long long first = a.optInt(4, 1);
  long long count = a.has(5) ? a.integer(5) : -1;
  if (search.empty() || count == 0) return Value::text(s);
  if (first < 1) first = 1;
  std::string out;
  std::size_t pos = 0;
  long long seen = 0, done = 0;
  while (true) {
    std::size_t hit = s.find(search, pos);
    if (hit == std::string::npos) break;
    ++seen;
    out.append(s, pos, hit - pos);
    if (seen >= first && (count < 0 || done < count)) {
      out += repl;
      ++done;
    } else {
      out += search;
    }
    pos = hit + search.size();
  }
  out.append(s, pos, std::string::npos);
  return Value::text(std::move(out));
}

// IsDigit/IsAlpha/IsUpper/IsLower look at the first byte only; an empty text
// or a value that is no text answers .F. (no argument error). Letters are
// those Upper()/Lower() map, so accented Windows-1252 letters count.
template <bool (*Test)(unsigned char)>
Value firstByteIs(Runtime&, Args& a) {
  const Value& v = a[1];
  return Value::logical(v.isText() && !v.asText().empty() && Test(static_cast<unsigned char>(v.asText()[0])));
}

bool digitByte(unsigned char c) { return c >= '0' && c <= '9'; }
bool upperByte(unsigned char c) { return fmt::lower1252(static_cast<char>(c)) != static_cast<char>(c); }
bool lowerByte(unsigned char c) { return fmt::upper1252(static_cast<char>(c)) != static_cast<char>(c); }
bool alphaByte(unsigned char c) { return upperByte(c) || lowerByte(c); }

// Descend(x): a value that sorts the other way round. Texts byte by byte
// (256 - b), numbers negated, dates as the number 5231808 - day, logicals
// inverted; NIL and other types give NIL.
Value fnDescend(Runtime&, Args& a) {
  const Value& v = a[1];
  switch (v.type()) {
    case Type::Text: {
      std::string out = v.asText();
      for (char& c : out) c = static_cast<char>(256 - static_cast<unsigned char>(c));
      return Value::text(std::move(out));
    }
    case Type::Number:
      return Value::number(-v.asNumber() + 0.0, v.width(), v.decimals());
    case Type::Date:
      return Value::integer(5231808LL - v.asDate());
    case Type::Logical:
      return Value::logical(!v.asLogical());
    default:
      return {};
  }
}

// Bin2I / Bin2W / Bin2L read a little-endian 16-bit signed, 16-bit unsigned
// or 32-bit signed integer from the first bytes of a text (missing bytes are
// zero); I2Bin / L2Bin write one.
unsigned long leBytes(const std::string& s, std::size_t n) {
  unsigned long v = 0;
  for (std::size_t i = 0; i < n && i < s.size(); ++i)
    v |= static_cast<unsigned long>(static_cast<unsigned char>(s[i])) << (8 * i);
  return v;
}
Value fnBin2I(Runtime&, Args& a) { return Value::integer(static_cast<std::int16_t>(leBytes(a.text(1), 2))); }
Value fnBin2W(Runtime&, Args& a) { return Value::integer(static_cast<std::uint16_t>(leBytes(a.text(1), 2))); }
Value fnBin2L(Runtime&, Args& a) { return Value::integer(static_cast<std::int32_t>(leBytes(a.text(1), 4))); }

std::string leText(long long n, std::size_t bytes) {
  std::string out(bytes, '\0');
  const auto u = static_cast<unsigned long long>(n);
  for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
  return out;
}
Value fnI2Bin(Runtime&, Args& a) { return Value::text(leText(a.integer(1), 2)); }
Value fnL2Bin(Runtime&, Args& a) { return Value::text(leText(a.integer(1), 4)); }

// Soundex(c): the letter and three digits of the classic phonetic code
// ("R163" for Robert); "" when the text holds no letter.
Value fnSoundex(Runtime&, Args& a) {
  static const char kCodes[] = "01230120022455012623010202";  // A..Z
  const std::string& s = a.text(1);
  std::string out;
  char last = 0;
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') continue;
    char code = kCodes[c - 'A'];
    if (out.empty()) {
      out += static_cast<char>(c);
    } else if (code != '0' && code != last) {
      out += code;
      if (out.size() == 4) break;
    }
    // H and W do not part letters of one code; vowels do.
    if (c != 'H' && c != 'W') last = code;
  }
  if (out.empty()) return Value::text("");
  out.resize(4, '0');
  return Value::text(std::move(out));
}

const FunctionEntry kTextFunctions[] = {
    {"STR", fnStr},
    {"STRZERO", fnStrZero},
    {"VAL", fnVal},
    {"TRANSFORM", fnTransform},
    {"SUBSTR", fnSubStr},
    {"LEFT", fnLeft},
    {"RIGHT", fnRight},
    {"AT", fnAt},
    {"RAT", fnRAt},
    {"LEN", fnLen},
    {"UPPER", fnUpper},
    {"LOWER", fnLower},
    {"TRIM", fnRTrim},
    {"RTRIM", fnRTrim},
    {"LTRIM", fnLTrim},
    {"ALLTRIM", fnAllTrim},
    {"PADR", fnPadR},
    {"PADL", fnPadL},
    {"PADC", fnPadC},
    {"SPACE", fnSpace},
    {"REPLICATE", fnReplicate},
    {"CHR", fnChr},
    {"ASC", fnAsc},
    {"STUFF", fnStuff},
    {"STRTRAN", fnStrTran},
    {"ISDIGIT", firstByteIs<digitByte>},
    {"ISALPHA", firstByteIs<alphaByte>},
    {"ISUPPER", firstByteIs<upperByte>},
    {"ISLOWER", firstByteIs<lowerByte>},
    {"DESCEND", fnDescend},
    {"BIN2I", fnBin2I},
    {"BIN2W", fnBin2W},
    {"BIN2L", fnBin2L},
    {"I2BIN", fnI2Bin},
    {"L2BIN", fnL2Bin},
    {"SOUNDEX", fnSoundex},
};

}  // namespace

const char* const kPureBinary[] = {"BIN2I", "BIN2W", "BIN2L", "I2BIN", "L2BIN", "SOUNDEX"};

void registerTextFunctions(FunctionRegistry& r) {
  r.add(kTextFunctions);
  r.markPure(kPureBinary);
}

}  // namespace xb
