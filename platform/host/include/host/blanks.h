// Blank trimming of fixed-width field texts and settings: only the space
// counts, as the tables pad with it; other bytes of a code page are text.
// A line someone typed (a settings file, a report's action) also sheds its
// tabs: trimmedLine.
#pragma once

#include <string>
#include <string_view>

namespace host {

inline std::string trimmed(std::string_view s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

inline std::string rtrimmed(std::string_view s) {
  std::size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

inline std::string_view trimmedLine(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace host
