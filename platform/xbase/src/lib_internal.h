// Helpers shared by the library's modules.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "xb/lib_date.h"
#include "xb/value.h"

namespace xb {
class Runtime;
class Args;
}  // namespace xb

namespace xb::lib {

// The runtime's date settings in the calendar module's terms.
date::Settings dateSettings(Runtime& rt);

// Trailing / leading blanks removed (blanks only, as the classic functions do).
std::string rtrim(std::string_view s);
std::string ltrim(std::string_view s);

// Texts longer than this raise the string-overflow error instead of
// exhausting memory on a runaway Replicate() or Space().
inline constexpr std::size_t kMaxText = 64u * 1024u * 1024u;
[[noreturn]] void lengthError(Runtime& rt, Args& a);
inline void checkLength(Runtime& rt, Args& a, std::size_t length) {
  if (length > kMaxText) [[unlikely]]
    lengthError(rt, a);
}

}  // namespace xb::lib
