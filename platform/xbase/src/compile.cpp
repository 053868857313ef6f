// Compiled expressions, the macro cache, Type() and the literal-only reader.
#include <cmath>
#include <unordered_map>

#include "lexer.h"
#include "nodes.h"
#include "xb/error.h"
#include "xb/runtime.h"

namespace xb {

namespace detail {
namespace {

class CompiledExpr final : public Expr {
 public:
  CompiledExpr(NodePtr root, std::string src) : root_(std::move(root)), src_(std::move(src)) {}
  Value eval(Runtime& rt) const override {
    Ctx c{rt, nullptr};
    return root_->eval(c);
  }
  const std::string& source() const override { return src_; }
  bool isPlainName() const override { return root_->isName(); }
  const Node* root() const { return root_.get(); }

 private:
  NodePtr root_;
  std::string src_;
};

}  // namespace

const Node* rootOf(const Expr& e) { return static_cast<const CompiledExpr&>(e).root(); }

}  // namespace detail

// Macro texts repeat (a script's lines, a browse column per row): keep their
// compiled forms. Cleared when it grows past a bound.
struct Runtime::MacroCache {
  // Looked up by the text as given, without copying it first.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, ExprRef, Hash, std::equal_to<>> map;
  // A script runs the same line again and again: compared before hashing.
  std::string lastText;
  ExprRef last;
};

Runtime::Runtime() {
  frames_.push_back(FrameInfo{"MAIN", 0, {}, 0});
  registerCoreFunctions(functions_);
}
Runtime::~Runtime() = default;

ExprRef Runtime::tryCompile(std::string_view text, std::string* error) {
  detail::NodePtr root = detail::parseExpression(text, error);
  if (!root) return nullptr;
  return std::make_shared<detail::CompiledExpr>(std::move(root), std::string(text));
}

ExprRef Runtime::tryCompileData(std::string_view text, std::string* error) const {
  detail::NodePtr root = detail::parseExpression(text, error, &functions_);
  if (!root) return nullptr;
  return std::make_shared<detail::CompiledExpr>(std::move(root), std::string(text));
}

namespace {
// The parser's message goes to cargo; the description stays the standard one.
ErrorRef syntaxError(std::string_view text, const std::string& message) {
  auto err = std::make_shared<Error>(kErrSyntax, std::string(text));
  err->subCode = 1449;
  err->cargo = Value::text(message);
  err->canSubstitute = true;
  return err;
}
}  // namespace

ExprRef Runtime::compile(std::string_view text) {
  std::string message;
  ExprRef e = tryCompile(text, &message);
  if (e) return e;
  auto err = syntaxError(text, message);
  err->canDefault = true;
  raise(err);
  return nullptr;
}

ExprRef Runtime::macro(std::string_view text, std::string* error) {
  if (!macroCache_) macroCache_ = std::make_unique<MacroCache>();
  if (macroCache_->last && macroCache_->lastText == text) return macroCache_->last;
  auto& map = macroCache_->map;
  ExprRef e;
  if (auto it = map.find(text); it != map.end()) {
    e = it->second;
  } else {
    e = tryCompile(text, error);
    if (!e) return nullptr;
    if (map.size() > 512) map.clear();
    map.emplace(std::string(text), e);
  }
  macroCache_->lastText.assign(text);
  macroCache_->last = e;
  return e;
}

namespace {
// One level of macro nesting while it lives.
struct MacroLevel {
  explicit MacroLevel(Runtime& r) : rt(r) { rt.enterNested("&"); }
  ~MacroLevel() { rt.leaveNested(); }
  Runtime& rt;
};
}  // namespace

Value Runtime::evalMacro(const Expr& e) {
  MacroLevel level(*this);
  return e.eval(*this);
}

Value Runtime::evalText(std::string_view text) {
  std::string message;
  ExprRef e = macro(text, &message);
  if (e) return evalMacro(*e);
  MacroLevel level(*this);
  return raiseForValue(syntaxError(text, message));
}

std::string Runtime::typeOf(std::string_view text) {
  ExprRef e = tryCompile(text);
  if (!e) return "UE";
  ++quietDepth;
  struct Restore {
    int& d;
    ~Restore() { --d; }
  } restore{quietDepth};
  try {
    Value v = e->eval(*this);
    return std::string(1, v.letter());
  } catch (const detail::QuietError& q) {
    // An undefined name (or alias) is "U"; any other failure "UI".
    int gen = q.error->genCode;
    return gen == kErrNoVar || gen == kErrNoAlias ? "U" : "UI";
  }
}

// --- literal-only reader -------------------------------------------------------
//
// literal := sum | '{' [ literal { ',' literal } ] '}'
// sum     := item { '+' item }                 (texts only when more than one)
// item    := ['-'] NUMBER | TEXT | .T. | .F. | NIL | CHR '(' NUMBER ')'

namespace {

class LiteralReader {
 public:
  explicit LiteralReader(std::string_view src) : lex_(src) { tok_ = lex_.next(); }

  bool read(Value& out) { return literal(out) && tok_.kind == detail::Tok::End; }

 private:
  using Tok = detail::Tok;
  void advance() { tok_ = lex_.next(); }
  bool accept(Tok k) {
    if (tok_.kind != k) return false;
    advance();
    return true;
  }

  bool literal(Value& out) {
    if (accept(Tok::LBrace)) {
      std::vector<Value> items;
      if (accept(Tok::RBrace)) {
        out = Value::array(std::move(items));
        return true;
      }
      for (;;) {
        Value v;
        if (!literal(v)) return false;
        items.push_back(std::move(v));
        if (accept(Tok::Comma)) continue;
        if (!accept(Tok::RBrace)) return false;
        out = Value::array(std::move(items));
        return true;
      }
    }
    if (!item(out)) return false;
    while (accept(Tok::Plus)) {
      Value next;
      if (!item(next) || !out.isText() || !next.isText()) return false;
      out = Value::text(out.asText() + next.asText());
    }
    return true;
  }

  bool item(Value& out) {
    Token t = tok_;
    switch (t.kind) {
      case Tok::Minus:
        advance();
        if (tok_.kind != Tok::Number) return false;
        out = Value::number(-tok_.num, 0, tok_.decimals);
        advance();
        return true;
      case Tok::Number:
        out = Value::number(t.num, 0, t.decimals);
        break;
      case Tok::String:
        out = Value::text(t.text);
        break;
      case Tok::True:
        out = Value::logical(true);
        break;
      case Tok::False:
        out = Value::logical(false);
        break;
      case Tok::Nil:
        out = Value();
        break;
      case Tok::Name: {
        if (t.text != "CHR") return false;
        advance();
        if (!accept(Tok::LParen) || tok_.kind != Tok::Number) return false;
        double n = tok_.num;
        advance();
        if (!accept(Tok::RParen) || n < 0 || n != std::floor(n)) return false;
        out = Value::text(std::string(1, static_cast<char>(static_cast<long long>(n) % 256)));
        return true;
      }
      default:
        return false;
    }
    advance();
    return true;
  }

  using Token = detail::Token;
  detail::Lexer lex_;
  Token tok_;
};

}  // namespace

bool Runtime::parseLiteral(std::string_view text, Value& out) {
  Value v;
  LiteralReader r(text);
  if (!r.read(v)) return false;
  out = std::move(v);
  return true;
}

}  // namespace xb
