#include "reports/store.h"

#include <memory>

#include "dbf/table.h"
#include "host/blanks.h"
#include "host/codepage.h"
#include "host/dir.h"
#include "host/file.h"
#include "host/paths.h"

namespace reports {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDirectory = "vkFuente.dbf";
constexpr const char* kText = "vkFuente.dbt";
constexpr const char* kIndex = "VKFUENTE.CDX";
constexpr const char* kNewDirectory = "formato.dbf";
constexpr const char* kNewText = "formato.dbt";
// The old text file while the new one takes its name.
constexpr const char* kOldText = "vkFuente.dbk";

StoreResult failed(std::string detail) { return {StoreOutcome::Failed, std::move(detail)}; }

bool hostPath(std::string_view windowsPath, fs::path* out, std::string* why) {
  auto p = host::resolve(windowsPath);
  if (!p) {
    *why = p.status().message();
    return false;
  }
  *out = *p;
  return true;
}

std::string looseFile(std::string_view trimmedName) { return "FORMS\\" + std::string(trimmedName); }

StoreResult readWhole(std::string_view windowsPath, std::string* text) {
  fs::path p;
  std::string why;
  if (!hostPath(windowsPath, &p, &why)) return failed(why);
  host::File f;
  if (host::Status s = f.open(p, host::Access::Read, host::Share::Shared); !s) return failed(s.message());
  auto size = f.size();
  if (!size) return failed(size.status().message());
  text->assign(static_cast<std::size_t>(*size), '\0');
  auto n = f.read(0, text->data(), text->size());
  if (!n) return failed(n.status().message());
  text->resize(*n);
  return {};
}

StoreResult writeWhole(std::string_view windowsPath, std::string_view text) {
  fs::path p;
  std::string why;
  if (!hostPath(windowsPath, &p, &why)) return failed(why);
  host::File f;
  if (host::Status s = f.open(p, host::Access::ReadWrite, host::Share::Exclusive, host::Disposition::CreateAlways); !s)
    return failed(s.message());
  if (!text.empty())
    if (host::Status s = f.write(0, text.data(), text.size()); !s) return failed(s.message());
  if (host::Status s = f.flush(true); !s) return failed(s.message());
  if (host::Status s = f.close(); !s) return failed(s.message());
  return {};
}

StoreResult openDirectory(bool exclusive, std::unique_ptr<dbf::Table>* table) {
  fs::path p;
  std::string why;
  if (!hostPath(kDirectory, &p, &why)) return failed(why);
  dbf::OpenOptions o;
  o.exclusive = exclusive;
  o.readOnly = !exclusive;
  if (dbf::Status s = dbf::Table::open(p.string(), o, table); !s) return failed(s.message());
  return {};
}

struct Columns {
  int name = -1, begin = -1, length = -1;
};

Columns columnsOf(const dbf::Table& t) {
  return {t.fieldIndex("NOMBRE"), t.fieldIndex("BEGIN"), t.fieldIndex("LENGTH")};
}

StoreResult readEntries(dbf::Table& t, std::vector<StoreEntry>* out) {
  const Columns c = columnsOf(t);
  if (c.name < 0 || c.begin < 0 || c.length < 0) return failed(std::string(kDirectory) + ": NOMBRE, BEGIN, LENGTH");
  out->clear();
  const std::uint32_t count = t.recCount();
  for (std::uint32_t n = 1; n <= count; ++n) {
    if (dbf::Status s = t.go(n); !s) return failed(s.message());
    const double begin = t.getNumber(c.begin), length = t.getNumber(c.length);
    StoreEntry e;
    e.name = host::trimmed(t.getString(c.name));
    e.begin = begin > 0 ? static_cast<std::uint64_t>(begin) : 0;
    e.length = length > 0 ? static_cast<std::uint64_t>(length) : 0;
    out->push_back(std::move(e));
  }
  return {};
}

// The directory (with its structure) and the whole text file, checked.
struct Store {
  dbf::Structure structure;
  std::vector<StoreEntry> entries;
  std::string text;
};

StoreResult loadStore(Store* store) {
  std::unique_ptr<dbf::Table> t;
  if (StoreResult r = openDirectory(true, &t); !r.ok()) return r;
  store->structure = t->structure();
  StoreResult r = readEntries(*t, &store->entries);
  t->close();
  if (!r.ok()) return r;
  if (r = readWhole(kText, &store->text); !r.ok()) return r;
  if (!entriesContiguous(store->entries, store->text.size())) return {StoreOutcome::NotContiguous, {}};
  return {};
}

StoreResult writeDirectory(std::string_view windowsPath, const dbf::Structure& structure,
                           const std::vector<StoreEntry>& entries) {
  fs::path p;
  std::string why;
  if (!hostPath(windowsPath, &p, &why)) return failed(why);
  std::error_code ec;
  fs::remove(p, ec);  // a work file a failed run left
  if (dbf::Status s = dbf::Table::create(p.string(), structure); !s) return failed(s.message());
  std::unique_ptr<dbf::Table> t;
  dbf::OpenOptions o;
  o.exclusive = true;
  if (dbf::Status s = dbf::Table::open(p.string(), o, &t); !s) return failed(s.message());
  const Columns c = columnsOf(*t);
  for (const StoreEntry& e : entries) {
    dbf::Status s = t->appendBlank();
    if (s) s = t->putString(c.name, host::upper1252(e.name));
    if (s) s = t->putNumber(c.begin, static_cast<double>(e.begin));
    if (s) s = t->putNumber(c.length, static_cast<double>(e.length));
    if (!s) return failed(s.message());
  }
  if (dbf::Status s = t->commit(true); !s) return failed(s.message());
  if (dbf::Status s = t->close(); !s) return failed(s.message());
  return {};
}

void eraseQuietly(std::string_view windowsPath) {
  if (auto p = host::resolve(windowsPath); p && fs::exists(*p)) host::eraseFile(*p);
}

// Writes the new pair beside the old one and renames it over it; the old
// pair stays whole when anything fails.
StoreResult replaceStore(const dbf::Structure& structure, const std::vector<StoreEntry>& entries,
                         std::string_view text) {
  StoreResult r = writeWhole(kNewText, text);
  if (r.ok()) r = writeDirectory(kNewDirectory, structure, entries);
  fs::path newText, newDir, oldText, curText, curDir;
  std::string why;
  if (r.ok() &&
      !(hostPath(kNewText, &newText, &why) && hostPath(kNewDirectory, &newDir, &why) &&
        hostPath(kOldText, &oldText, &why) && hostPath(kText, &curText, &why) && hostPath(kDirectory, &curDir, &why)))
    r = failed(why);
  if (!r.ok()) {
    eraseQuietly(kNewText);
    eraseQuietly(kNewDirectory);
    return r;
  }
  if (host::Status s = host::renameFile(curText, oldText, true); !s) {
    eraseQuietly(kNewText);
    eraseQuietly(kNewDirectory);
    return failed(s.message());
  }
  host::Status s = host::renameFile(newText, curText, true);
  if (s) s = host::renameFile(newDir, curDir, true);
  if (!s) {
    host::renameFile(oldText, curText, true);  // the old text belongs to the old directory
    eraseQuietly(kNewText);
    eraseQuietly(kNewDirectory);
    return failed(s.message());
  }
  eraseQuietly(kOldText);
  // The index names the old records; the runner makes it again.
  eraseQuietly(kIndex);
  return {};
}

}  // namespace

