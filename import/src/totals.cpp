#include "import/totals.h"

#include <QWidget>

#include <string>

#include "gui/browse.h"
#include "gui/browse_object.h"
#include "gui/browse_xbase.h"
#include "gui/control.h"
#include "gui/dialog.h"
#include "gui/xbase_bridge.h"
#include "engine/engine.h"
#include "tables.h"
#include "xb/registry.h"

namespace imp {

using xb::Value;

forms::FormSession* openSession(xb::Runtime& rt, int form) {
  forms::FormWindow* w = forms::openFormWindow(rt, form);
  return w ? &w->session() : nullptr;
}

QWidget* openFormBar(xb::Runtime& rt, int form) {
  forms::FormWindow* w = forms::openFormWindow(rt, form);
  return w ? w->bar() : nullptr;
}

int formLines(int form) {
  const forms::FormConstants* f = detail::importForm(form);
  return f ? f->values : 0;
}

void recomputeOpenForm(xb::Runtime& rt, int form, const Value& dialog, const Value& grid) {
  forms::FormSession* session = openSession(rt, form);
  if (!session) return;
  const Value list = session->lines;
  // Each form recomputes its own totals (the engine's import hook).
  forms::recomputeImportedLines(rt, form);

  if (kit::TSBrowse* browse = kit::browseOf(grid)) {
    auto* rows = dynamic_cast<kit::XbArrayRows*>(browse->aArray());
    if (!rows || rows->array() != list.asArray()) browse->SetArray(std::make_shared<kit::XbArrayRows>(list.asArray()));
    browse->Refresh();
    if (QWidget* w = browse->widget()) w->setFocus();
  }
  if (const forms::FormConstants* f = detail::importForm(form); f && f->import.refreshesHeader) {
    if (auto* dlg = qobject_cast<kit::TDialog*>(kit::widgetOf(dialog)))
      for (QWidget* w : dlg->findChildren<QWidget*>())
        if (kit::Control* c = kit::Control::of(w)) c->Refresh();
  }
}

namespace {

std::string cuadraSumas(int form) { return "CUADRASUMAS" + std::to_string(form); }

}  // namespace

void registerTotals(xb::Runtime& rt) {
  // CUADRASUMASn for each form with an import button.
  for (const forms::FormConstants& f : forms::registry(rt).rows()) {
    if (!f.hasImport()) continue;
    const int n = f.number;
    rt.functions().add(cuadraSumas(n), [n](xb::Runtime& rt, xb::Args& a) {
      xb::Frame frame(rt, cuadraSumas(n));
      recomputeOpenForm(rt, n, a[1], a[2]);
      return Value();
    });
  }
}

}  // namespace imp
