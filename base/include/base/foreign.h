// Tables the program does not own: another year's installation, the
// accounting product's files, the tables of an archive being restored. They
// may be cut, overwritten or missing, which is an ordinary condition: each
// is checked (dbf::checkTable) before the program relies on it, and one that
// cannot be read is told in a stop notice naming the file and what is wrong
// with it, never met later as a run-time error.
#pragma once

#include <string>
#include <vector>

#include "dbf/check.h"
#include "xb/runtime.h"

namespace base {

// A table as its reader opens it; names are Windows-style, as the program
// names its files.
struct ForeignTable {
  std::string table;
  std::vector<std::string> indexes;
  std::vector<std::string> tags;  // selected by name
  bool writable = false;          // opened for writing (shared), as ABRIR opens
};

// The first problem of the table and its files, as the engine reports it;
// *name gets the Windows-style name of the file concerned.
dbf::Status checkForeign(xb::Runtime& rt, const ForeignTable& t, std::string* name);
// The same over host paths (files not under their own names, as the
// entries of an archive before they land).
dbf::Status checkForeign(xb::Runtime& rt, const dbf::TableFiles& files);

// "El archivo \DRNIMP10\DATA\DatDecla.dbf está cortado: termina antes de su
// último registro."
std::string unreadableText(const std::string& name, const dbf::Status& st);

// Checks the tables in turn; the first that cannot be read is told in a stop
// notice (its text followed by `after` on a line of its own when given) and
// the answer is false.
bool foreignTablesReadable(xb::Runtime& rt, const std::vector<ForeignTable>& tables, const std::string& title,
                           const std::string& after = {});

}  // namespace base
