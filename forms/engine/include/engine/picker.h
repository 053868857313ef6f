// The modal grid pickers the forms fall back on when no master-data window
// holds the record they need: one table opened under its own alias, shown in
// a grid; Enter or a double click picks the row under the cursor.
#pragma once

#include <functional>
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

}  // namespace forms
