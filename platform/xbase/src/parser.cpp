// Recursive-descent parser. Each parse function carries its rule; binary
// operators climb the precedence table below.
#include <stdexcept>
#include <string>
#include <vector>

#include "lexer.h"
#include "nodes.h"

namespace xb::detail {

namespace {

// Binary operators, loosest first. .NOT. sits between .AND. and the
// relational level; unary minus and plus bind tighter than ** and ^.
struct BinaryRule {
  Tok tok;
  int level;
  enum Kind { Or, And, Op } kind;
  BinOp op;
};
constexpr int kNotLevel = 3;
constexpr BinaryRule kBinaryRules[] = {
    {Tok::Or, 1, BinaryRule::Or, BinOp::Add},      {Tok::And, 2, BinaryRule::And, BinOp::Add},
    {Tok::Eq, 4, BinaryRule::Op, BinOp::Eq},       {Tok::EqEq, 4, BinaryRule::Op, BinOp::ExactEq},
    {Tok::Ne, 4, BinaryRule::Op, BinOp::Ne},       {Tok::Lt, 4, BinaryRule::Op, BinOp::Lt},
    {Tok::Le, 4, BinaryRule::Op, BinOp::Le},       {Tok::Gt, 4, BinaryRule::Op, BinOp::Gt},
    {Tok::Ge, 4, BinaryRule::Op, BinOp::Ge},       {Tok::Dollar, 4, BinaryRule::Op, BinOp::Contains},
    {Tok::Plus, 5, BinaryRule::Op, BinOp::Add},    {Tok::Minus, 5, BinaryRule::Op, BinOp::Sub},
    {Tok::Star, 6, BinaryRule::Op, BinOp::Mul},    {Tok::Slash, 6, BinaryRule::Op, BinOp::Div},
    {Tok::Percent, 6, BinaryRule::Op, BinOp::Mod}, {Tok::Power, 7, BinaryRule::Op, BinOp::Pow},
};

const BinaryRule* binaryRule(Tok t) {
  for (const BinaryRule& r : kBinaryRules)
    if (r.tok == t) return &r;
  return nullptr;
}

struct SyntaxError {
  std::string message;
};

class Parser {
 public:
  Parser(std::string_view src, const FunctionRegistry* pureOnly) : src_(src), lex_(src), pureOnly_(pureOnly) {
    advance();
  }

  // whole := list End
  NodePtr parseWhole() {
    if (tok_.kind == Tok::End) fail("empty expression");
    NodePtr n = parseList(Tok::End);
    expect(Tok::End);
    return n;
  }

 private:
  void advance() {
    tok_ = lex_.next();
    if (tok_.kind == Tok::Error) fail(tok_.text);
  }
  [[noreturn]] void fail(const std::string& msg) {
    throw SyntaxError{msg + " at position " + std::to_string(tok_.pos + 1)};
  }
  void expect(Tok k) {
    if (tok_.kind != k) fail(std::string("expected ") + tokName(k) + ", found " + found());
    advance();
  }
  std::string found() const {
    if (tok_.kind == Tok::End) return "end of expression";
    return "'" + std::string(src_.substr(tok_.pos, std::max<std::size_t>(1, lex_.pos() - tok_.pos))) + "'";
  }
  bool accept(Tok k) {
    if (tok_.kind != k) return false;
    advance();
    return true;
  }
  // Data read from a file may not change anything: only pure functions,
  // and no macro, assignment or message to an object.
  void refuseInData(const std::string& what) {
    if (pureOnly_) fail(what + " is not allowed in an expression read from a file");
  }

  // list := assign { ',' assign }      (one node when there is no comma)
  NodePtr parseList(Tok closer) {
    std::vector<NodePtr> items;
    items.push_back(parseAssign());
    while (accept(Tok::Comma)) items.push_back(parseAssign());
    (void)closer;
    if (items.size() == 1) return std::move(items.front());
    return makeList(std::move(items));
  }

  // assign := binary(1) [ (:= | += | -= | *= | /= | %= | ^=) assign ]
  NodePtr parseAssign() {
    NodePtr left = parseBinary(1);
    Tok k = tok_.kind;
    bool compound = true;
    BinOp op = BinOp::Add;
    switch (k) {
      case Tok::Assign:
        compound = false;
        break;
      case Tok::PlusAssign:
        op = BinOp::Add;
        break;
      case Tok::MinusAssign:
        op = BinOp::Sub;
        break;
      case Tok::StarAssign:
        op = BinOp::Mul;
        break;
      case Tok::SlashAssign:
        op = BinOp::Div;
        break;
      case Tok::PercentAssign:
        op = BinOp::Mod;
        break;
      case Tok::PowerAssign:
        op = BinOp::Pow;
        break;
      default:
        return left;
    }
    if (!left->assignable()) fail("invalid assignment target");
    refuseInData("an assignment");
    advance();
    NodePtr right = parseAssign();
    return makeAssign(std::move(left), std::move(right), compound, op);
  }

