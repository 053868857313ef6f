#include "fixture_drive.h"

#include <gtest/gtest.h>

#include <string>

#include "dbf/workarea.h"
#include "sample_indexes.h"

namespace imp::test {

namespace fs = std::filesystem;

namespace {
const fs::path kFixtureDrive = fs::path(DRN_FIXTURES_DIR) / "import" / "drive";
}  // namespace

void copyEditions(dbf::Workspace& ws, const fs::path& driveRoot, bool quadrantis, bool dozireda) {
  for (const char* edition : {"DRNVS", "DRNCONTB"}) {
    if (!(std::string(edition) == "DRNVS" ? quadrantis : dozireda)) continue;
    fs::copy(kFixtureDrive / edition, driveRoot / edition, fs::copy_options::recursive);
  }
  // The sample ships its indexes; the tests write them again with the engine
  // under test.
  const std::string err = sample::buildEditionIndexes(ws, driveRoot);
  EXPECT_EQ(err, "");
}

}  // namespace imp::test
