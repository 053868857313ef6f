// Program-wide variables: created once at start-up with their defaults, read
// and assigned by name by every routine and print script. Also the printer
// parameters (every variable named lParm*) and their file DrnParam.mem, and
// the print margins derived from them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xb/value.h"

namespace xb {
class Runtime;
}
namespace forms {
struct FormConstants;
}

namespace shell {

// The printer parameter file, in the program folder.
inline constexpr const char* kParamFile = "DrnParam.mem";

// The printer parameters, in their order of creation: 23 with the program's
// nine forms, two margins for each form of the runtime's registry.
std::vector<std::string> printerParameterNames(xb::Runtime& rt);
// Every program-wide variable VARPUBLICAS creates, in order of creation.
std::vector<std::string> programWideNames(xb::Runtime& rt);

// The printer margin variables of a form, by its margin slot NN: the top and
// left corrections lParmMspNN and lParmMizNN, and the margins derived from
// them, nMrgSNN and nMrgINN.
struct MarginVariables {
  std::string top, left, derivedTop, derivedLeft;
};
MarginVariables marginVariables(const forms::FormConstants& form);

// VARPUBLICAS: creates every program-wide variable with its default, reads
// the workstation settings (which may end the program with xb::QuitException),
// restores or first writes DrnParam.mem, derives the margins and erases old
// temporary print files.
void createProgramWideVariables(xb::Runtime& rt);

// The workstation folder for an identity: "0NNNNNNNNEEE" gives
// "NNNNNNNN.EEE\"; any identity not exactly 12 characters long gives "".
std::string userFolderFromIdentity(std::string_view identity);

// cPictDian and the margins nMrgSNN / nMrgINN of every form from the current
// parameters: top (correction + 10) / 10, left (correction + 4) / 10, in
// centimetres.
void deriveMargins(xb::Runtime& rt);

// Writes every lParm* variable to DrnParam.mem.
void saveParameters(xb::Runtime& rt);
// Reads DrnParam.mem into the lParm* variables only: the file lies in the
// shared folder, so it must not be able to set any other variable.
void restoreParameters(xb::Runtime& rt);

// Calls a registered function; nothing (and a line on standard error naming
// the step) when the name is not registered yet.
std::optional<xb::Value> callIfRegistered(xb::Runtime& rt, std::string_view name, std::vector<xb::Value> args = {});

// A named-value record (TPUBLIC():New() filled by :Add).
xb::Value newRecord(const std::vector<std::pair<std::string, xb::Value>>& members);

// VARPUBLICAS, __MVSAVE and __MVRESTORE.
void registerGlobals(xb::Runtime& rt);

}  // namespace shell
