#include <gtest/gtest.h>

#include "gui/picture.h"

namespace {

using kit::Date;
using kit::EditBuffer;
using kit::Value;

// Keys: characters are typed; {BS} {DEL} {HOME} {END} {LEFT} {RIGHT} edit;
// {CLICK n} puts the cursor where a click at place n does; {ERASE a b}
// erases the places a to b-1 as a selection is erased.
void press(EditBuffer& b, const std::string& keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == '{') {
      size_t close = keys.find('}', i);
      std::string k = keys.substr(i + 1, close - i - 1);
      if (k == "BS")
        b.backspace();
      else if (k == "DEL")
        b.del();
      else if (k == "HOME")
        b.home();
      else if (k == "END")
        b.end();
      else if (k == "LEFT")
        b.left();
      else if (k == "RIGHT")
        b.right();
      else if (k.rfind("CLICK ", 0) == 0)
        b.moveTo(std::stoi(k.substr(6)));
      else if (k.rfind("ERASE ", 0) == 0) {
        const size_t sp = k.find(' ', 6);
        EXPECT_TRUE(b.erase(std::stoi(k.substr(6, sp - 6)), std::stoi(k.substr(sp + 1)))) << k;
      } else
        ADD_FAILURE() << "unknown key " << k;
      i = close;
    } else {
      b.type(keys[i]);
    }
  }
}

std::string show(const Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) return "\"" + *s + "\"";
  if (auto* n = std::get_if<double>(&v)) return std::to_string(*n);
  if (auto* d = std::get_if<Date>(&v)) {
    if (d->empty()) return "empty date";
    int y, m, dd;
    kit::ymdFromDate(*d, y, m, dd);
    return std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(dd);
  }
  if (auto* l = std::get_if<bool>(&v)) return *l ? ".T." : ".F.";
  return "NIL";
}

struct Case {
  const char* picture;
  Value start;
  std::string keys;
  Value expected;
  std::string display;  // after the edit, as shown once the field is left
};

