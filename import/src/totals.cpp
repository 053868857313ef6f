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
  return form >= 1 && form <= forms::kFormCount && forms::formConstants(form).hasImport()
             ? forms::formConstants(form).values
             : 0;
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
  if (form == 4 || form == 5) {
    if (auto* dlg = qobject_cast<kit::TDialog*>(kit::widgetOf(dialog)))
      for (QWidget* w : dlg->findChildren<QWidget*>())
        if (kit::Control* c = kit::Control::of(w)) c->Refresh();
  }
}

namespace {

template <int N>
Value fnCuadraSumas(xb::Runtime& rt, xb::Args& a) {
  xb::Frame frame(rt, "CUADRASUMAS" + std::to_string(N));
  recomputeOpenForm(rt, N, a[1], a[2]);
  return {};
}

const xb::FunctionEntry kTotalsFunctions[] = {
    {"CUADRASUMAS1", fnCuadraSumas<1>}, {"CUADRASUMAS2", fnCuadraSumas<2>}, {"CUADRASUMAS3", fnCuadraSumas<3>},
    {"CUADRASUMAS4", fnCuadraSumas<4>}, {"CUADRASUMAS5", fnCuadraSumas<5>}, {"CUADRASUMAS6", fnCuadraSumas<6>},
};

}  // namespace

void registerTotals(xb::Runtime& rt) { rt.functions().add(kTotalsFunctions); }

}  // namespace imp
