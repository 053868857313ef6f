#include "detail/ini.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

namespace kit::detail {
namespace {

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

bool sameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::toupper(x) == std::toupper(y);
         });
}

std::vector<std::string> readLines(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

// "[name]" -> name, else nothing.
std::optional<std::string> sectionOf(const std::string& line) {
  std::string t = trim(line);
  if (t.size() >= 2 && t.front() == '[' && t.back() == ']') return trim(t.substr(1, t.size() - 2));
  return std::nullopt;
}

}  // namespace

std::optional<std::string> readProfile(const std::string& file, const std::string& section,
                                       const std::string& key) {
  bool in = false;
  for (const std::string& line : readLines(file)) {
    if (auto s = sectionOf(line)) { in = sameNoCase(*s, section); continue; }
    if (!in) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (sameNoCase(trim(line.substr(0, eq)), key)) return trim(line.substr(eq + 1));
  }
  return std::nullopt;
}

bool writeProfile(const std::string& file, const std::string& section, const std::string& key,
                  const std::string& value) {
  std::vector<std::string> lines = readLines(file);
  bool in = false, done = false;
  size_t sectionEnd = lines.size();
  bool sectionFound = false;
  for (size_t i = 0; i < lines.size() && !done; ++i) {
    if (auto s = sectionOf(lines[i])) {
      if (in) { sectionEnd = i; break; }
      in = sameNoCase(*s, section);
      if (in) sectionFound = true;
      continue;
    }
    if (!in) continue;
    size_t eq = lines[i].find('=');
    if (eq != std::string::npos && sameNoCase(trim(lines[i].substr(0, eq)), key)) {
      lines[i] = trim(lines[i].substr(0, eq)) + "=" + value;
      done = true;
    }
  }
  if (!done) {
    if (!sectionFound) {
      if (!lines.empty() && !trim(lines.back()).empty()) lines.push_back("");
      lines.push_back("[" + section + "]");
      lines.push_back(key + "=" + value);
    } else {
      // After the section's last non-blank line.
      size_t at = sectionEnd;
      while (at > 0 && trim(lines[at - 1]).empty()) --at;
      lines.insert(lines.begin() + static_cast<long>(at), key + "=" + value);
    }
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  for (const std::string& l : lines) out << l << "\r\n";
  return static_cast<bool>(out);
}

}  // namespace kit::detail
