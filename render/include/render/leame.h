// The renderer's entries for scripts: PRINTLEAME and PRT_CLOSE render a
// text print file into the print preview through the kit's report object;
// LEAME shows such a file in the text viewer. Also the public steps of the
// renderer (DECODE, HACECONTROL, UNEACONT, HAYLINEAS, PRT_EJECT and those of
// programRenderer below) and the two
// small window helpers the viewer uses (CHECKWININF, FRESIZE).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "render/codes.h"
#include "render/textpage.h"

class QFont;
class QWidget;

namespace kit {
class TPrinter;
class TReport;
}  // namespace kit

namespace xb {
class Runtime;
}

namespace render {

// The conversion table of the program (aCodigos).
CodeTable programCodes(xb::Runtime& rt);

// The program's renderer, whose state the public steps act on: made anew
// by each rendering (PRT_CLOSE), so after one it holds that document's
// state and pages; before the first, a renderer on a default printer's
// page. The steps for scripts:
//   PONEWIND(aElements, nOffsetAfter, nFileSize)  draws a joined line
//   PONELAFONT(cToken)  makes the token's font the current one; returns a
//     record of its measures (nHeight, nWidth, lBold, lItalic, lUnderline,
//     cFaceName)
//   PINTA1(cRun, nColumn)  a run with box characters at the current row
//   PINTALINEA(cChar | nByte, nRow, nColumn)  one box character's strokes
//   LINEAINF(nRow1, nCol1, nRow2, nCol2)  a line, in centimetres
//   PONEBMP()  the bitmap of oInfBmp on the current page
// Each rendering also sets nVerResol and nHorResol, the page's height and
// width in pixels.
Renderer& programRenderer(xb::Runtime& rt);

// What the renderer reads of a printer device: its page before the
// orientation is chosen.
Device deviceOf(const kit::TPrinter& printer);

// The font a text of a page is said in on the device: its face stretched to
// its width, as tall as its height, or no taller (accents above, descenders
// below) than its line when the line is set closer than that.
QFont textFont(const kit::TPrinter& device, const TextOp& text);

// Plays one page of operations on the report's device: texts in their face
// and size, lines with a solid pen of width 3, bitmaps.
void playPage(const Page& page, kit::TReport& report);

// PRT_CLOSE(nWidth, lPrint, cFile, cDocName): the whole set-up and
// rendering; the pages go to the preview. Texts take the face the printer
// settings name (lParmFuent). The current work area and record are the same
// afterwards.
void printClose(xb::Runtime& rt, int width, bool print, const std::string& file, const std::string& docName);

// What a print of file is called in the preview and its PDF: the name the
// printing screen gives (a form and its declarant), else the title the
// report prints (cTitulo), else the script that prints it, else the file.
std::string printedName(xb::Runtime& rt, const std::string& file);

// PRINTLEAME([cFile]): PRT_CLOSE with the program's report width (ANCHO;
// 400 when it is 0 or less) and printedName as document name; then the
// bitmap stamp is turned off.
void printLeame(xb::Runtime& rt, const std::string& file = "A.TXT");

// LEAME([cFile]): the text viewer, an MDI child of the main window; a
// window of its own that belongs to the modal screen (a form) when a script
// of that screen opens it, so it can be used and closed while the screen
// is open. Its prints take the name a print would have had when it opened.
QWidget* openTextViewer(xb::Runtime& rt, const std::string& file = "a.txt");

// A line of a print file as the viewer shows it: a line with box
// characters in code page 850 (the boxes as boxes), any other through the
// display rule (OEMTOANSI) in the Windows code page.
std::u16string viewerText(std::string_view line);

void registerRenderFunctions(xb::Runtime& rt);

}  // namespace render
