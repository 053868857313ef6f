// The runtime's one value type.
//
//   tag       letter  holds
//   --------  ------  -----------------------------------------------------------
//   Nil       U       nothing
//   Text      C       std::string of bytes (Windows-1252 or code page 850; Len,
//                     SubStr and Chr count bytes).
//             M       a text read from a memo field: a Text in every respect
//                     but its letter (ValType, Type); copies keep it, any
//                     text built from it (concatenation, SubStr ...) is C.
//   Number    N       double, plus a display width and a count of decimals (below)
//   Date      D       Julian day number; 0 is the empty date
//   Logical   L       bool
//   Array     A       shared_ptr<Array>: 1-based for xBase code, shared by
//                     reference (copying the Value copies the reference), nested,
//                     may hold NIL
//   Block     B       shared_ptr<Block>: a code block compiled by the evaluator or
//                     a native callback
//   Object    O       shared_ptr<Object>: members and methods reached with ":"
//
// Numbers. A number carries what Str() with one argument needs:
//   width()    0  for a computed number: Str() uses at least 10 positions for
//                 the integer part (more when the number needs them), then "."
//                 and the decimals when decimals() > 0.
//              >0 for a number with a width of its own (a numeric field keeps
//                 its field length, Val() and a few date functions set theirs):
//                 Str() pads to exactly that many positions.
//   decimals() digits after the point shown by Str().
// How arithmetic carries them (the classic rules):
//   literal        width 0, decimals as written (1.50 has 2, 7 has 0)
//   a + b, a - b   width 0, decimals max(da, db)
//   a * b          width 0, decimals da + db
//   a / b          width 0, decimals SET DECIMALS (2 at start-up): 4 / 2
//                  shows as "      2.00"
//   a % b          width 0, decimals SET DECIMALS (Mod() too)
//   a ** b, a ^ b  width 0, decimals SET DECIMALS
//   unary -        keeps width and decimals (Abs() too; Int() keeps the width)
//   Val(c)         width Len(c) (at least 3), decimals as written in c
// A field value keeps its field width and decimals until it takes part in
// arithmetic.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xb {

class Runtime;
class Value;
class Object;
class Block;

enum class Type : std::uint8_t { Nil, Text, Number, Date, Logical, Array, Block, Object };

// The type letter of Type() and ValType(): U C N D L A B O.
char typeLetter(Type t);

struct Array {
  std::vector<Value> items;  // items[0] is element 1
};
using ArrayRef = std::shared_ptr<Array>;
using BlockRef = std::shared_ptr<Block>;
using ObjectRef = std::shared_ptr<Object>;

class Value {
 public:
  Value() noexcept : num_(0) {}  // NIL
  // A value holds its text or its reference only while its tag says so (a
  // union): copies, moves and ends of numbers, dates and logicals touch no
  // string or reference, as the evaluator makes and drops them all the time.
  // Assignments read all of the source before letting go of what this
  // value held, so a value may take one that lives inside its own array.
  Value(const Value& o) : tag_(o.tag_), memo_(o.memo_), width_(o.width_), decimals_(o.decimals_) {
    if (holdsParts())
      copyParts(o);
    else
      copyBits(o);
  }
  Value(Value&& o) noexcept : tag_(o.tag_), memo_(o.memo_), width_(o.width_), decimals_(o.decimals_) {
    if (o.holdsParts())
      moveParts(o);
    else
      copyBits(o);
  }
  Value& operator=(const Value& o) { return assignFrom(o); }
  Value& operator=(Value&& o) noexcept { return assignFrom(std::move(o)); }
  ~Value() {
    if (holdsParts()) dropParts();
  }

