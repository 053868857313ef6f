// Line arithmetic of form 6, the income-tax return of individuals
// (45 lines): no declaration type and no running total, so the same rules
// serve every edit and the recomputation after an import.
#pragma once

#include "engine/rules.h"

namespace forms {

inline constexpr int kForm6Lines = 45;

namespace rules {

template <class T>
void form6Recompute(std::vector<T>& r) {
  r[6] = max0(r[4] - r[5]);
  r[11] = r[7] + r[8] + r[9] + r[10];
  r[13] = r[11] - r[12];
  r[16] = r[14] + r[15];
  r[17] = max0(r[13] - r[16]);
  r[18] = max0(r[16] - r[13]);
  r[20] = r[17] - r[19];
  r[24] = max0(larger(r[20], r[21]) - r[22] + r[23]);
  r[28] = max0(r[25] - r[26] - r[27]);
  r[31] = r[29] - r[30];
  r[33] = r[31] + r[32];
  r[38] = max0(r[33] + r[37] - r[34] - r[35] - r[36]);
  r[40] = max0(r[33] + r[37] + r[39] - r[34] - r[35] - r[36]);
  r[41] = max0(r[34] + r[35] + r[36] - r[33] - r[37] - r[39]);
  r[45] = r[42] + r[43] + r[44];
}

}  // namespace rules

// SUMALINEAS6 and the recomputation after an import.
inline void form6Recompute(Lines& r) { rules::form6Recompute(r); }

}  // namespace forms
