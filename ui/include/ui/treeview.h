// TTreeView: a tree of nodes shown in a list, one row per visible node.
//
// Each row shows dotted connector lines, a plus/minus box for a node with
// children, an optional bitmap for the node's open or closed state and the
// node's text. A node opens and closes with the keyboard (right/left arrow,
// keypad plus/minus) or a double click. A label that does not fit shows in a
// tip 900 ms after the mouse rests on it; with style bit 8 a press on the
// current row opens an in-place editor 800 ms later (a double click meanwhile
// toggles the node instead). Both timers are kit timers, so tests step them.
//
// Rows are drawn and hit-tested at one height, the control font's height + 3.
// Labels are edited and stored whole (trimmed). OpenAll never touches a
// node's data and its selection runs no change block. The tip takes no mouse
// capture: a click outside the tree reaches the control under the mouse.
//
// The tree owns its nodes: links removed with Kill stay alive (unlinked)
// until the tree goes, so pointers held by callers remain valid.
#pragma once

#include <QListWidget>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/control.h"
#include "gui/gdi.h"
#include "gui/value.h"

class QLineEdit;
class QLabel;

namespace kit {
class TTimer;
}

namespace ui {

class TTreeView;

// A node's text and bitmap indexes (1-based into the tree's bitmaps; 0 none).
struct TVItem {
  std::string cPrompt;
  int iBmpOpen = 0;
  int iBmpClose = 0;
  kit::Value Cargo;
  void SetText(const std::string& text);  // stored without leading and trailing blanks
  const std::string& GetText() const { return cPrompt; }
};

class TTreeLink {
 public:
  TTreeView* TreeWnd = nullptr;
  TTreeLink* ParentLink = nullptr;
  TTreeLink* FirstChild = nullptr;
  TTreeLink* LastChild = nullptr;
  TTreeLink* NextSibling = nullptr;
  TTreeLink* PrevSibling = nullptr;
  bool lOpened = false;
  int IndentLevel = 0;
  std::unique_ptr<TVItem> TreeItem;  // none for the root
  kit::Value Cargo;

  TTreeLink* AddAtHead(const std::string& text, int open = 0, int close = 0, bool opened = false);
  TTreeLink* AddAtTail(const std::string& text, int open = 0, int close = 0, bool opened = false);
  TTreeLink* AddAfter(const std::string& text, int open = 0, int close = 0, bool opened = false);
  TTreeLink* AddFirstChild(const std::string& text, int open = 0, int close = 0, bool opened = false);
  TTreeLink* AddLastChild(const std::string& text, int open = 0, int close = 0, bool opened = false);
  // The bitmap index for the node's present state (0 none).
  int currentBitmap() const;
  // Unlinks the node from its parent; false for the root.
  bool Kill();
  bool IsRoot() const { return ParentLink == nullptr; }
  bool IsParent() const { return FirstChild && LastChild; }
  bool IsLastChild() const { return ParentLink && ParentLink->LastChild == this; }
  bool IsFirstChild() const { return ParentLink && ParentLink->FirstChild == this; }
  bool IsOpened() const { return lOpened; }
  void ToggleOpened() { lOpened = !lOpened; }
  std::string text() const { return TreeItem ? TreeItem->cPrompt : std::string(); }

 private:
  friend class TTreeView;
  TTreeLink* make(const std::string& text, int open, int close, bool opened);
};

// Style bits of a tree, and of each entry of a row's style list.
inline constexpr int kTreeBoxes = 1, kTreeLines = 2, kTreeEdit = 8;
inline constexpr int kRowFirst = 1, kRowLast = 2, kRowParent = 4, kRowOpen = 8;

// What drawing one row needs (TREEDRAWITEM's arguments).
struct TreeRowDraw {
  QRect rect;        // the row
  std::string text;  // Windows-1252
  int level = 1;
  int indent = 20;
  int style = 11;
  std::vector<int> rowStyle;  // entry L-1 for the node itself, 0 for its top-level ancestor
  bool opened = false;
  int bitmap = 0;  // index for the present state
  const std::vector<kit::TBitmap>* bitmaps = nullptr;
  bool selected = false;
  bool focus = false;
  kit::Color textColor = 0;
  kit::Color pane = 0;
  QFont font;
};
// Draws one row; the label rectangle it drew is returned.
QRect drawTreeRow(QPainter& p, const TreeRowDraw& row);

class TTreeView : public QListWidget, public kit::Control {
  Q_OBJECT
 public:
  struct Options {
    std::vector<std::string> aBitmaps;                    // resource names or files
    std::function<void(TTreeView&, TTreeLink*)> bChange;  // the user moved the selection
    std::function<void(TTreeView&, TTreeLink*)> bDblClick;
    std::optional<kit::Color> nClrText;  // without it: window text on window colour
    kit::Color nClrPane = 0;
    std::optional<kit::TFont> oFont;  // "MS Sans Serif" -8 without it
    int nTreeStyle = kTreeBoxes | kTreeLines | kTreeEdit;
    std::string cMsg;
    bool lNoBorder = false, lNoVScroll = false, lNoHScroll = false;
  };
  TTreeView(QWidget* parent, int nTop, int nLeft, int nWidth, int nHeight, Options options);
  ~TTreeView() override;

