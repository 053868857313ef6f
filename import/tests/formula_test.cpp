#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "import/formula.h"

namespace imp {
namespace {

SlotValues slots() {
  SlotValues s{};
  for (int i = 0; i < kSlots; ++i) s[static_cast<std::size_t>(i)] = (i + 1) * 1000.0;  // C1 = 1000 ... C18 = 18000
  return s;
}

struct Case {
  const char* text;
  double value;
};

TEST(Formula, EvaluatesArithmeticOverTheSlots) {
  const Case cases[] = {
      {"C1", 1000},
      {"c2", 2000},
      {"C1+C2+C3-C4-C5+C6", 1000 + 2000 + 3000 - 4000 - 5000 + 6000},
      {"C1+C2*C3", 1000 + 2000.0 * 3000},  // * before +
      {"(C1+C2)*2", 6000},
      {"C18*1.16", 18000 * 1.16},
      {"C10/4", 2500},
      {"C10-C9-C1", 0},  // left to right
      {"C12/C3/2", 2},   // 12000 / 3000 / 2, left to right
      {"-C1+C2", 1000},
      {"-(C1-C3)", 2000},
      {" C1 + ( C2 ) ", 3000},
      {"C4/(C2-C2)", 0},  // division by zero gives 0
      {".5*C2", 1000},
      {"3.", 3},
      {"((((C7))))", 7000},
  };
  SlotValues s = slots();
  for (const Case& c : cases) {
    std::string error;
    auto f = Formula::parse(c.text, &error);
    ASSERT_TRUE(f) << c.text << ": " << error;
    EXPECT_DOUBLE_EQ(f->eval(s), c.value) << c.text;
  }
}

TEST(Formula, RefusesAnythingOutsideTheGrammar) {
  const char* refused[] = {
      "C0",    "C19",       "C01",   "C1A",   "CC1",  "D1",    "C",       "C1+",         "+",
      "C1 C2", "(C1",       "C1)",   "C1**2", "C1^2", "C1%2",  "Str(C1)", "FErase('x')", "&C1",
      "C1=C2", "C1.and.C2", "\"1\"", "1e3",   ".",    "C1;C2", "C1,C2",   "QUIT",        "MCEMPRESA",
  };
  for (const char* text : refused) {
    std::string error;
    EXPECT_FALSE(Formula::parse(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(Formula, DeepNestingIsRefusedNotOverflowed) {
  std::string deep(5000, '(');
  EXPECT_FALSE(Formula::parse(deep + "C1"));
  std::string signs(5000, '-');
  EXPECT_FALSE(Formula::parse(signs + "C1"));
}

TEST(Formula, ErrorNamesThePlace) {
  std::string error;
  EXPECT_FALSE(Formula::parse("C1+C2+X", &error));
  EXPECT_NE(error.find("\"X\""), std::string::npos) << error;
  EXPECT_NE(error.find("7"), std::string::npos) << error;
}

TEST(Formula, TellsWhichSlotsItNames) {
  auto f = Formula::parse("C1-C12*2");
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->usesSlot(1));
  EXPECT_TRUE(f->usesSlot(12));
  EXPECT_FALSE(f->usesSlot(2));
}

TEST(Formula, BlankTextIsAcceptableAsNoFormula) {
  EXPECT_TRUE(formulaAcceptable(""));
  EXPECT_TRUE(formulaAcceptable("          "));
  EXPECT_TRUE(formulaAcceptable("  C1-C2   "));
  EXPECT_FALSE(formulaAcceptable("C1-X"));
}

TEST(Formula, RoundsToThousandsHalvesAwayFromZero) {
  const Case cases[] = {
      {"1499", 1000},
      {"1500", 2000},
      {"-1500", -2000},
      {"-1499", -1000},
      {"0", 0},
      {"2350400", 2350000},
      {"499.99", 0},
      {"999999.5", 1000000},
      // A hair below the half in binary still rounds up.
      {"1499.9999999999998", 2000},
  };
  for (const Case& c : cases) EXPECT_EQ(roundToThousands(std::stod(c.text)), c.value) << c.text;
  EXPECT_FALSE(std::signbit(roundToThousands(-1)));
}

}  // namespace
}  // namespace imp
