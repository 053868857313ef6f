// The program folder the form tests start from: the catalogue, the line
// tables, and the declarants, income-tax, sales-tax, withholding and receipt
// tables with their index files.
// The build prepares it once (prepare_forms_folder); the fixture copies it
// for each test.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "xb/lib_areas.h"
#include "xb/runtime.h"

namespace forms::test {

// The runtime as the program's start-up leaves it, for the parts these
// tests touch.
void makeRuntime(std::unique_ptr<xb::Runtime>& rt, std::unique_ptr<xb::DbfAreas>& areas);

// Fills the empty folder; the error, "" on success.
std::string prepareFormsFolder(const std::filesystem::path& folder);

}  // namespace forms::test
