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

// Stock images of the program's resource names: each maps to an icon of the
// installed freedesktop theme (Adwaita) and the pixel size it is drawn at.
// Names no theme has are drawn at build time (tools/kit_images.cpp) and
// found in the stock image folder first.
struct Stock {
  const char* icon;
  int size;
};

const std::map<std::string, Stock>& stock() {
  static const std::map<std::string, Stock> t = {
      // answers and closing
      {"OK", {"emblem-default", 16}},
      {"OK1", {"emblem-default", 16}},
      {"OK2", {"emblem-default", 16}},
      {"SI1", {"emblem-default", 16}},
      {"NO1", {"process-stop", 16}},
      {"EXIT", {"application-exit", 16}},
      {"EXIT1", {"application-exit", 16}},
      {"EXIT2", {"application-exit", 16}},
      {"SALIR2", {"application-exit", 32}},
      // main window bar
      {"CALC2", {"accessories-calculator", 32}},
      {"CALEND2", {"x-office-calendar", 32}},
      {"CALENDAR", {"x-office-calendar", 16}},
      {"CALDIAN1", {"x-office-calendar", 32}},
      {"GENERAL1", {"x-office-address-book", 32}},
      {"EMPRES2", {"user-home", 32}},
      {"AUTO1", {"document-properties", 32}},
      {"PRINT1", {"document-print", 32}},
      {"AUTOMANT2", {"preferences-system", 32}},
      {"BACKUP1", {"document-save", 32}},
      {"HELP2", {"help-browser", 32}},
      {"HELP4", {"help-browser", 16}},
      {"SOPORTE01", {"help-faq", 32}},
      {"CHAT16", {"user-available", 16}},
      {"FORO16", {"system-users", 16}},
      // menu items
      {"MN_INFORM", {"document-print", 16}},
      {"MN_MANEINFO", {"document-properties", 16}},
      {"MN_DEFINFOR", {"accessories-text-editor", 16}},
      {"MN_CONSTANT", {"accessories-calculator", 16}},
      {"MN_ACTUNOMI", {"document-open", 16}},
      {"MN_GENERAL1", {"x-office-address-book", 16}},
      {"MN_EMPRESA", {"user-home", 16}},
      {"MN_AUTO1", {"document-properties", 16}},
      {"MN_TILEVER", {"go-next", 16}},
      {"MN_TILEHOR", {"go-down", 16}},
      {"MN_CASCADA", {"go-jump", 16}},
      {"MN_CLOSEALL", {"window-close", 16}},
      {"MARCA_REGIST", {"help-about", 16}},
      {"MN_AUDIT2", {"x-office-calendar", 16}},
      // windows, forms and grids
      {"NUEVO", {"document-new", 16}},
      {"EDITAR", {"accessories-text-editor", 16}},
      {"BORRAR", {"edit-delete", 16}},
      {"CERRAR", {"window-close", 16}},
      {"NUEVO1", {"document-new", 16}},
      {"NUEVO2", {"document-new", 16}},
      {"BUSCAR", {"edit-find", 16}},
      {"BUSCAR1", {"edit-find", 16}},
      {"BUSCAR2", {"edit-find", 16}},
      {"LUPA", {"edit-find", 16}},
      {"IMPRIMIR", {"document-print", 16}},
      {"IMPR1", {"document-print", 16}},
      {"IMPR2", {"document-print", 16}},
      {"IMPRES1", {"document-print", 16}},
      {"IMPRES2", {"document-print", 16}},
      {"PRINT0", {"document-print", 32}},
      {"PRINTER2", {"document-print", 16}},
      {"SAVEDISK2", {"document-save", 16}},
      {"SELECEMPR0", {"go-jump", 16}},
      {"CALCUL", {"accessories-calculator", 32}},
      {"FORM32", {"document-open", 32}},
      {"FOLDCLOSE", {"folder", 16}},
      {"FOLDOPEN", {"folder-open", 16}},
      {"FOLDER1", {"folder", 16}},
      {"FOLDER2", {"x-office-document", 16}},
      {"LIBRO1", {"accessories-dictionary", 16}},
      // navigation and preview
      {"AVANZA", {"go-next", 16}},
      {"RETROCEDE", {"go-previous", 16}},
      {"NEXT2", {"go-next", 16}},
      {"PREVIOUS2", {"go-previous", 16}},
      {"TOP2", {"go-top", 16}},
      {"BOTTOM2", {"go-bottom", 16}},
      {"ZOOM2", {"zoom-in", 16}},
      {"UNZOOM2", {"zoom-out", 16}},
      {"ONE_PAGE2", {"document-print-preview", 16}},
      {"TWO_PAGES2", {"document-print-preview", 16}},
      {"RPV40", {"document-print-preview", 32}},
  };
  return t;
}

std::string gStockFolder =
#ifdef DRN_KIT_IMAGES_DIR
    DRN_KIT_IMAGES_DIR;
#else
    "";
#endif

QPixmap drawn(const std::string& name) {
  if (gStockFolder.empty()) return {};
  QDir d(QString::fromStdString(gStockFolder));
  const QString want = toQt(name) + QStringLiteral(".png");
  for (const QString& e : d.entryList(QDir::Files))
    if (e.compare(want, Qt::CaseInsensitive) == 0) return QPixmap(d.filePath(e));
  return {};
}

// The theme's PNG files are read directly, nearest size first, so the look
// does not depend on the desktop's icon theme settings.
QPixmap themeIcon(const Stock& s) {
  static const char* const kRoot = "/usr/share/icons/Adwaita";
  static const char* const kContexts[] = {"legacy",  "actions",   "apps",   "categories", "devices",
                                          "emblems", "mimetypes", "places", "status"};
  for (int size : {s.size, 48, 32, 24, 22, 16, 64, 96, 256}) {
    for (const char* context : kContexts) {
      const QString path = QStringLiteral("%1/%2x%2/%3/%4.png")
                               .arg(QLatin1String(kRoot))
                               .arg(size)
                               .arg(QLatin1String(context), QLatin1String(s.icon));
      if (!QFileInfo::exists(path)) continue;
      QPixmap p(path);
      if (p.isNull()) continue;
      return size == s.size ? p : p.scaled(s.size, s.size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
  }
  return {};
}

QPixmap fromFile(const std::string& path) {
  QString p = hostPath(path);
  if (p.isEmpty() || !QFileInfo::exists(p)) return {};
  return QPixmap(p);
}

}  // namespace

void setStockImageFolder(const std::string& folder) { gStockFolder = folder; }  // NOLINT
const std::string& stockImageFolder() { return gStockFolder; }

std::vector<std::string> stockNames() {
  std::vector<std::string> names;
  for (const auto& [k, v] : stock()) names.push_back(k);
  return names;
}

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
  if (QPixmap p = drawn(name); !p.isNull()) return p;
  auto it = stock().find(upper(name));
  if (it != stock().end()) {
    QPixmap p = themeIcon(it->second);
    if (!p.isNull()) return p;
  }
  return fromFile(name);
}

}  // namespace kit::detail

namespace kit {
void setStockImageFolder(const std::string& hostFolder) { detail::setStockImageFolder(hostFolder); }
}  // namespace kit
