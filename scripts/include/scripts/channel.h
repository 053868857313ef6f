// The output channel of print scripts: where the printer text a script
// writes through the line output goes, and the small functions scripts call
// around it.
//
// A script that prints through a file sets SAL_DSK to a file of the
// temporary print folder (cDirTmpImpr, "TEMP\"), named after the mask
// AI??????.txt, and ANCHO to its width; VKCONFIR asks and opens the channel
// (the outcome in the script's own Conforme and Salir); the text follows
// (MARIZQ, VKPONFEC, VKTITULO, the lines); _FIN ends it with a form feed and
// closes it; PRINTLEAME renders it into the preview.
//
// Direct printing (IMPRE .T., DISCO .F.) keeps the printer output of the run
// and sends it raw to the printer port when the outermost script run ends.
//
// Print files belong to the workstation that made them: each one VKCONFIR
// opens is noted in the workstation's list in the temporary folder, and
// DELIMPRESOS (at start-up) erases only the files of that list, and never
// one that is open (a preview keeps its document's file open). Other
// workstations' files in the shared folder stay.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xb {
class Runtime;
}

namespace scripts {

// AMPLIA: trimmed, one blank after each character ("AB" -> "A B ").
std::string amplia(std::string_view text);

// PARTELINEA: {first part that fits nMax, rest}, split at a blank.
std::pair<std::string, std::string> parteLinea(std::string_view text, double nMax);

// The file of the workstation's own print files, in the temporary folder.
std::string ownListPath(xb::Runtime& rt);
// DELIMPRESOS; returns the names erased.
std::vector<std::string> deleteOwnPrintFiles(xb::Runtime& rt);

// Sends bytes raw to the printer port; tells the user when the port did not
// take them. False then.
bool sendToPrinterPort(std::string_view bytes);

// Called by the runner around each run of a script; the outermost end sends
// pending direct printer output to the port.
void runStarted(xb::Runtime& rt, std::string_view script);
void runEnded(xb::Runtime& rt);
// The script of the outermost run going on, "" when none: a print it makes
// is named after it when nothing names the print better.
const std::string& outermostScript(xb::Runtime& rt);

// VKCONFIR VKDECIS VKPONFEC VKTITULO DELIMPRESOS AMPLIA PARTELINEA.
void registerChannel(xb::Runtime& rt);

}  // namespace scripts
