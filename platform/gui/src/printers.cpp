#include "gui/printers.h"

#include <QPrinterInfo>

#include "gui/text.h"
#include "host/blanks.h"

namespace kit {
namespace {

struct TestList {
  std::function<std::vector<std::string>()> list;
  std::string defaultName;
};

TestList& testList() {
  static TestList t;
  return t;
}

}  // namespace

std::vector<std::string> installedPrinters() {
  if (testList().list) return testList().list();
  std::vector<std::string> out;
  for (const QString& name : QPrinterInfo::availablePrinterNames()) out.push_back(fromQt(name));
  return out;
}

std::string defaultPrinterName() {
  if (testList().list) return testList().defaultName;
  return fromQt(QPrinterInfo::defaultPrinterName());
}

void setPrinterListForTest(std::function<std::vector<std::string>()> list, std::string defaultName) {
  testList() = {std::move(list), std::move(defaultName)};
}

std::optional<std::string> matchPrinter(std::string_view stored, const std::vector<std::string>& installed) {
  const std::string name = host::trimmed(stored);
  if (name.empty()) return std::nullopt;
  for (const std::string& p : installed)
    if (p == name) return p;
  for (const std::string& p : installed)
    if (p.starts_with(name)) return p;
  return std::nullopt;
}

std::optional<std::string> installedPrinterFor(std::string_view stored) {
  return matchPrinter(stored, installedPrinters());
}

}  // namespace kit
