#include "sample_indexes.h"

#include "dbf/workarea.h"

namespace imp::sample {

namespace fs = std::filesystem;

namespace {

std::string buildIndex(dbf::Workspace& ws, const fs::path& table, const fs::path& bag, const char* tag,
                       const char* key) {
  std::error_code ec;
  fs::remove(bag, ec);
  dbf::UseOptions o;
  o.exclusive = true;
  o.openStructuralIndex = false;
  o.alias = "SAMPLE";
  int area = 0;
  const int previous = ws.selected();
  dbf::Status st = ws.use(table.string(), o, &area);
  if (!st.ok()) return table.string() + ": " + st.message();
  dbf::TagOptions t;
  t.bagPath = bag.string();
  t.name = tag;
  t.keyText = key;
  t.forText = "!Deleted()";
  st = ws.area(area)->createTag(std::move(t));
  (void)ws.close(area);
  (void)ws.select(previous);
  return st.ok() ? std::string() : bag.string() + ": " + st.message();
}

}  // namespace

std::string buildCompanyIndexes(dbf::Workspace& ws, const fs::path& company) {
  std::string err = buildIndex(ws, company / "vkMae.dbf", company / "VKMAEX1.cdx", "CODIGO", "CODIGO");
  if (err.empty()) err = buildIndex(ws, company / "vkNom.dbf", company / "VKNOMX1.cdx", "NUMERO", "Str(APU_NOM,5,0)");
  return err;
}

std::string buildEditionIndexes(dbf::Workspace& ws, const fs::path& driveRoot) {
  for (const char* edition : {"DRNVS", "DRNCONTB"}) {
    std::error_code ec;
    if (!fs::is_directory(driveRoot / edition, ec)) continue;
    for (const auto& entry : fs::directory_iterator(driveRoot / edition)) {
      if (!entry.is_directory() || !fs::exists(entry.path() / "vkMae.dbf", ec)) continue;
      if (std::string err = buildCompanyIndexes(ws, entry.path()); !err.empty()) return err;
    }
  }
  return {};
}

}  // namespace imp::sample
