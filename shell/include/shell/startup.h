// Start-up and end of the program.
//
// INICIAL runs once, in this order: global settings, the desktop size
// (oResMon), the program-wide variables (VARPUBLICAS, which reads the
// workstation settings), the conversion table CodChar.dbf into aCodigos, the
// table names (PUBLIBASES), the single-instance test, table creation or
// repair (INIARC) when a main table is missing or the marker CntReisnt.dll
// exists, the folder FORMS, and the main window (INICIA), whose event loop
// runs until the user closes it. PUBLIBASES, INIARC, INICIA, CHECKALIAS and
// SETMULTIPREVIEW are reached through the runtime's hooks (shell/hooks.h).
//
// Every way the program ends passes through FINAL: the normal return of
// INICIAL, a second instance, a missing CodChar.dbf, the server identity in
// the workstation file, and a Quit from anywhere (xb::QuitException).
#pragma once

#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace xb {
class Runtime;
}

namespace shell {

inline constexpr const char* kMainTitle = "Sistema Dornavelle Tributario 2011";
inline constexpr const char* kMarkerFile = "CntReisnt.dll";
inline constexpr const char* kCodCharFile = "CODCHAR.DBF";

// The main tables, by the variables PUBLIBASES fills, in test order: the
// returns of the runtime's forms kept with their declarant (six), then the
// declarants.
std::vector<std::string> mainTableVariables(xb::Runtime& rt);

// The global settings made before any table is opened (SET state, F5).
void applyGlobalSettings(xb::Runtime& rt);

// CHECARESOLUCION: oResMon with nTop, nLeft, nAncho, nAlto of the desktop.
void storeDesktopSize(xb::Runtime& rt);

// Fills aCodigos from CodChar.dbf; false (after the stop message) when the
// file is missing.
bool loadConversionTable(xb::Runtime& rt);

// INICIAL: the start-up order above. cProgram is the first command-line
// argument ("" when none). Returns normally when the program should end.
void startProgram(xb::Runtime& rt, const std::string& cProgram);

// FINAL: lets pending messages through, commits and closes every work area,
// closes the output files and gives up the instance claim. Runs once per
// runtime; later calls do nothing.
void endProgram(xb::Runtime& rt);

// INICIAL inside the end guarantee: FINAL runs after it whichever way it
// ends (a Quit is caught here). Returns the exit code.
int runProgram(xb::Runtime& rt, const std::string& cProgram);

// FINDWND: the first visible top-level window whose title, in upper case,
// contains text in upper case; null when none.
QWidget* findWindow(std::string_view text);

// SHOWAPPLICATION in this instance: restores the main window if minimised
// and brings it to the front.
void bringMainWindowForward();

// CHECKMIMEMORIA: the F5 report. With ctrl, the alias report (CHECKALIAS).
void showMemoryReport(xb::Runtime& rt, bool ctrl);

// INICIAL, CHECARESOLUCION, SHOWAPPLICATION, FINDWND, CHECKMIMEMORIA, FINAL.
void registerStartup(xb::Runtime& rt);

// Every function table of the shell's start-up modules (startup, globals,
// settings, memory files).
void registerShellStartup(xb::Runtime& rt);

}  // namespace shell
