#include "render/printers.h"

#include <algorithm>

#include "host/blanks.h"
#include "host/services.h"

namespace render {

std::string installedPrinterFor(std::string_view stored, const std::vector<std::string>& installed,
                                std::string_view defaultPrinter) {
  const std::string name = host::trimmed(stored);
  auto isInstalled = [&](std::string_view n) {
    return std::find(installed.begin(), installed.end(), n) != installed.end();
  };
  if (!name.empty()) {
    if (isInstalled(name)) return name;
    for (const std::string& p : installed)
      if (p.starts_with(name)) return p;
  }
  const std::string fallback = host::trimmed(defaultPrinter);
  return !fallback.empty() && isInstalled(fallback) ? fallback : std::string();
}

std::string installedPrinterFor(std::string_view stored) {
  host::Services& s = host::services();
  return installedPrinterFor(stored, s.printers(), s.defaultPrinter());
}

std::vector<std::string> printTargets() {
  std::vector<std::string> targets = host::services().printers();
  targets.push_back(kPdfChoice);
  return targets;
}

}  // namespace render
