// The title of the program's notices and questions, in runtime bytes.
#pragma once

#include <string>

#include "host/codepage.h"

namespace base {

inline std::string noticeTitle() { return host::cp1252("Atención....."); }

}  // namespace base
