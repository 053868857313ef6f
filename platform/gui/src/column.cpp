/*
 * Holds grid rows addressed from 1, turns grid values into text through a picture, and reads typed
 * text back into a value of the same kind as a sample. Formatting goes through one process-wide
 * slot: a formatter installed with setPictureFormatter replaces builtinFormat entirely. parseTyped
 * reads the '@' function letters of the picture with splitPicture, and its number branch also
 * reads the mask. TSColumn builds grid columns, either from a data block or from an element
 * number.
 */
#include "gui/column.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "xb/lib_format.h"
#include "xb/value.h"

namespace kit {

// --- VectorRows --------------------------------------------------------------

int VectorRows::width(long row) const {
  // Rows count from 1. A row outside 1..count() has width 0, so get and set also treat it as out
  // of range. With count() 3, row 4 gives 0.
  if (row < 1 || row > count()) return 0;
  return static_cast<int>(rows_[static_cast<size_t>(row - 1)].size());
}

GridValue VectorRows::get(long row, int col) const {
  // The width check also covers a bad row, since such a row has width 0. Out-of-range reads give a
  // default-constructed GridValue.
  if (col < 1 || col > width(row)) return {};
  return rows_[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)];
}

void VectorRows::set(long row, int col, const GridValue& v) {
  // Writes outside the row or column range are dropped without notice.
  if (col < 1 || col > width(row)) return;
  rows_[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)] = v;
}

// --- pictures ----------------------------------------------------------------

namespace {

PictureFormatter& formatterSlot() {
  // This is a function-local static, built on first use and shared by setPictureFormatter and
  // formatValue.
  static PictureFormatter f;
  return f;
}

// A picture split into its '@' function letters and the template that follows them.
struct Picture {
  std::string functions;  // letters after '@'
  std::string mask;       // template after the functions
  bool has(char c) const { return functions.find(c) != std::string::npos; }
};

// With "@E 999.99", functions is "E" and mask is "999.99". With "@!" and no space, functions is
// "!" and mask is empty. A picture without a leading '@' is all mask.
Picture splitPicture(const std::string& pic) {
  Picture p;
  if (!pic.empty() && pic[0] == '@') {
    size_t sp = pic.find(' ');
    p.functions = pic.substr(1, sp == std::string::npos ? std::string::npos : sp - 1);
    // The letters are upper-cased so that has('E') also matches a lower-case 'e'.
    for (char& c : p.functions) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (sp != std::string::npos) p.mask = pic.substr(sp + 1);
  } else {
    p.mask = pic;
  }
  return p;
}

}  // namespace

void setPictureFormatter(PictureFormatter f) { formatterSlot() = std::move(f); }

std::string formatValue(const GridValue& v, const std::string& picture) {
  // An installed formatter, that is a non-empty std::function, takes precedence. The built-in path
  // runs only when the slot is empty.
  if (formatterSlot()) return formatterSlot()(v, picture);
  return builtinFormat(v, picture);
}

std::string builtinFormat(const GridValue& v, const std::string& picture) {
  if (const auto* n = std::get_if<double>(&v)) {
    // Whole numbers show no decimals and others show two: 3.0 gives 0 and 3.25 gives 2.
    int decimals = *n == std::floor(*n) ? 0 : 2;
    return xb::fmt::transformNumber(*n, 0, decimals, picture);
  }
  if (const auto* s = std::get_if<std::string>(&v)) return xb::fmt::transformText(*s, picture);
  if (const auto* b = std::get_if<bool>(&v)) return xb::fmt::transformLogical(*b, picture);
  if (const auto* d = std::get_if<GridDate>(&v)) {
    // The program's date format, dd-mm-yyyy.
    std::string text = "  -  -    ";
    // A julian of 0 is an empty date and keeps the blank template.
    if (d->julian != 0) {
      int y = 0, m = 0, dd = 0;
      xb::ymdFromJulian(d->julian, y, m, dd);
      char buf[16];
      std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", dd, m, y);
      text = buf;
    }
    // Without a picture the dd-mm-yyyy text is returned as it is.
    return picture.empty() ? text : xb::fmt::transformDateText(text, picture);
  }
  // Any other alternative formats as an empty string.
  return {};
}

