#include "ica/form4_rules.h"

#include "xb/lib_format.h"

namespace forms {

namespace {

using ica::RowKind;

constexpr ica::RowSetup kRows[kForm4Lines] = {
    {RowKind::Amount, 11, 0},     {RowKind::Amount, 12, 0}, {RowKind::Total, 13, 0},     {RowKind::Amount, 14, 0},
    {RowKind::Amount, 15, 0},     {RowKind::Total, 16, 0},  {RowKind::Amount, 17, 0},    {RowKind::Computed, 18, 0},
    {RowKind::Amount, 19, 0},     {RowKind::Total, 20, 0},  {RowKind::Amount, 21, 0},    {RowKind::Amount, 22, 0},
    {RowKind::Unrounded, 0, 100}, {RowKind::Total, 23, 0},  {RowKind::Computed, 24, 0},  {RowKind::Amount, 25, 0},
    {RowKind::Total, 26, 0},      {RowKind::Choice, 0, 90}, {RowKind::Unrounded, 0, 90}, {RowKind::Computed, 27, 0},
    {RowKind::Total, 28, 0},
};

// Percentages of whole pesos, exact in binary, then to the nearest thousand.
double percentRounded(double amount, int percent) { return xb::fmt::roundHalfAway(amount * percent / 100, -3) + 0.0; }

double contribution(const Lines& r) { return form4Contributes(r) ? percentRounded(r[10], 10) : 0.0; }

// The derived rows after an edit of row e (0: no row typed, as after an
// import). Typed rows 8, 15 and 20 are kept for edits below them.
void derive(Lines& r, int e) {
  r[3] = r[1] - r[2];
  r[6] = r[3] - r[4] - r[5];
  if (e < 8) r[8] = percentRounded(r[7], 15);
  r[10] = r[7] + r[8] + r[9];
  if (r[11] > r[7]) r[11] = r[7];
  r[14] = r[10] - r[11] + r[12];
  if (e < 15) r[15] = r[14];
  r[17] = r[15] + r[16];
  if (e != 20) r[20] = contribution(r);
  r[21] = r[17] + r[20];
}

double sum(const TaxableBases& bases) { return bases[0] + bases[1] + bases[2] + bases[3]; }

}  // namespace

const ica::RowSetup& form4Row(int i) { return ica::rowOf(kRows, i); }

const std::vector<std::string>& form4DarkerCodes() {
  static const std::vector<std::string> codes = {"BT", "BE", "FU", "HA", "TP", "TA"};
  return codes;
}

void form4AfterEdit(Lines& r, int row) { derive(r, row); }

void form4AfterBases(Lines& r, const TaxableBases& bases) {
  r[1] = sum(bases);
  derive(r, 1);
}

void form4SetContribution(Lines& r, bool yes) {
  r[kForm4ChoiceRow] = yes ? 1 : 0;
  form4AfterLoad(r);
  r[21] = r[17] + r[20];
}

void form4AfterLoad(Lines& r) { r[20] = contribution(r); }

void form4AfterImport(Lines& r, const TaxableBases& bases) {
  r[1] = sum(bases);
  derive(r, 0);
}

}  // namespace forms
