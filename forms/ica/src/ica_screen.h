// What the two industry-and-commerce screens share: the return a choice of
// year, period, return type and use option selects, its reload, the asking
// before a choice discards changes, the year fields, the grid of numbered
// rows and the declarant's blocks.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gui/controls.h"
#include "ica/return_choice.h"
#include "ica/rows.h"
#include "engine/engine.h"

namespace forms::ica {

// The header fields forms 4 and 5 add to the engine's; each form publishes
// those its print script knows, under their names (MPER ...).
struct IcaFields {
  std::string year;                                 // the form year: CANIOFORM4, MANIOFORM5
  xb::Value avar;                                   // AVAR: element 1 follows the year
  xb::Value choices;                                // OAGET: element 1 form 4's return type, 1 "RC" or 2 "RS"
  std::string period;                               // MPER: the period combo's entry
  std::string returnType = "RC";                    // MTIP_DECL
  std::string previousYear;                         // MANIO_ANTRS: the year of a previous-year return
  std::string previousYearDa;                       // MANIO_ANTDA
  std::string option = "DI";                        // MOPCION
  Number use = Number{1};                           // MUSO_DECL: 1 .. 3
  Date actDate;                                     // MFEC_ACT
  std::string actType = std::string(2, ' ');        // MTP_ACT
  std::string sanctionCode = std::string(2, ' ');   // MCOD_SAN
  std::string projectNumber = std::string(2, ' ');  // MNUM_PROY
  std::string actNumber = std::string(10, ' ');     // MNUM_ACT
  bool voluntaryPayment = false;                    // MLPAG_VOL
  bool correction = false;                          // MLCORR
  // Form 4.
  std::string contributorType = std::string(2, ' ');  // MTIPCONT
  std::string declarantClass = std::string(2, ' ');   // MCLADECL
  std::string declarationKind = std::string(2, ' ');  // MELTIPDEC
  Number establishments;                              // MNUM_ESTB
  std::string activities[4] = {std::string(6, ' '), std::string(6, ' '), std::string(6, ' '),
                               std::string(6, ' ')};  // MCOD_ACTI01 .. 04
  Number bases[4];                                    // MBAS_GRAV01 .. 04
  bool transfer = false;                              // MPRCTRANS
  std::string activityCode = std::string(4, ' ');     // MACTECON
  // Form 5.
  std::string withholdingSticker = std::string(20, ' ');  // MNUMADHESP
};
IcaFields& fieldsOf(FormSession& s);
const IcaFields& fieldsOf(const FormSession& s);

// What differs between the two forms.
struct IcaSetup {
  int number;           // 4 or 5
  const char* yearVar;  // the form year's published name: "CANIOFORM4", "MANIOFORM5"
  bool returnTypes;     // form 4 tells RC from RS
  const RowSetup& (*row)(int);
  const std::vector<std::string>& (*darkerCodes)();
  void (*afterLoad)(Lines&);  // rows that follow others once loaded, or null
  // Resets the fields a missing return leaves blank.
  std::function<void(FormSession&)> clearMissing;
  // Typed header data that counts as a change while no return is loaded.
  std::function<bool(const FormSession&)> headerEntered;
  // The value column's picture: wide enough for every row the form's
  // arithmetic can store.
  const char* valuePicture = "@) 9,999,999,999,999";
};

// The open form's screen, while it is open.
struct Screen {
  const IcaSetup* setup = nullptr;
  ReturnChoice loaded;            // the choice last loaded
  kit::TDialog* page1 = nullptr;  // where the choices stand (form 5: the dialog)
  kit::TDialog* page2 = nullptr;  // where the grid stands
  kit::TFolder* folder = nullptr;
  std::vector<kit::Control*> controls;  // refreshed after a reload
};
Screen& screenOf(xb::Runtime& rt);

// The choice the form's fields hold now, and putting one into them
// (the controls are refreshed).
ReturnChoice currentChoice(const FormSession& s, const IcaSetup& setup);
void putChoice(FormWindow& w, const ReturnChoice& c);

// Loads the return of choice c (or blanks when there is none) and makes it
// the loaded choice. The return found stays current: the next save rewrites
// it; with none found the data table stands at end of file and a save appends.
void reload(FormWindow& w, const ReturnChoice& c);

// After a change of year, period, return type or use option: reloads when
// the choice really changed, asking first whether to save pending changes
// ("Cancelar" puts the loaded choice back).
void choiceChanged(FormWindow& w);

// Leaving a year field bound to `year`: a year not in `years` shows the
// year list beside the field; the field keeps its year when the list is
// closed without a choice. Then the form year follows and the choice is
// checked.
void yearLeft(FormWindow& w, kit::Control& field, std::string& year, const std::vector<std::string>& years);

// The rows as the grid shows them: concept padded, element 4 the line
// number text; with `rowElement`, a seventh element holds the row number.
void shapeLineList(FormWindow& w, bool rowElement);
// The grid of numbered rows on item 350 of `host`.
kit::TSBrowse* buildRowGrid(FormWindow& w, kit::TDialog* host);

// The value blocks the two forms show by id: 205 .. 207 (address, phone,
// town) and 225 .. 232 (representative and signer).
std::map<int, std::function<xb::Value(const FormSession&)>> declarantBlocks();
// A value label on a page, as the engine's on the dialog.
kit::Control* pageValue(kit::TDialog* page, int id, std::function<xb::Value(const FormSession&)> text,
                        const FormSession& s);
// An entry field on a page bound to a field of the session.
kit::TGet* pageField(kit::TDialog* page, int id, kit::Binding binding, const std::string& picture);

// What the two definitions share: no return current at opening (the
// choices pick one), the close at once while no period is chosen and nothing
// entered, the header's year and the declarant's blocks.
FormDefinition icaDefinition(const IcaSetup& setup);

// Makes the fields in the session for a form year and publishes those both
// forms know; each form publishes its own after.
IcaFields& startIcaSession(FormSession& s, const IcaSetup& setup, const std::string& year);

// The header fields both forms save first: ANIO, DOC_NUM, DIGV, NOMBRE,
// LCORR (saved false, loaded) and AUTOADH.
std::vector<HeaderField> headerStart();

// "- Debe seleccionar período" while no period is chosen.
std::vector<std::string> periodMissing(const FormSession& s);
// The period code of the period chosen ("" when none is).
std::string chosenPeriod(const FormSession& s);

}  // namespace forms::ica
