// Profile (INI) files with the Windows rules.
//
//   [Section]        section names and key names match without regard to
//   Key = value      case (Windows-1252 letters too); the first section and
//   ; comment        the first key of a name win; blanks around names and
//                    values are dropped, and so are quotes around a value.
//
// Texts are bytes (Windows-1252) and paths are Windows-style (see paths.h).
// A write changes or adds one line and keeps every other byte of the file;
// lines it writes end in CR LF. A file that is missing reads as empty and is
// created by the first write. A write holds the file exclusively; readers
// and writers wait up to half a second for another's write to end.
#pragma once

#include <string>
#include <string_view>

#include "host/status.h"

namespace host {

std::string readProfileString(std::string_view windowsPath, std::string_view section, std::string_view key,
                              std::string_view defaultValue = {});

// The value's leading decimal number (optionally signed), else the default.
int readProfileInt(std::string_view windowsPath, std::string_view section, std::string_view key, int defaultValue = 0);

// Sets one key, creating the file, the section or the key when missing.
Status writeProfileString(std::string_view windowsPath, std::string_view section, std::string_view key,
                          std::string_view value);

// The same on a file's content, for callers that hold the text themselves.
std::string profileGet(std::string_view content, std::string_view section, std::string_view key,
                       std::string_view defaultValue = {});
std::string profileSet(std::string_view content, std::string_view section, std::string_view key,
                       std::string_view value);

}  // namespace host
