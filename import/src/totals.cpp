#include "import/totals.h"

#include <QWidget>

#include <algorithm>
#include <string>

#include "gui/browse.h"
#include "gui/browse_object.h"
#include "gui/browse_xbase.h"
#include "gui/control.h"
#include "gui/dialog.h"
#include "gui/xbase_bridge.h"
#include "import/formula.h"
#include "income/engine.h"
#include "tables.h"
#include "xb/registry.h"

namespace imp {

using xb::Value;

namespace {

constexpr int kLines[] = {59, 43, 34, 21, 10, 45};

double max0(double x) { return x > 0 ? x : 0; }

void form2(std::vector<double>& v) {
  auto r = [&](int i) -> double& { return v[static_cast<std::size_t>(i - 1)]; };
  r(6) = r(1) + r(2) + r(3) + r(4) + r(5);
  r(8) = r(6) - r(7);
  r(13) = r(9) + r(10) + r(11) + r(12);
  r(15) = r(13) - r(14);
  r(25) = 0;
  for (int i = 16; i <= 24; ++i) r(25) += r(i);
  r(30) = r(26) + r(27) + r(28) + r(29);
  r(31) = max0(r(25) - r(30));
  r(32) = max0(r(30) - r(25));
  r(35) = max0(r(31) - r(32) - r(33) - r(34));
  r(37) = max0(r(31) - r(32) - r(33) - r(34) + r(36));
  r(38) = max0(r(32) + r(33) + r(34) - r(31) - r(36));
  r(43) = r(40) + r(41) + r(42);
}

void form3(std::vector<double>& v) {
  auto r = [&](int i) -> double& { return v[static_cast<std::size_t>(i - 1)]; };
  r(18) = 0;
  for (int i = 1; i <= 17; ++i) r(18) += r(i);
  r(22) = r(19) + r(20) + r(21);
  r(25) = r(23) + r(24);
  r(26) = r(18) + r(22) + r(25);
  r(28) = r(26) + r(27);
  r(29) = r(27);
  r(31) = r(18);
  r(32) = r(22);
  r(33) = r(25);
  r(34) = r(29) + r(30) + r(31) + r(32) + r(33);
}

}  // namespace

int formLines(int form) { return form >= 1 && form <= 6 ? kLines[form - 1] : 0; }

bool recomputeTotals(int form, std::vector<double>& r) {
  if (form < 2 || form > 3 || static_cast<int>(r.size()) < formLines(form)) return false;
  if (form == 2)
    form2(r);
  else
    form3(r);
  return true;
}

namespace {

// The rules kept here, on the line list ABDFORMn.
void recomputeLineList(int form, std::vector<Value>& lines) {
  std::vector<double> r(lines.size(), 0.0);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].isArray() || lines[i].items().size() < 3) continue;
    const Value& v = lines[i].items()[2];
    if (v.isNumber()) r[i] = v.asNumber();
  }
  if (!recomputeTotals(form, r)) return;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].isArray() || lines[i].items().size() < 3) continue;
    Value& v = lines[i].items()[2];
    if (!v.isNumber() || v.asNumber() != r[i]) v = Value::number(r[i]);
  }
}

}  // namespace

void recomputeOpenForm(xb::Runtime& rt, int form, const Value& dialog, const Value& grid) {
  Value* list = rt.findVariable("ABDFORM" + std::to_string(form));
  if (!list || !list->isArray()) return;
  if (!forms::recomputeImportedLines(rt, form)) recomputeLineList(form, list->items());

  if (kit::TSBrowse* browse = kit::browseOf(grid)) {
    auto* rows = dynamic_cast<kit::XbArrayRows*>(browse->aArray());
    if (!rows || rows->array() != list->asArray())
      browse->SetArray(std::make_shared<kit::XbArrayRows>(list->asArray()));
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
