// The declarants window (see declarants/window.h).
#include "declarants/window.h"

#include "dbf/workarea.h"
#include "declarants/dialog.h"
#include "declarants/master_window.h"
#include "declarants/record.h"
#include "gui/text.h"
#include "internal.h"
#include "xb/registry.h"
#include "xb/runtime.h"

namespace declarants {

namespace {

using kit::W;
using xb::Value;

struct FormButton {
  int row;
  const char* prompt;  // UTF-8
  const char* entry;
};
constexpr FormButton kForms[] = {
    {65, "Renta y Complementarios Jurídicas", "FORMULAR1"},
    {96, "Impuesto sobre las Ventas I.V.A.", "FORMULAR2"},
    {127, "Retenciones en la fuente", "FORMULAR3"},
    {158, "Impuesto Industria y Comercio", "FORMULAR4"},
    {189, "Retenciones Impuesto Industria y Comercio", "FORMULAR5"},
    {220, "Renta y Complementarios Naturales", "FORMULAR6"},
    {251, "Recibo Oficial Pago Impuestos Nacionales", "FORMULAR9"},
};

bool flagOn(xb::Runtime& rt, const char* name) {
  const Value* v = rt.findVariable(name);
  return v && v->isLogical() && v->asLogical();
}

MasterWindowSpec declarantsSpec(xb::Runtime& rt) {
  MasterWindowSpec s;
  s.title = W(kWindowTitle);
  s.name = "declarants";
  s.alias = kAlias;
  s.tableVar = "DATDECLA";
  s.defaultTable = "DATA\\DatDecla.dbf";
  s.indexVar = "DATDECLX";
  s.defaultIndex = "DATA\\DatDeclx.cdx";
  s.orderItems = {W("Número Documento"), "Nombre", W("Ultimo dígito"), W("Dígito verificador")};
  s.orderOf = orderOfChoice;
  s.columns = {
      {"Tipo\r\nDeclar.", [](dbf::WorkArea& a) { return kindShort(allTrim(fieldText(a, "TIP_DECLA"))); },
       kit::Align::Center, 40},
      {"Tipo\r\nDoc.", [](dbf::WorkArea& a) { return idTypeText(allTrim(fieldText(a, "DOC_T"))); }, kit::Align::Center,
       35},
      {W("Número  "), documentCell, kit::Align::Right, 120},
      {"Nombre", personOrCompany, kit::Align::Left, 445},
  };
  s.gradeTo = kit::nRGB(220, 220, 255);
  for (const FormButton& f : kForms) s.buttons.push_back({f.row, 4, 216, 28, W(f.prompt), f.entry, {Value::text("2")}});
  // The import parameters, when an accounting edition was installed as the
  // window opened.
  if (flagOn(rt, "LHAYQUADRANT") || flagOn(rt, "LHAYCONTABLE"))
    s.buttons.push_back({298, 12, 190, 28, W("Parametrizar importación de datos"), "PARAMFORMU1", {}});
  s.edit = [&rt](char mode, kit::TSBrowse* grid) { editDeclarant(rt, mode, grid); };
  return s;
}

}  // namespace

std::string personOrCompany(dbf::WorkArea& a) {
  NameParts p{fieldText(a, "RAZONSOC"), fieldText(a, "APELLID1"), fieldText(a, "APELLID2"), fieldText(a, "NOMBRE1"),
              fieldText(a, "NOMBRE2")};
  return displayName(allTrim(fieldText(a, "TIP_DECLA")), p);
}

std::string documentCell(dbf::WorkArea& a) {
  const int i = a.fieldIndex("DOC_NUM");
  if (i < 0) return {};
  const dbf::Field& f = a.field(i);
  return formatDocument(xb::numberToStr(a.getNumber(i), f.length, f.decimals), fieldText(a, "DIGV"));
}

int orderOfChoice(const std::string& item) {
  const std::string two = item.substr(0, 2);
  if (two == W("Nú")) return 1;
  if (two == "No") return 4;
  if (two == "Ul") return 6;
  if (two == W("Dí")) return 7;
  return 1;
}

void openDeclarantsWindow(xb::Runtime& rt) { openMasterWindow(rt, declarantsSpec(rt)); }

kit::TMdiChild* declarantsWindow() { return masterWindow(W(kWindowTitle)); }
kit::TSBrowse* declarantsGrid() { return masterGrid(W(kWindowTitle)); }

namespace {

Value fnDatosBaseDec(xb::Runtime& rt, xb::Args&) {
  xb::Frame frame(rt, "DATOSBASEDEC");
  openDeclarantsWindow(rt);
  return {};
}

}  // namespace

void registerWindow(xb::Runtime& rt) {
  rt.functions().add("DATOSBASEDEC", fnDatosBaseDec);
  registerSearch(rt);
  registerDelete(rt);
}

}  // namespace declarants
