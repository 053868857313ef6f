// Line arithmetic of form 3, the monthly withholding-at-source return
// (34 lines), and its periods.
//
// Lines 29, 31, 32 and 33 (what the user suggests paying for penalties and
// for each kind of withholding) are prefilled from lines 27, 18, 22 and 25
// and may be typed over: a typed value stays until the user edits any
// other line, which prefills the four again. An import types no line, so
// its recomputation prefills them.
#pragma once

#include <string>
#include <vector>

#include "engine/rules.h"

namespace forms {

// True for the lines the user may type over their prefilled value.
inline bool form3Prefilled(int position) {
  return position == 29 || position == 31 || position == 32 || position == 33;
}

namespace rules {

// `edited` is the line just typed into (0: none, as after an import).
template <class T>
void form3Recompute(std::vector<T>& r, int edited) {
  r[18] = T(0);
  for (int i = 1; i <= 17; ++i) r[18] = r[18] + r[i];
  r[22] = r[19] + r[20] + r[21];
  r[25] = r[23] + r[24];
  r[26] = r[18] + r[22] + r[25];
  r[28] = r[26] + r[27];
  if (!form3Prefilled(edited)) {
    r[29] = r[27];
    r[31] = r[18];
    r[32] = r[22];
    r[33] = r[25];
  }
  r[34] = r[29] + r[30] + r[31] + r[32] + r[33];
}

}  // namespace rules

// SUMALINEAS3: line `position` has just been typed (its new value already
// stored in r).
inline void form3AfterEdit(Lines& r, int position) { rules::form3Recompute(r, position); }
// The recomputation after an import.
inline void form3Recompute(Lines& r) { rules::form3Recompute(r, 0); }

// The period combo box's entries (Windows-1252): the placeholder, then the
// twelve months "01  Enero" .. "12  Diciembre".
const std::vector<std::string>& form3Periods();

}  // namespace forms
