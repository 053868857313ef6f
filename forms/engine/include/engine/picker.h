// The modal pickers of the forms: the grid pickers they fall back on when
// no master-data window holds the record they need (one table opened under
// its own alias, shown in a grid; Enter or a double click picks the row
// under the cursor), and the list of years a year choice offers.
#pragma once

#include <QPoint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/column.h"

namespace xb {
class Runtime;
}

namespace forms {

struct PickerColumn {
  std::string header;                 // Windows-1252
  std::function<std::string()> cell;  // read while the picker's table is current
  kit::Align align;
  int width;
};

struct GridPicker {
  const char* alias;  // the picker's own alias, "DatosDcl2"
  const char* table;  // catalogue variables of the table and its index
  const char* index;
  const char* order;     // tag the rows follow
  std::string title;     // Windows-1252
  std::string gridName;  // Windows-1252; what the grid says it is
  std::vector<PickerColumn> columns;
};

// Shows the picker; true when a row was picked and loaded into the edit
// variables. The table is closed again and the caller's area selected
// either way. An empty table is told ("No hay datos básicos de Declarantes").
bool pickFromGrid(xb::Runtime& rt, const GridPicker& picker);

// "Seleccione año": the years a form offers for a year choice, in a small
// box at the screen position `at` (centred without one). The box shows its
// whole title and every year whole, without scroll bars, and stands on
// `current` (on the first year when that is not in the list). A double
// click or Enter (the keypad's too) takes the highlighted year; `moved`
// runs with each year the user highlights. Nothing when the box was closed
// without a choice.
std::optional<std::string> pickYear(const std::vector<std::string>& years, const std::string& current, QWidget* parent,
                                    std::optional<QPoint> at,
                                    const std::function<void(const std::string&)>& moved = {});

}  // namespace forms
