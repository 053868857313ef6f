// The printer settings' rules, apart from their screen.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/blanks.h"
#include "host/codepage.h"
#include "shell/globals.h"
#include "shell/printer_settings.h"
#include "xb/runtime.h"
#include "xb/vars.h"

namespace shell {
namespace {

using xb::Value;


}  // namespace

std::vector<std::string> printerList(const std::vector<std::string>& installed) {
  std::vector<std::string> list = installed;
  for (int i = 1; i <= 6; ++i) list.push_back("COM" + std::to_string(i));
  return list;
}

PrinterChoice currentChoice(xb::Runtime& rt) {
  PrinterChoice c;
  auto text = [&](const char* name, const std::string& dflt) {
    Value* v = rt.findVariable(name);
    return v && v->isText() ? v->asText() : dflt;
  };
  auto logical = [&](const char* name) {
    Value* v = rt.findVariable(name);
    return v && v->isLogical() && v->asLogical();
  };
  c.printer = text("lParmImpNr", "");
  c.font = host::trimmed(text("lParmFuent", "COURIER NEW"));
  c.bold = logical("lParmNegra");
  for (const forms::FormConstants& f : forms::registry(rt).rows()) {
    const MarginVariables v = marginVariables(f);
    c.forms.push_back(f);
    c.top.push_back(xb::numberVariable(rt, v.top));
    c.left.push_back(xb::numberVariable(rt, v.left));
  }
  c.separators = logical("lParmSepDc");
  return c;
}

void resetPrinterParameters(xb::Runtime& rt) {
  rt.declarePublic("lParmImpNr", Value::text(""));
  rt.declarePublic("lParmLaser", Value::integer(1));
  rt.declarePublic("lParmNegra", Value::logical(false));
  rt.declarePublic("lParmFuent", Value::text("COURIER NEW"));
  for (const forms::FormConstants& f : forms::registry(rt).rows()) {
    const MarginVariables v = marginVariables(f);
    rt.declarePublic(v.top, Value::number(0, 0, 2));
    rt.declarePublic(v.left, Value::number(0, 0, 2));
  }
  rt.declarePublic("lParmSepDc", Value::logical(false));
}

namespace {

// What a print script does with the derived margins (nMrgSnn = (mm + 10) /
// 10, nMrgInn = (mm + 4) / 10): the nearest whole step, halves away from
// zero, none below zero.
int steps(double derivedFromZero, double step) {
  return std::max(0, static_cast<int>(std::lround(derivedFromZero / step)));
}

constexpr double kLineMm = 4.248;
constexpr double kColumnMm = 1.576;

// The largest value with two decimals whose steps stay within `room`.
double largestWithin(int room, double stepMm, int (*stepsOf)(double)) {
  long hundredths = std::lround(std::floor((room + 0.5) * stepMm * 100));
  while (hundredths > 0 && stepsOf(static_cast<double>(hundredths) / 100) > room) --hundredths;
  while (stepsOf(static_cast<double>(hundredths + 1) / 100) <= room) ++hundredths;
  return static_cast<double>(hundredths) / 100;
}

std::string twoDecimals(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

}  // namespace

int topLines(double mm) { return steps((mm + 10) / 10 - 1, kLineMm / 10); }
int leftColumns(double mm) { return steps((mm + 4) / 10 - 0.4, kColumnMm / 10); }

forms::PageRoom formRoom(int form) { return forms::formConstants(std::clamp(form, 1, forms::kFormCount)).printRoom; }

CorrectionLimits largestCorrections(forms::PageRoom room) {
  return {largestWithin(room.lines, kLineMm, topLines), largestWithin(room.columns, kColumnMm, leftColumns)};
}

CorrectionLimits largestCorrections(int form) { return largestCorrections(formRoom(form)); }

std::optional<RefusedCorrection> refusedCorrection(const PrinterChoice& c) {
  for (std::size_t i = 0; i < c.forms.size() && i < c.top.size() && i < c.left.size(); ++i) {
    const forms::FormConstants& form = c.forms[i];
    const forms::PageRoom room = form.printRoom;
    const CorrectionLimits limits = largestCorrections(room);
    if (topLines(c.top[i]) > room.lines) return RefusedCorrection{form.number, true, c.top[i], limits.top};
    if (leftColumns(c.left[i]) > room.columns) return RefusedCorrection{form.number, false, c.left[i], limits.left};
  }
  return std::nullopt;
}

std::string refusalNotice(const RefusedCorrection& r) {
  return host::cp1252("El margen ") + (r.top ? "superior" : "izquierdo") + " de " + twoDecimals(r.value) +
         " mm saca parte del formulario " + std::to_string(r.form) +
         host::cp1252(" de la hoja: no cabe en la parte que la impresora imprime.;El mayor margen ") +
         (r.top ? "superior" : "izquierdo") + " que cabe es " + twoDecimals(r.largest) + " mm.";
}

void applyChoice(xb::Runtime& rt, const PrinterChoice& c) {
  rt.declarePublic("lParmImpNr", Value::text(c.printer));
  rt.declarePublic("lParmLaser", Value::integer(1));
  rt.declarePublic("lParmNegra", Value::logical(c.bold));
  rt.declarePublic("lParmFuent", Value::text(c.font));
  for (std::size_t i = 0; i < c.forms.size() && i < c.top.size() && i < c.left.size(); ++i) {
    const MarginVariables v = marginVariables(c.forms[i]);
    rt.declarePublic(v.top, Value::number(c.top[i], 0, 2));
    rt.declarePublic(v.left, Value::number(c.left[i], 0, 2));
  }
  rt.declarePublic("lParmSepDc", Value::logical(c.separators));
  deriveMargins(rt);
}

}  // namespace shell
