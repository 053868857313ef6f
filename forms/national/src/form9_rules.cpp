/*
 * Holds form 9's receipt rules: the year, concept and period lists its combos show, which period
 * list each concept code selects, the checks that refuse a save, the header fields a receipt
 * record stores, and the session variables and payer data the form starts from. receiptPeriodsFor
 * maps a concept's two-character code to a ReceiptPeriods value, and receiptPeriods turns that
 * value into the list. startReceiptSession must run before any header field reads ReceiptFields
 * from the session.
 */
#include "national/form9_rules.h"

#include "host/codepage.h"
#include "national/periodic_return.h"
#include "xb/vars.h"
#include "host/blanks.h"

namespace forms {

using xb::Value;

namespace {}  // namespace

const std::string& receiptPlaceholder() {
  static const std::string placeholder = "Seleccione.....";
  return placeholder;
}

// Surrounding blanks are trimmed first, so an all-blank entry and the placeholder both count as
// not chosen.
bool receiptChosen(std::string_view entry) {
  const std::string t = host::trimmed(entry);
  return !t.empty() && t != receiptPlaceholder();
}

const std::vector<std::string>& receiptYears() {
  static const std::vector<std::string> years = {"2011", "2010", "2009", "2008", "2007",
                                                 "2006", "2005", "2004", "2003", "2002"};
  return years;
}

const std::vector<std::string>& receiptConcepts() {
  static const std::vector<std::string> concepts = entriesOf({
      "Seleccione.....",
      "04 - Renta",
      "05 - Ventas (Impuesto)",
      "07 - Sanciones",
      "08 - Pago de Retenciones",
      "10 - Seguridad Democrática",
      "54 - Impuesto al Patrimonio",
      "55 - Sanción Declaración Individual",
      "56 - Sanción Declaración consolidada",
      "61 - Retención Renta",
      "62 - Retención Ventas",
      "63 - Retención Timbre",
      "88 - Aporte especial notarías",
      "99 - Gravamen a los Mov. Financieros",
  });
  return concepts;
}

// Each list is built once on first call and returned by reference.
const std::vector<std::string>& receiptPeriods(ReceiptPeriods list) {
  static const std::vector<std::string> single = {"01"};
  static const std::vector<std::string> bimonthly = {"Seleccione.....", "01 - Ene/Feb.", "02 - Mar/Abr.",
                                                     "03 - May/Jun.",   "04 - Jul/Ago.", "05 - Sep/Oct.",
                                                     "06 - Nov/Dic."};
  static const std::vector<std::string> monthly = {
      "Seleccione.....", "01 - Enero",     "02 - Febrero",  "03 - Marzo",  "04 - Abril",
      "05 - Mayo",       "06 - Junio",     "07 - Julio",    "08 - Agosto", "09 - Septiembre",
      "10 - Octubre",    "11 - Noviembre", "12 - Diciembre"};
  static const std::vector<std::string> concept99 = {"01 a 52"};
  switch (list) {
    case ReceiptPeriods::Single:
      return single;
    case ReceiptPeriods::Bimonthly:
      return bimonthly;
    case ReceiptPeriods::Monthly:
      return monthly;
    case ReceiptPeriods::Concept99:
      break;
  }
  // Concept99 and any value outside the four named cases both get this one-entry list.
  return concept99;
}

std::optional<ReceiptPeriods> receiptPeriodsFor(std::string_view code) {
  // The codes compare as texts, as the combo's entries begin.
  if (code == "04") return ReceiptPeriods::Single;
  if (code == "05") return ReceiptPeriods::Bimonthly;
  // The comparison goes character by character. "08", "10" and "54" fall in this range, while the
  // placeholder's code "Se" does not, because 'S' sorts after '5'. "Se" also fails the next range,
  // so it yields no list.
  if (code >= "07" && code <= "56") return ReceiptPeriods::Single;
  if (code >= "61" && code <= "63") return ReceiptPeriods::Monthly;
  // Codes such as "88" match no rule and give nullopt.
  if (code == "99") return ReceiptPeriods::Concept99;
  return std::nullopt;
}

// An empty result lets the save go on. Otherwise the text, converted to cp1252, is the reason for
// refusing it.
std::string receiptRefusal(const Lines& r, std::string_view taxConcept, std::string_view period) {
  bool anyValue = false;
  // Element 0 is skipped, as in allZero, and a Lines of size one or less has no value to pay.
  for (size_t i = 1; i < r.size(); ++i) anyValue = anyValue || r[i] != 0;
  if (!anyValue)
    return host::cp1252("El recibo no tiene valores a pagar. Ingrese al menos un valor antes de guardarlo.");
  // The value check comes first, so a receipt with no amounts gets only that message even when the
  // concept or period is also missing.
  if (!receiptChosen(taxConcept) || !receiptChosen(period))
    return host::cp1252("Datos incompletos. Debe indicar Concepto y Período");
  return {};
}

std::vector<HeaderField> receiptHeader() {
  HeaderField taxConcept{
      "CONCEP", [](const FormSession& s) { return Value::text(choiceCode(s.own<ReceiptFields>().taxConcept)); }};
  HeaderField period{"PER",
                     [](const FormSession& s) { return Value::text(choiceCode(s.own<ReceiptFields>().period)); }};
  return {saved("ANIO", &ReceiptFields::year, false),
          std::move(taxConcept),
          std::move(period),
          fromEditVariable("DOC_NUM", "MDOC_NUM"),
          fromEditVariable("DIGV", "MDIGV"),
          saved("NOMBRE", &CommonFields::name, false, true),
          saved("NO_TITJUD", &ReceiptFields::judicialTitle),
          saved("FEC_JUD", &ReceiptFields::judicialDate),
          saved("CUOT_NO", &ReceiptFields::instalment),
          saved("TOT_CUOT", &ReceiptFields::instalments),
          saved("NO_FORMUL", &ReceiptFields::formNumber),
          saved("NO_ACTOFI", &ReceiptFields::officialAct),
          saved("FEC_ACTOF", &ReceiptFields::officialActDate)};
}

void startReceiptSession(FormSession& s, const std::string& year) {
  Value avar = Value::newArray(10);
  avar.items()[0] = Value::text(year);
  // The fields are published from the reference that own returns, so the variable names bind to
  // the members of the object the session holds. The year is written both into f.year and into
  // slot 0 of the ten-slot AVAR array.
  ReceiptFields& f = s.own(ReceiptFields{});
  f.year = year;
  f.avar = avar;
  f.controls = Value::newArray(10);
  s.publish("MANIOIVA", f.year);
  s.publish("MCONCEPTO", f.taxConcept);
  s.publish("MPER", f.period);
  s.publish("MNO_TITJUD", f.judicialTitle);
  s.publish("MFEC_JUD", f.judicialDate);
  s.publish("MCUOT_NO", f.instalment);
  s.publish("MTOT_CUOT", f.instalments);
  s.publish("MNO_FORMUL", f.formNumber);
  s.publish("MNO_ACTOFI", f.officialAct);
  s.publish("MFEC_ACTOF", f.officialActDate);
  s.publish("AVAR", f.avar);
  s.publish("OAGET", f.controls);
  PayerBlock& p = f.payer;
  s.publish("CMTIPDOCDEU", p.documentType);
  s.publish("MNUM_DOCDEU", p.documentNumber);
  s.publish("MDIGV_DEU", p.checkDigit);
  s.publish("CMNOMBREDEU", p.name);
  s.publish("MDIREC_DEU", p.address);
  s.publish("MTELEF_DEU", p.phone);
  s.publish("MCOD_DPTDEU", p.department);
  s.publish("MCOD_CIUDEU", p.city);
  s.publish("CMCOD_DEU", p.debtorCode);
}

PayerBlock payerBlock(xb::Runtime& rt) {
  PayerBlock p;
  const std::string code = xb::textVariable(rt, "MCOD_DEU");
  // When MCOD_DEU is "1", a default PayerBlock is returned and none of the other variables are
  // read.
  if (code == "1") return p;
  static const char* const kDocumentTypes[] = {"31", "13", "22", "21", "41", "42"};
  const std::string type = xb::textVariable(rt, "MTIP_DOCDEU");
  p.documentType = "31";
  // Only a single digit from '1' to '6' selects from the table, for example "3" gives "22". Any
  // other text keeps "31".
  if (type.size() == 1 && type[0] >= '1' && type[0] <= '6') p.documentType = kDocumentTypes[type[0] - '1'];
  p.documentNumber = xb::numberVariable(rt, "MNUM_DOCDEU");
  p.checkDigit = xb::textVariable(rt, "MDIGV_DEU");
  const std::string kind = xb::textVariable(rt, "MTIP_DEU");
  if (kind == "1") {
    p.name = host::trimmed(xb::textVariable(rt, "MRAZ_SOCDEU"));
  } else if (kind == "2") {
    // Kind 2 joins the four trimmed name parts with single spaces, so an empty part leaves a
    // doubled space. A kind other than "1" or "2" leaves the name empty.
    p.name = host::trimmed(xb::textVariable(rt, "MAPELL1DEU")) + " " +
             host::trimmed(xb::textVariable(rt, "MAPELL2DEU")) + " " +
             host::trimmed(xb::textVariable(rt, "MNOMBR1DEU")) + " " +
             host::trimmed(xb::textVariable(rt, "MNOMBR2DEU"));
  }
  p.address = xb::textVariable(rt, "MDIREC_DEU");
  p.phone = xb::textVariable(rt, "MTELEF_DEU");
  p.department = xb::textVariable(rt, "MCOD_DPTDEU");
  p.city = xb::textVariable(rt, "MCOD_CIUDEU");
  // MCOD_DEU "2" stores "1", and "3" stores "2". Any other code except "1", which returned
  // earlier, stores a single blank.
  p.debtorCode = code == "2" ? "1" : code == "3" ? "2" : " ";
  return p;
}

}  // namespace forms
