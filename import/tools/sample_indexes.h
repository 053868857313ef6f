// The index files of the accounting product's sample editions
// (tests/fixtures/import/drive): VKMAEX1.cdx over the chart, tag CODIGO, and
// VKNOMX1.cdx over the account names, tag NUMERO on Str(APU_NOM,5,0), written
// by our table engine in every company folder of an edition.
#pragma once

#include <filesystem>
#include <string>

namespace dbf {
class Workspace;
}

namespace imp::sample {

// Builds both index files in one company folder, replacing old ones; the
// workspace needs the runtime's expression compiler (a live xb::DbfAreas).
// An empty text on success, else what failed.
std::string buildCompanyIndexes(dbf::Workspace& ws, const std::filesystem::path& company);

// The same for every company folder (a subfolder holding vkMae.dbf) of the
// editions DRNVS and DRNCONTB under driveRoot.
std::string buildEditionIndexes(dbf::Workspace& ws, const std::filesystem::path& driveRoot);

}  // namespace imp::sample
