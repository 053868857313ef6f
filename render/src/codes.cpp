/*
 * Turns one line of print-file bytes into elements: plain text runs, tokens for the control
 * sequences listed in a code table, and line breaks. CodeTable::fromRows evaluates each row's code
 * expression to its bytes. decode then swaps matching bytes for tokens one at a time until no row
 * matches. splitDecoded drops trailing blanks and measures text widths. joinElements merges font
 * and attribute tokens, turns line-end tokens into line breaks and reads margins from MRI tokens.
 * The box-byte tests pick out line-drawing characters.
 */
#include "render/codes.h"

#include <algorithm>
#include <bitset>

#include "xb/runtime.h"
#include "xb/value.h"
#include "host/blanks.h"

namespace render {
namespace {

constexpr const char* kLineEndExpr = "CHR(13)+CHR(10)";
constexpr int kMaxMarginChars = 33;

using host::trimmed;

std::string upperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool isLineEnd(const Element& e) {
  // The match is exact after uppercasing only, so "chr(13)+chr(10)" counts but "CHR(13) + CHR(10)"
  // does not.
  return e.kind == Element::Kind::Token && e.isToken("CNT") && upperAscii(e.text) == kLineEndExpr;
}

// A sequence that decoding can always finish with: each replacement removes
// one of its bytes that token text never holds.
bool hasNonTokenByte(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u > 0x7E;
  });
}

}  // namespace

std::string Element::display() const {
  switch (kind) {
    case Kind::Text:
      return text;
    case Kind::Token:
      // A token shows as "|*#", then its expression, then its type, then "|". elementsOfText
      // parses that back by taking the last three characters as the type.
      return "|*#" + text + type + "|";
    case Kind::LineBreak:
      return "|*SALTO_LINEA|";
  }
  return text;
}

std::optional<std::string> sequenceOf(std::string_view expr) {
  xb::Value v;
  // Yields nullopt when the trimmed expression is not a literal or does not evaluate to text.
  if (!xb::Runtime::parseLiteral(trimmed(expr), v) || !v.isText()) return std::nullopt;
  return v.asText();
}

// Reads the number in the last "CHR(…)". For example, "CHR(27)+CHR(15)" gives 15. It gives 0 when
// there is no CHR(, no closing parenthesis, no digits, a non-digit, or a value above 100000.
int lastChrNumber(std::string_view expr) {
  const std::string up = upperAscii(std::string(expr));
  std::size_t open = up.rfind("CHR(");
  if (open == std::string::npos) return 0;
  std::size_t close = up.find(')', open);
  if (close == std::string::npos) return 0;
  int n = 0;
  for (std::size_t i = open + 4; i < close; ++i) {
    if (up[i] < '0' || up[i] > '9') return 0;
    n = n * 10 + (up[i] - '0');
    if (n > 100000) return 0;
  }
  return n;
}

CodeTable CodeTable::fromRows(const std::vector<std::pair<std::string, std::string>>& rows) {
  CodeTable t;
  for (const auto& [code, type] : rows) {
    std::optional<std::string> bytes = sequenceOf(code);
    // Rows whose bytes are missing, empty, or printable ASCII only are dropped, which also keeps
    // row.bytes[0] valid in decode.
    if (!bytes || bytes->empty() || !hasNonTokenByte(*bytes)) continue;
    t.rows_.push_back({trimmed(code), trimmed(type), *bytes});
  }
  return t;
}

