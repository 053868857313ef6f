// The text-report renderer: a text print file with printer escape sequences
// and box-drawing characters, made into pages of drawing operations for a
// device. Nothing here draws; the Qt side (player.h) plays the operations on
// the kit's printer device, so this is tested on plain byte files against
// expected page contents.
//
// The file is read twice in windows of 4096 bytes, cut into lines at LF or
// FF (or every width + 4 bytes when a line has neither), each line decoded,
// split and joined (codes.h). The first pass measures the widest text run;
// a document up to 160 characters wide is portrait on Letter, a wider one
// landscape on Legal. The second pass draws.
//
// Places are in centimetres from the page's top-left corner; a text is said
// with the top of its cell at its row (the device's own convention, under
// which the box lines below meet the text they frame).
//
// Readings chosen where the rules leave one open:
//   - Device measures are those of the printable area, as a Windows
//     printer reports them (deviceOf: the page less a quarter inch on each
//     side); places stay measured from the page's corner, the 0.62 cm the
//     rules add standing for the unprintable edge. So an 80-column pica line
//     fits the page as it fits the paper of a dot-matrix printer.
//   - The page's pixel and millimetre sizes are read once,
//     at the start, before the orientation is chosen (the portrait page),
//     and serve every font and every column of the document. Under this
//     reading the landscape factors (columns x 1.325, font width x 1.2727,
//     rows x 0.82) bring a 272-column line and 62 lines onto the Legal
//     landscape page; with the landscape width they would run off it.
//   - Pitch. The pitch rows are matched against the whole sequence left
//     after the attribute is taken out (it must equal the row), so two
//     pitch tokens merged into one ("ESC M" then "SI") find their combined
//     row. Rows that name their flags set the pitch (those flags on, the
//     others off); the rows the pitch table marks "added" (SO, ESC ! 32 and
//     their combinations) turn their flags on and keep the others.
//   - Font sizes are whole pixels with the fraction dropped: the width
//     formula's own "+ 0.5" shows that the conversion truncates.
//   - The letter height of a font is its pixel height (a font made with a
//     height has cells of that height).
//   - Line spacing: ESC 0 and ESC 1 (1/8 and 7/72 inch) are 27 and 21 of
//     1/216 inch, as ESC 2 is 36. Taking the number inside their last CHR()
//     as for ESC 3 n would read the command letter as the spacing (48 and
//     49), so the two commands that narrow the lines would widen them.
//   - Code page. A line that holds a box character is code page 850 text
//     throughout, every run of it converted whole, as the text viewer shows
//     it. Box characters exist only in the DOS code pages, where no letter
//     shares their bytes; read as Windows text, Á, É, Í and Ú would be box
//     characters, and code page 850's Ó and Ú (bytes from 224 up) would make
//     the run pass for Windows text. Lines without box characters keep the
//     run-by-run test.
//   - The first text run of a line stands 0.62 cm in when there is no left
//     margin, as every later run and every box character of the line does,
//     so that runs and box lines stay in one column grid. Placing it at
//     column 0 instead would set the start of every line without a margin
//     0.62 cm to the left of the frame lines and texts that follow it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "render/codes.h"

namespace render {

// What the renderer reads of the device.
struct Device {
  int horzRes = 2550;       // page width in pixels
  int vertRes = 3300;       // page height in pixels
  double widthMm = 215.9;   // page width in millimetres
  double heightMm = 279.4;  // page height in millimetres
};

// The faces printed text may take (the printer settings' "Fuente"); any
// other name prints in the first.
inline constexpr const char* kCourierNew = "COURIER NEW";
inline constexpr const char* kLucidaConsole = "LUCIDA CONSOLE";
// The face a setting names, trimmed and in upper case, else COURIER NEW.
std::string printFace(std::string_view setting);

struct Font {
  int height = 0;  // pixels
  int width = 0;   // pixels, the average character width
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::string face = kCourierNew;
  friend bool operator==(const Font&, const Font&) = default;
};

struct TextOp {
  double row = 0;    // cm, top of the text cell
  double col = 0;    // cm
  std::string text;  // Windows-1252
  Font font;
  // Pixels from this line's row to the next one's. The letters are drawn
  // within it (accents and descenders included) when it is less than the
  // font's height, so lines set closer than their font never touch.
  int lineHeight = 0;
};
struct LineOp {
  double row1 = 0, col1 = 0, row2 = 0, col2 = 0;  // cm; a solid pen of width 3
};
struct BitmapOp {
  double row = 0, col = 0, width = 0, height = 0;  // inches, as the report places pictures
  std::string file;                                // Windows-style path
};
using Op = std::variant<TextOp, LineOp, BitmapOp>;

struct Page {
  std::vector<Op> ops;
};

// Windows paper numbers.
inline constexpr int kPaperLetter = 1;
inline constexpr int kPaperLegal = 5;

struct Document {
  bool landscape = false;
  int paper = kPaperLetter;
  int linesPerPage = 60;
  std::vector<Page> pages;  // at least one
};

// The bitmap stamped on every page (oInfBmp).
struct Stamp {
  bool on = false;
  std::string file;
  double row = 0, col = 0, width = 0, height = 0;
};

// Bytes read at an offset; fewer only at the end.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  virtual std::string read(std::uint64_t offset, std::size_t length) const = 0;
};

