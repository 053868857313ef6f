// Creation and structure upgrade of tables from the structure catalogue.
//
// The catalogue DRNBASES.INI (program folder, alias "DRNBASES", one tag
// "Archivo" in DrnBases.cdx) holds one record per template: ARCHIVO, the
// template name in upper case ("DATRTAJR.INI"), and ESTRUCTURA, the fields as
// an array literal {{"NAME","C",10,0},{...}}. A template name that is not in
// the catalogue names a table file whose own structure is the wanted one.
//
// ESTRUCTURA texts are data: they are read with the runtime's literal-only
// reader and never run as code. A text of 498 characters or more is read one
// field array at a time (cut at each "}"), as older catalogues were written
// for; a text that cannot be read is a run-time error.
//
// Replacing a table keeps it whole on every failure: the old .dbf and its
// memo file are renamed aside to "~" + their names in the same folder
// (refused while any workstation has the table open, which the error handler
// is told of), the new table is built under the table's own name from the
// aside copy, and only then is the copy erased. Any failure erases what was
// built and renames the old files back, so a new .dbf is never paired with
// the old memo file. Aside files found later (the process died midway) are
// put back when the table is missing; with both present the upgrade is
// refused and neither is touched.
#pragma once

#include <string>

#include "xb/runtime.h"
#include "xb/value.h"

namespace base {

// Registers CREA_FIC, CREARDBF and IGUALEST.
void registerCreate(xb::Runtime& rt);

// Creates table (a Windows-style name) when missing, or upgrades it when its
// structure differs from the wanted one. structure is a template name or a
// structure array. tmpDir is kept for callers; the rebuild happens beside the
// table. Leaves the current work area as it found it.
void creaFic(xb::Runtime& rt, const xb::Value& structure, const std::string& table, const std::string& tmpDir);
// The structure of a template: from the catalogue, else from the template
// table itself; an empty array after a run-time error. Unless noCreate, a
// template file is written from a catalogue structure (or over an empty
// template).
xb::Value crearDbf(xb::Runtime& rt, const std::string& templ, bool noCreate = false);
// Same count and, entry by entry, equal name (case-sensitive), type, length
// and decimals.
bool igualEst(const xb::Value& a, const xb::Value& b);
// Reads an ESTRUCTURA text (trimmed) as described above; false when it is
// malformed (nothing is run).
bool readEstructura(const std::string& text, xb::Value& out);

}  // namespace base
