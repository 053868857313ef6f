// The operators of xBase expressions, for the evaluator and for library
// functions that must compare or combine values the same way (AScan, ASort,
// seeks).
#pragma once

#include <cmath>

#include "xb/value.h"

namespace xb {

class Runtime;

enum class BinOp {
  Add,
  Sub,
  Mul,
  Div,
  Mod,
  Pow,
  Eq,       // =   (prefix rule for texts while EXACT is off)
  ExactEq,  // ==
  Ne,       // != <> #
  Lt,
  Le,
  Gt,
  Ge,
  Contains,  // $
};

// x % y as the operator gives it: fmod, by whole numbers when both are whole
// and fit (the common x % n of counters and codes; cheaper than trunc()).
[[gnu::always_inline]] inline double numberRemainder(double x, double y) {
  constexpr double kLimit = 9007199254740992.0;  // 2^53
  if (std::fabs(x) < kLimit && std::fabs(y) < kLimit) {
    const auto xi = static_cast<long long>(x), yi = static_cast<long long>(y);
    if (static_cast<double>(xi) == x && static_cast<double>(yi) == y) {
      const auto r = xi % yi;
      return r == 0 && x < 0 ? -0.0 : static_cast<double>(r);
    }
  }
  return std::fmod(x, y);
}

// True when op of two numbers a and b cannot fail (every operator but **
// and $, and no zero divisor): numberResult() then gives its value. The
// evaluator's commonest operations, inline.
[[gnu::always_inline]] inline bool numbersCombine(BinOp op, const Value& a, const Value& b) {
  if (!a.isNumber() || !b.isNumber()) return false;
  if (op == BinOp::Div || op == BinOp::Mod) return b.asNumber() != 0;
  return op != BinOp::Pow && op != BinOp::Contains;
}
// divDecimals: SET DECIMALS, the decimals of a / b and a % b.
[[gnu::always_inline]] inline Value numberResult(BinOp op, const Value& a, const Value& b, int divDecimals) {
  const double x = a.asNumber(), y = b.asNumber();
  const int most = a.decimals() > b.decimals() ? a.decimals() : b.decimals();
  switch (op) {
    case BinOp::Add:
      return Value::number(x + y, 0, most);
    case BinOp::Sub:
      return Value::number(x - y, 0, most);
    case BinOp::Mul:
      return Value::number(x * y, 0, a.decimals() + b.decimals());
    case BinOp::Div:
      return Value::number(x / y, 0, divDecimals);
    case BinOp::Mod:
      return Value::number(numberRemainder(x, y), 0, divDecimals);
    case BinOp::Eq:
    case BinOp::ExactEq:
      return Value::logical(x == y);
    case BinOp::Ne:
      return Value::logical(x != y);
    case BinOp::Lt:
      return Value::logical(x < y);
    case BinOp::Le:  // as the comparison by order: a NaN compares as equal
      return Value::logical(!(x > y));
    case BinOp::Gt:
      return Value::logical(x > y);
    case BinOp::Ge:
      return Value::logical(!(x < y));
    default:
      return Value();
  }
}

// Applies op; wrong operand types raise the argument error (code 1) and a
// zero divisor raises code 5, both through rt.raise(): the handler's
// substitute is the result.
Value applyBinary(Runtime& rt, BinOp op, const Value& a, const Value& b);

// A date moved by a number of days (its whole part). The empty date stays
// empty, and a move no day number can hold (NaN, infinities, beyond the
// range of days) gives the empty date.
std::int32_t shiftedDay(std::int32_t day, double by);

// Text comparison as the relational operators do it: bytes compared as
// unsigned; with exact off a longer left text equals a right text it begins
// with ("ABC" = "AB"), and anything equals ""; with exact on, trailing blanks
// are ignored. Returns <0, 0 or >0.
int compareText(std::string_view a, std::string_view b, bool exact);

// "a = b" as a logical, false for values of different types (no error).
bool valuesEqual(Runtime& rt, const Value& a, const Value& b);

// Text form of an operator for error reports ("+", "==", "$").
const char* binOpSymbol(BinOp op);

}  // namespace xb