// The alternative held by like chooses the parser. out is assigned only when the function returns
// true, so a rejected entry leaves it untouched.
bool parseTyped(const std::string& text, const GridValue& like, const std::string& picture, GridValue& out) {
  Picture p = splitPicture(picture);
  if (std::holds_alternative<double>(like)) {
    std::string t;
    bool neg = false;
    // The E function swaps the roles of '.' and ',' as group and decimal characters.
    char group = p.has('E') ? '.' : ',';
    char point = p.has('E') ? ',' : '.';
    // A template without decimals takes whole numbers: a point typed there
    // is a thousands point written the other way round (1.250.000), not
    // one to drop the digits after.
    const bool whole = p.mask.find('9') != std::string::npos && p.mask.find('.') == std::string::npos;
    // Blanks and group characters are skipped. "(1,250.50)" gives t = "1250.50" with neg set, so
    // the result is -1250.5.
    for (char c : text) {
      if (c == ' ' || c == group) continue;
      if (c == '(' || c == ')' || c == '-') {
        // '(' or '-' anywhere sets the sign, while ')' alone never does.
        neg = neg || c != ')';
        continue;
      }
      if (c == point) {
        // In a whole-number template the decimal character makes the whole entry fail.
        if (whole) return false;
        t += '.';
        continue;
      }
      if (c == '+') continue;
      if (c < '0' || c > '9') return false;
      t += c;
    }
    // An empty entry, or a lone point, reads as zero, so clearing a number field is accepted.
    if (t.empty() || t == ".") {
      out = 0.0;
      return true;
    }
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    // strtod must use every character. "1.2.3" stops at the second point and is rejected.
    if (end == nullptr || *end != '\0') return false;
    out = neg ? -v : v;
    return true;
  }
  if (std::holds_alternative<bool>(like)) {
    // Only the first character counts, in either case. "yes" gives true, "no" gives false, and an
    // empty entry fails.
    if (text.empty()) return false;
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (c == 'T' || c == 'Y' || c == 'S') {
      out = true;
      return true;
    }
    if (c == 'F' || c == 'N') {
      out = false;
      return true;
    }
    return false;
  }
  if (std::holds_alternative<GridDate>(like)) {
    int d = 0, m = 0, y = 0;
    std::string digits;
    // Every non-digit is dropped. What remains must be exactly 8 digits, read as ddmmyyyy.
    for (char c : text)
      if (c >= '0' && c <= '9') digits += c;
    // An entry with no digits at all is an empty date and is accepted.
    if (digits.empty()) {
      out = GridDate{};
      return true;
    }
    if (digits.size() != 8) return false;
    d = std::atoi(digits.substr(0, 2).c_str());
    m = std::atoi(digits.substr(2, 2).c_str());
    y = std::atoi(digits.substr(4, 4).c_str());
    std::int32_t jd = xb::julianFromYmd(y, m, d);
    if (jd == 0) return false;  // 31-02 and the like
    out = GridDate{static_cast<std::int32_t>(jd)};
    return true;
  }
  // Any other kind is read as text. The '!' function upper-cases ASCII letters only.
  std::string s = text;
  if (p.has('!'))
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  out = s;
  return true;
}

// --- TSColumn ----------------------------------------------------------------

TSColumn::TSColumn(std::string heading, std::function<GridValue()> data, std::string picture, Align align, int width)
    : cHeading(std::move(heading)),
      bData(std::move(data)),
      cPicture(std::move(picture)),
      nAlign(align),
      nWidth(width) {}

std::shared_ptr<TSColumn> TSColumn::Element(int element, std::string heading, int width, Align align,
                                            std::string picture) {
  // The column is built empty and then filled in. bData stays empty, and nArrayCol names the row
  // element it shows.
  auto c = std::make_shared<TSColumn>();
  c->cHeading = std::move(heading);
  c->nArrayCol = element;
  c->nWidth = width;
  c->nAlign = align;
  c->cPicture = std::move(picture);
  return c;
}

}  // namespace kit
