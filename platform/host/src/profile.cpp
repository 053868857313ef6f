#include "host/profile.h"

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "host/blanks.h"
#include "host/codepage.h"
#include "host/file.h"
#include "host/paths.h"

namespace host {
namespace {

struct Line {
  std::size_t begin;      // offset of the line in the content
  std::size_t end;        // offset after its line end
  std::string_view text;  // without the line end
};

std::vector<Line> splitLines(std::string_view content) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < content.size()) {
    std::size_t nl = content.find('\n', pos);
    const std::size_t next = nl == std::string_view::npos ? content.size() : nl + 1;
    std::size_t textEnd = nl == std::string_view::npos ? content.size() : nl;
    if (textEnd > pos && content[textEnd - 1] == '\r') --textEnd;
    lines.push_back({pos, next, content.substr(pos, textEnd - pos)});
    pos = next;
  }
  return lines;
}

// The name of a section header line, or nothing.
std::optional<std::string_view> sectionName(std::string_view text) {
  text = trimmedLine(text);
  if (text.size() < 2 || text.front() != '[') return std::nullopt;
  const std::size_t close = text.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return trimmedLine(text.substr(1, close - 1));
}

struct KeyLine {
  std::string_view key;
  std::string_view value;
};

std::optional<KeyLine> keyLine(std::string_view text) {
  const std::string_view t = trimmedLine(text);
  if (t.empty() || t.front() == ';') return std::nullopt;
  const std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return KeyLine{trimmedLine(t.substr(0, eq)), trimmedLine(t.substr(eq + 1))};
}

struct Found {
  std::optional<std::size_t> sectionLine;  // index of the header
  std::optional<std::size_t> lastKeyLine;  // last key line of the section
  std::optional<std::size_t> keyLine;      // the line of the key
  std::string_view value;
};

Found find(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  Found f;
  bool inSection = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (std::optional<std::string_view> name = sectionName(lines[i].text)) {
      if (f.sectionLine) {
        if (inSection) break;  // only the first section of that name counts
        continue;
      }
      inSection = equalNoCase1252(*name, trimmedLine(section));
      if (inSection) f.sectionLine = i;
      continue;
    }
    if (!inSection) continue;
    if (std::optional<KeyLine> kl = keyLine(lines[i].text)) {
      f.lastKeyLine = i;
      if (equalNoCase1252(kl->key, trimmedLine(key))) {
        f.keyLine = i;
        f.value = kl->value;
        break;
      }
    }
  }
  return f;
}

std::string unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return std::string(v);
}

// A writer holds the file exclusively only for a moment: wait that out
// rather than read a default for a key that is there.
Status openPatiently(File& f, const std::filesystem::path& path, Access access, Share share, Disposition disposition) {
  Status s;
  for (int attempt = 0; attempt < 50; ++attempt) {
    s = f.open(path, access, share, disposition);
    if (s.code() != win::kSharingViolation) return s;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return s;
}

std::optional<std::string> readWhole(std::string_view windowsPath) {
  Result<std::filesystem::path> p = resolve(windowsPath);
  if (!p) return std::nullopt;
  File f;
  if (!openPatiently(f, *p, Access::Read, Share::Shared, Disposition::OpenExisting)) return std::nullopt;
  Result<std::uint64_t> size = f.size();
  if (!size) return std::nullopt;
  std::string content(*size, '\0');
  Result<std::size_t> n = f.read(0, content.data(), content.size());
  if (!n) return std::nullopt;
  content.resize(*n);
  return content;
}

}  // namespace

std::string profileGet(std::string_view content, std::string_view section, std::string_view key,
                       std::string_view defaultValue) {
  const std::vector<Line> lines = splitLines(content);
  Found f = find(lines, section, key);
  if (!f.keyLine) return std::string(trimmedLine(defaultValue));
  return unquote(f.value);
}

std::string profileSet(std::string_view content, std::string_view section, std::string_view key,
                       std::string_view value) {
  const std::vector<Line> lines = splitLines(content);
  Found f = find(lines, section, key);
  std::string out;
  if (f.keyLine) {
    const Line& l = lines[*f.keyLine];
    const std::size_t textEnd = l.begin + l.text.size();
    const std::string_view spelled = keyLine(l.text)->key;  // keep the stored spelling
    out.append(content.substr(0, l.begin));
    out.append(spelled).append("=").append(value);
    out.append(content.substr(textEnd));
    if (textEnd == content.size()) out.append("\r\n");
    return out;
  }
  const std::string newLine = std::string(trimmedLine(key)) + "=" + std::string(value) + "\r\n";
  if (f.sectionLine) {
    const Line& after = lines[f.lastKeyLine ? *f.lastKeyLine : *f.sectionLine];
    out.append(content.substr(0, after.end));
    if (after.end == content.size() && (content.empty() || content.back() != '\n')) out.append("\r\n");
    out.append(newLine);
    out.append(content.substr(after.end));
    return out;
  }
  out.append(content);
  if (!out.empty() && out.back() != '\n') out.append("\r\n");
  out.append("[").append(trimmedLine(section)).append("]\r\n").append(newLine);
  return out;
}

std::string readProfileString(std::string_view windowsPath, std::string_view section, std::string_view key,
                              std::string_view defaultValue) {
  std::optional<std::string> content = readWhole(windowsPath);
  return profileGet(content ? *content : std::string(), section, key, defaultValue);
}

int readProfileInt(std::string_view windowsPath, std::string_view section, std::string_view key, int defaultValue) {
  const std::string v = readProfileString(windowsPath, section, key);
  std::size_t i = 0;
  bool negative = false;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
  if (i >= v.size() || v[i] < '0' || v[i] > '9') return defaultValue;
  long long n = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
    n = n * 10 + (v[i] - '0');
    if (n > 0x7FFFFFFFLL) return defaultValue;
  }
  return static_cast<int>(negative ? -n : n);
}

Status writeProfileString(std::string_view windowsPath, std::string_view section, std::string_view key,
                          std::string_view value) {
  if (trimmedLine(section).empty() || trimmedLine(key).empty())
    return Status::error(win::kInvalidParameter, 0, "write profile", std::string(windowsPath));
  Result<std::filesystem::path> p = resolve(windowsPath);
  if (!p) return p.status();
  File f;
  if (Status s = openPatiently(f, *p, Access::ReadWrite, Share::Exclusive, Disposition::OpenAlways); !s) return s;
  Result<std::uint64_t> size = f.size();
  if (!size) return size.status();
  std::string content(*size, '\0');
  Result<std::size_t> n = f.read(0, content.data(), content.size());
  if (!n) return n.status();
  content.resize(*n);
  const std::string updated = profileSet(content, section, key, value);
  if (Status s = f.write(0, updated.data(), updated.size()); !s) return s;
  if (Status s = f.truncate(updated.size()); !s) return s;
  return f.close();
}

}  // namespace host
