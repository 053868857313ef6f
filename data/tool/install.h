// Preparing an installation folder: the structure catalogue, the presence
// table, the printer-sequence table, the line definitions of the nine forms,
// the printer-adjustment guide JPG\impresora01.rtf and the folders the
// program expects. Only what is missing is added;
// nothing that exists is overwritten (an empty line-definition table is
// filled, having no lines to lose).
//
// The data tables themselves are not made here: the program's first start
// creates them from the catalogue.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "structures.h"

namespace setup {

// One row of CodChar.dbf.
struct CodCharRow {
  std::string code;  // "CHR(27)+CHR(80)"
  std::string type;  // "FNT"
  friend bool operator==(const CodCharRow&, const CodCharRow&) = default;
};

// Reads the source of CodChar.dbf (data/codchar.txt); on failure returns
// nothing and sets error to "<line>: what". A last term CHR(a..b) stands for
// one row per byte from a to b, in that order.
std::optional<std::vector<CodCharRow>> parseCodChar(std::string_view text, std::string* error = nullptr);

struct InstallResult {
  std::vector<std::string> done;  // what was added, one line each
  std::string error;              // empty on success
  bool ok() const { return error.empty(); }
};

// Prepares folder from the given sources (the texts of structures.txt,
// codchar.txt, formlines.txt, backup.lst and impresora01.rtf; without line
// definitions no line table is written; without a backup list no
// BACKUP.LST; without a guide no guide).
InstallResult prepareInstallation(const std::filesystem::path& folder, std::string_view structuresText,
                                  std::string_view codcharText, std::string_view formLinesText = {},
                                  std::string_view backupList = {}, std::string_view printerGuide = {});
// The same with the sources built into the program.
InstallResult prepareInstallation(const std::filesystem::path& folder);

// A print script of the installation: its file name and its bytes. A name
// holding ".VK" lies in the program folder (the header and title scripts),
// any other in FORMS\, as the script runner looks for them.
struct ScriptFile {
  std::string name;
  std::string bytes;
};

// Writes each script that is missing; an existing one (the user's own
// changes) stays.
std::string prepareScripts(const std::filesystem::path& folder, const std::vector<ScriptFile>& scripts,
                           std::vector<std::string>& done);

// The script store, empty: vkFuente.dbf and its text file vkFuente.dbt,
// each when missing.
std::string prepareScriptStore(const std::filesystem::path& folder, const std::vector<Structure>& structures,
                               std::vector<std::string>& done);

// The sources as they were when the program was built.
std::string_view embeddedStructures();
std::string_view embeddedCodChar();
std::string_view embeddedFormLines();
const std::vector<ScriptFile>& embeddedScripts();
// The backup list a new installation gets: every table, memo and index file
// of the program folder's subfolders.
std::string_view embeddedBackupList();
std::string_view embeddedPrinterGuide();
// The tax calendar's pages (CalDian1.rtf ...), installed in JPG\ when missing.
const std::vector<ScriptFile>& embeddedCalendarPages();

// Writes each page into the folder's JPG\ (made when missing); a page the
// installation already has stays.
std::string preparePages(const std::filesystem::path& folder, const std::vector<ScriptFile>& pages,
                         std::vector<std::string>& done);

}  // namespace setup
