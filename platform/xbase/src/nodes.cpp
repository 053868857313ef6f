/*
 * Builds and evaluates the tree of nodes that a compiled expression becomes: constants, names,
 * alias and field references, block parameters, operators, calls, message sends, assignments and
 * macros, each made by the factory functions at the end. Every node evaluates against a Ctx that
 * carries the runtime and the current parameter frame, and nodes that name fields, aliases,
 * variables or functions keep mutable caches, refreshed when the runtime's layout version,
 * variables version or registry generation moves on. Type and lookup failures go to the runtime's
 * error handler, whose answer decides the result: a substituted value, another lookup after a
 * retry, or nil.
 */
#include "nodes.h"

#include <cmath>
#include <optional>

#include "host/confine.h"
#include "xb/error.h"

namespace xb::detail {

namespace {

// The Error is shared so one object can be raised again on every retry; callers set its arguments
// and its canRetry or canSubstitute flags afterwards.
ErrorRef makeError(int gen, std::string op, int subCode) {
  auto err = std::make_shared<Error>(gen, std::move(op));
  err->subCode = subCode;
  return err;
}

// An operand of the wrong type: the handler may substitute the result.
Value operandError(Runtime& rt, std::string op, int subCode, std::vector<Value> args) {
  // Whatever raiseForValue gives back becomes the operation's result, so each caller returns it
  // directly instead of computing anything.
  auto err = makeError(kErrArg, std::move(op), subCode);
  err->args = std::move(args);
  err->hasArgs = true;
  err->canSubstitute = true;
  return rt.raiseForValue(err);
}

// Raises a lookup error that only a retry can answer (the name may exist by
// then); true means "look again". Any other answer ends in Break.
bool retryLookup(Runtime& rt, ErrorRef& err, int gen, const std::string& name, int subCode, Value* out) {
  // err is made only on the first raise and reused by later rounds of the caller's loop, so all
  // attempts at one lookup raise the same Error.
  if (!err) {
    err = makeError(gen, name, subCode);
    err->canRetry = true;
  }
  // Retry sends the caller round again; a Substitute answer writes its value to out, and any other
  // answer writes nil, so out is always set when false is returned.
  Runtime::Outcome o = rt.raise(err);
  if (o.answer == Runtime::Answer::Retry) return true;
  *out = o.answer == Runtime::Answer::Substitute ? o.value : Value();
  return false;
}

// Cached field position of a name in one area, recomputed when the layout
// changes or the area differs.
struct FieldCache {
  // pos is 0 when the area has no such field, and that 0 is cached like any position until the
  // areas object, its layout version or the area number changes; for example, a lookup in area 2,
  // then again in area 2, reads fieldPos once, while a switch to area 3 reads it again.
  const WorkAreas* wa = nullptr;
  std::uint64_t layout = 0;
  int area = -1;
  int pos = 0;

  int lookup(WorkAreas* w, int a, const std::string& name) {
    std::uint64_t ver = w->layoutVersion();
    if (w != wa || ver != layout || a != area) {
      wa = w;
      layout = ver;
      area = a;
      pos = w->fieldPos(a, name);
    }
    return pos;
  }
};

// Unlike FieldCache, an area of 0 is never trusted: an alias that was not found is looked up again
// on every call, while a found area stays until layoutVersion changes.
struct AliasCache {
  const WorkAreas* wa = nullptr;
  std::uint64_t layout = 0;
  int area = 0;

  int lookup(WorkAreas* w, const std::string& alias) {
    std::uint64_t ver = w->layoutVersion();
    if (w != wa || ver != layout || area == 0) {
      wa = w;
      layout = ver;
      area = w->areaOfAlias(alias);
    }
    return area;
  }
};

// A null result is cached as well, so a variable made later is seen only once variablesVersion
// differs from the stored version; the pointer is reused only while that version is unchanged.
struct VarCache {
  const Runtime* rt = nullptr;
  std::uint64_t version = 0;
  Value* var = nullptr;

  Value* lookup(Runtime& r, const std::string& name) {
    if (&r != rt || r.variablesVersion() != version) {
      rt = &r;
      version = r.variablesVersion();
      var = r.findVariable(name);
    }
    return var;
  }

  // v given to the variable, made when there is none; kept out of line, off
  // the way of assignments to fields.
  [[gnu::noinline]] void assign(Runtime& r, const std::string& name, const Value& v) {
    // An existing variable is overwritten where it lies; otherwise the runtime's assign creates
    // it.
    if (Value* found = lookup(r, name))
      *found = v;
    else
      r.assign(name, v);
  }
};

// --- leaves ------------------------------------------------------------------

class ConstNode final : public Node {
 public:
  // constant() hands out the address of v_, which BinaryNode and CallNode keep and read directly
  // for as long as this node lives; inPlace() lets operand() return that value without a copy.
  explicit ConstNode(Value v) : v_(std::move(v)) {}
  Value eval(Ctx&) const override { return v_; }
  const Value* constant() const override { return &v_; }
  const Value& operand(Ctx&, Value&) const override { return v_; }
  bool inPlace() const override { return true; }

 private:
  Value v_;
};

// An unqualified name: a field of the current area first, then a variable.
class NameNode final : public Node {
 public:
  explicit NameNode(std::string name) : name_(std::move(name)) {}

