// The lookup list: a modal grid of rows from which the user picks one, and
// the value list that shows texts or rows of an array.
#pragma once

#include <QFont>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/colors.h"

class QWidget;

namespace kit {
class TSBrowse;
}

namespace reports {

// A dialog "Seleccione " + title over rows (one text per column, headers
// above), widened by widthAdd and heightened by heightAdd pixels, starting
// on row start. Double click, Enter or "&Seleccionar" choose; "&Cancelar",
// Esc or the close box return nothing. Texts are Windows-1252.
// The same grid titled and captioned as asked: an empty cancel caption
// leaves the cancel button out. With a search, a "&Buscar" button runs it
// from the current row and the grid moves to the row it gives back.
struct ListLook {
  std::string title;
  std::string chooseCaption = "&Seleccionar";
  std::string cancelCaption = "&Cancelar";
  int widthAdd = 0, heightAdd = 0, start = 0;
  std::function<std::optional<int>(QWidget* dialog, int row)> search;
  std::optional<QFont> font;  // the grid's; the dialog's when none
};
std::optional<int> pickRow(const std::vector<std::vector<std::string>>& rows, const std::vector<std::string>& headers,
                           const ListLook& look);

// The list colours: the focused row black on green, the heading white on
// navy, over black on light grey.
inline constexpr kit::Color kListText = kit::nRGB(0, 0, 0), kListPane = kit::nRGB(225, 225, 225),
                            kListFocusText = kit::nRGB(0, 0, 0), kListFocusPane = kit::nRGB(0, 228, 0),
                            kListHeadText = kit::nRGB(255, 255, 255), kListHeadPane = kit::nRGB(0, 0, 128);
// Gives a grid the list colours of its focused row and heading.
void colourAsList(kit::TSBrowse& grid);

// The value list: a resizable dialog placed by text rows and columns, in
// "Courier" 9, with one button that closes it. Texts show in a list box and
// give the position chosen (1-based; 0 when none); rows of an array show in
// a grid of up to 5 columns and give 1.
struct ValueListLook {
  std::string title = "Array list";
  int top = 9, left = 9, bottom = 22, right = 95;
  std::string button = "&Close";
};
int valueList(const std::vector<std::string>& texts, const ValueListLook& look);
int valueGrid(const std::vector<std::vector<std::string>>& rows, const ValueListLook& look);

}  // namespace reports
