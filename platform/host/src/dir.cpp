#include "host/dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <system_error>

#include "host/codepage.h"
#include "host/confine.h"
#include "host/file.h"
#include "host/paths.h"

namespace fs = std::filesystem;

namespace host {
namespace {

// Mask tokens after the Windows rewrite of a mask.
enum class Tok : char { Literal, Star, DosStar, DosQm, DosDot };
struct Token {
  Tok kind;
  char c;
};

std::vector<Token> compileMask(std::string_view mask) {
  std::vector<Token> out;
  for (std::size_t i = 0; i < mask.size(); ++i) {
    const char c = mask[i];
    const char next = i + 1 < mask.size() ? mask[i + 1] : '\0';
    const bool atEnd = i + 1 == mask.size();
    if (c == '*') {
      out.push_back({next == '.' ? Tok::DosStar : Tok::Star, 0});
    } else if (c == '?') {
      out.push_back({Tok::DosQm, 0});
    } else if (c == '.' && (atEnd || next == '*' || next == '?')) {
      out.push_back({Tok::DosDot, 0});
    } else {
      out.push_back({Tok::Literal, upper1252(c)});
    }
  }
  return out;
}

bool matchFrom(const std::vector<Token>& toks, std::size_t t, std::string_view name, std::size_t n,
               std::size_t lastDot) {
  while (t < toks.size()) {
    const Token& tok = toks[t];
    switch (tok.kind) {
      case Tok::Literal:
        if (n >= name.size() || upper1252(name[n]) != tok.c) return false;
        ++t, ++n;
        break;
      case Tok::Star:
        for (std::size_t k = n; k <= name.size(); ++k)
          if (matchFrom(toks, t + 1, name, k, lastDot)) return true;
        return false;
      case Tok::DosStar: {
        // Any run that stops short of the name's last dot.
        const std::size_t limit = lastDot == std::string_view::npos || lastDot < n ? name.size() : lastDot;
        for (std::size_t k = n; k <= limit; ++k)
          if (matchFrom(toks, t + 1, name, k, lastDot)) return true;
        return false;
      }
      case Tok::DosQm:
        if (n >= name.size() || name[n] == '.') {
          while (t < toks.size() && toks[t].kind == Tok::DosQm) ++t;
        } else {
          ++t, ++n;
        }
        break;
      case Tok::DosDot:
        if (n < name.size() && name[n] == '.') {
          ++t, ++n;
        } else if (n == name.size()) {
          ++t;
        } else {
          return false;
        }
        break;
    }
  }
  return n == name.size();
}

LocalTime localTime(std::time_t t) {
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool wildcardMatch(std::string_view mask, std::string_view name) {
  if (mask == "*.*") mask = "*";  // Windows reads it as "everything"
  return matchFrom(compileMask(mask), 0, name, 0, name.rfind('.'));
}

Result<std::vector<DirEntry>> listDirectory(std::string_view windowsMask, bool includeFolders) {
  std::size_t cut = windowsMask.size();
  while (cut > 0 && !isSeparator(windowsMask[cut - 1])) --cut;
  // "C:*.DBF" names the root of C: as its folder.
  if (cut == 0 && windowsMask.size() >= 2 && windowsMask[1] == ':') cut = 2;
  std::string_view folderText = windowsMask.substr(0, cut);
  std::string_view mask = windowsMask.substr(cut);
  if (mask.empty()) mask = "*";

  Result<fs::path> folder = resolve(folderText);
  if (!folder) return folder.status();
  std::error_code ec;
  if (!fs::is_directory(*folder, ec)) return Status::error(win::kPathNotFound, ENOENT, "list", folder->string());

  std::vector<DirEntry> out;
  for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string diskName = it->path().filename().string();
    std::string name = fileNameToRuntime(diskName);
    if (!wildcardMatch(mask, name)) continue;
    struct stat st {};
    if (::stat(it->path().c_str(), &st) != 0) continue;  // a dangling link
    DirEntry e;
    const bool isDir = S_ISDIR(st.st_mode);
    if (isDir && !includeFolders) continue;
    e.name = std::move(name);
    e.size = isDir ? 0 : static_cast<std::uint64_t>(st.st_size);
    e.modified = localTime(st.st_mtime);
    e.attributes = isDir ? attr::kDirectory : attr::kArchive;
    if (::access(it->path().c_str(), W_OK) != 0) e.attributes |= attr::kReadOnly;
    if (!diskName.empty() && diskName[0] == '.') e.attributes |= attr::kHidden;
    out.push_back(std::move(e));
  }
  if (ec) return Status::fromErrno(ec.value(), "list", folder->string());
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) {
    const std::string ua = upper1252(a.name), ub = upper1252(b.name);
    return ua != ub ? ua < ub : a.name < b.name;
  });
  return out;
}

bool fileExists(std::string_view windowsPath) {
  Result<fs::path> p = resolve(windowsPath);
  std::error_code ec;
  return p && fs::is_regular_file(*p, ec);
}

bool folderExists(std::string_view windowsPath) {
  Result<fs::path> p = resolve(windowsPath);
  std::error_code ec;
  return p && fs::is_directory(*p, ec);
}

Status makeFolder(const fs::path& path) {
  if (Status s = checkConfinedWrite(path, "make folder"); !s) return s;
  if (::mkdir(path.c_str(), 0777) == 0) return Status::ok();
  const int e = errno;
  if (e == EEXIST) return Status::error(win::kAlreadyExists, e, "make folder", path.string());
  if (e == ENOENT) return Status::error(win::kPathNotFound, e, "make folder", path.string());
  return Status::fromErrno(e, "make folder", path.string());
}

Status removeFolder(const fs::path& path) {
  if (Status s = checkConfinedWrite(path, "remove folder"); !s) return s;
  if (::rmdir(path.c_str()) == 0) return Status::ok();
  const int e = errno;
  if (e == ENOTEMPTY || e == EEXIST) return Status::error(win::kDirNotEmpty, e, "remove folder", path.string());
  if (e == ENOENT) return Status::error(notFoundCode(path), e, "remove folder", path.string());
  if (e == ENOTDIR) return Status::error(win::kInvalidName, e, "remove folder", path.string());
  return Status::fromErrno(e, "remove folder", path.string());
}

Status copyFile(const fs::path& from, const fs::path& to, bool failIfExists) {
  File in;
  if (Status s = in.open(from, Access::Read, Share::Shared); !s) return s;
  File out;
  if (Status s = out.open(to, Access::ReadWrite, Share::Exclusive,
                          failIfExists ? Disposition::CreateNew : Disposition::CreateAlways);
      !s)
    return s;
  std::vector<char> buffer(1 << 16);
  std::uint64_t offset = 0;
  for (;;) {
    Result<std::size_t> n = in.read(offset, buffer.data(), buffer.size());
    if (!n) return n.status();
    if (*n == 0) break;
    if (Status s = out.write(offset, buffer.data(), *n); !s) return s;
    offset += *n;
  }
  // The copy keeps the time of the last change, as Windows' copy does.
  struct stat st {};
  if (::fstat(in.nativeHandle(), &st) == 0) {
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.nativeHandle(), times);
  }
  return out.close();
}

}  // namespace host
