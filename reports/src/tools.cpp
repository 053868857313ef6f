/*
 * Adds script-callable functions for report tools. The print centre table VKInfPr.Ini maps a
 * position to a function call. Other functions run additional reports kept in the script store,
 * draw fonts, pens, lines and boxes on a printer, post keystrokes to the program's widgets, and
 * help with text and memory. Arguments are read from 1 through xb::Args, and every function
 * returns nil. registerReportTools adds these functions together with the viewers.
 */
#include "reports/tools.h"

#include <QApplication>
#include <QKeyEvent>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include "common.h"
#include "dbf/table.h"
#include "gui/browse_object.h"
#include "gui/dialog.h"
#include "gui/gdi.h"
#include "gui/printer.h"
#include "gui/services.h"
#include "gui/text.h"
#include "gui/xbase_bridge.h"
#include "host/blanks.h"
#include "host/dir.h"
#include "host/file.h"
#include "host/memory.h"
#include "host/paths.h"
#include "host/services.h"
#include "reports/action.h"
#include "reports/runtime.h"
#include "reports/store.h"
#include "scripts/runner.h"
#include "xb/registry.h"
#include "xb/vars.h"
#include "base/notice.h"
#include "xb/lib_areas.h"
#include "xb/areas.h"
#include "xb/tables.h"

