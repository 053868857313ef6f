// Library registration and the helpers its modules share.
#include "lib_internal.h"
#include "xb/error.h"
#include "xb/lib.h"
#include "xb/lib_format.h"
#include "xb/registry.h"
#include "xb/runtime.h"

namespace xb {

void defineSetConstants(Runtime& rt);  // lib_settings.cpp

// Fills the runtime's function registry one module at a time. Pure marks are set only after every
// module has added its functions. The SET constants are then defined on the runtime itself, not in
// the registry.
void registerLibrary(Runtime& rt) {
  FunctionRegistry& r = rt.functions();
  registerTextFunctions(r);
  registerMemoFunctions(r);
  registerNumberFunctions(r);
  registerDateFunctions(r);
  registerArrayFunctions(r);
  registerSettingFunctions(r);
  registerFileFunctions(r);
  registerWorkAreaFunctions(r);
  markPureFunctions(r);
  defineSetConstants(rt);
}

namespace lib {

date::Settings dateSettings(Runtime& rt) {
  const Settings& s = rt.settings();
  return date::Settings{s.dateFormat, s.century, s.epoch};
}

// Only spaces count, not tabs or line breaks. A text of nothing but spaces gives an empty string.
std::string rtrim(std::string_view s) {
  std::size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

std::string ltrim(std::string_view s) {
  std::size_t begin = s.find_first_not_of(' ');
  return begin == std::string_view::npos ? std::string() : std::string(s.substr(begin));
}

// Never returns normally. The string overflow error carries the call's arguments, and the
// handler's answer is thrown as an ArgSubstitute so that it stands in for the function's result.
void lengthError(Runtime& rt, Args& a) {
  auto err = std::make_shared<Error>(kErrStrOverflow, upperName(a.name()));
  err->args = a.values();
  err->hasArgs = true;
  err->canSubstitute = true;
  throw ArgSubstitute{rt.raiseForValue(err)};
}

std::string textForm(Runtime& rt, const Value& v) {
  switch (v.type()) {
    case Type::Text:
      return v.asText();
    case Type::Number: {
      // A number with no width of its own gets the default width for its value and decimals.
      int w = v.width() > 0 ? v.width() : fmt::defaultWidth(v.asNumber(), v.decimals());
      return fmt::strNumber(v.asNumber(), w, v.decimals());
    }
    case Type::Date:
      return date::toText(v.asDate(), dateSettings(rt));
    case Type::Logical:
      return v.asLogical() ? ".T." : ".F.";
    case Type::Nil:
      return "NIL";
    default:
      return {};
  }
}

}  // namespace lib
}  // namespace xb
