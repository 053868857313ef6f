// The declarant record dialog (FICHADECLA, template "Dlg_Dat_Base") and the
// debtor dialog of the national tax payment receipt (DATRECPAGO, template
// "DLG_DAT_PAGO").
//
// Every field is edited through the edit variables "M" + field name of the
// table DatosDecl; the save writes them all back into the current record
// under the retrying record lock (REPL_VAR). A save with required data
// missing names what is missing and keeps the dialog open; so does a number
// another declarant already has.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kit {
class TSBrowse;
class TDialog;
struct Binding;
}  // namespace kit
namespace xb {
class Runtime;
class Value;
}  // namespace xb

namespace declarants {

// What the dialog holds besides the edit variables.
struct DialogChoices {
  int declarantKind = 1;               // 1 legal entity ("J"), 2 individual ("N")
  int signatoryKind = 1;               // 1 accountant ("C"), 2 fiscal auditor ("R")
  std::string representativeDocument;  // one of documentKinds()
  std::string signatoryDocument;
};

// The required items missing for a declarant of that kind, as the message
// lists them ("- Número de documento", "- Razón Social", "- Primer apellido",
// "- Primer nombre"); empty when nothing is missing.
std::vector<std::string> missingItems(int declarantKind, double docNum, const std::string& razonSoc,
                                      const std::string& apellid1, const std::string& nombre1);

// FICHADECLA: mode 'I' insert, 'M' modify, 'B' delete (the deletion of the
// declarants window). grid is the window's grid (may be null).
void editDeclarant(xb::Runtime& rt, char mode, kit::TSBrowse* grid);

// VALIDANIT: true when MDOC_NUM may be used. A number that stays as it was
// on an existing declarant may; any other number may when no declarant has
// it (the check digit is not compared). Tells the user otherwise.
bool numberUsable(xb::Runtime& rt, char mode);

// GRABADATBASE: checks, codes and writes the edit variables into DatosDecl
// (appending a record first for 'I', which also gets its folder name).
// False when nothing was written (the user has been told why).
bool saveDeclarant(xb::Runtime& rt, char mode, kit::TSBrowse* grid, const DialogChoices& choices);

// DATRECPAGO: the debtor dialog; "Ca&ncelar" puts back the values it opened
// with. GRABADATPAGO: stores the debtor's codes in their edit variables and
// writes the fourteen debtor fields into the declarant's record at once.
void editDebtor(xb::Runtime& rt, char mode);
bool saveDebtor(xb::Runtime& rt, int debtorKind, int personKind, const std::string& documentText);

// The edit variable "M" + field (NIL when missing), its text ("" when not
// a text), and a new value for it.
xb::Value editVar(xb::Runtime& rt, const std::string& field);
std::string editText(xb::Runtime& rt, const std::string& field);
void setEditVar(xb::Runtime& rt, const std::string& field, xb::Value v);

// A control's get/set binding over the edit variable "M" + field; a number
// keeps its field's width and decimals. The record dialogs of the
// master-data windows bind their fields with it.
kit::Binding bindEditVar(xb::Runtime& rt, const std::string& field);
// Each field of the pairs (field id, label id) shows its label's caption,
// without "&" and the closing ":", to the accessibility interface.
void nameFieldsAfterLabels(kit::TDialog& dlg, std::span<const std::pair<int, int>> pairs);

// A number and its check digit in a record dialog: the items of the two
// fields, the edit variables they show ("DOC_NUM", "DIGV") and whose number
// it is, as the notice names it ("del declarante").
struct NumberWithDigit {
  int numberId, digitId;
  const char* numberField;
  const char* digitField;
  const char* whose;
};
// Leaving a number fills its digit when the digit is blank, or when it was
// the digit of the number the field held before (it no longer belongs).
void fillDigitsOnLeave(xb::Runtime& rt, kit::TDialog& dlg, std::span<const NumberWithDigit> numbers);
// False, after telling the user the right digit, when a typed digit does not
// belong to its number; blank digits are filled. A save asks it first.
bool digitsRight(xb::Runtime& rt, std::span<const NumberWithDigit> numbers);

// FICHADECLA, GRABADATBASE, VALIDANIT, DATRECPAGO and GRABADATPAGO.
void registerDialog(xb::Runtime& rt);

}  // namespace declarants
