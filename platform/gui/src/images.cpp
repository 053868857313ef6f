#include "detail/images.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <algorithm>
#include <cctype>
#include <map>

#include "gui/resources.h"
#include "host/paths.h"
#include "gui/text.h"

namespace kit::detail {
namespace {

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// Stock images of the program's resource names. A name maps to an icon of
// the installed freedesktop theme (Adwaita) and the pixel size it is drawn
// at; names no theme has are drawn by the kit itself (see drawn()).
struct Stock {
  const char* icon;
  int size;
};

const std::map<std::string, Stock>& stock() {
  static const std::map<std::string, Stock> t = {
      {"OK1", {"emblem-ok-symbolic", 16}},         {"OK2", {"emblem-ok-symbolic", 16}},
      {"EXIT1", {"application-exit-symbolic", 16}}, {"EXIT2", {"application-exit-symbolic", 16}},
      {"HELP4", {"help-browser-symbolic", 16}},     {"CHAT16", {"user-available-symbolic", 16}},
      {"FORO16", {"system-users-symbolic", 16}},    {"FOLDCLOSE", {"folder-symbolic", 16}},
      {"FOLDOPEN", {"folder-open-symbolic", 16}},   {"FOLDER1", {"folder-symbolic", 16}},
      {"FOLDER2", {"folder-documents-symbolic", 16}}, {"LIBRO1", {"accessories-dictionary-symbolic", 16}},
      {"MN_AUDIT2", {"x-office-calendar-symbolic", 16}}, {"RETROCEDE", {"go-previous-symbolic", 16}},
      {"AVANZA", {"go-next-symbolic", 16}},         {"BOMBI1", {"dialog-information-symbolic", 32}},
      {"BOMBI2", {"dialog-warning-symbolic", 32}},  {"DORNAVEL", {"accessories-calculator", 32}},
  };
  return t;
}

QPixmap themeIcon(const Stock& s) {
  QIcon::setThemeName(QStringLiteral("Adwaita"));
  QIcon icon = QIcon::fromTheme(QString::fromLatin1(s.icon));
  if (icon.isNull()) return {};
  return icon.pixmap(s.size, s.size);
}

QPixmap fromFile(const std::string& path) {
  QString p = hostPath(path);
  if (p.isEmpty() || !QFileInfo::exists(p)) return {};
  return QPixmap(p);
}

}  // namespace

QString hostPath(const std::string& path) {
  if (path.empty()) return {};
  // Host paths (absolute, as Qt's choosers give them) pass as they are.
  if (path[0] == '/') return toQt(path);
  auto resolved = host::resolve(path);
  if (!resolved) return {};
  return QString::fromStdString(resolved->string());
}

QPixmap findImage(const std::string& name, ImageKind kind) {
  const ResourceLibrary& lib = resources();
  std::string file = kind == ImageKind::Bitmap ? lib.bitmapFile(name)
                     : kind == ImageKind::Icon ? lib.iconFile(name)
                                               : lib.cursorFile(name);
  if (file.empty() && kind != ImageKind::Bitmap) file = lib.bitmapFile(name);
  if (!file.empty()) {
    QPixmap p = fromFile(file);
    if (!p.isNull()) return p;
  }
  auto it = stock().find(upper(name));
  if (it != stock().end()) {
    QPixmap p = themeIcon(it->second);
    if (!p.isNull()) return p;
  }
  return fromFile(name);
}

}  // namespace kit::detail