namespace reports {
namespace {

using namespace detail;
using xb::Value;

constexpr const char* kCentreTable = "VKInfPr.Ini";
constexpr const char* kCentreIndex = "vkInfPx1.cdx";

// Opens a table in a new area, alone or shared; true when that area is now
// selected. A failed open leaves the caller's area selected, which must not
// be taken for the table (USED() would answer for the caller's table).
bool useInNewArea(xb::Runtime& rt, const std::string& table, const char* alias, bool shared) {
  xb::UseArgs use;
  use.alias = alias;
  use.shared = shared;
  xb::useArea(rt, table, use);
  const dbf::WorkArea* now = xb::selectedArea(rt);
  // The alias is compared without regard to case.
  return now && host::upper1252(now->alias()) == host::upper1252(alias);
}

void refuse(const std::string& what, const std::string& text) {
  kit::MSGBEEP();
  kit::ALERT(what + ";" + text, {}, base::noticeTitle());
}

// ------------------------------------------------------------ print centre

Value fnMakeFInfPr(xb::Runtime& rt, xb::Args&) {
  // The table is created only when it is missing and its path resolves, with three character
  // columns.
  if (!host::fileExists(kCentreTable)) {
    auto p = host::resolve(kCentreTable);
    if (p) {
      // A centre that cannot be made is told as the engine's error, not as
      // a missing table on the open that follows.
      const dbf::Status st =
          dbf::Table::create(p->string(), {{"POSIC", 'C', 5, 0}, {"DESCRIPC", 'C', 60, 0}, {"ACTION", 'C', 70, 0}});
      if (!st) {
        xb::raiseEngineError(rt, st, "MAKEFINFPR");
        return {};
      }
    }
  }
  // It is opened unshared so its order can be built.
  if (!useInNewArea(rt, kCentreTable, "VKInfPr", false)) return {};
  // The index with the tag Posicion on POSIC is built only when its file is missing.
  if (!host::fileExists(kCentreIndex))
    xb::createOrder(rt, {.bag = kCentreIndex, .tag = "Posicion", .key = "POSIC", .forText = {}, .unique = false,
                         .descending = false});
  // Closed again so the centre table is not left open in the caller's session.
  xb::closeCurrentArea(rt);
  return {};
}

Value fnCentroImpr(xb::Runtime& rt, xb::Args& a) {
  runPrintCentre(rt, a.optText(1, ""));
  return {};
}

// ------------------------------------------------------------ additional reports

Value fnEmiInfAd(xb::Runtime& rt, xb::Args&) {
  // The table name comes from the script variable VKINFAD.
  const std::string table = xb::textVariable(rt, "VKINFAD");
  if (!useInNewArea(rt, table, "INFORADIC", false)) return {};
  const Value chosen =
      browseArea(rt, Value(), {"NomInf", "Descrip"}, {"Informe", u("Descripción")}, "Informe Adicional a emitir", 40);
  // This closes every area, not only the one just opened.
  xb::closeAllAreas(rt);
  if (!chosen.isText()) return {};
  const std::string name = host::upper1252(host::trimmed(chosen.asText()));
  if (!isPlainScriptName(name)) {
    refuse(u("El nombre del informe adicional no es válido:"), name);
    return {};
  }
  std::vector<StoreEntry> entries;
  bool stored = false;
  // If the directory cannot be read, the report counts as not stored.
  if (readDirectory(&entries).ok())
    for (const StoreEntry& e : entries)
      if (host::upper1252(e.name).starts_with(name + ".RPU")) stored = true;
  if (stored) {
    scripts::runScript(rt, name + ".RPU");
    return {};
  }
  kit::MSGBEEP();
  kit::ALERT(u("El Informe  \"") + name +
             u("\"  no está incluído en Manejador de Informes,\r\no hay diferencias entre el nombre incluído en el "
               "Manejador\r\ny el nombre incluído en el Maestro de Informes.\r\nPor favor verifique."));
  return {};
}

// The caller goes on in the area it was in, not in the emptied one.
Value fnIncInfAd(xb::Runtime& rt, xb::Args&) {
  xb::KeepArea keep(rt);
  // The table is opened unshared and closed at once; KeepArea restores the caller's area
  // afterwards.
  if (useInNewArea(rt, xb::textVariable(rt, "VKINFAD"), "INFORADIC", false)) xb::closeCurrentArea(rt);
  return {};
}

Value fnCabezaInf(xb::Runtime& rt, xb::Args& a) {
  // The directory variable and the name are joined with no separator added.
  scripts::runScript(rt, xb::textVariable(rt, "CDIRRPO") + a.optText(1, ""));
  return {};
}

// ------------------------------------------------------------ drawing

Value fnActivaFont(xb::Runtime&, xb::Args& a) {
  // Arguments: 1 face, 2 width, 3 height, 4 printer, 5 bold, 6 italic.
  const std::string face = a.optText(1, "");
  const int width = static_cast<int>(a.optNumber(2, 0)), height = static_cast<int>(a.optNumber(3, 0));
  const bool bold = a.optLogical(5, false), italic = a.optLogical(6, false);
  // The printer's MakeFont takes height before width, while TFont takes width first.
  QFont font = kit::printerOf(a[4]) ? kit::printerOf(a[4])->MakeFont(face, height, width, bold, italic)
                                    : kit::TFont(face, width, height, bold, italic).font();
  return kit::fontObject(font);
}

Value fnActivaPen(xb::Runtime&, xb::Args& a) {
  // Width defaults to 1 and style to 0; the printer is argument 1, and TPen takes style before
  // width.
  const int width = static_cast<int>(a.optNumber(2, 1)), style = static_cast<int>(a.optNumber(3, 0));
  QPen pen = kit::printerOf(a[1]) ? kit::printerOf(a[1])->MakePen(width, style) : kit::TPen(style, width, 0).pen();
  return kit::penObject(pen);
}

// LINEA and CAJARECT: unit 1 centimetres, 2 printer pixels, else nothing.
Value draw(xb::Args& a, bool box) {
  // Arguments 1 to 4 are top, left, bottom and right, 5 is the printer, 6 the pen and 7 the unit
  // (default 1); without a printer nothing is drawn.
  kit::TPrinter* printer = kit::printerOf(a[5]);
  if (!printer) return {};
  const QPen* pen = kit::penOf(a[6]);
  const int unit = static_cast<int>(a.optNumber(7, 1));
  int top, left, bottom, right;
  if (unit == 1) {
    // Each pair of centimetres is converted to printer pixels as one point.
    std::tie(top, left) = printer->Cmtr2Pix(a.optNumber(1, 0), a.optNumber(2, 0));
    std::tie(bottom, right) = printer->Cmtr2Pix(a.optNumber(3, 0), a.optNumber(4, 0));
  } else if (unit == 2) {
    top = static_cast<int>(a.optNumber(1, 0));
    left = static_cast<int>(a.optNumber(2, 0));
    bottom = static_cast<int>(a.optNumber(3, 0));
    right = static_cast<int>(a.optNumber(4, 0));
  } else {
    return {};
  }
  if (box)
    printer->Box(top, left, bottom, right, pen);
  else
    printer->Line(top, left, bottom, right, pen);
  return {};
}

Value fnLinea(xb::Runtime&, xb::Args& a) { return draw(a, false); }
Value fnCajaRect(xb::Runtime&, xb::Args& a) { return draw(a, true); }

// ------------------------------------------------------------ typing

// Posts text as keys to one of the program's widgets: characters above a
// blank as typed text, others as the key of that code.
void postKeys(QWidget* target, const std::string& text) {
  // Bytes are unsigned, so characters above 127 also go as typed text.
  for (unsigned char c : text) {
    QKeyEvent* e;
    if (c > ' ') {
      e = new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, kit::toQt(std::string(1, static_cast<char>(c))));
    } else {
      // Only CR, Tab, Esc, Backspace and blank get a key; any other control byte posts key 0 with
      // no text.
      const int key = c == 13    ? Qt::Key_Return
                      : c == 9   ? Qt::Key_Tab
                      : c == 27  ? Qt::Key_Escape
                      : c == 8   ? Qt::Key_Backspace
                      : c == ' ' ? Qt::Key_Space
                                 : 0;
      e = new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, c == ' ' ? QString(" ") : QString());
    }
    // The posted event is handed to Qt's queue, and SysRefresh lets it be processed before the
    // next key.
    QCoreApplication::postEvent(target, e);
    kit::SysRefresh();
  }
}

