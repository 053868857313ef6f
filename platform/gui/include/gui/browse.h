// TSBrowse: the grid over an alias or an array.
//
// The grid shows one source model (AliasModel or ArrayModel) in a table view.
// Over an alias the cursor row is the area's current record: moving the cursor
// moves the record pointer, and UpStable brings the cursor back to the record
// after the program moved the pointer itself. The scroll bar stands for the
// logical key number within the key count, so only the rows on screen are read.
//
// Blocks meant for the user's actions (bChange, bLDblClick, bKeyDown, the edit
// blocks) run only for the user's actions, never for the program's moves. No
// exception thrown by a block leaves a Qt event handler.
#pragma once

#include <QObject>
#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <initializer_list>
#include <memory>

#include "gui/browse_model.h"
#include "gui/browse_source.h"
#include "gui/column.h"
#include "gui/keys.h"

class QTableView;
class QWidget;

namespace kit {

namespace detail {
class BrowseView;
}

class TSBrowse : public QObject {
  Q_OBJECT
 public:
  explicit TSBrowse(QWidget* parent = nullptr);
  ~TSBrowse() override;

  QTableView* view() const;
  QWidget* widget() const;

  // Sources. An alias grid shows the area's controlling order; SetAlias(nullptr)
  // lets go of the area (before the table is closed).
  void SetAlias(std::shared_ptr<AreaCursor> area);
  void SetArray(std::shared_ptr<ArrayRows> rows);
  AreaCursor* area() const;
  ArrayRows* aArray() const;
  BrowseModel* model() const { return model_.get(); }

  // Columns, in display order (1-based numbers everywhere).
  TSColumn& AddColumn(std::shared_ptr<TSColumn> column);
  TSColumn* Column(int nCol) const;
  int ColCount() const { return static_cast<int>(setup_.columns.size()); }

  void SetColor(int role, ColorSetting value);
  void SetColor(std::initializer_list<int> roles, std::initializer_list<ColorSetting> values);

  // Logical length: the block when set (for example the key count, 0 at end
  // of file), else the source's count. Read again by Refresh.
  void SetLogicLen(std::function<long()> block);
  long nLen() const;
  long nAt() const { return setup_.nAt; }
  int nCell() const;  // current column

  // Columns 1 .. nFreeze stay on screen when the others scroll sideways;
  // with lLockFreeze the cursor never enters them.
  void SetFreeze(int nFreeze, bool lLockFreeze);
  int nFreeze() const { return freeze_; }
  bool lLockFreeze() const { return lockFreeze_; }

  void SetRowHeight(int pixels);
  void SetHeaderHeight(int pixels);
  void SetNoHScroll(bool none);
  void SetNoHeader(bool none);  // grids without a heading row

  // User blocks.
  std::function<void(int nRow, int nCol, int nFlags)> bLDblClick;  // pixel position in the grid
  std::function<void(int nKey, int nFlags)> bKeyDown;              // before the grid's own handling
  std::function<void()> bChange;                                   // the user moved to another row

  // Program moves: they move the record pointer of an alias too, and fire no user block.
  void GoTop();
  void GoBottom();
  void GoUp();
  void GoDown();
  void GoToRow(long nAt);
  // Brings the cursor to the source's current position (after the program moved it).
  void UpStable();
  // Reads the length again and repaints every row, keeping the position.
  void Refresh();

  // Editing the current row. EditCell opens the editor on column nCol (0: the
  // current one) when the column is editable and bWhen and bPrevEdit allow.
  // CommitEdit applies bValid and stores; a refused text runs the column's
  // bRefused and stays in the editor, selected for another try, and
  // CommitEdit is then false (as it is with no editor open). CancelEdit
  // drops the typed text.
  //
  // While the editor is open the cursor stays on its row and no key reaches
  // the grid: the keys that move (arrows, page keys, Tab) first commit the
  // edit and move only once the value is stored. Leaving the cell otherwise
  // (a click elsewhere in the window) stores a valid value and drops a
  // refused one once bRefused has told why.
  bool EditCell(int nCol = 0);
  bool CommitEdit();
  void CancelEdit();
  QLineEdit* editor() const { return editor_; }
  bool lChanged() const { return lastChanged_; }
  // The grid whose open cell editor `w` is; null for any other widget.
  static TSBrowse* ofEditor(const QWidget* w);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  // Emitted for the user's cell edits once the value is stored.
  void cellEdited(long nAt, int nCol, bool changed);

 private:
  friend class detail::BrowseView;

  void rebuild(std::unique_ptr<BrowseModel> model);
  void applyColumns();
  void placeCursor(long nAt, int nCol);
  void keepClearOfFrozen(const QModelIndex& cell);
  void onCurrentChanged(int row, int col, int oldRow);
  bool eventKey(int vk, int flags, bool printable, const QString& text);
  void eventDoubleClick(int y, int x, int flags);
  bool editable(int nCol) const;
  void refused(TSColumn& c, const std::string& typed);
  void setupFrozen();
  void layoutFrozen();
  int frozenWidth() const;

  BrowseSetup setup_;
  std::unique_ptr<BrowseModel> model_;
  std::shared_ptr<AreaCursor> area_;
  std::shared_ptr<ArrayRows> rows_;
  std::function<long()> logicLen_;
  QPointer<detail::BrowseView> view_;    // may go first when the parent window is destroyed
  QPointer<detail::BrowseView> frozen_;  // the frozen columns, over the view's left edge
  int freeze_ = 0;
  bool lockFreeze_ = false;
  int programmatic_ = 0;

  QPointer<QLineEdit> editor_;
  long editRow_ = 0;
  int editCol_ = 0;
  GridValue editOld_;
  bool committing_ = false;
  bool lastChanged_ = false;
};

}  // namespace kit
