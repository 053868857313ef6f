// The property and vehicle record dialogs (see property_vehicle/records.h).
#include <QWidget>

#include <array>
#include <utility>

#include "base/editvars.h"
#include "declarants/dialog.h"
#include "declarants/record.h"
#include "host/codepage.h"
#include "gui/browse.h"
#include "gui/browse_object.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/sbutton.h"
#include "gui/services.h"
#include "gui/text.h"
#include "property_vehicle/records.h"
#include "xb/areas.h"
#include "xb/registry.h"
#include "xb/runtime.h"
#include "host/codepage.h"
#include "xb/call.h"
#include "xb/lib.h"
#include "xb/tables.h"
#include "dbf/workarea.h"
#include "base/notice.h"
#include "host/blanks.h"

namespace propveh {

namespace {

using declarants::bindEditVar;
using declarants::editText;
using declarants::editVar;
using declarants::setEditVar;
using xb::Value;

// Background of the record dialogs.
constexpr kit::Color kPane = kit::nRGB(245, 255, 235);

using xb::call;

// One TGet per entry: control id, edit variable name and input picture.
struct FieldItem {
  int id;
  const char* field;
  const char* picture;
};

// The ids of one dialog: the two dialogs are twins with other numbers.
struct Layout {
  const char* templ;
  const char* title;  // UTF-8
  // The two control ids of the owner-kind radio menu, for kind 1 and kind 2.
  std::array<int, 2> ownerKind;
  std::array<int, 2> legalOnly;   // the company name's label and field
  std::array<int, 8> personOnly;  // the four name parts' labels and fields
  int docType, signerDocType;
  // Drives the check-digit fill on leaving the field and the check made before saving.
  declarants::NumberWithDigit owner;  // the owner's number and check digit
  std::vector<FieldItem> fields;
  // Pairs passed to nameFieldsAfterLabels; they include the combo and radio ids that are not in
  // `fields`.
  std::vector<std::pair<int, int>> labels;  // field id, label id
};

// Id 115 is the standing combo, 116 and 123 are the document-type combos; editRecord creates them
// apart from `fields`.
const Layout& propertyLayout() {
  static const Layout l{
      "Dlg_Dat_Pred",
      "Datos Generales Predio y Declarante",
      {140, 141},
      {159, 110},
      {160, 161, 162, 163, 111, 112, 113, 114},
      116,
      123,
      {117, 118, "DOC_NUM", "DIGV", "del contribuyente"},
      {{101, "CHIP1", "@ 9999"},
       {102, "CHIP2", "@! AAAA"},
       {103, "MATINM", "@! NNNNNNNNNNNN"},
       {105, "CEDCAT", "@! NNNNNNNNNNNNNNNNNNNN"},
       {106, "DIRECC", "@!"},
       {107, "AREATERR", "@ 9,999,999.99"},
       {108, "AREACONS", "@ 9,999,999.99"},
       {104, "ESTRT", "@! N"},
       {109, "DEST", "@ 99"},
       {110, "RAZONSOC", "@!"},
       {111, "APELLID1", "@!"},
       {112, "APELLID2", "@!"},
       {113, "NOMBRE1", "@!"},
       {114, "NOMBRE2", "@!"},
       {117, "DOC_NUM", "@RE 99,999,999,999"},
       {118, "DIGV", "@ #"},
       {119, "TELEF", "@!"},
       {120, "DIRNOTIF", "@!"},
       {121, "CODMUNIC", "@!"},
       {280, "NOM_MUNIC", "@!"},
       {281, "NOM_DPTO", "@!"},
       {122, "NOMBRE_F", "@!"},
       {124, "DOC_NUMF", "@RE 99,999,999,999"}},
      {{101, 150}, {102, 151}, {103, 152}, {105, 154}, {106, 155}, {107, 156}, {108, 157}, {104, 153}, {109, 158},
       {110, 159}, {111, 160}, {112, 161}, {113, 162}, {114, 163}, {115, 164}, {116, 165}, {117, 166}, {118, 167},
       {119, 168}, {120, 169}, {121, 170}, {280, 180}, {281, 181}, {122, 171}, {123, 172}, {124, 173}}};
  return l;
}

// Id 103 is the class combo, 118 and 125 the document-type combos; the radio pairs 140..145 for
// ANTIG, USO and BLIND are created in editRecord.
const Layout& vehicleLayout() {
  static const Layout l{"Dlg_Dat_Vehi",
                        "Datos Generales Vehículo Automotor y Declarante",
                        {146, 147},
                        {165, 113},
                        {166, 167, 168, 169, 114, 115, 116, 117},
                        118,
                        125,
                        {119, 120, "DOC_NUM", "DIGV", "del contribuyente"},
                        {{101, "PLACA", "@! NNNNNN"},
                         {102, "MODELO", "@ 9999"},
                         {104, "CILINDR", "@ 9,999"},
                         {105, "CARGA", "@ 99"},
                         {106, "PASAJER", "@ 999"},
                         {107, "COD_MAR", "@! NNN"},
                         {108, "NOM_MAR", "@!"},
                         {109, "COD_LIN", "@! NNN"},
                         {110, "NOM_LIN", "@!"},
                         {111, "GRUPO1", "@! A"},
                         {112, "GRUPO2", "@! NN"},
                         {113, "RAZONSOC", "@!"},
                         {114, "APELLID1", "@!"},
                         {115, "APELLID2", "@!"},
                         {116, "NOMBRE1", "@!"},
                         {117, "NOMBRE2", "@!"},
                         {119, "DOC_NUM", "@RE 99,999,999,999"},
                         {120, "DIGV", "@ #"},
                         {121, "TELEF", "@!"},
                         {122, "DIRNOTIF", "@!"},
                         {123, "CODMUNIC", "@!"},
                         {280, "NOM_MUNIC", "@!"},
                         {281, "NOM_DPTO", "@!"},
                         {124, "NOMBRE_F", "@!"},
                         {126, "DOC_NUMF", "@RE 99,999,999,999"}},
                        {{101, 150}, {102, 151}, {103, 152}, {104, 156}, {105, 157}, {106, 158}, {107, 159},
                         {108, 160}, {109, 161}, {110, 162}, {111, 163}, {112, 164}, {113, 165}, {114, 166},
                         {115, 167}, {116, 168}, {117, 169}, {118, 170}, {119, 171}, {120, 172}, {121, 173},
                         {122, 174}, {123, 175}, {280, 180}, {281, 181}, {124, 176}, {125, 177}, {126, 178}}};
  return l;
}

const Layout& layoutOf(Subject s) { return s == Subject::Property ? propertyLayout() : vehicleLayout(); }

// Kind 1 shows the four name parts, kind 2 the company name; hidden fields
// keep their values and are saved with the rest.
void applyOwnerKind(kit::TDialog& dlg, const Layout& l, int kind) {
  // A missing control id is skipped, not reported.
  for (int id : l.legalOnly)
    if (QWidget* w = dlg.item(id)) w->setVisible(kind == 2);
  for (int id : l.personOnly)
    if (QWidget* w = dlg.item(id)) w->setVisible(kind != 2);
}

// 0 when the runtime has no work areas; callers take 0 as nothing to do and return.
int areaNumberOf(xb::Runtime& rt, std::string_view alias) {
  xb::WorkAreas* a = rt.workAreas();
  return a ? a->areaOfAlias(alias) : 0;
}

}  // namespace

bool saveRecord(xb::Runtime& rt, Subject s, char mode, kit::TSBrowse* grid, const RecordChoices& c) {
  const std::string kind = ownerKindCode(c.ownerKind);
  declarants::NameParts parts{editText(rt, "RAZONSOC"), editText(rt, "APELLID1"), editText(rt, "APELLID2"),
                              editText(rt, "NOMBRE1"), editText(rt, "NOMBRE2")};
  // NOMBREFORM is composed first because it is the first required field: a record with no name
  // parts stops the save there.
  setEditVar(rt, "NOMBREFORM", Value::text(declarants::displayName(kind, parts)));
  // The edit variables are read as typed; the fields converted below are not in the required
  // lists.
  if (!firstMissing(s, [&rt](const std::string& f) { return editVar(rt, f); }).empty()) {
    kit::MsgStop(host::cp1252("Información incompleta.\r\n\r\nPor favor ingrese todos los datos solicitados."),
                 base::noticeTitle());
    return false;
  }
  // A wrong check digit refuses the save before anything is appended or written.
  if (!declarants::digitsRight(rt, {&layoutOf(s).owner, 1})) return false;
  const int area = areaNumberOf(rt, aliasOf(s));
  if (area == 0) return false;
  // The window's area is selected before the append, so the new record and the writing below go to
  // this table.
  rt.workAreas()->selectArea(area);
  if (mode == 'I') {
    // Append happens before the conversions, so every refusal above and here leaves the edit
    // variables as display texts for the dialog, which stays open.
    xb::appendRecord(rt);
    if (xb::lib::netErr(rt)) {
      // Nothing was added: writing now would overwrite another record.
      kit::MsgStop(
          host::cp1252("No se pudo agregar la ficha: la tabla está en uso en otra terminal.\r\nPor favor reintente."),
          base::noticeTitle());
      return false;
    }
  }
  // The combos hold display texts such as "CC"; they are turned into stored codes only now that
  // the save will go ahead.
  setEditVar(rt, "DOC_T", Value::text(declarants::idTypeCode(host::trimmed(editText(rt, "DOC_T")))));
  setEditVar(rt, "DOC_TF", Value::text(declarants::idTypeCode(host::trimmed(editText(rt, "DOC_TF")))));
  setEditVar(rt, "TIP_DECLA", Value::text(kind));
  if (s == Subject::Property) {
    setEditVar(rt, "CALIDCNT", Value::text(standingCode(editText(rt, "CALIDCNT"))));
  } else {
    setEditVar(rt, "CLASE", Value::text(classCode(editText(rt, "CLASE"))));
    setEditVar(rt, "ANTIG", Value::text(choiceCode(c.antig)));
    setEditVar(rt, "USO", Value::text(choiceCode(c.uso)));
    setEditVar(rt, "BLIND", Value::text(choiceCode(c.blind)));
  }
  kit::SysWait(0.1);
  // Writes every edit variable into the current record of the selected area, which is the appended
  // one for 'I'.
  base::replVar(rt);
  // Without a grid (the GRABADAT* routines may get none) the write still happens but nothing is
  // refreshed.
  if (grid) grid->Refresh();
  return true;
}

void editRecord(xb::Runtime& rt, Subject s, char mode, kit::TSBrowse* grid) {
  const int area = areaNumberOf(rt, aliasOf(s));
  if (area == 0) return;
  rt.workAreas()->selectArea(area);
  // Deletion needs only the selected area, not the edit variables or the dialog.
  if (mode == 'B') {
    deleteRecord(rt, s, grid);
    return;
  }
  const dbf::WorkArea* shown = xb::selectedArea(rt);
  // Example: a table whose records are all deleted, or a cursor at end of file, shows nothing to
  // modify.
  if (mode == 'M' && (!shown || shown->eof() || shown->deleted())) {
    // No record is shown (the table holds only deleted ones): there is
    // nothing to modify, and a dialog would write nothing.
    kit::MsgInfo("No hay fichas para modificar.", base::noticeTitle());
    return;
  }
  const Layout& l = layoutOf(s);
  // The edit variables follow the window's table.
  rt.declarePublic("_ME", Value());
  RecordChoices c;
  if (mode == 'I') {
    // The combos take display texts, so the defaults are texts; saveRecord turns them into codes.
    base::inicVar(rt);
    setEditVar(rt, "DOC_T", Value::text("CC"));
    setEditVar(rt, "DOC_TF", Value::text("CC"));
    if (s == Subject::Property)
      setEditVar(rt, "CALIDCNT", Value::text("Propietario"));
    else
      setEditVar(rt, "CLASE", Value::text("AUTOMOVIL"));
  } else {
    // Loads the edit variables from the current record, then turns stored codes into the texts the
    // combos list. Example: CALIDCNT "2" becomes "Poseedor"; an unknown code shows the first
    // entry.
    base::igualVar(rt);
    setEditVar(rt, "DOC_T", Value::text(declarants::idTypeText(host::trimmed(editText(rt, "DOC_T")))));
    setEditVar(rt, "DOC_TF", Value::text(declarants::idTypeText(host::trimmed(editText(rt, "DOC_TF")))));
    c.ownerKind = ownerKindOf(editText(rt, "TIP_DECLA"));
    if (s == Subject::Property) {
      setEditVar(rt, "CALIDCNT", Value::text(standingText(editText(rt, "CALIDCNT"))));
    } else {
      setEditVar(rt, "CLASE", Value::text(classText(editText(rt, "CLASE"))));
      c.antig = choiceOf(editText(rt, "ANTIG"));
      c.uso = choiceOf(editText(rt, "USO"));
      c.blind = choiceOf(editText(rt, "BLIND"));
    }
  }
  // Copied into locals that the radio menus bind to; they are cast back to ints when Grabar is
  // pressed.
  double ownerKind = c.ownerKind, antig = c.antig, uso = c.uso, blind = c.blind;
  {
    // The block closes the dialog before the final declaration below, on either button.
    kit::TDialog dlg(l.templ);
    dlg.SetTitle(host::cp1252(l.title));
    dlg.SetColor(kit::nRGB(0, 0, 0), kPane);
    auto* kindRadio = new kit::TRadMenu(&dlg, {l.ownerKind[0], l.ownerKind[1]}, kit::Binding::of(ownerKind));
    // Reads the value the radio has just written into ownerKind and switches the name fields to
    // match.
    kindRadio->bChange = [&dlg, &l, &ownerKind](kit::Control&) { applyOwnerKind(dlg, l, static_cast<int>(ownerKind)); };
    // Each field edits the edit variable of its name directly, so what is typed is what saveRecord
    // reads.
    for (const FieldItem& f : l.fields) new kit::TGet(&dlg, f.id, bindEditVar(rt, f.field), f.picture);
    declarants::fillDigitsOnLeave(rt, dlg, {&l.owner, 1});
    // Both document combos list the same four texts; saveRecord turns the choice into a code.
    new kit::TComboBox(&dlg, l.docType, bindEditVar(rt, "DOC_T"), documentTypes());
    new kit::TComboBox(&dlg, l.signerDocType, bindEditVar(rt, "DOC_TF"), documentTypes());
    if (s == Subject::Property) {
      new kit::TComboBox(&dlg, 115, bindEditVar(rt, "CALIDCNT"), standings());
    } else {
      new kit::TComboBox(&dlg, 103, bindEditVar(rt, "CLASE"), vehicleClasses());
      new kit::TRadMenu(&dlg, {140, 141}, kit::Binding::of(antig));
      new kit::TRadMenu(&dlg, {142, 143}, kit::Binding::of(uso));
      new kit::TRadMenu(&dlg, {144, 145}, kit::Binding::of(blind));
    }

    kit::TSButton::Look look;
    look.lTransparent = true;
    look.cBmpNormal = "OK1";
    look.cBmpOver = "OK2";
    // Captures the locals by reference; it runs only inside Activate, while they are still alive.
    auto* save = new kit::TSButton(&dlg, 200, "&Grabar", look, [&] {
      RecordChoices now{static_cast<int>(ownerKind), static_cast<int>(antig), static_cast<int>(uso),
                        static_cast<int>(blind)};
      // Kept open when the save was refused: nothing typed is lost.
      if (saveRecord(rt, s, mode, grid, now)) dlg.End(kit::IDOK);
    });
    save->SetToolTip("Graba datos");
    look.cBmpNormal = "Exit1";
    look.cBmpOver = "Exit2";
    auto* cancel = new kit::TSButton(&dlg, 201, "&Cancelar", look, [&dlg] { dlg.End(kit::IDCANCEL); });
    cancel->SetToolTip("Sale sin grabar datos");
    cancel->setProperty("kitCancel", true);

    declarants::nameFieldsAfterLabels(dlg, l.labels);
    kit::TDialog::Activation how;
    how.centered = true;
    // Hides the name fields of the other kind once at opening, before any change of the radio.
    how.init = [&](kit::TDialog& d) { applyOwnerKind(d, l, static_cast<int>(ownerKind)); };
    dlg.Activate(how);
  }
  rt.declarePublic("_ME", Value());
}

namespace {

char modeOf(xb::Args& a) {
  // Only the first character is used: "Insert" gives 'I'; an empty text counts as 'M', like a
  // missing argument.
  const std::string mode = a.optText(1, "M");
  return mode.empty() ? 'M' : mode[0];
}

Value fnFichaPredial(xb::Runtime& rt, xb::Args& a) {
  xb::Frame frame(rt, "FICHAPREDIAL");
  // The grid is the second argument; it is passed on to saveRecord and deleteRecord.
  editRecord(rt, Subject::Property, modeOf(a), kit::browseOf(a[2]));
  return {};
}

Value fnFichaVehiculo(xb::Runtime& rt, xb::Args& a) {
  xb::Frame frame(rt, "FICHAVEHICULO");
  editRecord(rt, Subject::Vehicle, modeOf(a), kit::browseOf(a[2]));
  return {};
}

// GRABADATBASEPRD(cMode, oGrid, aControls, nOwnerKind, oDialog)
Value fnGrabaDatBasePrd(xb::Runtime& rt, xb::Args& a) {
  RecordChoices c;
  // Only the mode, the grid and the owner kind are read; the controls and dialog arguments are
  // ignored.
  c.ownerKind = static_cast<int>(a.optInt(4, 1));
  return Value::logical(saveRecord(rt, Subject::Property, modeOf(a), kit::browseOf(a[2]), c));
}

// GRABADATBASEVEH(cMode, oGrid, aControls, nAntig, nUso, nBlind, nOwnerKind, oDialog)
Value fnGrabaDatBaseVeh(xb::Runtime& rt, xb::Args& a) {
  // Filled in RecordChoices order: owner kind from argument 7, then ANTIG, USO and BLIND from
  // arguments 4 to 6.
  RecordChoices c{static_cast<int>(a.optInt(7, 1)), static_cast<int>(a.optInt(4, 1)), static_cast<int>(a.optInt(5, 1)),
                  static_cast<int>(a.optInt(6, 1))};
  return Value::logical(saveRecord(rt, Subject::Vehicle, modeOf(a), kit::browseOf(a[2]), c));
}

// Maps the runtime's routine names to their handlers.
const xb::FunctionEntry kDialogFunctions[] = {
    {"FICHAPREDIAL", fnFichaPredial},
    {"FICHAVEHICULO", fnFichaVehiculo},
    {"GRABADATBASEPRD", fnGrabaDatBasePrd},
    {"GRABADATBASEVEH", fnGrabaDatBaseVeh},
};

}  // namespace

void registerRecordWindows(xb::Runtime& rt);

void registerRecords(xb::Runtime& rt) {
  // The dialog routines are added first, then the window routines.
  rt.functions().add(kDialogFunctions);
  registerRecordWindows(rt);
}

}  // namespace propveh
