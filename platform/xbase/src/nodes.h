// The compiled form of an expression: a tree of nodes, each evaluating
// itself. Names are resolved lazily and cached in the node: field positions
// per work-area layout, variables per variables version, functions once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "xb/ops.h"
#include "xb/runtime.h"

namespace xb::detail {

// Parameters of the code blocks being run, innermost first through parent.
struct Env {
  std::shared_ptr<Env> parent;
  std::vector<Value> slots;
};

struct Ctx {
  Runtime& rt;
  std::shared_ptr<Env> env;
};

class Node {
 public:
  virtual ~Node() = default;
  virtual Value eval(Ctx& c) const = 0;
  // Assignment targets override these three.
  virtual bool assignable() const { return false; }
  virtual void assign(Ctx& c, const Value& v) const;
  // The storage behind an @ argument; null passes the value only.
  virtual Value* reference(Ctx& /*c*/) const { return nullptr; }
  // Plain names (variables, fields): what Type() reports "U" for.
  virtual bool isName() const { return false; }
  // The variable a name stands for, when it stands for one (no field of the
  // current area hides it), so ++ and += change it in place; null otherwise.
  virtual Value* variableSlot(Ctx& /*c*/) const { return nullptr; }
  // A literal's value, read in place by the operators; null otherwise.
  virtual const Value* constant() const { return nullptr; }
  // The value for an operator to read: where it already lies (a literal, a
  // variable) when it does, else evaluated into scratch. What it refers to
  // may change with any later evaluation.
  virtual const Value& operand(Ctx& c, Value& scratch) const { return scratch = eval(c); }
  // True when operand() usually reads in place, so it beats eval().
  virtual bool inPlace() const { return false; }
};
using NodePtr = std::unique_ptr<Node>;

// Builders used by the parser.
NodePtr makeConst(Value v);
NodePtr makeName(std::string upper);
NodePtr makeAliasField(std::string alias, std::string field);     // ALIAS->FIELD, FIELD->x, M->x
NodePtr makeDynamicAliasField(NodePtr alias, std::string field);  // (expr)->FIELD
NodePtr makeAliasExpr(std::string alias, NodePtr expr);           // ALIAS->(expr)
NodePtr makeLocal(int depth, int slot);
NodePtr makeArrayLit(std::vector<NodePtr> items);
NodePtr makeBlock(int params, std::vector<NodePtr> body, std::string source);
NodePtr makeList(std::vector<NodePtr> items);
NodePtr makeBinary(BinOp op, NodePtr a, NodePtr b);
NodePtr makeAnd(NodePtr a, NodePtr b);
NodePtr makeOr(NodePtr a, NodePtr b);
NodePtr makeNot(NodePtr a);
NodePtr makeNegate(NodePtr a);
NodePtr makeUnaryPlus(NodePtr a);
NodePtr makeIndex(NodePtr base, NodePtr index);
// args: null entries are omitted arguments; byRef marks @ arguments.
NodePtr makeCall(std::string upper, std::vector<NodePtr> args, std::vector<bool> byRef);
NodePtr makeIif(NodePtr cond, NodePtr a, NodePtr b);
NodePtr makeSend(NodePtr object, std::string message, std::vector<NodePtr> args, bool isCall);
NodePtr makeAssign(NodePtr target, NodePtr value, bool compound, BinOp op);
NodePtr makeIncDec(NodePtr target, bool increment, bool prefix);
NodePtr makeMacro(NodePtr textExpr);  // &name, &(expr)

// Parses a whole expression; null and *error set on a syntax error. With
// pureOnly, calls reach only the functions it marks pure, and
// macros, assignments and messages to objects are refused like syntax
// errors.
NodePtr parseExpression(std::string_view src, std::string* error, const FunctionRegistry* pureOnly = nullptr);
// The root node of a compiled expression.
const Node* rootOf(const Expr& e);

}  // namespace xb::detail
