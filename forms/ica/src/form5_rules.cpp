/*
 * Row arithmetic of form 5: derive recomputes rows 4, 7 and 10 from the typed rows and replaces
 * row 8 with row 7 except on an edit of row 8 itself; an edit caps row 3 at row 2, an import does
 * not.
 */
#include "ica/form5_rules.h"

namespace forms {

namespace {

// Row 6 (the sanction code) is unnumbered.
constexpr ica::RowSetup kRows[] = {
    {8, 0}, {9, 0}, {10, 0}, {11, 0}, {12, 0}, {0, 100}, {13, 0}, {14, 0}, {15, 0}, {16, 0},
};

void derive(Lines& r, int e) {
  r[4] = r[2] - r[3];
  r[7] = r[4] + r[5];
  if (e != 8) r[8] = r[7];
  r[10] = r[8] + r[9];
}

}  // namespace

const ica::RowSetup& form5Row(int i) { return ica::rowOf(kRows, i); }

const std::vector<std::string>& form5DarkerCodes() {
  static const std::vector<std::string> codes = {"BH", "HA", "TP"};
  return codes;
}

void form5AfterEdit(Lines& r, int row) {
  if (r[3] > r[2]) r[3] = r[2];
  derive(r, row);
}

void form5AfterImport(Lines& r) { derive(r, 0); }

}  // namespace forms
