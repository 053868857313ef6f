#include "backup/restore_check.h"

#include <map>
#include <set>

#include "base/catalog.h"
#include "base/foreign.h"
#include "dbf/table.h"
#include "host/codepage.h"
#include "host/paths.h"

namespace fs = std::filesystem;

namespace backup {

namespace {

// Paths compared as the program finds its files: without regard to case.
std::string key(const fs::path& p) { return host::upper1252(p.lexically_normal().string()); }

std::string windowsName(std::string name) {
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

// A file of the catalogue ("DATA\DatDecla.dbf") under the program folder.
fs::path under(const fs::path& root, std::string windowsPath) {
  for (char& c : windowsPath)
    if (c == '\\') c = '/';
  return root / host::fileNameToDisk(windowsPath);
}

}  // namespace

Outcome checkRestoredTables(xb::Runtime& rt, const fs::path& root, const std::vector<Landed>& files) {
  std::map<std::string, const Landed*> landed;
  for (const Landed& f : files) landed[key(f.target)] = &f;
  auto at = [&](const fs::path& p) -> const Landed* {
    auto it = landed.find(key(p));
    return it == landed.end() ? nullptr : it->second;
  };
  // The index files of a table: the catalogue's, then its structural one.
  std::map<std::string, std::vector<fs::path>> indexesOf;
  auto indexes = [&](const fs::path& table) {
    std::vector<fs::path> out;
    for (const base::CatalogTable& t : base::catalogTables())
      if (*t.indexFile && key(under(root, t.file)) == key(table)) out.push_back(under(root, t.indexFile));
    fs::path structural = table;
    structural.replace_extension(".cdx");
    if (out.empty() || key(out.front()) != key(structural)) out.push_back(structural);
    return out;
  };
  auto isExt = [](const fs::path& p, const char* ext) { return host::upper1252(p.extension().string()) == ext; };

  // Every table the archive touches: those it brings and those whose index
  // it brings.
  std::vector<fs::path> tables;
  std::set<std::string> seen;
  auto add = [&](const fs::path& table) {
    if (seen.insert(key(table)).second) tables.push_back(table);
  };
  for (const Landed& f : files)
    if (isExt(f.target, ".DBF")) add(f.target);
  for (const Landed& f : files) {
    if (!isExt(f.target, ".CDX")) continue;
    for (const base::CatalogTable& t : base::catalogTables())
      if (*t.indexFile && key(under(root, t.indexFile)) == key(f.target)) add(under(root, t.file));
    fs::path table = f.target;
    table.replace_extension(".dbf");
    if (at(table) || fs::exists(table)) add(table);
  }

  for (const fs::path& table : tables) {
    const Landed* t = at(table);
    std::error_code ec;
    if (!t && !fs::exists(table, ec)) continue;  // an index of no table
    dbf::TableFiles check;
    std::map<std::string, std::string> names;  // host path -> the name told
    check.table = t ? t->temp.string() : table.string();
    names[check.table] = t ? windowsName(t->name) : table.filename().string();
    fs::path memo = table;
    memo.replace_extension(".fpt");
    if (const Landed* m = at(memo)) {
      check.memo = m->temp.string();
      names[check.memo] = windowsName(m->name);
    } else {
      check.memo = dbf::memoPathFor(table.string());
    }
    for (const fs::path& index : indexes(table))
      if (const Landed* i = at(index)) {
        check.indexes.push_back(i->temp.string());
        names[i->temp.string()] = windowsName(i->name);
      }
    if (!t && check.indexes.empty()) continue;
    if (dbf::Status st = base::checkForeign(rt, check); !st) {
      auto it = names.find(st.file());
      return Outcome::fail(
          base::unreadableText(it != names.end() ? it->second : host::fileNameToRuntime(st.file()), st));
    }
  }
  return {};
}

}  // namespace backup
