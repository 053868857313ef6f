/*
 * Imports account amounts into an open form and registers the import entry points with the
 * runtime. importIntoForm checks the company context, opens the form session and asks for a
 * period, which it normalizes to two digits. It then checks that the period and chart files exist,
 * runs computeImport under a progress meter, writes each computed amount into the session's line
 * values and recomputes the form. The engine's import button and the IMPORTADATOS2 function both
 * reach this same routine.
 */
#include <QWidget>

#include <cctype>
#include <memory>

#include "gui/browse_object.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/services.h"
#include "gui/text.h"
#include "gui/xbase_bridge.h"
#include "host/codepage.h"
#include "host/dir.h"
#include "import/balances.h"
#include "import/context.h"
#include "import/formula.h"
#include "import/import.h"
#include "import/params.h"
#include "import/totals.h"
#include "tables.h"
#include "ui/meter.h"
#include "widgets.h"
#include "xb/registry.h"
#include "xb/areas.h"
#include "engine/engine.h"
#include "base/notice.h"

namespace imp {

using xb::Value;
namespace d = detail;

namespace {

// The period box; false when cancelled or closed.
bool askPeriod(QWidget* parent, std::string& period) {
  kit::TDialog dlg(0, 0, 94, 277, host::cp1252("Seleccione período a importar"), parent, true);
  // The field edits a copy, so a cancelled or closed dialog leaves period unchanged.
  std::string typed = period;
  // Places in the units of the dialog font, as the box was laid out.
  QRect frame = dlg.toPixels(2, 0, 135, 45);
  new kit::TGroup(&dlg, frame.top(), frame.left(), frame.bottom(), frame.right(), "");
  QRect label = dlg.toPixels(20, 10, 60, 9);
  new kit::TSay(&dlg, label.top(), label.left(), label.width(), label.height(),
                [] { return kit::Value(host::cp1252("Digite período:")); });
  QRect field = dlg.toPixels(83, 10, 15, 9);
  auto* get =
      new kit::TGet(&dlg, field.top(), field.left(), field.width(), field.height(), kit::Binding::of(typed), "@K 99");
  get->setAccessibleName(kit::toQt(host::cp1252("Digite período")));
  bool ok = false;
  QRect b1 = dlg.toPixels(12, 27, 54, 12), b2 = dlg.toPixels(72, 27, 54, 12);
  // Only this button sets ok; closing the window any other way returns false.
  d::gridButton(&dlg, b1.top(), b1.left(), b1.width(), b1.height(), " &Ok ", "Ok1", "Ok2", [&] {
    ok = true;
    dlg.End(kit::IDOK);
  });
  d::gridButton(&dlg, b2.top(), b2.left(), b2.width(), b2.height(), "&Cancelar", "Exit1", "Exit2",
                [&] { dlg.End(kit::IDCANCEL); });
  kit::TDialog::Activation how;
  how.init = [get](kit::TDialog&) { get->SetFocus(); };
  dlg.Activate(how);
  if (ok) period = typed;
  return ok;
}

// The progress bar on the form's button bar, while the import computes.
class ImportMeter {
 public:
  ImportMeter(QWidget* host, const std::string& period) : period_(period) {
    // Without a host, no meter is built, but step still calls SysRefresh.
    if (!host) return;
    ui::MeterOptions o;
    o.nTotal = 1;
    o.oFont = kit::TFont("System", 0, -8);
    o.nClrText = kit::nRGB(0, 255, 255);
    o.nClrPane = kit::nRGB(0, 255, 255);
    o.nClrBar1 = kit::nRGB(0, 205, 255);
    o.nClrBar2 = kit::nRGB(0, 0, 128);
    o.nTipo = 3;
    meter_ = ui::TVMeter::New(host, 10, 350, {}, 320, 15, true, o);
    meter_->show();
  }
  // The meter is owned here, and copying is deleted so that two objects never delete the same
  // meter.
  ~ImportMeter() { delete meter_; }
  ImportMeter(const ImportMeter&) = delete;
  ImportMeter& operator=(const ImportMeter&) = delete;

  void step(int i, int n) {
    if (meter_) {
      // The total is set again on every step because the callback passes it each time.
      meter_->SetTotal(n);
      meter_->SetCaptionText("Importando período  [" + period_ + "]   ");
      meter_->Set(i);
    }
    kit::SysRefresh();
  }

