// What the periodic forms share: the sales-tax and withholding returns
// (forms 2 and 3, one return per declarant, year, period and correction
// flag) and the payment receipt (form 9, one receipt per declarant, year,
// taxConcept and period).
//
// A choice in the form's combo boxes names one stored record; the form
// shows the declarant's first record whose fields hold exactly the chosen
// values, or an empty return when there is none. The record is found by a
// predicate over the record's fields built from the chosen values, never
// by an expression text, so a value cannot change what the filter does.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/form_data.h"
#include "engine/rules.h"
#include "engine/session.h"
#include "xb/runtime.h"
#include "xb/value.h"

namespace dbf {
class WorkArea;
}

namespace forms {

// Texts of the sources (UTF-8) as the runtime's Windows-1252 entries.
std::vector<std::string> entriesOf(std::initializer_list<const char*> utf8);

// The code of a combo entry: its first two characters ("03  Mayo-Junio" is
// "03"); the stored fields CONCEP and PER are two characters wide.
std::string choiceCode(std::string_view entry);

// Forms 2 and 3: the period combo's placeholder "Seleccione período", and
// whether an entry is a period rather than the placeholder.
const std::string& periodPlaceholder();
bool periodChosen(std::string_view entry);

// The years the correction box offers, "2011" down to "2000".
const std::vector<std::string>& correctionYears();

// --- which record a choice loads ---------------------------------------------

// A field and the value it must hold exactly (texts without their padding).
struct FieldMatch {
  std::string field;
  std::variant<std::string, bool> value;
};
// Forms 2 and 3: ANIO, PER and LCORR.
std::vector<FieldMatch> returnChoice(const std::string& year, const std::string& period, bool correction);
// Form 9: ANIO, CONCEP and PER.
std::vector<FieldMatch> receiptChoice(const std::string& year, const std::string& taxConcept,
                                      const std::string& period);

using RecordFilter = std::function<bool(dbf::WorkArea&)>;
// Passes the records of the declarant (Str(DOC_NUM, 11, 0) + DIGV equal to
// declarantKey) whose fields hold the values. A field the table lacks
// passes nothing.
RecordFilter choiceFilter(const dbf::WorkArea& area, std::string declarantKey, std::vector<FieldMatch> matches);

// --- the header a save writes -------------------------------------------------

// The header fields forms 2 and 3 add to the engine's, as their print
// scripts know them.
struct PeriodicFields {
  std::string year;    // MANIOIVA: the year of the return (the corrected one's with the box ticked)
  std::string period;  // MPER: the period combo's entry
  xb::Value avar;      // AVAR: element 1 follows the year
  xb::Value controls;  // OAGET: the header controls, for the routines and scripts that take them
};

// Makes them in the session for the fiscal year and publishes them.
void startPeriodicSession(FormSession& s, const std::string& year);

// Forms 2 and 3: ANIO, DOC_NUM, DIGV, NOMBRE, LCORR, AUTOADH, FECHADH,
// CODCORR (empty unless the correction box is ticked), SALV and PER (the
// period code of the period chosen). The loading fills AUTOADH .. SALV into
// the session; the closing compares every field.
std::vector<HeaderField> periodicReturnHeader();

// --- edits not saved yet ----------------------------------------------------------

// True when the values or a header field the form loads (AUTOADH .. SALV;
// form 9: NO_TITJUD .. FEC_ACTOF) differ from the current record of the
// current work area: edits a reload would drop. At end of file (no record
// for the choice) the blank fields stand for the empty return the form
// showed. The fields of the choice itself are left out.
bool unsavedEdits(const FormSession& s, const std::vector<HeaderField>& header, const FormConstants& constants,
                  const Lines& values);

}  // namespace forms
