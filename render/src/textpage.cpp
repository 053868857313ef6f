/*
 * Turns a text report carrying printer escape sequences into a Document of pages holding text,
 * line and bitmap ops, with positions in centimetres. renderInto reads the file twice through
 * forEachLine. The first pass only runs prepare on each line to measure it. chooseOrientation then
 * fixes paper and orientation. The second pass strips Ctrl-Z bytes and draws each line. A Renderer
 * keeps the current pitch flags, characters per line, spacing, margin and row from line to line.
 * Box-drawing bytes are drawn as strokes rather than as letters, and extentOf, withinPrintable and
 * describe inspect finished pages.
 */
#include "render/textpage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gui/text.h"  // the code-page display rule
#include "host/blanks.h"
#include "host/codepage.h"

namespace render {
namespace {

constexpr char ESC = 27;
constexpr char SI = 15;
constexpr char SO = 14;
constexpr char DC2 = 18;
constexpr char DC4 = 20;
constexpr char FF = 12;

constexpr int kPortraitLines = 60;
constexpr int kLandscapeLines = 62;
// A widest line plus margin above 160 characters makes chooseOrientation switch to landscape legal
// paper.
constexpr int kWidestPortrait = 160;
constexpr double kNoMarginOffset = 0.62;   // cm in from the paper's edge when no margin is set
constexpr double kRowPerSpacing = 0.0118;  // cm per 1/216 inch of spacing, as the printer's rows fall
// Factors used by rowStep (landscape rows, spacing other than 1/6 inch), by drawLine for landscape
// column widths, and by selectFont for the font width.
constexpr double kLandscapeRows = 0.82;
constexpr double kOtherSpacing = 1.198;
constexpr double kLandscapeColumns = 1.325;
constexpr double kPortraitFontWidth = 0.99;
constexpr double kLandscapeFontWidth = 1.2727;
// 36/216 inch is 1/6 inch, the ESC 2 spacing; rowStep applies kOtherSpacing to every other value.
constexpr int kDefaultSpacing = 36;
// Margin tokens are clamped to this many characters before being turned into centimetres.
constexpr int kMaxMargin = 33;

// Each int becomes one byte, so seq({ESC, '!', 0}) is three bytes including the NUL, which
// std::string keeps.
std::string seq(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// Token expressions compare without regard to case ("Chr(12)" is CHR(12)).
bool exprHas(std::string expr, const char* part) {
  for (char& c : expr)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return expr.find(part) != std::string::npos;
}

// Searches from the start after every erase, so matches formed by a removal also go: erasing "ab"
// from "aabb" leaves "ab", then "".
void eraseAll(std::string& s, const std::string& part) {
  for (std::size_t at; (at = s.find(part)) != std::string::npos;) s.erase(at, part.size());
}

// A byte of 128 or from 224 up: the text is already in the Windows code page.
bool isWindowsText(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    // Plain ASCII runs are not Windows text, so they still pass through the display rule's
    // conversion.
    return u == 128 || u >= 224;
  });
}

// A run as the page shows it, in Windows-1252. A run of a line that holds
// box characters is code page 850 text (box characters exist only there),
// converted whole; any other run is converted by the display rule unless it
// counts as Windows text.
std::string shown(std::string_view run, bool dosText) {
  // dosText is decided once per line by drawLine, so even runs without box bytes on such a line
  // use the code page 850 conversion.
  if (dosText) return host::oemToAnsi(run);
  return isWindowsText(run) ? std::string(run) : kit::oemToAnsi(run);
}

// The pitch rows, in the order they are tried. `add` rows keep the flags
// they do not name.
struct PitchRow {
  // Compared with the whole font sequence left after attribute bytes are removed; a partial match
  // never selects a row.
  std::string sequence;
  bool elite, condensed, doubleWidth;
  // When false, the row's three flags replace the current ones, so SI alone sets condensed and
  // clears elite and double width.
  bool add;
};

const std::vector<PitchRow>& pitchRows() {
  static const std::vector<PitchRow> rows = {
      {seq({ESC, 'P'}), false, false, false, false},   {seq({ESC, '!', 0}), false, false, false, false},
      {seq({ESC, 'M'}), true, false, false, false},    {seq({ESC, '!', 1}), true, false, false, false},
      {seq({SI}), false, true, false, false},          {seq({ESC, '!', 4}), false, true, false, false},
      {seq({ESC, 'M', SI}), true, true, false, false}, {seq({SI, ESC, 'M'}), true, true, false, false},
      {seq({ESC, '!', 5}), true, true, false, false},  {seq({SO}), false, false, true, true},
      {seq({ESC, '!', 32}), false, false, true, true}, {seq({ESC, 'M', SO}), true, false, true, true},
      {seq({SO, ESC, 'M'}), true, false, true, true},  {seq({SO, SI}), false, true, true, true},
      {seq({SI, SO}), false, true, true, true},
  };
  return rows;
}

// Line spacing in 1/216 inch: ESC 2 is 1/6 inch, ESC 0 1/8 and ESC 1 7/72;
// ESC 3 n (and any other) takes the number of its last CHR().
int spacingOf(const std::string& expr) {
  // ESC 2 gives 216/6 = 36, ESC 0 gives 216/8 = 27, ESC 1 gives 216*7/72 = 21; an ESC 3 with
  // CHR(25) gives 25.
  if (exprHas(expr, "CHR(27)+CHR(50)")) return kDefaultSpacing;
  if (exprHas(expr, "CHR(27)+CHR(48)")) return 27;
  if (exprHas(expr, "CHR(27)+CHR(49)")) return 21;
  return lastChrNumber(expr);
}

}  // namespace

