// The printer settings' rules, apart from their screen.
#include "host/blanks.h"
#include "shell/globals.h"
#include "shell/printer_settings.h"
#include "xb/runtime.h"

namespace shell {
namespace {

using xb::Value;

std::string suffix(int i) { return "0" + std::to_string(i + 1); }

double numberVar(xb::Runtime& rt, const std::string& name) {
  Value* v = rt.findVariable(name);
  return v && v->isNumber() ? v->asNumber() : 0;
}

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
  for (int i = 0; i < 9; ++i) {
    c.top[static_cast<std::size_t>(i)] = numberVar(rt, "lParmMsp" + suffix(i));
    c.left[static_cast<std::size_t>(i)] = numberVar(rt, "lParmMiz" + suffix(i));
  }
  c.separators = logical("lParmSepDc");
  return c;
}

void resetPrinterParameters(xb::Runtime& rt) {
  rt.declarePublic("lParmImpNr", Value::text(""));
  rt.declarePublic("lParmLaser", Value::integer(1));
  rt.declarePublic("lParmNegra", Value::logical(false));
  rt.declarePublic("lParmFuent", Value::text("COURIER NEW"));
  for (int i = 0; i < 9; ++i) {
    rt.declarePublic("lParmMsp" + suffix(i), Value::number(0, 0, 2));
    rt.declarePublic("lParmMiz" + suffix(i), Value::number(0, 0, 2));
  }
  rt.declarePublic("lParmSepDc", Value::logical(false));
}

void applyChoice(xb::Runtime& rt, const PrinterChoice& c) {
  rt.declarePublic("lParmImpNr", Value::text(c.printer));
  rt.declarePublic("lParmLaser", Value::integer(1));
  rt.declarePublic("lParmNegra", Value::logical(c.bold));
  rt.declarePublic("lParmFuent", Value::text(c.font));
  for (int i = 0; i < 9; ++i) {
    rt.declarePublic("lParmMsp" + suffix(i), Value::number(c.top[static_cast<std::size_t>(i)], 0, 2));
    rt.declarePublic("lParmMiz" + suffix(i), Value::number(c.left[static_cast<std::size_t>(i)], 0, 2));
  }
  rt.declarePublic("lParmSepDc", Value::logical(c.separators));
  deriveMargins(rt);
}

}  // namespace shell