Elements CodeTable::decode(std::string_view line) const {
  // An empty line decodes to one empty text run.
  Elements out{Element::textRun(std::string(line))};
  if (line.empty()) return out;
  bool replaced = true;
  // Each pass replaces a single occurrence and then restarts from the first row, so earlier rows
  // win. Only Text elements are searched, so bytes inside tokens are never matched again.
  while (replaced) {
    replaced = false;
    // A row whose first byte the line does not hold cannot match: most
    // rows start with ESC, most lines hold none.
    std::bitset<256> present;
    // The set is rebuilt on every pass because each replacement removes bytes from the text.
    for (const Element& e : out)
      if (e.kind == Element::Kind::Text)
        for (char c : e.text) present.set(static_cast<unsigned char>(c));
    for (const Row& row : rows_) {
      if (!present.test(static_cast<unsigned char>(row.bytes[0]))) continue;
      for (std::size_t i = 0; i < out.size() && !replaced; ++i) {
        if (out[i].kind != Element::Kind::Text) continue;
        // For example, the text "ab" ESC "E" "cd" with row bytes ESC "E" becomes the run "ab",
        // then a token, then the run "cd". Empty sides add no run.
        std::size_t at = out[i].text.find(row.bytes);
        if (at == std::string::npos) continue;
        std::string before = out[i].text.substr(0, at);
        std::string after = out[i].text.substr(at + row.bytes.size());
        Elements pieces;
        if (!before.empty()) pieces.push_back(Element::textRun(std::move(before)));
        pieces.push_back(Element::token(row.expr, row.type));
        if (!after.empty()) pieces.push_back(Element::textRun(std::move(after)));
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(i), pieces.begin(), pieces.end());
        replaced = true;
      }
      if (replaced) break;
    }
  }
  return out;
}

// widest is only ever raised, never reset, so the caller chooses its starting value.
Elements splitDecoded(Elements decoded, int& widest) {
  // The line loses its trailing blanks, and so its trailing run of blanks.
  while (!decoded.empty() && decoded.back().kind == Element::Kind::Text) {
    std::string& t = decoded.back().text;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    if (!t.empty()) break;
    decoded.pop_back();
  }
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    const Element& e = decoded[i];
    if (e.kind != Element::Kind::Text) continue;
    std::size_t len = e.text.size();
    // For the first run only, trailing blanks are not counted. For example, "ab  " followed by a
    // token measures 2.
    if (i == 0) {
      std::size_t end = e.text.find_last_not_of(' ');
      len = end == std::string::npos ? 0 : end + 1;
    }
    widest = std::max(widest, static_cast<int>(len));
  }
  return decoded;
}

Elements joinElements(const Elements& split, int& marginChars) {
  Elements out;
  for (std::size_t i = 0; i < split.size(); ++i) {
    const Element& e = split[i];
    if (i == 0) {
      // The first element is never merged, even when it is a font token.
      out.push_back(isLineEnd(e) ? Element::lineBreak() : e);
      // The margin is capped. For example, "CHR(27)+CHR(40)" gives min(40, 33) = 33.
      if (e.isToken("MRI")) marginChars = std::min(lastChrNumber(e.text), kMaxMarginChars);
      continue;
    }
    if (e.isFontOrAttribute()) {
      if (!out.empty() && out.back().isTextLike()) {
        out.push_back(e);
        continue;
      }
      // Into the font or attribute element that follows the last text.
      std::size_t target = 0;
      for (std::size_t j = out.size(); j-- > 0;)
        if (out[j].isTextLike()) {
          target = j + 1;
          break;
        }
      if (target < out.size() && out[target].isFontOrAttribute()) {
        // Merged expressions are joined with "+", and the merged element takes the type of the
        // newest token.
        out[target].text += "+" + e.text;
        out[target].type = e.type;
      } else {
        out.push_back(e);
      }
      continue;
    }
    if (isLineEnd(e)) {
      out.push_back(Element::lineBreak());
      continue;
    }
    if (e.isToken("MRI")) marginChars = std::min(lastChrNumber(e.text), kMaxMarginChars);
    out.push_back(e);
  }
  return out;
}

bool isBoxByte(unsigned char c) {
  // Single lines, then double lines.
  static constexpr std::string_view kBoxBytes =
      "\xDA\xC4\xC2\xBF\xB3\xC3\xC5\xB4\xC0\xC1\xD9"
      "\xC9\xCD\xCB\xBB\xBA\xCC\xCE\xB9\xC8\xCA\xBC";
  return c != 0 && kBoxBytes.find(static_cast<char>(c)) != std::string_view::npos;
}

bool hasBoxCharacters(std::string_view text) {
  // True as soon as any one byte is a box byte.
  return std::any_of(text.begin(), text.end(), [](char c) { return isBoxByte(static_cast<unsigned char>(c)); });
}

}  // namespace render
