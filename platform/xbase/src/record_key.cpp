#include "record_key.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "dbf/value.h"
#include "lexer.h"
#include "xb/lib_format.h"

namespace xb::detail {

namespace {

// Upper() byte by byte, as a table.
const std::array<char, 256>& upperTable() {
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    for (int i = 0; i < 256; ++i) t[size_t(i)] = fmt::upper1252(static_cast<char>(i));
    return t;
  }();
  return table;
}

// Str()'s width or decimals as a constant: a whole number in range.
bool smallWhole(const Token& t, int max, int* out) {
  if (t.kind != Tok::Number || t.num < 0 || t.num > max || t.num != std::trunc(t.num)) return false;
  *out = static_cast<int>(t.num);
  return true;
}

// The length of a number's stored text without its leading blanks, when
// Str() with `decimals` gives that same text back; 0 for any other text,
// which then goes the general way. The text is: leading blanks, an optional
// '-', an integer part without leading zeros (a lone "0" at most), and a
// point with exactly `decimals` digits when decimals > 0. At most 15
// digits, so that the number read from them formats back to them; no sign
// on zero, as Str() writes none.
size_t strAsStored(std::string_view raw, int decimals) {
  const char* p = raw.data();
  const char* const end = p + raw.size();
  // The blanks eight at a time, the first other byte found by its bits.
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    word ^= 0x2020202020202020u;
    if (word != 0) {
      if constexpr (std::endian::native == std::endian::little) p += std::countr_zero(word) / 8;
      break;
    }
    p += 8;
  }
  while (p < end && *p == ' ') ++p;
  const char* const start = p;
  const bool neg = p < end && *p == '-';
  p += neg;
  const char* const digits = p;
  while (p < end && unsigned(*p - '0') < 10) ++p;
  const char* const point = p;
  if (point == digits || (*digits == '0' && point - digits > 1)) return 0;
  if (decimals > 0) {
    if (end - point != decimals + 1 || *p != '.') return 0;
    for (++p; p < end; ++p)
      if (unsigned(*p - '0') >= 10) return 0;
  } else if (p != end) {
    return 0;
  }
  if ((point - digits) + decimals > 15) return 0;
  // "-0.00" reads as zero, which Str() writes unsigned.
  if (neg && std::find_if(digits, end, [](char c) { return c != '0' && c != '.'; }) == end) return 0;
  return size_t(end - start);
}

}  // namespace

std::unique_ptr<RecordKey> RecordKey::recognise(std::string_view text, const dbf::WorkArea& area,
                                                const FunctionRegistry& functions) {
  std::vector<Token> toks;
  Lexer lex(text);
  for (;;) {
    toks.push_back(lex.next());
    if (toks.back().kind == Tok::Error) return nullptr;
    if (toks.back().kind == Tok::End) break;
  }
  auto key = std::make_unique<RecordKey>();
  key->functions_ = &functions;
  size_t at = 0;
  auto is = [&](Tok k) { return toks[at].kind == k; };
  // A field of the area of one of the types given; its place in *term.
  auto field = [&](std::string_view types, Term* term) {
    if (!is(Tok::Name)) return false;
    int i = area.fieldIndex(toks[at].text);
    if (i < 0) return false;
    const dbf::Field& f = area.field(i);
    if (types.find(f.type) == std::string_view::npos) return false;
    term->offset = f.offset;
    term->width = size_t(f.length);
    ++at;
    return true;
  };
  for (;;) {
    Term term{};
    if (!is(Tok::Name)) return nullptr;
    if (toks[at + 1].kind != Tok::LParen) {
      term.kind = Term::Kind::Field;
      if (!field("C", &term)) return nullptr;
    } else {
      const std::string name = toks[at].text;
      if (!functions.isPure(name)) return nullptr;
      term.fn = functions.find(name);
      const NativeFn* native = term.fn ? term.fn->target<NativeFn>() : nullptr;
      if (!native) return nullptr;
      term.native = *native;
      at += 2;
      if (name == "UPPER") {
        term.kind = Term::Kind::Upper;
        if (!field("C", &term)) return nullptr;
      } else if (name == "DTOS") {
        term.kind = Term::Kind::DToS;
        if (!field("D", &term)) return nullptr;
      } else if (name == "STR") {
        term.kind = Term::Kind::Str;
        if (!field("NF", &term) || !is(Tok::Comma)) return nullptr;
        ++at;
        if (!smallWhole(toks[at], 240, &term.strWidth) || term.strWidth == 0) return nullptr;
        ++at;
        if (is(Tok::Comma)) {
          ++at;
          if (!smallWhole(toks[at], 240, &term.strDecimals)) return nullptr;
          ++at;
        }
        // As Str() takes them: the decimals never exceed the width.
        term.strDecimals = std::min(term.strDecimals, term.strWidth);
      } else {
        return nullptr;
      }
      if (!is(Tok::RParen)) return nullptr;
      ++at;
    }
    key->terms_.push_back(term);
    if (is(Tok::End)) return key;
    if (!is(Tok::Plus)) return nullptr;
    ++at;
  }
}

bool RecordKey::write(std::string_view record, char* out, size_t length) const {
  if (checked_ != functions_->generation()) {
    for (const Term& t : terms_) {
      if (!t.fn) continue;
      const NativeFn* native = t.fn->target<NativeFn>();
      if (!native || *native != t.native) return false;
    }
    checked_ = functions_->generation();
  }
  size_t at = 0;
  auto put = [&](const char* p, size_t n) {
    n = std::min(n, length - at);
    std::memcpy(out + at, p, n);
    at += n;
  };
  for (const Term& t : terms_) {
    if (at == length) break;
    const std::string_view raw = record.substr(t.offset, t.width);
    switch (t.kind) {
      case Term::Kind::Field:
        put(raw.data(), raw.size());
        break;
      case Term::Kind::Upper: {
        const std::array<char, 256>& up = upperTable();
        const size_t n = std::min(raw.size(), length - at);
        for (size_t i = 0; i < n; ++i) out[at + i] = up[static_cast<unsigned char>(raw[i])];
        at += n;
        break;
      }
      case Term::Kind::DToS:
        // A stored date reads back as its own eight digits; blanks or an
        // impossible date as the blanks DToS() gives for the empty date.
        put(dbf::julianFromDtos(raw) != 0 ? raw.data() : "        ", 8);
        break;
      case Term::Kind::Str: {
        // A stored text already in Str()'s form is Str()'s text: blanks
        // before the field, or its last w bytes (blanks, then that text).
        const size_t w = size_t(t.strWidth);
        if (const size_t n = strAsStored(raw, t.strDecimals); n != 0 && n <= w) {
          if (w > raw.size()) {
            const size_t blanks = std::min(w - raw.size(), length - at);
            std::memset(out + at, ' ', blanks);
            at += blanks;
            put(raw.data(), raw.size());
          } else {
            put(raw.data() + raw.size() - w, w);
          }
          break;
        }
        const double x = dbf::parseNumber(raw);
        if (w <= length - at && fmt::strNumberInto(x, t.strWidth, t.strDecimals, out + at)) {
          at += w;
          break;
        }
        const std::string s = fmt::strNumber(x, t.strWidth, t.strDecimals);
        put(s.data(), s.size());
        break;
      }
    }
  }
  std::memset(out + at, ' ', length - at);
  return true;
}

}  // namespace xb::detail
