// The property and vehicle records without widgets: their code tables, the
// data a record needs before it is saved, and how a stored return is matched
// to its property or vehicle.
//
// A property is identified by its registration number MATINM, a vehicle by
// its plate PLACA; their returns (forms 7 and 8) are stored under that text,
// the form year and the use option. Two records holding the same text share
// their returns; a deleted record's returns stay and a new record with the
// same text finds them again.
//
// Texts are Windows-1252 bytes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace xb {
class Value;
}

namespace propveh {

enum class Subject { Property, Vehicle };

// --- returns ----------------------------------------------------------------------

// A stored return belongs to a subject when its MATINM or PLACA holds the
// same text, blanks on either side ignored. The whole text is compared:
// "123" and "123456" are two properties.
bool sameSubject(std::string_view stored, std::string_view subject);

// What the form looks a return up by.
struct ReturnKey {
  std::string subject;  // MATINM or PLACA
  std::string year;     // ANIO, four characters, compared exactly
  int use = 0;          // USO_DECL; 0 matches any use option
};
// A stored use option 0 is option 1 here too, as the form shows it, so a
// save finds again the return it loaded.
bool returnMatches(const ReturnKey& key, std::string_view storedSubject, std::string_view storedYear, double storedUse);
// The use option a stored USO_DECL stands for: 1 when 0.
int useOption(double storedUse);

// --- code tables ------------------------------------------------------------------

// The document kinds in the order the dialogs list them: "CC", "NIT", "TI",
// "CE" (codes "C", "N", "T", "E").
const std::vector<std::string>& documentTypes();
// CALIDCNT: "Propietario", "Poseedor", "Usufructuario", "Patrimonio
// Autónomo", "Sucesión", "Otros" for "1" .. "6".
const std::vector<std::string>& standings();
std::string standingCode(std::string_view text);  // "1" for any other text
std::string standingText(std::string_view code);  // "Propietario" for any other code
// CLASE: "AUTOMOVIL", "CARGA", "PASAJEROS", "MOTOCICLETA" for "1" .. "4".
const std::vector<std::string>& vehicleClasses();
std::string classCode(std::string_view text);  // "1" for any other text
std::string classText(std::string_view code);  // "AUTOMOVIL" for any other code

// The owner kind of the dialogs: 1 individual ("N"), 2 legal entity ("J").
int ownerKindOf(std::string_view code);  // 1 unless "J"
std::string ownerKindCode(int kind);     // "J" for 2, else "N"
// The two-way choices ANTIG, USO, BLIND: 2 for "2", else 1; back "2" or "1".
int choiceOf(std::string_view code);
std::string choiceCode(int choice);

// --- saving -----------------------------------------------------------------------

// The fields a record needs, in the order they are checked.
const std::vector<std::string>& requiredFields(Subject s);
// The first required field that is empty (a blank text, a 0 or a value of
// no type), "" when every one is filled. field(name) gives the value the
// save would write.
std::string firstMissing(Subject s, const std::function<xb::Value(const std::string&)>& field);

}  // namespace propveh
