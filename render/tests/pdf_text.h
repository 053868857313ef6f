// Reading back what a test printed into a PDF file: the text of its first
// page as rows, built from pdftotext's word boxes (pdftotext's own layout
// merges rows that stand close together, as a form's do).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace render::test {

inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The words said on one row of page 1 joined by a blank, left to right, a
// row a line (UTF-8); only the words starting in [fromX, toX) points from
// the page's left edge.
inline std::string pdfRows(const std::string& pdf, double fromX = 0, double toX = 1e9) {
  const std::string html = pdf + ".html";
  EXPECT_EQ(std::system(("pdftotext -bbox -f 1 -l 1 '" + pdf + "' '" + html + "'").c_str()), 0);
  const std::string text = readFile(html);
  const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>([^<]*)</word>)re");
  std::map<long, std::map<double, std::string>> rows;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it) {
    const double x = std::stod((*it)[1]);
    if (x < fromX || x >= toX) continue;
    std::string w = (*it)[3];
    for (const auto& [entity, c] : {std::pair{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}})
      for (std::size_t at; (at = w.find(entity)) != std::string::npos;) w.replace(at, std::strlen(entity), c);
    rows[std::lround(std::stod((*it)[2]) * 10)][x] = w;
  }
  std::string out;
  for (const auto& [y, words] : rows) {
    std::string line;
    for (const auto& [x, w] : words) line += (line.empty() ? "" : " ") + w;
    out += line + "\n";
  }
  return out;
}

// A box of the PDF's text: its number, then blanks only, then its value (a
// regular expression).
inline bool hasBox(const std::string& text, int box, const std::string& value) {
  return std::regex_search(text, std::regex("(^|\\s)" + std::to_string(box) + "[ \\t]+" + value + "(\\s|$)"));
}

// A picture of page 1 of the PDF, as name.png in the test's working folder
// (beside the test in the build tree), for a person to look at.
inline bool keepPagePicture(const std::string& pdf, const std::string& name) {
  return std::system(("pdftoppm -png -r 110 -singlefile -f 1 -l 1 '" + pdf + "' '" + name + "'").c_str()) == 0;
}

}  // namespace render::test
