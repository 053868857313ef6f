// Index keys computed from a record's bytes, for the keys most tags use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "dbf/workarea.h"
#include "xb/registry.h"

namespace xb::detail {

// A key text made only of the area's fields joined by "+": character fields
// as they are, Upper() of a character field, DToS() of a date field and
// Str() of a numeric field with constant width and decimals. Such a key
// reads nothing but the record, so it can be computed from the record's
// bytes through the same conversions the functions use, with no value or
// call built per record. Any other text has no such form.
class RecordKey {
 public:
  // Null when the text is not of that form in `area`, or when a function it
  // names is not the library's own (a registered replacement is not pure).
  static std::unique_ptr<RecordKey> recognise(std::string_view text, const dbf::WorkArea& area,
                                              const FunctionRegistry& functions);
  // The key of `record` (deleted flag first), cut or blank padded to
  // `length` bytes: what the text gives for the record, as the tag stores it.
  // False, nothing written, when a function it names has been registered
  // again since (the evaluator then runs the new one).
  bool write(std::string_view record, char* out, size_t length) const;

 private:
  struct Term {
    enum class Kind { Field, Upper, DToS, Str } kind;
    size_t offset = 0;  // in the record, the deleted flag counted
    size_t width = 0;
    int strWidth = 0, strDecimals = 0;
    // The function as registered when the text was recognised.
    const NativeCallable* fn = nullptr;
    NativeFn native = nullptr;
  };
  std::vector<Term> terms_;
  const FunctionRegistry* functions_ = nullptr;
  // The registry's generation in which the terms' functions were last found
  // to be the ones recognised.
  mutable std::uint64_t checked_ = ~std::uint64_t(0);
};

}  // namespace xb::detail
