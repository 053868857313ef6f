/*
 * Builds and runs the application's main frame: a menu bar from kMenu, a button bar from kBar, a
 * contact label, a clickable web label, and a logo painted in the middle of the client area. Every
 * menu item and bar button goes through runCommand, which branches on the command kind. Screens
 * are reached through MainWindowHooks slots that WiredScreens fills for each runtime, and an empty
 * slot shows a notice that the option is not available. The resources made while building are kept
 * in a shared FrameParts owned by a PartsHolder child of the frame. openMainWindow finds that
 * holder again so its paint callback can draw the logo, and the holder's destructor restores the
 * earlier resource library. Help settings are also kept per runtime, and script functions such as
 * INICIA, SETHELPFILE and ANIMATEWINDOW are registered at the end.
 */
#include "shell/mainwin.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPointer>

#include <cmath>
#include <cstdio>
#include <memory>

#include "base/maint.h"
#include "gui/controls.h"
#include "gui/gdi.h"
#include "gui/protect.h"
#include "gui/resources.h"
#include "gui/services.h"
#include "gui/text.h"
#include "gui/window.h"
#include "gui/xbase_bridge.h"
#include "host/codepage.h"
#include "host/paths.h"
#include "host/services.h"
#include "shell/globals.h"
#include "shell/infoscreens.h"
#include "shell/printer_settings.h"
#include "shell/programs.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "ui/alphabmp.h"
#include "ui/calendar.h"
#include "xb/registry.h"
#include "xb/runtime.h"
#include "base/notice.h"