std::string printFace(std::string_view setting) {
  std::string face = host::trimmed(std::string(setting));
  for (char& c : face)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // The setting is trimmed and upper-cased; anything other than kLucidaConsole, an empty setting
  // included, yields kCourierNew.
  return face == kLucidaConsole ? kLucidaConsole : kCourierNew;
}

Renderer::Renderer(const Device& device, const Stamp& stamp) : dev_(device), stamp_(stamp) {
  // The document always holds at least one page, so pages.back() in say, drawLine and stampPage is
  // valid from the start.
  doc_.pages.emplace_back();
}

Elements Renderer::prepare(const CodeTable& codes, std::string_view line) {
  // Runs in both passes, so the elements drawn come from the same decoding and joining as those
  // measured.
  Elements split = splitDecoded(codes.decode(line), widest_);
  return joinElements(split, marginChars_);
}

void Renderer::chooseOrientation() {
  // Selecting pica here sets charsPerLine_, so drawLine does not select it again for the first
  // line.
  selectFont(Element::token("CHR(27)+CHR(80)", "FNT"));
  // Kept for selectFont, which sizes elite condensed landscape text from it; e.g. widest 150 plus
  // margin 12 gives 162, which exceeds 160 and turns the page to landscape.
  widestAtOrientation_ = widest_ + marginChars_;
  if (widestAtOrientation_ > kWidestPortrait) {
    doc_.landscape = true;
    doc_.paper = kPaperLegal;
    doc_.linesPerPage = kLandscapeLines;
  }
}

