// Printer escape sequences of a text print file and the control tokens that
// stand for them (the conversion table CodChar.dbf, loaded into aCodigos).
//
// A table row holds CODCHAR, the sequence written as CHR(n) terms joined by
// "+" ("CHR(27)+CHR(80)" is ESC P), and TYPE, its kind:
//   FNT pitch or font   AT1 attribute on   AT0 attribute off
//   CNT line end, form feed   VSP line spacing   MRI left margin
//   LNP accepted and ignored; rows of other kinds are decoded and ignored.
// CODCHAR texts are data: they are read in the runtime's literal-only mode,
// never run. A row that is no such literal, or whose sequence holds no byte
// outside printable ASCII (it could then match token text and the decoding
// would never end), is left out.
//
// Decoding tries the rows in table order and replaces the first occurrence
// of the first sequence found by its token, then starts again at the first
// row, so a longer sequence must stand before any row whose sequence lies
// inside it. A decoded line is a list of elements: text runs and tokens.
// Only tokens decoding made are ever acted on; text that merely looks like
// a token ("|*#...|" inside a declarant's name) stays text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace render {

struct Element {
  enum class Kind { Text, Token, LineBreak };
  Kind kind = Kind::Text;
  std::string text;  // Text: the bytes; Token: the expression ("CHR(27)+CHR(80)")
  std::string type;  // Token: its kind ("FNT")

  static Element textRun(std::string s) { return {Kind::Text, std::move(s), {}}; }
  static Element token(std::string expr, std::string kind) { return {Kind::Token, std::move(expr), std::move(kind)}; }
  static Element lineBreak() { return {Kind::LineBreak, {}, {}}; }

  bool isToken(std::string_view kind) const { return this->kind == Kind::Token && type == kind; }
  bool isFontOrAttribute() const { return isToken("FNT") || isToken("AT1") || isToken("AT0"); }
  // Text runs and line breaks are "text" to the joining and drawing steps.
  bool isTextLike() const { return kind != Kind::Token; }
  // The token as text, "|*#CHR(27)+CHR(80)FNT|"; a line break is
  // "|*SALTO_LINEA|"; a text run is itself.
  std::string display() const;

  friend bool operator==(const Element&, const Element&) = default;
};
using Elements = std::vector<Element>;

class CodeTable {
 public:
  struct Row {
    std::string expr;   // CODCHAR, trimmed
    std::string type;   // TYPE, trimmed
    std::string bytes;  // the sequence
  };

  // Rows as {CODCHAR, TYPE} pairs in table order.
  static CodeTable fromRows(const std::vector<std::pair<std::string, std::string>>& rows);
  const std::vector<Row>& rows() const { return rows_; }

  // DECODE: the line's sequences replaced by tokens.
  Elements decode(std::string_view line) const;

 private:
  std::vector<Row> rows_;
};

// The sequence a token's expression stands for, read as a literal; nothing
// when it is not one.
std::optional<std::string> sequenceOf(std::string_view expr);

// The number inside the last "CHR(" ")" pair of an expression (0 when none).
int lastChrNumber(std::string_view expr);

// HACECONTROL: a decoded line, right-trimmed, as its elements; a trailing
// run of blanks only is dropped. widest takes the longest run (a run that
// opens the line is measured without its trailing blanks).
Elements splitDecoded(Elements decoded, int& widest);

// UNEACONT: the line break token becomes a line break; a font or attribute
// token that follows another with no text between is merged into it
// (expression joined with "+", the later kind kept); marginChars takes the
// margin of each MRI token, at most 33.
Elements joinElements(const Elements& split, int& marginChars);

// The bytes of code page 437 that draw boxes (single and double lines).
bool isBoxByte(unsigned char c);
// HAYLINEAS.
bool hasBoxCharacters(std::string_view text);

}  // namespace render