class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t size() const override { return bytes_.size(); }
  std::string read(std::uint64_t offset, std::size_t length) const override;

 private:
  std::string bytes_;
};

inline constexpr std::size_t kWindowBytes = 4096;
// The report width when none is given, or none that makes sense.
inline constexpr int kDefaultReportWidth = 400;

// The lines of a file as the renderer cuts them: at the first LF or FF
// (included), or after limit bytes when neither comes first; the text after
// the last line end is the last line. Windows of 4096 bytes (or the limit,
// when larger) are read one after another; between windows `pump` runs.
void forEachLine(const ByteSource& file, std::size_t limit,
                 const std::function<void(std::string_view line, std::uint64_t offsetAfter)>& fn,
                 const std::function<void()>& pump = {});

// The renderer's state and its steps. renderText runs a whole file through
// one; scripts reach the program's own one through the public steps
// (PONEWIND, PONELAFONT, PINTA1, PINTALINEA, LINEAINF, PONEBMP in leame.h).
// The state carries over from line to line and page to page: pitch,
// characters per line, left margin, spacing, row; bold, italic and
// underline last for one font token.
class Renderer {
 public:
  explicit Renderer(const Device& device = {}, const Stamp& stamp = {});

  const Device& device() const { return dev_; }
  const Document& document() const { return doc_; }
  Document takeDocument() { return std::move(doc_); }
  double row() const { return row_; }
  const Font& font() const { return font_; }
  double charsPerLine() const { return charsPerLine_; }

  // A decoded line split (HACECONTROL) and joined (UNEACONT), measuring its
  // widest run and margin for the orientation.
  Elements prepare(const CodeTable& codes, std::string_view line);
  // After the measuring pass: pica, then portrait on Letter up to 160
  // characters (widest run plus margin), landscape on Legal beyond.
  void chooseOrientation();

  // PONEWIND: draws one joined line; after is the file offset after the
  // line and size the file's size (a form feed at the very end starts no
  // page).
  void drawLine(const Elements& elements, std::uint64_t after, std::uint64_t size);
  // PONELAFONT: makes the font a font or attribute token asks for and
  // makes it the current one.
  const Font& selectFont(const Element& token);
  // PINTA1: a run holding box characters at the current row, from column
  // (cm) on, one cell per character: box characters as lines, the others
  // said one by one.
  void drawBoxRun(const std::string& text, double column);
  // PINTALINEA: the strokes of one box character in the cell at (row,
  // column), as tall as the current font.
  void drawBox(unsigned char box, double row, double column);
  // LINEAINF: a line from point to point (cm) with the solid pen.
  void drawLine(double row1, double col1, double row2, double col2);
  // PONEBMP: the bitmap stamp on the current page, when it is on.
  void stampPage();
  void setStamp(const Stamp& stamp) { stamp_ = stamp; }
  // The face of every font made from now on.
  void setFace(std::string face) { face_ = printFace(face); }

 private:
  struct Flags {
    bool elite = false, condensed = false, doubleWidth = false;
  };
  double cmPerChar() const { return dev_.widthMm / charsPerLine_ / 10; }
  double rowStep() const;
  void newPage();
  void say(double row, double col, std::string text);

  Device dev_;
  Stamp stamp_;
  Document doc_;
  Flags flags_;
  double charsPerLine_ = 0;
  double leftMargin_ = 0;
  int spacing_ = 36;
  double row_ = 0;
  int widest_ = 0;
  int marginChars_ = 0;
  int widestAtOrientation_ = 0;
  std::string face_ = kCourierNew;
  Font font_;
};

// The whole rendering. width: the report width in characters (0 or less
// means 400); the cutting limit is width + 4.
Document renderText(const ByteSource& file, int width, const Device& device, const CodeTable& codes,
                    const Stamp& stamp = {}, const std::function<void()>& pump = {});

// The same rendering through a renderer the caller keeps (its document
// then holds the pages).
void renderInto(Renderer& renderer, const ByteSource& file, int width, const CodeTable& codes,
                const std::function<void()>& pump = {});

// The edge of the paper a printer cannot print on, a quarter inch on each
// side: the device measures the rest (deviceOf), while places are measured
// from the paper's corner.
inline constexpr double kUnprintableEdgeCm = 2.54 / 4;

// Where a page's marks lie, in cm from the paper's corner: its texts (their
// cells) and lines.
struct Extent {
  double top = 0, left = 0, bottom = 0, right = 0;
};
Extent extentOf(const Page& page, const Device& device);
// Whether they all lie on the part of the paper the device prints.
bool withinPrintable(const Extent& extent, const Device& device);

// One operation as a line of text, numbers with four decimals, for tests
// and traces: TEXT row col "text" HxW[b][i][u] / LINE r1 c1 r2 c2 /
// BITMAP row col w h "file".
std::string describe(const Op& op);

}  // namespace render
