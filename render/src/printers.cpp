/*
 * Resolves the printer a stored name should use, falling back to the system default printer when
 * the stored one is not installed, and lists the print targets with the PDF choice appended.
 */
#include "render/printers.h"

#include "gui/printers.h"

namespace render {

std::string printerFor(std::string_view stored) {
  if (auto installed = kit::installedPrinterFor(stored)) return *installed;
  const std::string fallback = kit::defaultPrinterName();
  if (fallback.empty()) return {};
  return kit::installedPrinterFor(fallback).value_or(std::string());
}

std::vector<std::string> printTargets() {
  std::vector<std::string> targets = kit::installedPrinters();
  targets.push_back(kPdfChoice);
  return targets;
}

}  // namespace render