// Two forms: (text) types into the focus widget; (window, text) types into a kit object, or into
// the focus widget when the window is nil.
Value fnUPostString(xb::Runtime&, xb::Args& a) {
  // Only the program's own widgets take keys: an object the kit made, or
  // the widget with the focus; a window handle from elsewhere is refused.
  QWidget* target = nullptr;
  std::string text;
  if (a[1].isText()) {
    text = a[1].asText();
  } else {
    text = a.optText(2, "");
    if (a[1].isObject()) target = kit::widgetOf(a[1]);
    if (!a[1].isNil() && !target) return {};
  }
  // Falls back to the active window; when there is neither, nothing is typed.
  if (!target) target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
  if (target) postKeys(target, text);
  return {};
}

Value fnPoneKeyb(xb::Runtime& rt, xb::Args& a) {
  auto* dlg = qobject_cast<kit::TDialog*>(kit::widgetOf(a[1]));
  if (!dlg) return {};
  const std::vector<QWidget*> controls = dlg->controlsInCreationOrder();
  // Controls are counted from 1 in creation order, and a number out of range is ignored.
  auto typeInto = [&](std::size_t n, const std::string& text) {
    if (n == 0 || n > controls.size()) return;
    QWidget* w = controls[n - 1];
    w->setFocus();
    postKeys(w->focusProxy() ? w->focusProxy() : w, text);
  };
  const std::string k1 = xb::textVariable(rt, "CKEYINF1"), k4 = xb::textVariable(rt, "CKEYINF4");
  // Control 15 gets CKEYINF1, 17 gets CKEYINF2 when CKEYINF1 contains '2', 19 gets CKEYINF3 when
  // it contains '5', and 21 gets CKEYINF4, or Return when that is empty.
  typeInto(15, k1);
  if (k1.find('2') != std::string::npos) typeInto(17, xb::textVariable(rt, "CKEYINF2"));
  if (k1.find('5') != std::string::npos) typeInto(19, xb::textVariable(rt, "CKEYINF3"));
  typeInto(21, k4.empty() ? std::string("\r") : k4);
  return {};
}