  Value eval(Ctx& c) const override {
    int area;
    // field() returns 0 with no work areas, no current area or no such field; a nonzero position
    // wins over any variable of the same name.
    if (int pos = field(c, area)) return c.rt.workAreas()->fieldGet(c.rt, area, pos);
    if (Value* v = vars_.lookup(c.rt, name_)) return *v;
    Value scratch;
    return missing(c, scratch);
  }
  const Value& operand(Ctx& c, Value& scratch) const override {
    int area;
    // A field value has no storage of its own to point at, so it is copied into the caller's
    // scratch and that reference is returned.
    if (int pos = field(c, area)) return scratch = c.rt.workAreas()->fieldGet(c.rt, area, pos);
    if (Value* v = vars_.lookup(c.rt, name_)) return *v;
    return missing(c, scratch);
  }
  bool inPlace() const override { return true; }
  bool assignable() const override { return true; }
  void assign(Ctx& c, const Value& v) const override {
    // putCurrentField is tried first and reports whether the current area had the field; only a
    // false result makes the name a variable.
    if (WorkAreas* wa = c.rt.workAreas())
      if (wa->putCurrentField(c.rt, slot_, name_, v)) return;
    vars_.assign(c.rt, name_, v);
  }
  // Only variables yield a reference; for a field this returns null, and CallNode then passes the
  // field's value instead.
  Value* reference(Ctx& c) const override {
    if (Value* v = vars_.lookup(c.rt, name_)) return v;
    return nullptr;
  }
  Value* variableSlot(Ctx& c) const override {
    // Returning null for a field sends compound assignment and ++/-- down their slower path, which
    // writes back through assign() and so reaches the field.
    if (WorkAreas* wa = c.rt.workAreas()) {
      int area = wa->currentArea();
      if (area > 0 && fields_.lookup(wa, area, name_)) return nullptr;
    }
    return vars_.lookup(c.rt, name_);
  }
  bool isName() const override { return true; }

 private:
  // The position of the field of the current area (set in area) that
  // the name stands for; 0 when none does.
  int field(Ctx& c, int& area) const {
    if (WorkAreas* wa = c.rt.workAreas()) {
      area = wa->currentArea();
      if (area > 0) return fields_.lookup(wa, area, name_);
    }
    return 0;
  }
  // An unknown name: the handler may retry (look again) or give a value.
  [[gnu::noinline]] const Value& missing(Ctx& c, Value& scratch) const {
    // After each Retry answer the field and then the variable are looked up afresh; while neither
    // exists the same Error is raised again, and any other answer returns what retryLookup left in
    // scratch.
    ErrorRef err;
    for (;;) {
      if (!retryLookup(c.rt, err, kErrNoVar, name_, 1003, &scratch)) return scratch;
      int area;
      if (int pos = field(c, area)) return scratch = c.rt.workAreas()->fieldGet(c.rt, area, pos);
      if (Value* v = vars_.lookup(c.rt, name_)) return *v;
    }
  }
  std::string name_;
  mutable FieldCache fields_;
  mutable FieldSlot slot_;  // where assign() found the field
  mutable VarCache vars_;
};

// ALIAS->NAME, FIELD->NAME, _FIELD->NAME, M->NAME, MEMVAR->NAME, (expr)->NAME.
class AliasFieldNode final : public Node {
 public:
  AliasFieldNode(std::string alias, NodePtr aliasExpr, std::string field)
      : alias_(std::move(alias)), aliasExpr_(std::move(aliasExpr)), field_(std::move(field)) {
    // With neither flag set, alias_ names an area, or is empty when aliasExpr_ gives the area at
    // evaluation time.
    memvar_ = alias_ == "M" || alias_ == "MEMVAR";
    current_ = alias_ == "FIELD" || alias_ == "_FIELD";
  }

  Value eval(Ctx& c) const override {
    ErrorRef err;
    for (;;) {
      Value out;
      // The M->/MEMVAR-> form never looks at work areas: it reads the variable, or raises the
      // no-variable error until the handler stops retrying.
      if (memvar_) {
        if (Value* v = vars_.lookup(c.rt, field_)) return *v;
        if (!retryLookup(c.rt, err, kErrNoVar, field_, 1003, &out)) return out;
        continue;
      }
      int area = 0, pos = 0;
      switch (locate(c, area, pos, err, out)) {
        case Found:
          return c.rt.workAreas()->fieldGet(c.rt, area, pos);
        case Retry:
          continue;
        case Give:
          return out;
      }
    }
  }
  bool assignable() const override { return true; }
  void assign(Ctx& c, const Value& v) const override {
    // For the memvar form a missing variable is created rather than raised; for the other forms a
    // Give answer ends the assignment with v unused.
    if (memvar_) {
      if (Value* var = vars_.lookup(c.rt, field_))
        *var = v;
      else
        c.rt.assign(field_, v);
      return;
    }
    ErrorRef err;
    for (;;) {
      int area = 0, pos = 0;
      Value out;
      switch (locate(c, area, pos, err, out)) {
        case Found:
          c.rt.workAreas()->fieldPut(c.rt, area, pos, v);
          return;
        case Retry:
          continue;
        case Give:
          return;
      }
    }
  }
  // Only the memvar form can be passed by reference; a field gives null here.
  Value* reference(Ctx& c) const override { return memvar_ ? vars_.lookup(c.rt, field_) : nullptr; }
  bool isName() const override { return true; }