namespace shell {
namespace {

using xb::Value;

// setHelpFile puts this title back whenever it is called without one.
constexpr const char* kHelpTitle = "CHM Dornavelle Help";

// Each entry gives image, caption, kind, screen hook, program and, on some entries, a trailing
// group flag that is passed to the bar button. A Screen entry whose hook slot is empty at run time
// ends in notAvailable.
const std::vector<Command> kBar = {
    {"CALC2", "Calculadora", CommandKind::Program, nullptr, "calculadora"},
    {"CALEND2", "Calendario", CommandKind::Screen, &MainWindowHooks::calendar},
    {"CalDian1", "Calendario Tributario", CommandKind::Screen, &MainWindowHooks::taxCalendar},
    {"General1", "Datos Básicos Declarantes Impuestos Generales", CommandKind::Screen, &MainWindowHooks::declarants, "",
     true},
    {"Empres2", "Datos Básicos Declarantes Impuesto Predial Unificado", CommandKind::Screen,
     &MainWindowHooks::propertyRecords},
    {"Auto1", "Datos Básicos Declarantes Impuesto Vehículos Automotores", CommandKind::Screen,
     &MainWindowHooks::vehicleRecords},
    {"Print1", "Ajustes a la Impresora", CommandKind::Screen, &MainWindowHooks::printerSettings, "", true},
    {"Automant2", "Automantenimiento general", CommandKind::Screen, &MainWindowHooks::maintenance},
    {"Backup1", "Respaldar/Restaurar - Backup general", CommandKind::Screen, &MainWindowHooks::backup},
    {"Help2", "Ayuda en línea", CommandKind::Help, nullptr, "", true},
    {"DrnBotn1", "Productos Dornavelle", CommandKind::Screen, &MainWindowHooks::products},
    {"Soporte01", "Soporte en Línea", CommandKind::SupportMenu},
    {"Salir2", "Cerrar la aplicación", CommandKind::Close},
};

// A prompt with no items becomes a top-level action that ends the frame rather than a drop-down
// menu. The trailing true on the form entries is the message flag, which makes buildMenu pass the
// caption as the item's message.
const std::vector<MenuCommands> kMenu = {
    {"&Parametrización",
     {
         {"MN_INFORM", "&Impresora", CommandKind::Screen, &MainWindowHooks::printerSettings},
         {"MN_MANEINFO", "&Manejador de Informes/Procesos", CommandKind::Screen, &MainWindowHooks::reportManager},
         {"MN_DEFINFOR", "&Edición de Informes/Procesos", CommandKind::Screen, &MainWindowHooks::reportEditor},
         {"MN_CONSTANT", "&Cálculo del Dígito de Verificación", CommandKind::Screen, &MainWindowHooks::checkDigit},
         {"MN_ACTUNOMI", "&Importar Fichas de Dornavelle Tributario 2010", CommandKind::Screen,
          &MainWindowHooks::previousYearImport},
     }},
    {"&Formularios",
     {
         {"MN_GENERAL1", "Datos básicos del Declarantes Impuestos Generales", CommandKind::Screen,
          &MainWindowHooks::declarants, "", false, true},
         {"MN_EMPRESA", "Datos básicos del Declarantes Impuesto Predial Unificado", CommandKind::Screen,
          &MainWindowHooks::propertyRecords, "", false, true},
         {"MN_AUTO1", "Datos básicos del Declarantes Impuesto Vehículos Automotores", CommandKind::Screen,
          &MainWindowHooks::vehicleRecords, "", false, true},
     }},
    {"&Complementarios",
     {
         {"DornavelBMP", "&Otros Productos Dornavelle", CommandKind::Screen, &MainWindowHooks::otherProducts},
         {"MARCA_REGIST", "&Acerca de.......", CommandKind::Screen, &MainWindowHooks::about},
     }},
    {"&Salir", {}},
    {"&Ventanas",
     {
         {"MN_TILEVER", "&Vertical", CommandKind::TileVertical},
         {"MN_TILEHOR", "&Horizontal", CommandKind::TileHorizontal},
         {"MN_CASCADA", "&Cascada", CommandKind::Cascade},
         {"MN_CLOSEALL", "Cerrar &todas", CommandKind::CloseAll},
     }},
};

// These wrap openSupport with 1 and 2, the two numbers supportAddress accepts.
const std::vector<Command> kSupport = {
    {"Chat16", "Chat", CommandKind::Screen, &MainWindowHooks::supportChat},
    {"Foro16", "Foro", CommandKind::Screen, &MainWindowHooks::supportForum},
};

// The help file and title that SETHELPFILE keeps, per runtime.
struct HelpState {
  std::string file;
  std::string title = kHelpTitle;
};

// Shared by setHelpFile and helpIndex, so a file stored by SETHELPFILE is the one a later
// HELPINDEX with no file opens.
HelpState& helpState(xb::Runtime& rt) { return rt.extension<HelpState>(); }

// The hooks with the screens of the shell and the layers below it in place.
struct WiredScreens : MainWindowHooks {
  // Only the slots assigned here are set by this struct. mainWindowHooks hands it out per runtime
  // as the base type.
  WiredScreens() {
    calendar = [](xb::Runtime& rt) { ui::miCalendar(rt); };
    taxCalendar = showTaxCalendar;
    printerSettings = shell::printerSettings;
    maintenance = base::autoMantenimiento;
    products = showProductShowcase;
    otherProducts = showOtherProducts;
    about = [](xb::Runtime& rt) { showAbout(rt, kAboutTitle, kAboutVersion); };
    supportChat = [](xb::Runtime& rt) { openSupport(rt, 1); };
    supportForum = [](xb::Runtime& rt) { openSupport(rt, 2); };
  }
};

// Removes every ampersand, for example "&Impresora" becomes "Impresora". A doubled "&&" disappears
// entirely.
std::string withoutAmpersand(std::string s) {
  std::erase(s, '&');
  return s;
}

void notAvailable(const Command& c) { notAvailableYet(host::cp1252(withoutAmpersand(c.caption))); }

// RESTAURACLRSAY on a kit label.
void restoreLabel(kit::Control& label) {
  // Sets blue text on the label's current pane colour. Hiding and showing, then repainting, forces
  // the label to redraw at once.
  label.SetColor(kit::nRGB(0, 0, 255), label.nClrPane());
  label.Hide();
  label.Show();
  label.widget()->repaint();
}

// The web label reacts to a click of the left button.
class WebLabelClick final : public QObject {
 public:
  // The QObject parent is the label, so the filter is deleted along with it.
  WebLabelClick(xb::Runtime& rt, kit::TSay* label) : QObject(label), rt_(rt), label_(label) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    // Only a release is handled, and any button counts. Every other event passes through
    // untouched.
    if (e->type() != QEvent::MouseButtonRelease) return false;
    // Exceptions from the body are caught by protectedCall under the name "web label". The colour
    // is restored whether or not the address opened.
    kit::protectedCall("web label", [&] {
      if (!internetConnected()) {
        kit::MsgStop(host::cp1252("No está conectado a Internet.\r\n\r\nPor favor conéctese y vuelva a intentarlo."),
                     base::noticeTitle());
      } else {
        kit::ShellExecute("open", webAddress(rt_));
      }
      restoreLabel(*label_);
    });
    // The release is consumed, so the label itself never sees it.
    return true;
  }

