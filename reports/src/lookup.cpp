/*
 * Builds the lookup pickers. pickRow places a Grid and buttons in dialog units on a dialog sized
 * by the look, colours it from the list colours, and returns the row given by one choose lambda
 * that double click, Enter and the choose button share. valueList and valueGrid make a resizable
 * Courier dialog placed by text rows and columns and hand it to runValueList, which adds the
 * closing button and lays out again on each resize through OnResize. Each font is ended only after
 * its dialog returns.
 */
#include "reports/lookup.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>

#include "gui/browse.h"
#include "gui/controls.h"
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
  // Set by pickRow; while empty, Enter keeps the table's own handling.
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

// Lays the value list out again whenever its dialog changes size.
class OnResize : public QObject {
 public:
  // Parented to the watched dialog, so it lives exactly as long as the dialog.
  OnResize(QWidget* watched, std::function<void()> layout) : QObject(watched), layout_(std::move(layout)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize) layout_();
    // Returning false lets the resize go on to the dialog; the filter only watches.
    return false;
  }

 private:
  std::function<void()> layout_;
};

// Text rows of 16 pixels and columns of 8 place the value list on the screen.
constexpr int kRowPixels = 16, kColumnPixels = 8;
constexpr int kButtonWidth = 70, kButtonHeight = 22;

// Builds the value list's dialog around its list (a list box or a grid) and
// runs it; the list is laid out again on every resize.
void runValueList(kit::TDialog& dlg, QWidget* list, const ValueListLook& look) {
  // The list fills the dialog less 17 pixels across and 69 down, the button
  // keeps 84 pixels from the right and 57 from the bottom, with 10 more down
  // for both under large fonts; the dialog's size is its frame's.
  const int extra = dlg.logicalDpiY() > 96 ? 10 : 0;
  auto* button = new kit::TButton(&dlg, 0, 0, kButtonWidth, kButtonHeight, look.button, [&dlg] { dlg.End(kit::IDOK); });
  button->setDefault(true);
  auto layout = [&dlg, list, button, extra] {
    const QSize outer = dlg.frameGeometry().size();
    // Offset of the client area inside the frame: with a 700-pixel-wide frame and an offset of 8,
    // the button's x is 700 - 84 - 8 = 608.
    const QPoint client = dlg.geometry().topLeft() - dlg.frameGeometry().topLeft();
    // Clamping at zero keeps the list from a negative size when the dialog shrinks below 17 by 69
    // pixels.
    list->setGeometry(0, 0, std::max(0, outer.width() - 17), std::max(0, outer.height() - 69 - extra));
    button->move(QPoint(outer.width() - 84, outer.height() - 57 - extra) - client);
  };
  new OnResize(&dlg, layout);
  // Run once before activation so the first view is laid out; OnResize handles later sizes.
  layout();
  kit::TDialog::Activation how;
  // Not centred, so the dialog stays where the look's rows and columns put it.
  how.centered = false;
  how.init = [list](kit::TDialog&) { list->setFocus(); };
  dlg.Activate(how);
}

// A resizable dialog at the look's rows and columns, in "Courier" 9.
std::unique_ptr<kit::TDialog> valueListDialog(const ValueListLook& look, kit::TFont& font) {
  // The defaults top 9, left 9, bottom 22, right 95 become 144, 72, 352 and 760 pixels.
  auto dlg = std::make_unique<kit::TDialog>(look.top * kRowPixels, look.left * kColumnPixels, look.bottom * kRowPixels,
                                            look.right * kColumnPixels, look.title, nullptr, true);
  // Clearing both limits lets the user resize the dialog to any size.
  dlg->setMinimumSize(0, 0);
  dlg->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  dlg->SetFont(font);
  return dlg;
}

}  // namespace

void colourAsList(kit::TSBrowse& grid) {
  grid.SetColor({kit::CLR_FOCUSTEXT, kit::CLR_FOCUSPANE, kit::CLR_HEADTEXT, kit::CLR_HEADPANE},
                {kListFocusText, kListFocusPane, kListHeadText, kListHeadPane});
}

int valueList(const std::vector<std::string>& texts, const ValueListLook& look) {
  kit::TFont font("Courier", 0, 9);
  auto dlg = valueListDialog(look, font);
  // The result is read from currentRow below, not from the bound text.
  std::string chosen = texts.empty() ? std::string() : texts.front();
  auto* list = new kit::TListBox(dlg.get(), 0, 0, 10, 10, kit::Binding::of(chosen), texts);
  list->setAccessibleName(kit::toQt(look.title));
  if (!texts.empty()) list->Select(1);
  runValueList(*dlg, list, look);
  // currentRow is -1 when no row is current, giving 0; the first text gives 1.
  const int at = list->currentRow() + 1;
  font.End();
  return at;
}

int valueGrid(const std::vector<std::vector<std::string>>& rows, const ValueListLook& look) {
  kit::TFont font("Courier", 0, 9);
  auto dlg = valueListDialog(look, font);
  // Columns come from the first row only: 8 items show 5 columns, none shows 1; cells beyond that
  // are dropped.
  const std::size_t columns = rows.empty() ? 1 : std::clamp<std::size_t>(rows.front().size(), 1, 5);
  auto* grid = new QTableWidget(static_cast<int>(rows.size()), static_cast<int>(columns), dlg.get());
  grid->setAccessibleName(kit::toQt(look.title));
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->hide();
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < columns && c < rows[r].size(); ++c)
      grid->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(kit::toQt(rows[r][c])));
  runValueList(*dlg, grid, look);
  font.End();
  // Returns 1 whichever row was selected.
  return 1;
}