 private:
  enum Where { Found, Retry, Give };

  // Found means area and pos are set; Retry means the handler asked to look again; Give means out
  // already holds the handler's value.
  Where locate(Ctx& c, int& area, int& pos, ErrorRef& err, Value& out) const {
    WorkAreas* wa = c.rt.workAreas();
    std::string aliasName = alias_;
    if (aliasExpr_) {
      Value a = aliasExpr_->eval(c);
      // A number is used as the area number after truncation toward zero; a text goes through
      // upperName and loses trailing spaces, so "cust   " is looked up as "CUST" with its leading
      // spaces kept; any other type leaves area 0.
      if (a.isNumber()) {
        area = static_cast<int>(a.asNumber());
      } else if (a.isText()) {
        aliasName = upperName(a.asText());
        while (!aliasName.empty() && aliasName.back() == ' ') aliasName.pop_back();
        // A dynamic alias is looked up on every evaluation, not through aliases_, because its text
        // may differ from one evaluation to the next.
        area = wa ? wa->areaOfAlias(aliasName) : 0;
      }
    } else if (current_) {
      area = wa ? wa->currentArea() : 0;
    } else {
      area = wa ? aliases_.lookup(wa, alias_) : 0;
    }
    // FIELD-> with no current area skips the no-alias error and falls to the no-variable error
    // below; for a numeric alias expression with no such area the error names alias_, which is
    // empty there.
    if (area <= 0 && !current_) {
      return retryLookup(c.rt, err, kErrNoAlias, aliasName, 1002, &out) ? Retry : Give;
    }
    // The field position is only sought in an area above 0; otherwise pos is 0 and the no-variable
    // error is raised.
    pos = area > 0 ? fields_.lookup(wa, area, field_) : 0;
    if (pos == 0) return retryLookup(c.rt, err, kErrNoVar, field_, 1003, &out) ? Retry : Give;
    return Found;
  }

  std::string alias_;
  NodePtr aliasExpr_;
  std::string field_;
  bool memvar_ = false;
  bool current_ = false;
  mutable AliasCache aliases_;
  mutable FieldCache fields_;
  mutable VarCache vars_;
};

// ALIAS->(expr): the expression evaluated with that area selected.
class AliasExprNode final : public Node {
 public:
  AliasExprNode(std::string alias, NodePtr expr) : alias_(std::move(alias)), expr_(std::move(expr)) {}
  Value eval(Ctx& c) const override {
    ErrorRef err;
    for (;;) {
      // The areas object and the alias are read again on each round, so a handler's Retry can take
      // effect after it opened or renamed an area.
      WorkAreas* wa = c.rt.workAreas();
      int area = wa ? aliases_.lookup(wa, alias_) : 0;
      if (area > 0) {
        // keep lives until the return, so the expression is evaluated while it exists.
        KeepArea keep(wa, area);
        return expr_->eval(c);
      }
      Value out;
      if (!retryLookup(c.rt, err, kErrNoAlias, alias_, 1002, &out)) return out;
    }
  }

 private:
  std::string alias_;
  NodePtr expr_;
  mutable AliasCache aliases_;
};

// A code block's parameter.
class LocalNode final : public Node {
 public:
  // depth_ counts parent links to follow from the current frame and slot_ indexes that frame;
  // depth 1, slot 0 is the first parameter of the block that encloses the current one.
  LocalNode(int depth, int slot) : depth_(depth), slot_(slot) {}
  Value eval(Ctx& c) const override { return *reference(c); }
  const Value& operand(Ctx& c, Value&) const override { return *reference(c); }
  bool inPlace() const override { return true; }
  bool assignable() const override { return true; }
  void assign(Ctx& c, const Value& v) const override { *reference(c) = v; }
  Value* reference(Ctx& c) const override {
    Env* e = c.env.get();
    for (int i = 0; i < depth_; ++i) e = e->parent.get();
    return &e->slots[static_cast<std::size_t>(slot_)];
  }
  Value* variableSlot(Ctx& c) const override { return reference(c); }
  bool isName() const override { return true; }

 private:
  int depth_, slot_;
};

// --- composites --------------------------------------------------------------

class ArrayLitNode final : public Node {
 public:
  explicit ArrayLitNode(std::vector<NodePtr> items) : items_(std::move(items)) {}
  Value eval(Ctx& c) const override {
    std::vector<Value> out;
    out.reserve(items_.size());
    // An empty position in the literal gives a nil element.
    for (const NodePtr& n : items_) out.push_back(n ? n->eval(c) : Value());
    return Value::array(std::move(out));
  }