 private:
  // Held by reference, so the runtime must outlive the label.
  xb::Runtime& rt_;
  kit::TSay* label_;
};

// The menu colours of the frame: the bar, then its drop-down menus.
QString menuStyle() {
  auto rgb = [](kit::Color c) {
    return QStringLiteral("rgb(%1,%2,%3)").arg(kit::redOf(c)).arg(kit::greenOf(c)).arg(kit::blueOf(c));
  };
  // lighten(160,160,0 by 96) gives 196,196,96, and lightening that by 230 gives 249,249,239. %1 is
  // used for borders and the dark end of the gradients, %2 for the light end.
  const kit::Color band1 = lighten(kit::nRGB(160, 160, 0), 96);
  const kit::Color band2 = lighten(band1, 230);
  return QStringLiteral(
             "QMenuBar { background: rgb(220,220,255); color: black; }"
             "QMenuBar::item { background: transparent; color: black; padding: 3px 8px; }"
             "QMenuBar::item:selected { color: black; border: 1px solid %1;"
             "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %2, stop:1 %1); }"
             "QMenu { background: white; color: black; border: 1px solid %1; }"
             "QMenu::item { padding: 3px 24px 3px 28px; }"
             "QMenu::icon { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2); }"
             "QMenu::item:selected { color: black; background: rgb(255,238,194); border: 1px solid black; }")
      .arg(rgb(band1), rgb(band2));
}

// What INICIA made and must release when the frame closes.
struct FrameParts {
  kit::TBrush brush;
  kit::TIcon icon;
  ui::LoadedBitmap logo;
  kit::TFont font;
  kit::TFont webFont;
  kit::TCursor hand;
  // Holds the library that was active before the first successful switch in openResources.
  std::string previousResources;
  bool resourcesChanged = false;
};

// Keeps the parts with the frame; gives the resource library back when the
// frame goes.
class PartsHolder final : public QObject {
 public:
  // As a child of the frame, the holder is destroyed when the frame is deleted. The shared pointer
  // lets openMainWindow's paint callback keep the parts alive as well.
  PartsHolder(QObject* frame, std::shared_ptr<FrameParts> parts) : QObject(frame), parts(std::move(parts)) {}
  ~PartsHolder() override {
    if (!parts->resourcesChanged || parts->previousResources.empty()) return;
    try {
      kit::SetResources(parts->previousResources);
    } catch (const kit::ResourceError&) {
      // The earlier library was readable when it was chosen; nothing to undo.
    }
  }
  std::shared_ptr<FrameParts> parts;
};

void openResources(FrameParts& parts) {
  // Both libraries are tried in turn, and each success makes that library the active one. If both
  // succeed, the second is active, while previousResources still names the library from before the
  // first switch, so restoring returns to the state before the frame was built.
  for (const char* lib : {"DrnProd.DLL", "DRNIMR32.DLL"}) {
    try {
      std::string prev = kit::SetResources(lib);
      if (!parts.resourcesChanged) parts.previousResources = prev;
      parts.resourcesChanged = true;
    } catch (const kit::ResourceError& e) {
      // Without its script the window still finds its images among the
      // kit's named images.
      std::fprintf(stderr, "main window: %s\n", e.what());
    }
  }
}

}  // namespace

