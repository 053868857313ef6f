// Checking a table and its index files before a reader relies on them.
//
// Files the program does not own (another year's installation, another
// product's tables, the tables of an archive being restored) may be cut,
// overwritten or missing. A reader checks them first and, when one cannot be
// read, tells the user instead of meeting the damage in the middle of its
// work. The check opens the files as the reader will and reads all of them:
// the table's header, every record and memo text, each index file's
// directory, every tag's tree with the record numbers it names, and the tags
// the reader will select by name. Its answer is the engine's own status for
// the first problem, naming the file (and the place in it).
#pragma once

#include <string>
#include <vector>

#include "dbf/status.h"

namespace dbf {

class Workspace;

struct TableFiles {
  std::string table;                 // host path
  std::string memo;                  // host path; empty: beside the table (memoPathFor)
  std::vector<std::string> indexes;  // host paths of the index files the reader opens
  std::vector<std::string> tags;     // tags the reader selects by name
  bool writable = false;             // the reader opens the table for writing (shared)
};

// Checks in a free work area of ws (whose compiler the tag keys must pass,
// as they will when the reader opens them), closed again before it returns;
// the selected area stays as it was. A tag whose key cannot run here is
// Errc::tagRefused, a tag asked for that no index file holds Errc::noOrder
// (its name in `where` as "tag NAME").
Status checkTable(Workspace& ws, const TableFiles& files);

}  // namespace dbf
