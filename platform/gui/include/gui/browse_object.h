// Grids and printers as runtime objects, for code that reaches them with ":".
//
// A grid object answers nAt, nLen (and nLen := n), nCell, aArray, lChanged,
// Refresh(), UpStable(), GoTop(), GoBottom(), GoUp(), GoDown(), SetFocus().
// A printer object answers nHorzRes, nVertRes, nHorzSize, nVertSize,
// nLogPixelX, nLogPixelY, nPage, StartPage(), EndPage(), End(),
// Say(nRow, nCol, cText), CmSay(nRow, nCol, cText), Line(t, l, b, r),
// Box(t, l, b, r), Cmtr2Pix(nRow, nCol) -> {row, col}, SetPortrait(),
// SetLandscape(), SetPage(nPaper).
// The objects refer to the kit objects without owning them; once a grid is
// gone its object answers nil.
#pragma once

#include "xb/value.h"

namespace kit {

class TSBrowse;
class TPrinter;

xb::Value browseObject(TSBrowse& grid);
TSBrowse* browseOf(const xb::Value& v);  // null when v is no live grid object

// The printer must outlive the object's use (a report's device lives until
// its document is handed on).
xb::Value printerObject(TPrinter& printer);
TPrinter* printerOf(const xb::Value& v);

}  // namespace kit
