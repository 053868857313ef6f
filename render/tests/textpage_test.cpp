#include "render/textpage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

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

// Each box character joins its neighbours on the sides its shape has, with
// one stroke for a single line and two for a double line: the strokes that
// reach the cell's top, bottom, left and right edges.
TEST(Rendering, BoxCharactersReachTheEdgesOfTheirShape) {
  struct Case {
    unsigned char byte;
    const char* shape;
    int up, down, left, right;
  };
  const Case cases[] = {
      {0xC4, "─", 0, 0, 1, 1}, {0xB3, "│", 1, 1, 0, 0}, {0xDA, "┌", 0, 1, 0, 1}, {0xBF, "┐", 0, 1, 1, 0},
      {0xC0, "└", 1, 0, 0, 1}, {0xD9, "┘", 1, 0, 1, 0}, {0xC2, "┬", 0, 1, 1, 1}, {0xC1, "┴", 1, 0, 1, 1},
      {0xC3, "├", 1, 1, 0, 1}, {0xB4, "┤", 1, 1, 1, 0}, {0xC5, "┼", 1, 1, 1, 1}, {0xCD, "═", 0, 0, 2, 2},
      {0xBA, "║", 2, 2, 0, 0}, {0xC9, "╔", 0, 2, 0, 2}, {0xBB, "╗", 0, 2, 2, 0}, {0xC8, "╚", 2, 0, 0, 2},
      {0xBC, "╝", 2, 0, 2, 0}, {0xCB, "╦", 0, 2, 2, 2}, {0xCA, "╩", 2, 0, 2, 2}, {0xCC, "╠", 2, 2, 0, 2},
      {0xB9, "╣", 2, 2, 2, 0}, {0xCE, "╬", 2, 2, 2, 2},
  };
  int boxBytes = 0;
  for (int b = 1; b < 256; ++b) boxBytes += isBoxByte(static_cast<unsigned char>(b)) ? 1 : 0;
  EXPECT_EQ(boxBytes, static_cast<int>(std::size(cases)));  // every box character has its case here
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    EXPECT_TRUE(isBoxByte(c.byte));
    Renderer r(kLetter300);
    const double row = 1, col = 2;
    r.drawBox(c.byte, row, col);
    const double w = kLetter300.widthMm / r.charsPerLine() / 10;
    const double h = kLetter300.heightMm / 10 * r.font().height / kLetter300.vertRes;
    const double top = row, bottom = row + h + 0.03, left = col, right = col + w;
    int up = 0, down = 0, toLeft = 0, toRight = 0;
    auto at = [](double a, double b) { return std::abs(a - b) < 1e-9; };
    for (const Op& op : r.document().pages.back().ops) {
      const auto* l = std::get_if<LineOp>(&op);
      ASSERT_NE(l, nullptr);
      EXPECT_TRUE(l->row1 == l->row2 || l->col1 == l->col2) << describe(op);  // straight strokes only
      for (double v : {l->row1, l->row2}) EXPECT_TRUE(v >= top - 1e-9 && v <= bottom + 1e-9) << describe(op);
      for (double v : {l->col1, l->col2}) EXPECT_TRUE(v >= left - 1e-9 && v <= right + 1e-9) << describe(op);
      up += at(l->row1, top) || at(l->row2, top);
      down += at(l->row1, bottom) || at(l->row2, bottom);
      toLeft += at(l->col1, left) || at(l->col2, left);
      toRight += at(l->col1, right) || at(l->col2, right);
    }
    EXPECT_EQ(up, c.up);
    EXPECT_EQ(down, c.down);
    EXPECT_EQ(toLeft, c.left);
    EXPECT_EQ(toRight, c.right);
  }
}

TEST(Rendering, TextFromTheDosCodePageIsConverted) {
  // "Ñ" in code page 850 is 0xA5; a text with a byte from 224 up is taken as Windows text.
  Pages pages = pagesOf("MU\xA5OZ\r\nCAMI\xD3N \xE1");
  EXPECT_EQ(pages, (Pages{{"TEXT 0.4248 0.6200 \"MU\xD1OZ\" 55x30", "TEXT 0.8496 0.6200 \"CAMI\xD3N \xE1\" 55x30"}}));
}

// A line with box characters is code page 850 text in every run, so the
// accented capitals, whose Windows bytes are box characters, print as
// letters: Á Í Ó Ú (850's Ó and Ú are bytes from 224 up) and the rest.
TEST(Rendering, ALineWithBoxCharactersIsDosTextInEveryRun) {
  const std::string letters850 = "\xA0\x82\xA1\xA2\xA3\xB5\x90\xD6\xE0\xE9\xA4\xA5\x81\x9A";
  const std::string letters1252 = "\xE1\xE9\xED\xF3\xFA\xC1\xC9\xCD\xD3\xDA\xF1\xD1\xFC\xDC";  // áéíóúÁÉÍÓÚñÑüÜ
  // A framed run, then a bold run of the same line without box characters.
  Pages pages = pagesOf("\xB3" + letters850 + "\xB3\x1b" + "E\xE9NICO");
  std::string said, bold;
  int lines = 0;
  for (const std::string& op : pages.at(0)) {
    if (op.starts_with("LINE")) ++lines;
    if (op.starts_with("TEXT") && op.ends_with("x30")) said += op.substr(op.find('"') + 1, 1);
    if (op.ends_with("x30b")) bold = op;
  }
  EXPECT_EQ(lines, 2);  // the two sides, never letters
  EXPECT_EQ(said, letters1252);
  EXPECT_NE(bold.find("\"\xDANICO\""), std::string::npos) << bold;
  // Without box characters the run-by-run rule holds: Windows text stays.
  EXPECT_EQ(pagesOf("CAF\xE9 \xE1"), (Pages{{"TEXT 0.4248 0.6200 \"CAF\xE9 \xE1\" 55x30"}}));
}

TEST(Rendering, TheEndOfFileMarkIsDropped) {
  EXPECT_EQ(pagesOf("A\x1a"
                    "B\x1a"),
            (Pages{{"TEXT 0.4248 0.6200 \"AB\" 55x30"}}));
}

}  // namespace
}  // namespace render
