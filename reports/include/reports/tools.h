// The print centre and the small tools report scripts call by name:
//
//   MAKEFINFPR()          VKInfPr.Ini (POSIC C5, DESCRIPC C60, ACTION C70) and
//                         vkInfPx1.cdx (order "Posicion" on POSIC) when missing
//   CENTROIMPR(cPos)      runs the ACTION of the entry whose POSIC is cPos
//   EMIINFAD()            picks an additional report of the table VKINFAD names
//                         and runs its stored script <NomInf>.RPU
//   INCINFAD()            opens and closes the additional-reports table
//   CABEZAINF(cName)      runs the script CDIRRPO + cName
//   ACTIVAFONT ACTIVAPEN  fonts and pens for the kit's printer object
//   LINEA CAJARECT        a line or a box on it, in centimetres or pixels
//   SEETEXTO(cFile)       a text file in a grid, in a window of the main frame
//   HACEBROWSE([cAlias])  the records of a table, every field, in a modal browse
//   PONEKEYB(oDlg)        the CKEYINF1..4 texts typed into a dialog
//   UPOSTSTRING([oWnd], cText)   keys posted to one of the program's widgets
//   QUITACHR(cText)       the text without CR and ESC, up to its first NUL
//   LIMPIAMEM()           unused memory back to the system, at most every 2 s
//
// The ACTION texts come from a table of the shared installation: they run
// only as one call of a registered function with literal arguments
// (reports/action.h); any other text is refused with a notice.
#pragma once

#include <functional>
#include <string>

namespace xb {
class Runtime;
}

namespace reports {

// CENTROIMPR.
void runPrintCentre(xb::Runtime& rt, const std::string& position);

// LIMPIAMEM: asks the host to give back memory no longer in use, at most
// once every 2 seconds of its clock. The report runtime calls it after each
// report and each body script.
void releaseMemory();
// What gives the memory back (host::releaseUnusedMemory unless set, so
// tests can watch); returns the one it replaces.
std::function<void()> setMemoryReleaser(std::function<void()> releaser);

// QUITACHR: without CR and ESC, ending at the first NUL (which stays).
std::string withoutControlBytes(const std::string& text);

void registerReportTools(xb::Runtime& rt);

}  // namespace reports
