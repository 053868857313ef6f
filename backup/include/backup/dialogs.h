// The backup and restore screens: the entry dialog (SELEBACRES), the backup
// run (FWBACKUP: scan, compression, destination, copy) and the restore run
// (FWRESTORE: origin, checks, joining, extraction, and the notice asking for
// general maintenance once data were restored).
//
// Every dialog is built in code on the program's sand colour. Their control
// positions are the code's dialog units of two screen pixels; dialog sizes
// are screen pixels.
//
// The program folder is host::programFolder(); the list file, the work file
// FWBACKUP.TMP and the kept archive DRNIMP11.PK1 lie there. The destination
// and its kind come from the workstation file (backup/settings.h).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "backup/media.h"
#include "backup/settings.h"
#include "xb/runtime.h"

namespace backup {

inline constexpr const char* kBackupTitle = "Backup Dornavelle Quadrantis";
inline constexpr const char* kRestoreTitle = "Restore Dornavelle Quadrantis";
inline constexpr const char* kCompanyText = "Dornavelle Tributario";

// The removable medium at a mount point; tests give their own.
using MediumFactory = std::function<std::unique_ptr<Medium>(const std::filesystem::path& mountPoint)>;
void setMediumFactory(MediumFactory factory);  // empty: the real mount point

void selectBackupRestore(xb::Runtime& rt);            // SELEBACRES
void runBackupOrRestore(xb::Runtime& rt, char mode);  // FWBACRES("B" / "R")
void runBackup(xb::Runtime& rt);                      // FWBACKUP
void runRestore(xb::Runtime& rt);                     // FWRESTORE

// SELEBACRES FWBACRES FWBACKUP FWRESTORE
void registerBackup(xb::Runtime& rt);

}  // namespace backup
