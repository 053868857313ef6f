/*
 * Checks that a table, with its index files, tags and writability, can be used by the table
 * engine, and tells the user when it cannot. foreignTablesReadable walks the list and passes each
 * table to the named overload. That overload resolves each Windows name to a host path and calls
 * the file-set overload, which runs dbf::checkTable. On failure, the failing host file is mapped
 * back to the name the user knows, and unreadableText words it through fileProblem.
 */
#include "base/foreign.h"

#include <filesystem>

#include "gui/services.h"
#include "host/paths.h"
#include "base/error_words.h"
#include "xb/lib_areas.h"

namespace base {

namespace {

// An empty result means the name did not resolve, and callers report it as not found.
std::string hostPath(const std::string& windowsName) {
  auto p = host::resolve(windowsName);
  return p ? p->string() : std::string();
}

}  // namespace

dbf::Status checkForeign(xb::Runtime& rt, const dbf::TableFiles& files) {
  xb::DbfAreas* areas = xb::dbfAreas(rt);
  if (!areas) return dbf::Status::make(dbf::Errc::noTable, files.table, "open", "no table engine");
  dbf::Status st = dbf::checkTable(areas->workspace(), files);
  // The layout is marked changed whether or not the check passed.
  areas->layoutChanged();
  return st;
}

dbf::Status checkForeign(xb::Runtime& rt, const ForeignTable& t, std::string* name) {
  *name = t.table;
  dbf::TableFiles files;
  files.table = hostPath(t.table);
  if (files.table.empty()) return dbf::Status::make(dbf::Errc::notFound, t.table, "open", "invalid path");
  for (const std::string& index : t.indexes) {
    files.indexes.push_back(hostPath(index));
    if (files.indexes.back().empty()) {
      *name = index;
      return dbf::Status::make(dbf::Errc::notFound, index, "open", "invalid path");
    }
  }
  files.tags = t.tags;
  files.writable = t.writable;
  dbf::Status st = checkForeign(rt, files);
  if (!st) {
    // A failing file that matches neither the table nor an index is named from the table plus the
    // failing file's extension. For example, "C:\DAT\VENTAS.DBF" with a failure in "ventas.fpt"
    // gives "C:\DAT\VENTAS.fpt".
    bool known = st.file() == files.table;
    for (std::size_t i = 0; i < t.indexes.size(); ++i)
      if (st.file() == files.indexes[i]) *name = t.indexes[i], known = true;
    // The memo file: the table's name with the memo's extension.
    if (!known && !st.file().empty()) {
      // A dot counts as an extension only after the last backslash, so "C:\V.1\VENTAS" keeps its
      // full name.
      const std::size_t dot = t.table.find_last_of('.'), slash = t.table.find_last_of('\\');
      const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
      *name = t.table.substr(0, hasExt ? dot : t.table.size()) + std::filesystem::path(st.file()).extension().string();
    }
  }
  return st;
}

std::string unreadableText(const std::string& name, const dbf::Status& st) {
  return "El archivo " + name + " " + fileProblem(st) + ".";
}

bool foreignTablesReadable(xb::Runtime& rt, const std::vector<ForeignTable>& tables, const std::string& title,
                           const std::string& after) {
  // The first unreadable table stops the walk with one message, and tables after it are not
  // checked. The after text goes on a new line.
  for (const ForeignTable& t : tables) {
    std::string name;
    if (dbf::Status st = checkForeign(rt, t, &name); !st) {
      kit::MsgStop(unreadableText(name, st) + (after.empty() ? "" : "\r\n" + after), title);
      return false;
    }
  }
  return true;
}

}  // namespace base
