// The forms the import fills and their number of lines.
#include <gtest/gtest.h>

#include "import/totals.h"

namespace imp {
namespace {

TEST(Totals, TheFormsThatImportAndTheirLines) {
  const int lines[] = {0, 59, 43, 34, 21, 10, 45, 0, 0, 0};
  for (int form = 0; form <= 9; ++form) EXPECT_EQ(formLines(form), lines[form]) << "form " << form;
}

}  // namespace
}  // namespace imp
