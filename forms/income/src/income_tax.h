// What the two income-tax returns (forms 1 and 6) share: their header
// variables and fields, the correction block and the boxes they keep
// without showing.
#pragma once

#include <string>
#include <vector>

#include "engine/engine.h"
#include "xb/runtime.h"
#include "xb/value.h"

namespace forms {

// The header fields forms 1 and 6 add to the engine's, as their print
// scripts know them.
struct IncomeTaxFields {
  bool transfer = false;           // MPRCTRANS
  std::string declarantClass = "  ";  // MCLADECL
  bool fraction = false;           // MFRACCANIO
  bool auditBenefit = false;       // MBENEFAUDI
  bool titleChange = false;        // MCAMBTITUL
};
// Makes them in the session and publishes them.
void startIncomeTaxSession(FormSession& s);
// ANIO, DOC_NUM, DIGV, the given NOMBRE, then LCORR .. CODCORR.
std::vector<HeaderField> incomeTaxHeader(HeaderField name);
// The correction box 210 with its fields 211 and 230 (shown only while it
// is ticked) and the check boxes 215, 217, 218 and 219.
void buildCorrectionBlock(FormWindow& w);
void showCorrection(FormWindow& w);
// The object of a template item, for the routines that take controls.
xb::Value objectOfItem(FormWindow& w, int id);
// Sends HIDE to each object.
void hideObjects(xb::Runtime& rt, const std::vector<xb::Value>& objects);

}  // namespace forms
