// Values that cross between the kit's controls and the code that binds them.
//
// A control shows and edits one of these through its get/set binding. The
// xBase runtime converts its own values to and from this type at the point
// where a code block is wrapped as a binding; nothing else in the kit needs
// the runtime's representation.
//
//   kind      holds
//   Nil       nothing (an unset binding reads as Nil)
//   Text      Windows-1252 bytes
//   Number    double
//   Logical   bool
//   Date      Julian day number; 0 is the empty date
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

namespace kit {

struct Date {
  std::int32_t julian = 0;
  bool empty() const { return julian == 0; }
  bool operator==(const Date&) const = default;
};

using Value = std::variant<std::monostate, std::string, double, bool, Date>;

inline bool isText(const Value& v) { return std::holds_alternative<std::string>(v); }
inline bool isNumber(const Value& v) { return std::holds_alternative<double>(v); }
inline bool isLogical(const Value& v) { return std::holds_alternative<bool>(v); }
inline bool isDate(const Value& v) { return std::holds_alternative<Date>(v); }
inline bool isNil(const Value& v) { return std::holds_alternative<std::monostate>(v); }

// Get/set binding of a control: get() yields the value, set(v) stores it.
// A binding over a C++ variable is the usual case in native screens.
struct Binding {
  std::function<Value()> get;
  std::function<void(const Value&)> set;

  explicit operator bool() const { return static_cast<bool>(get); }

  template <class T>
  static Binding of(T& var) {
    return {[&var] { return Value(var); },
            [&var](const Value& v) {
              if (auto* p = std::get_if<T>(&v)) var = *p;
            }};
  }
};

}  // namespace kit
