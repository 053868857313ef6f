#include "backup/scan.h"

#include <algorithm>
#include <map>
#include <optional>
#include <system_error>

#include "host/codepage.h"
#include "host/dir.h"
#include "host/paths.h"

namespace fs = std::filesystem;

namespace backup {
namespace {

std::string trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// The parts of a relative path, empty and "." parts dropped.
std::vector<std::string> splitPath(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t b = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || isSeparator(path[i])) {
      std::string part(path.substr(b, i - b));
      if (!part.empty() && part != ".") parts.push_back(std::move(part));
      b = i + 1;
    }
  }
  return parts;
}

// The entry of folder named like name without regard to case (an exact match
// first); links are not entered.
std::optional<fs::path> findFolder(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  const fs::path exact = folder / host::fileNameToDisk(name);
  if (fs::is_directory(fs::symlink_status(exact, ec))) return exact;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!fs::is_directory(it->symlink_status(ec))) continue;
    if (host::equalNoCase1252(host::fileNameToRuntime(it->path().filename().string()), name)) return it->path();
  }
  return std::nullopt;
}

struct Candidate {
  std::string path;  // relative, as the folders and names are on disk
  fs::path disk;
  std::uint64_t size = 0;
};

std::string join(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "\\" + name;
}

// The plain files that mask selects in the folder rel of root.
void listMask(const fs::path& root, const std::string& rel, const std::string& mask, std::vector<Candidate>& out) {
  std::vector<std::string> parts = splitPath(mask);
  if (parts.empty()) return;
  const std::string pattern = parts.back();
  parts.pop_back();
  fs::path folder = root;
  std::string relFolder = rel;
  for (const std::string& comp : splitPath(rel)) folder /= host::fileNameToDisk(comp);
  for (const std::string& comp : parts) {
    auto found = findFolder(folder, comp);
    if (!found) return;
    folder = *found;
    relFolder = join(relFolder, host::fileNameToRuntime(found->filename().string()));
  }
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string disk = it->path().filename().string();
    if (disk.empty() || disk[0] == '.') continue;
    std::error_code sec;
    if (!fs::is_regular_file(it->symlink_status(sec))) continue;
    const std::string name = host::fileNameToRuntime(disk);
    if (!host::wildcardMatch(pattern, name)) continue;
    std::uint64_t size = it->file_size(sec);
    if (sec) continue;
    out.push_back({join(relFolder, name), it->path(), size});
  }
}

void collectFolders(const fs::path& folder, const std::string& rel, std::vector<std::string>& out) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string disk = it->path().filename().string();
    if (disk.empty() || disk[0] == '.') continue;
    std::error_code sec;
    if (!fs::is_directory(it->symlink_status(sec))) continue;
    const std::string sub = join(rel, host::fileNameToRuntime(disk));
    out.push_back(sub);
    collectFolders(it->path(), sub, out);
  }
}

bool keptWhateverTheList(const std::string& path) {
  for (const char* keep : {"VKDAACOB.DBF", "VKDAAPAG.DBF", "VKDAAGVE"})
    if (path.find(keep) != std::string::npos) return true;
  return false;
}

}  // namespace

bool maskIsSafe(std::string_view mask) {
  if (mask.empty()) return true;
  if (isSeparator(mask.front())) return false;
  if (mask.find(':') != std::string_view::npos) return false;
  for (const std::string& part : splitPath(mask))
    if (part == "..") return false;
  return true;
}

MaskList parseList(std::string_view text) {
  MaskList list;
  std::size_t b = 0;
  while (b <= text.size()) {
    std::size_t e = text.find('\n', b);
    if (e == std::string_view::npos) e = text.size();
    std::string_view raw = text.substr(b, e - b);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    b = e + 1;
    const bool exclude = !raw.empty() && raw.front() == '-';
    std::string mask = trim(exclude ? raw.substr(1) : raw);
    if (!mask.empty()) {
      if (maskIsSafe(mask))
        list.masks.push_back({std::move(mask), exclude});
      else
        list.refused.push_back(std::string(raw));
    }
    if (e == text.size()) break;
  }
  return list;
}

std::vector<std::string> folderTree(const fs::path& root) {
  std::vector<std::string> tree{""};
  collectFolders(root, "", tree);
  std::sort(tree.begin(), tree.end());
  return tree;
}

FileList scanFiles(const fs::path& root, const MaskList& list) {
  const std::vector<std::string> tree = folderTree(root);
  std::vector<Candidate> candidates;
  for (const Mask& m : list.masks) {
    if (m.exclude) continue;
    for (const std::string& folder : tree)
      if (!folder.empty()) listMask(root, folder, m.text, candidates);
  }
  for (const Mask& m : list.masks) {
    if (!m.exclude) continue;
    std::vector<Candidate> excluded;
    for (const std::string& folder : tree) listMask(root, folder, m.text, excluded);
    for (const Candidate& x : excluded) {
      if (keptWhateverTheList(x.path)) continue;
      std::erase_if(candidates, [&](const Candidate& c) { return c.disk == x.disk; });
    }
  }
  FileList result;
  std::vector<std::pair<std::string, ListedFile>> rows;
  for (Candidate& c : candidates) {
    ListedFile f{host::upper1252(c.path), std::move(c.disk), c.size};
    rows.emplace_back(fileRow(f), std::move(f));
  }
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string lastRow, lastPath;
  for (auto& [row, f] : rows) {
    // Equal rows are one file met twice; one name is one entry of the archive.
    if (!result.files.empty() && (row == lastRow || f.path == lastPath)) continue;
    lastRow = row;
    lastPath = f.path;
    result.totalBytes += f.size;
    result.files.push_back(std::move(f));
  }
  return result;
}

std::string withThousands(std::uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string picture(std::uint64_t n, std::size_t width) {
  std::string s = withThousands(n);
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string fileRow(const ListedFile& f) {
  std::string row = f.path;
  if (row.size() < kRowNameWidth) row.append(kRowNameWidth - row.size(), ' ');
  return row + "[" + picture(f.size, 11) + "]";
}

std::string countText(std::size_t files) { return withThousands(files) + " Archivos"; }

std::string bytesText(std::uint64_t bytes) { return picture(bytes, 11) + " bytes"; }

std::string entryName(std::string_view listedPath) {
  std::string name(listedPath);
  std::replace(name.begin(), name.end(), '\\', '/');
  return host::toUtf8(name);
}

}  // namespace backup