Value fnQuitaChr(xb::Runtime&, xb::Args& a) { return Value::text(withoutControlBytes(a.optText(1, ""))); }
Value fnLimpiaMem(xb::Runtime&, xb::Args&) {
  releaseMemory();
  return {};
}

const xb::FunctionEntry kToolFunctions[] = {
    {"MAKEFINFPR", fnMakeFInfPr}, {"CENTROIMPR", fnCentroImpr},   {"EMIINFAD", fnEmiInfAd},   {"INCINFAD", fnIncInfAd},
    {"CABEZAINF", fnCabezaInf},   {"ACTIVAFONT", fnActivaFont},   {"ACTIVAPEN", fnActivaPen}, {"LINEA", fnLinea},
    {"CAJARECT", fnCajaRect},     {"UPOSTSTRING", fnUPostString}, {"PONEKEYB", fnPoneKeyb},   {"QUITACHR", fnQuitaChr},
    {"LIMPIAMEM", fnLimpiaMem},
};

}  // namespace

// Reads the centre table read-only through dbf, not through a work area, and takes the first
// undeleted record whose POSIC equals position. A missing table, column or record reports "NO
// encontrada". The action runs only if it parses as a literal call to a registered function.
void runPrintCentre(xb::Runtime& rt, const std::string& position) {
  std::optional<std::string> action;
  if (auto p = host::resolve(kCentreTable)) {
    std::unique_ptr<dbf::Table> t;
    dbf::OpenOptions o;
    o.readOnly = true;
    if (dbf::Table::open(p->string(), o, &t)) {
      const int posic = t->fieldIndex("POSIC"), act = t->fieldIndex("ACTION");
      const std::uint32_t count = t->recCount();
      // The loop stops at the first match and is skipped when a column is missing.
      for (std::uint32_t n = 1; n <= count && !action && posic >= 0 && act >= 0; ++n)
        if (t->go(n) && !t->deleted() && t->getString(posic) == position) action = t->getString(act);
    }
  }
  if (!action) {
    kit::ALERT("NO encontrada");
    return;
  }
  std::optional<LiteralCall> c = parseLiteralCall(*action);
  if (!c || !rt.functions().contains(c->function)) {
    refuse(u("La acción del Centro de Impresión no es una llamada permitida:"), host::rtrimmed(*action));
    return;
  }
  rt.callFunction(c->function, c->args);
}

namespace {
std::function<void()>& memoryReleaser() {
  // Initialised on first use; by default it releases unused host memory.
  static std::function<void()> releaser = [] { host::releaseUnusedMemory(); };
  return releaser;
}
}  // namespace

std::function<void()> setMemoryReleaser(std::function<void()> releaser) {
  // Returns the previous releaser; an empty one makes releaseMemory do nothing.
  return std::exchange(memoryReleaser(), std::move(releaser));
}

// Releases at most once per two seconds. Example: calls at 0 s and 1.5 s run only the first, and a
// call at 2 s runs again.
void releaseMemory() {
  static std::optional<std::chrono::system_clock::time_point> last;
  const auto now = host::services().now();
  // A clock set back counts as time gone by.
  if (last && now >= *last && now - *last < std::chrono::seconds(2)) return;
  last = now;
  if (memoryReleaser()) memoryReleaser()();
}

// Drops CR and ESC and keeps LF, so "A\r\nB" gives "A\nB". Copying stops at the first NUL, which
// is kept.
std::string withoutControlBytes(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\0') {
      out += c;
      break;
    }
    if (c != '\r' && c != '\x1b') out += c;
  }
  return out;
}

// The tools and the viewers are added to the same function registry.
void registerReportTools(xb::Runtime& rt) {
  rt.functions().add(kToolFunctions);
  registerViewers(rt);
}

}  // namespace reports
