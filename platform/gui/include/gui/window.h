// The program's main window: an MDI frame with a menu bar, a button bar
// (TBar of TBtnBmp) and a message bar (TMsgBar), and the MDI children that
// live inside it.
//
// Activate shows the frame; Run then runs the window event loop until the
// frame closes. Every way of closing the frame (close box, End, a menu item
// that calls End) asks the valid block first.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "gui/control.h"
#include "gui/gdi.h"

class QEventLoop;

namespace kit {

class TTimer;
class TMsgBar;
class TBar;

// A drop-down menu of the menu bar or a pop-up menu.
class TMenu {
 public:
  explicit TMenu(QMenu* menu, TMsgBar* msgBar = nullptr) : menu_(menu), msgBar_(msgBar) {}
  // cMessage shows in the message bar while the item is highlighted.
  QAction* AddItem(const std::string& cPrompt, std::function<void()> bAction, const std::string& cBitmap = {},
                   const std::string& cMessage = {});
  void AddSeparator();
  QMenu* menu() const { return menu_; }
  // Shows it as a pop-up with its top-left corner at a global point; returns
  // once an item ran or the menu closed.
  void Activate(const QPoint& global);

 private:
  QMenu* menu_;
  TMsgBar* msgBar_;
};

class TMdiFrame : public QMainWindow {
  Q_OBJECT
 public:
  explicit TMdiFrame(const std::string& cTitle, QWidget* parent = nullptr);
  ~TMdiFrame() override;

  struct Activation {
    bool maximized = true;
    bool centered = true;
    std::function<void(TMdiFrame&)> init;              // once, when first shown
    std::function<bool(TMdiFrame&)> valid;             // asked on every close
    std::function<void(TMdiFrame&, QPainter&)> paint;  // over the background
  };
  void Activate(Activation how);
  // Runs the event loop until the frame has closed.
  void Run();
  // Closes when the valid block allows; true when it closed.
  bool End();

  TMenu AddMenu(const std::string& cPrompt);
  // An item of the menu bar itself ("&Salir").
  QAction* AddMenuAction(const std::string& cPrompt, std::function<void()> bAction);
  TBar* oBar() const { return bar_; }
  TMsgBar* oMsgBar() const { return msgBar_; }
  TBar* SetBar(int nBtnWidth, int nBtnHeight);
  TMsgBar* SetMsgBar(const std::string& cDefault);
  QMdiArea* oWndClient() const { return area_; }

  // The kit's coloured menus: the bar and, apart, its drop-down menus.
  struct MenuColors {
    Color menu, text, highlight, highlightText, highlightBorder;
  };
  void SetMenuColors(const MenuColors& bar, const MenuColors& dropDown);

  void SetBrush(const TBrush& brush);
  void SetIcon(const TIcon& icon);
  // The font of the frame and what it holds; the menu bar and the message
  // bar keep the desktop's menu and status-bar fonts.
  void SetFont(const TFont& font);
  std::string cTitle() const;

  // MDI children arrangements of the window menu.
  void TileVertical();
  void TileHorizontal();
  void Cascade();
  void CloseAll();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  friend class FrameArea;
  Activation how_;
  QMdiArea* area_;
  TBar* bar_ = nullptr;
  TMsgBar* msgBar_ = nullptr;
  TBrush brush_;
  bool shown_ = false;
  bool closing_ = false;
  QEventLoop* loop_ = nullptr;
};

// A non-modal window inside the frame.
class TMdiChild : public QMdiSubWindow {
  Q_OBJECT
 public:
  TMdiChild(TMdiFrame* frame, const std::string& cTitle);
  QWidget* client() const { return client_; }
  std::string cTitle() const;
  void SetTitle(const std::string& cp1252);
  void Activate(bool maximized = false);
  bool End();
  std::function<bool(TMdiChild&)> bValid;  // asked on every close
  std::function<void(TMdiChild&)> bEnd;    // after it has closed

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  QWidget* client_;
  bool closing_ = false;
};

// The frame's open MDI children, in creation order.
std::vector<TMdiChild*> mdiChildren(const TMdiFrame& frame);

class TBtnBmp : public QToolButton, public Control {
  Q_OBJECT
 public:
  TBtnBmp(TBar* bar, const std::string& cBitmap, const std::string& cToolTip, std::function<void()> bAction,
          bool lGroup = false);
  void SetBitmap(const std::string& cBitmap);
  const std::string& cBitmap() const { return bitmap_; }
  // A drop-down menu on the button's arrow.
  void SetMenu(QMenu* menu);
  // Global point one pixel under the button's bottom, at its left edge.
  QPoint belowLeft() const;
  std::function<void()> bAction;

 private:
  std::string bitmap_;
};

class TBar : public QToolBar {
  Q_OBJECT
 public:
  TBar(TMdiFrame* frame, int nBtnWidth, int nBtnHeight);
  // A bar of a child window; the window places it (usually across its top).
  TBar(QWidget* window, int nBtnWidth, int nBtnHeight);
  const std::vector<TBtnBmp*>& aControls() const { return buttons_; }
  QSize buttonSize() const { return size_; }
  std::function<void(const QPoint&)> bRClicked;

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  friend class TBtnBmp;
  std::vector<TBtnBmp*> buttons_;
  QSize size_;
};

// The frame's message bar: a message (the default one unless a highlighted
// menu item shows its own), the insert-mode indicator and the date, kept up
// to date by the kit's own timer.
class TMsgBar : public QStatusBar {
  Q_OBJECT
 public:
  TMsgBar(TMdiFrame* frame, const std::string& cDefault);
  ~TMsgBar() override;
  void SetMsg(const std::string& cp1252);  // "" shows the default
  std::string cMsg() const;
  std::string cDate() const;
  std::string cKeys() const;
  void Refresh();

 private:
  std::string default_;
  QLabel* msg_;
  QLabel* keys_;
  QLabel* date_;
  TTimer* timer_;
};

}  // namespace kit
