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
#include "engine/engine.h"
#include "tables.h"
#include "xb/registry.h"

namespace imp {

using xb::Value;

namespace {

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

void form4(std::vector<double>& v, const TotalsInput& in) {
  auto r = [&](int i) -> double& { return v[static_cast<std::size_t>(i - 1)]; };
  r(1) = in.taxableBases;
  r(3) = r(1) - r(2);
  r(6) = r(3) - r(4) - r(5);
  r(8) = roundToThousands(r(7) * 0.15);
  r(10) = r(7) + r(8) + r(9);
  if (r(11) > r(7)) r(11) = r(7);
  r(14) = r(10) - r(11) + r(12);
  r(15) = r(14);
  r(17) = r(15) + r(16);
  r(20) = in.voluntaryContribution ? roundToThousands(r(10) * 0.1) : 0;
  r(21) = r(17) + r(20);
}

void form5(std::vector<double>& v) {
  auto r = [&](int i) -> double& { return v[static_cast<std::size_t>(i - 1)]; };
  r(4) = r(2) - r(3);
  r(7) = r(4) + r(5);
  r(8) = r(7);
  r(10) = r(8) + r(9);
}

double numberOf(xb::Runtime& rt, const char* name) {
  Value* v = rt.findVariable(name);
  return v && v->isNumber() ? v->asNumber() : 0;
}

bool isYes(const Value& v) { return v.isText() && trimmed(v.asText()) == "S"; }

}  // namespace

Value openLineList(xb::Runtime& rt, int form) {
  if (forms::FormWindow* w = forms::openFormWindow(rt, form)) return w->lineList();
  // A form whose window is not built on the engine yet keeps its list itself.
  Value* list = rt.findVariable(forms::formConstants(form).lineList());
  return list ? *list : Value();
}

QWidget* openFormBar(xb::Runtime& rt, int form) {
  if (forms::FormWindow* w = forms::openFormWindow(rt, form)) return w->bar();
  Value* bar = rt.findVariable("OBAR2");
  return bar ? kit::widgetOf(*bar) : nullptr;
}

int formLines(int form) {
  return form >= 1 && form <= forms::kFormCount && forms::formConstants(form).hasImport()
             ? forms::formConstants(form).values
             : 0;
}

bool recomputeTotals(int form, std::vector<double>& r, const TotalsInput& in) {
  if (form < 2 || form > 5 || static_cast<int>(r.size()) < formLines(form)) return false;
  switch (form) {
    case 2:
      form2(r);
      break;
    case 3:
      form3(r);
      break;
    case 4:
      form4(r, in);
      break;
    default:
      form5(r);
      break;
  }
  return true;
}

namespace {

bool isChoice(int form, std::size_t index) {
  return forms::formConstants(form).kindOf(static_cast<int>(index) + 1, false) == forms::LineKind::Choice;
}

// The rules kept here, on the form's line list, for the forms whose own
// module does not recompute them yet.
void recomputeLineList(xb::Runtime& rt, int form, std::vector<Value>& lines) {
  std::vector<double> r(lines.size(), 0.0);
  TotalsInput in;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].isArray() || lines[i].items().size() < 3) continue;
    const Value& v = lines[i].items()[2];
    if (v.isNumber()) r[i] = v.asNumber();
    if (form == 4 && isChoice(form, i)) in.voluntaryContribution = isYes(v);
  }
  in.taxableBases = numberOf(rt, "MBAS_GRAV01") + numberOf(rt, "MBAS_GRAV02") + numberOf(rt, "MBAS_GRAV03") +
                    numberOf(rt, "MBAS_GRAV04");
  if (!recomputeTotals(form, r, in)) return;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].isArray() || lines[i].items().size() < 3) continue;
    Value& v = lines[i].items()[2];
    // A choice line holds "S" or "N", never a number.
    if (isChoice(form, i)) continue;
    if (!v.isNumber() || v.asNumber() != r[i]) v = Value::number(r[i]);
  }
}

}  // namespace

void recomputeOpenForm(xb::Runtime& rt, int form, const Value& dialog, const Value& grid) {
  Value list = openLineList(rt, form);
  if (!list.isArray()) return;
  // The open form's own hook; the rules kept here only for a form whose
  // module does not recompute yet.
  if (!forms::recomputeImportedLines(rt, form)) recomputeLineList(rt, form, list.items());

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