namespace {

// The message of a widget while the mouse is over it.
class MessageWhileOver final : public QObject {
 public:
  MessageWhileOver(QWidget* w, std::string message) : QObject(w), message_(std::move(message)) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    // Enter shows the message and Leave clears it. Returning false lets the widget still receive
    // both events. Nothing happens if there is no main frame or no message bar.
    if (e->type() != QEvent::Enter && e->type() != QEvent::Leave) return false;
    if (kit::TMdiFrame* f = mainWindow(); f && f->oMsgBar())
      f->oMsgBar()->SetMsg(e->type() == QEvent::Enter ? message_ : std::string());
    return false;
  }

 private:
  std::string message_;
};

}  // namespace

void showMessageWhileOver(QWidget* w, const std::string& message) {
  // A null widget is ignored. The filter is parented to the widget, so it is deleted with it.
  if (w) w->installEventFilter(new MessageWhileOver(w, message));
}

void notAvailableYet(const std::string& caption) {
  kit::MsgInfo(host::cp1252("La opción \"") + caption + host::cp1252("\" aún no está disponible."),
               base::noticeTitle());
}

std::string webAddress(xb::Runtime& rt) {
  // A script variable holding non-empty text overrides kWebAddress. An empty, missing or non-text
  // variable falls back to it.
  if (Value* v = rt.findVariable("cWebDornavelle"); v && v->isText() && !v->asText().empty()) return v->asText();
  return kWebAddress;
}

MainWindowHooks& mainWindowHooks(xb::Runtime& rt) { return rt.extension<WiredScreens>(); }

const std::vector<Command>& barCommands() { return kBar; }
const std::vector<MenuCommands>& menuCommands() { return kMenu; }
const std::vector<Command>& supportCommands() { return kSupport; }

kit::Color lighten(kit::Color c, int n) {
  // Each channel moves n/255 of the way toward 255: n = 0 leaves the colour unchanged and n = 255
  // gives white. For example, 160 with n = 96 gives 160 + 95 × 96 / 255 ≈ 195.8, which rounds to
  // 196.
  auto ch = [n](int v) { return static_cast<int>(std::lround(v + (255.0 - v) * n / 255.0)); };
  return kit::nRGB(ch(kit::redOf(c)), ch(kit::greenOf(c)), ch(kit::blueOf(c)));
}

// frame is null for support-menu items and button is null for menu items. In those cases the frame
// commands, and the support-menu kind, do nothing.
void runCommand(xb::Runtime& rt, const Command& c, kit::TMdiFrame* frame, kit::TBtnBmp* button) {
  switch (c.kind) {
    case CommandKind::Screen: {
      // A copy: the screen may run a modal loop in which the slot changes.
      const ScreenHook open = c.screen ? mainWindowHooks(rt).*c.screen : ScreenHook();
      if (!open) {
        notAvailable(c);
        return;
      }
      // A failure of C++ below reaches the user as a run-time error, as one
      // inside a routine a script called would.
      xb::nativeBoundary(rt, host::cp1252(withoutAmpersand(c.caption)), [&] {
        open(rt);
        return Value();
      });
      return;
    }
    case CommandKind::Program:
      // A program that fails to start is reported with its caption and program name.
      if (!host::services().startProgram(c.program))
        programNotStarted(host::cp1252(withoutAmpersand(c.caption)), c.program);
      return;
    case CommandKind::Help:
      // Opens the fixed help file; if the viewer cannot be started, the user is told.
      if (!helpIndex(rt, kHelpFile, "Manual de Ayuda"))
        programNotStarted(host::cp1252(withoutAmpersand(c.caption)), "ayuda");
      return;
    case CommandKind::SupportMenu:
      if (button) showSupportMenu(rt, button);
      return;
    case CommandKind::Close:
      if (frame) frame->End();
      return;
    case CommandKind::TileVertical:
      if (frame) frame->TileVertical();
      return;
    case CommandKind::TileHorizontal:
      if (frame) frame->TileHorizontal();
      return;
    case CommandKind::Cascade:
      if (frame) frame->Cascade();
      return;
    case CommandKind::CloseAll:
      if (frame) frame->CloseAll();
      return;
  }
}

