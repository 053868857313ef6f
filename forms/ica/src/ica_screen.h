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

// What differs between the two forms.
struct IcaSetup {
  int number;           // 4 or 5
  const char* yearVar;  // the form year: "CANIOFORM4", "MANIOFORM5"
  bool returnTypes;     // form 4 tells RC from RS
  const RowSetup& (*row)(int);
  const std::vector<std::string>& (*darkerCodes)();
  void (*afterLoad)(Lines&);  // rows that follow others once loaded, or null
  // Resets the variables a missing return leaves blank.
  std::function<void(xb::Runtime&)> clearMissing;
  // Typed header data that counts as a change while no return is loaded.
  std::function<bool(xb::Runtime&)> headerEntered;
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

// The choice the form's variables hold now, and putting one into them
// (the controls are refreshed).
ReturnChoice currentChoice(xb::Runtime& rt, const IcaSetup& setup);
void putChoice(FormWindow& w, const ReturnChoice& c);

// Loads the return of choice c (or blanks when there is none) and makes it
// the loaded choice. The return found stays current: the next save rewrites
// it; with none found the data table stands at end of file and a save appends.
void reload(FormWindow& w, const ReturnChoice& c);

// After a change of year, period, return type or use option: reloads when
// the choice really changed, asking first whether to save pending changes
// ("Cancelar" puts the loaded choice back).
void choiceChanged(FormWindow& w);

// Leaving a year field bound to `variable`: a year not in `years` shows the
// year list beside the field; the field keeps its year when the list is
// closed without a choice. Then the form year follows and the choice is
// checked.
void yearLeft(FormWindow& w, kit::Control& field, const std::string& variable, const std::vector<std::string>& years);

// The rows as the grid shows them: concept padded, element 4 the line
// number text; with `rowElement`, a seventh element holds the row number.
void shapeLineList(FormWindow& w, bool rowElement);
// The grid of numbered rows on item 350 of `host`.
kit::TSBrowse* buildRowGrid(FormWindow& w, kit::TDialog* host);

// The value blocks the two forms show by id: 205 .. 207 (address, phone,
// town) and 225 .. 232 (representative and signer).
std::map<int, std::function<xb::Value(xb::Runtime&)>> declarantBlocks();
// A value label on a page, as the engine's on the dialog.
kit::Control* pageValue(kit::TDialog* page, int id, std::function<xb::Value(xb::Runtime&)> text, xb::Runtime& rt);
// An entry field on a page bound to a form variable.
kit::TGet* pageField(kit::TDialog* page, int id, xb::Runtime& rt, const std::string& variable,
                     const std::string& picture);

// What the two definitions share: no return current at opening (the
// choices pick one), the close at once while no period is chosen and nothing
// entered, the header's year and the declarant's blocks.
FormDefinition icaDefinition(const IcaSetup& setup);

// "- Debe seleccionar período" while no period is chosen.
std::vector<std::string> periodMissing(xb::Runtime& rt);
// The period code of MPER ("" when none is chosen).
std::string chosenPeriod(xb::Runtime& rt);

}  // namespace forms::ica