  // The evaluator makes these all the time: inline.
  static Value text(std::string s) {
    Value v;
    ::new (static_cast<void*>(&v.str_)) std::string(std::move(s));
    v.tag_ = Type::Text;
    return v;
  }
  // a + b, made in place.
  static Value text(std::string_view a, std::string_view b) {
    Value v;
    ::new (static_cast<void*>(&v.str_)) std::string();
    v.tag_ = Type::Text;
    v.str_.reserve(a.size() + b.size());
    v.str_.append(a).append(b);
    return v;
  }
  static Value memo(std::string s);  // a memo field's text (letter M)
  static Value number(double n, int width = 0, int decimals = 0) {
    Value v;
    v.tag_ = Type::Number;
    v.num_ = n;
    v.width_ = static_cast<std::int16_t>(width);
    v.decimals_ = static_cast<std::int16_t>(decimals);
    return v;
  }
  static Value integer(long long n) { return number(static_cast<double>(n)); }
  static Value date(std::int32_t julian) {  // 0 = empty date
    Value v;
    v.tag_ = Type::Date;
    v.julian_ = julian;
    return v;
  }
  static Value emptyDate() { return date(0); }
  static Value logical(bool b) {
    Value v;
    v.tag_ = Type::Logical;
    v.logical_ = b;
    return v;
  }
  static Value array(ArrayRef a);
  static Value newArray(std::size_t n = 0);  // n NILs
  static Value array(std::vector<Value> items);
  static Value block(BlockRef b);
  static Value object(ObjectRef o);

  Type type() const { return tag_; }
  char letter() const { return memo_ ? 'M' : typeLetter(tag_); }
  bool isMemo() const { return memo_; }
  bool isNil() const { return tag_ == Type::Nil; }
  bool isText() const { return tag_ == Type::Text; }
  bool isNumber() const { return tag_ == Type::Number; }
  bool isDate() const { return tag_ == Type::Date; }
  bool isLogical() const { return tag_ == Type::Logical; }
  bool isArray() const { return tag_ == Type::Array; }
  bool isBlock() const { return tag_ == Type::Block; }
  bool isObject() const { return tag_ == Type::Object; }

  // Accessors assert the tag; check it first (Args in registry.h raises the
  // argument error for natives).
  const std::string& asText() const {
    assert(tag_ == Type::Text);
    return str_;
  }
  std::string& mutableText() {
    assert(tag_ == Type::Text);
    return str_;
  }
  double asNumber() const {
    assert(tag_ == Type::Number);
    return num_;
  }
  int width() const { return width_; }
  int decimals() const { return decimals_; }
  std::int32_t asDate() const {
    assert(tag_ == Type::Date);
    return julian_;
  }
  bool asLogical() const {
    assert(tag_ == Type::Logical);
    return logical_;
  }
  ArrayRef asArray() const;
  // The elements, without copying the reference (the array must be alive).
  std::vector<Value>& items() const;
  BlockRef asBlock() const;
  ObjectRef asObject() const;

  // The number with a new width/decimals (the value unchanged otherwise).
  Value withFormat(int width, int decimals) const;

  // Identity for arrays, blocks and objects; equal content otherwise
  // (texts byte for byte, no EXACT rule). For the evaluator's == see eval.
  bool same(const Value& other) const;

 private:
  bool holdsParts() const { return tag_ == Type::Text || tag_ >= Type::Array; }
  [[gnu::noinline]] void dropParts() noexcept {
    if (tag_ == Type::Text)
      str_.~basic_string();
    else
      ref_.~shared_ptr();
  }
  // Copies o's text or reference; this holds no parts before and has o's
  // tag already. Out of line, as are moveParts() and dropParts(): copies
  // and moves of the other values stay small enough to be inline.
  [[gnu::noinline]] void copyParts(const Value& o) {
    if (tag_ == Type::Text)
      ::new (static_cast<void*>(&str_)) std::string(o.str_);
    else
      ::new (static_cast<void*>(&ref_)) std::shared_ptr<void>(o.ref_);
  }
  // Takes o's text or reference, o keeping its tag with an empty text or a
  // null reference; this holds no parts before and has o's tag already.
  [[gnu::noinline]] void moveParts(Value& o) noexcept {
    if (tag_ == Type::Text)
      ::new (static_cast<void*>(&str_)) std::string(std::move(o.str_));
    else
      ::new (static_cast<void*>(&ref_)) std::shared_ptr<void>(std::move(o.ref_));
  }
  void copyHeader(const Value& o) noexcept {
    tag_ = o.tag_;
    memo_ = o.memo_;
    width_ = o.width_;
    decimals_ = o.decimals_;
  }
  // The 8 bytes of a number, date or logical, whichever is held.
  void copyBits(const Value& o) noexcept { std::memcpy(static_cast<void*>(&num_), &o.num_, sizeof num_); }
  // Starts holding a reference (Array, Block, Object).
  void setRef(Type tag, std::shared_ptr<void> r) {
    if (holdsParts()) dropParts();
    ::new (static_cast<void*>(&ref_)) std::shared_ptr<void>(std::move(r));
    tag_ = tag;
  }

