// The tables an archive brings, checked before they replace the program's:
// an archive is not the program's own file, and a table in it that cannot
// be read (cut, overwritten, an index of garbage) would otherwise meet the
// program later as a run-time error. Tables are found by extension (.dbf);
// each is checked with its memo file and with the index files the archive
// brings for it (the catalogue's index of the table and its structural
// .cdx); an index the archive brings alone is checked with the table it
// belongs to as it lies in the program folder.
#pragma once

#include <filesystem>
#include <vector>

#include "backup/archive.h"
#include "xb/runtime.h"

namespace backup {

// Success, or the notice's words naming the first file that cannot be read
// ("El archivo DATA\DatDecla.dbf está cortado: ...").
Outcome checkRestoredTables(xb::Runtime& rt, const std::filesystem::path& root, const std::vector<Landed>& files);

}  // namespace backup