TEST(Picture, TypingAsTheFieldsOfTheScreensDo) {
  const Date d15 = kit::dateFromYmd(2011, 3, 15);
  const std::vector<Case> cases = {
      // Upper-case texts, overwrite from the first place.
      {"@!", std::string("abc       "), "xyz", std::string("XYZ       "), "XYZ       "},
      {"@!", std::string("ab  "), "{END}c", std::string("ABC "), "ABC "},
      {"@!", std::string("hola"), "{HOME}{RIGHT}{DEL}", std::string("HLA "), "HLA "},
      // A full field: End goes past the last place, Backspace takes the last.
      {"@!", std::string("hola"), "{END}{BS}", std::string("HOL "), "HOL "},
      {"@RE 99,999,999,999", 12345678.0, "{END}{BS}", 1234567.0, "     1.234.567"},
      // A click in the blank tail lands right after the text.
      {"@!", std::string("ab        "), "{CLICK 8}c", std::string("ABC       "), "ABC       "},
      {"@!", std::string("          "), "{CLICK 6}restrepo", std::string("RESTREPO  "), "RESTREPO  "},
      {"@!", std::string("abcd      "), "{CLICK 1}x", std::string("AXCD      "), "AXCD      "},
      // A click is no cursor key: the first key still clears a number or "@K".
      {"@RE 99,999,999,999", 0.0, "{CLICK 3}79543210", 79543210.0, "    79.543.210"},
      {"@RE 99,999,999,999", 795.0, "{CLICK 13}800197268", 800197268.0, "   800.197.268"},
      {"@K !!!!!", std::string("abcde"), "{CLICK 2}x", std::string("X    "), "X    "},
      // A selection erased: a text closes up, a number keeps its other digits.
      {"@!", std::string("abcdef"), "{ERASE 1 3}", std::string("ADEF  "), "ADEF  "},
      {"@!", std::string("abcdef"), "{ERASE 0 6}xy", std::string("XY    "), "XY    "},
      {"@RE 99,999,999,999", 860512780.0, "{ERASE 0 14}", 0.0, "             0"},
      {"@RE 99,999,999,999", 860512780.0, "{ERASE 0 14}7", 7.0, "             7"},
      {"@RE 99,999,999,999", 860512780.0, "{ERASE 11 14}", 860512.0, "       860.512"},
      {"999,999.99", 1234.5, "{ERASE 8 10}", 1234.0, "  1,234.00"},
      {"@! 99-99-9999", kit::dateFromYmd(2011, 3, 15), "{ERASE 0 10}", Date{}, "  -  -    "},
      // A text longer than its template keeps what lies beyond.
      {"@! XX", std::string("abcdef"), "zz", std::string("ZZcdef"), "ZZcdef"},
      // Two-character code: digits only; a letter is refused.
      {"@ 99", std::string("  "), "1", std::string("1 "), "1 "},
      {"@ 99", std::string("  "), "a7", std::string("7 "), "7 "},
      // Activity code: the hyphen is part of the value and skipped.
      {"@ ####-#", std::string("1234-5"), "98765", std::string("9876-5"), "9876-5"},
      // Numbers: the first key clears the field; the point aligns the integers.
      {"@ 9999", 2010.0, "2011", 2011.0, "2011"},
      {"@ 9999", 2010.0, "7", 7.0, "   7"},
      {"@ 9999", 0.0, "-12", -12.0, " -12"},
      {"999,999.99", 1234.5, "12.5", 12.5, "     12.50"},
      {"999,999.99", 1234.5, "{RIGHT}", 1234.5, "  1,234.50"},  // moving first keeps it
      {"@K 999", 42.0, "5", 5.0, "  5"},
      // A new number gathers at the right, past the separators.
      {"@RE 99,999,999,999", 0.0, "860512", 860512.0, "       860.512"},
      {"@ 999,999", 5.0, "12{BS}3", 13.0, "     13"},
      {"@ 9999", 1234.0, "{RIGHT}9", 1934.0, "1934"},  // after a cursor key: overwrite
      {"@E 999,999.99", 1234.5, "3,25", 3.25, "      3,25"},
      {"@RE 99,999,999,999", 12345678.0, "{RIGHT}", 12345678.0, "    12.345.678"},
      {"@Z 999", 0.0, "{RIGHT}", 0.0, "   "},
      {"@) 9,999", -123.0, "{RIGHT}", -123.0, "( 123)"},
      {"@ 999", 12345.0, "{RIGHT}", 12345.0, "***"},  // does not fit
      // Dates, day-month-year with the century.
      {"@! 99-99-9999", d15, "{RIGHT}", d15, "15-03-2011"},
      {"@! 99-99-9999", d15, "01012012", kit::dateFromYmd(2012, 1, 1), "01-01-2012"},
      {"@! 99-99-9999", Date{}, "{RIGHT}", Date{}, "  -  -    "},
  };
  for (const Case& c : cases) {
    EditBuffer b(c.picture, c.start);
    b.begin();
    press(b, c.keys);
    Value v = b.value();
    EXPECT_EQ(show(v), show(c.expected)) << c.picture << " keys " << c.keys;
    EditBuffer shown(c.picture, v);
    EXPECT_EQ(shown.display(), c.display) << c.picture << " keys " << c.keys;
  }
}

TEST(Picture, ImpossibleDatesAreNotValues) {
  EditBuffer b("@! 99-99-9999", kit::dateFromYmd(2011, 3, 15));
  b.begin();
  press(b, "31022011");
  EXPECT_FALSE(b.valid());
  EXPECT_TRUE(std::get<Date>(b.value()).empty());
}

TEST(Picture, InsertModeShiftsTheRestOfTheRun) {
  EditBuffer::setInsertMode(true);
  EditBuffer b("@!", std::string("abc "));
  b.begin();
  press(b, "x");
  EditBuffer::setInsertMode(false);
  EXPECT_EQ(std::get<std::string>(b.value()), "XABC");
}

TEST(Picture, ChangedOnlyAfterAnEdit) {
  EditBuffer b("@ 9999", 2010.0);
  b.begin();
  b.right();
  EXPECT_FALSE(b.changed());
  b.type('1');
  EXPECT_TRUE(b.changed());
}

TEST(Dates, JulianDayNumbersRoundTrip) {
  EXPECT_EQ(kit::dateFromYmd(2000, 1, 1).julian, 2451545);
  for (int jd : {2415021, 2451545, 2455636, 2488070}) {
    int y, m, d;
    kit::ymdFromDate(Date{jd}, y, m, d);
    EXPECT_EQ(kit::dateFromYmd(y, m, d).julian, jd);
  }
}

}  // namespace
