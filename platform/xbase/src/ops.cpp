#include "xb/ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "xb/error.h"
#include "xb/runtime.h"

namespace xb {

const char* binOpSymbol(BinOp op) {
  switch (op) {
    case BinOp::Add:
      return "+";
    case BinOp::Sub:
      return "-";
    case BinOp::Mul:
      return "*";
    case BinOp::Div:
      return "/";
    case BinOp::Mod:
      return "%";
    case BinOp::Pow:
      return "**";
    case BinOp::Eq:
      return "=";
    case BinOp::ExactEq:
      return "==";
    case BinOp::Ne:
      return "<>";
    case BinOp::Lt:
      return "<";
    case BinOp::Le:
      return "<=";
    case BinOp::Gt:
      return ">";
    case BinOp::Ge:
      return ">=";
    case BinOp::Contains:
      return "$";
  }
  return "?";
}

namespace {

// Sub-codes of the argument error per operator, as xBase programs know them.
int argSubCode(BinOp op) {
  switch (op) {
    case BinOp::Add:
      return 1081;
    case BinOp::Sub:
      return 1082;
    case BinOp::Mul:
      return 1083;
    case BinOp::Div:
      return 1084;
    case BinOp::Mod:
      return 1085;
    case BinOp::Pow:
      return 1088;
    case BinOp::ExactEq:
      return 1070;
    case BinOp::Eq:
      return 1071;
    case BinOp::Ne:
      return 1072;
    case BinOp::Lt:
      return 1073;
    case BinOp::Le:
      return 1074;
    case BinOp::Gt:
      return 1075;
    case BinOp::Ge:
      return 1076;
    case BinOp::Contains:
      return 1109;
  }
  return 0;
}

Value operandError(Runtime& rt, BinOp op, const Value& a, const Value& b) {
  auto err = std::make_shared<Error>(kErrArg, binOpSymbol(op));
  err->subCode = argSubCode(op);
  err->args = {a, b};
  err->hasArgs = true;
  err->canSubstitute = true;
  return rt.raiseForValue(err);
}

Value zeroDivide(Runtime& rt, BinOp op, const Value& a, const Value& b) {
  auto err = std::make_shared<Error>(kErrZeroDiv, binOpSymbol(op));
  err->subCode = op == BinOp::Mod ? 1341 : 1340;
  err->args = {a, b};
  err->hasArgs = true;
  err->canSubstitute = true;
  return rt.raiseForValue(err);
}

Value logical(bool b) { return Value::logical(b); }

std::string_view trimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// <0, 0, >0 for two values of one comparable type; false when not comparable.
bool orderOf(Runtime& rt, const Value& a, const Value& b, int& out) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Type::Text:
      out = compareText(a.asText(), b.asText(), rt.settings().exact);
      return true;
    case Type::Number: {
      double x = a.asNumber(), y = b.asNumber();
      out = x < y ? -1 : x > y ? 1 : 0;
      return true;
    }
    case Type::Date:
      out = a.asDate() < b.asDate() ? -1 : a.asDate() > b.asDate() ? 1 : 0;
      return true;
    case Type::Logical:
      out = int(a.asLogical()) - int(b.asLogical());
      return true;
    default:
      return false;
  }
}

}  // namespace

int compareText(std::string_view a, std::string_view b, bool exact) {
  if (exact) {
    a = trimRight(a);
    b = trimRight(b);
  }
  std::size_t n = std::min(a.size(), b.size());
  int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (c != 0) return c;
  if (a.size() == b.size()) return 0;
  if (!exact && b.size() < a.size()) return 0;  // "ABC" = "AB", x = ""
  return a.size() < b.size() ? -1 : 1;
}

bool valuesEqual(Runtime& rt, const Value& a, const Value& b) {
  if (a.type() != b.type()) return false;
  if (a.isText()) return compareText(a.asText(), b.asText(), rt.settings().exact) == 0;
  return a.same(b);
}

std::int32_t shiftedDay(std::int32_t day, double by) {
  if (!day) return 0;
  const double r = double(day) + std::trunc(by);
  if (!(r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max())) return 0;
  return static_cast<std::int32_t>(r);
}

Value applyBinary(Runtime& rt, BinOp op, const Value& a, const Value& b) {
  if (numbersCombine(op, a, b)) return numberResult(op, a, b, rt.settings().decimals);
  switch (op) {
    case BinOp::Add:
      if (a.isText() && b.isText()) return Value::text(a.asText() + b.asText());
      if (a.isDate() && b.isNumber()) return Value::date(shiftedDay(a.asDate(), b.asNumber()));
      if (a.isNumber() && b.isDate()) return Value::date(shiftedDay(b.asDate(), a.asNumber()));
      return operandError(rt, op, a, b);
    case BinOp::Sub:
      if (a.isText() && b.isText()) {
        // The left text's trailing blanks move to the end of the result.
        std::string_view left = a.asText();
        std::string_view core = trimRight(left);
        std::string r(core);
        r += b.asText();
        r.append(left.size() - core.size(), ' ');
        return Value::text(std::move(r));
      }
      if (a.isDate() && b.isDate()) return Value::number(double(a.asDate()) - b.asDate());
      if (a.isDate() && b.isNumber()) return Value::date(shiftedDay(a.asDate(), -b.asNumber()));
      return operandError(rt, op, a, b);
    case BinOp::Mul:
      return operandError(rt, op, a, b);
    case BinOp::Div:
      // Numbers reach here only with a zero divisor.
      if (a.isNumber() && b.isNumber()) return zeroDivide(rt, op, a, b);
      return operandError(rt, op, a, b);
    case BinOp::Mod:
      // Numbers reach here only with a zero divisor.
      if (a.isNumber() && b.isNumber()) return zeroDivide(rt, op, a, b);
      return operandError(rt, op, a, b);
    case BinOp::Pow:
      if (a.isNumber() && b.isNumber())
        return Value::number(std::pow(a.asNumber(), b.asNumber()), 0, rt.settings().decimals);
      return operandError(rt, op, a, b);
    case BinOp::Eq:
    case BinOp::Ne:
    case BinOp::ExactEq: {
      bool eq;
      if (a.isNil() || b.isNil()) {
        eq = a.isNil() && b.isNil();
      } else if (a.type() != b.type()) {
        return operandError(rt, op, a, b);
      } else if (a.isText()) {
        eq = op == BinOp::ExactEq ? a.asText() == b.asText()
                                  : compareText(a.asText(), b.asText(), rt.settings().exact) == 0;
      } else {
        eq = a.same(b);
      }
      return logical(op == BinOp::Ne ? !eq : eq);
    }
    case BinOp::Lt:
    case BinOp::Le:
    case BinOp::Gt:
    case BinOp::Ge: {
      int c;
      if (!orderOf(rt, a, b, c)) return operandError(rt, op, a, b);
      switch (op) {
        case BinOp::Lt:
          return logical(c < 0);
        case BinOp::Le:
          return logical(c <= 0);
        case BinOp::Gt:
          return logical(c > 0);
        default:
          return logical(c >= 0);
      }
    }
    case BinOp::Contains:
      if (a.isText() && b.isText())
        return logical(!a.asText().empty() && b.asText().find(a.asText()) != std::string::npos);
      return operandError(rt, op, a, b);
  }
  return Value();
}

}  // namespace xb