  // binary(L) := [.NOT. binary(3) | unary] { op binary(level(op)+1) }   for ops with level >= L
  NodePtr parseBinary(int minLevel) {
    NodePtr left;
    if (tok_.kind == Tok::Not && minLevel <= kNotLevel) {
      advance();
      left = makeNot(parseBinary(kNotLevel));
    } else {
      left = parseUnary();
    }
    for (;;) {
      const BinaryRule* r = binaryRule(tok_.kind);
      if (!r || r->level < minLevel) return left;
      advance();
      NodePtr right = parseBinary(r->level + 1);
      switch (r->kind) {
        case BinaryRule::Or:
          left = makeOr(std::move(left), std::move(right));
          break;
        case BinaryRule::And:
          left = makeAnd(std::move(left), std::move(right));
          break;
        case BinaryRule::Op:
          left = makeBinary(r->op, std::move(left), std::move(right));
          break;
      }
    }
  }

  // unary := ('-' | '+') unary | ('++' | '--') unary | .NOT. unary | postfix
  // Every nesting passes through here; its depth is bounded so that stored
  // texts cannot exhaust the stack.
  NodePtr parseUnary() {
    if (++depth_ > kMaxDepth) fail("expression too deeply nested");
    struct Leave {
      int& d;
      ~Leave() { --d; }
    } leave{depth_};
    if (accept(Tok::Minus)) return makeNegate(parseUnary());
    if (accept(Tok::Plus)) return makeUnaryPlus(parseUnary());
    if (accept(Tok::Not)) return makeNot(parseUnary());
    if (tok_.kind == Tok::Inc || tok_.kind == Tok::Dec) {
      bool inc = tok_.kind == Tok::Inc;
      advance();
      NodePtr target = parseUnary();
      if (!target->assignable()) fail("invalid target of ++/--");
      refuseInData("an assignment");
      return makeIncDec(std::move(target), inc, true);
    }
    return parsePostfix();
  }

  // postfix := primary { '[' list-of-indexes ']' | ':' NAME [ '(' args ')' ] | '++' | '--' }
  NodePtr parsePostfix() {
    NodePtr n = parsePrimary();
    for (;;) {
      if (accept(Tok::LBracket)) {
        n = makeIndex(std::move(n), parseAssign());
        while (accept(Tok::Comma)) n = makeIndex(std::move(n), parseAssign());
        expect(Tok::RBracket);
      } else if (accept(Tok::Colon)) {
        if (tok_.kind != Tok::Name) fail("expected a member name after ':', found " + found());
        refuseInData("a message to an object");
        std::string msg = tok_.text;
        advance();
        std::vector<NodePtr> args;
        bool isCall = false;
        if (accept(Tok::LParen)) {
          isCall = true;
          std::vector<bool> byRef;
          args = parseArgs(byRef);
        }
        n = makeSend(std::move(n), std::move(msg), std::move(args), isCall);
      } else if (tok_.kind == Tok::Inc || tok_.kind == Tok::Dec) {
        if (!n->assignable()) return n;
        refuseInData("an assignment");
        bool inc = tok_.kind == Tok::Inc;
        advance();
        n = makeIncDec(std::move(n), inc, false);
      } else {
        return n;
      }
    }
  }

  // args := [ ['@'] assign ] { ',' [ ['@'] assign ] } ')'     (after the '(')
  std::vector<NodePtr> parseArgs(std::vector<bool>& byRef) {
    std::vector<NodePtr> args;
    if (accept(Tok::RParen)) return args;
    for (;;) {
      if (tok_.kind == Tok::Comma || tok_.kind == Tok::RParen) {
        args.push_back(nullptr);
        byRef.push_back(false);
      } else {
        bool ref = accept(Tok::At);
        args.push_back(parseAssign());
        byRef.push_back(ref);
      }
      if (accept(Tok::Comma)) continue;
      expect(Tok::RParen);
      return args;
    }
  }

  // primary := NUMBER | STRING | .T. | .F. | NIL
  //          | '{' [ item { ',' item } ] '}'          array literal (items may be empty)
  //          | '{' '|' [NAME {',' NAME}] '|' list '}'  code block
  //          | '(' list ')' [ '->' field ]
  //          | '&' NAME ['.'] ['->' NAME]              macro, or an alias held in a variable
  //          | '&' '(' list ')'                        macro of an expression's text
  //          | NAME '(' args ')'                       call (IIF and IF evaluate lazily)
  //          | NAME '->' ( NAME | '(' list ')' )       aliased field or expression
  //          | NAME                                    field or variable
  NodePtr parsePrimary() {
    Token t = tok_;
    switch (t.kind) {
      case Tok::Number:
        advance();
        return makeConst(Value::number(t.num, 0, t.decimals));
      case Tok::String:
        advance();
        return makeConst(Value::text(t.text));
      case Tok::True:
        advance();
        return makeConst(Value::logical(true));
      case Tok::False:
        advance();
        return makeConst(Value::logical(false));
      case Tok::Nil:
        advance();
        return makeConst(Value());
      case Tok::LBrace:
        advance();
        if (tok_.kind == Tok::Pipe) return parseBlock(t.pos);
        return parseArrayLiteral();
      case Tok::LParen: {
        advance();
        NodePtr inner = parseList(Tok::RParen);
        expect(Tok::RParen);
        if (accept(Tok::Arrow)) {
          if (tok_.kind != Tok::Name) fail("expected a field name after '->'");
          std::string field = tok_.text;
          advance();
          return makeDynamicAliasField(std::move(inner), std::move(field));
        }
        return inner;
      }
      case Tok::Amp:
        refuseInData("a macro");
        advance();
        return parseMacro();
      case Tok::Name:
        advance();
        return parseNamed(t.text);
      default:
        fail("unexpected " + found());
    }
  }

