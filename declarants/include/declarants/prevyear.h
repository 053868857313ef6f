// Taking over last year's master data: the declarants, the property and
// vehicle records and each declarant's folder of import parameters, read from
// the previous installation \DRNIMP10 beside the program folder (only read).
//
// A declarant's folder is named by its own fields (CARPETA, CPATHPROG,
// IMPORT2). They come from another installation's files, so they are checked
// before they name anything on disk: the record of a declarant whose names
// could leave the installation is taken, its folder is not, and the closing
// notice says so. Files this year's folder already holds are kept.
//
// Last year's tables and this year's are checked before anything is opened
// or copied: a file that cannot be read is told in a notice and nothing
// changes.
//
// Texts are Windows-1252 bytes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xb {
class Runtime;
}

namespace declarants {

inline constexpr const char* kPreviousInstallation = "\\DRNIMP10";
// The file that tells last year's installation: its program.
inline constexpr const char* kPreviousProgram = "VKIMPR10.EXE";

// CARPETA trimmed when it is exactly 8 digits.
std::optional<std::string> checkedFolder(std::string_view carpeta);
// A relative folder name trimmed, "/" turned into "\", doubled, leading and
// trailing separators dropped, in upper case; none when it holds a drive, a
// "\\server" name, ".." or a character names may not hold. One leading
// separator is how stored names join the folder before them ("\DRNCONTB\").
// The blank text is the empty name.
std::optional<std::string> checkedRelative(std::string_view name);
// The folder of a declarant's import parameters relative to an installation
// (F\P\E, empty parts left out); none when one part fails its check.
std::optional<std::string> declarantFolder(std::string_view carpeta, std::string_view cpathprog,
                                           std::string_view import2);
// Files of a listed folder that are not copied: names starting with "." and
// the names ERROR, DATA, FORMS and JPG (any case, surrounding blanks ignored).
bool skippedFileName(std::string_view name);

// What one run took over and what it could not.
struct PrevYearResult {
  int declarants = 0;
  int properties = 0;
  int vehicles = 0;
  std::vector<std::string> refused;          // records not taken, one line each
  std::vector<std::string> folderNotCopied;  // declarants taken without their folder (unsafe name)
  std::vector<std::string> notCopied;        // files or folders that failed
  std::vector<std::string> kept;             // this year's files left as they were
};
// The closing notice of a run.
std::string prevYearNotice(const PrevYearResult& result);

// The plain files of the source folder copied into the target folder (host
// paths from Windows-style names), creating the target's folders; each
// failure named in failures. A file the target already holds (in any letter
// case) is kept and named in kept.
void copyDeclarantFolder(const std::string& sourceWin, const std::string& targetWin, const std::string& relative,
                         std::vector<std::string>& failures, std::vector<std::string>& kept);

// The whole run as the menu starts it (IMPORFICH2006): refuses while a table
// is open on this workstation or when no previous installation exists, else
// copies under the progress dialog and ends with the closing notice.
void importPreviousYear(xb::Runtime& rt);
// The copy itself over the open tables; the progress bar's hooks may be empty.
PrevYearResult copyPreviousYear(xb::Runtime& rt, const std::function<void(double)>& setTotal,
                                const std::function<void(double)>& advance);

void registerPrevYear(xb::Runtime& rt);

}  // namespace declarants
