// The declarant record (DATA\DatDecla.dbf): its codes, the display name,
// the document-number formatting that the master-data windows and the
// pickers share, and the name of the declarant's own folder.
//
// While the declarants window is open the table stays open under the alias
// DatosDecl; its current record is the declarant every form acts on. A
// declarant is found by its key Str(DOC_NUM, 11, 0) + DIGV (12 characters),
// and so are its stored returns.
//
// Texts are Windows-1252 bytes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/services.h"

namespace xb {
class Runtime;
class Value;
}  // namespace xb

namespace declarants {

inline constexpr const char* kAlias = "DatosDecl";

// --- display name -------------------------------------------------------------

struct NameParts {
  std::string razonSoc;  // company name of a legal entity
  std::string apellid1, apellid2, nombre1, nombre2;
};
// NOMBREFORM: for "J" the company name trimmed; for "N" the four parts, each
// trimmed, joined by one blank each (an empty part leaves two blanks in a
// row, an empty last part a trailing blank); "" for any other kind.
std::string displayName(std::string_view kind, const NameParts& parts);

// --- document numbers -------------------------------------------------------------

// The number text trimmed and, when it has 4 to maxGrouped characters,
// grouped with "." in threes from the right; then " - " + the digit when the
// digit is not blank; then two blanks.
std::string formatDocument(std::string_view number, std::string_view digit, int maxGrouped = 11);
// CFORMADOCSBD: grouping only for 4 to 9 characters; " - " + cDigit only when
// cKind is exactly "N" (whatever cDigit holds).
std::string formatDocumentSbd(std::string_view kind, std::string_view number, std::string_view digit);

// --- codes ------------------------------------------------------------------------

// Identity-document kinds of the signatories and the debtor, codes "1".."7":
// "NIT", "Cédula Ciudadanía", "Cédula Extranjería", "Tarjeta Extranjería",
// "Pasaporte", "Doc.Identid.Extranjero", "Tarjeta Identidad".
const std::vector<std::string>& documentKinds();
// The code of a text; "1" when it matches none.
std::string documentKindCode(std::string_view text);
// The text of a code; "NIT" for any other code (a blank one too).
std::string documentKindText(std::string_view code);

// DOC_T of the declarant: "N", "C", "T", "E" shown as "NIT", "CC", "TI", "CE".
const std::vector<std::string>& idTypes();
std::string idTypeCode(std::string_view text);  // "" for any other text
std::string idTypeText(std::string_view code);  // "" for any other code

// The grid's "Tipo Declar." column: "Jur." for "J", "Nat." for "N", else "".
std::string kindShort(std::string_view code);

// --- folder name ------------------------------------------------------------------

// The first candidate: day of the month, hour, minutes and seconds, two
// digits each ("09140533" on the 9th at 14:05:33).
std::string folderNameStart(const host::DateTime& now);
// The first candidate from start on (counting up by one, written with eight
// digits, 99999999 followed by 00000000) that taken() refuses.
std::string nextFreeFolderName(std::string_view start, const std::function<bool(const std::string&)>& taken);

// --- over the runtime ----------------------------------------------------------------

// A field of the current record of the table open under alias; NIL when the
// alias is not open or has no such field.
xb::Value aliasField(xb::Runtime& rt, std::string_view alias, std::string_view field);
// PONENOMBRE(cAlias): the display name of the alias's current record, trimmed.
std::string poneNombre(xb::Runtime& rt, std::string_view alias);
// CFORMADOC and its kin: the digit comes from DIGV of the alias's current
// record (none when the alias is not open).
std::string formatDocumentOf(xb::Runtime& rt, std::string_view alias, std::string_view number);

// A folder name for a new declarant: unique among the CARPETA of every record
// of the declarant table (file in DATDECLA) and the folders and files of the
// program folder. Also stored in the program-wide CLACARPETA.
std::string assignFolderName(xb::Runtime& rt);

// PONENOMBRE, CFORMADOC, CFORMADOCPRED, CFORMADOCVEHI, CFORMADOCSBD.
void registerRecord(xb::Runtime& rt);

}  // namespace declarants
