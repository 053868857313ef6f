// The check digit (dígito de verificación) of a Colombian tax identification
// number or identity-card number, and the check of a digit typed beside its
// number. No widgets here: the dialogs ask these rules.
//
// The rule: the number, written with 15 digits and leading zeros, is weighted
// digit by digit from the left by 71 67 59 53 47 43 41 37 29 23 19 17 13 7 3;
// r is the sum's remainder by 11, and the digit is r when r is 0 or 1, else
// 11 - r. For 123456789 the sum is 665, r = 5, the digit 6.
#pragma once

#include <string>
#include <string_view>

namespace declarants {

// The digit ('0'..'9') of the number at the start of the text: leading
// blanks are skipped and the digits up to the first other character read;
// no digits count as 0. Only the last 15 digits of a longer number count.
char checkDigit(std::string_view number);
// The digit of a number held as a number (its integer part).
char checkDigit(double number);

// A typed digit against its number. No number (0) asks nothing; a blank
// digit is to be filled with the computed one; a digit that differs is
// wrong. A return with a wrong digit is refused by the tax administration.
struct DigitCheck {
  enum class Result { NoNumber, Empty, Right, Wrong };
  Result result = Result::NoNumber;
  char expected = '0';  // the number's digit
};
DigitCheck checkTypedDigit(double number, std::string_view typed);

// The notice for a wrong digit (Windows-1252): whose names the number, as
// "del declarante".
std::string wrongDigitNotice(std::string_view whose, double number, std::string_view typed, char expected);

// 890900608 as "890.900.608".
std::string groupedNumber(double number);

}  // namespace declarants
