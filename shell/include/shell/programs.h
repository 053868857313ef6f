#pragma once
// Outside programs the workstation starts (calculator, text editor, help
// viewer) and the internet check's target. They are settings: the section
// [programas] of the workstation's own file (vkDrn.INI on drive C:) names
// each command line, and [impresora] puerto the printer port of raw
// printing ("|lp -d Epson -o raw", a command that takes the text, or
// "/dev/usb/lp0", a device file; "lp -o raw" when none is named and the
// spooler is installed). The program folder's vkDrn.INI lies in the shared
// installation, so it never names what a workstation starts. [internet] of
// the workstation file (whichever copy is the workstation file) gives the host
// and port the check connects to. A program the file does not name falls
// back to the first of a few usual desktop programs installed in the tool
// folders; none is ever looked up in the shared program folder.
#include <string>
#include <string_view>
#include <vector>

#include "host/services.h"

namespace shell {

// The command line split at blanks; a part in double quotes may hold blanks.
std::vector<std::string> splitCommandLine(std::string_view text);

// The configuration read from the workstation's files, over base.
host::ServicesConfig outsideProgramsConfig(host::ServicesConfig base);

// Reads the workstation file and installs the result in host::services().
void configureOutsidePrograms();

// Tells the user that the outside program of the option caption (Windows-1252)
// did not start; when none is configured for program, says where to name
// one ([programas] program= of the workstation's own C:\vkDrn.INI, and the
// folder that stands for drive C:) with an example.
void programNotStarted(const std::string& caption, const std::string& program);

}  // namespace shell
