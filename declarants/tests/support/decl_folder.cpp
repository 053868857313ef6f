#include "decl_folder.h"

#include "base/catalog.h"
#include "base/create.h"
#include "base/opener.h"
#include "base/program_runtime.h"
#include "host/dir.h"
#include "host/paths.h"
#include "prepared_folder.h"
#include "xb/lib_areas.h"

namespace declarants::test {

using xb::Value;

namespace {

// The tables the declarants touch.
constexpr const char* kTables[] = {"DATDECLA", "DATRTAJR", "DATIMPVT", "DATRETFT",
                                   "DATIMPIC", "DATRETIC", "DATRTANT", "DATRCPAG"};

}  // namespace

const base::CatalogTable* catalogEntry(const std::string& tableVar) {
  for (const base::CatalogTable& t : base::catalogTables())
    if (tableVar == t.tableVar) return &t;
  return nullptr;
}

std::string prepareDeclarantsFolder(const std::filesystem::path& folder) {
  std::string error = setup::test::prepareInstallationOnly(folder);
  if (!error.empty()) return error;
  host::PathScope paths({folder, {}, {}});
  xb::Runtime rt;
  const std::unique_ptr<xb::DbfAreas> areas = base::startRuntime(rt);
  base::declareStartVariables(rt);
  base::publiBases(rt);
  for (const std::string var : kTables) {
    const base::CatalogTable* table = catalogEntry(var);
    if (!table) return "no catalogue entry " + var;
    base::creaFic(rt, Value::text(table->templ), table->file, "");
    for (const base::CatalogTag& tag : table->tags) base::indexa(rt, table->file, table->indexFile, tag.key, tag.name);
    if (!host::fileExists(table->file)) return std::string("not created: ") + table->file;
  }
  return {};
}

}  // namespace declarants::test
