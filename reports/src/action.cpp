/*
 * Turns an action text into a function name and literal arguments, refusing every other shape: a
 * parameterless code block wrapper is peeled off, a leading identifier becomes the upper-cased
 * name, and the bracketed rest is split at top-level commas by splitArguments, each part read by
 * the runtime's literal parser.
 */
#include "reports/action.h"

#include <cctype>

#include "host/blanks.h"
#include "host/codepage.h"
#include "xb/runtime.h"

namespace reports {
namespace {

using host::trimmedLine;

// Splits at the commas outside quotes and brackets; nothing when a quote
// or bracket is left open.
std::optional<std::vector<std::string_view>> splitArguments(std::string_view s) {
  std::vector<std::string_view> parts;
  // While quote holds the opening quote character, commas and brackets inside the string are
  // ignored.
  char quote = 0;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '{' || c == '(' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ')' || c == ']') {
      // A closer without an opener refuses the text at once.
      if (--depth < 0) return std::nullopt;
    } else if (c == ',' && depth == 0) {
      parts.push_back(trimmedLine(s.substr(start, i - start)));
      start = i + 1;
    }
  }
  if (quote || depth != 0) return std::nullopt;
  parts.push_back(trimmedLine(s.substr(start)));
  return parts;
}

}  // namespace

std::optional<LiteralCall> parseLiteralCall(std::string_view text) {
  std::string_view s = trimmedLine(text);
  if (s.starts_with("{")) {  // a code block without parameters
    s.remove_prefix(1);
    s = trimmedLine(s);
    if (!s.starts_with("||") || !s.ends_with("}")) return std::nullopt;
    // For "{|| F(1)}", s is "|| F(1)}" here and substr drops "||" and "}", leaving "F(1)".
    s = trimmedLine(s.substr(2, s.size() - 3));
  }
  std::size_t n = 0;
  while (n < s.size() && (std::isalnum(static_cast<unsigned char>(s[n])) || s[n] == '_')) ++n;
  if (n == 0 || std::isdigit(static_cast<unsigned char>(s[0]))) return std::nullopt;
  LiteralCall call{host::upper1252(s.substr(0, n)), {}};
  std::string_view rest = trimmedLine(s.substr(n));
  if (!rest.starts_with("(") || !rest.ends_with(")")) return std::nullopt;
  // A second call such as "F(1) + G(2)" leaves "1) + G(2" here, whose unmatched ")" splitArguments
  // refuses.
  rest = trimmedLine(rest.substr(1, rest.size() - 2));
  if (rest.empty()) return call;
  auto parts = splitArguments(rest);
  if (!parts) return std::nullopt;
  for (std::string_view p : *parts) {
    xb::Value v;
    // An empty part, as in "F(1,,2)", keeps a default Value; any non-literal part refuses the
    // whole text.
    if (!p.empty() && !xb::Runtime::parseLiteral(p, v)) return std::nullopt;
    call.args.push_back(std::move(v));
  }
  return call;
}

}  // namespace reports