 private:
  std::vector<NodePtr> items_;
};

// One BlockCode is shared, never changed, by the BlockNode and by every block it creates.
struct BlockCode {
  int params = 0;
  std::vector<NodePtr> body;
  std::string source;
};

class CompiledBlock final : public Block {
 public:
  CompiledBlock(std::shared_ptr<const BlockCode> code, std::shared_ptr<Env> captured)
      : code_(std::move(code)), captured_(std::move(captured)), confined_(host::confinementFolder()) {}
  Value call(Runtime& rt, std::vector<Value>& args) override {
    // A block made by confined code stays confined wherever it runs later.
    std::optional<host::ScopedConfinement> confined;
    if (confined_) confined.emplace(confined_);
    // Leave pairs leaveNested with enterNested on every way out, an exception included.
    rt.enterNested("EVAL");
    struct Leave {
      Runtime& r;
      ~Leave() { r.leaveNested(); }
    } leave{rt};
    // The parameters' frame of the last call is used again unless a
    // block made during that call still holds it.
    std::shared_ptr<Env> env = std::move(spare_);
    // A use count above 1 means a block made during the last call captured this frame; reusing it
    // would overwrite that block's parameters, so a fresh frame is made, chained to captured_.
    if (!env || env.use_count() != 1) {
      env = std::make_shared<Env>();
      env->parent = captured_;
    }
    // The frame always has exactly params slots: with 2 parameters and 3 arguments the third
    // argument is dropped, and with 1 argument the second slot stays nil.
    env->slots.assign(static_cast<std::size_t>(code_->params), Value());
    for (std::size_t i = 0; i < env->slots.size() && i < args.size(); ++i) env->slots[i] = args[i];
    // The frame moves into the context and back: no count taken per call.
    Ctx c{rt, std::move(env)};
    const std::vector<NodePtr>& body = code_->body;
    // Every expression but the last is evaluated only for its effects; an empty body gives nil.
    for (std::size_t i = 0; i + 1 < body.size(); ++i) body[i]->eval(c);
    Value last = body.empty() ? Value() : body.back()->eval(c);
    env = std::move(c.env);
    // The frame is kept as the spare only when nothing else holds it, and its slots are emptied so
    // that old argument values are not kept alive; after an exception spare_ stays empty and the
    // next call allocates.
    if (env.use_count() == 1) {
      env->slots.clear();
      spare_ = std::move(env);
    }
    return last;
  }
  std::string source() const override { return code_->source; }

 private:
  std::shared_ptr<const BlockCode> code_;
  std::shared_ptr<Env> captured_;
  std::shared_ptr<Env> spare_;
  host::ConfinedFolder confined_;
};

class BlockNode final : public Node {
 public:
  explicit BlockNode(std::shared_ptr<const BlockCode> code) : code_(std::move(code)) {}
  // Each evaluation makes a new block capturing the current frame, which is what keeps that
  // frame's use count above 1 in CompiledBlock::call.
  Value eval(Ctx& c) const override { return Value::block(std::make_shared<CompiledBlock>(code_, c.env)); }

 private:
  std::shared_ptr<const BlockCode> code_;
};

class ListNode final : public Node {
 public:
  explicit ListNode(std::vector<NodePtr> items) : items_(std::move(items)) {}
  Value eval(Ctx& c) const override {
    // Only the last item's value is kept.
    if (items_.empty()) return {};
    for (std::size_t i = 0; i + 1 < items_.size(); ++i) items_[i]->eval(c);
    return items_.back()->eval(c);
  }

 private:
  std::vector<NodePtr> items_;
};

// One class per operator, so that the operator is known where two numbers
// combine.
template <BinOp Op>
class BinaryNode final : public Node {
 public:
  // The literal pointers point into nodes owned by a_ and b_, so they stay valid for this node's
  // lifetime.
  BinaryNode(NodePtr a, NodePtr b)
      : a_(std::move(a)),
        b_(std::move(b)),
        aLiteral_(a_->constant()),
        bLiteral_(b_->constant()),
        aInPlace_(a_->inPlace()),
        bInPlace_(b_->inPlace()) {}
  Value eval(Ctx& c) const override {
    // Operands are read where they lie when they can be: the left one only
    // when nothing evaluated after it could change it (a literal, or a
    // variable before a literal).
    if (aLiteral_) {
      Value none;
      // none is a separate value, so &a never equals &own and the literal is never changed by
      // concatenation.
      return withRight(c, *aLiteral_, none);
    }
    // In-place reading is allowed only when the right side is a literal: a right side like x := 5
    // would otherwise change a referenced left x before the two are combined.
    if (aInPlace_ && bLiteral_) {
      Value scratch;
      return withRight(c, a_->operand(c, scratch), scratch);
    }
    Value a = a_->eval(c);
    // The left operand is the node's own copy here, passed as own too, which lets text
    // concatenation reuse its buffer.
    return withRight(c, a, a);
  }

