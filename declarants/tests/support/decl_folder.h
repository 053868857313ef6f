// The declarants tests' installation: the program folder with the declarant
// table and the return tables created from the structure catalogue, with
// their tags. The build prepares it once (prepare_declarants_folder); each
// test copies it.
#pragma once

#include <filesystem>
#include <string>

namespace base {
struct CatalogTable;
}

namespace declarants::test {

// The catalogue entry of a table by its variable ("DATDECLA"); null when none.
const base::CatalogTable* catalogEntry(const std::string& tableVar);

// Fills the empty folder; the error, "" on success.
std::string prepareDeclarantsFolder(const std::filesystem::path& folder);

}  // namespace declarants::test
