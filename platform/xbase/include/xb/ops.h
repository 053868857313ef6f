// The operators of xBase expressions, for the evaluator and for library
// functions that must compare or combine values the same way (AScan, ASort,
// seeks).
#pragma once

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

// Applies op; wrong operand types raise the argument error (code 1) and a
// zero divisor raises code 5, both through rt.raise(): the handler's
// substitute is the result.
Value applyBinary(Runtime& rt, BinOp op, const Value& a, const Value& b);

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
