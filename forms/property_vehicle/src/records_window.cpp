// The property and vehicle windows and the deletion of their records (see
// property_vehicle/records.h).
#include "base/opener.h"
#include "dbf/workarea.h"
#include "forms/registry.h"
#include "declarants/master_window.h"
#include "declarants/record.h"
#include "declarants/window.h"
#include "host/codepage.h"
#include "gui/services.h"
#include "gui/text.h"
#include "property_vehicle/records.h"
#include "xb/registry.h"
#include "xb/runtime.h"
#include "host/codepage.h"
#include "xb/call.h"
#include "xb/tables.h"
#include "base/notice.h"
#include "host/blanks.h"

namespace propveh {

namespace {

using declarants::fieldText;
using xb::Value;

using xb::call;

// Returns the trimmed text of a text value and an empty string for any other kind, so a non-text
// field adds nothing to the deletion question.
std::string textOf(const Value& v) { return v.isText() ? host::trimmed(v.asText()) : std::string(); }

// window() and grid() look the open window up by this same title, so it must stay the one setup()
// gives the window.
std::string title(Subject s) { return host::cp1252(s == Subject::Property ? kPropertyTitle : kVehicleTitle); }

std::string documentKind(dbf::WorkArea& a) { return declarants::idTypeText(host::trimmed(fieldText(a, "DOC_T"))); }

// Builds the master-window description for one subject; property and vehicle differ in table and
// index variables, default files, order list, columns and frozen columns.
declarants::MasterWindowSetup setup(xb::Runtime& rt, Subject s) {
  declarants::MasterWindowSetup w;
  const bool property = s == Subject::Property;
  w.title = title(s);
  w.name = property ? "property" : "vehicle";
  w.alias = aliasOf(s);
  w.tableVar = property ? "DATPREDI" : "DATVEHIC";
  w.defaultTable = property ? "DATA\\DatPredi.dbf" : "DATA\\DatVehic.dbf";
  w.indexVar = property ? "DATPREDX" : "DATVEHIX";
  w.defaultIndex = property ? "DATA\\DatPredx.cdx" : "DATA\\DatVehix.cdx";
  // Order 6 is what orderOfChoice gives the first list item ("Matrícula Inmobiliaria" or "Placa"),
  // so the starting order matches the first choice.
  w.startOrder = 6;
  w.orderItems = {property ? host::cp1252("Matrícula Inmobiliaria") : std::string("Placa"), "Documento Propietario",
                  "Nombre Propietario"};
  w.orderOf = orderOfChoice;
  w.orderListWidth = 175;
  if (property) {
    w.columns = {
        {"C.H.I.P.", [](dbf::WorkArea& a) { return fieldText(a, "CHIP1") + fieldText(a, "CHIP2"); }, kit::Align::Left,
         75},
        {host::cp1252("Matrícula\r\nInmobiliaria"), [](dbf::WorkArea& a) { return fieldText(a, "MATINM"); },
         kit::Align::Left, 110},
        {host::cp1252("Cédula\r\nCatastral"), [](dbf::WorkArea& a) { return fieldText(a, "CEDCAT"); }, kit::Align::Left,
         140},
        {"Tipo\r\nDoc.", documentKind, kit::Align::Center, 35},
        {host::cp1252("Número  "), declarants::documentCell, kit::Align::Right, 100},
        {"Propietario", declarants::personOrCompany, kit::Align::Left, 395},
    };
  } else {
    w.columns = {
        {"Placa", [](dbf::WorkArea& a) { return fieldText(a, "PLACA"); }, kit::Align::Left, 80},
        {"Tipo\r\nDoc.", documentKind, kit::Align::Center, 35},
        {host::cp1252("Número  "), declarants::documentCell, kit::Align::Right, 100},
        {"Propietario", declarants::personOrCompany, kit::Align::Left, 445},
    };
  }
  // Freezes the identifying columns: C.H.I.P., Matrícula and Cédula for property, Placa for
  // vehicle.
  w.frozenColumns = property ? 3 : 1;
  w.gradeTo = kit::nRGB(128, 128, 192);
  w.gridLeft = 225;
  w.splitterLeft = 220;
  w.buttons = declarants::formButtons(rt, property ? forms::SubjectKind::Property : forms::SubjectKind::Vehicle, 212);
  // Captures the runtime by reference, so the runtime must outlive the window that calls this.
  w.edit = [&rt, s](char mode, kit::TSBrowse* g) { editRecord(rt, s, mode, g); };
  return w;
}

// Script function DATOSBASEPRED: ignores its arguments and returns an empty value.
Value fnDatosBasePred(xb::Runtime& rt, xb::Args&) {
  openWindow(rt, Subject::Property);
  return {};
}

Value fnDatosBaseVehi(xb::Runtime& rt, xb::Args&) {
  openWindow(rt, Subject::Vehicle);
  return {};
}

}  // namespace

// Form 7's constants hold the property alias, form 8's the vehicle alias.
const char* aliasOf(Subject s) { return forms::formConstants(s == Subject::Property ? 7 : 8).masterAlias(); }

void openWindow(xb::Runtime& rt, Subject s) {
  // The frame, named after the matching script function, lives until openMasterWindow returns.
  xb::Frame frame(rt, s == Subject::Property ? "DATOSBASEPRED" : "DATOSBASEVEHI");
  declarants::openMasterWindow(rt, setup(rt, s));
}
kit::TMdiChild* window(Subject s) { return declarants::masterWindow(title(s)); }
kit::TSBrowse* grid(Subject s) { return declarants::masterGrid(title(s)); }

// Decides by the first two characters: "Documento Propietario" gives 1, "Nombre Propietario" gives
// 4, and anything else, such as "Placa", gives 6.
int orderOfChoice(const std::string& item) {
  const std::string two = item.substr(0, 2);
  if (two == "Do") return 1;
  if (two == "No") return 4;
  return 6;
}

// Selects the subject's alias, asks for confirmation, locks and deletes the current record,
// unlocks it, then repositions the grid; nothing happens without a work area or at end of file.
void deleteRecord(xb::Runtime& rt, Subject s, kit::TSBrowse* grid) {
  const char* alias = aliasOf(s);
  xb::selectByAlias(rt, alias);
  dbf::WorkArea* area = xb::selectedArea(rt);
  if (!area || area->eof()) return;
  // The property question names the owner (NOMBREFORM), the vehicle question the plate (PLACA).
  const std::string question = s == Subject::Property
                                   ? "Seguro desea borrar datos para Impuesto Predial de;" +
                                         textOf(declarants::aliasField(rt, alias, "NOMBREFORM"))
                                   : host::cp1252("Seguro desea borrar datos del vehículo placas  ") +
                                         textOf(declarants::aliasField(rt, alias, "PLACA"));
  // Button 2 is "Si"; any other result leaves the record untouched.
  if (kit::ALERT(question, {"   &No   ", "   &Si   "}, base::noticeTitle()) != 2) return;
  std::uint64_t keyNo = 0;
  // The key position is read before the lock and deletion, while the record still holds its place
  // in the order.
  xb::engineCall(rt, "ORDKEYNO", [&] { return area->keyNo(&keyNo); });
  // REC_LOCK tells the user when the record stays held elsewhere; nothing
  // is deleted then.
  if (!base::recLock(rt)) return;
  xb::engineCall(rt, "DBDELETE", [area] { return area->deleteRecord(); });
  xb::unlockCurrent(rt);
  // Without a grid only the table changes.
  if (grid) declarants::repositionAfterDelete(*grid, static_cast<long>(keyNo));
}

// Makes both windows reachable from scripts by name.
void registerRecordWindows(xb::Runtime& rt) {
  rt.functions().add("DATOSBASEPRED", fnDatosBasePred);
  rt.functions().add("DATOSBASEVEHI", fnDatosBaseVehi);
}

}  // namespace propveh
