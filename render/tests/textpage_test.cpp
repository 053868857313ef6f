#include "render/textpage.h"

#include <gtest/gtest.h>

#include "render/codes.h"

namespace render {
namespace {

// The reference device: Letter at 300 dots per inch.
const Device kLetter300{2550, 3300, 215.9, 279.4};

// A small conversion table with the rows these files use.
CodeTable table() {
  return CodeTable::fromRows({
      {"CHR(13)+CHR(10)", "CNT"},
      {"CHR(12)", "CNT"},
      {"CHR(27)+CHR(80)", "FNT"},
      {"CHR(27)+CHR(77)", "FNT"},
      {"CHR(15)", "FNT"},
      {"CHR(14)", "FNT"},
      {"CHR(27)+CHR(33)+CHR(4)", "FNT"},
      {"CHR(27)+CHR(69)", "AT1"},
      {"CHR(27)+CHR(70)", "AT0"},
      {"CHR(27)+CHR(52)", "AT1"},
      {"CHR(27)+CHR(50)", "VSP"},
      {"CHR(27)+CHR(48)", "VSP"},
      {"CHR(27)+CHR(108)+CHR(5)", "MRI"},
      {"CHR(27)+CHR(64)", "LNP"},
  });
}

std::vector<std::vector<std::string>> pagesOf(const std::string& bytes, int width = 80, const Stamp& stamp = {}) {
  CodeTable codes = table();
  Document doc = renderText(StringSource(bytes), width, kLetter300, codes, stamp);
  std::vector<std::vector<std::string>> out;
  for (const Page& p : doc.pages) {
    out.emplace_back();
    for (const Op& op : p.ops) out.back().push_back(describe(op));
  }
  return out;
}

using Pages = std::vector<std::vector<std::string>>;

TEST(Decoding, SequencesBecomeTokensInTableOrder) {
  CodeTable codes = table();
  Elements e = codes.decode(
      "\x1b"
      "EAB\x1bP\r\n");
  std::vector<std::string> shown;
  for (const Element& x : e) shown.push_back(x.display());
  EXPECT_EQ(shown, (std::vector<std::string>{"|*#CHR(27)+CHR(69)AT1|", "AB", "|*#CHR(27)+CHR(80)FNT|",
                                             "|*#CHR(13)+CHR(10)CNT|"}));
  EXPECT_EQ(codes.decode("SIN SECUENCIAS"), Elements{Element::textRun("SIN SECUENCIAS")});
}

TEST(Decoding, TableTextsAreLiteralsNeverCode) {
  CodeTable codes = CodeTable::fromRows({
      {"  CHR(27)+CHR(80)  ", "FNT"},
      {"FErase('DATA\\DatDecla.dbf')", "FNT"},  // not a literal: left out, never run
      {"CHR(65)+CHR(66)", "FNT"},               // no control byte: could match token text
      {"", "CNT"},
      {"Chr(12)", "CNT"},
  });
  ASSERT_EQ(codes.rows().size(), 2u);
  EXPECT_EQ(codes.rows()[0].expr, "CHR(27)+CHR(80)");
  EXPECT_EQ(codes.rows()[0].bytes, "\x1bP");
  EXPECT_EQ(codes.rows()[1].bytes, "\f");
}

TEST(Decoding, SplitMeasuresRunsAndJoinMergesFontTokens) {
  CodeTable codes = table();
  int widest = 0;
  Elements split = splitDecoded(codes.decode("  AB   \x1b"
                                             "ECDE    "),
                                widest);
  EXPECT_EQ(widest, 4);  // "  AB": the opening run without its trailing blanks
  ASSERT_EQ(split.size(), 3u);
  EXPECT_EQ(split[2].text, "CDE");

  widest = 0;
  split = splitDecoded(codes.decode("\x1b"
                                    "E\x1b"
                                    "4\x1b"
                                    "E\x1b"
                                    "l\x05"
                                    "X\r\n"),
                       widest);
  int margin = 0;
  Elements joined = joinElements(split, margin);
  // ESC E then ESC 4 with no text between: one token, the later kind kept.
  // The ESC l 5 of this table is not a bare "ESC l" so it stays text here.
  ASSERT_GE(joined.size(), 1u);
  EXPECT_EQ(joined[0].display(), "|*#CHR(27)+CHR(69)+CHR(27)+CHR(52)+CHR(27)+CHR(69)AT1|");

  margin = 0;
  joined = joinElements(codes.decode("\x1b"
                                     "E\x1bl\x05\x1b"
                                     "4AB\x1b"
                                     "E\r\n"),
                        margin);
  std::vector<std::string> shown;
  for (const Element& x : joined) shown.push_back(x.display());
  EXPECT_EQ(shown, (std::vector<std::string>{"|*#CHR(27)+CHR(69)+CHR(27)+CHR(52)AT1|", "|*#CHR(27)+CHR(108)+CHR(5)MRI|",
                                             "AB", "|*#CHR(27)+CHR(69)AT1|", "|*SALTO_LINEA|"}));
  EXPECT_EQ(margin, 5);
  EXPECT_EQ(lastChrNumber("CHR(27)+CHR(108)+CHR(40)"), 40);
}

TEST(Decoding, TextThatLooksLikeATokenStaysText) {
  CodeTable codes = table();
  Elements e = codes.decode("SOCIEDAD |*#CHR(27)+CHR(69)AT1| LTDA");
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].kind, Element::Kind::Text);
  Pages pages = pagesOf("\r\nSOCIEDAD |*#CHR(27)+CHR(69)AT1| LTDA\r\nFIN");
  EXPECT_EQ(pages, (Pages{{"TEXT 0.8496 0.6200 \"SOCIEDAD |*#CHR(27)+CHR(69)AT1| LTDA\" 55x30",
                           "TEXT 1.2744 0.6200 \"FIN\" 55x30"}}));
}