  static constexpr int kTipMs = 900;
  static constexpr int kEditMs = 800;

  TTreeLink* GetRoot() { return root_; }
  // Rebuilds the rows from the tree, keeping the top row and the current row.
  void UpdateTV();
  // The rows are built on first show; Init builds them now.
  void Init();

  TTreeLink* InsertChild(const std::string& text, int open = 0, int close = 0, int mode = 3, int row = -1);
  void Modify(int row, const std::string& text, std::optional<int> open = {}, std::optional<int> close = {});
  void Del(int row = -1);
  TTreeLink* GetLinkAt(int row) const;
  TTreeLink* GetNext(int row = -1, int relation = 1) const;
  bool Expand(int row = -1, int action = 1);
  std::vector<int> GetStyle(const TTreeLink* node) const;

  int GetCurSel() const { return currentRow(); }
  void SetCurSel(int row);  // program side: no change block
  int GetTopIndex() const;
  void SetTopIndex(int row);
  int nCount() const { return count(); }
  QRect GetRect(int row = -1) const;
  int rowHeight() const;
  int nIndent() const { return indent_; }
  int nTreeStyle() const { return style_; }

  int GetExtent(int row = -1) const;
  int GetLongest() const;
  void SetHorExt();
  int GetHorExt() const { return horExt_; }
  // The row under a point of the list (y, x in the list's pixels), the last
  // row for a point below it, -1 for an empty list.
  int IndexFromPoint(int y, int x) const;
  bool IsVisible(int row = -1) const;
  bool IsOverLabel(int row, int y, int x) const;

  void OpenLink(TTreeLink* node, int row);
  void CloseLink(TTreeLink* node, int row);
  void OpenAll();
  void CloseAll();

  void SetBitmaps(const std::vector<std::string>& names);
  void SetColor(kit::Color text, kit::Color pane) override;

  // The label editor and the tip, when open.
  QLineEdit* editor() const { return editor_; }
  static QLabel* tipWindow();
  bool lEdit() const { return editor_ != nullptr; }
  kit::TTimer* editTimer() const { return editTimer_; }
  kit::TTimer* tipTimer() const { return tipTimer_; }
  void EditLabel();

  std::function<void(TTreeView&, TTreeLink*)> bChange;
  std::function<void(TTreeView&, TTreeLink*)> bDblClick;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void applyColors() override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  friend class TTreeLink;
  friend class TreeDelegate;
  TTreeLink* newLink();
  int addLinks(TTreeLink* node, int level, int row);
  int insertRow(TTreeLink* node, int row);
  void clearList();
  void endEditTimer();
  void endTipTimer();
  void checkTreeTip(int row);
  void showTreeTip(int row);
  void closeTip();
  void finishEdit(bool store);
  int textWidth(const std::string& text) const;
  TreeRowDraw rowDraw(int row) const;
  void itemSizes();

  std::vector<std::unique_ptr<TTreeLink>> links_;
  TTreeLink* root_ = nullptr;
  std::vector<TTreeLink*> rows_;  // rows_[i]: the node on row i
  std::vector<kit::TBitmap> bitmaps_;
  int indent_ = 20;
  int style_ = 11;
  int horExt_ = 0;
  bool processInit_ = false;
  bool drawFocusRect_ = false;
  kit::TTimer* editTimer_ = nullptr;
  kit::TTimer* tipTimer_ = nullptr;
  QLineEdit* editor_ = nullptr;
  int editRow_ = -1;
  int lastKey_ = 0;
};

}  // namespace ui
