// drnsample DRIVE: writes the index files of the sample accounting editions
// under DRIVE (DRNVS and DRNCONTB) with our table engine, so a copy of the
// sample can be imported as the product's own files would.
#include <cstdio>

#include "sample_indexes.h"
#include "xb/lib.h"
#include "xb/lib_areas.h"
#include "xb/runtime.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DRIVE_FOLDER\n", argv[0]);
    return 2;
  }
  xb::Runtime rt;
  xb::registerLibrary(rt);
  xb::DbfAreas areas(rt);
  const std::string err = imp::sample::buildEditionIndexes(areas.workspace(), argv[1]);
  if (!err.empty()) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 1;
  }
  return 0;
}
