// drnsetup FOLDER: prepares an installation folder, adding only what is
// missing.
#include <cstdio>
#include <filesystem>

#include "install.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: drnsetup FOLDER\n");
    return 2;
  }
  setup::InstallResult r = setup::prepareInstallation(std::filesystem::path(argv[1]));
  for (const std::string& line : r.done) std::printf("drnsetup: added %s\n", line.c_str());
  if (!r.ok()) {
    std::fprintf(stderr, "drnsetup: %s\n", r.error.c_str());
    return 1;
  }
  return 0;
}
