// A grid column and the colour settings that grids share.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "gui/browse_source.h"

namespace kit {

enum class Align { Left = 0, Center = 1, Right = 2 };

// Colours are Windows COLORREF values, 0x00BBGGRR (what nRGB(r, g, b) gives).
// A grade paints a cell from `from` at the top to `to` at the bottom.
struct Grade {
  std::uint32_t from = 0xFFFFFF;
  std::uint32_t to = 0xFFFFFF;
};
using ColorValue = std::variant<std::uint32_t, Grade>;

// A colour computed per painted row: nAt is the row's 1-based number, nCol the
// 1-based column. For alias grids it runs with the area on the row's record.
using ColorBlock = std::function<ColorValue(long nAt, int nCol)>;
using ColorSetting = std::variant<std::monostate, ColorValue, ColorBlock>;

// Colour roles of SetColor. The numbers are the ones callers pass.
//   1 text            2 pane (row background)
//   3 heading text    4 heading background
//   5 cursor text     6 cursor background     (the row under the cursor, focused)
//   7 edit text       8 edit background       (the cell editor)
//   9 cursor text     10 cursor background    (grid without the focus)
//   11 grid lines
enum ColorRole : int {
  CLR_TEXT = 1,
  CLR_PANE = 2,
  CLR_HEADTEXT = 3,
  CLR_HEADPANE = 4,
  CLR_FOCUSTEXT = 5,
  CLR_FOCUSPANE = 6,
  CLR_EDITTEXT = 7,
  CLR_EDITPANE = 8,
  CLR_SELTEXT = 9,
  CLR_SELPANE = 10,
  CLR_LINES = 11,
};
using ColorMap = std::map<int, ColorSetting>;

// Turns a value into the text a cell shows under a picture: the runtime's
// Transform (dates in the program's dd-mm-yyyy form), unless another
// formatter is installed.
using PictureFormatter = std::function<std::string(const GridValue&, const std::string& picture)>;
void setPictureFormatter(PictureFormatter f);  // empty restores the built-in one
std::string formatValue(const GridValue& v, const std::string& picture);
std::string builtinFormat(const GridValue& v, const std::string& picture);

// Reads what the user typed into a cell back into a value of the old value's
// type. Returns false when the text is not a value of that type (a number
// with a decimal point where the picture has no decimals).
bool parseTyped(const std::string& text, const GridValue& like, const std::string& picture, GridValue& out);

class TSColumn {
 public:
  TSColumn() = default;
  TSColumn(std::string heading, std::function<GridValue()> data, std::string picture = {}, Align align = Align::Left,
           int width = 0);

  // A column over element `element` (1-based) of the array grid's rows.
  static std::shared_ptr<TSColumn> Element(int element, std::string heading, int width = 0, Align align = Align::Left,
                                           std::string picture = {});

  std::string cHeading;                           // CR LF splits it into lines
  std::function<GridValue()> bData;               // read on the positioned row
  std::function<void(const GridValue&)> bAssign;  // write on the positioned row; empty: read-only
  int nArrayCol = 0;                              // > 0: reads and writes that element instead
  std::string cPicture;
  // How a text cell is shown, as UTF-16; empty: the text read in the
  // Windows code page. For texts in another code page (a DOS print file).
  std::function<std::u16string(std::string_view)> bShown;
  Align nAlign = Align::Left;
  int nWidth = 0;  // pixels; 0 lets the grid choose
  bool lEdit = false;

  // Editing, all run on the positioned row. bWhen false: the cell cannot be
  // edited. bPrevEdit is asked first with nil, then with the cell's value;
  // false from either stops the edit. bValid may replace the typed value;
  // false refuses it and keeps the editor open. bPostEdit runs after the
  // value was stored; lChanged tells whether the value differs from before.
  // bRefused runs with the typed text when it is refused (no value of the
  // cell's type, or bValid said no) and tells the user what the cell takes;
  // without it the grid beeps.
  std::function<bool()> bWhen;
  std::function<bool(const GridValue&)> bPrevEdit;
  std::function<bool(GridValue&)> bValid;
  std::function<void(const GridValue&, bool lChanged)> bPostEdit;
  std::function<void(const std::string& typed)> bRefused;
  bool lChanged = false;

  ColorMap colors;  // per-column roles; override the grid's

  void SetColor(int role, ColorSetting value) { colors[role] = std::move(value); }
};

}  // namespace kit