 private:
  std::string period_;
  ui::TVMeter* meter_ = nullptr;
};

}  // namespace

// Skips leading blanks, then reads digits until a non-digit or until the value reaches 100, and
// keeps the last two digits. " 7" gives "07", "123" is read as 123 and gives "23", and "" or "ab"
// give "00".
std::string periodText(const std::string& typed) {
  std::size_t i = typed.find_first_not_of(' ');
  long n = 0;
  while (i != std::string::npos && i < typed.size() && std::isdigit(static_cast<unsigned char>(typed[i])) && n < 100)
    n = n * 10 + (typed[i++] - '0');
  n %= 100;
  return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

void importIntoForm(xb::Runtime& rt, const Value& dialog, const Value& grid, int form, const std::string& parmVar) {
  // Restores the caller's current work area whichever way this returns.
  xb::KeepArea keep(rt);
  Context ctx = currentContext(rt);
  if (trimmed(ctx.cEmpresa).empty() || trimmed(ctx.cElPath).empty() || trimmed(ctx.cPathOrigen).empty() ||
      trimmed(ctx.cPeriodo).empty()) {
    kit::MsgInfo("No ha parametrizado empresa de donde importar datos", base::noticeTitle());
    return;
  }
  if (trimmed(ctx.gCamino).empty()) {
    noticeRefusedFolder("");
    return;
  }
  forms::FormSession* session = openSession(rt, form);
  // A form with no session or no lines is left alone without a message.
  if (!session || formLines(form) == 0) return;

  // The default period is the company's last period when it was chosen.
  std::string period = ctx.cPeriodo;
  if (dbf::WorkArea* decl = d::area(rt, "DatosDecl")) period = d::text(*decl, "ULT_PER");
  // CPERIODO holds the shown default while the dialog is open, and is set again to the two-digit
  // period afterwards.
  d::setGlobal(rt, "CPERIODO", period);
  if (!askPeriod(kit::widgetOf(dialog), period)) return;
  period = periodText(period);
  d::setGlobal(rt, "CPERIODO", period);

  if (!host::fileExists(markerFile(rt, period))) {
    kit::MsgStop(host::cp1252("Período ") + period + host::cp1252(" inexistente o no está  en línea"), "Error......");
    return;
  }
  // If either chart file is missing, the import ends without a message.
  if (!host::fileExists(ctx.cLaRuta + "vkMae.dbf") || !host::fileExists(ctx.cLaRuta + "vkNom.dbf")) return;

  Value* parmFile = rt.findVariable(parmVar);
  if (!parmFile || !parmFile->isText()) return;

  std::optional<std::vector<ComputedLine>> lines;
  {
    // The meter lives only for the computation, and leaving this block deletes it before the
    // values are written.
    ImportMeter meter(openFormBar(rt, form), period);
    lines = computeImport(rt, parmFile->asText(), period, static_cast<int>(session->lines.items().size()),
                          [&](int i, int n) { meter.step(i, n); });
  }
  // An empty result leaves the form untouched.
  if (!lines) return;
  forms::Lines values = session->values();
  for (const ComputedLine& l : *lines) {
    // A choice line ("S"/"N") takes no imported amount.
    if (session->constants().kindOf(l.line, false) == forms::LineKind::Choice) continue;
    // Line numbers index values directly, so a line below 1 or past the end is dropped.
    if (l.line >= 1 && static_cast<std::size_t>(l.line) < values.size()) values[static_cast<std::size_t>(l.line)] = l.value;
  }
  session->setValues(values);
  recomputeOpenForm(rt, form, dialog, grid);
}

// --- registered entries -----------------------------------------------------------

namespace {

Value fnImportaDatos2(xb::Runtime& rt, xb::Args& a) {
  xb::Frame frame(rt, "IMPORTADATOS2");
  // The form by its import code ("1" .. "6").
  const std::string code = trimmed(a.optText(3, ""));
  for (const forms::FormConstants& f : forms::registry(rt).rows()) {
    if (!f.hasImport() || code != f.import.code) continue;
    importIntoForm(rt, a[1], a[2], f.number, a.optText(4, f.import.parm));
    // Only the first form whose import code matches is filled.
    break;
  }
  return {};
}

const xb::FunctionEntry kImportFunctions[] = {
    {"IMPORTADATOS2", fnImportaDatos2},
};

}  // namespace

void registerImport(xb::Runtime& rt) {
  // The engine's import button and its loading of the declarant's context.
  forms::ImportService service;
  // The button passes the window's dialog, its grid as a browse object, and the form's own
  // parameter name.
  service.importInto = [](forms::FormWindow& w) {
    const forms::FormConstants& c = w.constants();
    importIntoForm(w.rt(), kit::objectOf(w.dialog()), kit::browseObject(*w.grid()), c.number, c.import.parm);
  };
  service.loadContext = loadContext;
  forms::setImportService(rt, std::move(service));
  registerContext(rt);
  registerBalances(rt);
  registerTotals(rt);
  registerParameters(rt);
  rt.functions().add(kImportFunctions);
}

}  // namespace imp
