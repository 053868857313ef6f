// The rows of the industry-and-commerce forms (4 and 5) as their grids show
// them: the line number the printed form gives each row and how its concept
// stands.
//
// Their grids mix numbered lines with unnumbered rows (a sanction code, a
// project number) and, on form 4, the row that holds the voluntary
// contribution's "S"/"N" choice. What a row holds and whether the user may
// type into it is its line kind in the forms' registry (forms/registry.h).
// The rows are addressed by position, 1 .. N, as the arithmetic and the
// stored fields F1 .. FN are.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "engine/rules.h"

namespace forms::ica {

struct RowSetup {
  int line;   // the line number the form prints, 0 for an unnumbered row
  int padTo;  // the concept stands right-aligned in this width, 0: as read
};

// Row i (1 .. the table's size) of a form's row table; throws
// std::out_of_range for any other i.
const RowSetup& rowOf(std::span<const RowSetup> rows, int i);

// The line number as the grid shows it: "11", or two blanks when unnumbered.
std::string shownLine(const RowSetup& s);

// The concept text as the grid shows it: padded on the left to s.padTo.
std::string shownConcept(const RowSetup& s, const std::string& concepto);

// True when a row with this (trimmed) line code is painted darker.
bool darkerRow(const std::vector<std::string>& darkerCodes, const std::string& item);

// Something is entered: a row is not 0 (a choice row holds 1 for "S").
inline bool anyEntered(const Lines& r) {
  return std::any_of(r.begin() + 1, r.end(), [](double x) { return x != 0; });
}

}  // namespace forms::ica
