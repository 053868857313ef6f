/*
 * Holds the fixed description of the nine tax forms and derives from each record the names of its
 * xBase routines, fields and lists. formConstants and allForms read the built-in table directly,
 * while a Registry keeps its own copy of the rows, which can be replaced through its constructor,
 * alongside a per-form command map. The Registry a runtime works with is the one kept as an
 * extension of that runtime and reached through registry(). FormConstants methods map a grid
 * position to a LineKind and build names such as F30 or FORMULAR4 from the form number and first
 * value field.
 */
#include "forms/registry.h"

#include <cstdio>
#include <stdexcept>

#include "host/codepage.h"
#include "xb/runtime.h"

namespace forms {

namespace {

// Subjects of the declarant forms, keyed in DatosDecl by DOC_NUM through the expression
// Str(DOC_NUM)+DIGV. kDeclarantOnce differs only in the fourth field set to true, and forms 1 and
// 6 use it.
constexpr Subject kDeclarant{SubjectKind::Declarant, "DatosDecl", "DOC_NUM", false, "Documento", "Str(DOC_NUM)+DIGV"};
constexpr Subject kDeclarantOnce{SubjectKind::Declarant, "DatosDecl", "DOC_NUM", true, "Documento",
                                 "Str(DOC_NUM)+DIGV"};
// Forms 7 and 8 are keyed by the property's MATINM or the vehicle's PLACA instead of the declarant
// document.
constexpr Subject kProperty{SubjectKind::Property, "DatosPredi", "MATINM", false, "Matricula", "MATINM"};
constexpr Subject kVehicle{SubjectKind::Vehicle, "DatosVehic", "PLACA", false, "Placa", "PLACA"};

// The import parameter screen's totals of forms 4 and 5: line codes it
// shades (the two-blank entries of form 4 match no trimmed code) and rows it
// refuses.
constexpr const char* kForm4Totals[] = {"BT", "BE", "FU", "TI", "HA", "TP", "  ", "  ", "TA"};
// Rows are 1-based grid positions. Form 4 refuses every position listed in its kinds, plus 12 and
// 20.
constexpr int kForm4Refused[] = {3, 6, 10, 12, 13, 14, 17, 18, 19, 20, 21};
// Form 5's refused rows are exactly the four positions listed in its kinds.
constexpr const char* kForm5Totals[] = {"BH", "HA", "TP"};
constexpr int kForm5Refused[] = {4, 6, 7, 10};

// Forms 1 to 6 place their catalogue before the declarants, and forms 7 to 9 after the records.
constexpr auto kBefore = CataloguePlace::BeforeDeclarants;
constexpr auto kAfter = CataloguePlace::AfterRecords;

// Forms 4, 5, 7 and 8 keep their values from F1 on; the others from the
// number of the official form's first box. Their grids refuse typing on a
// fixed list of rows, keep some rows as typed, and a voluntary
// contribution is chosen "S" or "N" on one row.
const FormConstants kForms[kFormCount] = {
    {.number = 1,
     .title = "Formulario Declaración de Renta y Complementarios  -  Jurídicas",
     .templ = "DLG_FORMUL1",
     .dataAlias = "DatRenta",
     .tableVar = "DATRTAJR",
     .indexVar = "DATRTAJX",
     .lineVar = "BDFORMU1",
     .lineAlias = "BDForm1",
     .values = 59,
     .header = 16,
     .firstF = 30,
     .import = {.code = "1", .parm = "ParmFor1", .title = "Declaración de Renta y Complementarios  -  Jurídicas"},
     .printScript = "vkImRtJr",
     .background = kFormBackground,
     .subject = kDeclarantOnce,
     .panelPrompt = "Renta y Complementarios Jurídicas",
     .panelRow = 65,
     .deleteAlias = "DatRentaJr",
     .kinds = {},
     .dataFile = "DATA\\DatRtaJr.dbf",
     .indexFile = "DATA\\DatRtaJx.cdx",
     .dataTempl = "DatRtaJr.INI",
     .lineFile = "DATA\\BdFormu1.dbf",
     .cataloguePlace = kBefore,
     .declarantKind = "J",
     .marginSlot = 1,
     .printRoom = {3, 0}},
    {.number = 2,
     .title = "Formulario Declaración Bimestral del Impuesto sobre las Ventas - I.V.A.",
     .templ = "DLG_FORMUL2",
     .dataAlias = "DatIVA",
     .tableVar = "DATIMPVT",
     .indexVar = "DATIMPVX",
     .lineVar = "BDFORMU2",
     .lineAlias = "BDForm2",
     .values = 43,
     .header = 11,
     .firstF = 27,
     .import = {.code = "2", .parm = "ParmFor2", .title = "Impuesto sobre las Ventas - I.V.A."},
     .printScript = "vkIVAVts",
     .background = kFormBackground,
     .subject = kDeclarant,
     .panelPrompt = "Impuesto sobre las Ventas I.V.A.",
     .panelRow = 96,
     .deleteAlias = "DatIVA",
     .kinds = {},
     .dataFile = "DATA\\DatImpVt.dbf",
     .indexFile = "DATA\\DatImpVx.cdx",
     .dataTempl = "DatImpVt.INI",
     .lineFile = "DATA\\BdFormu2.dbf",
     .cataloguePlace = kBefore,
     .declarantKind = "",
     .marginSlot = 2,
     .printRoom = {7, 0}},
    {.number = 3,
     .title = "Formulario Declaración Mensual de Retenciones en la Fuente",
     .templ = "DLG_FORMUL3",
     .dataAlias = "DatRetF",
     .tableVar = "DATRETFT",
     .indexVar = "DATRETFX",
     .lineVar = "BDFORMU3",
     .lineAlias = "BDForm3",
     .values = 34,
     .header = 11,
     .firstF = 27,
     .import = {.code = "3", .parm = "ParmFor3", .title = "Retenciones en la Fuente"},
     .printScript = "vkRetFte",
     .background = kFormBackground,
     .subject = kDeclarant,
     .panelPrompt = "Retenciones en la fuente",
     .panelRow = 127,
     .deleteAlias = "DatRetF",
     .kinds = {},
     .dataFile = "DATA\\DatRetFt.dbf",
     .indexFile = "DATA\\DatRetFx.cdx",
     .dataTempl = "DatRetFt.INI",
     .lineFile = "DATA\\BdFormu3.dbf",
     .cataloguePlace = kBefore,
     .declarantKind = "",
     .marginSlot = 3,
     .printRoom = {13, 0}},
    {.number = 4,
     .title = "Formulario Impuesto Industria y Comercio",
     .templ = "DLG_FOLD_FORM4",
     .dataAlias = "DatImpIC",
     .tableVar = "DATIMPIC",
     .indexVar = "DATIMPIX",
     .lineVar = "BDFORMU4",
     .lineAlias = "BDForm4",
     .values = 21,
     .header = 29,
     .firstF = 1,
     .import = {.code = "4",
                .parm = "ParmFor4",
                .title = "Impuesto Industria y Comercio",
                .totalCodes = kForm4Totals,
                .refusedRows = kForm4Refused,
                .refreshesHeader = true},
     .printScript = "vkImpIC",
     .background = kFormBackgroundIca,
     .subject = kDeclarant,
     .panelPrompt = "Impuesto Industria y Comercio",
     .panelRow = 158,
     .deleteAlias = "DatImpIC",
     .kinds = {{3, LineKind::Computed},
               {6, LineKind::Computed},
               {10, LineKind::Computed},
               {13, LineKind::Unrounded},
               {14, LineKind::Computed},
               {17, LineKind::Computed},
               {18, LineKind::Choice},
               {19, LineKind::Unrounded},
               {21, LineKind::Computed}},
     .dataFile = "DATA\\DatImpIC.dbf",
     .indexFile = "DATA\\DatImpIx.cdx",
     .dataTempl = "DatImpIC.INI",
     .lineFile = "DATA\\BdFormu4.dbf",
     .cataloguePlace = kBefore,
     .declarantKind = "",
     .marginSlot = 4,
     .printRoom = {18, 0}},
    {.number = 5,
     .title = "Formulario Retenciones del Impuesto Industria y Comercio",
     .templ = "DLG_FORMUL5",
     .dataAlias = "DatRetIC",
     .tableVar = "DATRETIC",
     .indexVar = "DATRETIX",
     .lineVar = "BDFORMU5",
     .lineAlias = "BDForm5",
     .values = 10,
     .header = 16,
     .firstF = 1,
     .import = {.code = "5",
                .parm = "ParmFor5",
                .title = "Retenciones Impuesto Industria y Comercio",
                .totalCodes = kForm5Totals,
                .refusedRows = kForm5Refused,
                .refreshesHeader = true},
     .printScript = "vkRetIC",
     .background = kFormBackgroundIca,
     .subject = kDeclarant,
     .panelPrompt = "Retenciones Impuesto Industria y Comercio",
     .panelRow = 189,
     .deleteAlias = "DatRetIC",
     .kinds = {{4, LineKind::Computed}, {6, LineKind::Unrounded}, {7, LineKind::Computed}, {10, LineKind::Computed}},
     .dataFile = "DATA\\DatRetIC.dbf",
     .indexFile = "DATA\\DatRetIx.cdx",
     .dataTempl = "DatRetIC.INI",
     .lineFile = "DATA\\BdFormu5.dbf",
     .cataloguePlace = kBefore,
     .declarantKind = "",
     .marginSlot = 5,
     .printRoom = {33, 0}},
    {.number = 6,
     .title = "Formulario Declaración de Renta y Complementarios  -  Personas naturales",
     .templ = "DLG_FORMUL6",
     .dataAlias = "DatRenta",
     .tableVar = "DATRTANT",
     .indexVar = "DATRTANX",
     .lineVar = "BDFORMU6",
     .lineAlias = "BDForm6",
     .values = 45,
     .header = 15,
     .firstF = 29,
     .import = {.code = "6", .parm = "ParmFor6", .title = "Declaración de Renta y Complementarios  -  Naturales"},
     .printScript = "vkImRtNt",
     .background = kFormBackground,
     .subject = kDeclarantOnce,
     .panelPrompt = "Renta y Complementarios Naturales",
     .panelRow = 220,
     .deleteAlias = "DatRentaNt",
     .kinds = {},
     .dataFile = "DATA\\DatRtaNt.dbf",
     .indexFile = "DATA\\DatRtaNx.cdx",
     .dataTempl = "DatRtaNt.INI",
     .lineFile = "DATA\\BdFormu6.dbf",
     .cataloguePlace = kBefore,
     .declarantKind = "N",
     .marginSlot = 6,
     .printRoom = {9, 0}},
    {.number = 7,
     .title = "Formulario Unico del Impuesto Predial Unificado",
     .templ = "DLG_FORMUL7",
     .dataAlias = "DatImPre",
     .tableVar = "DATIMPRE",
     .indexVar = "DATIMPRX",
     .lineVar = "BDFORMU7",
     .lineAlias = "BDForm7",
     .values = 14,
     .header = 17,
     .firstF = 1,
     .import = {},
     .printScript = "vkImpPr",
     .background = kFormBackgroundIca,
     .subject = kProperty,
     .panelPrompt = "Impuesto Predial Unificado",
     .panelRow = 65,
     .deleteAlias = "",
     // Rows 2 and 5 are total lines in the line table, yet the grid takes a
     // typed value there, which the rules replace as the edit ends.
     .kinds = {{6, LineKind::Computed},
               {10, LineKind::Computed},
               {11, LineKind::Choice},
               {12, LineKind::Unrounded},
               {14, LineKind::Computed}},
     .dataFile = "DATA\\DatImPre.dbf",
     .indexFile = "DATA\\DatImPrx.cdx",
     .dataTempl = "DatImPre.INI",
     .lineFile = "DATA\\BdFormu7.dbf",
     .cataloguePlace = kAfter,
     .declarantKind = "",
     .marginSlot = 7,
     .printRoom = {33, 0}},
    {.number = 8,
     .title = "Formulario Unico del Impuesto Vehículos Automotores",
     .templ = "DLG_FORMUL8",
     .dataAlias = "DatImVeh",
     .tableVar = "DATIMVEH",
     .indexVar = "DATIMVHX",
     .lineVar = "BDFORMU8",
     .lineAlias = "BDForm8",
     .values = 14,
     .header = 15,
     .firstF = 1,
     .import = {},
     .printScript = "vkImpVh",
     .background = kFormBackgroundIca,
     .subject = kVehicle,
     .panelPrompt = "Impuesto Vehículos Automotores",
     .panelRow = 65,
     .deleteAlias = "",
     .kinds = {{4, LineKind::Computed},
               {6, LineKind::Computed},
               {10, LineKind::Computed},
               {11, LineKind::Choice},
               {12, LineKind::Unrounded},
               {14, LineKind::Computed}},
     .dataFile = "DATA\\DatImVeh.dbf",
     .indexFile = "DATA\\DatImVhx.cdx",
     .dataTempl = "DatImVeh.INI",
     .lineFile = "DATA\\BdFormu8.dbf",
     .cataloguePlace = kAfter,
     .declarantKind = "",
     .marginSlot = 8,
     .printRoom = {32, 0}},
    {.number = 9,
     .title = "Formulario Recibo Oficial Pago Impuestos Nacionales",
     .templ = "DLG_FORMUL9",
     .dataAlias = "DatRcPag",
     .tableVar = "DATRCPAG",
     .indexVar = "DATRCPAX",
     .lineVar = "BDFORMU9",
     .lineAlias = "BDForm9",
     .values = 4,
     .header = 13,
     .firstF = 34,
     .import = {},
     .printScript = "vkRcPag",
     .background = kFormBackground,
     .subject = kDeclarant,
     .panelPrompt = "Recibo Oficial Pago Impuestos Nacionales",
     .panelRow = 251,
     .deleteAlias = "",
     .kinds = {},
     .dataFile = "DATA\\DatRcPag.dbf",
     .indexFile = "DATA\\DatRcPax.cdx",
     .dataTempl = "DatRcPag.INI",
     .lineFile = "DATA\\BdFormu9.dbf",
     .cataloguePlace = kAfter,
     .declarantKind = "",
     .marginSlot = 9,
     .printRoom = {32, 0}},
};

// Appends the decimal number with no padding, so ("F", 30) gives "F30" and ("ABDFORM", 4) gives
// "ABDFORM4".
std::string numbered(const char* name, int n) { return name + std::to_string(n); }

}  // namespace

// Built-in table only, so rows given to a Registry are not seen here.
const FormConstants& formConstants(int n) {
  if (n < 1 || n > kFormCount) throw std::out_of_range("no form " + std::to_string(n));
  // Indexing by n - 1 relies on kForms listing numbers 1 to 9 in order, so any reordering or
  // insertion must keep number == index + 1.
  return kForms[n - 1];
}

// A view of the built-in array, with no copy made.
std::span<const FormConstants> allForms() { return kForms; }

// Starts from a copy of all nine built-in rows.
Registry::Registry() : Registry(std::vector<FormConstants>(std::begin(kForms), std::end(kForms))) {}

// Lets a caller supply its own rows, for example a subset or altered constants; find then searches
// only these.
Registry::Registry(std::vector<FormConstants> rows) : rows_(std::move(rows)) {}

// A linear scan that returns the first row whose number matches, or nullptr when none does. The
// pointer lives as long as rows_ is left unchanged.
const FormConstants* Registry::find(int n) const {
  for (const FormConstants& f : rows_)
    if (f.number == n) return &f;
  return nullptr;
}

// Command sets are kept apart from the rows, keyed by form number. A form without an entry gives
// nullptr.
const FormCommands* Registry::findCommands(int n) const {
  auto it = commands_.find(n);
  return it == commands_.end() ? nullptr : &it->second;
}

Registry& registry(xb::Runtime& rt) { return rt.extension<Registry>(); }

// Pads to two digits, so slot 3 gives "03" and slot 9 gives "09". Values of up to seven characters
// fit the buffer.
std::string marginSuffix(int slot) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", slot);
  return buf;
}

