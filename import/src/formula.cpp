/*
 * Parses the arithmetic formulas typed for an import line into a list of postfix steps, and
 * evaluates those steps against account slot values. FormulaParser reads the text once by
 * recursive descent: expr handles + and -, term handles * and /, and factor handles signs,
 * parentheses, numbers and C slots. Each operand or operator is appended to the Formula's step
 * list as soon as it is complete, so the list is already in evaluation order for eval's value
 * stack.
 */
#include "import/formula.h"

#include <cctype>
#include <cstdlib>

#include "host/codepage.h"
#include "xb/lib_format.h"

namespace imp {

namespace {
// Deep enough for any formula a 100-character field holds.
constexpr int kMaxDepth = 64;
}  // namespace

// Recursive descent over the grammar in formula.h, emitting postfix steps.
class FormulaParser {
 public:
  explicit FormulaParser(std::string_view text) : s_(text) {}

  // The text must be used up entirely. For "C1 2", expr stops after C1, and the leftover "2" fails
  // as "sobra" at position 4.
  bool run(Formula& out, std::string* error) {
    code_ = &out.code_;
    bool ok = expr(0);
    skipBlanks();
    if (ok && pos_ < s_.size()) ok = fail("sobra \"" + std::string(1, s_[pos_]) + "\"");
    if (!ok && error) *error = error_;
    return ok;
  }

 private:
  // what: the message in Windows-1252.
  bool fail(std::string what) {
    // Only the first failure is kept. Callers that unwind after it add nothing, and pos_ + 1 makes
    // the reported position 1-based.
    if (error_.empty()) error_ = std::move(what) + host::cp1252(" en la posición ") + std::to_string(pos_ + 1);
    return false;
  }
  void skipBlanks() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }
  bool peek(char c) {
    skipBlanks();
    return pos_ < s_.size() && s_[pos_] == c;
  }
  void emit(Formula::Op op, double number = 0, int slot = 0) { code_->push_back({op, number, slot}); }

  bool expr(int depth) {
    if (!term(depth)) return false;
    // peek skips blanks, so pos_ is on the operator when it is read. Operators group left to
    // right: "8-3-2" emits 8 3 Sub 2 Sub and gives 3.
    while (peek('+') || peek('-')) {
      bool add = s_[pos_++] == '+';
      if (!term(depth)) return false;
      emit(add ? Formula::Op::Add : Formula::Op::Sub);
    }
    return true;
  }

  bool term(int depth) {
    if (!factor(depth)) return false;
    while (peek('*') || peek('/')) {
      bool mul = s_[pos_++] == '*';
      if (!factor(depth)) return false;
      emit(mul ? Formula::Op::Mul : Formula::Op::Div);
    }
    return true;
  }

  bool factor(int depth) {
    // Depth grows only through unary signs and parentheses, so more than kMaxDepth of them nested
    // are refused.
    if (depth > kMaxDepth) return fail(host::cp1252("demasiados paréntesis o signos seguidos"));
    skipBlanks();
    if (pos_ >= s_.size()) return fail("falta un valor");
    char c = s_[pos_];
    if (c == '+' || c == '-') {
      ++pos_;
      if (!factor(depth + 1)) return false;
      // Unary plus emits nothing, and each minus negates the operand just emitted: "--5" emits 5
      // Neg Neg.
      if (c == '-') emit(Formula::Op::Neg);
      return true;
    }
    if (c == '(') {
      ++pos_;
      if (!expr(depth + 1)) return false;
      if (!peek(')')) return fail("falta \")\"");
      ++pos_;
      return true;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return number();
    if (c == 'C' || c == 'c') return slot();
    return fail("no se admite \"" + std::string(1, c) + "\"");
  }

  bool number() {
    std::size_t start = pos_;
    auto digits = [&] {
      std::size_t from = pos_;
      while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      return pos_ - from;
    };
    std::size_t whole = digits();
    std::size_t fraction = 0;
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      fraction = digits();
    }
    // "5." and ".5" both pass because either part may be empty, but a lone "." does not.
    if (whole + fraction == 0) return fail(host::cp1252("número incompleto"));
    emit(Formula::Op::Number, std::strtod(std::string(s_.substr(start, pos_ - start)).c_str(), nullptr));
    return true;
  }

  bool slot() {
    std::size_t start = pos_++;
    std::size_t from = pos_;
    while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    std::string_view n = s_.substr(from, pos_ - from);
    bool name = pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_');
    // Accepts one or two digits without a leading zero. "C7" gives 7 and "C18" gives 18, while
    // "C", "C05" and "C123" give 0 and are refused, as is "C1A" through name.
    int value = n.empty() || n.size() > 2 || n[0] == '0' ? 0 : std::atoi(std::string(n).c_str());
    if (name || value < 1 || value > kSlots) {
      // Rewinds so the reported position points at the C.
      pos_ = start;
      return fail("solo se admiten C1 a C18");
    }
    // Slots are stored 0-based, so C1 reads values[0] in eval.
    emit(Formula::Op::Slot, 0, value - 1);
    return true;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  std::vector<Formula::Step>* code_ = nullptr;
  std::string error_;
};

std::optional<Formula> Formula::parse(std::string_view text, std::string* error) {
  Formula f;
  FormulaParser p(text);
  if (!p.run(f, error)) return std::nullopt;
  return f;
}

double Formula::eval(const SlotValues& values) const {
  std::vector<double> stack;
  stack.reserve(code_.size());
  // Operands push, Neg rewrites the top, and each binary step pops b into the new top a. With
  // C1=10 and C2=3, "C1-2*C2" runs 10, 2, 3, then Mul gives 6 and Sub gives 4.
  for (const Step& s : code_) {
    switch (s.op) {
      case Op::Number:
        stack.push_back(s.number);
        continue;
      case Op::Slot:
        stack.push_back(values[static_cast<std::size_t>(s.slot)]);
        continue;
      case Op::Neg:
        stack.back() = -stack.back();
        continue;
      default:
        break;
    }
    double b = stack.back();
    stack.pop_back();
    double& a = stack.back();
    switch (s.op) {
      case Op::Add:
        a += b;
        break;
      case Op::Sub:
        a -= b;
        break;
      case Op::Mul:
        a *= b;
        break;
      case Op::Div:
        // Division by zero yields 0 rather than infinity or NaN.
        a = b == 0 ? 0 : a / b;
        break;
      default:
        break;
    }
  }
  return stack.empty() ? 0 : stack.back();
}

bool Formula::usesSlot(int n) const {
  for (const Step& s : code_)
    if (s.op == Op::Slot && s.slot == n - 1) return true;
  return false;
}

bool formulaAcceptable(std::string_view text, std::string* error) {
  std::string t = trimmed(text);
  // A blank formula is accepted; any other formula must parse after trimming.
  return t.empty() || Formula::parse(t, error).has_value();
}

// Adding 0.0 turns a negative zero from rounding into plain zero.
double roundToThousands(double amount) { return xb::fmt::roundHalfAway(amount, -3) + 0.0; }

}  // namespace imp