  NodePtr parseMacro() {
    if (accept(Tok::LParen)) {
      NodePtr inner = parseList(Tok::RParen);
      expect(Tok::RParen);
      return makeMacro(std::move(inner));
    }
    if (tok_.kind != Tok::Name) fail("expected a name after '&'");
    std::string name = tok_.text;
    advance();
    accept(Tok::Dot);
    if (accept(Tok::Arrow)) {  // &cAlias->FIELD: the variable names the alias
      if (tok_.kind != Tok::Name) fail("expected a field name after '->'");
      std::string field = tok_.text;
      advance();
      return makeDynamicAliasField(nameRef(name), std::move(field));
    }
    return makeMacro(nameRef(name));
  }

  NodePtr parseNamed(const std::string& name) {
    if (accept(Tok::LParen)) {
      std::vector<bool> byRef;
      std::vector<NodePtr> args = parseArgs(byRef);
      if (name == "IIF" || name == "IF") {
        if (args.size() != 3 || !args[0]) fail(name + "() needs three arguments");
        return makeIif(std::move(args[0]), std::move(args[1]), std::move(args[2]));
      }
      if (pureOnly_ && !pureOnly_->isPure(name)) refuseInData(name + "()");
      return makeCall(name, std::move(args), std::move(byRef));
    }
    if (accept(Tok::Arrow)) {
      if (accept(Tok::LParen)) {
        NodePtr inner = parseList(Tok::RParen);
        expect(Tok::RParen);
        return makeAliasExpr(name, std::move(inner));
      }
      if (tok_.kind != Tok::Name) fail("expected a field name after '->'");
      std::string field = tok_.text;
      advance();
      return makeAliasField(name, std::move(field));
    }
    return nameRef(name);
  }

  // A block parameter in scope, else a field or variable.
  NodePtr nameRef(const std::string& name) {
    for (std::size_t d = 0; d < scopes_.size(); ++d) {
      const auto& params = scopes_[scopes_.size() - 1 - d];
      for (std::size_t i = 0; i < params.size(); ++i)
        if (params[i] == name) return makeLocal(static_cast<int>(d), static_cast<int>(i));
    }
    return makeName(name);
  }

  NodePtr parseArrayLiteral() {
    std::vector<NodePtr> items;
    if (accept(Tok::RBrace)) return makeArrayLit(std::move(items));
    for (;;) {
      if (tok_.kind == Tok::Comma || tok_.kind == Tok::RBrace)
        items.push_back(nullptr);
      else
        items.push_back(parseAssign());
      if (accept(Tok::Comma)) continue;
      expect(Tok::RBrace);
      return makeArrayLit(std::move(items));
    }
  }

  NodePtr parseBlock(std::size_t start) {
    expect(Tok::Pipe);
    std::vector<std::string> params;
    if (tok_.kind != Tok::Pipe) {
      for (;;) {
        if (tok_.kind != Tok::Name) fail("expected a parameter name, found " + found());
        params.push_back(tok_.text);
        advance();
        if (!accept(Tok::Comma)) break;
      }
    }
    expect(Tok::Pipe);
    scopes_.push_back(params);
    std::vector<NodePtr> body;
    if (tok_.kind == Tok::RBrace) {
      body.push_back(makeConst(Value()));
    } else {
      body.push_back(parseAssign());
      while (accept(Tok::Comma)) body.push_back(parseAssign());
    }
    scopes_.pop_back();
    std::size_t end = lex_.pos();
    expect(Tok::RBrace);
    return makeBlock(static_cast<int>(params.size()), std::move(body), std::string(src_.substr(start, end - start)));
  }

  std::string_view src_;
  Lexer lex_;
  Token tok_;
  std::vector<std::vector<std::string>> scopes_;
  const FunctionRegistry* pureOnly_;
  static constexpr int kMaxDepth = 200;
  int depth_ = 0;
};

}  // namespace

NodePtr parseExpression(std::string_view src, std::string* error, const FunctionRegistry* pureOnly) {
  try {
    Parser p(src, pureOnly);
    return p.parseWhole();
  } catch (const SyntaxError& e) {
    if (error) *error = e.message;
    return nullptr;
  }
}

}  // namespace xb::detail
