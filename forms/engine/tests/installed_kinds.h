// The kind of each line as an open form gives it, for the rules tests of
// the form families: the registry's kind over the total flags of the line
// table the installation writes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/registry.h"
#include "formlines.h"
#include "install.h"

namespace forms::test {

// Line i of form n; a test fails on a line the form does not have.
inline LineKind installedKind(int form, int i) {
  static const std::vector<setup::LineTable> tables = [] {
    setup::LineTablesResult r = setup::parseLineTables(setup::embeddedFormLines());
    EXPECT_TRUE(r.ok()) << r.error;
    return r.tables;
  }();
  const setup::LineTable* t = setup::findLineTable(tables, "BdFormu" + std::to_string(form) + ".dbf");
  if (!t || i < 1 || i > static_cast<int>(t->lines.size())) {
    ADD_FAILURE() << "form " << form << " has no line " << i;
    return LineKind::Computed;
  }
  return formConstants(form).kindOf(i, t->lines[static_cast<std::size_t>(i - 1)].total);
}

// The lines of form n the grid takes typing into, as "yy-y...".
inline std::string typedLines(int form) {
  std::string out;
  for (int i = 1; i <= formConstants(form).values; ++i) out += typedInto(installedKind(form, i)) ? 'y' : '-';
  return out;
}

}  // namespace forms::test