const Font& Renderer::selectFont(const Element& token) {
  // A token without a sequence is treated as an empty one, which matches no pitch row and leaves
  // the flags as they are.
  std::string s = sequenceOf(token.text).value_or(std::string());
  Font f;
  // Only one attribute is taken per token, tried in the order bold, italic, underline; f starts
  // cleared, so attributes never carry over from an earlier token.
  if (contains(s, seq({ESC, 'E'}))) {
    f.bold = true;
    eraseAll(s, seq({ESC, 'E'}));
  } else if (contains(s, seq({ESC, '4'}))) {
    f.italic = true;
    eraseAll(s, seq({ESC, '4'}));
  } else if (contains(s, seq({ESC, '-', 1})) || contains(s, seq({ESC, '-', '1'}))) {
    f.underline = true;
    eraseAll(s, seq({ESC, '-', 1}));
  } else {
    // A form feed inside a pitch token is dropped, so for example FF followed by ESC M still
    // matches the elite row.
    eraseAll(s, seq({FF}));
  }
  // Before any font has been chosen the flags start clear; afterwards they carry over, which is
  // what lets add rows combine with an earlier pitch.
  if (charsPerLine_ == 0) flags_ = {};
  for (const PitchRow& row : pitchRows()) {
    if (s != row.sequence) continue;
    if (row.add) {
      flags_.elite |= row.elite;
      flags_.condensed |= row.condensed;
      flags_.doubleWidth |= row.doubleWidth;
    } else {
      flags_ = {row.elite, row.condensed, row.doubleWidth};
    }
    break;
  }
  // The net effect: a sequence holding DC4 SI ends condensed without double width even when it
  // also holds DC2, and one holding DC2 SO ends double width without condensed.
  const std::string dc4si = seq({DC4, SI});
  if (contains(s, dc4si)) flags_.doubleWidth = false, flags_.condensed = true;
  if (contains(s, seq({DC2})))
    flags_.condensed = false;
  else if (contains(s, seq({DC4})))
    flags_.doubleWidth = false;
  if (contains(s, dc4si))
    flags_.doubleWidth = false, flags_.condensed = true;
  else if (contains(s, seq({DC2, SO})))
    flags_.condensed = false, flags_.doubleWidth = true;
  // ESC P anywhere in the sequence returns to plain pica, overriding every step above.
  if (contains(s, seq({ESC, 'P'}))) flags_ = {};

  double correction = 0;
  const Flags& g = flags_;
  if (g.elite && g.condensed && g.doubleWidth)
    charsPerLine_ = 80, correction = -2;
  else if (g.condensed && g.doubleWidth)
    charsPerLine_ = 68.5, correction = -2;
  else if (g.elite && g.doubleWidth)
    charsPerLine_ = 48, correction = -3;
  else if (g.doubleWidth)
    charsPerLine_ = 40, correction = -4;
  else if (g.elite && g.condensed) {
    // In landscape the widest measured line plus ten characters fills the width, so it fits with
    // room to spare and no correction.
    if (doc_.landscape)
      charsPerLine_ = widestAtOrientation_ + 10;
    else
      charsPerLine_ = 160, correction = -1;
  } else if (g.condensed)
    charsPerLine_ = 137, correction = -1;
  else if (g.elite)
    charsPerLine_ = 96, correction = -2;
  else
    charsPerLine_ = 80, correction = -2;

  // Pixels per character plus the pitch correction, scaled by orientation; e.g. horzRes 2400 at 80
  // characters gives 30 + 0.5 - 2 = 28.5, times 0.99 = 28.215, so width 28.
  double w = dev_.horzRes / charsPerLine_ + 0.5 + correction;
  w *= doc_.landscape ? kLandscapeFontWidth : kPortraitFontWidth;
  f.width = static_cast<int>(w);
  // e.g. vertRes 3000 at 60 lines per page gives height 50.
  f.height = dev_.vertRes / doc_.linesPerPage;
  f.face = face_;
  // Every later TextOp that say adds carries a copy of this font until the next font token.
  font_ = f;
  return font_;
}

void Renderer::stampPage() {
  // The first page is stamped by renderInto and each later one by newPage; the constructor adds no
  // stamp.
  if (!stamp_.on) return;
  doc_.pages.back().ops.push_back(BitmapOp{stamp_.row, stamp_.col, stamp_.width, stamp_.height, stamp_.file});
}

void Renderer::newPage() {
  doc_.pages.emplace_back();
  stampPage();
  // The next line's first element adds one rowStep, so it lands one step below the top.
  row_ = 0;
}

double Renderer::rowStep() const {
  // e.g. the default 36 gives 0.4248 cm; 25 gives 0.295 * 1.198 = 0.35341 cm; 36 in landscape
  // gives 0.4248 * 0.82 = 0.348336 cm.
  double step = kRowPerSpacing * spacing_;
  if (doc_.landscape) step *= kLandscapeRows;
  if (spacing_ != kDefaultSpacing) step *= kOtherSpacing;
  return step;
}

