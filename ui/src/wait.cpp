/*
 * Shows the program's wait boxes and registers script functions that find or drive the active
 * window's controls. Both boxes are non-modal dialogs owned by the main window, which is found
 * through the script variable oWin. They are published back to scripts as public variables. The
 * box with five lights and the box with two share one Animation record, whose timer cycles or
 * blinks the bulb labels. Starting a new animation stops the previous one, and signals from a box
 * clear the record only while it still belongs to that box. The other entries look up the active
 * window's focus, entry fields and grids, or post a key press to a widget.
 */
#include "ui/wait.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

#include <vector>

#include "gui/browse.h"
#include "gui/browse_object.h"
#include "gui/colors.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/gdi.h"
#include "gui/keys.h"
#include "gui/placement.h"
#include "gui/resources.h"
#include "gui/services.h"
#include "gui/text.h"
#include "gui/timer.h"
#include "gui/window.h"
#include "gui/xbase_bridge.h"
#include "xb/registry.h"
#include "xb/runtime.h"
#include "host/codepage.h"

namespace ui {
namespace {

using xb::Value;

// Tick periods in milliseconds: the five lights step quickly and the two lights blink more slowly.
constexpr int kFiveLightMs = 50;
constexpr int kTwoLightMs = 250;
constexpr const char* kOff = "BOMBI1";
constexpr const char* kOn = "BOMBI2";

// The one animation of the program.
struct Animation {
  QPointer<QDialog> box;
  // A plain pointer kept for identity, because the QPointer is already null by the time the box's
  // destroyed signal arrives.
  const QObject* boxId = nullptr;  // compared once the box is being destroyed
  kit::TTimer* timer = nullptr;    // a child of the box: it ends with it
  std::vector<QLabel*> lights;
  int lit = 0;      // five lights: 1..5
  bool on = false;  // two lights: lit or not
  bool fiveLights = false;
};
Animation& animation() {
  static Animation a;
  return a;
}

void stopAnimation() {
  Animation& a = animation();
  // The timer is ended only while the box, and so the timer, still exists.
  if (a.box && a.timer) a.timer->End();
  a = Animation{};
}

QPixmap bulb(bool on) {
  kit::TBitmap b = kit::TBitmap::fromResource(on ? kOn : kOff);
  return b.pixmap();
}

void showBulb(QLabel* l, bool on, QSize size) {
  QPixmap p = bulb(on);
  l->setPixmap(p.isNull() ? p : p.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  l->setProperty("lit", on);
}

QWidget* mainWindow(xb::Runtime& rt) {
  Value* w = rt.findVariable("oWin");
  return w ? kit::widgetOf(*w) : nullptr;
}

bool isWaitBox(const QWidget* w) {
  return w && (w->objectName() == QLatin1String("waitFiveLights") || w->objectName() == QLatin1String("waitTwoLights"));
}

// The window a box starts from: the active window (not another wait box),
// else the main window.
QWidget* startingWindow(xb::Runtime& rt) {
  QWidget* w = kit::startingWindow();
  // A wait box that is itself active is passed over, so a new box is placed over the main window
  // instead.
  return w && !isWaitBox(w) ? w : mainWindow(rt);
}

QDialog* dialogIn(xb::Runtime& rt, const char* name) {
  Value* v = rt.findVariable(name);
  return v ? qobject_cast<QDialog*>(kit::widgetOf(*v)) : nullptr;
}

// A pop-up box owned by the main window, built in pixels, so scripts close
// it with :End() as any dialog.
kit::TDialog* newBox(xb::Runtime& rt, int width, int height, kit::Color pane) {
  // The box is parented to the main window, not to the starting window, which is only used for
  // centring.
  auto* box = new kit::TDialog(0, 0, height, width, "", mainWindow(rt), true);
  box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
  box->setSizeGripEnabled(true);  // a frame the user can resize
  box->resize(width, height);
  box->SetColor(kit::nRGB(0, 0, 0), pane);
  return box;
}

void showBox(kit::TDialog* box) {
  kit::TDialog::Activation how;
  how.centered = false;
  how.modal = false;
  box->Activate(how);
}

void startAnimation(QDialog* box, std::vector<QLabel*> lights, bool five) {
  stopAnimation();
  Animation& a = animation();
  a.box = box;
  a.boxId = box;
  a.lights = std::move(lights);
  a.fiveLights = five;
  a.timer = new kit::TTimer(
      five ? kFiveLightMs : kTwoLightMs,
      [five] {
        Animation& an = animation();
        if (!an.box) return;
        if (five) {
          kit::SysRefresh();
          // Cycles 1 to 5: 0 or 5 becomes 1, and 3 becomes 4. Exactly one bulb is lit per tick,
          // scaled to 12x12 like the bulbs first drawn.
          an.lit = an.lit % 5 + 1;
          for (std::size_t i = 0; i < an.lights.size(); ++i)
            showBulb(an.lights[i], static_cast<int>(i) + 1 == an.lit, QSize(4, 4) * 3);
        } else {
          an.on = !an.on;
          for (QLabel* l : an.lights) showBulb(l, an.on, QSize(16, 16));
        }
      },
      box);
  a.timer->Activate();
  // The timer ends with the box: when it closes, and at the latest when it goes.
  const QObject* id = box;
  // The id check lets a late signal from an older box leave a newer box's animation alone.
  QObject::connect(box, &QDialog::finished, [id] {
    if (animation().boxId == id) stopAnimation();
  });
  QObject::connect(box, &QObject::destroyed, [id] {
    // The timer dies with the box, so the record is only reset here; calling End would touch a
    // deleted timer.
    if (animation().boxId == id) animation() = Animation{};
  });
}

// The kit controls of a window, in the order they were made.
std::vector<QWidget*> controlsOf(QWidget* window) {
  std::vector<QWidget*> out;
  if (!window) return out;
  // Kept in findChildren order, which is the order that fnMiReadVar1 walks backward.
  for (QWidget* w : window->findChildren<QWidget*>())
    if (kit::Control::of(w)) out.push_back(w);
  return out;
}

QWidget* activeWindow() {
  if (QWidget* w = QApplication::activeWindow()) return w;
  const QWidgetList tops = QApplication::topLevelWidgets();
  // Without an active window, the last visible top-level widget is used.
  for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    if ((*it)->isVisible()) return *it;
  return nullptr;
}

int qtKeyFromVirtual(int vk) {
  static const int candidates[] = {
      Qt::Key_Backspace, Qt::Key_Tab,      Qt::Key_Return, Qt::Key_Escape, Qt::Key_Space,
      Qt::Key_PageUp,    Qt::Key_PageDown, Qt::Key_End,    Qt::Key_Home,   Qt::Key_Left,
      Qt::Key_Up,        Qt::Key_Right,    Qt::Key_Down,   Qt::Key_Insert, Qt::Key_Delete,
  };
  // Navigation keys are matched by converting each candidate forward. Function keys map by offset,
  // so VK_F1 + 2 becomes Key_F3.
  for (int k : candidates)
    if (kit::virtualKeyFromQt(k) == vk) return k;
  if (vk >= kit::VK_F1 && vk <= kit::VK_F12) return Qt::Key_F1 + (vk - kit::VK_F1);
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;  // Qt's codes are the characters
  return Qt::Key_unknown;
}

// --- registered entries ------------------------------------------------------

Value fnVkMensaj(xb::Runtime& rt, xb::Args& a) {
  vkMensaj(rt, a[1].isText() ? a[1].asText() : std::string(), a.optLogical(2, false), static_cast<int>(a.optInt(3, 0)));
  return {};
}

Value fnDlgMenGau(xb::Runtime& rt, xb::Args&) {
  openFiveLightBox(rt);
  return {};
}

Value fnDlgMensaj(xb::Runtime& rt, xb::Args& a) {
  // Either coordinate argument turns on explicit placement, and a missing one defaults to 1. With
  // neither, both are -1 and the box is centred.
  const bool placed = a[2].isNumber() || a[3].isNumber();
  openTwoLightBox(rt, a[1].isText() ? a[1].asText() : std::string(), placed ? static_cast<int>(a.optInt(2, 1)) : -1,
                  placed ? static_cast<int>(a.optInt(3, 1)) : -1);
  return {};
}

Value fnMiMensaj(xb::Runtime& rt, xb::Args& a) {
  fnDlgMensaj(rt, a);
  kit::SysRefresh();
  return {};
}

Value fnBuscaObj(xb::Runtime&, xb::Args&) { return kit::objectOf(activeWindow()); }

Value fnBuscaOGet(xb::Runtime&, xb::Args&) {
  QWidget* focus = QApplication::focusWidget();
  QWidget* window = activeWindow();
  // True only when the focused widget is an entry field inside the active window.
  return Value::logical(focus && window && focus->window() == window && qobject_cast<kit::TGet*>(focus));
}

Value fnBuscaOBrw(xb::Runtime&, xb::Args&) {
  QWidget* window = activeWindow();
  if (!window) return {};
  const QList<kit::TSBrowse*> grids = window->findChildren<kit::TSBrowse*>();
  if (grids.isEmpty()) return {};
  // The last grid found among the active window's children.
  return kit::browseObject(*grids.back());
}

Value fnMiReadVar1(xb::Runtime&, xb::Args&) {
  const std::vector<QWidget*> controls = controlsOf(activeWindow());
  QWidget* focus = QApplication::focusWidget();
  auto at = std::find(controls.begin(), controls.end(), focus);
  if (at == controls.end()) return {};
  const std::size_t i = static_cast<std::size_t>(at - controls.begin());
  // Without an entry field to give, the runtime's current input variable,
  // which the program's screens never set.
  const Value noField = Value::text("");
  if (i == 0) return qobject_cast<kit::TGet*>(focus) ? kit::objectOf(focus) : noField;
  // Walks back from the control just before the focused one to the second control, returning the
  // nearest entry field.
  for (std::size_t j = i; j-- > 1;)
    if (qobject_cast<kit::TGet*>(controls[j])) return kit::objectOf(controls[j]);
  return noField;
}

Value fnMiReadVar3(xb::Runtime&, xb::Args& a) {
  const QString wanted = kit::toQt(a.text(1)).trimmed().toUpper();
  QWidget* found = nullptr;
  for (QWidget* w : controlsOf(activeWindow()))
    if (qobject_cast<kit::TGet*>(w) && w->property("cargo").toString().toUpper() == wanted) found = w;
  return found ? kit::objectOf(found) : Value();
}

Value fnFwKeyboard(xb::Runtime&, xb::Args& a) {
  QWidget* w = kit::widgetOf(a[1]);
  if (!w) return {};
  const int vk = static_cast<int>(a.optInt(2, 0));
  const int key = qtKeyFromVirtual(vk);
  w->setFocus(Qt::OtherFocusReason);
  // Only keys with codes from '0' to 'Z' carry a text character. The event is posted, so the key
  // arrives after this function returns.
  const QString text = (key >= '0' && key <= 'Z') ? QString(QChar(key)) : QString();
  QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
  return {};
}

const xb::FunctionEntry kWaitFunctions[] = {
    {"VKMENSAJ", fnVkMensaj},     {"DLGMENGAU", fnDlgMenGau},   {"DLGMENSAJ", fnDlgMensaj},
    {"MIMENSAJ", fnMiMensaj},     {"BUSCAOBJ", fnBuscaObj},     {"BUSCAOGET", fnBuscaOGet},
    {"BUSCAOBRW", fnBuscaOBrw},   {"MIREADVAR1", fnMiReadVar1}, {"MIREADVAR3", fnMiReadVar3},
    {"FWKEYBOARD", fnFwKeyboard},
};

}  // namespace

void vkMensaj(xb::Runtime& rt, const std::string& text, bool dialog, int mode) {
  const std::string shown = kit::oemToAnsi(text);
  // The text appears in the MDI frame's message bar when there is one.
  if (auto* frame = qobject_cast<kit::TMdiFrame*>(mainWindow(rt)); frame && frame->oMsgBar())
    frame->oMsgBar()->SetMsg(shown);
  if (Value* ap = rt.findVariable("OAP1"); ap && ap->isObject()) {
    std::vector<Value> none;
    Value gauge = ap->asObject()->send(rt, "ODLGGAUGE", none);
    if (auto* d = qobject_cast<kit::TDialog*>(kit::widgetOf(gauge))) {
      const std::vector<QWidget*> controls = controlsOf(d);
      // The gauge dialog's third control gets the text. A text containing that prompt phrase
      // clears the control instead.
      if (controls.size() >= 3)
        kit::Control::of(controls[2])->SetText(text.find("Seleccione su opci") != std::string::npos ? "" : shown);
    }
  }
  if (dialog) {
    // Mode 1 opens the five-light box. Any other mode closes the box named by ODLGMSG2 and sets
    // that variable to false.
    if (mode == 1) {
      openFiveLightBox(rt);
    } else if (QDialog* box = dialogIn(rt, "ODLGMSG2")) {
      box->close();
      rt.assign("ODLGMSG2", Value::logical(false));
    }
  }
  kit::SysRefresh();
}

QDialog* openFiveLightBox(xb::Runtime& rt) {
  QWidget* from = startingWindow(rt);
  kit::TDialog* box = newBox(rt, 294, 54, kit::nRGB(224, 224, 153));
  box->setObjectName(QStringLiteral("waitFiveLights"));
  auto* frame1 = new QGroupBox(box);
  frame1->setGeometry(2, 2, 144 * 2, 24 * 2 - 2);
  auto* frame2 = new QGroupBox(box);
  frame2->setGeometry(204, 18, 76, 20);
  std::vector<QLabel*> lights;
  for (int i = 0; i < 5; ++i) {
    auto* l = new QLabel(box);
    // Five 12x12 bulbs in a row, 12 pixels apart, inside the second frame.
    l->setGeometry(214 + i * 12, 22, 12, 12);
    showBulb(l, true, QSize(12, 12));
    lights.push_back(l);
  }
  auto* label = new QLabel(kit::toQt(host::cp1252("Procesando. Por favor espere...")), box);
  label->setGeometry(16, 16, 186, 20);
  QFont f = label->font();
  f.setPointSize(8);
  f.setBold(true);
  label->setFont(f);
  label->setAccessibleName(label->text());
  kit::centreOn(box, from);
  showBox(box);
  startAnimation(box, lights, true);
  std::vector<Value> bulbs;
  for (QLabel* l : lights) bulbs.push_back(kit::objectOf(l));
  // The bulb labels and the box are published as public variables so scripts can reach them.
  rt.declarePublic("OBMPG", Value::array(std::move(bulbs)));
  rt.declarePublic("ODLGMSG2", kit::objectOf(box));
  return box;
}

QDialog* openTwoLightBox(xb::Runtime& rt, const std::string& text, int row, int col) {
  QWidget* from = startingWindow(rt);
  kit::TDialog* box = newBox(rt, 500, 70, kit::GetSysColor(kit::COLOR_BTNFACE));
  box->setObjectName(QStringLiteral("waitTwoLights"));
  const QRect group = kit::dialogUnitsToPixels(4, 0, 242, 31);
  auto* frame = new QGroupBox(box);
  frame->setGeometry(group);
  std::vector<QLabel*> lights;
  for (int x : {20, 225}) {
    auto* l = new QLabel(box);
    const QRect r = kit::dialogUnitsToPixels(x, 14, 10, 10);
    l->setGeometry(r.x(), r.y(), 16, 16);
    showBulb(l, false, QSize(16, 16));
    lights.push_back(l);
  }
  // Only spaces are stripped from each end; other whitespace stays.
  std::string trimmed = text;
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  while (!trimmed.empty() && trimmed.front() == ' ') trimmed.erase(0, 1);
  auto* label = new QLabel(kit::toQt(trimmed), box);
  label->setGeometry(kit::dialogUnitsToPixels(10 + 12, 13, 235 - 24, 12));
  label->setAlignment(Qt::AlignCenter);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, kit::toQColor(kit::nRGB(0, 0, 100)));
  label->setPalette(pal);
  label->setAccessibleName(label->text());
  // A negative row and column together centre the box. Otherwise each is clamped at 0 and used as
  // screen pixels.
  if (row < 0 && col < 0)
    kit::centreOn(box, from);
  else
    box->move(std::max(col, 0), std::max(row, 0));
  showBox(box);
  startAnimation(box, lights, false);
  rt.declarePublic("ODLGMSG1", kit::objectOf(box));
  return box;
}

int litBulb() {
  const Animation& a = animation();
  // The lit bulb from 1 to 5 while a five-light box is alive, and 0 otherwise.
  return a.box && a.fiveLights ? a.lit : 0;
}

bool twoLightsLit() {
  const Animation& a = animation();
  return a.box && !a.fiveLights && a.on;
}

int animationInterval() {
  const Animation& a = animation();
  // 0 when there is no live box or the timer is not running.
  return a.box && a.timer && a.timer->lActive() ? a.timer->nInterval() : 0;
}

void registerWait(xb::Runtime& rt) { rt.functions().add(kWaitFunctions); }

}  // namespace ui
