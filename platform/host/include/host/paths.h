// Windows-style paths onto the host file system.
//
// The program names its files the Windows way, relative to the program
// folder ("DATA\DatDecla.dbf"), from the root of its drive ("\DRNIMP10") or
// on drive C: ("C:\vkDrn.INI"). resolve() turns such a text into a host path:
//
//   - "\" and "/" both separate components; "." is skipped, ".." goes up.
//   - A leading separator starts at the drive root (default: the parent of
//     the program folder, so "\DRNIMP11" is the program folder itself when
//     it is installed as DRNIMP11).
//   - "C:" starts at the configured C: folder; without one, and for every
//     other drive letter or a "\\server" name, the drive is not available.
//   - Anything else is relative to the program folder (default: the current
//     folder).
//   - Each component that exists on disk is found without regard to letter
//     case (ASCII and Windows-1252 letters); an exact match wins over a
//     case-folded one. From the first missing component on, names are kept
//     as written.
//   - Trailing dots and blanks of every component are dropped, as Windows
//     drops them ("FORMS\VKIMRTJR." is FORMS/VKIMRTJR).
//   - A component holding a character Windows forbids in names (< > : " | ?
//     * or a control character) makes the path invalid (win::kInvalidName).
//
// Texts in the runtime are Windows-1252 bytes; names on disk are UTF-8, so a
// file "AÑO.DBF" shows properly on the host. fileNameToRuntime() converts a
// name read from disk back (a name that is not UTF-8 is taken byte for byte).
//
// The folders live in a Paths object. The one in force is that of the
// innermost live PathScope (host/in_force.h), else the program's default,
// which the start-up configures once. Tests make a PathScope for the folders
// they need and drop it; nothing is guarded against concurrent change.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "host/in_force.h"
#include "host/status.h"

namespace host {

struct PathConfig {
  std::filesystem::path programFolder;           // empty: the current folder
  std::filesystem::path driveRoot;               // empty: parent of the program folder
  std::optional<std::filesystem::path> cFolder;  // drive C:, absent unless set
};

class Paths {
 public:
  Paths() = default;
  explicit Paths(PathConfig config) : config_(std::move(config)) {}

  // The configuration as set (empty fields stand for their defaults).
  const PathConfig& config() const { return config_; }
  void setConfig(PathConfig config) { config_ = std::move(config); }

  // The effective folders, defaults applied, as absolute paths.
  std::filesystem::path programFolder() const;
  std::filesystem::path driveRoot() const;
  std::optional<std::filesystem::path> cFolder() const;

  // A Windows-style path as a host path. Fails with win::kPathNotFound
  // when the drive is not available and win::kInvalidName for a forbidden
  // character. The empty text is the program folder.
  Result<std::filesystem::path> resolve(std::string_view windowsPath) const;

 private:
  PathConfig config_;
};

// The Paths in force.
Paths& paths();

// Owns a Paths and keeps it in force while it lives.
class PathScope {
 public:
  explicit PathScope(PathConfig config = {}) : paths_(std::move(config)), inForce_(paths_) {}
  Paths& paths() { return paths_; }

 private:
  Paths paths_;
  InForce<Paths> inForce_;
};

// The same, on the Paths in force.
const PathConfig& pathConfig();
void setPathConfig(PathConfig config);
std::filesystem::path programFolder();
std::filesystem::path driveRoot();
std::optional<std::filesystem::path> cFolder();
Result<std::filesystem::path> resolve(std::string_view windowsPath);

// Component conversions between runtime names (Windows-1252) and disk names.
std::string fileNameToDisk(std::string_view runtimeName);
std::string fileNameToRuntime(std::string_view diskName);

// True when the last component names a DOS device (CON, PRN, AUX, NUL,
// COM1..COM9, LPT1..LPT9, with or without an extension, any case): Windows
// writes such a "file" to the device, so callers route it themselves.
bool isDeviceName(std::string_view windowsPath);

// Drops the trailing dots and blanks of one name, as Windows does.
std::string_view trimWindowsName(std::string_view name);

}  // namespace host