QMenu* makeSupportMenu(xb::Runtime& rt, QWidget* parent) {
  auto* menu = new QMenu(parent);
  kit::TMenu m(menu);
  // Each action holds the runtime and a kSupport entry by reference. The entry is static, but the
  // runtime must outlive the menu.
  for (const Command& c : kSupport)
    m.AddItem(
        host::cp1252(c.caption), [&rt, &c] { runCommand(rt, c, nullptr); }, c.bitmap);
  return menu;
}

void showSupportMenu(xb::Runtime& rt, kit::TBtnBmp* button) {
  // The menu has no parent and is owned here, so it is deleted when this function returns.
  std::unique_ptr<QMenu> menu(makeSupportMenu(rt, nullptr));
  kit::TMenu(menu.get()).Activate(button->belowLeft());
}

void buildMenu(xb::Runtime& rt, kit::TMdiFrame* frame) {
  // Clearing first lets BUILDMENU rebuild the bar rather than append a second copy.
  frame->menuBar()->clear();
  for (const MenuCommands& m : kMenu) {
    if (m.items.empty()) {
      frame->AddMenuAction(host::cp1252(m.prompt), [frame] { frame->End(); });
      continue;
    }
    kit::TMenu menu = frame->AddMenu(host::cp1252(m.prompt));
    for (const Command& c : m.items)
      menu.AddItem(
          host::cp1252(c.caption), [&rt, &c, frame] { runCommand(rt, c, frame); }, c.bitmap,
          c.message ? host::cp1252(c.caption) : std::string());
  }
}

kit::TMdiFrame* buildMainWindow(xb::Runtime& rt) {
  auto parts = std::make_shared<FrameParts>();
  const std::string file = kHelpFile;
  // The fixed help file is stored before anything else, so help is available from the first
  // screen.
  setHelpFile(rt, &file, nullptr);
  // The resource switch comes before the fromResource calls below, so those images are looked up
  // in the library just opened.
  openResources(*parts);
  parts->brush = kit::TBrush::fromResource("Fondo01");
  parts->icon = kit::TIcon::fromResource("dornavel");
  parts->logo = ui::loadBitmapFile(kLogoFile);
  parts->hand = kit::TCursor("HAND");
  parts->font = kit::TFont("Ms Sans Serif", 0, -8);
  parts->webFont = kit::TFont("Arial", 0, -20, true);

  auto* frame = new kit::TMdiFrame(host::cp1252(kMainTitle));
  frame->setObjectName(QStringLiteral("mainWindow"));
  // The message bar first: menu items that carry a message show it there.
  frame->SetMsgBar(host::cp1252(kDefaultMessage));
  buildMenu(rt, frame);

  kit::TBar* bar = frame->SetBar(58, 60);
  for (const Command& c : kBar) {
    auto* b = new kit::TBtnBmp(bar, c.bitmap, host::cp1252(c.caption), {}, c.group);
    // The lambda holds its own button so that a SupportMenu command can place its menu under it.
    b->bAction = [&rt, &c, frame, b] { runCommand(rt, c, frame, b); };
    if (c.kind == CommandKind::SupportMenu) b->SetMenu(makeSupportMenu(rt, b));
  }
  // Replaces the bar's right-click handling with one that does nothing.
  bar->bRClicked = [](const QPoint&) {};

  frame->SetFont(parts->font);
  frame->SetBrush(parts->brush);
  frame->SetIcon(parts->icon);

  QWidget* client = frame->oWndClient()->viewport();
  // The two labels sit at fixed pixel positions on the client viewport, so they do not move when
  // the frame is resized.
  auto* contact = new kit::TSay(client, 547, 645, 93, 20, [] { return kit::Value(host::cp1252("Contáctenos:")); });
  contact->setObjectName(QStringLiteral("contactLabel"));
  contact->setFrameStyle(QFrame::Panel | QFrame::Raised);
  contact->SetColor(kit::nRGB(175, 0, 0), kit::GetSysColor(kit::COLOR_BTNFACE));
  contact->Refresh();

  auto* web = new kit::TSay(client, 542, 740, 300, 20, [&rt] { return kit::Value(webAddress(rt)); });
  web->setObjectName(QStringLiteral("webLabel"));
  web->setFrameStyle(QFrame::Panel | QFrame::Raised);
  web->SetColor(kit::nRGB(0, 0, 255), kit::GetSysColor(kit::COLOR_BTNFACE));
  web->SetFont(parts->webFont);
  web->setCursor(parts->hand.cursor());
  web->installEventFilter(new WebLabelClick(rt, web));
  web->Refresh();

  // Created last, once every part has been filled. A frame built any other way has no holder, and
  // openMainWindow then paints no logo.
  new PartsHolder(frame, parts);
  // Publishes the frame to scripts under the name oWin.
  rt.declarePublic("oWin", kit::objectOf(frame));
  return frame;
}

