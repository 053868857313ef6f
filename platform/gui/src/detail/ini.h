// Profile (INI) files with Windows semantics: sections and keys compared
// without regard to case, the file created when missing, everything else in
// it kept on write. Bytes are kept as they are (Windows-1252).
#pragma once

#include <optional>
#include <string>

namespace kit::detail {

std::optional<std::string> readProfile(const std::string& file, const std::string& section,
                                       const std::string& key);
bool writeProfile(const std::string& file, const std::string& section, const std::string& key,
                  const std::string& value);

}  // namespace kit::detail
