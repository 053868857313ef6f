// The property and vehicle records: their two master-data windows
// (DATOSBASEPRED over DATA\DatPredi.dbf under the alias DatosPredi,
// DATOSBASEVEHI over DATA\DatVehic.dbf under DatosVehic), the record dialogs
// that create and change them (FICHAPREDIAL, FICHAVEHICULO) and their
// deletion. The windows' panel buttons open the property-tax and vehicle-tax
// forms for the record under the cursor.
//
// Deleting a record leaves its stored returns: a new record with the same
// registration number or plate finds them again.
#pragma once

#include <string>

#include "property_vehicle/record_rules.h"

namespace kit {
class TSBrowse;
class TMdiChild;
}  // namespace kit
namespace xb {
class Runtime;
}

namespace propveh {

// UTF-8; the runtime's titles are host::cp1252(...) of these.
inline constexpr const char* kPropertyTitle = "Datos básicos del Declarante Impuesto Predial Unificado";
inline constexpr const char* kVehicleTitle = "Datos básicos del Declarante Impuesto Vehículos Automotores";

// The window's table alias: the master alias of the subject's form in the
// forms' registry ("DatosPredi", "DatosVehic").
const char* aliasOf(Subject s);

// DATOSBASEPRED / DATOSBASEVEHI: opens the window unless it is open.
void openWindow(xb::Runtime& rt, Subject s);
// The open window and its grid, if any.
kit::TMdiChild* window(Subject s);
kit::TSBrowse* grid(Subject s);
// The windows' orders: "Ma" or "Pl" 6, "Do" 1, "No" 4, anything else 6.
int orderOfChoice(const std::string& item);

// What the record dialog holds besides the edit variables.
struct RecordChoices {
  int ownerKind = 1;                  // 1 individual, 2 legal entity
  int antig = 1, uso = 1, blind = 1;  // vehicle only
};

// FICHAPREDIAL / FICHAVEHICULO: mode 'I' insert, 'M' modify, 'B' delete.
// Modifying when no record is shown (the table holds only deleted records)
// is refused with a notice.
void editRecord(xb::Runtime& rt, Subject s, char mode, kit::TSBrowse* grid);
// GRABADATBASEPRD / GRABADATBASEVEH: checks, codes and writes the edit
// variables into the window's table (a record appended first for 'I').
// False when nothing was written (the user has been told why).
bool saveRecord(xb::Runtime& rt, Subject s, char mode, kit::TSBrowse* grid, const RecordChoices& c);
// After the user confirms, deletes the record under the cursor under
// REC_LOCK; when the lock is refused the user is told and nothing is
// deleted. The grid goes to the record that followed it.
void deleteRecord(xb::Runtime& rt, Subject s, kit::TSBrowse* grid);

// DATOSBASEPRED, DATOSBASEVEHI, FICHAPREDIAL, FICHAVEHICULO,
// GRABADATBASEPRD and GRABADATBASEVEH.
void registerRecords(xb::Runtime& rt);

}  // namespace propveh