TEST(LineCutter, WindowsNeverSplitALineAndLongLinesAreCut) {
  std::vector<std::string> lines;
  auto collect = [&](std::string_view l, std::uint64_t) { lines.emplace_back(l); };
  const std::string across = std::string(4000, 'a') + "\r\n" + std::string(200, 'b') + "\r\n" + "c";
  int pumps = 0;
  forEachLine(StringSource(across), 4090, collect, [&] { ++pumps; });
  EXPECT_EQ(lines, (std::vector<std::string>{std::string(4000, 'a') + "\r\n", std::string(200, 'b') + "\r\n", "c"}));
  EXPECT_GE(pumps, 2);

  lines.clear();
  forEachLine(StringSource("ABCDEFGHIJKLMNO\fP\nQ"), 10, collect);
  EXPECT_EQ(lines, (std::vector<std::string>{"ABCDEFGHIJ", "KLMNO\f", "P\n", "Q"}));
}

TEST(Rendering, LinesFallOneStepApartFromTheTop) {
  // As scripts write: each line output starts with CR LF; the form feed ends the file.
  EXPECT_EQ(pagesOf("\r\nHOLA\r\n\r\nMUNDO\f"),
            (Pages{{"TEXT 0.8496 0.6200 \"HOLA\" 55x30", "TEXT 1.6992 0.6200 \"MUNDO\" 55x30"}}));
  // An empty file is one empty page.
  EXPECT_EQ(pagesOf(""), (Pages{{}}));
}

TEST(Rendering, MarginAndPitchFromTheMarginCommand) {
  // MARIZQ for a width of 132: ESC ! 4 (condensed) and ESC l 5.
  Pages pages = pagesOf(
      "\r\n\x1b!\x04\x1bl\x05\r\nLINEA\r\nA \x1b"
      "EB\x1b"
      "F C");
  // 137 characters per line: 21.59 / 137 cm each; margin 5 of them + 0.62.
  EXPECT_EQ(pages, (Pages{{"TEXT 1.2744 1.4080 \"LINEA\" 55x17", "TEXT 1.6992 1.4080 \"A \" 55x17",
                           "TEXT 1.6992 1.7231 \"B\" 55x17b", "TEXT 1.6992 1.8807 \" C\" 55x17"}}));
}

TEST(Rendering, LineSpacingCommands) {
  // ESC 0 (27/216 inch) then ESC 2 (back to 36).
  Pages pages = pagesOf(
      "A\r\n\x1b"
      "0B\r\nC\r\n\x1b"
      "2D\r\nE");
  EXPECT_EQ(pages, (Pages{{"TEXT 0.4248 0.6200 \"A\" 55x30", "TEXT 0.8065 0.6200 \"B\" 55x30",
                           "TEXT 1.1882 0.6200 \"C\" 55x30", "TEXT 1.6130 0.6200 \"D\" 55x30",
                           "TEXT 2.0378 0.6200 \"E\" 55x30"}}));
}

TEST(Rendering, FormFeedsStartPagesExceptAtTheEnd) {
  Pages pages = pagesOf("A\fB\f");
  EXPECT_EQ(pages, (Pages{{"TEXT 0.4248 0.6200 \"A\" 55x30"}, {"TEXT 0.4248 0.6200 \"B\" 55x30"}}));
  // A form feed followed by one byte only (the end-of-file mark) starts none.
  EXPECT_EQ(pagesOf("A\f\x1a").size(), 1u);
  // The stamp goes on every page.
  Stamp stamp{true, "JPG\\LOGO.BMP", 0.5, 6, 1.5, 0.75};
  pages = pagesOf("A\fBC", 80, stamp);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].front(), "BITMAP 0.5000 6.0000 1.5000 0.7500 \"JPG\\LOGO.BMP\"");
  EXPECT_EQ(pages[1].front(), pages[0].front());
}

