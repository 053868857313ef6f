// Start-up repair and general maintenance of the tables, with the presence
// check of the other workstations and the maintenance semaphore.
//
// INIARC runs the create and reindex passes at start-up. AUTOMANTEN upgrades,
// packs and reindexes every table, but only when no table is open on this
// workstation, no other workstation is active in the presence table and this
// workstation holds the semaphore. The catalogue's passes run as C++ calls
// from the runtime's MaintenancePasses, each inside a progress dialog.
//
// Presence table vkUsers.dbf (read only): TERMINAL, a workstation identity;
// ACTIVO, "S" while that workstation is active. The server's own record
// ("SERVIDOR.000") never counts.
//
// Semaphore file G_CAMINO + "VKSemaph":
//
//   offset  size  meaning
//   0       1     "%" while taken, byte 0 when free; a missing file is free
//
// The holder keeps the file open exclusively for the whole maintenance. That
// open is what keeps other workstations out, and the operating system drops
// it with the process, so a workstation that dies while holding the
// semaphore blocks nobody: the "%" it leaves behind is overwritten by the
// next holder (nobody could open the file exclusively while it was held).
// Handles are those of the runtime's file functions (FOPEN).
#pragma once

#include <functional>
#include <string>

#include "base/catalog.h"
#include "xb/runtime.h"

namespace base {

// VERIFUSUA's answer when another workstation is active; SEMLOCK's when the
// user gave up.
inline constexpr long long kUsersActive = 999999999;
inline constexpr long long kSemaphoreAbandoned = -1;

// The passes the repair and the maintenance run: the catalogue's own from
// the start. Tests put theirs in to watch the order.
using MaintenancePass = std::function<void(xb::Runtime&, PassProgress&)>;
struct MaintenancePasses {
  MaintenancePass create = iniBases;
  MaintenancePass pack = packBases;
  MaintenancePass index = indexBases;
};
MaintenancePasses& maintenancePasses(xb::Runtime& rt);

// Registers INIARC AUTOMANTEN VERIFUSUA SEMLOCK SEMUNLOCK SEMSTATUS SEMCRASH.
void registerMaint(xb::Runtime& rt);

// Create or upgrade, then reindex, every table; the current work area is kept.
void iniArc(xb::Runtime& rt);
// General maintenance; returns when done or refused.
void autoMantenimiento(xb::Runtime& rt);
// kUsersActive when another workstation is active, else semLock(rt, 5).
long long verifUsua(xb::Runtime& rt);

// Whether any of work areas 1..15 holds a table (maintenance, backup and
// restore run only when none does).
bool anyTableOpen(xb::Runtime& rt);

// G_CAMINO followed by "VKSemaph".
std::string semaphoreFile(xb::Runtime& rt);
// Takes the semaphore: the handle, or kSemaphoreAbandoned. After nTries
// failed attempts the user is asked whether to go on trying.
long long semLock(xb::Runtime& rt, int nTries = 200);
// Marks the semaphore free and closes the handle; whether the close succeeded.
bool semUnlock(xb::Runtime& rt, long long handle);
// True when nobody holds the semaphore.
bool semStatus(xb::Runtime& rt);
// Marks the semaphore free after a holder failed; false while someone holds
// it. True when the file is missing.
bool semCrash(xb::Runtime& rt);

}  // namespace base
