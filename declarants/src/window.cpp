// The declarants window (see declarants/window.h).
#include "declarants/window.h"

#include <algorithm>

#include "dbf/workarea.h"
#include "declarants/dialog.h"
#include "declarants/master_window.h"
#include "declarants/record.h"
#include "gui/text.h"
#include "internal.h"
#include "xb/registry.h"
#include "xb/runtime.h"
#include "host/codepage.h"
#include "xb/vars.h"
#include "host/blanks.h"

namespace declarants {

namespace {

using xb::Value;

// The import's parameter screen, handed over by the import module.
struct ImportParametersSlot {
  // Describes the declarants master window to openMasterWindow and registers DATOSBASEDEC to open
  // it. The description covers the table and index variables with their defaults, order choices,
  // grid columns, form buttons and the editor. The import parameter screen is a callback stored
  // per runtime by setImportParameters and read only when its button is pressed, so it can be
  // handed over before or after the window is built. The cell helpers read the current record of
  // the work area passed to them.
  ImportParameters open;
};
ImportParameters& importParameters(xb::Runtime& rt) { return rt.extension<ImportParametersSlot>().open; }

MasterWindowSetup declarantsSetup(xb::Runtime& rt) {
  MasterWindowSetup s;
  s.title = host::cp1252(kWindowTitle);
  s.name = "declarants";
  s.alias = kAlias;
  s.tableVar = "DATDECLA";
  s.defaultTable = "DATA\\DatDecla.dbf";
  s.indexVar = "DATDECLX";
  s.defaultIndex = "DATA\\DatDeclx.cdx";
  s.orderItems = {host::cp1252("Número Documento"), "Nombre", host::cp1252("Ultimo dígito"),
                  host::cp1252("Dígito verificador")};
  s.orderOf = orderOfChoice;
  s.columns = {
      {"Tipo\r\nDeclar.", [](dbf::WorkArea& a) { return kindShort(host::trimmed(fieldText(a, "TIP_DECLA"))); },
       kit::Align::Center, 40},
      {"Tipo\r\nDoc.", [](dbf::WorkArea& a) { return idTypeText(host::trimmed(fieldText(a, "DOC_T"))); },
       kit::Align::Center, 35},
      {host::cp1252("Número  "), documentCell, kit::Align::Right, 120},
      {"Nombre", personOrCompany, kit::Align::Left, 445},
  };
  s.gradeTo = kit::nRGB(220, 220, 255);
  s.buttons = formButtons(rt, forms::SubjectKind::Declarant, 216);
  // The import parameters below the last form, when an accounting edition
  // was installed as the window opened.
  if (xb::logicalVariable(rt, "LHAYQUADRANT") || xb::logicalVariable(rt, "LHAYCONTABLE")) {
    int below = 0;
    // The extra button goes 47 rows below the lowest button; with no buttons it sits at row 0.
    for (const PanelButton& b : s.buttons) below = std::max(below, b.row + 47);
    s.buttons.push_back({below, 12, 190, 28, host::cp1252("Parametrizar importación de datos"), "PARAMFORMU1",
                         [](xb::Runtime& rt) {
                           const ImportParameters& open = importParameters(rt);
                           // Until a screen is handed over, the button does nothing and reports
                           // false.
                           if (open) open(rt);
                           return static_cast<bool>(open);
                         }});
  }
  // The runtime is captured by reference, so it has to outlive the window.
  s.edit = [&rt](char mode, kit::TSBrowse* grid) { editDeclarant(rt, mode, grid); };
  return s;
}

}  // namespace

std::string personOrCompany(dbf::WorkArea& a) {
  NameParts p{fieldText(a, "RAZONSOC"), fieldText(a, "APELLID1"), fieldText(a, "APELLID2"), fieldText(a, "NOMBRE1"),
              fieldText(a, "NOMBRE2")};
  return displayName(host::trimmed(fieldText(a, "TIP_DECLA")), p);
}

std::string documentCell(dbf::WorkArea& a) {
  const int i = a.fieldIndex("DOC_NUM");
  if (i < 0) return {};
  const dbf::Field& f = a.field(i);
  // The numeric field is written at its width and decimals; formatDocument then trims and groups
  // it.
  return formatDocument(xb::numberToStr(a.getNumber(i), f.length, f.decimals), fieldText(a, "DIGV"));
}

int orderOfChoice(const std::string& item) {
  const std::string two = item.substr(0, 2);
  // Order items are cp1252 text, so the prefixes are converted the same way before comparing.
  // "Nombre" gives order 4, and an unknown item falls back to 1.
  if (two == host::cp1252("Nú")) return 1;
  if (two == "No") return 4;
  if (two == "Ul") return 6;
  if (two == host::cp1252("Dí")) return 7;
  return 1;
}

void openDeclarantsWindow(xb::Runtime& rt) {
  xb::Frame frame(rt, "DATOSBASEDEC");
  openMasterWindow(rt, declarantsSetup(rt));
}

void setImportParameters(xb::Runtime& rt, ImportParameters open) { importParameters(rt) = std::move(open); }

// Both functions look the window up by the cp1252 title that declarantsSetup gives it.
kit::TMdiChild* declarantsWindow() { return masterWindow(host::cp1252(kWindowTitle)); }
kit::TSBrowse* declarantsGrid() { return masterGrid(host::cp1252(kWindowTitle)); }

namespace {

Value fnDatosBaseDec(xb::Runtime& rt, xb::Args&) {
  openDeclarantsWindow(rt);
  return {};
}

}  // namespace

void registerWindow(xb::Runtime& rt) {
  rt.functions().add("DATOSBASEDEC", fnDatosBaseDec);
  // The search and delete functions are registered together with the window.
  registerSearch(rt);
  registerDelete(rt);
}

}  // namespace declarants
