// The xbrun tool end to end: a folder, an input file, one printed line per
// line that is not an assignment, errors that do not stop the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder holding DATA/DECL.DBF and DATA/DECL.FPT copied from the
// fixtures, so xbrun can open the table by the relative path "DATA\DECL"; the destructor deletes
// the whole folder.
class XbrunTest : public ::testing::Test {
 protected:
  XbrunTest() {
    // A random suffix keeps tests that run at the same time from sharing one folder.
    dir = fs::temp_directory_path() / ("xb_xbrun_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir / "DATA");
    fs::copy_file(std::string(DRN_FIXTURES_DIR) + "/xbase/DECL.DBF", dir / "DATA" / "DECL.DBF");
    fs::copy_file(std::string(DRN_FIXTURES_DIR) + "/xbase/DECL.FPT", dir / "DATA" / "DECL.FPT");
  }
  ~XbrunTest() override {
    // The error_code overload of remove_all does not throw, so a failed clean-up cannot escape the
    // destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // Runs xbrun with the given arguments; returns its standard output.
  std::string xbrun(const std::string& args, int* status) {
    // Standard error is thrown away, so only the result lines are compared. Usage on misuse, "not
    // a folder" messages and console output all go to standard error.
    std::string cmd = std::string(XBRUN_PATH) + " " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    *status = pclose(p);
    return out;
  }

  // Binary mode writes "\r\n" exactly as given, which tests that xbrun strips the carriage return.
  void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

  fs::path dir;
};

// Assignments, the // line and the blank line print nothing, so 23 input lines give 16 output
// lines. "1 / 0" prints E and the run goes on. The last line never prints because the _EXIT line
// stops the run. The literal is split after \xF1 because a hex escape would otherwise also take
// the 'a'. Its byte, and the backslash from " \", come back as \xF1 and \x5C.
TEST_F(XbrunTest, RunsLinesAsOneRunInTheFolder) {
  write(dir / "in.txt",
        "nTotal := 10\r\n"
        "nTotal * 2.5\r\n"
        "// a note\r\n"
        "\r\n"
        "cName := \"Pe\xF1"
        "a\"\r\n"
        "cName + \" \\\"\r\n"
        "1 / 0\r\n"
        "nTotal\r\n"
        "CToD(\"29-02-2000\")\r\n"
        "{1, 2}\r\n"
        "{|| 1}\r\n"
        "NIL\r\n"
        "nTotal > 5\r\n"
        "[TOTAL]\r\n"
        "DbUseArea(.T., , \"DATA\\DECL\", \"Decl\")\r\n"
        "Decl->DOC_NUM\r\n"
        "Str(DOC_NUM) + DIGV\r\n"
        "nCount := 0\r\n"
        "{|| nCount++}\r\n"
        "nCount\r\n"
        "undefinedName\r\n"
        "_EXIT := .T.\r\n"
        "\"never printed\"\r\n");
  int status = 0;
  std::string out = xbrun(dir.string() + " " + (dir / "in.txt").string(), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out,
            "N\t        25.0\n"
            "C\t\"Pe\\xF1a \\x5C\"\n"
            "E\t5 Zero divisor\n"
            "N\t        10\n"
            "D\t20000229\n"
            "A\n"
            "B\n"
            "U\tNIL\n"
            "L\t.T.\n"
            "C\t\"[TOTAL]\"\n"
            "U\tNIL\n"
            "N\t  993803502\n"
            "C\t\"  9938035026\"\n"
            "B\n"
            "N\t       277\n"
            "E\t14 Variable does not exist\n");
}

TEST_F(XbrunTest, ReadsStandardInputAndExplainsItsArguments) {
  write(dir / "in.txt", "File(\"DATA\\DECL.DBF\")\n");
  int status = 0;
  // With only the folder given, the lines come from standard input through the shell's redirect.
  std::string out = xbrun(dir.string() + " < " + (dir / "in.txt").string(), &status);
  EXPECT_EQ(out, "L\t.T.\n");
  out = xbrun("--help", &status);
  EXPECT_NE(out.find("usage: xbrun [FOLDER [FILE]]"), std::string::npos);
  // A folder that is not there stops before any line runs.
  out = xbrun((dir / "missing-folder").string() + " " + (dir / "in.txt").string(), &status);
  // No result line is printed and the status is nonzero, because the folder check comes before any
  // line is read.
  EXPECT_EQ(out, "");
  EXPECT_NE(status, 0);
  // Too many arguments: the usage, and a failure status.
  xbrun("a b c", &status);
  EXPECT_NE(status, 0);
}

}  // namespace
