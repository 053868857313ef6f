// Native functions, registered as data.
//
// Each library file ends with its table and a registration function:
//
//   static Value fnSubStr(Runtime& rt, Args& a) {
//       const std::string& s = a.text(1);
//       ...
//   }
//   const FunctionEntry kTextFunctions[] = {
//       {"SUBSTR", fnSubStr},
//       {"LEFT", fnLeft},
//   };
//   void registerTextFunctions(FunctionRegistry& r) { r.add(kTextFunctions); }
//
// Names are case-insensitive (stored upper-cased). Expressions reach only
// registered functions; expressions read from files (index keys and FOR
// conditions) reach only those marked pure: no side effects, nothing that
// evaluates a text or a block of the caller's choosing. A native that needs privates, or that should appear
// in the error report's call list, opens a Frame (runtime.h).
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "xb/value.h"

namespace xb {

class Args;
using NativeFn = Value (*)(Runtime& rt, Args& args);

struct FunctionEntry {
  const char* name;
  NativeFn fn;
};

// A registered function: a plain pointer for table entries, or any callable
// (the GUI and application layers bind member functions and lambdas).
using NativeCallable = std::function<Value(Runtime&, Args&)>;

class FunctionRegistry {
 public:
  void add(std::span<const FunctionEntry> table);
  // Replaces a same name, which then loses its pure mark.
  void add(std::string_view name, NativeCallable fn);
  // Null when the name is unknown.
  const NativeCallable* find(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  // Marks the registered names among these as pure (see above).
  void markPure(std::span<const char* const> names);
  bool isPure(std::string_view name) const;
  // Moves whenever a function is registered (again): what was found before
  // is known current while it stays the same.
  std::uint64_t generation() const { return generation_; }

 private:
  std::uint64_t generation_ = 0;
  std::unordered_map<std::string, NativeCallable> fns_;  // upper-cased keys
  std::unordered_set<std::string> pure_;
};

// The arguments of one call, numbered from 1 as xBase numbers them.
// Omitted arguments (f(a,,c)) and missing trailing ones read as NIL.
// The typed readers raise the standard argument error (general code 1,
// operation = the function's name, the arguments attached, can-substitute):
// when the handler substitutes a value it becomes the function's result,
// which the reader delivers by throwing ArgSubstitute; the registry's caller
// catches it. So a native is only its own logic:
//
//   double n = a.number(1);                 // raises when not a number
//   int dec = a.optInt(2, 0);               // NIL/missing -> 0, else number
class Args {
 public:
  Args(Runtime& rt, std::string_view fnName, std::vector<Value>& values, std::vector<Value*>* refs = nullptr)
      : rt_(rt), name_(fnName), values_(values), refs_(refs) {}

  int count() const { return static_cast<int>(values_.size()); }  // PCount()
  std::string_view name() const { return name_; }

  // Raw access: NIL for i beyond count().
  const Value& operator[](int i) const {
    return i >= 1 && i <= count() ? values_[static_cast<std::size_t>(i - 1)] : nil();
  }
  bool has(int i) const { return i >= 1 && i <= count() && !values_[static_cast<std::size_t>(i - 1)].isNil(); }
  Type type(int i) const { return (*this)[i].type(); }

  // The readers every native uses, inline; the error path is not.
  const std::string& text(int i) {
    if (!(*this)[i].isText()) argError();
    return values_[static_cast<std::size_t>(i - 1)].asText();
  }
  double number(int i) {
    if (!(*this)[i].isNumber()) argError();
    return values_[static_cast<std::size_t>(i - 1)].asNumber();
  }
  long long integer(int i) {  // number truncated toward zero
    const double n = number(i);
    if (!std::isfinite(n)) argError();
    return static_cast<long long>(std::trunc(n));
  }
  std::int32_t date(int i) {
    if (!(*this)[i].isDate()) argError();
    return values_[static_cast<std::size_t>(i - 1)].asDate();
  }
  bool logical(int i) {
    if (!(*this)[i].isLogical()) argError();
    return values_[static_cast<std::size_t>(i - 1)].asLogical();
  }
  ArrayRef array(int i);
  BlockRef block(int i);
  ObjectRef object(int i);

  std::string optText(int i, std::string dflt) { return has(i) ? text(i) : dflt; }
  double optNumber(int i, double dflt) { return has(i) ? number(i) : dflt; }
  long long optInt(int i, long long dflt) { return has(i) ? integer(i) : dflt; }
  bool optLogical(int i, bool dflt) { return has(i) ? logical(i) : dflt; }

  // Argument i passed with @: the caller's variable, else null.
  Value* ref(int i);
  // Writes v back to argument i when it was passed by reference; no-op otherwise.
  void setRef(int i, Value v);

  // Raises the argument error now (e.g. a value out of range).
  [[noreturn]] void argError();

  std::vector<Value>& values() { return values_; }

 private:
  static const Value& nil();
  Runtime& rt_;
  std::string_view name_;
  std::vector<Value>& values_;
  std::vector<Value*>* refs_;
};

// Thrown by Args when the handler substituted a result for an argument error.
struct ArgSubstitute {
  Value value;
};

}  // namespace xb
