#include "gui/platform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "gui/text.h"

namespace kit {
namespace {

// Wave files go to the desktop's player, detached, so the call returns at once.
class RealPlatform : public Platform {
 public:
  bool playWave(const std::string& path) override {
    QString file = toQt(path);
    if (!QFileInfo::exists(file)) return false;
    for (const char* player : {"paplay", "aplay"}) {
      if (QProcess::startDetached(QString::fromLatin1(player), {file})) return true;
    }
    return false;
  }
  void defaultSound() override { QApplication::beep(); }
  bool shellExecute(const std::string& operation, const std::string& file,
                    const std::string& parameters, const std::string& folder) override {
    (void)operation;
    QString target = toQt(file);
    if (target.contains(QLatin1String("://")) || target.startsWith(QLatin1String("mailto:")))
      return QDesktopServices::openUrl(QUrl(target));
    QFileInfo info(target);
    if (info.isFile() && info.isExecutable())
      return QProcess::startDetached(target, QProcess::splitCommand(toQt(parameters)),
                                     toQt(folder));
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
  }
};

Platform*& installed() {
  static Platform* p = nullptr;
  return p;
}

}  // namespace

Platform& platform() {
  static RealPlatform real;
  return installed() ? *installed() : real;
}

Platform* setPlatform(Platform* p) {
  Platform* old = installed();
  installed() = p;
  return old;
}

}  // namespace kit