 private:
  // own is the node's copy of the left operand (a when they are one).
  [[gnu::always_inline]] Value withRight(Ctx& c, const Value& a, Value& own) const {
    if (bLiteral_) return combine(c, a, *bLiteral_, own);
    if (bInPlace_) {
      Value scratch;
      return combine(c, a, b_->operand(c, scratch), own);
    }
    const Value b = b_->eval(c);
    return combine(c, a, b, own);
  }
  [[gnu::always_inline]] Value combine(Ctx& c, const Value& a, const Value& b, Value& own) const {
    // Two numbers that numbersCombine accepts take the fast path, which uses the decimals setting;
    // everything else goes to other().
    if (numbersCombine(Op, a, b)) return numberResult(Op, a, b, c.rt.settings().decimals);
    return other(c, a, b, own);
  }
  // Every case but two numbers that combine.
  Value other(Ctx& c, const Value& a, const Value& b, Value& own) const {
    if (Op == BinOp::Add && a.isText() && b.isText()) {
      // The buffer is grown only when a is the node's own copy, never a literal or a variable read
      // in place, and never a memo; own is then moved out as the result.
      if (&a == &own && !own.isMemo()) {
        // Concatenation grows the left operand's own buffer.
        own.mutableText() += b.asText();
        return std::move(own);
      }
      return Value::text(a.asText(), b.asText());
    }
    // Every other mix of types, and any error it raises, is left to applyBinary.
    return applyBinary(c.rt, Op, a, b);
  }
  NodePtr a_, b_;
  // The operands that are literals, and which are read in place.
  const Value* aLiteral_;
  const Value* bLiteral_;
  bool aInPlace_, bInPlace_;
};

class LogicNode final : public Node {
 public:
  LogicNode(bool isAnd, NodePtr a, NodePtr b) : and_(isAnd), a_(std::move(a)), b_(std::move(b)) {}
  Value eval(Ctx& c) const override {
    Value a = a_->eval(c);
    // A non-logical left operand raises with nil as the second argument, since the right one was
    // never evaluated.
    if (!a.isLogical()) return fail(c, a, Value());
    // Short-circuit: for .AND. a .F. left side is the result, for .OR. a .T. one, and b_ is not
    // evaluated.
    if (a.asLogical() != and_) return a;  // .F. .AND. x, .T. .OR. x
    Value b = b_->eval(c);
    if (!b.isLogical()) return fail(c, a, b);
    return b;
  }

 private:
  Value fail(Ctx& c, const Value& a, const Value& b) const {
    return operandError(c.rt, and_ ? ".AND." : ".OR.", and_ ? 1078 : 1079, {a, b});
  }
  bool and_;
  NodePtr a_, b_;
};

class NotNode final : public Node {
 public:
  explicit NotNode(NodePtr a) : a_(std::move(a)) {}
  Value eval(Ctx& c) const override {
    Value a = a_->eval(c);
    if (!a.isLogical()) return operandError(c.rt, ".NOT.", 1077, {a});
    return Value::logical(!a.asLogical());
  }

 private:
  NodePtr a_;
};

class NegateNode final : public Node {
 public:
  NegateNode(NodePtr a, bool negate) : a_(std::move(a)), negate_(negate) {}
  Value eval(Ctx& c) const override {
    Value a = a_->eval(c);
    // Unary plus only checks the type and returns its operand unchanged.
    if (!a.isNumber()) return operandError(c.rt, negate_ ? "-" : "+", 1080, {a});
    if (!negate_) return a;
    // The negated number keeps the operand's width and decimals.
    return Value::number(-a.asNumber(), a.width(), a.decimals());
  }

 private:
  NodePtr a_;
  bool negate_;
};

class IndexNode final : public Node {
 public:
  IndexNode(NodePtr base, NodePtr index) : base_(std::move(base)), index_(std::move(index)) {}
  Value eval(Ctx& c) const override {
    Value base = base_->eval(c);
    Value idx = index_->eval(c);
    Value* slot = element(c, base, idx, 1132);
    // On a failure the handler's substitute, kept in the node, is returned by copy.
    return slot ? *slot : lastSubstitute_;
  }
  bool assignable() const override { return true; }
  void assign(Ctx& c, const Value& v) const override {
    Value base = base_->eval(c);
    Value idx = index_->eval(c);
    // Writes report an out-of-range index with sub-code 1133 where reads use 1132; a substitute
    // given for a failed write is not used.
    if (Value* slot = element(c, base, idx, 1133)) *slot = v;
  }
  Value* reference(Ctx& c) const override {
    Value base = base_->eval(c);
    // A non-array base gives null without raising, and CallNode then evaluates the argument as a
    // plain value, which raises there.
    if (!base.isArray()) return nullptr;
    Value idx = index_->eval(c);
    return element(c, base, idx, 1132);
  }