void Renderer::say(double row, double col, std::string text) {
  // Row step converted from cm to mm, then to device pixels: 4.248 mm on a 279.4 mm page of 3300
  // pixels is about 50.17, so 50.
  const int linePx = static_cast<int>(rowStep() * 10 / dev_.heightMm * dev_.vertRes);
  doc_.pages.back().ops.push_back(TextOp{row, col, std::move(text), font_, linePx});
}

void Renderer::drawLine(double r1, double c1, double r2, double c2) {
  doc_.pages.back().ops.push_back(LineOp{r1, c1, r2, c2});
}

void Renderer::drawLine(const Elements& elements, std::uint64_t after, std::uint64_t size) {
  // Before any font token a line is drawn in pica.
  if (charsPerLine_ == 0) selectFont(Element::token("CHR(27)+CHR(80)", "FNT"));
  // One box-bearing text element makes the whole line code page 850 text for shown.
  const bool dosLine = std::any_of(elements.begin(), elements.end(), [](const Element& e) {
    return e.kind == Element::Kind::Text && hasBoxCharacters(e.text);
  });
  // Counts the non-token elements of the line; tokens skip it, so the first text element, not the
  // first token, starts at the margin and moves the row down.
  int run = 1;
  bool marginSet = false;
  double column = 0, previousWidth = 0;
  for (const Element& e : elements) {
    if (e.kind == Element::Kind::Token) {
      if (e.isFontOrAttribute()) {
        selectFont(e);
      } else if (e.type == "CNT") {
        // after is the file offset just past this line: with a size of 1000, a form feed in a line
        // ending at 998 starts a page, one ending at 999 or 1000 does not, so no trailing empty
        // page is made.
        if (exprHas(e.text, "CHR(12)") && after + 1 < size) newPage();
      } else if (e.type == "VSP") {
        spacing_ = spacingOf(e.text);
      } else if (e.type == "MRI") {
        // e.g. CHR(10) gives 10 character widths plus 0.62 cm, CHR(50) is clamped to 33 widths.
        leftMargin_ = std::min(lastChrNumber(e.text), kMaxMargin) * cmPerChar() + kNoMarginOffset;
        marginSet = true;
      }
      continue;
    }
    // With a margin set, the 0.62 cm edge offset is already inside leftMargin_, so it is not added
    // twice.
    double offset = leftMargin_ == 0 ? kNoMarginOffset : 0;
    if (run == 1) {
      column = leftMargin_;
    } else {
      // Once an MRI token has been seen on this line, each following element is also shifted by
      // the margin again.
      column += previousWidth + (marginSet ? leftMargin_ : 0);
    }
    // Non-text elements take no width but still use up a run, so the first of them still moves the
    // row down.
    const std::string& text = e.kind == Element::Kind::Text ? e.text : std::string();
    previousWidth = static_cast<double>(text.size()) * cmPerChar() * (doc_.landscape ? kLandscapeColumns : 1);
    // The row advances once per line; a line holding only tokens does not move the row.
    if (run == 1) row_ += rowStep();
    if (e.kind == Element::Kind::Text && !text.empty()) {
      if (hasBoxCharacters(text))
        drawBoxRun(text, column + offset);
      else
        say(row_, column + offset, shown(text, dosLine));
    }
    ++run;
  }
}

void Renderer::drawBoxRun(const std::string& text, double start) {
  if (charsPerLine_ == 0) selectFont(Element::token("CHR(27)+CHR(80)", "FNT"));
  const double w = cmPerChar();
  // Recomputed from the run itself, so a call from drawLine always converts its letters as code
  // page 850.
  const bool dosText = hasBoxCharacters(text);
  double c = start;
  for (char ch : text) {
    auto u = static_cast<unsigned char>(ch);
    // Each byte takes one cell; spaces draw nothing but still advance the column.
    if (isBoxByte(u))
      drawBox(u, row_, c);
    else if (ch != ' ')
      say(row_, c, shown(std::string_view(&ch, 1), dosText));
    c += w;
  }
}

