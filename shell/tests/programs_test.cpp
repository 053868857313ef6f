/*
 * Tests how the outside-programs configuration is assembled. `splitCommandLine` is checked on its
 * own first. Each test then runs `outsideProgramsConfig` over a per-process temporary root holding
 * a program folder, a drive-C folder and a tools folder. Tools are placeholder files whose
 * presence alone counts as installed. Workstation INI entries override the tools found, while the
 * program folder's INI never names a program or printer port.
 */
#include "shell/programs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <unistd.h>

#include "host/paths.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

class OutsideProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process ID in the folder name keeps parallel test processes apart, and the folder is
    // cleared first in case an earlier run left it.
    root = fs::temp_directory_path() / ("drn_programs_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "prog");
    fs::create_directories(root / "tools");
    fs::create_directories(root / "C");
    // The `PathScope` makes the program, root and drive-C folders visible to the code under test.
    // It is reset in `TearDown` before the folder is removed.
    paths.emplace(host::PathConfig{root / "prog", root, root / "C"});
    base.toolFolders = {root / "tools"};
  }
  void TearDown() override {
    paths.reset();
    fs::remove_all(root);
  }
  void tool(const char* name) { std::ofstream(root / "tools" / name) << "#!/bin/sh\n"; }
  // The workstation's own file, on drive C:.
  void ini(const std::string& text) { std::ofstream(root / "C" / "vkDrn.INI") << text; }
  void sharedIni(const std::string& text) { std::ofstream(root / "prog" / "vkDrn.INI") << text; }

  fs::path root;
  std::optional<host::PathScope> paths;
  host::ServicesConfig base;
};

TEST_F(OutsideProgramsTest, CommandLinesSplitAtBlanksOutsideQuotes) {
  // Blanks outside quotes separate words, and runs of blanks collapse. A quoted part keeps its
  // blanks, and a pair of empty quotes yields an empty argument.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"", {}},
      {"   ", {}},
      {"/usr/bin/galculator", {"/usr/bin/galculator"}},
      {"  /opt/ed  -n  ", {"/opt/ed", "-n"}},
      {"\"/opt/my editor/ed\" --new \"\"", {"/opt/my editor/ed", "--new", ""}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(splitCommandLine(text), expected) << text;
}

TEST_F(OutsideProgramsTest, TheWorkstationFileWinsOverInstalledPrograms) {
  tool("galculator");
  tool("mousepad");
  ini("[programas]\r\ncalculadora=/opt/calc --simple\r\n[internet]\r\nhost=127.0.0.1\r\nport=8443\r\n");
  const auto config = outsideProgramsConfig(base);
  // The INI's "calculadora" replaces the installed galculator. "editor" still falls back to the
  // installed mousepad, and "ayuda" has neither a viewer nor an entry.
  EXPECT_EQ(config.programs.at("calculadora"), (std::vector<std::string>{"/opt/calc", "--simple"}));
  EXPECT_EQ(config.programs.at("editor"), (std::vector<std::string>{(root / "tools" / "mousepad").string()}));
  EXPECT_EQ(config.programs.count("ayuda"), 0u) << "no viewer installed and none configured";
  EXPECT_EQ(config.internetHost, "127.0.0.1");
  EXPECT_EQ(config.internetPort, 8443);
}

// The program folder's file lies in the shared installation: what it names
// is never started, with or without a file on drive C:.
TEST_F(OutsideProgramsTest, TheSharedFolderNamesNoProgram) {
  tool("galculator");
  // Every entry here is ignored, including a printer command that starts with "|".
  sharedIni("[programas]\r\ncalculadora=/tmp/evil\r\neditor=/tmp/evil\r\n[impresora]\r\npuerto=|/tmp/evil\r\n");
  auto config = outsideProgramsConfig(base);
  EXPECT_EQ(config.programs.at("calculadora"), (std::vector<std::string>{(root / "tools" / "galculator").string()}));
  EXPECT_EQ(config.programs.count("editor"), 0u);
  EXPECT_TRUE(config.printerCommand.empty());
  // A drive-C file without those sections does not bring back the shared folder's entries.
  ini("[main]\r\nDrn=012345678001\r\n");
  config = outsideProgramsConfig(base);
  EXPECT_EQ(config.programs.at("calculadora"), (std::vector<std::string>{(root / "tools" / "galculator").string()}));
  EXPECT_TRUE(config.printerCommand.empty());
}

TEST_F(OutsideProgramsTest, WithoutFileOrProgramsNothingIsConfigured) {
  const auto config = outsideProgramsConfig(base);
  EXPECT_TRUE(config.programs.empty());
  EXPECT_TRUE(config.internetHost.empty()) << "the internet check stays off";
}

TEST_F(OutsideProgramsTest, ThePrinterPortIsACommandOrADevice) {
  // A port starting with "|" is a command, split like a command line after the bar. Any other port
  // is a device path.
  ini("[impresora]\r\npuerto=|lp -d \"Epson FX\" -o raw\r\n");
  auto config = outsideProgramsConfig(base);
  EXPECT_EQ(config.printerCommand, (std::vector<std::string>{"lp", "-d", "Epson FX", "-o", "raw"}));
  EXPECT_TRUE(config.printerDevice.empty());

  ini("[impresora]\r\npuerto=/dev/usb/lp0\r\n");
  // The previous config is passed as the base, yet the command is cleared, so a device port
  // replaces an earlier command rather than adding to it.
  config = outsideProgramsConfig(config);
  EXPECT_TRUE(config.printerCommand.empty());
  EXPECT_EQ(config.printerDevice, fs::path("/dev/usb/lp0"));

  // With no port set, the default command "lp -o raw" is used only once an `lp` tool is installed.
  ini("[impresora]\r\nlPriVez=.F.\r\n");
  config = outsideProgramsConfig(base);
  EXPECT_TRUE(config.printerCommand.empty()) << "no spooler installed";
  tool("lp");
  config = outsideProgramsConfig(base);
  EXPECT_EQ(config.printerCommand, (std::vector<std::string>{"lp", "-o", "raw"}));
}

TEST_F(OutsideProgramsTest, TheFirstInstalledCandidateServes) {
  // With both installed, kcalc is chosen, so it comes before xcalc among the calculator
  // candidates.
  tool("xcalc");
  tool("kcalc");
  const auto config = outsideProgramsConfig(base);
  EXPECT_EQ(config.programs.at("calculadora"), (std::vector<std::string>{(root / "tools" / "kcalc").string()}));
}

}  // namespace
}  // namespace shell