 private:
  // The element, or null after the handler gave a substitute (kept in
  // lastSubstitute_).
  Value* element(Ctx& c, const Value& base, const Value& idx, int boundSub) const {
    if (!base.isArray() || !idx.isNumber()) {
      lastSubstitute_ = operandError(c.rt, "array access", 1068, {base, idx});
      return nullptr;
    }
    auto& items = base.items();
    double n = idx.asNumber();
    // Indexes run from 1 and are truncated toward zero: with three items, 3.5 reaches the third
    // item, while 0.5 and 4 fall outside and raise the bound error.
    if (n < 1 || n >= static_cast<double>(items.size()) + 1) {
      auto err = makeError(kErrBound, "array access", boundSub);
      err->args = {base, idx};
      err->hasArgs = true;
      err->canSubstitute = true;
      lastSubstitute_ = c.rt.raiseForValue(err);
      return nullptr;
    }
    return &items[static_cast<std::size_t>(n) - 1];
  }
  NodePtr base_, index_;
  mutable Value lastSubstitute_;
};

class CallNode final : public Node {
 public:
  CallNode(std::string name, std::vector<NodePtr> args, std::vector<bool> byRef)
      : name_(std::move(name)), args_(std::move(args)), byRef_(std::move(byRef)) {
    // anyRef_ is true when at least one argument is passed by reference; literals_ holds, per
    // argument, its constant or null.
    for (bool b : byRef_) anyRef_ = anyRef_ || b;
    for (const NodePtr& n : args_) literals_.push_back(n ? n->constant() : nullptr);
  }
  Value eval(Ctx& c) const override {
    // resolve() clears registry_ whenever the name is not found, so a missing function is sought
    // again on every evaluation.
    const NativeCallable* fn = resolve(c.rt);
    if (!fn) {
      ErrorRef err;
      do {
        Value out;
        if (!retryLookup(c.rt, err, kErrNoFunc, name_, 1001, &out)) return out;
        // registry_ is cleared so that resolve() searches again even when the registry's
        // generation has not changed.
        registry_ = nullptr;
        fn = resolve(c.rt);
      } while (!fn);
    }
    // The node's own argument vector, unless a call of this node is running
    // already (a block calling itself); emptied on the way out.
    std::optional<std::vector<Value>> fresh;
    struct Hold {
      std::vector<Value>& v;
      bool& busy;
      bool held;
      ~Hold() {
        // One or two arguments, as a rule: dropped inline.
        while (!v.empty()) v.pop_back();
        if (held) busy = false;
      }
    } hold{busy_ ? fresh.emplace() : values_, busy_, !busy_};
    busy_ = true;
    std::vector<Value>& values = hold.v;
    std::vector<Value*> refs;
    // refs is sized only when some argument is by reference; otherwise Args receives null.
    if (anyRef_) refs.resize(args_.size(), nullptr);
    for (std::size_t i = 0; i < args_.size(); ++i) {
      if (const Value* literal = literals_[i]) {
        values.push_back(*literal);
      } else if (!args_[i]) {
        values.emplace_back();
      } else if (anyRef_ && byRef_[i]) {
        // A by-reference argument passes both the pointer and a copy of the value; with no
        // pointer, a field for example, it is evaluated and passed by value.
        refs[i] = args_[i]->reference(c);
        values.push_back(refs[i] ? *refs[i] : args_[i]->eval(c));
      } else {
        values.push_back(args_[i]->eval(c));
      }
    }
    Args a(c.rt, name_, values, anyRef_ ? &refs : nullptr);
    try {
      // plain_ is called when set, bypassing the general callable; an ArgSubstitute thrown from
      // inside carries the value that becomes the call's result.
      return nativeBoundary(c.rt, name_, [&] { return plain_ ? plain_(c.rt, a) : (*fn)(c.rt, a); });
    } catch (ArgSubstitute& s) {
      return std::move(s.value);
    }
  }

 private:
  // Found again when the registry differs or has registered anything since.
  const NativeCallable* resolve(Runtime& rt) const {
    const FunctionRegistry& fns = rt.functions();
    // The cached function stands while the registry object and its generation are unchanged.
    if (registry_ != &fns || generation_ != fns.generation()) {
      fn_ = fns.find(name_);
      registry_ = fn_ ? &fns : nullptr;
      generation_ = fns.generation();
      // A table entry is called straight through its pointer.
      const NativeFn* p = fn_ ? fn_->target<NativeFn>() : nullptr;
      plain_ = p ? *p : nullptr;
    }
    return fn_;
  }
  std::string name_;
  std::vector<NodePtr> args_;
  std::vector<bool> byRef_;
  std::vector<const Value*> literals_;  // per argument, the literal it is
  bool anyRef_ = false;
  mutable const FunctionRegistry* registry_ = nullptr;
  mutable std::uint64_t generation_ = 0;
  mutable const NativeCallable* fn_ = nullptr;
  mutable NativeFn plain_ = nullptr;
  mutable std::vector<Value> values_;
  mutable bool busy_ = false;
};

class IifNode final : public Node {
 public:
  IifNode(NodePtr cond, NodePtr a, NodePtr b) : cond_(std::move(cond)), a_(std::move(a)), b_(std::move(b)) {}
  Value eval(Ctx& c) const override {
    Value cond = cond_->eval(c);
    if (!cond.isLogical()) return operandError(c.rt, "IIF", 1066, {cond});
    const NodePtr& pick = cond.asLogical() ? a_ : b_;
    // Only the chosen branch is evaluated, and an empty branch gives nil.
    return pick ? pick->eval(c) : Value();
  }

 private:
  NodePtr cond_, a_, b_;
};

class SendNode final : public Node {
 public:
  SendNode(NodePtr object, std::string message, std::vector<NodePtr> args, bool isCall)
      : object_(std::move(object)), message_(std::move(message)), args_(std::move(args)), isCall_(isCall) {}
  Value eval(Ctx& c) const override {
    Value obj = object_->eval(c);
    std::vector<Value> values;
    values.reserve(args_.size());
    for (const NodePtr& n : args_) values.push_back(n ? n->eval(c) : Value());
    return send(c, obj, message_, values);
  }
  // A send written as a method call cannot be assigned to; an access can, by sending the message
  // with a leading underscore.
  bool assignable() const override { return !isCall_; }
  void assign(Ctx& c, const Value& v) const override {
    Value obj = object_->eval(c);
    std::vector<Value> values{v};
    send(c, obj, "_" + message_, values);
  }

