/*
 * Matches stored returns to a property or vehicle, translates between the texts the dialogs show
 * and the one-digit codes stored, and checks the required fields before a save. The code tables
 * are function-local statics built on first use. codeOf and textOf map a text's position to a
 * 1-based digit and back, falling back to the first entry. firstMissing walks requiredFields in
 * order through a field reader the caller supplies.
 */
#include "property_vehicle/record_rules.h"

#include "host/codepage.h"
#include "xb/value.h"
#include "host/blanks.h"

namespace propveh {

namespace {

std::string codeOf(const std::vector<std::string>& texts, std::string_view text) {
  // Comparison is exact with no trimming, so a text with trailing blanks or another case gets the
  // default "1".
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (texts[i] == text) return std::to_string(i + 1);
  return "1";
}

std::string textOf(const std::vector<std::string>& texts, std::string_view code) {
  const std::string c = host::trimmed(code);
  // Only a single digit from '1' up to the table size is accepted. Example: "  3 " trims to "3"
  // and gives texts[2]; "0", "10" or "" give the first entry.
  if (c.size() == 1 && c[0] >= '1' && static_cast<std::size_t>(c[0] - '0') <= texts.size())
    return texts[static_cast<std::size_t>(c[0] - '1')];
  return texts.front();
}

// A value of any type other than text, number or nil counts as filled whatever it holds.
bool filled(const xb::Value& v) {
  if (v.isText()) return !host::trimmed(v.asText()).empty();
  if (v.isNumber()) return v.asNumber() != 0;
  if (v.isNil()) return false;
  return true;
}

}  // namespace

bool sameSubject(std::string_view stored, std::string_view subject) {
  return host::trimmed(stored) == host::trimmed(subject);
}

bool returnMatches(const ReturnKey& key, std::string_view storedSubject, std::string_view storedYear,
                   double storedUse) {
  // Only the subject is trimmed; the year must match byte for byte, and a key use of 0 accepts
  // every stored option.
  return sameSubject(storedSubject, key.subject) && storedYear == key.year &&
         (key.use == 0 || useOption(storedUse) == key.use);
}

// The cast truncates: a stored 2.0 gives 2. Only exactly 0 is mapped to 1.
int useOption(double storedUse) { return storedUse == 0 ? 1 : static_cast<int>(storedUse); }

const std::vector<std::string>& documentTypes() {
  static const std::vector<std::string> types = {"CC", "NIT", "TI", "CE"};
  return types;
}

const std::vector<std::string>& standings() {
  static const std::vector<std::string> texts = {
      "Propietario", "Poseedor", "Usufructuario", host::cp1252("Patrimonio Autónomo"), host::cp1252("Sucesión"),
      "Otros"};
  return texts;
}
std::string standingCode(std::string_view text) { return codeOf(standings(), text); }
std::string standingText(std::string_view code) { return textOf(standings(), code); }

const std::vector<std::string>& vehicleClasses() {
  static const std::vector<std::string> texts = {"AUTOMOVIL", "CARGA", "PASAJEROS", "MOTOCICLETA"};
  return texts;
}
std::string classCode(std::string_view text) { return codeOf(vehicleClasses(), text); }
std::string classText(std::string_view code) { return textOf(vehicleClasses(), code); }

int ownerKindOf(std::string_view code) { return host::trimmed(code) == "J" ? 2 : 1; }
std::string ownerKindCode(int kind) { return kind == 2 ? "J" : "N"; }
int choiceOf(std::string_view code) { return host::trimmed(code) == "2" ? 2 : 1; }
std::string choiceCode(int choice) { return choice == 2 ? "2" : "1"; }

const std::vector<std::string>& requiredFields(Subject s) {
  static const std::vector<std::string> property = {"NOMBREFORM", "MATINM",   "ESTRT",   "DIRECC",
                                                    "AREATERR",   "DEST",     "DOC_NUM", "DIRNOTIF",
                                                    "CODMUNIC",   "NOMBRE_F", "DOC_NUMF"};
  static const std::vector<std::string> vehicle = {"NOMBREFORM", "PLACA",    "MODELO",   "COD_MAR", "NOM_MAR",
                                                   "COD_LIN",    "NOM_LIN",  "GRUPO1",   "GRUPO2",  "DOC_NUM",
                                                   "DIRNOTIF",   "CODMUNIC", "NOMBRE_F", "DOC_NUMF"};
  // The order matters: firstMissing reports the first entry, so NOMBREFORM is named before any
  // other missing field.
  return s == Subject::Property ? property : vehicle;
}

std::string firstMissing(Subject s, const std::function<xb::Value(const std::string&)>& field) {
  // Stops at the first empty field, so field() is not called for the names after it.
  for (const std::string& name : requiredFields(s))
    if (!filled(field(name))) return name;
  return {};
}

}  // namespace propveh
