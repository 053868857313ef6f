// xbrun: runs xBase expression lines in a program folder and prints one
// canonical result line per line (see xb/lines.h for the rendering).
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "host/paths.h"
#include "xb/lib.h"
#include "xb/lines.h"
#include "xb/runtime.h"
#include "xb/lib_areas.h"

namespace {

const char kUsage[] =
    "usage: xbrun [FOLDER [FILE]]\n"
    "       xbrun FILE\n"
    "\n"
    "Runs xBase expression lines, in order, as one run in the program folder\n"
    "FOLDER (default: the current folder). Lines come from FILE, or from\n"
    "standard input when FILE is absent or \"-\". A single argument that names\n"
    "a file (not a folder) is the FILE, run in the current folder.\n"
    "\n"
    "Each line runs the way a print script's line runs: a blank line or one\n"
    "starting with // prints nothing; a line containing := is evaluated and\n"
    "prints nothing (the variables it creates live on for later lines); every\n"
    "other line prints exactly one line:\n"
    "  C<TAB>\"text\"     bytes outside 0x20..0x7E, \" and \\ as \\xNN\n"
    "  N<TAB>Str(n)     as Str() with one argument gives it\n"
    "  D<TAB>yyyymmdd   as DToS gives it\n"
    "  L<TAB>.T. or .F.\n"
    "  U<TAB>NIL\n"
    "  A, B or O        arrays, blocks and objects: the letter alone\n"
    "  E<TAB>code text  an error: its general code and description; the run goes on\n"
    "A line starting with [ prints its own text. A line that sets _EXIT to .T.\n"
    "is the last one run. Settings are the program's start-up ones (dates\n"
    "dd-mm-yyyy, century on, epoch 1950, exact off, deleted on, shared opening,\n"
    "console and printer output off). With the console set on, QOut/QQOut\n"
    "write to standard error.\n";

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  // More than two arguments, or -h/--help as the first one, prints the usage. Help is looked for
  // only in argv[1].
  if (argc > 3 || (argc > 1 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help")))) {
    std::fputs(kUsage, argc > 3 ? stderr : stdout);
    // Misuse sends the usage to standard error with status 2. Help sends it to standard output
    // with status 0.
    return argc > 3 ? 2 : 0;
  }
  fs::path folder = fs::current_path();
  std::string file = "-";
  if (argc == 2) {
    std::error_code ec;
    // The error_code overload keeps a missing path from throwing. A path that does not exist is
    // therefore taken as FILE and fails later with "cannot read".
    if (fs::is_directory(argv[1], ec))
      folder = argv[1];
    else
      file = argv[1];
  } else if (argc == 3) {
    folder = argv[1];
    file = argv[2];
  }
  std::error_code ec;
  // This also checks FOLDER from the two-argument form, so a missing folder exits with 2 before
  // any line runs.
  if (!fs::is_directory(folder, ec)) {
    std::fprintf(stderr, "xbrun: %s is not a folder\n", folder.string().c_str());
    return 2;
  }
  std::ifstream in;
  if (file != "-") {
    // The file is opened before the change of folder below, so a relative FILE is read from the
    // folder xbrun was started in.
    in.open(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "xbrun: cannot read %s\n", file.c_str());
      return 2;
    }
  }
  folder = fs::absolute(folder);
  // Changing into the folder lets relative paths in the lines, such as "DATA\DECL", resolve inside
  // the program folder.
  fs::current_path(folder);
  host::PathScope paths(host::PathConfig{folder, {}, {}});

  xb::Runtime rt;
  xb::applyStartupSettings(rt);
  xb::registerLibrary(rt);
  xb::DbfAreas areas(rt);
  // Only console output is written, to standard error. Standard output keeps exactly one line per
  // printing input line, and every other channel is dropped.
  rt.output = [](xb::Channel ch, std::string_view text) {
    if (ch == xb::Channel::Console) std::cerr.write(text.data(), static_cast<std::streamsize>(text.size()));
  };

  std::istream& src = file == "-" ? std::cin : in;
  int exitCode = 0;
  try {
    xb::LineRun run(rt);
    std::string line;
    while (std::getline(src, line)) {
      // Lines ending in CRLF lose their carriage return before they run.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Flushing after each line lets a reader on a pipe see each result as soon as its line has
      // run.
      if (auto out = run.run(line)) std::cout << *out << '\n' << std::flush;
      // The line that set _EXIT has already run; no later line is read.
      if (run.exited()) break;
    }
  } catch (const xb::QuitException& q) {
    // A quit ends the run with its exit code. Any other exception is not caught here.
    exitCode = q.exitCode;
  }
  (void)areas.workspace().commitAll();
  return exitCode;
}
