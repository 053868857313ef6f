// Array functions, and the type and evaluation helpers ValType, Empty, Eval.
#include <algorithm>
#include <map>
#include <vector>

#include "lib_internal.h"
#include "xb/lib.h"
#include "xb/ops.h"
#include "xb/registry.h"
#include "xb/runtime.h"

namespace xb {
namespace {

// Upper bound of one Array() dimension: a typo must not exhaust memory.
constexpr long long kMaxElements = 16 * 1024 * 1024;

Value makeArray(Args& a, int dim) {
  long long n = a.integer(dim);
  if (n < 0 || n > kMaxElements) a.argError();
  Value arr = Value::newArray(static_cast<std::size_t>(n));
  if (dim < a.count() && a.has(dim + 1)) {
    for (Value& item : arr.items()) item = makeArray(a, dim + 1);
  }
  return arr;
}

Value fnArray(Runtime&, Args& a) { return makeArray(a, 1); }

Value fnAAdd(Runtime&, Args& a) {
  ArrayRef arr = a.array(1);
  arr->items.push_back(a[2]);
  return a[2];
}

Value fnASize(Runtime&, Args& a) {
  ArrayRef arr = a.array(1);
  long long n = a.integer(2);
  if (n > kMaxElements) a.argError();
  arr->items.resize(static_cast<std::size_t>(std::max(0LL, n)));
  return a[1];
}

// The element range [from, to) of an optional start and count (1-based).
void range(Args& a, const std::vector<Value>& items, int startArg, std::size_t& from, std::size_t& to) {
  long long start = a.optInt(startArg, 1);
  if (start < 1) start = 1;
  from = std::min(items.size(), static_cast<std::size_t>(start - 1));
  to = items.size();
  if (a.has(startArg + 1)) {
    long long count = a.integer(startArg + 1);
    to = count <= 0 ? from : std::min(items.size(), from + static_cast<std::size_t>(count));
  }
}

Value fnAFill(Runtime&, Args& a) {
  ArrayRef arr = a.array(1);
  std::size_t from, to;
  range(a, arr->items, 3, from, to);
  for (std::size_t i = from; i < to; ++i) arr->items[i] = a[2];
  return a[1];
}

// A block is called with the element and its position and matches when it
// answers .T.; any other value is compared with "=".
Value fnAScan(Runtime& rt, Args& a) {
  ArrayRef arr = a.array(1);
  Value target = a[2];
  std::size_t from, to;
  range(a, arr->items, 3, from, to);
  for (std::size_t i = from; i < to && i < arr->items.size(); ++i) {
    Value item = arr->items[i];
    bool hit;
    if (target.isBlock()) {
      Value r = rt.evalBlock(target, {item, Value::integer(static_cast<long long>(i) + 1)});
      hit = r.isLogical() && r.asLogical();
    } else {
      hit = valuesEqual(rt, item, target);
    }
    if (hit) return Value::integer(static_cast<long long>(i) + 1);
  }
  return Value::integer(0);
}

int typeRank(Type t) { return static_cast<int>(t); }

// Default order: by type, then numbers, dates and logicals by value, texts
// byte by byte (a prefix sorts first).
bool defaultLess(const Value& x, const Value& y) {
  if (x.type() != y.type()) return typeRank(x.type()) < typeRank(y.type());
  switch (x.type()) {
    case Type::Number:
      return x.asNumber() < y.asNumber();
    case Type::Date:
      return x.asDate() < y.asDate();
    case Type::Logical:
      return !x.asLogical() && y.asLogical();
    case Type::Text: {
      const std::string& s = x.asText();
      const std::string& t = y.asText();
      return std::lexicographical_compare(s.begin(), s.end(), t.begin(), t.end(), [](char c, char d) {
        return static_cast<unsigned char>(c) < static_cast<unsigned char>(d);
      });
    }
    default:
      return false;
  }
}

// Merge sort that stays in bounds whatever the order block answers (a block
// need not be a strict weak order, and may even answer differently twice).
template <class Less>
void mergeSort(std::vector<Value>& v, Less less) {
  std::vector<Value> tmp(v.size());
  for (std::size_t width = 1; width < v.size(); width *= 2) {
    for (std::size_t lo = 0; lo < v.size(); lo += 2 * width) {
      std::size_t mid = std::min(lo + width, v.size());
      std::size_t hi = std::min(lo + 2 * width, v.size());
      std::size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) tmp[k++] = less(v[j], v[i]) ? v[j++] : v[i++];
      while (i < mid) tmp[k++] = v[i++];
      while (j < hi) tmp[k++] = v[j++];
    }
    v.swap(tmp);
  }
}

Value fnASort(Runtime& rt, Args& a) {
  ArrayRef arr = a.array(1);
  std::size_t from, to;
  range(a, arr->items, 2, from, to);
  std::vector<Value> part(arr->items.begin() + static_cast<long>(from), arr->items.begin() + static_cast<long>(to));
  if (a.has(4)) {
    Value block = a[4];
    if (!block.isBlock()) a.argError();
    mergeSort(part, [&](const Value& x, const Value& y) {
      Value r = rt.evalBlock(block, {x, y});
      return r.isLogical() && r.asLogical();
    });
  } else {
    mergeSort(part, defaultLess);
  }
  // The block may have resized the array meanwhile: write back what fits.
  for (std::size_t i = 0; i < part.size() && from + i < arr->items.size(); ++i) arr->items[from + i] = part[i];
  return a[1];
}

Value fnADel(Runtime&, Args& a) {
  ArrayRef arr = a.array(1);
  long long pos = a.integer(2);
  auto& items = arr->items;
  if (pos >= 1 && static_cast<std::size_t>(pos) <= items.size()) {
    items.erase(items.begin() + (pos - 1));
    items.emplace_back();
  }
  return a[1];
}

Value fnAIns(Runtime&, Args& a) {
  ArrayRef arr = a.array(1);
  long long pos = a.integer(2);
  auto& items = arr->items;
  if (pos >= 1 && static_cast<std::size_t>(pos) <= items.size()) {
    items.pop_back();
    items.insert(items.begin() + (pos - 1), Value());
  }
  return a[1];
}

Value fnACopy(Runtime&, Args& a) {
  ArrayRef src = a.array(1);
  ArrayRef dst = a.array(2);
  std::size_t from, to;
  range(a, src->items, 3, from, to);
  long long at = a.optInt(5, 1);
  if (at < 1) at = 1;
  std::vector<Value> part(src->items.begin() + static_cast<long>(from), src->items.begin() + static_cast<long>(to));
  for (std::size_t i = 0; i < part.size(); ++i) {
    std::size_t d = static_cast<std::size_t>(at - 1) + i;
    if (d >= dst->items.size()) break;
    dst->items[d] = part[i];
  }
  return a[2];
}

Value cloneArray(const Value& v, std::map<const Array*, Value>& done) {
  if (!v.isArray()) return v;
  ArrayRef src = v.asArray();
  auto it = done.find(src.get());
  if (it != done.end()) return it->second;
  Value copy = Value::newArray(src->items.size());
  done.emplace(src.get(), copy);
  for (std::size_t i = 0; i < src->items.size(); ++i) copy.items()[i] = cloneArray(src->items[i], done);
  return copy;
}

// Nested arrays are copied too; an array that holds itself stays a cycle.
Value fnAClone(Runtime&, Args& a) {
  a.array(1);
  std::map<const Array*, Value> done;
  return cloneArray(a[1], done);
}

// AEval(aArray, bBlock, [nStart], [nCount]) -> aArray: the block gets each
// element and its position. The block may resize the array; the walk stops
// at its current end.
Value fnAEval(Runtime& rt, Args& a) {
  ArrayRef arr = a.array(1);
  if (!a[2].isBlock()) a.argError();
  Value block = a[2];
  std::size_t from, to;
  range(a, arr->items, 3, from, to);
  for (std::size_t i = from; i < to && i < arr->items.size(); ++i)
    rt.evalBlock(block, {arr->items[i], Value::integer(static_cast<long long>(i) + 1)});
  return a[1];
}

// ATail(aArray): the last element; NIL for an empty array or no array.
Value fnATail(Runtime&, Args& a) {
  const Value& v = a[1];
  if (!v.isArray() || v.items().empty()) return {};
  return v.items().back();
}

Value fnValType(Runtime&, Args& a) { return Value::text(std::string(1, a[1].letter())); }

Value fnEmpty(Runtime&, Args& a) {
  const Value& v = a[1];
  switch (v.type()) {
    case Type::Nil:
      return Value::logical(true);
    case Type::Text:
      return Value::logical(v.asText().find_first_not_of(" \t\r\n") == std::string::npos);
    case Type::Number:
      return Value::logical(v.asNumber() == 0);
    case Type::Date:
      return Value::logical(v.asDate() == 0);
    case Type::Logical:
      return Value::logical(!v.asLogical());
    case Type::Array:
      return Value::logical(v.items().empty());
    default:
      return Value::logical(false);
  }
}

Value fnEval(Runtime& rt, Args& a) {
  if (!a[1].isBlock()) a.argError();
  std::vector<Value> args(a.values().begin() + 1, a.values().end());
  return rt.evalBlock(a[1], std::move(args));
}

// MemVarBlock(cName): a block that reads the variable, or assigns it when
// called with a value; NIL when no such variable is visible.
Value fnMemVarBlock(Runtime& rt, Args& a) {
  std::string name = upperName(lib::ltrim(lib::rtrim(a.text(1))));
  if (!rt.isVariable(name)) return {};
  return Value::block(makeNativeBlock([name](Runtime& r, std::vector<Value>& args) -> Value {
    if (!args.empty() && !args[0].isNil()) {
      r.assign(name, args[0]);
      return args[0];
    }
    return r.variable(name);
  }));
}

const FunctionEntry kArrayFunctions[] = {
    {"ARRAY", fnArray}, {"AADD", fnAAdd},     {"ASIZE", fnASize},     {"AFILL", fnAFill},
    {"ASCAN", fnAScan}, {"ASORT", fnASort},   {"ADEL", fnADel},       {"AINS", fnAIns},
    {"ACOPY", fnACopy}, {"ACLONE", fnAClone}, {"VALTYPE", fnValType}, {"EMPTY", fnEmpty},
    {"EVAL", fnEval},   {"AEVAL", fnAEval},   {"ATAIL", fnATail},     {"MEMVARBLOCK", fnMemVarBlock},
};

}  // namespace

const char* const kPureArray[] = {"ATAIL"};

void registerArrayFunctions(FunctionRegistry& r) {
  r.add(kArrayFunctions);
  r.markPure(kPureArray);
}

}  // namespace xb
