// The master-data windows (declarants, properties, vehicles): a non-modal
// MDI child, at most one per title, over one table kept open under its alias
// while the window is open. A bar NUEVO, EDITAR, BORRAR, BUSCAR, CERRAR with
// an "Ordenado por:" list of the table's orders; a panel of buttons that open
// the forms for the record under the cursor; the records in a grid. Closing
// the window closes the table and empties G_CAMINO.
//
// Each window is a MasterWindowSetup: what differs between the three.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "forms/registry.h"
#include "gui/colors.h"
#include "gui/column.h"
#include "xb/value.h"

namespace dbf {
class WorkArea;
}
namespace kit {
class TSBrowse;
class TMdiChild;
}  // namespace kit
namespace xb {
class Runtime;
}

namespace declarants {

struct MasterColumn {
  std::string header;  // Windows-1252; "\r\n" breaks the line
  std::function<std::string(dbf::WorkArea&)> cell;
  kit::Align align;
  int width;
};

// A panel button and its command: run returns false when the command is not
// there yet (its module was not registered), and the button tells the user
// so.
struct PanelButton {
  int row, col, width, height;
  std::string prompt;  // Windows-1252
  std::string name;    // the button's object name, "FORMULAR7"
  std::function<bool(xb::Runtime&)> run;
};

// A button for each form of the runtime's registry whose returns belong to
// that kind of subject, where the registry places it on the panel; it opens
// the form through the form's registry command.
std::vector<PanelButton> formButtons(xb::Runtime& rt, forms::SubjectKind subject, int width);

struct MasterWindowSetup {
  std::string title;  // Windows-1252
  std::string name;   // object names: name + "Window", "Bar", "Grid"
  std::string alias;
  const char* tableVar;  // program-wide variable naming the table, and its default
  const char* defaultTable;
  const char* indexVar;
  const char* defaultIndex;
  int startOrder = 1;
  std::vector<std::string> orderItems;  // Windows-1252; the first shown at first
  std::function<int(const std::string&)> orderOf;
  int orderListWidth = 160;
  std::vector<MasterColumn> columns;
  int frozenColumns = 3;
  kit::Color gradeTo;  // rows go from white to this colour
  int gridLeft = 227;
  int splitterLeft = 222;
  std::vector<PanelButton> buttons;
  // The record dialog: 'I' insert, 'M' modify, 'B' delete.
  std::function<void(char mode, kit::TSBrowse* grid)> edit;
};

// Opens the window unless one with that title is open (then nothing
// happens). Nothing is built when the table cannot be opened (the opener
// has told the user). Returns at once; the window lives in the main
// window's loop.
void openMasterWindow(xb::Runtime& rt, MasterWindowSetup setup);
// The open window of that title (Windows-1252) and its grid, if any.
kit::TMdiChild* masterWindow(const std::string& title);
kit::TSBrowse* masterGrid(const std::string& title);

// A text field of the area's current record as stored ("" without the field).
std::string fieldText(dbf::WorkArea& area, const char* field);

}  // namespace declarants
