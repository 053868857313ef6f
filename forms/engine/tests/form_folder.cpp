/*
 * Builds the runtime the form tests use and fills a fresh program folder. It runs the installation
 * into the folder, then uses a temporary runtime, pointed at the folder by a path scope, to create
 * six catalogued tables with their indexes: the declarants table and the return tables.
 */
#include "form_folder.h"

#include "base/catalog.h"
#include "base/create.h"
#include "base/opener.h"
#include "base/program_runtime.h"
#include "host/paths.h"
#include "install.h"

namespace forms::test {

namespace fs = std::filesystem;
using xb::Value;

void makeRuntime(std::unique_ptr<xb::Runtime>& rt, std::unique_ptr<xb::DbfAreas>& areas) {
  rt = std::make_unique<xb::Runtime>();
  areas = base::startRuntime(*rt);
  base::declareStartVariables(*rt);
  rt->declarePublic("ANIOFISCRT", Value::text("2010"));
  rt->declarePublic("ANIOFISCIV", Value::text("2011"));
  base::publiBases(*rt);
}

std::string prepareFormsFolder(const fs::path& folder) {
  setup::InstallResult r = setup::prepareInstallation(folder);
  if (!r.ok()) return r.error;
  host::PathScope paths({folder, {}, {}});
  std::unique_ptr<xb::Runtime> rt;
  std::unique_ptr<xb::DbfAreas> areas;
  makeRuntime(rt, areas);
  for (const base::CatalogTable& t : base::catalogTables()) {
    const std::string name = t.tableVar;
    // Only these six tables are made here; a test creates any other table it needs with
    // createTable.
    if (name != "DATDECLA" && name != "DATRTAJR" && name != "DATRTANT" && name != "DATIMPVT" && name != "DATRETFT" &&
        name != "DATRCPAG")
      continue;
    base::creaFic(*rt, Value::text(t.templ), t.file, "");
    for (const base::CatalogTag& tag : t.tags) base::indexa(*rt, t.file, t.indexFile, tag.key, tag.name);
  }
  // The work areas are released before the runtime that started them.
  areas.reset();
  rt.reset();
  return {};
}

}  // namespace forms::test
