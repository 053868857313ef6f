#include "reports/lookup.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>

#include "gui/dialog.h"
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
  kit::TDialog dlg(1, 1, 300 + heightAdd, 515 + widthAdd, title, nullptr, true);
  auto* grid =
      new Grid(static_cast<int>(rows.size()), static_cast<int>(std::max<std::size_t>(1, headers.size())), &dlg);
  grid->setGeometry(6, 6, 390 + widthAdd, 236 + heightAdd);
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
  const int left = 402 + widthAdd, top = heightAdd / 3;
  kit::TSButton::Look look;
  new kit::TSButton(&dlg, 76 + top, left, 96, 26, options.chooseCaption, look, choose);
  if (!options.cancelCaption.empty())
    new kit::TSButton(&dlg, 176 + top, left, 96, 26, options.cancelCaption, look, [&] { dlg.End(kit::IDCANCEL); });
  kit::TDialog::Activation how;
  how.init = [grid](kit::TDialog&) { grid->setFocus(); };
  dlg.Activate(how);
  return chosen;
}

}  // namespace reports
