// The user's words for the engine's and the runtime's failures, in runtime
// bytes: the error dialog and every notice about a table say them alike.
#pragma once

#include <string>

#include "dbf/status.h"
#include "xb/error.h"

namespace base {

// An error's description as the user reads it: the runtime's and the
// engine's standard texts in Spanish ("Corruption detected (page 0x400)"
// becomes "Archivo dañado (página 0x400)"); a text the program wrote itself
// as it is.
std::string shownDescription(const xb::Error& err);

// What is wrong with a file the engine could not use, said of the file in
// the user's words: "no se encuentra", "está dañado (página 0x400)",
// "está cortado: termina antes de su último registro", "no tiene el orden
// Documento"; "" for an ok status.
std::string fileProblem(const dbf::Status& st);

}  // namespace base