// An explicit kinds entry for the position wins, so form 4 position 18 gives Choice. Otherwise a
// total line is Computed unless fixesKinds() holds, and every other line is Amount.
LineKind FormConstants::kindOf(int position, bool totalLine) const {
  // Entries with position 0 are skipped, so zero-filled slots of an empty kinds list never match
  // position 0.
  for (const LineKindAt& k : kinds)
    if (k.position != 0 && k.position == position) return k.kind;
  return totalLine && !fixesKinds() ? LineKind::Computed : LineKind::Amount;
}

// The position of the first Choice entry, or 0 when the form has none. Form 4 gives 18, forms 7
// and 8 give 11, and form 1 gives 0.
int FormConstants::choiceLine() const {
  for (const LineKindAt& k : kinds)
    if (k.position != 0 && k.kind == LineKind::Choice) return k.position;
  return 0;
}

// The title passed through host::cp1252 before it reaches code that needs that code page.
std::string FormConstants::cTitle() const { return host::cp1252(title); }
std::string FormConstants::lineList() const { return numbered("ABDFORM", number); }
// i is 1-based and offset by firstF, so form 1 value 1 is "F30" and value 59 is "F88", while form
// 4 value 1 is "F1".
std::string FormConstants::valueField(int i) const { return numbered("F", firstF + i - 1); }
std::string FormConstants::formular() const { return numbered("FORMULAR", number); }
std::string FormConstants::ponectrl() const { return numbered("PONECTRL", number); }
// Form 1 uses the bare name SUMALINEAS, while the others add their number, as in SUMALINEAS2.
std::string FormConstants::sumalineas() const { return number == 1 ? "SUMALINEAS" : numbered("SUMALINEAS", number); }
std::string FormConstants::guardaform() const { return numbered("GUARDAFORM", number); }
std::string FormConstants::saleformu() const { return numbered("SALEFORMU", number); }
// The same rule as sumalineas: form 1 uses CHECKCAMBFIELD without a number.
std::string FormConstants::checkcambfield() const {
  return number == 1 ? "CHECKCAMBFIELD" : numbered("CHECKCAMBFIELD", number);
}

}  // namespace forms
