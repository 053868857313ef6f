// Which printer a print goes to. The printer parameter file keeps the name
// chosen once (or the default printer of the first start, possibly none),
// and printers come and go, so the name is checked against the printers
// installed on this workstation each time a document is printed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace render {

// The caption of the print dialog's choice that saves the pages as a PDF
// file instead of printing them.
inline constexpr const char* kPdfChoice = "Archivo PDF";

// The installed printer a stored name stands for (kit::installedPrinterFor);
// else the default printer when it is installed; "" when there is none (the
// pages then go to a PDF file).
std::string printerFor(std::string_view stored);

// What the print dialog offers: the installed printers, then kPdfChoice.
std::vector<std::string> printTargets();

}  // namespace render
