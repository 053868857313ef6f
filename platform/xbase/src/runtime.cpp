/*
 * Holds a runtime's variables, call frames and error handling. Privates live on one stack, with
 * privateTop_ mapping each name to its visible entry and each entry keeping the index it shadows,
 * so a Frame can drop everything declared since it opened; publics sit in a map with a separate
 * declaration order. Failed lookups of variables and functions raise a retryable error and loop
 * until the handler substitutes or defaults, or the error breaks out. raise() runs the error block
 * and turns its answer into retry, default or substitute as the error's flags allow.
 */
#include "xb/runtime.h"

#include <cassert>
#include <new>
#include <stdexcept>

#include "xb/areas.h"
#include "xb/error.h"

namespace xb {

KeepArea::KeepArea(Runtime& rt) : KeepArea(rt.workAreas()) {}

// Keeps only the position, found again when the area or the layout differs;
// fieldPut() checks it against the area as it stands.
bool WorkAreas::putCurrentField(Runtime& rt, FieldSlot& slot, std::string_view name, const Value& v) {
  const int area = currentArea();
  if (area <= 0) return false;
  const auto self = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(this));
  const std::uint64_t layout = layoutVersion();
  // The cached position is reused only while the same WorkAreas object, the same layout version
  // and the same current area number hold; slot.generation stores the area number.
  if (slot.owner != self || slot.layout != layout || slot.generation != static_cast<std::uint64_t>(area)) {
    slot = FieldSlot{self, layout, static_cast<std::uint64_t>(area), nullptr, fieldPos(area, name)};
  }
  // Position 0 means the area has no such field; the slot keeps that miss, so the name is looked
  // up again only when owner, layout or area changes.
  if (slot.pos == 0) return false;
  fieldPut(rt, area, slot.pos, v);
  return true;
}

