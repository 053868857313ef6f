// Line arithmetic of form 1, the income-tax return of legal entities
// (59 lines).
//
// After every edit of a value the derived lines are recomputed in a fixed
// order, later rules using the results of earlier ones. Line 10 (total
// gross assets) is carried as a running total of lines 4 to 9 while the user
// types; a recomputation after an import sums it afresh. A return of income
// and assets only (the declarant's ING_PAT) has no taxable income: lines 28
// and 29 stay 0.
#pragma once

#include "engine/rules.h"

namespace forms {

inline constexpr int kForm1Lines = 59;

namespace rules {

// Every derived line but line 10, in the form's order.
template <class T>
void form1Derived(std::vector<T>& r, bool incomeAndAssetsOnly) {
  r[12] = max0(r[10] - r[11]);
  r[16] = r[13] + r[14] + r[15];
  r[19] = r[16] - r[17] - r[18];
  r[22] = r[20] + r[21];
  r[27] = r[23] + r[24] + r[25] + r[26];
  r[28] = max0(r[19] - r[22] - r[27]);
  r[29] = max0(r[22] + r[27] - r[19]);
  if (incomeAndAssetsOnly) {
    r[28] = T(0);
    r[29] = T(0);
  }
  r[31] = r[28] - r[30];
  r[35] = max0(larger(r[31], r[32]) - r[33] + r[34]);
  r[39] = max0(r[36] - r[37] - r[38]);
  r[42] = r[40] - r[41];
  r[45] = r[42] + r[43] + r[44];
  r[50] = r[48] + r[49];
  r[52] = max0(r[45] + r[51] - r[46] - r[47] - r[50]);
  r[54] = max0(r[45] + r[51] + r[53] - r[46] - r[47] - r[50]);
  r[55] = max0(r[46] + r[47] + r[50] - r[45] - r[51] - r[53]);
  r[59] = r[56] + r[57] + r[58];
}

// Line 10 summed from lines 4 to 9, then the other derived lines.
template <class T>
void form1Recompute(std::vector<T>& r, bool incomeAndAssetsOnly) {
  r[10] = r[4] + r[5] + r[6] + r[7] + r[8] + r[9];
  form1Derived(r, incomeAndAssetsOnly);
}

}  // namespace rules

// SUMALINEAS: line `position` has just changed from nOld to nNew (both
// already rounded); an edit of lines 4 to 9 moves line 10 by the difference.
void form1AfterEdit(Lines& r, int position, double nNew, double nOld, bool incomeAndAssetsOnly);

// ACTUASUMAS1: declaration type 2 (income and assets only) clears lines 28,
// 29, 31 and 35; type 1 computes them from the present values.
void form1ApplyType(Lines& r, int type);

// The recomputation after an import: line 10 is the sum of lines 4 to 9.
inline void form1Recompute(Lines& r, bool incomeAndAssetsOnly) { rules::form1Recompute(r, incomeAndAssetsOnly); }

}  // namespace forms
