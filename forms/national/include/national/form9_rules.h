// Form 9, the national tax payment receipt: its line arithmetic (4 lines),
// its lists, the period list each tax taxConcept takes, and what a save needs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/form_data.h"
#include "engine/rules.h"
#include "engine/session.h"

namespace forms {

// SUMALINEAS9: the total paid is tax plus penalties plus interest.
inline void form9Recompute(Lines& r) { r[4] = r[1] + r[2] + r[3]; }

// The placeholder of the taxConcept and period combos, "Seleccione.....".
const std::string& receiptPlaceholder();
// True when the entry is a choice rather than the placeholder.
bool receiptChosen(std::string_view entry);

// The combo boxes' entries (Windows-1252).
const std::vector<std::string>& receiptYears();     // "2011" .. "2002"
const std::vector<std::string>& receiptConcepts();  // placeholder, "04 - Renta" .. "99 - Gravamen ..."

enum class ReceiptPeriods { Single, Bimonthly, Monthly, Concept99 };
// "01"; placeholder and "01 - Ene/Feb." ..; placeholder and "01 - Enero" ..;
// "01 a 52". The period combo starts with the bimonthly list.
const std::vector<std::string>& receiptPeriods(ReceiptPeriods list);
// The list a taxConcept code takes; nothing for a code that names none (the
// placeholder and "88"): the combo then keeps the list it shows, and the
// period chosen before stays.
std::optional<ReceiptPeriods> receiptPeriodsFor(std::string_view conceptCode);

// Why a receipt cannot be saved (a notice's text), "" when it can: a
// receipt that pays nothing, or one whose taxConcept or period is still the
// placeholder.
std::string receiptRefusal(const Lines& r, std::string_view taxConcept, std::string_view period);

// The payer block: the declarant's debtor data as the receipt shows and
// prints them, from the edit variables of the declarant record.
struct PayerBlock {
  std::string documentType;   // CMTIPDOCDEU: "31", "13", "22", "21", "41", "42"
  double documentNumber = 0;  // MNUM_DOCDEU
  std::string checkDigit;     // MDIGV_DEU
  std::string name;           // CMNOMBREDEU
  std::string address;        // MDIREC_DEU
  std::string phone;          // MTELEF_DEU
  std::string department;     // MCOD_DPTDEU
  std::string city;           // MCOD_CIUDEU
  std::string debtorCode;     // CMCOD_DEU: "1", "2" or one blank
};
// Debtor code "1" empties the block (the declarant pays for itself).
PayerBlock payerBlock(xb::Runtime& rt);

// The header fields the receipt adds to the engine's, as its print script
// knows them.
struct ReceiptFields {
  std::string year;                                // MANIOIVA
  std::string taxConcept = receiptPlaceholder();   // MCONCEPTO: the concept combo's entry
  std::string period = receiptPlaceholder();       // MPER: the period combo's entry
  std::string judicialTitle = std::string(20, ' ');  // MNO_TITJUD
  Date judicialDate;                               // MFEC_JUD
  Number instalment;                               // MCUOT_NO
  Number instalments;                              // MTOT_CUOT
  std::string formNumber = std::string(20, ' ');   // MNO_FORMUL
  std::string officialAct = std::string(20, ' ');  // MNO_ACTOFI
  Date officialActDate;                            // MFEC_ACTOF
  xb::Value avar;                                  // AVAR: element 1 follows the year
  xb::Value controls;                              // OAGET: the header controls 206 .. 215
  PayerBlock payer;
};
// Makes them in the session, for the fiscal year, and publishes them (the
// payer block as CMTIPDOCDEU, MNUM_DOCDEU, MDIGV_DEU, CMNOMBREDEU,
// MDIREC_DEU, MTELEF_DEU, MCOD_DPTDEU, MCOD_CIUDEU and CMCOD_DEU).
void startReceiptSession(FormSession& s, const std::string& year);

// The thirteen header fields in the order the save writes them. The
// loading fills NO_TITJUD .. FEC_ACTOF into the session; the closing
// compares every field.
std::vector<HeaderField> receiptHeader();

}  // namespace forms
