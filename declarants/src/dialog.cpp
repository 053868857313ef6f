// The declarant record dialog and the debtor dialog (see declarants/dialog.h).
#include "declarants/dialog.h"

#include <array>
#include <utility>

#include "base/editvars.h"
#include "base/opener.h"
#include "declarants/digit.h"
#include "declarants/record.h"
#include "declarants/window.h"
#include "gui/browse.h"
#include "gui/browse_object.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/services.h"
#include "gui/text.h"
#include "gui/xbase_bridge.h"
#include "ui/buttons.h"
#include "xb/areas.h"
#include "xb/lib.h"
#include "xb/registry.h"
#include "xb/runtime.h"
#include "host/codepage.h"
#include "xb/call.h"
#include "xb/tables.h"
#include "xb/vars.h"
#include "base/notice.h"
#include "host/blanks.h"

namespace declarants {

namespace {

using xb::Value;

// Background colour of both dialogs.
constexpr kit::Color kPane = kit::nRGB(245, 255, 235);

using xb::call;

// Anything that is not a number reads as 0, so a blank number counts as missing in missingItems.
double editNumber(xb::Runtime& rt, const std::string& field) {
  Value v = editVar(rt, field);
  return v.isNumber() ? v.asNumber() : 0;
}

// Areas of the runtime are reached by alias without changing the selection.
int areaOf(xb::Runtime& rt, std::string_view alias) {
  xb::WorkAreas* a = rt.workAreas();
  // 0 means the alias is not open or there are no work areas; callers treat 0 as "not open".
  return a ? a->areaOfAlias(alias) : 0;
}

void selectArea(xb::Runtime& rt, int area) { xb::selectByNumber(rt, area); }

// --- the record dialog ----------------------------------------------------------------

enum : int {
  // Template ids of the record dialog's radio buttons, combos, buttons and check boxes.
  kKindLegal = 94,
  kKindPerson = 95,
  kDocType = 201,
  kNumber = 202,
  kDigit = 203,
  kRazonSoc = 204,
  kDebtorButton = 402,
  kSave = 400,
  kCancel = 401,
  kRepDocKind = 125,
  kSigDocKind = 129,
  kSigAccountant = 217,
  kSigAuditor = 218,
  kBigTaxpayer = 240,
  kImpEnc = 132,
};

// Labels and fields shown for one declarant kind only.
constexpr std::array<int, 2> kLegalOnly = {104, 204};
// Labels 100, 122, 124 and 128 and their fields APELLID1, APELLID2, NOMBRE1 and NOMBRE2.
constexpr std::array<int, 8> kPersonOnly = {100, 122, 124, 128, 98, 99, 123, 127};

// A dialog item id, the table field whose edit variable "M"+field it is bound to, and its picture.
struct FieldItem {
  int id;
  const char* field;
  const char* picture;
};
constexpr FieldItem kFields[] = {
    {202, "DOC_NUM", "@RE 99,999,999,999"},
    {203, "DIGV", "@ #"},
    {204, "RAZONSOC", "@!"},
    {98, "APELLID1", "@!"},
    {99, "APELLID2", "@!"},
    {123, "NOMBRE1", "@!"},
    {127, "NOMBRE2", "@!"},
    {205, "DIRECC", "@!"},
    {206, "TELEF", "@!"},
    {280, "NOM_MUNIC", "@!"},
    {281, "NOM_DPTO", "@!"},
    {207, "CODADM", "@ ##"},
    {208, "CODDPT", "@ ##"},
    {209, "CODCIU", "@ ###"},
    {220, "ACTECO", "@R ####-#"},
    {221, "TIP_CNTY", "@ ##"},
    {210, "NUM_NITD", "@RE 99,999,999,999"},
    {211, "DIGVD", "@ #"},
    {241, "APELL1_D", "@!"},
    {242, "APELL2_D", "@!"},
    {243, "NOMBR1_D", "@!"},
    {244, "NOMBR2_D", "@!"},
    {213, "CODCALD", "@ ##"},
    {214, "NUM_NITC", "@RE 99,999,999,999"},
    {215, "DIGVC", "@ #"},
    {245, "APELL1_S", "@!"},
    {246, "APELL2_S", "@!"},
    {247, "NOMBR1_S", "@!"},
    {248, "NOMBR2_S", "@!"},
    {219, "TARJ_PROF", "@!"},
};

// Each field shows its label's caption to the accessibility interface.
constexpr std::pair<int, int> kFieldLabels[] = {
    {201, 101}, {202, 102}, {203, 103}, {204, 104}, {98, 100},  {99, 122},  {123, 124}, {127, 128}, {205, 105},
    {206, 106}, {280, 180}, {281, 181}, {207, 107}, {208, 108}, {209, 109}, {220, 120}, {221, 121}, {125, 130},
    {210, 111}, {211, 112}, {241, 160}, {242, 161}, {243, 162}, {244, 163}, {213, 114}, {129, 126}, {214, 116},
    {215, 117}, {245, 164}, {246, 165}, {247, 166}, {248, 167}, {219, 119}};
// Pairs of field id and label id for the debtor dialog.
constexpr std::pair<int, int> kDebtorFieldLabels[] = {{106, 180}, {107, 181}, {108, 182}, {109, 183},
                                                      {110, 184}, {111, 185}, {112, 186}, {113, 187},
                                                      {114, 188}, {115, 189}, {116, 190}, {117, 191}};

// Kind 1 (stored "J") shows the company name only. Any other kind shows the surname and first-name
// items only.
void applyDeclarantKind(kit::TDialog& dlg, int kind) {
  for (int id : kLegalOnly)
    if (QWidget* w = dlg.item(id)) w->setVisible(kind == 1);
  for (int id : kPersonOnly)
    if (QWidget* w = dlg.item(id)) w->setVisible(kind != 1);
}

// Each entry holds the number item, the digit item, their two fields, and the words naming whose
// number it is in the wrong-digit notice.
constexpr NumberWithDigit kDeclarantDigits[] = {
    {202, 203, "DOC_NUM", "DIGV", "del declarante"},
    {210, 211, "NUM_NITD", "DIGVD", "del representante"},
    {214, 215, "NUM_NITC", "DIGVC", "del contador o revisor fiscal"},
};
constexpr NumberWithDigit kDebtorDigits[] = {{107, 108, "NUM_DOCDEU", "DIGV_DEU", "del deudor"}};

// A number left with its digit blank gets the computed digit.
void fillDigitWhenBlank(xb::Runtime& rt, const NumberWithDigit& n) {
  // Only a blank digit is filled. A typed digit, right or wrong, is left for digitsRight to judge.
  const DigitCheck c = checkTypedDigit(editNumber(rt, n.numberField), editText(rt, n.digitField));
  if (c.result == DigitCheck::Result::Empty) setEditVar(rt, n.digitField, Value::text(std::string(1, c.expected)));
}

// --- the debtor dialog ----------------------------------------------------------------

// The fourteen fields the debtor dialog stores.
constexpr std::array<const char*, 14> kDebtorFields = {
    "COD_DEU",   "TIP_DEU",   "TIP_DOCDEU", "NUM_DOCDEU", "DIGV_DEU",  "APELL1DEU",  "APELL2DEU",
    "NOMBR1DEU", "NOMBR2DEU", "RAZ_SOCDEU", "DIREC_DEU",  "TELEF_DEU", "COD_DPTDEU", "COD_CIUDEU"};

constexpr FieldItem kDebtorItems[] = {
    {107, "NUM_DOCDEU", "@RE 99,999,999,999"},
    {108, "DIGV_DEU", "@ #"},
    {109, "RAZ_SOCDEU", "@!"},
    {110, "APELL1DEU", "@!"},
    {111, "APELL2DEU", "@!"},
    {112, "NOMBR1DEU", "@!"},
    {113, "NOMBR2DEU", "@!"},
    {114, "DIREC_DEU", "@!"},
    {115, "TELEF_DEU", "@!"},
    {116, "COD_DPTDEU", "@ ##"},
    {117, "COD_CIUDEU", "@ ###"},
};

// Label 183 and the debtor company-name field 109; the person-only list holds labels 184 to 187
// with fields 110 to 113.
constexpr std::array<int, 2> kDebtorLegalOnly = {183, 109};
constexpr std::array<int, 8> kDebtorPersonOnly = {184, 185, 186, 187, 110, 111, 112, 113};

void applyPersonKind(kit::TDialog& dlg, int kind) {
  for (int id : kDebtorLegalOnly)
    if (QWidget* w = dlg.item(id)) w->setVisible(kind == 1);
  for (int id : kDebtorPersonOnly)
    if (QWidget* w = dlg.item(id)) w->setVisible(kind != 1);
}

// The debtor's document kinds: the first six of the signatories'.
std::vector<std::string> debtorDocumentKinds() { return {documentKinds().begin(), documentKinds().begin() + 6}; }

// The code is the 1-based position in the list: the third kind's text gives "3". Text not in the
// list gives "1".
std::string debtorDocumentCode(const std::string& text) {
  const std::vector<std::string> kinds = debtorDocumentKinds();
  for (std::size_t i = 0; i < kinds.size(); ++i)
    if (kinds[i] == text) return std::to_string(i + 1);
  return "1";
}

// Only one character from '1' up to highest counts; anything else is 1. With highest 3: "2" gives
// 2, " 2 " gives 2, "4" gives 1, and "12" gives 1.
int kindOfCode(const Value& v, int highest) {
  if (!v.isText()) return 1;
  const std::string c = host::trimmed(v.asText());
  return c.size() == 1 && c[0] >= '1' && c[0] < '1' + highest ? c[0] - '0' : 1;
}

}  // namespace

// Replaces each number item's bLostFocus. `before` starts as the number when the handler is
// installed and is updated on each leave.
void fillDigitsOnLeave(xb::Runtime& rt, kit::TDialog& dlg, std::span<const NumberWithDigit> numbers) {
  for (const NumberWithDigit& n : numbers)
    if (kit::Control* number = dlg.control(n.numberId))
      number->bLostFocus = [&rt, &dlg, n, before = editNumber(rt, n.numberField)](kit::Control&) mutable {
        const double now = editNumber(rt, n.numberField);
        const std::string digit = host::trimmed(editText(rt, n.digitField));
        // Example: the number 800 holding the digit computed for 800 is changed to 900. That digit
        // is blanked, then refilled for 900. A digit that did not match the old number stays, for
        // the save to check.
        if (now != before && before != 0 && digit == std::string(1, checkDigit(before)))
          setEditVar(rt, n.digitField, Value::text(" "));
        before = now;
        fillDigitWhenBlank(rt, n);
        if (kit::Control* shown = dlg.control(n.digitId)) shown->Refresh();
      };
}

// Stops at the first wrong digit with a notice. Blank digits are filled along the way, so earlier
// entries may already be filled when a later one fails.
bool digitsRight(xb::Runtime& rt, std::span<const NumberWithDigit> numbers) {
  for (const NumberWithDigit& n : numbers) {
    const std::string typed = editText(rt, n.digitField);
    const DigitCheck c = checkTypedDigit(editNumber(rt, n.numberField), typed);
    if (c.result == DigitCheck::Result::Wrong) {
      kit::MsgStop(wrongDigitNotice(n.whose, editNumber(rt, n.numberField), typed, c.expected), base::noticeTitle());
      return false;
    }
    fillDigitWhenBlank(rt, n);
  }
  return true;
}

Value editVar(xb::Runtime& rt, const std::string& field) {
  // Edit variables are named "M" followed by the field name. A missing variable gives an empty
  // Value.
  const Value* v = rt.findVariable("M" + field);
  return v ? *v : Value();
}
std::string editText(xb::Runtime& rt, const std::string& field) {
  Value v = editVar(rt, field);
  return v.isText() ? v.asText() : std::string();
}
void setEditVar(xb::Runtime& rt, const std::string& field, Value v) { rt.declarePublic("M" + field, std::move(v)); }

// Both directions look the variable up by name on each call, so a variable re-declared later is
// still reached.
kit::Binding bindEditVar(xb::Runtime& rt, const std::string& field) {
  const std::string name = "M" + field;
  return {[&rt, name] {
            const Value* v = rt.findVariable(name);
            return v ? kit::fromXb(*v) : kit::Value();
          },
          [&rt, name](const kit::Value& nv) {
            Value x = kit::toXb(nv);
            Value* v = rt.findVariable(name);
            // A number written back keeps the variable's width and decimals, so a numeric field
            // keeps its stored format.
            if (v && v->isNumber() && x.isNumber()) x = x.withFormat(v->width(), v->decimals());
            xb::setVariable(rt, name, std::move(x));
          }};
}

// Pairs whose item or label is missing are skipped.
void nameFieldsAfterLabels(kit::TDialog& dlg, std::span<const std::pair<int, int>> pairs) {
  for (const auto& [field, label] : pairs) {
    QWidget* w = dlg.item(field);
    const kit::TemplateItem* it = dlg.dialogTemplate() ? dlg.dialogTemplate()->item(label) : nullptr;
    if (!w || !it) continue;
    // "&Número:" becomes "Número": the accelerator marks and a trailing colon are dropped.
    QString name = kit::toQt(it->text).remove(QLatin1Char('&'));
    if (name.endsWith(QLatin1Char(':'))) name.chop(1);
    w->setAccessibleName(name);
  }
}

// The number is required for every kind; kind 1 also needs the company name, other kinds the first
// surname and first name. Example: kind 2 with number 0 and a blank NOMBRE1 gives two lines.
std::vector<std::string> missingItems(int kind, double docNum, const std::string& razonSoc, const std::string& apellid1,
                                      const std::string& nombre1) {
  std::vector<std::string> out;
  if (docNum == 0) out.push_back(host::cp1252("- Número de documento"));
  if (kind == 1) {
    if (host::trimmed(razonSoc).empty()) out.push_back(host::cp1252("- Razón Social"));
  } else {
    if (host::trimmed(apellid1).empty()) out.push_back("- Primer apellido");
    if (host::trimmed(nombre1).empty()) out.push_back("- Primer nombre");
  }
  return out;
}

// The check uses a separate instance of the table under alias DatDeclnit, so the declarants alias
// keeps its record and order. The previously selected area is restored on every path.
bool numberUsable(xb::Runtime& rt, char mode) {
  const double wanted = editNumber(rt, "DOC_NUM");
  if (mode == 'M') {
    // A declarant keeps its own number; another number must be free.
    Value stored = aliasField(rt, kAlias, "DOC_NUM");
    if (stored.isNumber() && stored.asNumber() == wanted) return true;
  }
  xb::WorkAreas* areas = rt.workAreas();
  const int previous = areas ? areas->currentArea() : 0;
  const Value* file = rt.findVariable("DATDECLA");
  const Value* index = rt.findVariable("DATDECLX");
  // The paths come from the variables DATDECLA and DATDECLX when they hold text; otherwise the
  // defaults are used.
  if (!base::abrir(rt, "DatDeclnit", file && file->isText() ? file->asText() : "DATA\\DatDecla.dbf", "S",
                   {index && index->isText() ? index->asText() : "DATA\\DatDeclx.cdx"})) {
    selectArea(rt, previous);
    // A table that cannot be opened makes the number unusable.
    return false;
  }
  // The order "Documento" leads with the number written in 11 positions.
  if (dbf::WorkArea* w = xb::selectedArea(rt))
    xb::engineCall(rt, "ORDSETFOCUS", [&] { return w->setOrder(std::string_view("Documento")); });
  // Written right-aligned in 11 positions with no decimals, so 12345 becomes six blanks followed
  // by 12345.
  const std::string number = xb::numberToStr(wanted, 11, 0);
  const bool found = xb::seekKey(rt, dbf::KeyValue::character(number), false);
  base::cerrar(rt, "DatDeclnit");
  selectArea(rt, previous);
  if (found)
    kit::MsgInfo("\r\n*** Documento  " + host::trimmed(number) +
                     "  ya existe. ***\r\n\r\nPor favor verifique sus datos.\r\n\r\n",
                 base::noticeTitle());
  return !found;
}

// Checks run in order: required items, digits, then number usability. Any refusal happens before
// the append, so a refused save writes nothing.
bool saveDeclarant(xb::Runtime& rt, char mode, kit::TSBrowse* grid, const DialogChoices& c) {
  const std::vector<std::string> missing =
      missingItems(c.declarantKind, editNumber(rt, "DOC_NUM"), editText(rt, "RAZONSOC"), editText(rt, "APELLID1"),
                   editText(rt, "NOMBRE1"));
  if (!missing.empty()) {
    std::string text = "Debe ingresar los siguientes datos:\r\n";
    for (const std::string& m : missing) text += "\r\n" + m;
    kit::MsgStop(text, base::noticeTitle());
    return false;
  }
  if (!digitsRight(rt, kDeclarantDigits)) return false;
  if (!numberUsable(rt, mode)) return false;

  const int area = areaOf(rt, kAlias);
  // The declarants alias must be open.
  if (area == 0) return false;
  selectArea(rt, area);
  if (mode == 'I') {
    // For 'I' the blank record is appended first; the following writes go to it.
    xb::appendRecord(rt);
    if (xb::lib::netErr(rt)) {
      // Nothing was added: writing now would overwrite another record.
      kit::MsgStop(
          host::cp1252(
              "No se pudo agregar el declarante: la tabla está en uso en otra terminal.\r\nPor favor reintente."),
          base::noticeTitle());
      return false;
    }
  }
  // The document-type combo holds the type's text, stored as its code; editDeclarant turns the
  // code back into text for modify.
  setEditVar(rt, "DOC_T", Value::text(idTypeCode(host::trimmed(editText(rt, "DOC_T")))));
  // Radio value 2 is stored as "R" (other values as "C"); declarant kind 2 as "N" (other values as
  // "J").
  setEditVar(rt, "TIP_SIG", Value::text(c.signatoryKind == 2 ? "R" : "C"));
  setEditVar(rt, "TIP_DOCD", Value::text(documentKindCode(c.representativeDocument)));
  setEditVar(rt, "TIP_DOCS", Value::text(documentKindCode(c.signatoryDocument)));
  const std::string kind = c.declarantKind == 2 ? "N" : "J";
  setEditVar(rt, "TIP_DECLA", Value::text(kind));
  NameParts parts{editText(rt, "RAZONSOC"), editText(rt, "APELLID1"), editText(rt, "APELLID2"), editText(rt, "NOMBRE1"),
                  editText(rt, "NOMBRE2")};
  // The stored display name is rebuilt from the name parts on each save, so it follows edited
  // names.
  setEditVar(rt, "NOMBREFORM", Value::text(displayName(kind, parts)));
  // A new declarant gets its folder name in the same write.
  if (mode == 'I') setEditVar(rt, "CARPETA", Value::text(assignFolderName(rt)));
  kit::SysWait(0.1);
  // Runs with the declarants area selected; for 'I' this is the record just appended.
  base::replVar(rt);
  if (grid) grid->Refresh();
  return true;
}

// For 'I' the kinds start at 1 and the document at "NIT". For 'M' they come from the stored codes.
void editDebtor(xb::Runtime& rt, char mode) {
  double debtorKind = 1, personKind = 1;
  std::string document = "NIT";
  if (mode == 'M') {
    debtorKind = kindOfCode(aliasField(rt, kAlias, "COD_DEU"), 3);
    personKind = kindOfCode(aliasField(rt, kAlias, "TIP_DEU"), 2);
    const std::string code = host::trimmed(editText(rt, "TIP_DOCDEU"));
    // Only codes '1' to '6' are turned into text; anything else shows "NIT".
    document = code.size() == 1 && code[0] >= '1' && code[0] <= '6' ? documentKindText(code) : "NIT";
  }
  // What the dialog opened with, for "Ca&ncelar".
  std::vector<Value> opened;
  // The snapshot is restored on any close without a successful save: cancel, closing the window,
  // or a save whose lock failed.
  for (const char* f : kDebtorFields) opened.push_back(editVar(rt, f));

  kit::TDialog dlg("DLG_DAT_PAGO");
  dlg.SetTitle("Datos adicionales para Recibo Oficial de Pago Impuestos Nacionales");
  dlg.SetColor(kit::nRGB(0, 0, 0), kPane);
  new kit::TRadMenu(&dlg, {101, 102, 103}, kit::Binding::of(debtorKind));
  auto* person = new kit::TRadMenu(&dlg, {104, 105}, kit::Binding::of(personKind));
  person->bChange = [&dlg, &personKind](kit::Control&) { applyPersonKind(dlg, static_cast<int>(personKind)); };
  new kit::TComboBox(&dlg, 106, kit::Binding::of(document), debtorDocumentKinds());
  for (const FieldItem& f : kDebtorItems) new kit::TGet(&dlg, f.id, bindEditVar(rt, f.field), f.picture);
  fillDigitsOnLeave(rt, dlg, kDebtorDigits);

  bool saved = false;
  kit::TSButton::Look look;
  look.cBmpNormal = "OK2";
  look.lTransparent = true;
  // A wrong digit keeps the dialog open. Otherwise the dialog closes whatever saveDebtor returns,
  // and a failed lock leaves `saved` false.
  auto* save = new kit::TSButton(&dlg, kSave, "        Gra&bar", look, [&] {
    if (!digitsRight(rt, kDebtorDigits)) return;
    saved = saveDebtor(rt, static_cast<int>(debtorKind), static_cast<int>(personKind), document);
    dlg.End(kit::IDOK);
  });
  save->SetToolTip("Graba datos");
  look.cBmpNormal = "Exit2";
  auto* cancel = new kit::TSButton(&dlg, kCancel, "       Ca&ncelar", look, [&dlg] { dlg.End(kit::IDCANCEL); });
  cancel->SetToolTip("Sale sin grabar datos");
  cancel->setProperty("kitCancel", true);

  nameFieldsAfterLabels(dlg, kDebtorFieldLabels);
  kit::TDialog::Activation how;
  // Visibility is applied before the dialog is shown, so the first view matches the stored person
  // kind.
  how.init = [&](kit::TDialog& d) { applyPersonKind(d, static_cast<int>(personKind)); };
  dlg.Activate(how);
  if (!saved)
    for (std::size_t i = 0; i < kDebtorFields.size(); ++i) setEditVar(rt, kDebtorFields[i], opened[i]);
}

// The edit variables get the codes even when the lock fails. editDebtor then restores them from
// its snapshot.
bool saveDebtor(xb::Runtime& rt, int debtorKind, int personKind, const std::string& documentText) {
  setEditVar(rt, "TIP_DOCDEU", Value::text(debtorDocumentCode(documentText)));
  setEditVar(rt, "COD_DEU", Value::text(std::to_string(debtorKind)));
  setEditVar(rt, "TIP_DEU", Value::text(std::to_string(personKind)));
  xb::WorkAreas* areas = rt.workAreas();
  const int area = areaOf(rt, kAlias);
  if (!areas || area == 0) return false;
  const int previous = areas->currentArea();
  selectArea(rt, area);
  // REC_LOCK waits and tells the user; without the lock nothing is written.
  const bool locked = base::recLock(rt);
  if (locked) {
    for (const char* f : kDebtorFields)
      if (const int pos = areas->fieldPos(area, f); pos > 0) areas->fieldPut(rt, area, pos, editVar(rt, f));
    xb::unlockCurrent(rt);
  }
  selectArea(rt, previous);
  return locked;
}

// Mode 'B' deletes, 'I' adds, and any other mode modifies the record under the cursor.
void editDeclarant(xb::Runtime& rt, char mode, kit::TSBrowse* grid) {
  const int area = areaOf(rt, kAlias);
  if (area == 0) return;
  selectArea(rt, area);
  if (mode == 'B') {
    deleteDeclarant(rt, grid);
    return;
  }
  // The edit variables follow the declarant table.
  rt.declarePublic("_ME", Value());
  DialogChoices c;
  if (mode == 'I') {
    base::inicVar(rt);
    setEditVar(rt, "DOC_T", Value::text("NIT"));
    // A new declarant starts with the second document kind for both the representative and the
    // signatory.
    c.representativeDocument = c.signatoryDocument = documentKinds()[1];
  } else {
    base::igualVar(rt);
    setEditVar(rt, "DOC_T", Value::text(idTypeText(host::trimmed(editText(rt, "DOC_T")))));
    c.signatoryKind = host::trimmed(editText(rt, "TIP_SIG")) == "R" ? 2 : 1;
    c.declarantKind = host::trimmed(editText(rt, "TIP_DECLA")) == "N" ? 2 : 1;
    c.representativeDocument = documentKindText(host::trimmed(editText(rt, "TIP_DOCD")));
    c.signatoryDocument = documentKindText(host::trimmed(editText(rt, "TIP_DOCS")));
  }
  // The radio menus bind these doubles; they are copied back into the choices when saving.
  double declarantKind = c.declarantKind, signatoryKind = c.signatoryKind;
  // Set when leaving the number field was refused: the click on "&Grabar"
  // that took the focus from it then saves nothing (the user was just told).
  bool numberRefused = false;

  {
    kit::TDialog dlg("Dlg_Dat_Base");
    dlg.SetTitle("Datos Generales Declarante y Signatarios");
    dlg.SetColor(kit::nRGB(0, 0, 0), kPane);
    auto* kind = new kit::TRadMenu(&dlg, {kKindLegal, kKindPerson}, kit::Binding::of(declarantKind));
    kind->bChange = [&dlg, &declarantKind](kit::Control&) { applyDeclarantKind(dlg, static_cast<int>(declarantKind)); };
    new kit::TComboBox(&dlg, kDocType, bindEditVar(rt, "DOC_T"), idTypes());
    for (const FieldItem& f : kFields) {
      auto* get = new kit::TGet(&dlg, f.id, bindEditVar(rt, f.field), f.picture);
      if (f.id == kNumber)
        get->bValid = [&rt, mode, &numberRefused](kit::Control&) {
          numberRefused = !numberUsable(rt, mode);
          return !numberRefused;
        };
    }
    fillDigitsOnLeave(rt, dlg, kDeclarantDigits);
    new kit::TCheckBox(&dlg, kBigTaxpayer, bindEditVar(rt, "GRAN_DEC"));
    new kit::TCheckBox(&dlg, kImpEnc, bindEditVar(rt, "IMP_ENC"));
    new kit::TComboBox(&dlg, kRepDocKind, kit::Binding::of(c.representativeDocument), documentKinds());
    new kit::TRadMenu(&dlg, {kSigAccountant, kSigAuditor}, kit::Binding::of(signatoryKind));
    new kit::TComboBox(&dlg, kSigDocKind, kit::Binding::of(c.signatoryDocument), documentKinds());

    kit::TSButton::Look bulb;
    bulb.cBmpNormal = "Bombi1";
    bulb.cBmpOver = "Bombi2";
    bulb.lBorder = true;
    // The debtor button opens editDebtor with the same mode. It is shown only in modify mode.
    auto* debtor = new ui::TGradeButton(
        &dlg, kDebtorButton,
        host::cp1252("Pulse aquí para ingresar datos adicionales de\r\nRecibo Oficial de Pago Impuestos Nacionales"),
        bulb, kit::nRGB(255, 255, 255), kit::nRGB(116, 146, 46), [&rt, mode] { editDebtor(rt, mode); });
    debtor->SetToolTip("Datos adicionales para\r\nRecibo Oficial de \r\nPago Impuestos Nacionales");
    // Released after the dialog closes, because the button uses it while showing.
    kit::TFont bold("Ms Sans Serif", 0, -8, true);
    debtor->SetFont(bold);

    kit::TSButton::Look look;
    look.lTransparent = true;
    look.cBmpNormal = "OK2";
    auto* save = new kit::TSButton(&dlg, kSave, "&Grabar", look, [&] {
      if (numberRefused) {
        numberRefused = false;
        return;
      }
      // The combos are bound to c directly, so only the radio values need copying.
      DialogChoices now = c;
      now.declarantKind = static_cast<int>(declarantKind);
      now.signatoryKind = static_cast<int>(signatoryKind);
      // Kept open when the save was refused: nothing typed is lost.
      if (saveDeclarant(rt, mode, grid, now)) dlg.End(kit::IDOK);
    });
    save->SetToolTip("Graba datos");
    look.cBmpNormal = "Exit2";
    auto* cancel = new kit::TSButton(&dlg, kCancel, "&Cancelar", look, [&dlg] { dlg.End(kit::IDCANCEL); });
    cancel->SetToolTip("Sale sin grabar datos");
    cancel->setProperty("kitCancel", true);

    nameFieldsAfterLabels(dlg, kFieldLabels);
    kit::TDialog::Activation how;
    how.init = [&](kit::TDialog& d) {
      applyDeclarantKind(d, static_cast<int>(declarantKind));
      debtor->setVisible(mode == 'M');
    };
    dlg.Activate(how);
    bold.End();
  }
  rt.declarePublic("_ME", Value());
}

namespace {

// FICHADECLA(cMode, oGrid): the mode defaults to "M", and only its first character counts.
Value fnFichaDecla(xb::Runtime& rt, xb::Args& a) {
  xb::Frame frame(rt, "FICHADECLA");
  const std::string mode = a.optText(1, "M");
  editDeclarant(rt, mode.empty() ? 'M' : mode[0], kit::browseOf(a[2]));
  return {};
}

// GRABADATBASE(cMode, oGrid, nDeclarantKind, nSignatoryKind, cRepresentativeDoc, cSignatoryDoc)
Value fnGrabaDatBase(xb::Runtime& rt, xb::Args& a) {
  xb::Frame frame(rt, "GRABADATBASE");
  const std::string mode = a.optText(1, "M");
  DialogChoices c;
  c.declarantKind = static_cast<int>(a.optInt(3, 1));
  c.signatoryKind = static_cast<int>(a.optInt(4, 1));
  c.representativeDocument = a.optText(5, "");
  c.signatoryDocument = a.optText(6, "");
  return Value::logical(saveDeclarant(rt, mode.empty() ? 'M' : mode[0], kit::browseOf(a[2]), c));
}

// VALIDANIT(cMode): true when the number in MDOC_NUM may be saved.
Value fnValidaNit(xb::Runtime& rt, xb::Args& a) {
  const std::string mode = a.optText(1, "M");
  return Value::logical(numberUsable(rt, mode.empty() ? 'M' : mode[0]));
}

Value fnDatRecPago(xb::Runtime& rt, xb::Args& a) {
  xb::Frame frame(rt, "DATRECPAGO");
  const std::string mode = a.optText(1, "M");
  editDebtor(rt, mode.empty() ? 'M' : mode[0]);
  return {};
}

// GRABADATPAGO(nDebtorKind, nPersonKind, cDocumentText): defaults are 1, 1 and "NIT".
Value fnGrabaDatPago(xb::Runtime& rt, xb::Args& a) {
  return Value::logical(
      saveDebtor(rt, static_cast<int>(a.optInt(1, 1)), static_cast<int>(a.optInt(2, 1)), a.optText(3, "NIT")));
}

const xb::FunctionEntry kDialogFunctions[] = {
    {"FICHADECLA", fnFichaDecla}, {"GRABADATBASE", fnGrabaDatBase}, {"VALIDANIT", fnValidaNit},
    {"DATRECPAGO", fnDatRecPago}, {"GRABADATPAGO", fnGrabaDatPago},
};

}  // namespace

void registerDialog(xb::Runtime& rt) { rt.functions().add(kDialogFunctions); }

}  // namespace declarants