namespace {

// The strokes of the box characters, each from point to point of the cell.
// Rows: the cell's top, the upper of two horizontals (0.08 cm above the
// middle), the middle and the bottom. Columns: the cell's left edge, the
// left of two verticals (0.08 cm before the centre), the centre, just past
// the centre (where a stroke from the left meets the vertical) and the right
// edge.
enum BoxRow : std::uint8_t { kTopRow, kUpperRow, kMiddleRow, kBottomRow };
enum BoxCol : std::uint8_t { kLeftCol, kInnerCol, kCentreCol, kPastCentreCol, kRightCol };
// Each end is an index into the row and column arrays drawBox builds for the cell.
struct Stroke {
  BoxRow r1;
  BoxCol c1;
  BoxRow r2;
  BoxCol c2;
};
struct BoxShape {
  unsigned char byte;
  std::vector<Stroke> strokes;
};

// Looked up by linear search on the byte; a byte without an entry draws nothing.
const std::vector<BoxShape>& boxShapes() {
  constexpr BoxRow T = kTopRow, U = kUpperRow, M = kMiddleRow, B = kBottomRow;
  constexpr BoxCol L = kLeftCol, A = kInnerCol, X = kCentreCol, H = kPastCentreCol, R = kRightCol;
  static const std::vector<BoxShape> shapes = {
      {0xC4, {{M, L, M, R}}},                                                          // ─
      {0xB3, {{T, X, B, X}}},                                                          // │
      {0xDA, {{M, X, M, R}, {M, X, B, X}}},                                            // ┌
      {0xBF, {{M, L, M, H}, {M, X, B, X}}},                                            // ┐
      {0xC0, {{M, X, M, R}, {T, X, M, X}}},                                            // └
      {0xD9, {{M, L, M, H}, {T, X, M, X}}},                                            // ┘
      {0xC2, {{M, L, M, R}, {M, X, B, X}}},                                            // ┬
      {0xC1, {{M, L, M, R}, {T, X, M, X}}},                                            // ┴
      {0xC3, {{T, X, B, X}, {M, X, M, R}}},                                            // ├
      {0xB4, {{T, X, B, X}, {M, L, M, H}}},                                            // ┤
      {0xC5, {{M, L, M, R}, {T, X, B, X}}},                                            // ┼
      {0xCD, {{U, L, U, R}, {M, L, M, R}}},                                            // ═
      {0xBA, {{T, A, B, A}, {T, X, B, X}}},                                            // ║
      {0xC9, {{U, A, U, R}, {U, A, B, A}, {M, X, M, R}, {M, X, B, X}}},                // ╔
      {0xBB, {{U, L, U, X}, {U, X, B, X}, {M, L, M, A}, {M, A, B, A}}},                // ╗
      {0xC8, {{M, A, M, R}, {T, A, M, A}, {U, X, U, R}, {T, X, U, X}}},                // ╚
      {0xBC, {{M, L, M, X}, {T, X, M, X}, {U, L, U, A}, {T, A, U, A}}},                // ╝
      {0xCB, {{U, L, U, R}, {M, L, M, A}, {M, X, M, R}, {M, A, B, A}, {M, X, B, X}}},  // ╦
      {0xCA, {{M, L, M, R}, {U, L, U, A}, {U, X, U, R}, {T, A, U, A}, {T, X, U, X}}},  // ╩
      {0xCC, {{T, A, B, A}, {T, X, U, X}, {M, X, B, X}, {U, X, U, R}, {M, X, M, R}}},  // ╠
      {0xB9, {{T, X, B, X}, {T, A, U, A}, {M, A, B, A}, {U, L, U, A}, {M, L, M, A}}},  // ╣
      {0xCE,
       {{T, A, U, A},
        {M, A, B, A},
        {T, X, U, X},
        {M, X, B, X},
        {U, L, U, A},
        {U, X, U, R},  // ╬
        {M, L, M, A},
        {M, X, M, R}}},
  };
  return shapes;
}

}  // namespace

