#include "decl_folder.h"

#include "base/catalog.h"
#include "base/create.h"
#include "base/editvars.h"
#include "base/opener.h"
#include "base/util.h"
#include "host/dir.h"
#include "host/paths.h"
#include "prepared_folder.h"
#include "xb/lib.h"
#include "xb/lib_areas.h"
#include "xb/lines.h"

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
  xb::registerLibrary(rt);
  xb::applyStartupSettings(rt);
  xb::DbfAreas areas(rt);
  base::registerUtil(rt);
  base::registerEditVars(rt);
  base::registerOpener(rt);
  base::registerCatalog(rt);
  base::registerCreate(rt);
  base::makeOpenRegistry(rt);
  rt.declarePublic("NETER", Value::logical(false));
  rt.declarePublic("G_CAMINO", Value::text(""));
  rt.declarePublic("_ME", Value());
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
