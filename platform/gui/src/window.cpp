/*
 * An MDI main window on Qt. TMdiFrame is a QMainWindow whose central widget is a FrameArea, a
 * QMdiArea that shows the frame's brush and paint block, and each TMdiChild adds itself to that
 * area as a sub-window. A caller passes the frame's blocks to Activate and then calls Run, which
 * spins a local event loop until closeEvent accepts the close and quits it. The menus, tool bar
 * (TBar with TBtnBmp buttons) and status bar (TMsgBar) hang off the frame. Every user block runs
 * inside protectedCall, and strings cross into Qt as Cp1252 through toQt and fromQt.
 */
#include "gui/window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStyle>
#include <QTimer>
#include <QPainter>
#include <algorithm>
#include <cstdio>

#include "gui/picture.h"
#include "gui/placement.h"
#include "gui/protect.h"
#include "gui/text.h"
#include "gui/timer.h"
#include "host/services.h"

namespace kit {
namespace {
// Gives a bar the desktop's font for its class ("QMenuBar", "QStatusBar"),
// held against the frame's own font, which children otherwise inherit.
void keepPlatformFont(QWidget* w, const char* className) {
  QFont f = QApplication::font(className);
  // Marking every property as resolved makes the font count as explicitly set, so a later setFont
  // on the frame no longer reaches this bar.
  f.setResolveMask(QFont::AllPropertiesResolved);
  w->setFont(f);
}
}  // namespace

// The MDI client: paints the frame's brush and the frame's paint block.
class FrameArea : public QMdiArea {
 public:
  // brush_ starts as the area's default background so that resizeEvent has something to re-apply
  // before SetBrush is first called.
  explicit FrameArea(TMdiFrame* frame) : QMdiArea(frame), frame_(frame), brush_(background()) {}

