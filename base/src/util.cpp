// Questions, notices, the bell, expression texts, named values and the DOS
// code-page display rule; registration of the whole module.
#include "base/util.h"

#include <algorithm>

#include "gui/services.h"
#include "gui/text.h"
#include "host/services.h"
#include "util_internal.h"
#include "xb/ops.h"
#include "xb/registry.h"
#include "host/codepage.h"

namespace base {

using xb::Args;
using xb::Runtime;
using xb::Value;

namespace detail {

// One UtilState per runtime in its extension storage, shared with the table half of the module.
UtilState& utilState(Runtime& rt) { return rt.extension<UtilState>(); }

}  // namespace detail

// --- questions, notices, sounds -------------------------------------------

std::string decis(const std::string& question) {
  // Only the first button gives "S"; any other answer gives "N".
  int chosen = kit::ALERT(question, {"   &Si   ", "   &No   "}, host::cp1252("Seleccione su opción"));
  return chosen == 1 ? "S" : "N";
}

void pare(const std::string& message) { kit::ALERT(message, {"&Aceptar"}, host::cp1252("Atención.....!!!")); }

void vkBell() {
  // One tick of the PC clock (1/18.2 s) per tone.
  host::services().playTone(125, 55);
  host::services().playTone(300, 55);
}

// --- expressions and named values ------------------------------------------

namespace {

// Empty text also counts as blank, since all_of holds over no characters.
bool blankText(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

}  // namespace

Value evalua(Runtime& rt, const std::string& expression) {
  // A blank expression yields .T. without being evaluated.
  if (blankText(expression)) return Value::logical(true);
  return rt.evalText(expression);
}

void ciclo(Runtime& rt, const std::string& statement, const std::string& condition) {
  // Both texts are compiled once; the condition runs before each pass, so a first false result
  // runs the body zero times, and a non-logical result also ends the loop. The body's results are
  // discarded.
  xb::ExprRef cond = rt.compile(condition);
  xb::ExprRef body = rt.compile(statement);
  if (!cond || !body) return;  // the syntax error went to the handler
  while (true) {
    Value go = rt.eval(cond);
    if (!go.isLogical() || !go.asLogical()) return;
    rt.eval(body);
  }
}

// A zero divisor yields 0 instead of dividing.
double divZero(double a, double b) { return b == 0 ? 0.0 : a / b; }

// Names match without regard to case. The previous value is returned (NIL for a new name); a null
// value only reads, and the first read of a new name stores NIL.
Value estatica(Runtime& rt, std::string_view name, const Value* value) {
  auto& store = detail::utilState(rt).statics;
  std::string key = xb::upperName(name);
  for (auto& [stored, held] : store) {
    if (stored != key) continue;
    Value before = held;
    if (value) held = *value;
    return before;
  }
  store.emplace_back(std::move(key), value ? *value : Value());
  return {};
}

void publica(Runtime& rt, std::string_view name, Value value) { rt.declarePublic(name, std::move(value)); }

std::string oemToAnsi(std::string_view text) { return kit::oemToAnsi(text); }

// --- registered entries -----------------------------------------------------

namespace {

Value fnDecis(Runtime&, Args& a) { return Value::text(decis(a.optText(1, ""))); }

Value fnPare(Runtime&, Args& a) {
  pare(a.optText(1, ""));
  return Value::integer(0);
}

Value fnVkBell(Runtime&, Args&) {
  vkBell();
  return {};
}

Value fnCiclo(Runtime& rt, Args& a) {
  ciclo(rt, a.text(1), a.text(2));
  return {};
}

Value fnEvalua(Runtime& rt, Args& a) { return evalua(rt, a.text(1)); }

// Keeps the division's own display rules (SET DECIMALS) when it divides.
Value fnDivZero(Runtime& rt, Args& a) {
  a.number(1);
  double b = a.number(2);
  // A zero divisor returns integer 0 without calling the division.
  if (b == 0) return Value::integer(0);
  return xb::applyBinary(rt, xb::BinOp::Div, a[1], a[2]);
}

Value fnEstatica(Runtime& rt, Args& a) {
  const std::string& name = a.text(1);
  // Any second argument, NIL included, is stored; with only a name the value is just read.
  return estatica(rt, name, a.count() >= 2 ? &a[2] : nullptr);
}

Value fnPublica(Runtime& rt, Args& a) {
  publica(rt, a.text(1), a[2]);
  return {};
}

Value fnOemToAnsi(Runtime&, Args& a) {
  // Values that are not text are returned unchanged.
  if (!a[1].isText()) return a[1];
  return Value::text(oemToAnsi(a[1].asText()));
}

const xb::FunctionEntry kUtilFunctions[] = {
    {"DECIS", fnDecis},       {"PARE", fnPare},       {"VKBELL", fnVkBell},
    {"CICLO", fnCiclo},       {"EVALUA", fnEvalua},   {"DIV_ZERO", fnDivZero},
    {"ESTATICA", fnEstatica}, {"PUBLICA", fnPublica}, {"OEMTOANSI", fnOemToAnsi},
};

}  // namespace

// Registers the older table functions too, so this one call covers both halves of the module.
void registerUtil(Runtime& rt) {
  rt.functions().add(kUtilFunctions);
  detail::registerOlderTables(rt.functions());
}

}  // namespace base