void openMainWindow(xb::Runtime& rt, kit::TMdiFrame* frame) {
  PartsHolder* holder = nullptr;
  // Only direct children are searched, which is where buildMainWindow puts the holder.
  for (QObject* o : frame->children())
    if ((holder = dynamic_cast<PartsHolder*>(o))) break;
  std::shared_ptr<FrameParts> parts = holder ? holder->parts : std::make_shared<FrameParts>();
  kit::TMdiFrame::Activation how;
  how.maximized = true;
  how.centered = true;
  how.init = [&rt](kit::TMdiFrame& f) {
    f.menuBar()->setStyleSheet(menuStyle());
    f.menuBar()->update();
    showFirstRunNotice(rt);
  };
  how.valid = [](kit::TMdiFrame&) {
    // Closing is allowed only when ALERT returns 1, which is the first button, "Si".
    return kit::ALERT(host::cp1252(kCloseQuestion), {"   &Si   ", "   &No   "}, host::cp1252(kCloseTitle)) == 1;
  };
  how.paint = [parts](kit::TMdiFrame& f, QPainter& p) {
    if (!parts->logo.valid()) return;
    // Placed in frame coordinates, drawn on the client area.
    const int row = f.height() / 2 - parts->logo.nHeight() / 2 - 74;
    const int col = f.width() / 2 - parts->logo.nWidth() / 2 + 11;
    const QPoint origin = f.oWndClient()->viewport()->mapTo(&f, QPoint(0, 0));
    ui::drawAlpha(p, parts->logo, row - origin.y(), col - origin.x());
  };
  frame->Activate(std::move(how));
}

kit::TMdiFrame* mainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<kit::TMdiFrame*>(w); f && f->objectName() == QLatin1String("mainWindow")) return f;
  return nullptr;
}

void runMainWindow(xb::Runtime& rt) {
  // The QPointer becomes null if the frame is destroyed during Run, and deleting null does
  // nothing.
  QPointer<kit::TMdiFrame> frame = buildMainWindow(rt);
  openMainWindow(rt, frame);
  frame->Run();
  delete frame.data();
  // The alternate settings are cleared only after the frame has gone.
  rt.settings().alternate = false;
  rt.settings().alternateFile.clear();
}

bool existsWindow(std::string_view caption) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* f = qobject_cast<kit::TMdiFrame*>(w);
    if (!f) continue;
    for (kit::TMdiChild* c : kit::mdiChildren(*f))
      if (c->cTitle().compare(0, caption.size(), caption) == 0) return true;
  }
  return false;
}

