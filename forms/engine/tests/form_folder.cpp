#include "form_folder.h"

#include "base/catalog.h"
#include "base/create.h"
#include "base/editvars.h"
#include "base/opener.h"
#include "base/util.h"
#include "host/paths.h"
#include "install.h"
#include "xb/lib.h"
#include "xb/lines.h"

namespace forms::test {

namespace fs = std::filesystem;
using xb::Value;

void makeRuntime(std::unique_ptr<xb::Runtime>& rt, std::unique_ptr<xb::DbfAreas>& areas) {
  rt = std::make_unique<xb::Runtime>();
  xb::registerLibrary(*rt);
  xb::applyStartupSettings(*rt);
  areas = std::make_unique<xb::DbfAreas>(*rt);
  base::registerUtil(*rt);
  base::registerEditVars(*rt);
  base::registerOpener(*rt);
  base::registerCatalog(*rt);
  base::registerCreate(*rt);
  base::makeOpenRegistry(*rt);
  rt->declarePublic("NETER", Value::logical(false));
  rt->declarePublic("G_CAMINO", Value::text(""));
  rt->declarePublic("_ME", Value());
  rt->declarePublic("ANIOFISCRT", Value::text("2010"));
  rt->declarePublic("ANIOFISCIV", Value::text("2011"));
  rt->declarePublic("LHAYQUADRANT", Value::logical(false));
  rt->declarePublic("LHAYCONTABLE", Value::logical(false));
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
    if (name != "DATDECLA" && name != "DATRTAJR" && name != "DATRTANT" && name != "DATIMPVT" && name != "DATRETFT" &&
        name != "DATRCPAG")
      continue;
    base::creaFic(*rt, Value::text(t.templ), t.file, "");
    for (const base::CatalogTag& tag : t.tags) base::indexa(*rt, t.file, t.indexFile, tag.key, tag.name);
  }
  areas.reset();
  rt.reset();
  return {};
}

}  // namespace forms::test
