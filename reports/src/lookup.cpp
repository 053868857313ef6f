#include "reports/lookup.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>

#include "gui/dialog.h"
#include "gui/gdi.h"
#include "gui/sbutton.h"
#include "gui/text.h"
#include "host/codepage.h"

namespace reports {
namespace {

using kit::nRGB;

// Enter on the grid chooses, as a double click does.
class Grid : public QTableWidget {
 public:
  using QTableWidget::QTableWidget;
  std::function<void()> choose;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && choose) {
      choose();
      return;
    }
    QTableWidget::keyPressEvent(e);
  }
};

}  // namespace

std::optional<int> lookupList(const std::vector<std::vector<std::string>>& rows,
                              const std::vector<std::string>& headers, const std::string& title, int widthAdd,
                              int heightAdd, int start) {
  ListLook look;
  look.title = "Seleccione " + title;
  look.widthAdd = widthAdd;
  look.heightAdd = heightAdd;
  look.start = start;
  return pickRow(rows, headers, look);
}

std::optional<int> pickRow(const std::vector<std::vector<std::string>>& rows, const std::vector<std::string>& headers,
                           const ListLook& options) {
  const int widthAdd = std::max(options.widthAdd, -300), heightAdd = options.heightAdd, start = options.start;
  const std::string& title = options.title;
  kit::TDialog dlg(1, 1, 247 + heightAdd, 515 + widthAdd, title, nullptr, true);
  kit::TFont font("Ms Sans Serif", 0, -11);
  dlg.SetFont(font);
  // Grid and buttons in dialog units; the buttons follow the grid's growth.
  auto at = [&](int row, int col, int width, int height) { return dlg.toPixels(col, row, width, height); };
  auto* grid =
      new Grid(static_cast<int>(rows.size()), static_cast<int>(std::max<std::size_t>(1, headers.size())), &dlg);
  grid->setGeometry(at(3, 3, 195 + widthAdd / 2, 118 + heightAdd / 2));
  grid->setAccessibleName(kit::toQt(title));
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->setStyleSheet(
      "QTableWidget { color: black; background: rgb(225,225,225); "
      "selection-color: black; selection-background-color: rgb(0,228,0); }"
      "QHeaderView::section { color: white; background: rgb(0,0,128); }");
  QStringList labels;
  for (const std::string& h : headers) labels << kit::toQt(h);
  grid->setHorizontalHeaderLabels(labels);
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size() && c < headers.size(); ++c)
      grid->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(kit::toQt(rows[r][c])));
  if (!rows.empty()) grid->selectRow(std::clamp(start, 0, static_cast<int>(rows.size()) - 1));

  std::optional<int> chosen;
  auto choose = [&] {
    if (grid->currentRow() >= 0) chosen = grid->currentRow();
    dlg.End(kit::IDOK);
  };
  grid->choose = choose;
  QObject::connect(grid, &QTableWidget::cellDoubleClicked, &dlg, [&](int, int) { choose(); });
  const int down = heightAdd / 3, right = widthAdd / 2;
  kit::TSButton::Look look;
  auto button = [&](int row, int col, int width, const std::string& caption, std::function<void()> action) {
    const QRect r = at(row + down, col + right, width, 13);
    new kit::TSButton(&dlg, r.top(), r.left(), r.width(), r.height(), caption, look, std::move(action));
  };
  button(38, 205, 42, options.chooseCaption, choose);
  if (options.search)
    button(63, 208, 37, "&Buscar", [&] {
      const std::optional<int> found = options.search(&dlg, std::max(grid->currentRow(), 0));
      if (found && *found >= 0 && *found < grid->rowCount()) grid->selectRow(*found);
      grid->setFocus();
    });
  if (!options.cancelCaption.empty()) button(88, 208, 37, options.cancelCaption, [&] { dlg.End(kit::IDCANCEL); });
  kit::TDialog::Activation how;
  how.init = [grid](kit::TDialog& d) {
    // This desktop's fonts may run wider than the ones the sizes were made for.
    for (auto* b : d.findChildren<kit::TSButton*>()) {
      const QString caption = kit::toQt(b->GetText()).remove('&');
      const QRect area = b->captionArea();
      const int missing =
          QFontMetrics(b->font()).boundingRect(area, Qt::AlignCenter | Qt::TextWordWrap, caption).width() -
          area.width();
      if (missing > 0) b->resize(b->width() + missing, b->height());
    }
    grid->setFocus();
  };
  dlg.Activate(how);
  font.End();
  return chosen;
}

}  // namespace reports
