// The printers installed on this workstation, as Qt sees them, and the one
// a stored printer name stands for.
//
// Stored names come from the printer parameter file, written on whichever
// workstation saved it last and possibly cut short by older versions, so a
// stored name is matched leniently: trimmed, then exactly, else as the
// beginning of an installed printer's name (the first in the list).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// Installed printers' names (Windows-1252), in the order Qt gives them.
std::vector<std::string> installedPrinters();
// The default printer's name, "" when none.
std::string defaultPrinterName();

// Tests put a list of their own in place of Qt's (an empty function puts
// Qt's back).
void setPrinterListForTest(std::function<std::vector<std::string>()> list, std::string defaultName = {});

// The installed printer a stored name stands for, or nothing.
std::optional<std::string> matchPrinter(std::string_view stored, const std::vector<std::string>& installed);
std::optional<std::string> installedPrinterFor(std::string_view stored);

}  // namespace kit
