#include "structures.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

namespace setup {

namespace {

// A table holds at most this many fields (the header's field descriptors
// must fit before the 0x0D terminator within the 16-bit header length).
constexpr int kMaxFields = 255;
constexpr int kMaxNameLen = 10;

bool isUpperAlpha(char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::vector<std::string_view> splitBlanks(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

std::optional<int> toInt(std::string_view s) {
  if (s.empty() || s.size() > 6) return std::nullopt;
  int value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || value < 0) return std::nullopt;
  return value;
}

// Splits "F30" into "F" and 30; the prefix must end in a letter or '_'.
struct NumberedName {
  std::string prefix;
  int number = 0;
  size_t digits = 0;  // width of the number as written
};

std::optional<NumberedName> splitNumbered(std::string_view name) {
  size_t end = name.size();
  size_t start = end;
  while (start > 0 && isDigit(name[start - 1])) --start;
  if (start == end || start == 0) return std::nullopt;
  auto number = toInt(name.substr(start));
  if (!number) return std::nullopt;
  return NumberedName{std::string(name.substr(0, start)), *number, end - start};
}

// Expands "F30..F88" into its names; an error text when the range is malformed.
std::string expandRange(std::string_view word, std::vector<std::string>& names) {
  size_t dots = word.find("..");
  auto first = splitNumbered(word.substr(0, dots));
  auto last = splitNumbered(word.substr(dots + 2));
  if (!first || !last) return "a range is written like F30..F88, a name ending in a number at both ends";
  if (first->prefix != last->prefix) return "the two ends of range " + std::string(word) + " do not share their name";
  if (first->number > last->number) return "range " + std::string(word) + " runs backwards";
  // A number written with leading zeros (BAS01..BAS04) keeps that width.
  bool padded = first->digits > 1 && word[first->prefix.size()] == '0';
  for (int n = first->number; n <= last->number; ++n) {
    std::string digits = std::to_string(n);
    if (padded && digits.size() < first->digits) digits.insert(0, first->digits - digits.size(), '0');
    names.push_back(first->prefix + digits);
  }
  return {};
}

std::string located(std::string_view source, int line, const std::string& what) {
  return std::string(source) + ":" + std::to_string(line) + ": " + what;
}

}  // namespace

const Field* Structure::field(std::string_view fieldName) const {
  for (const Field& f : fields)
    if (f.name == fieldName) return &f;
  return nullptr;
}

int Structure::position(std::string_view fieldName) const {
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == fieldName) return static_cast<int>(i);
  return -1;
}

std::string checkField(const Field& f) {
  if (f.name.empty() || f.name.size() > kMaxNameLen) return "field name " + f.name + " must have 1 to 10 characters";
  if (!isUpperAlpha(f.name[0])) return "field name " + f.name + " must begin with an upper-case letter";
  for (char c : f.name)
    if (!isUpperAlpha(c) && !isDigit(c) && c != '_')
      return "field name " + f.name + " may hold only upper-case letters, digits and _";
  const std::string what = "field " + f.name + ": ";
  switch (f.type) {
    case 'C':
      if (f.len < 1 || f.len > 254) return what + "a text field is 1 to 254 characters wide";
      if (f.dec != 0) return what + "a text field has no decimals";
      return {};
    case 'N':
      if (f.len < 1 || f.len > 20) return what + "a number field is 1 to 20 characters wide";
      // The decimals need the point and at least one digit before it.
      if (f.dec != 0 && (f.dec > 15 || f.dec > f.len - 2)) return what + "too many decimals for its width";
      return {};
    case 'D':
      if (f.len != 8 || f.dec != 0) return what + "a date field is D 8 0";
      return {};
    case 'L':
      if (f.len != 1 || f.dec != 0) return what + "a logical field is L 1 0";
      return {};
    case 'M':
      if (f.len != 10 || f.dec != 0) return what + "a memo field is M 10 0";
      return {};
    default:
      return what + "unknown type '" + std::string(1, f.type) + "' (C, N, D, L or M)";
  }
}

ParseResult parseStructures(std::string_view text, std::string_view sourceName) {
  ParseResult result;
  auto fail = [&](int line, const std::string& what) {
    result.structures.clear();
    result.errorLine = line;
    result.error = located(sourceName, line, what);
    return result;
  };

  std::set<std::string> structureNames;
  std::set<std::string> fieldNames;  // of the current structure
  Structure* current = nullptr;
  auto closeCurrent = [&]() -> std::string {
    if (current && current->fields.empty()) return current->name + " lists no field";
    if (current && static_cast<int>(current->fields.size()) > kMaxFields)
      return current->name + " has more than 255 fields";
    return {};
  };

  int lineNo = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(pos, eol - pos);
    pos = eol + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    auto words = splitBlanks(line);
    if (words.empty()) continue;

    if (words[0] == "template" || words[0] == "table") {
      if (std::string err = closeCurrent(); !err.empty()) return fail(current->line, err);
      if (words.size() != 2) return fail(lineNo, "a header is 'template NAME.INI' or 'table FILE'");
      std::string name(words[1]);
      if (name != upper(name)) return fail(lineNo, "structure name " + name + " must be upper case");
      bool isTemplate = words[0] == "template";
      if (isTemplate && (name.size() < 5 || name.substr(name.size() - 4) != ".INI"))
        return fail(lineNo, "a template's name ends in .INI: " + name);
      if (!structureNames.insert(name).second) return fail(lineNo, "structure " + name + " is described twice");
      result.structures.push_back({isTemplate ? StructureKind::Template : StructureKind::Table, name, lineNo, {}});
      current = &result.structures.back();
      fieldNames.clear();
      continue;
    }

    if (!current) return fail(lineNo, "a field line before any 'template' or 'table' header");
    if (words.size() != 4)
      return fail(lineNo, "a field line is NAME TYPE LEN DEC, got " + std::to_string(words.size()) + " word(s)");
    if (words[1].size() != 1) return fail(lineNo, "the type is one letter: C, N, D, L or M");
    auto len = toInt(words[2]);
    auto dec = toInt(words[3]);
    if (!len) return fail(lineNo, "the length must be a whole number, got " + std::string(words[2]));
    if (!dec) return fail(lineNo, "the decimals must be a whole number, got " + std::string(words[3]));

    std::vector<std::string> names;
    if (words[0].find("..") != std::string_view::npos) {
      if (std::string err = expandRange(words[0], names); !err.empty()) return fail(lineNo, err);
    } else {
      names.emplace_back(words[0]);
    }
    for (const std::string& name : names) {
      Field f{name, words[1][0], *len, *dec};
      if (std::string err = checkField(f); !err.empty()) return fail(lineNo, err);
      if (!fieldNames.insert(name).second) return fail(lineNo, "field " + name + " appears twice in " + current->name);
      current->fields.push_back(std::move(f));
    }
  }
  if (std::string err = closeCurrent(); !err.empty()) return fail(current->line, err);
  if (result.structures.empty()) return fail(lineNo, "no structure described");
  return result;
}

