/*
 * Holds the fixed table of form constants, one entry per form in number order, and answers lookups
 * into it. formConstants maps a 1-based form number onto the table and throws for any other
 * number, while allForms hands out the whole table. Each FormConstants answers the kind of a grid
 * line from its kinds list and the line of its S/N choice. It also gives the names of its script
 * routines, line list and value fields, each built by putting the form's number after a fixed
 * stem.
 */
#include "engine/registry.h"

#include <stdexcept>

#include "host/codepage.h"

namespace forms {

namespace {

// kDeclarant and kDeclarantOnce differ only in their last flag, which forms 1 and 6 set;
// properties and vehicles are keyed by their own field.
constexpr Subject kDeclarant{SubjectKind::Declarant, "DatosDecl", "DOC_NUM", false};
constexpr Subject kDeclarantOnce{SubjectKind::Declarant, "DatosDecl", "DOC_NUM", true};
constexpr Subject kProperty{SubjectKind::Property, "DatosPredi", "MATINM", false};
constexpr Subject kVehicle{SubjectKind::Vehicle, "DatosVehic", "PLACA", false};

// Forms 4, 5, 7 and 8 keep their values from F1 on; the others from the
// number of the official form's first box. Their grids refuse typing on a
// fixed list of rows, keep some rows as typed, and a voluntary
// contribution is chosen "S" or "N" on one row.
const FormConstants kForms[kFormCount] = {
    {1,
     "Formulario Declaración de Renta y Complementarios  -  Jurídicas",
     "DLG_FORMUL1",
     "DatRenta",
     "DATRTAJR",
     "DATRTAJX",
     "BDFORMU1",
     "BDForm1",
     59,
     16,
     30,
     "1",
     "ParmFor1",
     "vkImRtJr",
     kFormBackground,
     kDeclarantOnce,
     "Renta y Complementarios Jurídicas",
     65,
     "DatRentaJr",
     {}},
    {2,
     "Formulario Declaración Bimestral del Impuesto sobre las Ventas - I.V.A.",
     "DLG_FORMUL2",
     "DatIVA",
     "DATIMPVT",
     "DATIMPVX",
     "BDFORMU2",
     "BDForm2",
     43,
     11,
     27,
     "2",
     "ParmFor2",
     "vkIVAVts",
     kFormBackground,
     kDeclarant,
     "Impuesto sobre las Ventas I.V.A.",
     96,
     "DatIVA",
     {}},
    {3,
     "Formulario Declaración Mensual de Retenciones en la Fuente",
     "DLG_FORMUL3",
     "DatRetF",
     "DATRETFT",
     "DATRETFX",
     "BDFORMU3",
     "BDForm3",
     34,
     11,
     27,
     "3",
     "ParmFor3",
     "vkRetFte",
     kFormBackground,
     kDeclarant,
     "Retenciones en la fuente",
     127,
     "DatRetF",
     {}},
    {4,
     "Formulario Impuesto Industria y Comercio",
     "DLG_FOLD_FORM4",
     "DatImpIC",
     "DATIMPIC",
     "DATIMPIX",
     "BDFORMU4",
     "BDForm4",
     21,
     29,
     1,
     "4",
     "ParmFor4",
     "vkImpIC",
     kFormBackgroundIca,
     kDeclarant,
     "Impuesto Industria y Comercio",
     158,
     "DatImpIC",
     {{3, LineKind::Computed},
      {6, LineKind::Computed},
      {10, LineKind::Computed},
      {13, LineKind::Unrounded},
      {14, LineKind::Computed},
      {17, LineKind::Computed},
      {18, LineKind::Choice},
      {19, LineKind::Unrounded},
      {21, LineKind::Computed}}},
    {5,
     "Formulario Retenciones del Impuesto Industria y Comercio",
     "DLG_FORMUL5",
     "DatRetIC",
     "DATRETIC",
     "DATRETIX",
     "BDFORMU5",
     "BDForm5",
     10,
     16,
     1,
     "5",
     "ParmFor5",
     "vkRetIC",
     kFormBackgroundIca,
     kDeclarant,
     "Retenciones Impuesto Industria y Comercio",
     189,
     "DatRetIC",
     {{4, LineKind::Computed}, {6, LineKind::Unrounded}, {7, LineKind::Computed}, {10, LineKind::Computed}}},
    {6,
     "Formulario Declaración de Renta y Complementarios  -  Personas naturales",
     "DLG_FORMUL6",
     "DatRenta",
     "DATRTANT",
     "DATRTANX",
     "BDFORMU6",
     "BDForm6",
     45,
     15,
     29,
     "6",
     "ParmFor6",
     "vkImRtNt",
     kFormBackground,
     kDeclarantOnce,
     "Renta y Complementarios Naturales",
     220,
     "DatRentaNt",
     {}},
    {7,
     "Formulario Unico del Impuesto Predial Unificado",
     "DLG_FORMUL7",
     "DatImPre",
     "DATIMPRE",
     "DATIMPRX",
     "BDFORMU7",
     "BDForm7",
     14,
     17,
     1,
     "",
     "",
     "vkImpPr",
     kFormBackgroundIca,
     kProperty,
     "Impuesto Predial Unificado",
     65,
     "",
     // Rows 2 and 5 are total lines in the line table, yet the grid takes a
     // typed value there, which the rules replace as the edit ends.
     {{6, LineKind::Computed},
      {10, LineKind::Computed},
      {11, LineKind::Choice},
      {12, LineKind::Unrounded},
      {14, LineKind::Computed}}},
    {8,
     "Formulario Unico del Impuesto Vehículos Automotores",
     "DLG_FORMUL8",
     "DatImVeh",
     "DATIMVEH",
     "DATIMVHX",
     "BDFORMU8",
     "BDForm8",
     14,
     15,
     1,
     "",
     "",
     "vkImpVh",
     kFormBackgroundIca,
     kVehicle,
     "Impuesto Vehículos Automotores",
     65,
     "",
     {{4, LineKind::Computed},
      {6, LineKind::Computed},
      {10, LineKind::Computed},
      {11, LineKind::Choice},
      {12, LineKind::Unrounded},
      {14, LineKind::Computed}}},
    {9,
     "Formulario Recibo Oficial Pago Impuestos Nacionales",
     "DLG_FORMUL9",
     "DatRcPag",
     "DATRCPAG",
     "DATRCPAX",
     "BDFORMU9",
     "BDForm9",
     4,
     13,
     34,
     "",
     "",
     "vkRcPag",
     kFormBackground,
     kDeclarant,
     "Recibo Oficial Pago Impuestos Nacionales",
     251,
     "",
     {}},
};

// Appends the number to the name: numbered("F", 30) gives "F30".
std::string numbered(const char* name, int n) { return name + std::to_string(n); }

}  // namespace

// Form 1 is kForms[0]; 0, negative numbers and anything past kFormCount throw out_of_range naming
// the number.
const FormConstants& formConstants(int n) {
  if (n < 1 || n > kFormCount) throw std::out_of_range("no form " + std::to_string(n));
  return kForms[n - 1];
}

std::span<const FormConstants> allForms() { return kForms; }

// The first kinds entry at this position decides, and entries at position 0 never match. With no
// match, a total line is Computed when fixesKinds() is false, and every other case is Amount. For
// form 4, position 18 gives Choice and position 13 gives Unrounded.
LineKind FormConstants::kindOf(int position, bool totalLine) const {
  for (const LineKindAt& k : kinds)
    if (k.position != 0 && k.position == position) return k.kind;
  return totalLine && !fixesKinds() ? LineKind::Computed : LineKind::Amount;
}

// Gives the position of the first Choice entry, or 0 when there is none: 18 for form 4, 11 for
// forms 7 and 8, and 0 for forms 1, 2, 3, 5, 6 and 9.
int FormConstants::choiceLine() const {
  for (const LineKindAt& k : kinds)
    if (k.position != 0 && k.kind == LineKind::Choice) return k.position;
  return 0;
}

std::string FormConstants::cTitle() const { return host::cp1252(title); }
// Gives the name of the form's script array, ABDFORM1 for form 1.
std::string FormConstants::lineList() const { return numbered("ABDFORM", number); }
// Value i counts from 1: for form 1, whose values start at F30, value 1 is F30 and value 59 is
// F88.
std::string FormConstants::valueField(int i) const { return numbered("F", firstF + i - 1); }
// FORMULAR1 and the names that follow it open the forms; the same name also labels a Publication's
// frame.
std::string FormConstants::formular() const { return numbered("FORMULAR", number); }
std::string FormConstants::ponectrl() const { return numbered("PONECTRL", number); }
// Only form 1 uses the bare SUMALINEAS; form 6, for one, uses SUMALINEAS6.
std::string FormConstants::sumalineas() const { return number == 1 ? "SUMALINEAS" : numbered("SUMALINEAS", number); }
std::string FormConstants::guardaform() const { return numbered("GUARDAFORM", number); }
std::string FormConstants::saleformu() const { return numbered("SALEFORMU", number); }
// As with SUMALINEAS, only form 1 takes the name without a number.
std::string FormConstants::checkcambfield() const {
  return number == 1 ? "CHECKCAMBFIELD" : numbered("CHECKCAMBFIELD", number);
}

}  // namespace forms
