/*
 * Helpers the grid uses for its numbered rows: lookup by row number, the printed line, the
 * right-aligned concept and the darker-row test.
 */
#include "ica/rows.h"

#include <algorithm>
#include <stdexcept>

namespace forms::ica {

// Row i is rows[i - 1]; 0 or past the end throws.
const RowSetup& rowOf(std::span<const RowSetup> rows, int i) {
  if (i < 1 || static_cast<std::size_t>(i) > rows.size()) throw std::out_of_range("row " + std::to_string(i));
  return rows[static_cast<std::size_t>(i) - 1];
}

std::string shownLine(const RowSetup& s) { return s.line ? std::to_string(s.line) : std::string(2, ' '); }

// Text as wide as padTo or wider is returned whole, never cut.
std::string shownConcept(const RowSetup& s, const std::string& concepto) {
  const auto width = static_cast<std::size_t>(s.padTo);
  if (concepto.size() >= width) return concepto;
  return std::string(width - concepto.size(), ' ') + concepto;
}

bool darkerRow(const std::vector<std::string>& darkerCodes, const std::string& item) {
  return std::find(darkerCodes.begin(), darkerCodes.end(), item) != darkerCodes.end();
}

}  // namespace forms::ica
