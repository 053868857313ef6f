// Folders and file names the Windows way: wildcard listings, existence
// tests without regard to case, folder creation and removal, file copy.
//
// Functions taking std::string_view take Windows-style paths (see paths.h);
// those taking std::filesystem::path take host paths.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/status.h"

namespace host {

// Attribute bits as Windows numbers them.
namespace attr {
inline constexpr std::uint32_t kReadOnly = 0x01;
inline constexpr std::uint32_t kHidden = 0x02;  // a name beginning with '.'
inline constexpr std::uint32_t kSystem = 0x04;  // never set here
inline constexpr std::uint32_t kDirectory = 0x10;
inline constexpr std::uint32_t kArchive = 0x20;  // every file
}  // namespace attr

struct LocalTime {
  int year = 0, month = 0, day = 0;  // 1-based month and day
  int hour = 0, minute = 0, second = 0;
};

struct DirEntry {
  std::string name;        // Windows-1252
  std::uint64_t size = 0;  // 0 for folders
  LocalTime modified;      // local time of the last change
  std::uint32_t attributes = 0;
};

// Windows matching of one file name against a mask, without regard to case:
// '*' any run of characters, '?' one character (or none at a '.' or the end
// of the name: "AI??????.TXT" takes "AI12.TXT"), a '.' before '*', '?' or
// the end also matches the end of a name ("*.*" and "DATA.*" take "DATA",
// "*." takes only names without a dot).
bool wildcardMatch(std::string_view mask, std::string_view name);

// The entries of a Windows-style mask ("DATA\*.DBF", "FORMS\VK*.*", "*.*"),
// sorted by name without regard to case. Folders come only with
// includeFolders; "." and ".." never. A missing folder is an error (3).
Result<std::vector<DirEntry>> listDirectory(std::string_view windowsMask, bool includeFolders = false);

// Existence of a file (not a folder) / a folder, names without regard to case.
bool fileExists(std::string_view windowsPath);
bool folderExists(std::string_view windowsPath);

// Creates one folder (its parent must exist; 183 when it exists already).
Status makeFolder(const std::filesystem::path& path);
// Removes an empty folder (145 when not empty).
Status removeFolder(const std::filesystem::path& path);

// Copies a file's content, reading it shared and writing the target
// exclusively, so a file held exclusively elsewhere is refused (32).
// failIfExists refuses an existing target with win::kFileExists (80). The
// copy keeps the source's time of last change.
Status copyFile(const std::filesystem::path& from, const std::filesystem::path& to, bool failIfExists = false);

}  // namespace host
