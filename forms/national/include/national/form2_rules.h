// Line arithmetic of form 2, the bimonthly sales-tax return (43 lines), and
// its periods.
//
// The same rules serve every edit and the recomputation after an import:
// nothing depends on the line typed into. Lines 8 and 15 may be negative;
// the balance lines 31/32, 35, 37 and 38 are clamped at 0 and their
// counterpart carries the difference.
#pragma once

#include <string>
#include <vector>

#include "engine/rules.h"

namespace forms {

namespace rules {

template <class T>
void form2Recompute(std::vector<T>& r) {
  r[6] = r[1] + r[2] + r[3] + r[4] + r[5];
  r[8] = r[6] - r[7];
  r[13] = r[9] + r[10] + r[11] + r[12];
  r[15] = r[13] - r[14];
  r[25] = r[16] + r[17] + r[18] + r[19] + r[20] + r[21] + r[22] + r[23] + r[24];
  r[30] = r[26] + r[27] + r[28] + r[29];
  r[31] = max0(r[25] - r[30]);
  r[32] = max0(r[30] - r[25]);
  r[35] = max0(r[31] - r[32] - r[33] - r[34]);
  r[37] = max0(r[31] - r[32] - r[33] - r[34] + r[36]);
  r[38] = max0(r[32] + r[33] + r[34] - r[31] - r[36]);
  r[43] = r[40] + r[41] + r[42];
}

}  // namespace rules

// SUMALINEAS2 and the recomputation after an import.
inline void form2Recompute(Lines& r) { rules::form2Recompute(r); }

// The period combo box's entries (Windows-1252): the placeholder, then the
// six two-month periods "01  Enero-Febrero" .. "06  Noviembre-Diciembre".
const std::vector<std::string>& form2Periods();

}  // namespace forms
