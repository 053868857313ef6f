// Check digits (see declarants/digit.h).
#include "declarants/digit.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "host/codepage.h"
#include "host/blanks.h"

namespace declarants {

namespace {
constexpr std::array<int, 15> kWeights = {71, 67, 59, 53, 47, 43, 41, 37, 29, 23, 19, 17, 13, 7, 3};

}  // namespace

char checkDigit(std::string_view number) {
  std::size_t i = number.find_first_not_of(' ');
  std::string digits;
  while (i < number.size() && number[i] >= '0' && number[i] <= '9') digits += number[i++];
  if (digits.size() > kWeights.size()) digits.erase(0, digits.size() - kWeights.size());
  digits.insert(0, kWeights.size() - digits.size(), '0');
  int sum = 0;
  for (std::size_t k = 0; k < kWeights.size(); ++k) sum += (digits[k] - '0') * kWeights[k];
  const int r = sum % 11;
  return static_cast<char>('0' + (r < 2 ? r : 11 - r));
}

std::string groupedNumber(double number) {
  char tmp[32];
  std::snprintf(tmp, sizeof tmp, "%.0f", std::floor(std::fabs(number)));
  const std::string digits = tmp;
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

char checkDigit(double number) {
  char tmp[32];
  std::snprintf(tmp, sizeof tmp, "%.0f", std::floor(std::fabs(number)));
  return checkDigit(std::string_view(tmp));
}

DigitCheck checkTypedDigit(double number, std::string_view typed) {
  DigitCheck c;
  if (std::floor(std::fabs(number)) == 0) return c;
  c.expected = checkDigit(number);
  const std::string digit = host::trimmed(typed);
  if (digit.empty())
    c.result = DigitCheck::Result::Empty;
  else
    c.result = digit.size() == 1 && digit[0] == c.expected ? DigitCheck::Result::Right : DigitCheck::Result::Wrong;
  return c;
}

std::string wrongDigitNotice(std::string_view whose, double number, std::string_view typed, char expected) {
  return host::cp1252("El dígito de verificación del número ") + groupedNumber(number) + " " + std::string(whose) +
         " es " + expected + ", no " + host::trimmed(typed) + host::cp1252(".\r\n\r\nCorríjalo antes de grabar.");
}

}  // namespace declarants
