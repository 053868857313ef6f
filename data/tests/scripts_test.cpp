// The print scripts of the installation: read byte for byte by the script
// runner, which splits lines only at CR LF, so a bare LF (an editor that
// saved the file the Unix way) would glue two lines into one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "install.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The first line (1-based) holding an LF without a CR before it, 0 when none.
int bareLineFeed(const std::string& text) {
  int line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    if (i == 0 || text[i - 1] != '\r') return line;
    ++line;
  }
  return 0;
}

TEST(PrintScripts, EveryLineEndsInCrLf) {
  EXPECT_EQ(bareLineFeed("A\r\nB\r\n"), 0);
  EXPECT_EQ(bareLineFeed("A\r\nB\nC\r\n"), 2);
  EXPECT_EQ(bareLineFeed("\n"), 1);

  int files = 0;
  for (const auto& entry : fs::directory_iterator(DRN_SOURCE_DIR "/data/scripts")) {
    const std::string text = bytesOf(entry.path());
    ++files;
    EXPECT_FALSE(text.empty()) << entry.path();
    EXPECT_EQ(bareLineFeed(text), 0) << entry.path() << " has a line ending in a bare LF";
    EXPECT_TRUE(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n") << entry.path();
  }
  EXPECT_GE(files, 4);
}

TEST(PrintScripts, TheInstallationCarriesEachScriptAsItIs) {
  std::set<std::string> names;
  for (const ScriptFile& s : embeddedScripts()) {
    names.insert(s.name);
    EXPECT_EQ(s.bytes, bytesOf(fs::path(DRN_SOURCE_DIR "/data/scripts") / s.name)) << s.name;
  }
  // The forms built so far, the page they share, and the header and title of the reports.
  for (const char* n : {"VKIMRTJR", "VKIMRTNT", "VKIVAVTS", "VKRETFTE", "VKRCPAG", "VKIMPIC", "VKRETIC", "VKIMPPR",
                        "VKIMPVH", "VKFORMUL.VK", "VKHEADER.VK", "VKCABEZA.VK"})
    EXPECT_TRUE(names.count(n)) << n;
}

// Each form's print takes the margin corrections of its own row of the
// printer settings ("Formulario 1" .. "Formulario 9"), top and left.
TEST(PrintScripts, EachFormTakesTheMarginsOfItsOwnRow) {
  const std::pair<const char*, int> forms[] = {{"VKIMRTJR", 1}, {"VKIVAVTS", 2}, {"VKRETFTE", 3},
                                               {"VKIMPIC", 4},  {"VKRETIC", 5},  {"VKIMRTNT", 6},
                                               {"VKIMPPR", 7},  {"VKIMPVH", 8},  {"VKRCPAG", 9}};
  for (const auto& [script, form] : forms) {
    const std::string text = bytesOf(fs::path(DRN_SOURCE_DIR "/data/scripts") / script);
    for (int row = 1; row <= 9; ++row)
      for (const char* side : {"nMrgS0", "nMrgI0"}) {
        const bool used = text.find(side + std::to_string(row)) != std::string::npos;
        EXPECT_EQ(used, row == form) << script << " " << side << row;
      }
  }
}

}  // namespace
}  // namespace setup