 private:
  static Value send(Ctx& c, const Value& obj, const std::string& msg, std::vector<Value>& values) {
    if (!obj.isObject()) {
      // Any message starting with "_" gets sub-code 1005 and any other gets 1004; the substitute
      // becomes the send's result.
      auto err = makeError(kErrNoMethod, msg, msg.starts_with("_") ? 1005 : 1004);
      err->args = {obj};
      err->hasArgs = true;
      err->canSubstitute = true;
      return c.rt.raiseForValue(err);
    }
    return nativeBoundary(c.rt, msg, [&] { return obj.asObject()->send(c.rt, msg, values); });
  }
  NodePtr object_;
  std::string message_;
  std::vector<NodePtr> args_;
  bool isCall_;
};

class AssignNode final : public Node {
 public:
  AssignNode(NodePtr target, NodePtr value, bool compound, BinOp op)
      : target_(std::move(target)), value_(std::move(value)), compound_(compound), op_(op) {}
  Value eval(Ctx& c) const override {
    if (compound_) return compound(c);
    // A plain assignment yields the value assigned.
    Value v = value_->eval(c);
    target_->assign(c, v);
    return v;
  }

 private:
  Value compound(Ctx& c) const {
    // The right side is evaluated before the target is read: with x at 5, x += 2 finds x's slot
    // holding 5, stores 7 there and returns it, with no call to assign().
    Value v = value_->eval(c);
    // A variable holding a number takes the result in place.
    if (Value* slot = target_->variableSlot(c); slot && numbersCombine(op_, *slot, v)) {
      *slot = numberResult(op_, *slot, v, c.rt.settings().decimals);
      return *slot;
    }
    // Fields, elements and non-numeric mixes are read through eval, combined, and written back
    // through assign().
    const Value old = target_->eval(c);
    v = numbersCombine(op_, old, v) ? numberResult(op_, old, v, c.rt.settings().decimals)
                                    : applyBinary(c.rt, op_, old, v);
    target_->assign(c, v);
    return v;
  }
  NodePtr target_, value_;
  bool compound_;
  BinOp op_;
};

class IncDecNode final : public Node {
 public:
  IncDecNode(NodePtr target, bool inc, bool prefix) : target_(std::move(target)), inc_(inc), prefix_(prefix) {}
  Value eval(Ctx& c) const override {
    int d = inc_ ? 1 : -1;
    // A variable holding a number changes in place.
    if (Value* slot = target_->variableSlot(c); slot && slot->isNumber()) {
      // The new number has width 0 and keeps the old decimals; postfix returns the old value, so
      // x++ with x at 5 yields 5 and leaves x at 6.
      Value now = Value::number(slot->asNumber() + d, 0, slot->decimals());
      if (prefix_) return *slot = std::move(now);
      Value old = std::move(*slot);
      *slot = std::move(now);
      return old;
    }
    Value old = target_->eval(c);
    Value now;
    if (old.isNumber())
      now = Value::number(old.asNumber() + d, 0, old.decimals());
    else if (old.isDate())
      now = Value::date(shiftedDay(old.asDate(), d));
    else
      return operandError(c.rt, inc_ ? "++" : "--", inc_ ? 1086 : 1087, {old});
    target_->assign(c, now);
    return prefix_ ? now : old;
  }

 private:
  NodePtr target_;
  bool inc_, prefix_;
};

class MacroNode final : public Node {
 public:
  explicit MacroNode(NodePtr text) : text_(std::move(text)) {}
  Value eval(Ctx& c) const override {
    Value t = text_->eval(c);
    if (!t.isText()) return operandError(c.rt, "&", 1065, {t});
    // The text is compiled and evaluated by the runtime, so its errors are the runtime's, not this
    // node's.
    return c.rt.evalText(t.asText());
  }
  bool assignable() const override { return true; }
  void assign(Ctx& c, const Value& v) const override {
    Value t = text_->eval(c);
    if (!t.isText()) {
      operandError(c.rt, "&", 1065, {t});
      return;
    }
    ExprRef e = c.rt.compile(t.asText());
    // A text that does not compile ends the assignment with the value unused.
    if (!e) return;
    const Node* root = rootOf(*e);
    if (!root->assignable()) {
      operandError(c.rt, ":=", 1065, {t});
      return;
    }
    // The compiled target is assigned with no parameter frame, so it sees only fields and
    // variables.
    Ctx inner{c.rt, nullptr};
    root->assign(inner, v);
  }

