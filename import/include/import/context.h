// Where a declarant's balances come from: the two editions of the accounting
// product at the root of the drive, their companies' register, the choice of
// edition and company stored in the declarant record, and the import context
// that forms and the parameter screen load from it (program-wide variables).
//
// The declarant's parameter folder for a company is
//   CARPETA \ <edition folder, "DRNVS" or "DRNCONTB"> \ <company folder>
// relative to the program folder; it holds ParmFor1.dbf .. ParmFor6.dbf and
// the working copy of the company's chart of accounts.
//
// Folder names come from files other programs and other workstations write
// (the register's CAMINO, the declarant's IMPORT2 and CARPETA), so they are
// used only when they are plain relative names: no drive, no leading
// separator, no "." or ".." step. The edition root CPATHPROG must be one of
// the two editions' roots (or empty).
#pragma once

#include <array>
#include <map>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xb/runtime.h"

class QWidget;

namespace imp {

struct Edition {
  int number;          // 1, 2
  const char* name;    // "Dornavelle Quadrantis"
  const char* root;    // "\DrnVs\" (CPATHORIGEN)
  const char* folder;  // "DRNVS": the root without separators, upper case
  const char* exe;     // with the dll, the files that tell it is installed
  const char* dll;
  const char* flag;  // program-wide flag set at start-up
};
const std::array<Edition, 2>& editions();
// The edition a root folder text names: 1 when it holds "DRNVS" (any case),
// 2 when it holds "DRNCONTB", else 1.
const Edition& editionOf(std::string_view root);
bool editionInstalled(const Edition& e);

// The declarant's stored choice (fields of the declarant record).
struct SourceChoice {
  std::string company;  // IMPORT1
  std::string folder;   // IMPORT2, as stored
  std::string root;     // CPATHPROG
  std::string period;   // ULT_PER
  std::string carpeta;  // CARPETA
};

// The import context: one member per program-wide variable.
struct Context {
  std::string cEmpresa, cElPath, cPathOrigen, cPathEmpr, cPrograma, cPeriodo;
  std::string cLaCarpeta;  // CARPETA + "\", "" without a folder
  std::string cLaRuta;     // the company's accounting files
  std::string gCamino;     // the declarant's parameter folder for the company
  // The parameter table of each form with an import button, by form number.
  std::map<int, std::string> parmFor;

  bool hasCompany() const;  // company, its folder and the edition known
};

Context contextOf(const SourceChoice& choice);
// Sets the program-wide variables (creating missing ones).
void publish(xb::Runtime& rt, const Context& ctx);
// Reads them back (blank for missing ones).
Context currentContext(xb::Runtime& rt);

bool plainRelativeFolder(std::string_view name);
bool knownEditionRoot(std::string_view root);
// The first folder name of the choice that may not be used, when any. An
// empty CARPETA is refused once a company is stored (the folder would fall
// on the root of the drive).
std::optional<std::string> refusedFolder(const SourceChoice& choice);
void noticeRefusedFolder(const std::string& name);

// The folders of the parameter tree, outermost first:
// "00000123\", "00000123\DRNVS\", "00000123\DRNVS\EMPRESA1\".
std::vector<std::string> folderTree(const Context& ctx);

// One entry of a companies' register.
struct Company {
  std::string name;        // EMPRESA
  std::string folder;      // CAMINO
  std::string lastPeriod;  // ULT_PER
};
// The register root + "vkCtl.org" in record order; empty (after a notice)
// when it cannot be read.
std::vector<Company> readRegister(xb::Runtime& rt, const std::string& root);

// ACTUDATIMPOR: the context of the current record of DatosDecl.
void loadContext(xb::Runtime& rt);
// RECREACARPETASIMPORT: creates the missing folders of the current context
// and, when the company folder was missing, the six parameter tables.
void repairFolders(xb::Runtime& rt);
// Creates the missing parameter tables of the context (and upgrades existing
// ones) from the template ParmFor1.INI; erases the template file afterwards
// when asked.
void createParameterTables(xb::Runtime& rt, const Context& ctx, bool eraseTemplate);

// SELECCEMPR0. mode 'N': first choice, centred; 'M': change from the
// parameter screen, placed beside parent. captions gets program, company
// and period after a change in mode 'M'. DatosDecl must be open.
struct ChoiceScreen {
  char mode = 'N';
  QWidget* parent = nullptr;
  std::function<void(const Context&)> captions;
};
void chooseCompany(xb::Runtime& rt, const ChoiceScreen& screen);
// The part of the choice after the dialog: stores the company in the
// declarant record, sets the context, creates the folders and tables.
// False when nothing was stored (refused folder, record not lockable).
bool storeChoice(xb::Runtime& rt, const Edition& edition, const Company& company);

// ACTUDATIMPOR SELECCEMPR0 CARGAVKCTL RECREACARPETASIMPORT.
void registerContext(xb::Runtime& rt);

}  // namespace imp
