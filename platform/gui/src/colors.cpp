#include "gui/colors.h"

#include <QColor>
#include <array>

namespace kit {

QColor toQColor(Color c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }

Color fromQColor(const QColor& c) { return nRGB(c.red(), c.green(), c.blue()); }

Color GetSysColor(int index) {
  // The classic "Windows Standard" scheme.
  static constexpr std::array<Color, 31> kTable = {
      nRGB(212, 208, 200),  // 0 scroll bar
      nRGB(58, 110, 165),   // 1 desktop
      nRGB(10, 36, 106),    // 2 active caption
      nRGB(128, 128, 128),  // 3 inactive caption
      nRGB(212, 208, 200),  // 4 menu
      nRGB(255, 255, 255),  // 5 window
      nRGB(0, 0, 0),        // 6 window frame
      nRGB(0, 0, 0),        // 7 menu text
      nRGB(0, 0, 0),        // 8 window text
      nRGB(255, 255, 255),  // 9 caption text
      nRGB(212, 208, 200),  // 10 active border
      nRGB(212, 208, 200),  // 11 inactive border
      nRGB(128, 128, 128),  // 12 application workspace
      nRGB(10, 36, 106),    // 13 highlight
      nRGB(255, 255, 255),  // 14 highlight text
      nRGB(212, 208, 200),  // 15 button face
      nRGB(128, 128, 128),  // 16 button shadow
      nRGB(128, 128, 128),  // 17 grey text
      nRGB(0, 0, 0),        // 18 button text
      nRGB(212, 208, 200),  // 19 inactive caption text
      nRGB(255, 255, 255),  // 20 button highlight
      nRGB(64, 64, 64),     // 21 3-D dark shadow
      nRGB(212, 208, 200),  // 22 3-D light
      nRGB(0, 0, 0),        // 23 tooltip text
      nRGB(255, 255, 225),  // 24 tooltip background
      nRGB(181, 181, 181),  // 25 (unassigned)
      nRGB(0, 0, 128),      // 26 hot-tracked item
      nRGB(166, 202, 240),  // 27 active caption gradient
      nRGB(192, 192, 192),  // 28 inactive caption gradient
      nRGB(10, 36, 106),    // 29 menu highlight
      nRGB(212, 208, 200),  // 30 menu bar
  };
  if (index < 0 || index >= static_cast<int>(kTable.size())) return nRGB(0, 0, 0);
  return kTable[static_cast<size_t>(index)];
}

}  // namespace kit
