#include "shell/programs.h"

#include <filesystem>

#include "gui/services.h"
#include "host/codepage.h"
#include "host/paths.h"
#include "host/profile.h"
#include "shell/settings.h"
#include "base/notice.h"

namespace shell {
namespace {

struct Fallback {
  const char* name;
  std::vector<const char*> candidates;
};

// Usual Debian desktop programs, tried in order when the file names none.
const std::vector<Fallback>& fallbacks() {
  static const std::vector<Fallback> table = {
      {"calculadora", {"gnome-calculator", "kcalc", "galculator", "mate-calc", "xcalc"}},
      {"editor", {"gnome-text-editor", "gedit", "mousepad", "kate", "xed", "pluma"}},
      {"ayuda", {"xdg-open"}},
  };
  return table;
}

std::string installedTool(const host::ServicesConfig& config, const char* name) {
  for (const auto& folder : config.toolFolders) {
    std::error_code ec;
    const auto path = folder / name;
    if (std::filesystem::is_regular_file(path, ec)) return path.string();
  }
  return {};
}

}  // namespace

std::vector<std::string> splitCommandLine(std::string_view text) {
  std::vector<std::string> parts;
  std::string current;
  bool quoted = false, any = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) parts.push_back(current);
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (any) parts.push_back(current);
  return parts;
}

host::ServicesConfig outsideProgramsConfig(host::ServicesConfig config) {
  // What starts a program comes from the workstation's own file only: the
  // program folder's lies in the shared installation, where others write.
  const std::string own = kDriveCWorkstationFile;
  for (const auto& [name, candidates] : fallbacks()) {
    auto command = splitCommandLine(host::readProfileString(own, "programas", name));
    if (command.empty()) {
      for (const char* candidate : candidates) {
        const std::string tool = installedTool(config, candidate);
        if (!tool.empty()) {
          command = {tool};
          break;
        }
      }
    }
    if (command.empty())
      config.programs.erase(name);
    else
      config.programs[name] = command;
  }
  // The printer port for raw printing: "|" and a command line that takes
  // the text on its standard input, or the path of a device file. Without
  // one, the desktop's spooler takes it raw when it is installed.
  const std::string port = host::readProfileString(own, "impresora", "puerto");
  config.printerCommand.clear();
  config.printerDevice.clear();
  if (!port.empty() && port.front() == '|')
    config.printerCommand = splitCommandLine(port.substr(1));
  else if (!port.empty())
    config.printerDevice = host::toUtf8(port);
  else if (!installedTool(config, "lp").empty())
    config.printerCommand = {"lp", "-o", "raw"};
  const std::string workstation = workstationFilePath();
  config.internetHost = host::readProfileString(workstation, "internet", "host", config.internetHost);
  config.internetPort = host::readProfileInt(workstation, "internet", "port", config.internetPort);
  return config;
}

void configureOutsidePrograms() {
  host::Services& services = host::services();
  services.setConfig(outsideProgramsConfig(services.config()));
}

void programNotStarted(const std::string& caption, const std::string& program) {
  std::string text = host::cp1252("No se pudo iniciar: ") + caption;
  bool configured = false;
  for (const auto& [key, command] : host::services().config().programs)
    configured = configured || (host::equalNoCase1252(key, program) && !command.empty());
  if (!configured) {
    std::string example = "gnome-calculator";
    for (const Fallback& f : fallbacks())
      if (host::equalNoCase1252(f.name, program) && !f.candidates.empty()) example = f.candidates.front();
    // Only the workstation's own file on drive C: names outside programs;
    // the program folder's copy is never read for them.
    text += host::cp1252(
                ".\r\n\r\nNo hay un programa configurado para esta opción. Indique su línea de comando en el "
                "archivo ") +
            kDriveCWorkstationFile + host::cp1252(" de esta estación, sección [programas], clave ") + program + "=" +
            host::cp1252(" (por ejemplo: ") + program + "=" + example + ").";
    if (auto driveC = host::resolve("C:\\"))
      text += host::cp1252("\r\nLa unidad C: de esta estación es la carpeta ") +
              host::fileNameToRuntime(driveC->string()) + ".";
    else
      text += host::cp1252("\r\nLa carpeta que hace de unidad C: de esta estación la indica DRN_DRIVE_C.");
  }
  kit::MsgStop(text, base::noticeTitle());
}

}  // namespace shell
