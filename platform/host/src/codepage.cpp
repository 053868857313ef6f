#include "host/codepage.h"

namespace host {
namespace {

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

constexpr char32_t kBad = 0xFFFFFFFF;

// Decodes one UTF-8 sequence at text[i], advancing i; kBad for a malformed
// one (which then consumes a single byte).
char32_t decodeUtf8(std::string_view text, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra;
  char32_t c;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, c = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return kBad;
  }
  if (i + extra >= text.size()) {
    ++i;
    return kBad;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kBad;
    }
    c = (c << 6) | (b & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return kBad;
  }
  i += extra + 1;
  return c;
}

char toByte(char32_t c, CodePage cp) {
  const int b = c == kBad ? -1 : fromUnicode(c, cp);
  return b < 0 ? '?' : static_cast<char>(b);
}

}  // namespace

std::string toUtf8(std::string_view bytes, CodePage cp) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (char b : bytes) appendUtf8(out, toUnicode(static_cast<unsigned char>(b), cp));
  return out;
}

std::string fromUtf8(std::string_view utf8, CodePage cp) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) out += toByte(decodeUtf8(utf8, i), cp);
  return out;
}

std::u16string toUtf16(std::string_view bytes, CodePage cp) {
  std::u16string out;
  out.reserve(bytes.size());
  for (char b : bytes) out += static_cast<char16_t>(toUnicode(static_cast<unsigned char>(b), cp));
  return out;
}

std::string fromUtf16(std::u16string_view utf16, CodePage cp) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kBad;
    }
    out += toByte(c, cp);
  }
  return out;
}

bool isValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();)
    if (decodeUtf8(text, i) == kBad) return false;
  return true;
}

std::string oemToAnsi(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char b : text) out += toByte(toUnicode(static_cast<unsigned char>(b), CodePage::Cp850), CodePage::Cp1252);
  return out;
}

std::string ansiToOem(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char b : text) out += toByte(toUnicode(static_cast<unsigned char>(b), CodePage::Cp1252), CodePage::Cp850);
  return out;
}

std::string cp1252(std::string_view utf8) { return fromUtf8(utf8, CodePage::Cp1252); }

char upper1252(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b >= 'a' && b <= 'z') return static_cast<char>(b - 0x20);
  if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<char>(b - 0x20);
  switch (b) {
    case 0x9A:
      return static_cast<char>(0x8A);  // š
    case 0x9C:
      return static_cast<char>(0x8C);  // œ
    case 0x9E:
      return static_cast<char>(0x8E);  // ž
    case 0xFF:
      return static_cast<char>(0x9F);  // ÿ
    default:
      return c;
  }
}

char lower1252(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b >= 'A' && b <= 'Z') return static_cast<char>(b + 0x20);
  if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return static_cast<char>(b + 0x20);
  switch (b) {
    case 0x8A:
      return static_cast<char>(0x9A);
    case 0x8C:
      return static_cast<char>(0x9C);
    case 0x8E:
      return static_cast<char>(0x9E);
    case 0x9F:
      return static_cast<char>(0xFF);
    default:
      return c;
  }
}

std::string upper1252(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper1252(c);
  return out;
}

std::string lower1252(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower1252(c);
  return out;
}

bool equalNoCase1252(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper1252(a[i]) != upper1252(b[i])) return false;
  return true;
}

}  // namespace host
