// The table opener every screen uses, its closer, tag building and the record
// and file locks that wait while another workstation holds them.
//
// The open-table registry: four program-wide arrays of 15 entries, one per
// work area 1..15, created at start-up (a runtime that skips start-up
// creates them with base::declareStartVariables). Areas above 15 are not
// recorded.
//
//   array     element  start  meaning
//   INDICES   text     " "    index files open in the area, joined by one blank
//   ULT_REC   number   NIL    record the area stood on when ABRIR found its
//                             alias already open
//   ULT_IND   text     NIL    INDICES of the area at that moment
//   ABIERTA   logical  .F.    ABRIR found the alias open: CERRAR restores the
//                             area instead of closing it
//
// NETER is the program-wide network-error flag the error handler raises.
//
// Everything reaches the tables through the runtime's work-area functions, so
// engine failures take the one road to the error handler: a sharing violation
// on open comes back as NetErr(), anything else is the handler's.
//
// Waiting: the second between two open attempts is slept through
// host::services() in small steps; a key press (base::setKeyCheck) ends it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xb/runtime.h"

namespace base {

// The work areas the registry keeps: 1..kRegistryAreas.
inline constexpr int kRegistryAreas = 15;

// Registers ABRIR CERRAR USADA SET_INDEX RECU_IND INDEXA REC_LOCK PROTEGER
// DESPROTEGER NETERROR NAME QUITAR_CAM QUITAR_EXT.
void registerOpener(xb::Runtime& rt);

// Creates INDICES, ULT_REC, ULT_IND and ABIERTA with their start values.
void makeOpenRegistry(xb::Runtime& rt);

// Opens file under alias ("E..." in mode: exclusive, else shared) with up to
// six index files. Two tries a second apart, then asks whether to retry.
// False when the alias was already open (its area is then selected and on
// its first record) or when the user gave up.
bool abrir(xb::Runtime& rt, const std::string& alias, const std::string& file, const std::string& mode,
           const std::vector<std::string>& indexes = {});
// Closes what ABRIR opened, or restores an area ABRIR found already open.
// An empty alias works on the current area.
void cerrar(xb::Runtime& rt, const std::string& alias = {});
// True when one of work areas 1..15 holds the alias (upper case, exact).
bool usada(xb::Runtime& rt, const std::string& alias);
// Clears the current area's order list and opens the index files in order;
// the first tag of the first file becomes the controlling order.
bool setIndex(xb::Runtime& rt, const std::vector<std::string>& indexes);
// Builds one tag (for "!Deleted()") with cTable opened exclusively apart.
void indexa(xb::Runtime& rt, const std::string& table, const std::string& bag, const std::string& key,
            const std::string& tag, bool unique = false);
// Locks the current record; nTries 0 means without limit.
bool recLock(xb::Runtime& rt, int tries = 10);
// nWait 0: record, 1: whole table, both waiting with a stop box after each
// failed try; 2 or more: one try at the whole table.
bool proteger(xb::Runtime& rt, int wait);
void desproteger(xb::Runtime& rt);
// NETER, which is then reset to false.
bool netError(xb::Runtime& rt);

// "DATA\DatDecla.dbf" -> "DatDecla": the text after the last "\", cut before
// the first ".", padded with blanks to 8.
std::string nameOf(std::string_view path);
std::string quitarCam(std::string_view path);
std::string quitarExt(std::string_view name);

}  // namespace base