  // The brush's bitmap repeats across; down, a bitmap shorter than the area
  // is stretched to its height, as a repeat would start the picture (a
  // gradient, usually) again halfway and leave a seam.
  void showBrush(const QBrush& brush) {
    brush_ = brush;
    const QPixmap tile = brush.texture();
    const int height = viewport()->height();
    // Brushes that are not textures, brushes with a null bitmap and bitmaps already as tall as the
    // viewport are used as they are. For example, a 1×64 gradient in a 480-pixel-high viewport is
    // stretched to 1×480.
    if (brush.style() != Qt::TexturePattern || tile.isNull() || tile.height() >= height) {
      setBackground(brush);
      return;
    }
    setBackground(QBrush(tile.scaled(tile.width(), height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QMdiArea::resizeEvent(e);
    // The stretch depends on the viewport height, so the brush is recomputed on every resize.
    showBrush(brush_);
  }
  void paintEvent(QPaintEvent* e) override {
    QMdiArea::paintEvent(e);
    // The paint block comes from the last Activate; it draws after the base paint, so it lies over
    // the brush.
    if (!frame_->how_.paint) return;
    QPainter p(viewport());
    protectedCall("frame paint", [&] { frame_->how_.paint(*frame_, p); });
  }

 private:
  TMdiFrame* frame_;
  QBrush brush_;
};

// --- TMenu -------------------------------------------------------------------

QAction* TMenu::AddItem(const std::string& cPrompt, std::function<void()> bAction, const std::string& cBitmap,
                        const std::string& cMessage) {
  QAction* a = menu_->addAction(toQt(cPrompt));
  if (!cBitmap.empty()) {
    TBitmap bmp = TBitmap::fromResource(cBitmap);
    if (bmp.valid()) a->setIcon(QIcon(bmp.pixmap()));
  }
  // A menu item with an empty action does nothing when triggered.
  QObject::connect(a, &QAction::triggered, menu_, [action = std::move(bAction)] {
    if (action) protectedCall("menu item", [&] { action(); });
  });
  // Hover messages are wired only if the menu was given a message bar, and TMdiFrame::AddMenu
  // passes the frame's bar at the time it is called, so SetMsgBar must come before AddMenu for
  // this to apply.
  if (msgBar_) {
    TMsgBar* bar = msgBar_;
    QObject::connect(a, &QAction::hovered, menu_, [bar, cMessage] { bar->SetMsg(cMessage); });
  }
  return a;
}

void TMenu::AddSeparator() { menu_->addSeparator(); }

// exec blocks until the popup closes.
void TMenu::Activate(const QPoint& global) { menu_->exec(global); }

// --- TMdiFrame ---------------------------------------------------------------

TMdiFrame::TMdiFrame(const std::string& cTitle, QWidget* parent) : QMainWindow(parent), area_(new FrameArea(this)) {
  setWindowTitle(toQt(cTitle));
  setCentralWidget(area_);
  area_->setViewMode(QMdiArea::SubWindowView);
  // The menu bar keeps the desktop menu font however the frame's font is set later.
  keepPlatformFont(menuBar(), "QMenuBar");
}

TMdiFrame::~TMdiFrame() = default;

void TMdiFrame::Activate(Activation how) {
  // The stored blocks (paint, valid, init, placement flags) are read later by the paint, close and
  // show handlers.
  how_ = std::move(how);
  closing_ = false;
  if (how_.centered) centreOn(this, nullptr);
  if (how_.maximized)
    showMaximized();
  else
    show();
}

void TMdiFrame::Run() {
  // Run returns at once for a frame that is not shown. Otherwise it blocks, and loop_ points at
  // the stack loop only while exec runs, so closeEvent can quit it.
  if (!isVisible()) return;
  QEventLoop loop;
  loop_ = &loop;
  loop.exec();
  loop_ = nullptr;
}

bool TMdiFrame::End() { return close(); }

void TMdiFrame::closeEvent(QCloseEvent* e) {
  bool ok = true;
  // A valid block that returns false vetoes the close and leaves closing_ unset.
  if (how_.valid) protectedCall("frame valid", [&] { ok = how_.valid(*this); });
  if (!ok) {
    e->ignore();
    return;
  }
  closing_ = true;
  // The children are closed through their own closeEvent before the frame accepts.
  area_->closeAllSubWindows();
  e->accept();
  // The loop is quit only when Run is waiting in it.
  if (loop_) loop_->quit();
}

void TMdiFrame::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // shown_ limits the init block to the first show in the frame's lifetime; later hide and show
  // cycles skip it.
  if (shown_) return;
  shown_ = true;
  if (how_.init) {
    // After the first paint, as the program expects of its first-show block.
    QTimer::singleShot(0, this, [this] { protectedCall("frame init", [&] { how_.init(*this); }); });
  }
}

TMenu TMdiFrame::AddMenu(const std::string& cPrompt) {
  QMenu* m = menuBar()->addMenu(toQt(cPrompt));
  // Hiding a drop-down clears the message, which makes the bar fall back to its default text.
  if (msgBar_) connect(m, &QMenu::aboutToHide, msgBar_, [bar = msgBar_] { bar->SetMsg({}); });
  return TMenu(m, msgBar_);
}

QAction* TMdiFrame::AddMenuAction(const std::string& cPrompt, std::function<void()> bAction) {
  // The action sits directly on the menu bar, with no drop-down.
  QAction* a = menuBar()->addAction(toQt(cPrompt));
  connect(a, &QAction::triggered, this, [action = std::move(bAction)] {
    if (action) protectedCall("menu item", [&] { action(); });
  });
  return a;
}

TBar* TMdiFrame::SetBar(int w, int h) {
  // Later calls return the first bar and ignore their sizes.
  if (!bar_) bar_ = new TBar(this, w, h);
  return bar_;
}

TMsgBar* TMdiFrame::SetMsgBar(const std::string& cDefault) {
  // As with SetBar, only the first call creates the bar, and the default text passed to later
  // calls is ignored.
  if (!msgBar_) {
    msgBar_ = new TMsgBar(this, cDefault);
    setStatusBar(msgBar_);
  }
  return msgBar_;
}

namespace {
QString css(Color c) { return toQColor(c).name(); }
}  // namespace

void TMdiFrame::SetMenuColors(const MenuColors& bar, const MenuColors& dropDown) {
  // The nine-string arg call fills the lowest placeholders, %1 to %9, and the chained arg then
  // fills the remaining %10 with the drop-down highlight border.
  menuBar()->setStyleSheet(QStringLiteral("QMenuBar { background: %1; color: %2; }"
                                          "QMenuBar::item:selected { background: %3; color: %4; border: 1px solid %5; }"
                                          "QMenu { background: %6; color: %7; }"
                                          "QMenu::item:selected { background: %8; color: %9; border: 1px solid %10; }")
                               .arg(css(bar.menu), css(bar.text), css(bar.highlight), css(bar.highlightText),
                                    css(bar.highlightBorder), css(dropDown.menu), css(dropDown.text),
                                    css(dropDown.highlight), css(dropDown.highlightText))
                               .arg(css(dropDown.highlightBorder)));
}

void TMdiFrame::SetBrush(const TBrush& brush) {
  brush_ = brush;
  // A NoBrush is shown as dark gray instead.
  static_cast<FrameArea*>(area_)->showBrush(brush.brush().style() == Qt::NoBrush ? QBrush(Qt::darkGray)
                                                                                 : brush.brush());
}

void TMdiFrame::SetIcon(const TIcon& icon) { setWindowIcon(icon.icon()); }

void TMdiFrame::SetFont(const TFont& font) {
  setFont(font.font());
  // The frame's new font would otherwise be inherited by the bars, so both are pinned again to the
  // desktop fonts.
  keepPlatformFont(menuBar(), "QMenuBar");
  if (msgBar_) keepPlatformFont(msgBar_, "QStatusBar");
}

std::string TMdiFrame::cTitle() const { return fromQt(windowTitle()); }

namespace {
// Side by side (each as high as the client area) or one above the other.
void tile(QMdiArea* area, bool sideBySide) {
  auto list = area->subWindowList();
  if (list.isEmpty()) return;
  const QRect r = area->viewport()->rect();
  const int n = static_cast<int>(list.size());
  // Integer division: three windows side by side in a 1000-pixel-wide viewport get 333 pixels
  // each, at x 0, 333 and 666.
  const int step = (sideBySide ? r.width() : r.height()) / n;
  int at = 0;
  for (QMdiSubWindow* s : list) {
    // showNormal comes first so that maximized or minimized windows accept the new geometry.
    s->showNormal();
    s->setGeometry(sideBySide ? QRect(at, 0, step, r.height()) : QRect(0, at, r.width(), step));
    at += step;
  }
}

// One below and right of the other by a title bar's height, each keeping its
// own size (Qt's cascade shrinks a window whose client has no layout to its
// title bar); a window larger than the room left is cut to it.
void cascade(QMdiArea* area) {
  const QRect r = area->viewport()->rect();
  int at = 0;
  for (QMdiSubWindow* s : area->subWindowList()) {
    // Unlike tile, cascade skips hidden sub-windows.
    if (s->isHidden()) continue;
    // The size is taken before showNormal; for a maximized or minimized window it is the normal
    // geometry it would restore to.
    const QSize keep = s->isMaximized() || s->isMinimized() ? s->normalGeometry().size() : s->size();
    s->showNormal();
    // Each window steps by the title-bar height of its own style.
    const int step = s->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, s);
    // The offset wraps back to the corner when the window's minimum size no longer fits. For
    // example, with a 600-pixel-high viewport, a 100-pixel minimum height and the offset at 510,
    // the window is placed at 0.
    if (at + s->minimumHeight() > r.height() || at + s->minimumWidth() > r.width()) at = 0;
    // The kept size is cut to the room left but never below the minimum. For example, 800×500 at
    // offset 60 in a 700×500 viewport becomes 640×440.
    const QSize size(std::max(s->minimumWidth(), std::min(keep.width(), r.width() - at)),
                     std::max(s->minimumHeight(), std::min(keep.height(), r.height() - at)));
    s->setGeometry(QRect(QPoint(at, at), size));
    // Each window is raised in turn, so the last one ends up on top.
    s->raise();
    at += step;
  }
}
}  // namespace

void TMdiFrame::TileVertical() { tile(area_, true); }

void TMdiFrame::TileHorizontal() { tile(area_, false); }

void TMdiFrame::Cascade() { cascade(area_); }

void TMdiFrame::CloseAll() { area_->closeAllSubWindows(); }

// --- TMdiChild ---------------------------------------------------------------

TMdiChild::TMdiChild(TMdiFrame* frame, const std::string& cTitle) : client_(new QWidget) {
  setWidget(client_);
  // Qt deletes the child once its close is accepted.
  setAttribute(Qt::WA_DeleteOnClose);
  SetTitle(cTitle);
  // Adding the child to the frame's MDI area reparents it there.
  frame->oWndClient()->addSubWindow(this);
}

std::string TMdiChild::cTitle() const { return fromQt(windowTitle()); }
void TMdiChild::SetTitle(const std::string& cp1252) { setWindowTitle(toQt(cp1252)); }

void TMdiChild::Activate(bool maximized) {
  if (maximized)
    showMaximized();
  else
    show();
  // Activating the child as well as showing it gives it focus among its siblings.
  if (mdiArea()) mdiArea()->setActiveSubWindow(this);
}

bool TMdiChild::End() { return close(); }

void TMdiChild::closeEvent(QCloseEvent* e) {
  // Once a close has been accepted, a repeated closeEvent passes straight through without running
  // the valid or end blocks again.
  if (closing_) {
    e->accept();
    return;
  }
  bool ok = true;
  if (bValid) protectedCall("window valid", [&] { ok = bValid(*this); });
  if (!ok) {
    e->ignore();
    return;
  }
  closing_ = true;
  // The end block runs once, after the valid block has accepted and before the base class finishes
  // the close.
  if (bEnd) protectedCall("window end", [&] { bEnd(*this); });
  QMdiSubWindow::closeEvent(e);
}

std::vector<TMdiChild*> mdiChildren(const TMdiFrame& frame) {
  std::vector<TMdiChild*> out;
  // Sub-windows are walked in creation order, and any that are not TMdiChild are left out.
  for (QMdiSubWindow* s : frame.oWndClient()->subWindowList(QMdiArea::CreationOrder))
    if (auto* c = qobject_cast<TMdiChild*>(s)) out.push_back(c);
  return out;
}

// --- TBar, TBtnBmp -------------------------------------------------------------

TBar::TBar(TMdiFrame* frame, int w, int h) : TBar(static_cast<QWidget*>(frame), w, h) {
  // Only this overload docks the bar in the frame's top area; the QWidget overload leaves
  // placement to the caller.
  frame->addToolBar(Qt::TopToolBarArea, this);
}

TBar::TBar(QWidget* window, int w, int h) : QToolBar(window), size_(w, h) {
  setMovable(false);
  setFloatable(false);
  // The icon size is the button size less fixed margins, never below 16; a 50×52 button gets 24×24
  // icons.
  setIconSize(QSize(std::max(16, w - 26), std::max(16, h - 28)));
  setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void TBar::contextMenuEvent(QContextMenuEvent* e) {
  if (bRClicked) protectedCall("bar right click", [&] { bRClicked(e->globalPos()); });
  // Accepting the event even with no handler keeps it from reaching the main window.
  e->accept();
}

TBtnBmp::TBtnBmp(TBar* bar, const std::string& cBitmap, const std::string& cToolTip, std::function<void()> action,
                 bool lGroup)
    : QToolButton(bar), Control(this), bAction(std::move(action)) {
  nId = GetNewId(bar);
  setFixedSize(bar->buttonSize());
  setAutoRaise(false);
  setIconSize(bar->iconSize());
  SetBitmap(cBitmap);
  SetToolTip(cToolTip);
  // With lGroup set, a separator goes before the button unless it is the bar's first.
  if (lGroup && !bar->buttons_.empty()) bar->addSeparator();
  bar->addWidget(this);
  bar->buttons_.push_back(this);
  connect(this, &QToolButton::clicked, this, [this] {
    if (bAction) protectedCall("bar button", [&] { bAction(); });
  });
}

void TBtnBmp::SetBitmap(const std::string& cBitmap) {
  bitmap_ = cBitmap;
  TBitmap bmp = TBitmap::fromResource(cBitmap);
  // A bitmap that fails to load leaves the button with no icon.
  setIcon(bmp.valid() ? QIcon(bmp.pixmap()) : QIcon());
}

void TBtnBmp::SetMenu(QMenu* menu) {
  setMenu(menu);
  // In this popup mode, the main part of the button still runs bAction and the arrow opens the
  // menu.
  setPopupMode(QToolButton::MenuButtonPopup);
}

// Gives the global point just under the button's bottom-left corner.
QPoint TBtnBmp::belowLeft() const { return mapToGlobal(QPoint(0, rect().bottom() + 1)); }

// --- TMsgBar -----------------------------------------------------------------

TMsgBar::TMsgBar(TMdiFrame* frame, const std::string& cDefault)
    : QStatusBar(frame), default_(cDefault), msg_(new QLabel(this)), keys_(new QLabel(this)), date_(new QLabel(this)) {
  keepPlatformFont(this, "QStatusBar");
  setFixedHeight(26);
  setSizeGripEnabled(false);
  addWidget(msg_, 1);
  addPermanentWidget(keys_);
  addPermanentWidget(date_);
  // Refreshes the date and insert-mode fields once a second; the timer is a child of the bar, so
  // Qt deletes it with the bar.
  timer_ = new TTimer(
      1000, [this] { Refresh(); }, this);
  timer_->Activate();
  SetMsg({});
  Refresh();
}

TMsgBar::~TMsgBar() { timer_->End(); }

// An empty message shows the default text.
void TMsgBar::SetMsg(const std::string& cp1252) { msg_->setText(toQt(cp1252.empty() ? default_ : cp1252)); }

std::string TMsgBar::cMsg() const { return fromQt(msg_->text()); }
std::string TMsgBar::cDate() const { return fromQt(date_->text()); }
std::string TMsgBar::cKeys() const { return fromQt(keys_->text()); }

void TMsgBar::Refresh() {
  const host::DateTime now = host::services().localNow();
  char tmp[16];
  // Writes the date as dd-mm-yyyy; a four-digit year needs 11 bytes with the terminator.
  std::snprintf(tmp, sizeof tmp, "%02d-%02d-%04d", now.day, now.month, now.year);
  date_->setText(QString::fromLatin1(tmp));
  // The field shows "Ins" while the edit buffer is in insert mode and stays blank otherwise.
  keys_->setText(EditBuffer::insertMode() ? QStringLiteral("Ins") : QString());
}

}  // namespace kit