void Renderer::drawBox(unsigned char b, double r, double c) {
  if (charsPerLine_ == 0) selectFont(Element::token("CHR(27)+CHR(80)", "FNT"));
  const auto& shapes = boxShapes();
  const auto shape = std::find_if(shapes.begin(), shapes.end(), [b](const BoxShape& s) { return s.byte == b; });
  if (shape == shapes.end()) return;
  const double w = cmPerChar();
  // Cell height in cm from the font's pixel height: with heightMm 279.4, vertRes 3300 and height
  // 50, 27.94 * 50 / 3300 is about 0.4233 cm.
  const double h = dev_.heightMm / 10 * font_.height / dev_.vertRes;
  const double m = r + h / 2 + 0.03;
  const double x = c + w / 2;
  // The bottom lies 0.03 cm past the cell height; at the default spacing of 0.4248 cm that is
  // below the next row's top, so verticals of stacked rows overlap.
  const double rows[] = {r, m - 0.08, m, r + h + 0.03};
  // The point 0.01 cm past the centre lets a stroke from the left end just beyond the centre
  // vertical it meets.
  const double cols[] = {c, x - 0.08, x, x + 0.01, c + w};
  for (const Stroke& s : shape->strokes) drawLine(rows[s.r1], cols[s.c1], rows[s.r2], cols[s.c2]);
}

namespace {

std::string fixed4(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  std::string s = buf;
  // A small negative value prints as -0.0000 and is written as 0.0000 instead.
  if (s == "-0.0000") s = "0.0000";
  return s;
}

}  // namespace

std::string StringSource::read(std::uint64_t offset, std::size_t length) const {
  if (offset >= bytes_.size()) return {};
  // substr clamps the length, so a read near the end returns only the bytes that remain.
  return bytes_.substr(static_cast<std::size_t>(offset), length);
}

void forEachLine(const ByteSource& file, std::size_t limit,
                 const std::function<void(std::string_view, std::uint64_t)>& fn, const std::function<void()>& pump) {
  const std::uint64_t size = file.size();
  // A window is never shorter than one cut, so a line cut at limit always fits in it.
  const std::size_t windowBytes = std::max(kWindowBytes, limit);
  std::uint64_t offset = 0;
  while (offset < size) {
    if (pump) pump();
    const std::string window = file.read(offset, windowBytes);
    // Stops if the source yields nothing before reaching its reported size.
    if (window.empty()) break;
    // An unterminated final line is emitted only when the window reaches the end of the file.
    const bool lastWindow = offset + window.size() >= size;
    std::size_t pos = 0;
    while (pos < window.size()) {
      std::size_t ff = window.find('\f', pos);
      std::size_t lf = window.find('\n', pos);
      std::size_t end = std::min(ff, lf);  // npos when neither
      std::size_t cut;
      // A line ends just after its form feed or newline, or is cut at limit bytes: with limit 84,
      // a 100-character line and its newline come out as 84 bytes, then 17.
      if (end != std::string::npos)
        cut = std::min(end + 1 - pos, limit);
      else if (window.size() - pos >= limit)
        cut = limit;
      else if (lastWindow)
        cut = window.size() - pos;
      else
        break;  // the rest of the line is in the next window
      // offset grows only by emitted bytes, so after the break the next window is read from the
      // start of the unfinished line.
      offset += cut;
      fn(std::string_view(window).substr(pos, cut), offset);
      pos += cut;
    }
  }
}

Document renderText(const ByteSource& file, int width, const Device& device, const CodeTable& codes, const Stamp& stamp,
                    const std::function<void()>& pump) {
  Renderer r(device, stamp);
  renderInto(r, file, width, codes, pump);
  return r.takeDocument();
}

