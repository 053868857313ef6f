#include "record_key.h"

#include <algorithm>
#include <array>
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
        const double x = dbf::parseNumber(raw);
        const size_t w = size_t(t.strWidth);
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
