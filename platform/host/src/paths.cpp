#include "host/paths.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "host/codepage.h"

namespace fs = std::filesystem;

namespace host {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool hasForbiddenCharacter(std::string_view name) {
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*') return true;
  }
  return false;
}

std::vector<std::string_view> splitComponents(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || isSeparator(text[i])) {
      if (i > start) parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// The entry of folder whose name equals name (Windows-1252) regardless of
// case; the exact spelling first, then the first folded match in name order.
std::optional<std::string> findEntry(const fs::path& folder, const std::string& runtimeName) {
  const std::string diskName = fileNameToDisk(runtimeName);
  std::error_code ec;
  if (fs::symlink_status(folder / diskName, ec).type() != fs::file_type::not_found && !ec) return diskName;
  std::optional<std::string> best;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string candidate = it->path().filename().string();
    if (equalNoCase1252(fileNameToRuntime(candidate), runtimeName) && (!best || candidate < *best))
      best = std::move(candidate);
  }
  return best;
}

}  // namespace

Paths& paths() {
  if (Paths* scoped = InForce<Paths>::current()) return *scoped;
  static Paths program;
  return program;
}

const PathConfig& pathConfig() { return paths().config(); }
void setPathConfig(PathConfig c) { paths().setConfig(std::move(c)); }
fs::path programFolder() { return paths().programFolder(); }
fs::path driveRoot() { return paths().driveRoot(); }
std::optional<fs::path> cFolder() { return paths().cFolder(); }
Result<fs::path> resolve(std::string_view text) { return paths().resolve(text); }

fs::path Paths::programFolder() const {
  const PathConfig& c = config_;
  std::error_code ec;
  fs::path p = c.programFolder.empty() ? fs::current_path(ec) : fs::absolute(c.programFolder, ec);
  return p.lexically_normal();
}

fs::path Paths::driveRoot() const {
  const PathConfig& c = config_;
  if (!c.driveRoot.empty()) {
    std::error_code ec;
    return fs::absolute(c.driveRoot, ec).lexically_normal();
  }
  fs::path program = programFolder();
  if (program.has_filename()) return program.parent_path();
  return program.parent_path().parent_path();  // a path ending in a separator
}

std::optional<fs::path> Paths::cFolder() const {
  const PathConfig& c = config_;
  if (!c.cFolder || c.cFolder->empty()) return std::nullopt;
  std::error_code ec;
  return fs::absolute(*c.cFolder, ec).lexically_normal();
}

std::string_view trimWindowsName(std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  return name;
}

bool isDeviceName(std::string_view text) {
  std::size_t cut = text.size();
  while (cut > 0 && !isSeparator(text[cut - 1])) --cut;
  std::string_view name = trimWindowsName(text.substr(cut));
  if (cut == 0 && name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  name = name.substr(0, name.find('.'));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  const std::string upper = upper1252(name);
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  return upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) && upper[3] >= '1' &&
         upper[3] <= '9';
}

std::string fileNameToDisk(std::string_view runtimeName) { return toUtf8(runtimeName); }

std::string fileNameToRuntime(std::string_view diskName) {
  return isValidUtf8(diskName) ? fromUtf8(diskName) : std::string(diskName);
}

Result<fs::path> Paths::resolve(std::string_view text) const {
  fs::path base;
  fs::path floor;  // ".." never climbs above a drive's root
  std::string_view rest = text;
  const bool unc = text.size() >= 2 && isSeparator(text[0]) && isSeparator(text[1]);
  if (unc) return Status::error(win::kPathNotFound, 0, "resolve", std::string(text));
  if (text.size() >= 2 && text[1] == ':' &&
      ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
    std::optional<fs::path> c = (text[0] == 'C' || text[0] == 'c') ? cFolder() : std::nullopt;
    if (!c) return Status::error(win::kPathNotFound, 0, "resolve", std::string(text));
    base = floor = *c;
    rest = text.substr(2);
  } else if (!text.empty() && isSeparator(text[0])) {
    base = floor = driveRoot();
  } else {
    base = programFolder();
    floor = driveRoot();
  }

  std::vector<std::string> parts;  // disk names below base
  std::size_t foundCount = 0;      // leading parts that exist on disk
  for (std::string_view raw : splitComponents(rest)) {
    if (raw == ".") continue;
    if (raw == "..") {
      if (!parts.empty()) {
        parts.pop_back();
        foundCount = std::min(foundCount, parts.size());
      } else if (base != floor && base.has_relative_path()) {
        base = base.parent_path();
      }
      continue;
    }
    std::string_view name = trimWindowsName(raw);
    if (name.empty()) continue;  // "..." and the like name the folder itself
    if (hasForbiddenCharacter(name)) return Status::error(win::kInvalidName, 0, "resolve", std::string(text));
    const std::string runtimeName(name);
    std::optional<std::string> found;
    if (foundCount == parts.size()) {
      fs::path folder = base;
      for (const std::string& p : parts) folder /= p;
      found = findEntry(folder, runtimeName);
    }
    if (found) {
      parts.push_back(*found);
      ++foundCount;
    } else {
      parts.push_back(fileNameToDisk(runtimeName));
    }
  }
  fs::path out = base;
  for (const std::string& p : parts) out /= p;
  return out;
}

}  // namespace host