 private:
  NodePtr text_;
};

}  // namespace

// Every node that does not override assign() raises 1065 with the assigned value as its argument.
void Node::assign(Ctx& c, const Value& v) const { operandError(c.rt, ":=", 1065, {v}); }

NodePtr makeConst(Value v) { return std::make_unique<ConstNode>(std::move(v)); }
NodePtr makeName(std::string upper) { return std::make_unique<NameNode>(std::move(upper)); }
NodePtr makeAliasField(std::string alias, std::string field) {
  return std::make_unique<AliasFieldNode>(std::move(alias), nullptr, std::move(field));
}
NodePtr makeDynamicAliasField(NodePtr alias, std::string field) {
  return std::make_unique<AliasFieldNode>(std::string(), std::move(alias), std::move(field));
}
NodePtr makeAliasExpr(std::string alias, NodePtr expr) {
  return std::make_unique<AliasExprNode>(std::move(alias), std::move(expr));
}
NodePtr makeLocal(int depth, int slot) { return std::make_unique<LocalNode>(depth, slot); }
NodePtr makeArrayLit(std::vector<NodePtr> items) { return std::make_unique<ArrayLitNode>(std::move(items)); }
// The block's parameter count, body and source are packed once into shared BlockCode, which every
// block made from this node uses.
NodePtr makeBlock(int params, std::vector<NodePtr> body, std::string source) {
  auto code = std::make_shared<BlockCode>();
  code->params = params;
  code->body = std::move(body);
  code->source = std::move(source);
  return std::make_unique<BlockNode>(std::move(code));
}
NodePtr makeList(std::vector<NodePtr> items) { return std::make_unique<ListNode>(std::move(items)); }
// Each operator gets its own template instance so that the operator is fixed at compile time in
// BinaryNode::combine; a BinOp not listed gives null.
NodePtr makeBinary(BinOp op, NodePtr a, NodePtr b) {
  switch (op) {
    case BinOp::Add:
      return std::make_unique<BinaryNode<BinOp::Add>>(std::move(a), std::move(b));
    case BinOp::Sub:
      return std::make_unique<BinaryNode<BinOp::Sub>>(std::move(a), std::move(b));
    case BinOp::Mul:
      return std::make_unique<BinaryNode<BinOp::Mul>>(std::move(a), std::move(b));
    case BinOp::Div:
      return std::make_unique<BinaryNode<BinOp::Div>>(std::move(a), std::move(b));
    case BinOp::Mod:
      return std::make_unique<BinaryNode<BinOp::Mod>>(std::move(a), std::move(b));
    case BinOp::Pow:
      return std::make_unique<BinaryNode<BinOp::Pow>>(std::move(a), std::move(b));
    case BinOp::Eq:
      return std::make_unique<BinaryNode<BinOp::Eq>>(std::move(a), std::move(b));
    case BinOp::ExactEq:
      return std::make_unique<BinaryNode<BinOp::ExactEq>>(std::move(a), std::move(b));
    case BinOp::Ne:
      return std::make_unique<BinaryNode<BinOp::Ne>>(std::move(a), std::move(b));
    case BinOp::Lt:
      return std::make_unique<BinaryNode<BinOp::Lt>>(std::move(a), std::move(b));
    case BinOp::Le:
      return std::make_unique<BinaryNode<BinOp::Le>>(std::move(a), std::move(b));
    case BinOp::Gt:
      return std::make_unique<BinaryNode<BinOp::Gt>>(std::move(a), std::move(b));
    case BinOp::Ge:
      return std::make_unique<BinaryNode<BinOp::Ge>>(std::move(a), std::move(b));
    case BinOp::Contains:
      return std::make_unique<BinaryNode<BinOp::Contains>>(std::move(a), std::move(b));
  }
  return nullptr;
}
NodePtr makeAnd(NodePtr a, NodePtr b) { return std::make_unique<LogicNode>(true, std::move(a), std::move(b)); }
NodePtr makeOr(NodePtr a, NodePtr b) { return std::make_unique<LogicNode>(false, std::move(a), std::move(b)); }
NodePtr makeNot(NodePtr a) { return std::make_unique<NotNode>(std::move(a)); }
// The same node class serves unary minus and unary plus, told apart by the flag.
NodePtr makeNegate(NodePtr a) { return std::make_unique<NegateNode>(std::move(a), true); }
NodePtr makeUnaryPlus(NodePtr a) { return std::make_unique<NegateNode>(std::move(a), false); }
NodePtr makeIndex(NodePtr base, NodePtr index) {
  return std::make_unique<IndexNode>(std::move(base), std::move(index));
}
NodePtr makeCall(std::string upper, std::vector<NodePtr> args, std::vector<bool> byRef) {
  return std::make_unique<CallNode>(std::move(upper), std::move(args), std::move(byRef));
}
NodePtr makeIif(NodePtr cond, NodePtr a, NodePtr b) {
  return std::make_unique<IifNode>(std::move(cond), std::move(a), std::move(b));
}
NodePtr makeSend(NodePtr object, std::string message, std::vector<NodePtr> args, bool isCall) {
  return std::make_unique<SendNode>(std::move(object), std::move(message), std::move(args), isCall);
}
NodePtr makeAssign(NodePtr target, NodePtr value, bool compound, BinOp op) {
  return std::make_unique<AssignNode>(std::move(target), std::move(value), compound, op);
}
NodePtr makeIncDec(NodePtr target, bool increment, bool prefix) {
  return std::make_unique<IncDecNode>(std::move(target), increment, prefix);
}
NodePtr makeMacro(NodePtr textExpr) { return std::make_unique<MacroNode>(std::move(textExpr)); }

}  // namespace xb::detail