bool isPlainScriptName(std::string_view name) {
  if (name.empty()) return false;
  if (name.find_first_of("\\/:") != std::string_view::npos) return false;
  return name.find("..") == std::string_view::npos;
}

bool entriesContiguous(const std::vector<StoreEntry>& entries, std::uint64_t textSize) {
  std::uint64_t offset = 0;
  for (const StoreEntry& e : entries) {
    if (e.begin != offset) return false;
    offset += e.length;
  }
  return offset <= textSize;
}

StoreResult readDirectory(std::vector<StoreEntry>* out) {
  std::unique_ptr<dbf::Table> t;
  if (StoreResult r = openDirectory(false, &t); !r.ok()) return r;
  return readEntries(*t, out);
}

StoreResult includeScript(std::string_view typed) {
  const std::string name = host::upper1252(host::trimmed(typed));
  if (!isPlainScriptName(name)) return {StoreOutcome::BadName, {}};
  if (!host::fileExists(looseFile(name))) return {StoreOutcome::NoLooseScript, {}};
  std::string script;
  if (StoreResult r = readWhole(looseFile(name), &script); !r.ok()) return r;
  Store store;
  if (StoreResult r = loadStore(&store); !r.ok()) return r;

  std::vector<StoreEntry> entries;
  std::string text;
  bool replaced = false;
  for (const StoreEntry& e : store.entries) {
    StoreEntry n{e.name, text.size(), e.length};
    if (host::upper1252(e.name) == name) {
      text += script;
      n.length = script.size();
      replaced = true;
    } else {
      text.append(store.text, static_cast<std::size_t>(e.begin), static_cast<std::size_t>(e.length));
    }
    entries.push_back(std::move(n));
  }
  if (!replaced) {
    entries.push_back({name, text.size(), script.size()});
    text += script;
  }
  if (StoreResult r = replaceStore(store.structure, entries, text); !r.ok()) return r;

  fs::path loose;
  std::string why;
  if (!hostPath(looseFile(name), &loose, &why)) return failed(why);
  if (host::Status s = host::eraseFile(loose); !s) return failed(s.message());
  return {};
}