// Folds ASCII letters only; any other byte, such as an accented letter, stays as it is.
std::string upperName(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// --- variables ---------------------------------------------------------------

Value* Runtime::findPrivate(const std::string& upper) {
  auto it = privateTop_.find(upper);
  if (it == privateTop_.end()) return nullptr;
  return &privates_[static_cast<std::size_t>(it->second)].value;
}

Value* Runtime::findVariable(std::string_view name) {
  std::string upper = upperName(name);
  // Privates are searched first, so a visible private hides a public of the same name.
  if (Value* v = findPrivate(upper)) return v;
  auto it = publics_.find(upper);
  return it == publics_.end() ? nullptr : &it->second;
}

Value Runtime::variable(std::string_view name) {
  ErrorRef err;
  for (;;) {
    if (Value* v = findVariable(name)) return *v;
    // The error is built once and reused across retries, so its tries count grows with each raise.
    if (!err) {
      err = std::make_shared<Error>(kErrNoVar, upperName(name));
      err->subCode = 1003;
      err->canRetry = true;
    }
    // A Retry answer falls through and the lookup runs again, so a handler that created the
    // variable lets it be found.
    Outcome o = raise(err);
    if (o.answer == Answer::Substitute) return o.value;
    if (o.answer == Answer::Default) return Value();
  }
}

void Runtime::assign(std::string_view name, Value v) {
  // An unknown name becomes a new private, not a public.
  if (Value* var = findVariable(name))
    *var = std::move(v);
  else
    declarePrivate(name, std::move(v));
}

Value& Runtime::declarePrivate(std::string_view name) { return declarePrivate(name, Value()); }

Value& Runtime::declarePrivate(std::string_view name, Value v) {
  std::string upper = upperName(name);
  // The new entry's index is the position push_back will give it; older keeps the entry it hides,
  // -1 when none, for release and popPrivatesTo to restore.
  long long index = static_cast<long long>(privates_.size());
  long long older = -1;
  auto it = privateTop_.find(upper);
  if (it != privateTop_.end()) {
    older = it->second;
    it->second = index;
  } else {
    privateTop_.emplace(upper, index);
  }
  privates_.push_back(Private{std::move(upper), std::move(v), older, true});
  ++varVersion_;
  // The reference is into privates_, so it holds only until the vector next grows.
  return privates_.back().value;
}

Value& Runtime::declarePublic(std::string_view name) {
  // A new public starts as logical false; an existing one keeps its value and its place in
  // publicOrder_.
  auto [it, inserted] = publics_.try_emplace(upperName(name), Value::logical(false));
  if (inserted) {
    publicOrder_.push_back(it->first);
    ++varVersion_;
  }
  return it->second;
}

Value& Runtime::declarePublic(std::string_view name, Value v) {
  Value& slot = declarePublic(name);
  slot = std::move(v);
  return slot;
}

bool Runtime::release(std::string_view name) {
  std::string upper = upperName(name);
  auto it = privateTop_.find(upper);
  if (it != privateTop_.end()) {
    // Only the visible entry is released: it is marked dead and cleared but stays on the stack, so
    // later entries keep their indexes, and the entry it shadowed becomes visible again.
    Private& p = privates_[static_cast<std::size_t>(it->second)];
    p.live = false;
    p.value = Value();
    if (p.shadowed >= 0)
      it->second = p.shadowed;
    else
      privateTop_.erase(it);
    ++varVersion_;
    return true;
  }
  // A public is released only when no private of that name is visible.
  if (publics_.erase(upper)) {
    std::erase(publicOrder_, upper);
    ++varVersion_;
    return true;
  }
  return false;
}

void Runtime::forEachVisible(const std::function<void(const VisibleVariable&)>& fn) {
  for (std::size_t i = 0; i < privates_.size(); ++i) {
    Private& p = privates_[i];
    auto it = privateTop_.find(p.name);
    // Only a live entry that privateTop_ points at is reported, so shadowed entries are skipped;
    // privates come in declaration order, then publics.
    if (p.live && it != privateTop_.end() && it->second == static_cast<long long>(i))
      fn(VisibleVariable{p.name, p.value, false});
  }
  for (const std::string& name : publicOrder_) {
    if (privateTop_.count(name)) continue;
    fn(VisibleVariable{name, publics_.at(name), true});
  }
}

void Runtime::popPrivatesTo(std::size_t mark) {
  while (privates_.size() > mark) {
    Private& p = privates_.back();
    // A released entry already gave its name back, so only live entries restore privateTop_.
    // Example: X declared at 0, again at 1 shadowing 0; popping to mark 1 points X back at 0.
    if (p.live) {
      auto it = privateTop_.find(p.name);
      assert(it != privateTop_.end());
      if (p.shadowed >= 0)
        it->second = p.shadowed;
      else
        privateTop_.erase(it);
    }
    privates_.pop_back();
    ++varVersion_;
  }
}

// --- frames ------------------------------------------------------------------

Frame::Frame(Runtime& rt, std::string name, std::vector<Value> params) : rt_(rt) {
  // The mark is the privates count at opening, for the destructor to pop back to.
  rt.frames_.push_back(FrameInfo{upperName(name), 0, std::move(params), rt.privates_.size()});
  depth_ = rt.frames_.size() - 1;
}

Frame::~Frame() {
  // Frames must close in reverse order of opening; each close pops the privates declared since it
  // opened, then drops the frame.
  assert(rt_.frames_.size() == depth_ + 1 && "frames close in the order they opened");
  rt_.popPrivatesTo(rt_.frames_[depth_].privateMark);
  rt_.frames_.resize(depth_);
}

void Frame::setLine(int line) { rt_.frames_[depth_].line = line; }

// --- functions ---------------------------------------------------------------

Value Runtime::callFunction(std::string_view name, std::vector<Value>& args, std::vector<Value*>* refs) {
  std::string upper = upperName(name);
  ErrorRef err;
  const NativeCallable* fn;
  while (!(fn = functions_.find(upper))) {
    if (!err) {
      err = std::make_shared<Error>(kErrNoFunc, upper);
      err->subCode = 1001;
      err->canRetry = true;
    }
    Outcome o = raise(err);
    if (o.answer == Answer::Substitute) return o.value;
    if (o.answer == Answer::Default) return Value();
  }
  // refs may be null; Args::ref then gives null for every index.
  Args a(*this, upper, args, refs);
  try {
    return nativeBoundary(*this, upper, [&] { return (*fn)(*this, a); });
  } catch (ArgSubstitute& s) {
    return std::move(s.value);
  }
}

Value Runtime::evalBlock(const Value& block, std::vector<Value> args) {
  // Evaluating a non-block raises a no-method error for EVAL, with the value as its argument; the
  // handler's answer stands in for the result.
  if (!block.isBlock()) {
    auto err = std::make_shared<Error>(kErrNoMethod, "EVAL");
    err->subCode = 1004;
    err->args = {block};
    err->hasArgs = true;
    err->canSubstitute = true;
    return raiseForValue(err);
  }
  return nativeBoundary(*this, "EVAL", [&] { return block.asBlock()->call(*this, args); });
}

void Runtime::enterNested(std::string_view what) {
  // Past kMaxNesting the limit error is thrown straight out as a break, without the handler.
  if (nesting >= kMaxNesting) {
    auto err = std::make_shared<Error>(kErrLimit, std::string(what));
    err->subCode = 1300;
    throw BreakException{Value::object(err)};
  }
  ++nesting;
}

// --- errors ------------------------------------------------------------------

Value Runtime::setErrorBlock(Value block) {
  Value old = std::move(errorBlock_);
  errorBlock_ = std::move(block);
  return old;
}

Runtime::Outcome Runtime::raise(const ErrorRef& err) {
  // tries counts every raise of this error, quiet ones included.
  ++err->tries;
  // While quietDepth is positive the handler is not asked; the error is thrown as QuietError.
  if (quietDepth > 0) {
    detail::QuietError q;
    q.value = Value::object(err);
    q.error = err;
    throw q;
  }
  // An error inside the handler itself, many levels deep, must not recurse forever.
  if (!errorBlock_.isBlock() || handlerDepth_ >= 8) throw BreakException{Value::object(err)};
  Value answer;
  {
    // Depth counts nested handler runs and drops on scope exit even when the block throws, so the
    // limit of 8 counts only runs in progress.
    struct Depth {
      int& d;
      explicit Depth(int& x) : d(x) { ++d; }
      ~Depth() { --d; }
    } depth(handlerDepth_);
    // The handler runs on a copy, so the block may call setErrorBlock during its run without
    // freeing itself.
    Value block = errorBlock_;  // the block may replace itself
    answer = evalBlock(block, {Value::object(err)});
  }
  // True retries and false defaults only when the error allows it; otherwise the answer, logical
  // or not, becomes a substitute if canSubstitute is set and breaks out if not. Example: .F. with
  // canDefault unset but canSubstitute set yields Substitute with .F.
  if (answer.isLogical()) {
    if (answer.asLogical() && err->canRetry) return {Answer::Retry, Value()};
    if (!answer.asLogical() && err->canDefault) return {Answer::Default, Value()};
    if (!err->canSubstitute) throw BreakException{Value::object(err)};
  } else if (!err->canSubstitute) {
    throw BreakException{Value::object(err)};
  }
  return {Answer::Substitute, std::move(answer)};
}

// Out-of-memory becomes a catastrophic memory error, another std::exception carries its what()
// text, anything else a fixed text; each gets sub code 9000.
ErrorRef foreignError(std::exception_ptr e, std::string_view operation) {
  ErrorRef err;
  try {
    std::rethrow_exception(e);
  } catch (const std::bad_alloc&) {
    err = std::make_shared<Error>(kErrMem, std::string(operation));
    err->severity = kSevCatastrophic;
  } catch (const std::exception& ex) {
    err = std::make_shared<Error>(0, std::string(operation), ex.what());
  } catch (...) {
    err = std::make_shared<Error>(0, std::string(operation), "unknown failure");
  }
  if (err->description.empty()) err->description = std::string(genCodeDescription(err->genCode));
  err->subCode = 9000;
  return err;
}

Value Runtime::raiseForeign(std::string_view operation) {
  ErrorRef err = foreignError(std::current_exception(), operation);
  err->canSubstitute = true;
  return raiseForValue(err);
}

// A Retry has nothing to redo here, so the handler is asked again until it substitutes or
// defaults; a break ends the loop by exception.
Value Runtime::raiseForValue(const ErrorRef& err) {
  for (;;) {
    Outcome o = raise(err);
    if (o.answer == Answer::Substitute) return o.value;
    if (o.answer == Answer::Default) return Value();
    // A retry of a value-only error: ask again (the handler sees tries).
  }
}

}  // namespace xb