// Returns false only for a null widget. Otherwise the widget is shown and true is returned,
// whether or not it animates.
bool animateWindow(QWidget* w, int milliseconds, int flags) {
  if (!w) return false;
  constexpr int kSlide = 0x40000, kHorPos = 0x1, kHorNeg = 0x2, kVerPos = 0x4, kVerNeg = 0x8;
  const QPoint end = w->pos();
  QPoint start = end;
  // Without the slide flag the start equals the end, so the widget is only shown. For example,
  // with width 300 at x 100, the slide flag plus kHorPos starts it at −200 and moves it to 100.
  if (flags & kSlide) {
    if (flags & kHorPos) start.rx() -= w->width();
    if (flags & kHorNeg) start.rx() += w->width();
    if (flags & kVerPos) start.ry() -= w->height();
    if (flags & kVerNeg) start.ry() += w->height();
  }
  w->show();
  if (start == end || milliseconds <= 0) return true;
  auto* anim = new QPropertyAnimation(w, "pos", w);
  anim->setDuration(milliseconds);
  anim->setStartValue(start);
  anim->setEndValue(end);
  // The animation is parented to the widget and deletes itself when it stops.
  anim->start(QAbstractAnimation::DeleteWhenStopped);
  return true;
}

namespace {
constexpr int kAwSlide = 0x40000, kAwHorPositive = 0x1, kAwVerNegative = 0x8;
}  // namespace

void slideInFromLeft(QWidget* w) { animateWindow(w, 600, kAwSlide | kAwHorPositive); }
void slideInFromBottom(QWidget* w) { animateWindow(w, 600, kAwSlide | kAwVerNegative); }

// Returns the file that was stored before. A null file keeps the stored one, but the title is
// always reset, to the default when no title is given.
std::string setHelpFile(xb::Runtime& rt, const std::string* file, const std::string* title) {
  HelpState& h = helpState(rt);
  std::string previous = h.file;
  if (file) h.file = *file;
  h.title = title ? *title : std::string(kHelpTitle);
  return previous;
}

bool helpIndex(xb::Runtime& rt, const std::string& file, const std::string& title) {
  HelpState& h = helpState(rt);
  // An empty argument falls back to the stored file. If both are empty, nothing starts and false
  // is returned.
  const std::string f = file.empty() ? h.file : file;
  (void)title;  // the viewer is an outside program: its window is its own
  if (f.empty()) return false;
  std::string target = f;
  // A path that host::resolve finds replaces the name, so the viewer gets the resolved location.
  if (auto p = host::resolve(f)) target = p->string();
  return host::services().startProgram("ayuda", {"ms-its:" + target});
}

