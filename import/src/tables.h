// Table helpers of the import: direct use of the table engine for the
// accounting product's files (opened shared and read-only) and for the
// working copy of the chart, with their failures turned into notices.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dbf/status.h"
#include "dbf/workarea.h"
#include "forms/registry.h"
#include "xb/runtime.h"

namespace imp::detail {

dbf::Workspace& workspace(xb::Runtime& rt);
// The area open under alias, or null.
dbf::WorkArea* area(xb::Runtime& rt, std::string_view alias);

// Field of the current record by name: "" / 0 / false when the table has no
// such field. Texts keep their trailing blanks.
std::string text(dbf::WorkArea& a, std::string_view field);
double number(dbf::WorkArea& a, std::string_view field);
bool logical(dbf::WorkArea& a, std::string_view field);
bool trimmedEmpty(const std::string& s);
// Writes a text field by name; false when there is none or the write failed.
bool putText(dbf::WorkArea& a, std::string_view field, std::string_view value);

// Sets a program-wide text variable, creating it public when missing.
void setGlobal(xb::Runtime& rt, const std::string& name, const std::string& value);

struct OpenOptions {
  bool readOnly = false;
  bool exclusive = false;
  std::vector<std::string> bags;  // index files (Windows-style); the first one's first tag controls
};
// Opens a Windows-style table path in the lowest free area under alias.
// The current area stays as it was.
dbf::Status openTable(xb::Runtime& rt, const std::string& alias, const std::string& windowsPath,
                      const OpenOptions& options, dbf::WorkArea** out = nullptr);
void closeTable(xb::Runtime& rt, std::string_view alias);

// The host path of a Windows-style path ("" when it cannot be resolved).
std::string hostPath(const std::string& windowsPath);

// The notice for a file of the import that could not be used: held by
// another workstation (try again), missing, or damaged.
void fileNotice(const dbf::Status& st, const std::string& windowsPath);
// The accounting product's files are not the program's own: a table is
// checked with its index files before it is read (base::checkForeign), and
// one that cannot be read is told in that notice. False then.
bool readable(xb::Runtime& rt, const std::string& windowsPath, const std::vector<std::string>& bags = {});

// The registry row of form n when it has an import button; null for any
// other form.
const forms::FormConstants* importForm(int form);

}  // namespace imp::detail
