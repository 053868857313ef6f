// The check-digit rules, without widgets.
#include "declarants/digit.h"

#include <gtest/gtest.h>

#include "host/codepage.h"

namespace {

using declarants::DigitCheck;

// The expected digits follow the why column: a remainder of 0 or 1 is the digit itself, and any
// other remainder r gives 11 minus r, so 665 mod 11 = 5 gives 6 and 21 mod 11 = 10 gives 1. The
// one-digit cases show that the rightmost digit weighs 3 (7 × 3 = 21, 4 × 3 = 12).
TEST(CheckDigit, WeightedModulusElevenRule) {
  struct Case {
    const char* number;
    char digit;
    const char* why;
  };
  // The blank case compares against checkDigit("123") rather than a literal, so it only pins that
  // reading stops at the blank.
  const Case cases[] = {
      {"123456789", '6', "sum 665, remainder 5"},
      {"7", '1', "sum 21, remainder 10"},
      {"4", '1', "sum 12, remainder 1 stays 1"},
      {"", '0', "an empty number counts as 0"},
      {"0", '0', "remainder 0 stays 0"},
      {"860512780", '4', "a nine-digit NIT"},
      {"  123456789", '6', "leading blanks are skipped"},
      {"123 456", declarants::checkDigit("123"), "read only up to the blank"},
      {"123456789-6", '6', "the digit after a hyphen is not part of the number"},
      {"999999999999999", '2', "fifteen nines"},
  };
  for (const Case& c : cases) EXPECT_EQ(declarants::checkDigit(c.number), c.digit) << c.number << ": " << c.why;
}

// A blank or empty typed text is Empty, not Wrong, and a zero number gives NoNumber whatever was
// typed.
TEST(CheckDigit, ATypedDigitIsCheckedAgainstItsNumber) {
  struct Case {
    double number;
    const char* typed;
    DigitCheck::Result result;
    char expected;
  };
  const Case cases[] = {
      {890900608, "3", DigitCheck::Result::Wrong, '9'},
      {890900608, "9", DigitCheck::Result::Right, '9'},
      {890900608, " ", DigitCheck::Result::Empty, '9'},
      {890900608, "", DigitCheck::Result::Empty, '9'},
      {860512780, "4", DigitCheck::Result::Right, '4'},
      {79123456, "1", DigitCheck::Result::Wrong, declarants::checkDigit("79123456")},
      {0, "5", DigitCheck::Result::NoNumber, '0'},  // no number asks nothing
      {0, " ", DigitCheck::Result::NoNumber, '0'},
  };
  for (const Case& c : cases) {
    const DigitCheck got = declarants::checkTypedDigit(c.number, c.typed);
    EXPECT_EQ(got.result, c.result) << c.number << " " << c.typed;
    // With no number, the expected digit is not compared.
    if (c.result != DigitCheck::Result::NoNumber) {
      EXPECT_EQ(got.expected, c.expected) << c.number;
    }
  }
  // Guards the Wrong case above: its expected digit is computed, so that case means something only
  // while this digit is not '1'.
  EXPECT_NE(declarants::checkDigit("79123456"), '1');
}

TEST(CheckDigit, TheNoticeGivesTheRightDigit) {
  // groupedNumber puts a dot before each group of three digits counted from the right; numbers
  // under 1000 stay bare.
  EXPECT_EQ(declarants::groupedNumber(890900608), "890.900.608");
  EXPECT_EQ(declarants::groupedNumber(7), "7");
  EXPECT_EQ(declarants::groupedNumber(1000), "1.000");
  // The notice is compared in cp1252 bytes, with a blank line between the sentence and the
  // instruction.
  EXPECT_EQ(declarants::wrongDigitNotice("del declarante", 890900608, "3", '9'),
            host::cp1252("El dígito de verificación del número 890.900.608 del declarante es 9, no 3.\r\n\r\n"
                         "Corríjalo antes de grabar."));
}

}  // namespace
