// The program's data tables: their files, index files and tags, held in
// program-wide variables (DATDECLA, DATDECLX ...) so screens, scripts and
// maintenance name a table through one variable; and the three passes over
// them (create or upgrade, reindex, pack), run inside a progress dialog.
//
// The passes drive the dialog through PassProgress, a C++ call. The routines
// scripts call (INIBASES ...) take the dialog's bar and text control as
// xBase objects and drive them by message (SetTotal, Set, End; SetText); a
// routine given anything but an object skips those messages.
#pragma once

#include <string>
#include <vector>

#include "base/progress.h"
#include "xb/runtime.h"
#include "xb/value.h"

namespace forms {
class Registry;
}

namespace base {

struct CatalogTag {
  const char* name;
  const char* key;
};

// One table of the catalogue, in the order of the create and pack passes.
struct CatalogTable {
  const char* tableVar;          // "DATDECLA"
  const char* file;              // "DATA\DatDecla.dbf"
  const char* indexVar;          // "DATDECLX", "" for the line-definition tables
  const char* indexFile;         // "DATA\DatDeclx.cdx", ""
  const char* templ;             // "DatDecla.INI"
  std::vector<CatalogTag> tags;  // in creation order
};

// The tables in step order: the returns of the forms kept with their
// declarant, the declarants, every form's line table, the property and
// vehicle records, the other forms' returns (21 with the program's forms).
const std::vector<CatalogTable>& catalogTables();
// The same for the forms of another registry.
std::vector<CatalogTable> catalogTables(const forms::Registry& registry);

// Registers PUBLIBASES NOMBBASES INIBASES INDEXBASES PACKBASES PACA.
void registerCatalog(xb::Runtime& rt);

// Declares the table variables (and the forms' import parameter tables,
// PARMFOR1 ..) as program-wide and fills them. These and the passes take the
// tables of the runtime's forms (forms::registry).
void publiBases(xb::Runtime& rt);
void nombBases(xb::Runtime& rt);

// The three passes (INIBASES, INDEXBASES, PACKBASES).
void iniBases(xb::Runtime& rt, PassProgress& progress);
void indexBases(xb::Runtime& rt, PassProgress& progress);
void packBases(xb::Runtime& rt, PassProgress& progress);
// Packs one table opened exclusively as "EL_ALIAS"; false when it could not be opened.
bool paca(xb::Runtime& rt, const std::string& file);

}  // namespace base