void renderInto(Renderer& r, const ByteSource& file, int width, const CodeTable& codes,
                const std::function<void()>& pump) {
  r.stampPage();
  // e.g. a width of 135 gives 139 bytes per cut; a width of zero or less uses the default report
  // width.
  const std::size_t limit = static_cast<std::size_t>(width > 0 ? width : kDefaultReportWidth) + 4;
  // Pass 1: measure.
  forEachLine(
      file, limit, [&](std::string_view line, std::uint64_t) { r.prepare(codes, line); }, pump);
  // Orientation is fixed between the passes, so every drawn line uses the final paper and line
  // count.
  r.chooseOrientation();
  // Pass 2: draw.
  const std::uint64_t size = file.size();
  forEachLine(
      file, limit,
      [&](std::string_view line, std::uint64_t after) {
        std::string clean(line);
        // Ctrl-Z bytes are removed only for drawing; the measuring pass still saw them.
        clean.erase(std::remove(clean.begin(), clean.end(), '\x1a'), clean.end());
        r.drawLine(r.prepare(codes, clean), after, size);
      },
      pump);
}

Extent extentOf(const Page& page, const Device& dev) {
  Extent e{1e9, 1e9, -1e9, -1e9};
  const double cmPerPixelX = dev.widthMm / 10 / dev.horzRes, cmPerPixelY = dev.heightMm / 10 / dev.vertRes;
  // Grows a box in cm that starts inverted, so the first op sets every edge.
  auto take = [&](double top, double left, double bottom, double right) {
    e.top = std::min(e.top, top);
    e.left = std::min(e.left, left);
    e.bottom = std::max(e.bottom, bottom);
    e.right = std::max(e.right, right);
  };
  for (const Op& op : page.ops) {
    if (const auto* t = std::get_if<TextOp>(&op)) {
      // A lineHeight of zero or less falls back to the font height.
      const int tall = t->lineHeight > 0 ? std::min(t->lineHeight, t->font.height) : t->font.height;
      take(t->row, t->col, t->row + tall * cmPerPixelY,
           t->col + static_cast<double>(t->text.size()) * t->font.width * cmPerPixelX);
    } else if (const auto* l = std::get_if<LineOp>(&op)) {
      take(std::min(l->row1, l->row2), std::min(l->col1, l->col2), std::max(l->row1, l->row2),
           std::max(l->col1, l->col2));
    } else {
      const auto& b = std::get<BitmapOp>(op);
      // Bitmap positions and sizes are taken as inches and converted at 2.54 cm each.
      take(b.row * 2.54, b.col * 2.54, (b.row + b.height) * 2.54, (b.col + b.width) * 2.54);
    }
  }
  // A page with no ops keeps top above bottom and yields a default-constructed Extent.
  if (e.top > e.bottom) return {};
  return e;
}

bool withinPrintable(const Extent& e, const Device& dev) {
  // Every edge must lie within the paper's size shifted inward by the unprintable edge, on all
  // four sides.
  return e.top >= kUnprintableEdgeCm && e.left >= kUnprintableEdgeCm &&
         e.bottom <= kUnprintableEdgeCm + dev.heightMm / 10 && e.right <= kUnprintableEdgeCm + dev.widthMm / 10;
}

std::string describe(const Op& op) {
  if (const auto* t = std::get_if<TextOp>(&op)) {
    // e.g. a bold text of 50 by 28 pixels reads TEXT 1.0000 0.6200 "ABC" 50x28b.
    std::string s = "TEXT " + fixed4(t->row) + " " + fixed4(t->col) + " \"" + t->text + "\" " +
                    std::to_string(t->font.height) + "x" + std::to_string(t->font.width);
    if (t->font.bold) s += "b";
    if (t->font.italic) s += "i";
    if (t->font.underline) s += "u";
    return s;
  }
  if (const auto* l = std::get_if<LineOp>(&op))
    return "LINE " + fixed4(l->row1) + " " + fixed4(l->col1) + " " + fixed4(l->row2) + " " + fixed4(l->col2);
  const auto& b = std::get<BitmapOp>(op);
  return "BITMAP " + fixed4(b.row) + " " + fixed4(b.col) + " " + fixed4(b.width) + " " + fixed4(b.height) + " \"" +
         b.file + "\"";
}

}  // namespace render
