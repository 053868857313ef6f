/*
 * Implements the tagged Value: type letters, constructors for memo, array, block and object values
 * that share one reference member, asserted casts back from it, number formatting and equality.
 * Date and Str() conversions forward to the date and format libraries, so the whole runtime uses
 * one calendar and one number text.
 */
#include "xb/value.h"

#include <cassert>

#include "xb/error.h"
#include "xb/lib_date.h"
#include "xb/lib_format.h"
#include "xb/runtime.h"

namespace xb {

char typeLetter(Type t) {
  switch (t) {
    case Type::Nil:
      return 'U';
    case Type::Text:
      return 'C';
    case Type::Number:
      return 'N';
    case Type::Date:
      return 'D';
    case Type::Logical:
      return 'L';
    case Type::Array:
      return 'A';
    case Type::Block:
      return 'B';
    case Type::Object:
      return 'O';
  }
  // Reached only for a value outside the enumerators, which also reads as 'U'.
  return 'U';
}

Value Value::memo(std::string s) {
  Value v = text(std::move(s));
  // A memo is a text with the memo flag set; same() compares only tag and content, so a memo
  // equals a text with the same bytes.
  v.memo_ = true;
  return v;
}

Value Value::array(ArrayRef a) {
  Value v;
  v.setRef(Type::Array, std::move(a));
  return v;
}

Value Value::newArray(std::size_t n) {
  auto a = std::make_shared<Array>();
  a->items.resize(n);
  return array(std::move(a));
}

Value Value::array(std::vector<Value> items) {
  auto a = std::make_shared<Array>();
  a->items = std::move(items);
  return array(std::move(a));
}

Value Value::block(BlockRef b) {
  Value v;
  v.setRef(Type::Block, std::move(b));
  return v;
}

Value Value::object(ObjectRef o) {
  Value v;
  v.setRef(Type::Object, std::move(o));
  return v;
}

ArrayRef Value::asArray() const {
  // The caller must check the tag first; only an assertion guards these casts.
  assert(tag_ == Type::Array);
  return std::static_pointer_cast<Array>(ref_);
}

// This is the shared array's own vector, so changes through it show in every Value holding that
// array.
std::vector<Value>& Value::items() const {
  assert(tag_ == Type::Array);
  return static_cast<Array*>(ref_.get())->items;
}

BlockRef Value::asBlock() const {
  assert(tag_ == Type::Block);
  return std::static_pointer_cast<Block>(ref_);
}

ObjectRef Value::asObject() const {
  assert(tag_ == Type::Object);
  return std::static_pointer_cast<Object>(ref_);
}

Value Value::withFormat(int width, int decimals) const {
  Value v = *this;
  // Only numbers carry a width and decimals, narrowed to 16 bits; other types come back unchanged.
  if (v.tag_ == Type::Number) {
    v.width_ = static_cast<std::int16_t>(width);
    v.decimals_ = static_cast<std::int16_t>(decimals);
  }
  return v;
}

// Numbers compare with ==, so 0 equals -0; arrays, blocks and objects compare by identity of the
// shared reference, not content.
bool Value::same(const Value& o) const {
  if (tag_ != o.tag_) return false;
  switch (tag_) {
    case Type::Nil:
      return true;
    case Type::Text:
      return str_ == o.str_;
    case Type::Number:
      return num_ == o.num_;
    case Type::Date:
      return julian_ == o.julian_;
    case Type::Logical:
      return logical_ == o.logical_;
    default:
      return ref_ == o.ref_;
  }
}

// --- dates -------------------------------------------------------------------

// One calendar for the whole runtime: these forward to the library's.
std::int32_t julianFromYmd(int y, int m, int d) { return date::toJulian(y, m, d); }

void ymdFromJulian(std::int32_t jd, int& y, int& m, int& d) {
  const date::Ymd r = date::fromJulian(jd);
  y = r.year;
  m = r.month;
  d = r.day;
}

std::string dateToDtos(std::int32_t jd) { return date::toStamp(jd); }

std::int32_t dateFromDtos(std::string_view s) { return date::fromStamp(s); }

// --- Str ---------------------------------------------------------------------

// Both forms go through the library's formatter so that a number's text is
// the same wherever it is shown (Str(), line results, reports).
std::string numberToStr(double n, int width, int decimals) {
  // A width below 1 asks the formatter for the default width of that number and decimals.
  if (width < 1) width = fmt::defaultWidth(n, decimals);
  return fmt::strNumber(n, width, decimals);
}

std::string numberToStr(const Value& v) {
  const double n = v.asNumber();
  // The value's own width applies when positive; its decimals are always used as stored.
  const int width = v.width() > 0 ? v.width() : fmt::defaultWidth(n, v.decimals());
  return fmt::strNumber(n, width, v.decimals());
}

// --- objects -----------------------------------------------------------------

Value Object::noMethod(Runtime& rt, std::string_view message, const std::vector<Value>& args) {
  auto err = std::make_shared<Error>(kErrNoMethod, std::string(message));
  err->subSystem = "BASE";
  // A message starting with an underscore gets sub code 1005, any other 1004; the class name leads
  // the arguments, then the message's own.
  err->subCode = message.starts_with("_") ? 1005 : 1004;
  err->description = std::string(genCodeDescription(kErrNoMethod));
  err->args.push_back(Value::text(className()));
  for (const Value& a : args) err->args.push_back(a);
  err->hasArgs = true;
  err->canSubstitute = true;
  return rt.raiseForValue(err);
}

}  // namespace xb