namespace {

Value fnInicia(xb::Runtime& rt, xb::Args&) {
  runMainWindow(rt);
  return {};
}

Value fnBuildMenu(xb::Runtime& rt, xb::Args&) {
  kit::TMdiFrame* f = mainWindow();
  // Returns false when no main frame is open.
  if (!f) return Value::logical(false);
  buildMenu(rt, f);
  return Value::logical(true);
}

Value fnMenuPop1(xb::Runtime& rt, xb::Args&) {
  // The support button of the main window is the one caller.
  if (kit::TMdiFrame* f = mainWindow(); f && f->oBar())
    for (kit::TBtnBmp* b : f->oBar()->aControls())
      if (host::equalNoCase1252(b->cBitmap(), "Soporte01")) showSupportMenu(rt, b);
  return {};
}

// With no argument the caption is empty, which returns true as soon as any child window exists.
Value fnExisteWind(xb::Runtime&, xb::Args& a) { return Value::logical(existsWindow(a.optText(1, ""))); }

// These return fixed answers: the font name, false for theming, and nothing for DBFNTX.
Value fnGetSysFont(xb::Runtime&, xb::Args&) { return Value::text("Ms Sans Serif"); }
Value fnIsAppThemed(xb::Runtime&, xb::Args&) { return Value::logical(false); }
Value fnDbfNtx(xb::Runtime&, xb::Args&) { return {}; }

Value fnSetHelpFile(xb::Runtime& rt, xb::Args& a) {
  const std::string file = a.has(1) ? a.text(1) : std::string();
  const std::string title = a.has(2) ? a.text(2) : std::string();
  // A missing argument becomes a null pointer, so a call without a file keeps the stored one and a
  // call without a title restores the default.
  return Value::text(setHelpFile(rt, a.has(1) ? &file : nullptr, a.has(2) ? &title : nullptr));
}

Value fnHelpIndex(xb::Runtime& rt, xb::Args& a) {
  // Whether the viewer started is not passed back to the script.
  helpIndex(rt, a.optText(1, ""), a.optText(2, ""));
  return {};
}

Value fnRestauraClrSay(xb::Runtime& rt, xb::Args& a) {
  // Does the same thing as restoreLabel, but for script objects, by sending messages to them.
  // Anything that is not an object is ignored.
  if (a.type(1) != xb::Type::Object) return {};
  xb::ObjectRef o = a.object(1);
  std::vector<Value> none;
  Value pane = o->send(rt, "NCLRPANE", none);
  std::vector<Value> colours{Value::integer(kit::nRGB(0, 0, 255)), pane};
  o->send(rt, "SETCOLOR", colours);
  o->send(rt, "HIDE", none);
  o->send(rt, "SHOW", none);
  o->send(rt, "REFRESH", none);
  return {};
}

// The window behind a dialog or window object: the kit's objects answer
// their caption, and the program's windows carry distinct captions.
QWidget* windowOf(xb::Runtime& rt, const Value& object) {
  // Returns the first top-level window whose title equals the object's CTITLE, never the main
  // frame. It returns null if the value is not an object, the title is not text, or no window
  // matches.
  if (!object.isObject()) return nullptr;
  std::vector<Value> none;
  Value title = object.asObject()->send(rt, "CTITLE", none);
  if (!title.isText()) return nullptr;
  const QString want = kit::toQt(title.asText());
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == want && w->objectName() != QLatin1String("mainWindow")) return w;
  return nullptr;
}

Value fnExplodeElDlg1(xb::Runtime& rt, xb::Args& a) {
  // A null window does nothing here, and the script always receives 0.
  slideInFromLeft(windowOf(rt, a[1]));
  return Value::integer(0);
}

Value fnExplodeElDlg2(xb::Runtime& rt, xb::Args& a) {
  slideInFromBottom(windowOf(rt, a[1]));
  return Value::integer(0);
}

// ANIMATEWINDOW(oWindow, nMilliseconds, nFlags): the window is given as its
// object, there being no window handles here.
Value fnAnimateWindow(xb::Runtime& rt, xb::Args& a) {
  // When no duration is given it is 0, so the window is only shown.
  return Value::logical(
      animateWindow(windowOf(rt, a[1]), static_cast<int>(a.optInt(2, 0)), static_cast<int>(a.optInt(3, 0))));
}

const xb::FunctionEntry kMainWindowFunctions[] = {
    {"EXPLODEELDLG1", fnExplodeElDlg1},   {"EXPLODEELDLG2", fnExplodeElDlg2},
    {"ANIMATEWINDOW", fnAnimateWindow},   {"INICIA", fnInicia},
    {"BUILDMENU", fnBuildMenu},           {"MENUPOP1", fnMenuPop1},
    {"EXISTEWIND", fnExisteWind},         {"GETSYSFONT", fnGetSysFont},
    {"ISAPPTHEMED", fnIsAppThemed},       {"DBFNTX", fnDbfNtx},
    {"SETHELPFILE", fnSetHelpFile},       {"HELPINDEX", fnHelpIndex},
    {"RESTAURACLRSAY", fnRestauraClrSay},
};

}  // namespace

// Adds the script names above to the runtime's function table.
void registerMainWindow(xb::Runtime& rt) { rt.functions().add(kMainWindowFunctions); }

}  // namespace shell