std::optional<int> pickRow(const std::vector<std::vector<std::string>>& rows, const std::vector<std::string>& headers,
                           const ListLook& options) {
  // widthAdd is held at -300 or more, so -400 acts as -300; heightAdd is not limited.
  const int widthAdd = std::max(options.widthAdd, -300), heightAdd = options.heightAdd, start = options.start;
  const std::string& title = options.title;
  kit::TDialog dlg(1, 1, 247 + heightAdd, 515 + widthAdd, title, nullptr, true);
  kit::TFont font("Ms Sans Serif", 0, -11);
  dlg.SetFont(font);
  // Grid and buttons in dialog units; the buttons follow the grid's growth.
  auto at = [&](int row, int col, int width, int height) { return dlg.toPixels(col, row, width, height); };
  auto* grid =
      new Grid(static_cast<int>(rows.size()), static_cast<int>(std::max<std::size_t>(1, headers.size())), &dlg);
  // The grid grows by half of each addition: widthAdd 100 widens it from 195 to 245 dialog units.
  grid->setGeometry(at(3, 3, 195 + widthAdd / 2, 118 + heightAdd / 2));
  grid->setAccessibleName(kit::toQt(title));
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setStretchLastSection(true);
  if (options.font) grid->setFont(*options.font);
  auto css = [](kit::Color c) { return kit::toQColor(c).name(); };
  grid->setStyleSheet(QString("QTableWidget { color: %1; background: %2; selection-color: %3; "
                              "selection-background-color: %4; }"
                              "QHeaderView::section { color: %5; background: %6; }")
                          .arg(css(kListText), css(kListPane), css(kListFocusText), css(kListFocusPane),
                               css(kListHeadText), css(kListHeadPane)));
  QStringList labels;
  for (const std::string& h : headers) labels << kit::toQt(h);
  grid->setHorizontalHeaderLabels(labels);
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size() && c < headers.size(); ++c)
      grid->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(kit::toQt(rows[r][c])));
  // start is clamped to the rows: 10 on 4 rows selects row 3, a negative start row 0.
  if (!rows.empty()) grid->selectRow(std::clamp(start, 0, static_cast<int>(rows.size()) - 1));

  std::optional<int> chosen;
  auto choose = [&] {
    // With no row current chosen stays empty, so the dialog returns nothing, as a cancel would.
    if (grid->currentRow() >= 0) chosen = grid->currentRow();
    dlg.End(kit::IDOK);
  };
  grid->choose = choose;
  QObject::connect(grid, &QTableWidget::cellDoubleClicked, &dlg, [&](int, int) { choose(); });
  // Buttons move down a third of heightAdd and right half of widthAdd: heightAdd 30 and widthAdd
  // 100 move the choose button from 38, 205 to 48, 255.
  const int down = heightAdd / 3, right = widthAdd / 2;
  kit::TSButton::Look look;
  auto button = [&](int row, int col, int width, const std::string& caption, std::function<void()> action) {
    const QRect r = at(row + down, col + right, width, 13);
    new kit::TSButton(&dlg, r.top(), r.left(), r.width(), r.height(), caption, look, std::move(action));
  };
  button(38, 205, 42, options.chooseCaption, choose);
  if (options.search)
    button(63, 208, 37, "&Buscar", [&] {
      // The search starts at row 0 when no row is current; a row outside the grid leaves the
      // selection as it was.
      const std::optional<int> found = options.search(&dlg, std::max(grid->currentRow(), 0));
      if (found && *found >= 0 && *found < grid->rowCount()) grid->selectRow(*found);
      grid->setFocus();
    });
  // Without a cancel button, Esc and the close box still end the dialog with chosen empty.
  if (!options.cancelCaption.empty()) button(88, 208, 37, options.cancelCaption, [&] { dlg.End(kit::IDCANCEL); });
  kit::TDialog::Activation how;
  how.init = [grid](kit::TDialog& d) {
    // This desktop's fonts may run wider than the ones the sizes were made for.
    for (auto* b : d.findChildren<kit::TSButton*>()) {
      // The accelerator mark is not drawn, so it is removed before measuring.
      const QString caption = kit::toQt(b->GetText()).remove('&');
      const QRect area = b->captionArea();
      const int missing =
          QFontMetrics(b->font()).boundingRect(area, Qt::AlignCenter | Qt::TextWordWrap, caption).width() -
          area.width();
      // Buttons only widen, to the right, by the width the caption lacks; none is narrowed.
      if (missing > 0) b->resize(b->width() + missing, b->height());
    }
    // Focus starts on the grid so Enter and the arrow keys act on it at once.
    grid->setFocus();
  };
  dlg.Activate(how);
  font.End();
  // Only choose sets chosen, so cancel, Esc and the close box all give nothing.
  return chosen;
}

}  // namespace reports
