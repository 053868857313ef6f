#include "ica/form5_rules.h"

namespace forms {

namespace {

using ica::RowKind;

constexpr ica::RowSetup kRows[kForm5Lines] = {
    {RowKind::Amount, 8, 0},  {RowKind::Amount, 9, 0},      {RowKind::Amount, 10, 0}, {RowKind::Total, 11, 0},
    {RowKind::Amount, 12, 0}, {RowKind::Unrounded, 0, 100}, {RowKind::Total, 13, 0},  {RowKind::Computed, 14, 0},
    {RowKind::Amount, 15, 0}, {RowKind::Total, 16, 0},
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
