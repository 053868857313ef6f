#include <gtest/gtest.h>

#include "gui/text.h"
#include "host/codepage.h"

namespace {

TEST(CodePages, Windows1252RoundTripsThroughQt) {
  // Every byte that Windows-1252 assigns comes back as itself.
  for (int b = 1; b < 256; ++b) {
    std::string s(1, static_cast<char>(b));
    EXPECT_EQ(kit::fromQt(kit::toQt(s)), s) << b;
  }
  EXPECT_EQ(kit::toQt("\x80\x93\xF1"), QString::fromUtf8("€“ñ"));
  EXPECT_EQ(kit::fromQt(QString::fromUtf8("Ω")), "?");
  EXPECT_EQ(host::cp1252("Configuración Año"), "Configuraci\xF3n A\xF1o");
}

TEST(CodePages, OemToAnsiConvertsOnlyTextsWithOemLetters) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"Atenci\xA2n", "Atenci\xF3n"},            // ó
      {"A\xA4o \x90", "A\xF1o \xC9"},            // ñ and É
      {"Configuraci\xF3n", "Configuraci\xF3n"},  // already Windows: no byte 81..A8
      {"\xA8Seguro?", "\xBFSeguro?"},            // ¿ at the top of the test range
      {"plain", "plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(kit::oemToAnsi(c.in), c.out) << c.in;
}

}  // namespace
