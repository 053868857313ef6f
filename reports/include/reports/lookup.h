// The lookup list: a modal grid of rows from which the user picks one.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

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
};
std::optional<int> pickRow(const std::vector<std::vector<std::string>>& rows, const std::vector<std::string>& headers,
                           const ListLook& look);

std::optional<int> lookupList(const std::vector<std::vector<std::string>>& rows,
                              const std::vector<std::string>& headers, const std::string& title, int widthAdd = 0,
                              int heightAdd = 0, int start = 0);

}  // namespace reports