TEST(Rendering, OrientationFromTheWidestRun) {
  CodeTable codes = table();
  Document portrait = renderText(StringSource(std::string(160, 'X') + "\r\nAB"), 400, kLetter300, codes);
  EXPECT_FALSE(portrait.landscape);
  EXPECT_EQ(portrait.paper, kPaperLetter);

  // The margin counts: 155 characters after a margin of 5.
  Document margin =
      renderText(StringSource("\x1bl\x05\r\n" + std::string(156, 'X') + "\r\nAB"), 400, kLetter300, codes);
  EXPECT_TRUE(margin.landscape);

  Document wide = renderText(StringSource(std::string(161, 'X') + "\r\nAB"), 400, kLetter300, codes);
  EXPECT_TRUE(wide.landscape);
  EXPECT_EQ(wide.paper, kPaperLegal);
  EXPECT_EQ(wide.linesPerPage, 62);
  ASSERT_EQ(wide.pages.size(), 1u);
  ASSERT_EQ(wide.pages[0].ops.size(), 2u);
  // Rows at 0.82 of the portrait step; the second run of a line would be
  // 1.325 times wider; the first font was made before the orientation.
  EXPECT_EQ(describe(wide.pages[0].ops[1]), "TEXT 0.6967 0.6200 \"AB\" 55x30");
}

TEST(Rendering, EliteAndCondensedOnALandscapePage) {
  CodeTable codes = table();
  // ESC M then SI with nothing between: one token, elite and condensed.
  Document doc = renderText(StringSource("\x1bM\x0f" + std::string(200, 'X') + "\r\n"), 400, kLetter300, codes);
  ASSERT_TRUE(doc.landscape);
  const auto& t = std::get<TextOp>(doc.pages[0].ops[0]);
  // Widest 200 + 10 characters per line: (2550 / 210 + 0.5) x 1.2727, 3300 / 62.
  EXPECT_EQ(t.font.width, 16);
  EXPECT_EQ(t.font.height, 53);
}

TEST(Rendering, PitchRowsSetOrAddTheirFlags) {
  // SI alone: condensed. SO then adds double width (68.5 per line); ESC P resets.
  Pages pages = pagesOf(
      "\x0f"
      "A\r\n\x0e"
      "B\r\n\x1bP"
      "C");
  EXPECT_EQ(
      pages,
      (Pages{{"TEXT 0.4248 0.6200 \"A\" 55x17", "TEXT 0.8496 0.6200 \"B\" 55x35", "TEXT 1.2744 0.6200 \"C\" 55x30"}}));
}

TEST(Rendering, OnlyTheFirstAttributeOfAMergedTokenApplies) {
  Pages pages = pagesOf(
      "\x1b"
      "4\x1b"
      "EX\x1b"
      "EY");
  EXPECT_EQ(pages, (Pages{{"TEXT 0.4248 0.6200 \"X\" 55x30b", "TEXT 0.4248 0.8899 \"Y\" 55x30b"}}));
  pages = pagesOf(
      "\x1b"
      "4X\x1b"
      "FY");  // the next font token ends the attribute
  EXPECT_EQ(pages, (Pages{{"TEXT 0.4248 0.6200 \"X\" 55x30i", "TEXT 0.4248 0.8899 \"Y\" 55x30"}}));
}

TEST(Rendering, BoxCharactersAreLinesAndTheirNeighboursAreSaidOneByOne) {
  // ┌─┐ over │A│: pica, no margin, so the cells start 0.62 cm in.
  Pages pages = pagesOf(
      "\xDA\xC4\xBF\r\n\xB3"
      "A\xB3");
  // w = 0.269875, h = 27.94 * 55 / 3300 = 0.465667; row 0.4248: m = 0.687633.
  EXPECT_EQ(pages, (Pages{{
                       "LINE 0.6876 0.7549 0.6876 0.8899", "LINE 0.6876 0.7549 0.9205 0.7549",  // ┌
                       "LINE 0.6876 0.8899 0.6876 1.1597",                                      // ─
                       "LINE 0.6876 1.1597 0.6876 1.3047", "LINE 0.6876 1.2947 0.9205 1.2947",  // ┐
                       "LINE 0.8496 0.7549 1.3453 0.7549",                                      // │
                       "TEXT 0.8496 0.8899 \"A\" 55x30",
                       "LINE 0.8496 1.2947 1.3453 1.2947",  // │
                   }}));
}

TEST(Rendering, TextFromTheDosCodePageIsConverted) {
  // "Ñ" in code page 850 is 0xA5; a text with a byte from 224 up is taken as Windows text.
  Pages pages = pagesOf("MU\xA5OZ\r\nCAMI\xD3N \xE1");
  EXPECT_EQ(pages, (Pages{{"TEXT 0.4248 0.6200 \"MU\xD1OZ\" 55x30", "TEXT 0.8496 0.6200 \"CAMI\xD3N \xE1\" 55x30"}}));
}

TEST(Rendering, TheEndOfFileMarkIsDropped) {
  EXPECT_EQ(pagesOf("A\x1a"
                    "B\x1a"),
            (Pages{{"TEXT 0.4248 0.6200 \"AB\" 55x30"}}));
}

}  // namespace
}  // namespace render
