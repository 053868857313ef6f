// Form 9, the national tax payment receipt: its line arithmetic (4 lines),
// its lists, the period list each tax taxConcept takes, and what a save needs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/form_data.h"
#include "engine/rules.h"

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

// The thirteen header fields in the order the save writes them. The
// loading fills NO_TITJUD .. FEC_ACTOF into their variables; the closing
// compares every field.
std::vector<HeaderField> receiptHeader();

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
// Publishes it into the variables the form shows and the print script reads.
void assignPayerBlock(xb::Runtime& rt, const PayerBlock& p);

}  // namespace forms
