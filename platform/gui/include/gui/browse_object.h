// Grids and printers as runtime objects, for code that reaches them with ":".
//
// A grid object answers nAt, nLen (and nLen := n), nCell, aArray, lChanged,
// Refresh(), UpStable(), GoTop(), GoBottom(), GoUp(), GoDown(), SetFocus().
// A printer object answers nHorzRes, nVertRes, nHorzSize, nVertSize,
// nLogPixelX, nLogPixelY, nPage, StartPage(), EndPage(), End(),
// Say(nRow, nCol, cText, [oFont]), CmSay(nRow, nCol, cText),
// Line(t, l, b, r, [oPen]), Box(t, l, b, r, [oPen]),
// Cmtr2Pix(nRow, nCol) -> {row, col}, SetPortrait(), SetLandscape(),
// SetPage(nPaper).
// Fonts and pens made for a device are objects too (TFONT, TPEN) that
// answer End().
// The objects refer to the kit objects without owning them; once a grid is
// gone its object answers nil.
#pragma once

#include "xb/value.h"

class QFont;
class QPen;

namespace kit {

class TSBrowse;
class TPrinter;

xb::Value browseObject(TSBrowse& grid);
TSBrowse* browseOf(const xb::Value& v);  // null when v is no live grid object

// The printer must outlive the object's use (a report's device lives until
// its document is handed on).
xb::Value printerObject(TPrinter& printer);
TPrinter* printerOf(const xb::Value& v);

xb::Value fontObject(const QFont& font);
const QFont* fontOf(const xb::Value& v);  // null when v is no font object
xb::Value penObject(const QPen& pen);
const QPen* penOf(const xb::Value& v);  // null when v is no pen object

}  // namespace kit
