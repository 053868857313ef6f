// Finding images by name for the kit's drawing objects.
#pragma once

#include <QPixmap>
#include <QString>
#include <string>
#include <vector>

namespace kit::detail {

enum class ImageKind { Bitmap, Icon, Cursor };

// Looks a resource name up, without regard to case: the current library's
// BITMAP/ICON/CURSOR lines first, then the stock table of theme icons and
// drawn images, then a file of that name. Null when none has it.
QPixmap findImage(const std::string& name, ImageKind kind);

// Where the images drawn at build time are (a host path).
void setStockImageFolder(const std::string& folder);
const std::string& stockImageFolder();
// Names the theme table maps (upper case), for tests.
std::vector<std::string> stockNames();

// A program path (Windows-style, relative to the program folder, any case)
// as a host path; an absolute host path is kept. Empty when it cannot be
// resolved (no such drive, a forbidden character).
QString hostPath(const std::string& path);

}  // namespace kit::detail
