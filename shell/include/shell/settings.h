// Workstation settings: vkDrn.INI gives the workstation identity, the left
// margin for print scripts and the first-run printer notice flag.
//
//   [main]       Drn      identity, 12 characters "0" + 8 + 3 (" " when absent)
//   [impresora]  nMrgIz   left margin as text (" " when absent, read as 0)
//   [impresora]  lPriVez  ".T." / ".F." (".T." when absent): show the notice
//
// The file on drive C: wins over the one in the program folder; the one
// chosen is the workstation file for the whole run.
#pragma once

#include <string>
#include <string_view>

namespace xb {
class Runtime;
}

namespace shell {

inline constexpr const char* kDriveCWorkstationFile = "C:\\vkDrn.INI";
inline constexpr const char* kLocalWorkstationFile = ".\\vkDrn.INI";
inline constexpr const char* kServerIdentity = "0SERVIDOR000";

struct WorkstationSettings {
  std::string identity = " ";
  std::string marginText = " ";
  bool firstRunNotice = true;
};

// The drive C: file when it exists, else the program folder's.
std::string workstationFilePath();
bool driveCWorkstationFileExists();

WorkstationSettings readWorkstationFile(std::string_view windowsPath);

// True exactly when the stored text, upper-cased, is ".T.".
bool iniLogical(std::string_view text);

// The identity, trimmed and upper-cased, begins with the server's own.
bool isServerIdentity(std::string_view identity);

// A 12-character argument beginning with "0" replaces the identity.
std::string applyCommandLineIdentity(std::string identity, std::string_view argument);

// SETTERMINAL: reads the workstation file into nMrgI and lPriVez (both
// program-wide) and returns the identity. A server identity in the drive C:
// file shows "Error en las Identificaciones de Red" and ends the program
// (throws xb::QuitException).
std::string readWorkstationSettings(xb::Runtime& rt);

// CHECHAPRIMVEZ: when lPriVez is true, shows the printer guide with its
// checkbox "No volver a mostrar este cuadro" and writes [IMPRESORA] lPriVez
// (".F." when ticked, ".T." otherwise) into the workstation file.
void showFirstRunNotice(xb::Runtime& rt);

// SETTERMINAL and CHECHAPRIMVEZ.
void registerSettings(xb::Runtime& rt);

}  // namespace shell
