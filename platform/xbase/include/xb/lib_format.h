// Number and picture formatting of the runtime library, over plain C++ types.
//
// Rounding rule used everywhere here (Round, Str, StrZero, Transform):
// halves go away from zero, decided on the number's decimal representation
// with 15 significant digits (DBL_DIG), not on its binary value. 2.675 is
// stored as 2.67499999999999982..., which reads 2.67500000000000 at 15 digits
// and therefore rounds to 2.68, as an accountant expects; a value that is
// really below the half at 15 digits (0.4999999999) still rounds down.
#pragma once

#include <string>
#include <string_view>

namespace xb::fmt {

// A rounded number as decimal digits: `intPart` has no leading zeros except
// a single "0"; `fracPart` holds exactly the requested decimals (none when
// decimals <= 0). `negative` is false when the rounded value is zero.
struct Decimal {
  bool negative = false;
  std::string intPart = "0";
  std::string fracPart;
};

// Rounds x to `decimals` places (negative: to tens, hundreds, ...).
Decimal toDecimal(double x, int decimals);

// Round(x, decimals) as a double.
double roundHalfAway(double x, int decimals);

// Text of x with `decimals` places and no padding ("-12.50").
std::string plainNumber(double x, int decimals);

// Str(x, width, decimals): right-aligned in `width`; a number that does not
// fit gives `width` asterisks. width <= 0 gives "".
std::string strNumber(double x, int width, int decimals);
// The same written into out[0, width) for the usual number, one that is
// its digits exactly and fits; false for any other (strNumber() then gives
// it; out may hold anything). decimals is 0 .. width, width above 0.
bool strNumberInto(double x, int width, int decimals, char* out);

// Default width of Str(x) for a value without a stored width: 10 integer
// positions (more when the integer part needs them), plus the decimal point
// and decimals.
int defaultWidth(double x, int decimals);

// StrZero: as strNumber with leading blanks turned into zeros; the minus sign
// of a negative number stays in front ("-005").
std::string strZero(double x, int width, int decimals);

// Val(text): leading blanks, an optional sign, digits and one decimal point;
// reading stops at the first other character. `decimals` receives the number
// of digits read after the point.
double valText(std::string_view text, int* decimals = nullptr);

// Picture of Transform: the function part ("@" letters, then optionally a
// blank and the template) and the template.
struct Picture {
  bool upper = false;        // !  letters to upper case
  bool blankZero = false;    // Z  zero shows as blanks
  bool european = false;     // E  ',' decimal point and '.' thousands; dates dd/mm/yy
  bool insert = false;       // R  template literals are inserted in texts
  bool left = false;         // B  numbers left-justified
  bool parens = false;       // (  negatives in parentheses, '(' at the left edge
  bool parensTight = false;  // )  negatives in parentheses, '(' beside the number
  bool debit = false;        // X  " DB" after negative numbers
  bool credit = false;       // C  " CR" after positive numbers
  int scroll = 0;            // S<n>  keep only the first n characters
  bool hasFunction = false;
  std::string tmpl;
};

Picture parsePicture(std::string_view picture);

// Transform for each value kind. `width` and `decimals` are the number's own
// (used when the picture has no template).
std::string transformNumber(double x, int width, int decimals, std::string_view picture);
std::string transformText(std::string_view text, std::string_view picture);
std::string transformLogical(bool value, std::string_view picture);
// A date is passed as its DToC text (or its British form when @E is asked,
// which the caller prepares); the template is then applied as to a text.
std::string transformDateText(std::string_view dateText, std::string_view picture);

// Windows-1252 case mapping (ASCII letters, and the accented letters
// 0xC0-0xDE <-> 0xE0-0xFE except the multiplication and division signs,
// plus the pairs S/s caron, Z/z caron, OE/oe and Y diaeresis).
char upper1252(char c);
char lower1252(char c);
std::string upper(std::string_view s);
std::string lower(std::string_view s);

}  // namespace xb::fmt
