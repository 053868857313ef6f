#include "ica/form4_rules.h"

namespace forms {

namespace {

// Rows 13 (sanction code), 18 (the choice) and 19 (project number) are
// unnumbered.
constexpr ica::RowSetup kRows[] = {
    {11, 0}, {12, 0},  {13, 0}, {14, 0}, {15, 0}, {16, 0}, {17, 0}, {18, 0}, {19, 0}, {20, 0}, {21, 0},
    {22, 0}, {0, 100}, {23, 0}, {24, 0}, {25, 0}, {26, 0}, {0, 90}, {0, 90}, {27, 0}, {28, 0},
};

// Percentages of whole pesos, exact in binary, then to the nearest thousand.
double percentRounded(double amount, int percent) { return roundThousands(amount * percent / 100) + 0.0; }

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
  r[static_cast<std::size_t>(form4ChoiceRow())] = yes ? 1 : 0;
  form4AfterLoad(r);
  r[21] = r[17] + r[20];
}

void form4AfterLoad(Lines& r) { r[20] = contribution(r); }

void form4AfterImport(Lines& r, const TaxableBases& bases) {
  r[1] = sum(bases);
  derive(r, 0);
}

bool form4ActivityCodeValid(std::string_view code) {
  if (code.find_first_not_of(" -") == std::string_view::npos) return true;
  while (!code.empty() && code.back() == ' ') code.remove_suffix(1);
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return code.size() == 6 && digit(code[0]) && digit(code[1]) && digit(code[2]) && digit(code[3]) && code[4] == '-' &&
         digit(code[5]);
}

}  // namespace forms
