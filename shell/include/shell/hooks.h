// What the start-up and the program-wide variables call in other modules,
// as C++ calls. The table names, the repair, the main window and the alias
// report start as the functions of the modules the shell sits on; the
// program wires the ones above the shell (the print preview, the print
// files). A hook left empty is skipped with a line on standard error, as a
// step not available yet. Tests put their own in to watch the order.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace xb {
class Runtime;
}

namespace shell {

struct StartupHooks {
  std::function<void(xb::Runtime&)> tableNames;                       // PUBLIBASES
  std::function<void(xb::Runtime&)> repairTables;                     // INIARC
  std::function<void(xb::Runtime&)> mainWindow;                       // INICIA
  std::function<void(xb::Runtime&, const std::string&)> aliasReport;  // CHECKALIAS: the heading line
  std::function<void(bool mdi)> multiPreview;                         // SETMULTIPREVIEW
  std::function<void(xb::Runtime&)> erasePrintFiles;                  // DELIMPRESOS
};

// The runtime's hooks, made with the defaults above on first use.
StartupHooks& startupHooks(xb::Runtime& rt);

// The line on standard error for a step whose routine is not there.
void reportSkippedStep(std::string_view step);

// Runs the hook, or reports the step as skipped when it is empty.
template <class Hook, class... Args>
void callHook(const Hook& hook, std::string_view step, Args&&... args) {
  if (hook)
    hook(std::forward<Args>(args)...);
  else
    reportSkippedStep(step);
}

}  // namespace shell
