/*
 * Converts between Cp1252 byte strings and QString through the host code-page helpers, and strips
 * '&' accelerator marks from captions for display.
 */
#include "gui/text.h"

#include "host/codepage.h"

namespace kit {

QString toQt(std::string_view cp1252) {
  return QString::fromStdU16String(host::toUtf16(cp1252, host::CodePage::Cp1252));
}

std::string fromQt(const QString& text) { return host::fromUtf16(text.toStdU16String(), host::CodePage::Cp1252); }

std::string oemToAnsi(std::string_view text) {
  // Only text holding a byte from 0x81 to 0xA8 goes through the host OEM conversion; any other
  // text comes back unchanged.
  for (unsigned char b : text)
    if (b >= 0x81 && b <= 0xA8) return host::oemToAnsi(text);
  return std::string(text);
}

QString withoutAccelerators(const QString& caption) {
  QString out;
  out.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == QLatin1Char('&')) {
      // A doubled "&&" yields one literal '&', and a lone '&' (a trailing one too) is dropped, so
      // "Save && &Exit" becomes "Save & Exit".
      if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) out += caption[++i];
      continue;
    }
    out += caption[i];
  }
  return out;
}

}  // namespace kit
