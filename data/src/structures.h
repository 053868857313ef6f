// Table structures of the installation, read from their readable source
// (data/structures.txt) and rendered as the catalogue's ESTRUCTURA texts.
//
// The source format is described at the top of structures.txt. Field names are
// kept exactly as written (upper case is enforced), because the catalogue's
// comparison of structures is case-sensitive.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

struct Field {
  std::string name;  // upper case, at most 10 characters
  char type = 'C';   // C, N, D, L or M
  int len = 0;
  int dec = 0;

  friend bool operator==(const Field&, const Field&) = default;
};

enum class StructureKind {
  Template,  // an entry of the structure catalogue DRNBASES.INI
  Table,     // a table with a fixed structure outside the catalogue
};

struct Structure {
  StructureKind kind = StructureKind::Template;
  std::string name;  // template name ("DATRTAJR.INI") or table file ("VKUSERS.DBF")
  int line = 0;      // line of its header in the source, for messages
  std::vector<Field> fields;

  // The field of that name (exact, upper case) or nullptr.
  const Field* field(std::string_view fieldName) const;
  // Its 0-based position, or -1.
  int position(std::string_view fieldName) const;
};

// Outcome of reading a source: the structures, or the first error.
struct ParseResult {
  std::vector<Structure> structures;
  std::string error;  // "<source>:<line>: <what>" when the text is malformed
  int errorLine = 0;  // the line of that error, 1-based

  bool ok() const { return error.empty(); }
};

// Parses the text of a structure source. sourceName only labels the messages.
ParseResult parseStructures(std::string_view text, std::string_view sourceName = "structures.txt");

// Reads and parses a source file; an unreadable file is an error on line 0.
ParseResult readStructuresFile(const std::string& path);

// The structure of that name (compared without regard to case) or nullptr.
const Structure* findStructure(const std::vector<Structure>& structures, std::string_view name);

// The field checks the source applies to every line; empty when the field is
// valid, else what is wrong with it.
std::string checkField(const Field& field);

// The ESTRUCTURA text of the catalogue: {{"DOC_NUM","N",11,0},{"DIGV","C",1,0}}
// (no blanks, so that the catalogue's piecewise reading of long texts, which
// cuts at each closing brace, sees one field array per piece).
std::string renderEstructura(const std::vector<Field>& fields);

// Reads an ESTRUCTURA text back: an array literal of field arrays, blanks
// allowed between tokens. Nothing but literals is accepted. On failure returns
// nothing and, when error is given, says what and at which character.
std::optional<std::vector<Field>> parseEstructura(std::string_view text, std::string* error = nullptr);

}  // namespace setup
