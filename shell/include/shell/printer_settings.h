// Printer settings: the printer, the font and weight of printed text, the
// per-form corrections of the top and left margins (millimetres) and the
// thousands separators, kept in the lParm* variables and DrnParam.mem.
//
// The screen edits a copy (PrinterChoice); only "&Grabar" writes it back.
// The printer list holds the printers installed on this workstation with
// their whole names, then COM1 .. COM6.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "forms/registry.h"

class QRect;
class QWidget;

namespace kit {
class TRichEdit;
}
namespace xb {
class Runtime;
}

namespace shell {

inline constexpr const char* kPrinterFonts[] = {"COURIER NEW", "LUCIDA CONSOLE"};

struct PrinterChoice {
  std::string printer;
  std::string font = "COURIER NEW";
  bool bold = false;
  // The forms of the runtime's registry, each with its corrections
  // top[i] (lParmMspNN) and left[i] (lParmMizNN), in registry order.
  std::vector<forms::FormConstants> forms;
  std::vector<double> top;
  std::vector<double> left;
  bool separators = false;
};

// The installed printers followed by COM1 .. COM6.
std::vector<std::string> printerList(const std::vector<std::string>& installed);

// The working copy of the current parameters.
PrinterChoice currentChoice(xb::Runtime& rt);
// The parameters back to their defaults (no printer, print mode 1, normal
// weight, COURIER NEW, margins 0.00, no separators).
void resetPrinterParameters(xb::Runtime& rt);
// "&Grabar": the choice into the parameters (print mode 1 always), then
// the picture of amounts and the derived margins again.
void applyChoice(xb::Runtime& rt, const PrinterChoice& choice);

// The margin corrections as the forms' print scripts apply them: a top
// correction adds the nearest whole number of blank lines of 1/6 inch
// (4.248 mm) above the form, a left one the nearest whole number of
// columns of the condensed letter (1.576 mm) before it; a negative one
// moves nothing.
int topLines(double mm);
int leftColumns(double mm);

// Corrections that would put part of a form outside the printable page
// (the Letter page less a quarter inch each side, as the renderer lays
// pages out) are refused. Each form's printed page has room for so many
// lines below it and so many columns to its right (its registry row's
// printRoom).
forms::PageRoom formRoom(int form);  // form 1..9 of the program's

// The largest top and left corrections of a page with that room, in
// millimetres with two decimals, that keep the page whole.
struct CorrectionLimits {
  double top;
  double left;
};
CorrectionLimits largestCorrections(forms::PageRoom room);
CorrectionLimits largestCorrections(int form);

// The first correction of a choice that does not fit, in form order, top
// before left; nothing when they all fit.
struct RefusedCorrection {
  int form;  // the form's number
  bool top;
  double value;
  double largest;
};
std::optional<RefusedCorrection> refusedCorrection(const PrinterChoice& choice);
// What the dialog says when it refuses one.
std::string refusalNotice(const RefusedCorrection& refused);

// PARAMETRIZA: the screen; DrnParam.mem is written when it closes, whichever
// way it closes. "&Grabar" refuses a correction that does not fit with a
// notice naming the largest one that does, and the screen stays open.
void printerSettings(xb::Runtime& rt);

// The printer-adjustment guide (JPG\impresora01.rtf) in a read-only viewer
// at area of parent, its lines wrapped to the viewer's width, shown from its
// first line; empty when the file is missing.
kit::TRichEdit* guideViewer(QWidget* parent, const QRect& area);

// PARAMETRIZA.
void registerPrinterSettings(xb::Runtime& rt);

}  // namespace shell