ParseResult readStructuresFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ParseResult result;
    result.error = path + ":0: cannot be read";
    return result;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string name = path;
  if (size_t slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
  return parseStructures(text.str(), name);
}

const Structure* findStructure(const std::vector<Structure>& structures, std::string_view name) {
  std::string wanted = upper(name);
  for (const Structure& s : structures)
    if (upper(s.name) == wanted) return &s;
  return nullptr;
}

std::string renderEstructura(const std::vector<Field>& fields) {
  std::string out = "{";
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& f = fields[i];
    if (i > 0) out += ',';
    out += "{\"" + f.name + "\",\"" + std::string(1, f.type) + "\"," + std::to_string(f.len) + "," +
           std::to_string(f.dec) + "}";
  }
  out += "}";
  return out;
}

namespace {

// A reader of the literal grammar
//   structure := '{' [ field { ',' field } ] '}'
//   field     := '{' string ',' string ',' number ',' number '}'
// with blanks allowed between tokens; strings in double or single quotes.
class EstructuraReader {
 public:
  explicit EstructuraReader(std::string_view text) : text_(text) {}

  std::optional<std::vector<Field>> read(std::string* error) {
    std::vector<Field> fields;
    bool ok = expect('{');
    if (ok && !peekIs('}')) {
      do {
        Field f;
        ok = readField(f);
        if (ok) {
          if (std::string err = checkField(f); !err.empty()) {
            fault(err);
            ok = false;
          } else {
            fields.push_back(std::move(f));
          }
        }
      } while (ok && accept(','));
    }
    ok = ok && expect('}');
    skipBlanks();
    if (ok && pos_ != text_.size()) ok = fault("text after the closing brace");
    if (!ok) {
      if (error) *error = error_;
      return std::nullopt;
    }
    return fields;
  }

 private:
  bool readField(Field& f) {
    std::string type;
    return expect('{') && readString(f.name) && expect(',') && readString(type) &&
           (type.size() == 1 || fault("the type is one letter")) && (f.type = type[0], true) && expect(',') &&
           readNumber(f.len) && expect(',') && readNumber(f.dec) && expect('}');
  }

  bool readString(std::string& out) {
    skipBlanks();
    if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\'')) return fault("a quoted text was expected");
    char quote = text_[pos_++];
    size_t end = text_.find(quote, pos_);
    if (end == std::string_view::npos) return fault("a quoted text is not closed");
    out = std::string(text_.substr(pos_, end - pos_));
    pos_ = end + 1;
    return true;
  }

  bool readNumber(int& out) {
    skipBlanks();
    size_t start = pos_;
    while (pos_ < text_.size() && isDigit(text_[pos_])) ++pos_;
    auto value = toInt(text_.substr(start, pos_ - start));
    if (!value) return fault("a whole number was expected");
    out = *value;
    return true;
  }

  void skipBlanks() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r' || text_[pos_] == '\n'))
      ++pos_;
  }
  bool peekIs(char c) {
    skipBlanks();
    return pos_ < text_.size() && text_[pos_] == c;
  }
  bool accept(char c) {
    if (!peekIs(c)) return false;
    ++pos_;
    return true;
  }
  bool expect(char c) { return accept(c) || fault(std::string("'") + c + "' was expected"); }
  bool fault(const std::string& what) {
    if (error_.empty()) error_ = "character " + std::to_string(pos_ + 1) + ": " + what;
    return false;
  }

  std::string_view text_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace

std::optional<std::vector<Field>> parseEstructura(std::string_view text, std::string* error) {
  return EstructuraReader(text).read(error);
}

}  // namespace setup