  // Copy or move assignment (V is const Value& or Value).
  template <class V>
  Value& assignFrom(V&& o) {
    if (!holdsParts()) {
      // Nothing held to let go of, so o cannot live inside this value. The
      // tag changes last: a failed text copy leaves no half-made text.
      if (o.tag_ == Type::Text)
        ::new (static_cast<void*>(&str_)) std::string(std::forward<V>(o).str_);
      else if (o.tag_ >= Type::Array)
        ::new (static_cast<void*>(&ref_)) std::shared_ptr<void>(std::forward<V>(o).ref_);
      else
        copyBits(o);
      copyHeader(o);
      return *this;
    }
    return assignParts(std::forward<V>(o));
  }
  // Assignment where either side holds a text or a reference.
  template <class V>
  [[gnu::noinline]] Value& assignParts(V&& o) {
    if (this == &o) return *this;
    if (tag_ == Type::Text && o.tag_ == Type::Text) {
      // The text's own buffer is used again.
      str_ = std::forward<V>(o).str_;
      copyHeader(o);
      return *this;
    }
    Value taken(std::forward<V>(o));  // o may be gone once this lets go
    if (holdsParts()) dropParts();
    copyHeader(taken);
    if (taken.holdsParts())
      moveParts(taken);
    else
      copyBits(taken);
    return *this;
  }

  Type tag_ = Type::Nil;
  bool memo_ = false;  // Text only
  std::int16_t width_ = 0;
  std::int16_t decimals_ = 0;
  union {
    double num_;
    std::int32_t julian_;
    bool logical_;
    std::string str_;            // Text
    std::shared_ptr<void> ref_;  // Array, Block or Object by tag
  };
};

// Builds an empty array literal's Value from C++: arrayOf({Value::text("a"), ...}).
inline Value arrayOf(std::vector<Value> items) { return Value::array(std::move(items)); }

// Dates: Julian day numbers of the proleptic Gregorian calendar.
std::int32_t julianFromYmd(int year, int month, int day);  // 0 when invalid
void ymdFromJulian(std::int32_t julian, int& year, int& month, int& day);
// "yyyymmdd", eight blanks for the empty date (DToS).
std::string dateToDtos(std::int32_t julian);
// 0 for "        " or an invalid date (SToD).
std::int32_t dateFromDtos(std::string_view s);

// Str(n) with one argument: the width rules above, rounded half away from zero.
std::string numberToStr(const Value& n);
// Str(n, width, decimals): right-aligned in width positions; asterisks when
// the number does not fit. A width below 1 takes Str(n)'s default width.
std::string numberToStr(double n, int width, int decimals);

// A code block: parameters by position, evaluated in the caller's dynamic scope.
class Block {
 public:
  virtual ~Block() = default;
  virtual Value call(Runtime& rt, std::vector<Value>& args) = 0;
  // The source text ("{|a| a + 1}"), empty for native callbacks.
  virtual std::string source() const { return {}; }
};

// Wraps a C++ callable as a block (callbacks handed to xBase code).
template <class F>
BlockRef makeNativeBlock(F f);

// An object reached with ":". Messages arrive upper-cased:
//   o:name            send(rt, "NAME", {})
//   o:name := v       send(rt, "_NAME", {v})      (assignment: name after "_")
//   o:name(a, b)      send(rt, "NAME", {a, b})
// An object that does not know a message calls noMethod() (general code 13),
// which raises through the error handler and returns its substitute.
class Object {
 public:
  virtual ~Object() = default;
  virtual std::string className() const = 0;
  virtual Value send(Runtime& rt, std::string_view message, std::vector<Value>& args) = 0;

 protected:
  Value noMethod(Runtime& rt, std::string_view message, const std::vector<Value>& args);
};

// --- implementation of makeNativeBlock --------------------------------------

namespace detail {
template <class F>
class NativeBlock final : public Block {
 public:
  explicit NativeBlock(F f) : f_(std::move(f)) {}
  Value call(Runtime& rt, std::vector<Value>& args) override { return f_(rt, args); }

 private:
  F f_;
};
}  // namespace detail

template <class F>
BlockRef makeNativeBlock(F f) {
  return std::make_shared<detail::NativeBlock<F>>(std::move(f));
}

}  // namespace xb