StoreResult extractScript(std::string_view typed) {
  const std::string name = host::upper1252(host::trimmed(typed));
  if (!isPlainScriptName(name)) return {StoreOutcome::BadName, {}};
  std::vector<StoreEntry> entries;
  if (StoreResult r = readDirectory(&entries); !r.ok()) return r;
  for (const StoreEntry& e : entries) {
    if (host::upper1252(e.name) != name) continue;
    fs::path p;
    std::string why;
    if (!hostPath(kText, &p, &why)) return failed(why);
    host::File f;
    if (host::Status s = f.open(p, host::Access::Read, host::Share::Shared); !s) return failed(s.message());
    std::string text(static_cast<std::size_t>(e.length), '\0');
    auto n = f.read(e.begin, text.data(), text.size());
    if (!n) return failed(n.status().message());
    text.resize(*n);
    return writeWhole(looseFile(name), text);
  }
  return {StoreOutcome::NotStored, {}};
}

StoreResult emptyStore(int* written) {
  if (written) *written = 0;
  Store store;
  if (StoreResult r = loadStore(&store); !r.ok()) return r;
  for (const StoreEntry& e : store.entries)
    if (!isPlainScriptName(e.name)) return {StoreOutcome::BadName, e.name};
  // Every script is out in FORMS\ before the store is emptied.
  for (const StoreEntry& e : store.entries) {
    std::string text =
        emptiedText(store.text.substr(static_cast<std::size_t>(e.begin), static_cast<std::size_t>(e.length)));
    if (StoreResult r = writeWhole(looseFile(e.name), text); !r.ok()) return r;
    if (written) ++*written;
  }
  return replaceStore(store.structure, {}, {});
}

std::string emptiedText(std::string text) {
  for (std::size_t p; (p = text.find("\r\n\r\n\r\n")) != std::string::npos;) text.erase(p, 2);
  while (text.ends_with("\r\n")) text.resize(text.size() - 2);
  while (text.ends_with("\r\n ")) text.resize(text.size() - 3);
  text = host::trimmed(text);
  if (text.size() % 2 == 1) text += ' ';
  return text;
}

}  // namespace reports
