// Printer settings: the printer, the font and weight of printed text, the
// per-form corrections of the top and left margins (millimetres) and the
// thousands separators, kept in the lParm* variables and DrnParam.mem.
//
// The screen edits a copy (PrinterChoice); only "&Grabar" writes it back.
// The printer list holds the printers installed on this workstation with
// their whole names, then COM1 .. COM6.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace xb {
class Runtime;
}

namespace shell {

inline constexpr const char* kPrinterFonts[] = {"COURIER NEW", "LUCIDA CONSOLE"};

struct PrinterChoice {
  std::string printer;
  std::string font = "COURIER NEW";
  bool bold = false;
  std::array<double, 9> top{};   // lParmMsp01..09
  std::array<double, 9> left{};  // lParmMiz01..09
  bool separators = false;
};

// The installed printers followed by COM1 .. COM6.
std::vector<std::string> printerList(const std::vector<std::string>& installed);

// The working copy of the current parameters.
PrinterChoice currentChoice(xb::Runtime& rt);
// The 23 parameters back to their defaults (no printer, print mode 1,
// normal weight, COURIER NEW, margins 0.00, no separators).
void resetPrinterParameters(xb::Runtime& rt);
// "&Grabar": the choice into the parameters (print mode 1 always), then
// the picture of amounts and the derived margins again.
void applyChoice(xb::Runtime& rt, const PrinterChoice& choice);

// PARAMETRIZA: the screen; DrnParam.mem is written when it closes, whichever
// way it closes.
void printerSettings(xb::Runtime& rt);

// PARAMETRIZA.
void registerPrinterSettings(xb::Runtime& rt);

}  // namespace shell
