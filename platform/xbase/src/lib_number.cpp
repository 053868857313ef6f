// Number functions.
#include <algorithm>
#include <cmath>

#include "lib_internal.h"
#include "xb/lib.h"
#include "xb/lib_format.h"
#include "xb/registry.h"
#include "xb/runtime.h"

namespace xb {
namespace {

Value fnRound(Runtime&, Args& a) {
  double x = a.number(1);
  int d = static_cast<int>(std::clamp(a.integer(2), -400LL, 400LL));
  // The result shows d decimals, up to the 15 a double carries.
  return Value::number(fmt::roundHalfAway(x, d), 0, std::clamp(d, 0, 15));
}

// Int() of a field keeps the field's width: Str(Int(AMOUNT)) lines up with
// Str(AMOUNT).
Value fnInt(Runtime&, Args& a) {
  double x = a.number(1);
  return Value::number(std::trunc(x) + 0.0, a[1].width(), 0);
}

Value fnAbs(Runtime&, Args& a) {
  const Value& v = a[1];
  if (!v.isNumber()) a.argError();
  return Value::number(std::fabs(v.asNumber()), v.width(), v.decimals());
}

// Max and Min take two numbers or two dates.
Value pick(Args& a, bool wantMax) {
  const Value& x = a[1];
  const Value& y = a[2];
  if (x.isNumber() && y.isNumber()) {
    bool first = wantMax ? x.asNumber() >= y.asNumber() : x.asNumber() <= y.asNumber();
    return first ? x : y;
  }
  if (x.isDate() && y.isDate()) {
    bool first = wantMax ? x.asDate() >= y.asDate() : x.asDate() <= y.asDate();
    return first ? x : y;
  }
  a.argError();
}

Value fnMax(Runtime&, Args& a) { return pick(a, true); }
Value fnMin(Runtime&, Args& a) { return pick(a, false); }

// The dBASE modulus: the result takes the divisor's sign (Mod(-1, 3) is 2);
// a zero divisor gives the dividend back. Shown with SET DECIMALS decimals,
// as a division is.
Value fnMod(Runtime& rt, Args& a) {
  const Value& x = a[1];
  const Value& y = a[2];
  if (!x.isNumber() || !y.isNumber()) a.argError();
  double n = x.asNumber(), m = y.asNumber();
  int dec = rt.settings().decimals;
  if (m == 0) return Value::number(n, 0, dec);
  double r = std::fmod(n, m);
  if (r != 0 && ((r < 0) != (m < 0))) r += m;
  return Value::number(r, 0, dec);
}

// Sqrt, Exp and Log show SET DECIMALS decimals. The square root of a
// negative number is 0; Exp() too large and Log() of 0 or less give numbers
// out of range, which Str() shows as asterisks.
Value fnSqrt(Runtime& rt, Args& a) {
  double x = a.number(1);
  return Value::number(x > 0 ? std::sqrt(x) : 0.0, 0, rt.settings().decimals);
}

Value fnExp(Runtime& rt, Args& a) { return Value::number(std::exp(a.number(1)), 0, rt.settings().decimals); }

Value fnLog(Runtime& rt, Args& a) {
  double x = a.number(1);
  return Value::number(x > 0 ? std::log(x) : -HUGE_VAL, 0, rt.settings().decimals);
}

const FunctionEntry kNumberFunctions[] = {
    {"ROUND", fnRound}, {"INT", fnInt},   {"ABS", fnAbs}, {"MAX", fnMax}, {"MIN", fnMin},
    {"MOD", fnMod},     {"SQRT", fnSqrt}, {"EXP", fnExp}, {"LOG", fnLog},
};

}  // namespace

void registerNumberFunctions(FunctionRegistry& r) { r.add(kNumberFunctions); }

}  // namespace xb
