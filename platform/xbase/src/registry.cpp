/*
 * Keeps native functions under upper-cased names, with a set of names marked pure and a generation
 * counter that each registration bumps, and gives natives typed access to their arguments. A name
 * is marked pure only by markPure after it is registered, and any later add() of that name takes
 * the mark away again. Args accessors count arguments from 1; a wrong type raises an argument
 * error whose handler answer is thrown as ArgSubstitute, for callFunction to return.
 */
#include "xb/registry.h"

#include <cmath>

#include "xb/error.h"
#include "xb/runtime.h"

namespace xb {

void FunctionRegistry::add(std::span<const FunctionEntry> table) {
  for (const FunctionEntry& e : table) add(e.name, e.fn);
}

void FunctionRegistry::add(std::string_view name, NativeCallable fn) {
  std::string key = upperName(name);
  pure_.erase(key);
  fns_[key] = std::move(fn);
  ++generation_;
}

void FunctionRegistry::markPure(std::span<const char* const> names) {
  for (const char* n : names) {
    std::string key = upperName(n);
    if (fns_.count(key)) pure_.insert(std::move(key));
  }
}

bool FunctionRegistry::isPure(std::string_view name) const { return pure_.count(upperName(name)) > 0; }

const NativeCallable* FunctionRegistry::find(std::string_view name) const {
  auto it = fns_.find(upperName(name));
  return it == fns_.end() ? nullptr : &it->second;
}

const Value& Args::nil() {
  static const Value kNil;
  return kNil;
}

void Args::argError() {
  auto err = std::make_shared<Error>(kErrArg, upperName(name_));
  err->subCode = 1099;
  err->args = values_;
  err->hasArgs = true;
  err->canSubstitute = true;
  throw ArgSubstitute{rt_.raiseForValue(err)};
}

ArrayRef Args::array(int i) {
  if (!(*this)[i].isArray()) argError();
  return values_[i - 1].asArray();
}

BlockRef Args::block(int i) {
  if (!(*this)[i].isBlock()) argError();
  return values_[i - 1].asBlock();
}

ObjectRef Args::object(int i) {
  if (!(*this)[i].isObject()) argError();
  return values_[i - 1].asObject();
}

Value* Args::ref(int i) {
  if (!refs_ || i < 1 || i > static_cast<int>(refs_->size())) return nullptr;
  return (*refs_)[i - 1];
}

void Args::setRef(int i, Value v) {
  if (Value* r = ref(i)) *r = std::move(v);
}

}  // namespace xb
