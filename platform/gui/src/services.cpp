/*
 * Provides the program's stock services on Qt: message boxes, file and folder choosers, beeps,
 * event pumping, the wait cursor, text and button measurement, Spanish Qt texts, and thin wrappers
 * over the host layer for paths, folders, profile files and opening documents. Message boxes and
 * choosers are built here and then passed to execModal or chooseModal, so a responder can answer
 * or drive them in place of a user. gWaitCursor counts nested CursorWait calls. A KeyWatch filter,
 * created on the first keyPressed call, records key presses anywhere in the application until the
 * next query.
 */
#include "gui/services.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <QAbstractButton>
#include <QStyle>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <filesystem>
#include <utility>

#include "detail/images.h"
#include "gui/responder.h"
#include "gui/text.h"
#include "host/dir.h"
#include "host/paths.h"
#include "host/profile.h"
#include "host/services.h"

namespace kit {
namespace {
// Counts CursorWait calls not yet undone; only the call that moves it from zero sets the override
// cursor.
int gWaitCursor = 0;

void notice(ModalKind kind, const std::string& text, const std::string& title) {
  QMessageBox box(kind == ModalKind::MsgStop ? QMessageBox::Critical : QMessageBox::Information, toQt(title),
                  toQt(text), QMessageBox::Ok);
  // The OK caption carries an ampersand mnemonic, while the request lists the option text without
  // it.
  box.button(QMessageBox::Ok)->setText(QStringLiteral("&Aceptar"));
  ModalRequest req;
  req.kind = kind;
  req.title = box.windowTitle();
  req.text = box.text();
  req.options << QStringLiteral("Aceptar");
  execModal(req, box);
}

// "Tablas|*.dbf|Todos|*.*" as Qt's "Tablas (*.dbf);;Todos (*)". A name that
// already shows its patterns ("PDF (*.pdf)") shows them once: Qt adds the
// ones that filter.
QString qtFilter(const std::string& mask) {
  QStringList parts = toQt(mask).split(QLatin1Char('|'));
  QStringList out;
  static const QRegularExpression shownPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
  // Names and patterns alternate, so pairs are read two at a time and a trailing name with no
  // patterns is dropped. Semicolons become spaces, so "Imagen|*.bmp;*.png" gives "Imagen (*.bmp
  // *.png)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1].trimmed();
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
    QString name = parts[i];
    name.remove(shownPatterns);
    out << QStringLiteral("%1 (%2)").arg(name.trimmed(), patterns);
  }
  // A mask with no bar at all is passed to Qt unchanged as one filter.
  if (parts.size() == 1 && !parts[0].isEmpty()) out << parts[0];
  return out.join(QStringLiteral(";;"));
}
}  // namespace

void MSGBEEP() {
  const QString wave = detail::hostPath("DING.WAV");
  // The wave plays only if its host path resolves, the file exists and playWave succeeds; in every
  // other case a tone sounds instead.
  const bool played = !wave.isEmpty() && QFileInfo::exists(wave) && host::services().playWave("DING.WAV");
  if (!played) host::services().playTone(kDefaultSoundHz, kDefaultSoundMs);
}

void MsgInfo(const std::string& cText, const std::string& cTitle) { notice(ModalKind::MsgInfo, cText, cTitle); }

void MsgStop(const std::string& cText, const std::string& cTitle) { notice(ModalKind::MsgStop, cText, cTitle); }

std::string cGetFile(const std::string& cMask, const std::string& cTitle, const std::string& cInitial, bool lSave) {
  ModalRequest req;
  req.kind = lSave ? ModalKind::FileSave : ModalKind::FileOpen;
  req.title = toQt(cTitle);
  req.text = toQt(cMask);
  req.initial = toQt(cInitial);
  // The kit's own chooser: a desktop's native one would speak the desktop's language.
  QFileDialog dlg(QApplication::activeModalWidget());
  dlg.setOption(QFileDialog::DontUseNativeDialog);  // before anything else, as Qt asks
  dlg.setWindowTitle(req.title);
  dlg.setNameFilter(qtFilter(cMask));
  dlg.setAcceptMode(lSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(lSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // A directory opens the chooser there. Any other path opens its folder with the file name
  // preselected, whether or not that file exists.
  if (!req.initial.isEmpty()) {
    const QFileInfo start(req.initial);
    if (start.isDir()) {
      dlg.setDirectory(req.initial);
    } else {
      dlg.setDirectory(start.absolutePath());
      dlg.selectFile(start.fileName());
    }
  }
  req.window = &dlg;
  auto chosen = chooseModal(req, [&]() -> std::optional<QString> {
    // A cancel or an empty selection becomes nullopt, which the caller receives as an empty
    // string.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return dlg.selectedFiles().first();
  });
  return chosen ? fromQt(*chosen) : std::string();
}

std::string cGetDir(const std::string& cTitle, const std::string& cInitial) {
  ModalRequest req;
  req.kind = ModalKind::Folder;
  req.title = toQt(cTitle);
  req.initial = toQt(cInitial);
  auto chosen = chooseModal(req, [&]() -> std::optional<QString> {
    QString f = QFileDialog::getExistingDirectory(nullptr, req.title, req.initial,
                                                  QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (f.isEmpty()) return std::nullopt;
    return f;
  });
  return chosen ? fromQt(*chosen) : std::string();
}

void SysRefresh() {
  static bool running = false;
  // The flag makes a nested call, reached from an event handled inside processEvents, return at
  // once instead of pumping events again.
  if (running) return;
  running = true;
  QApplication::processEvents();
  running = false;
}

namespace {
// Watches the whole application for key presses; a child of the application
// object, so it goes with it and a later application gets a new one.
class KeyWatch final : public QObject {
 public:
  using QObject::QObject;
  bool pressed = false;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) pressed = true;
    // Returning false lets every key event go on to its target.
    return false;
  }
};
QPointer<KeyWatch> gKeyWatch;  // NOLINT
}  // namespace

bool keyPressed() {
  if (!qApp) return false;
  // The watch is created lazily. The QPointer becomes null when the application deletes it, so a
  // later application gets a fresh watch.
  if (!gKeyWatch) {
    gKeyWatch = new KeyWatch(qApp);
    qApp->installEventFilter(gKeyWatch);
  }
  SysRefresh();
  // Pumping events first lets queued key presses reach the filter. exchange then reports the flag
  // and clears it, so each press is reported only once.
  return std::exchange(gKeyWatch->pressed, false);
}

void CursorWait() {
  if (gWaitCursor++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CursorArrow() {
  // Undoes every pending CursorWait at once: after three CursorWait calls, the cursor is restored
  // three times and the count ends at 0.
  while (gWaitCursor > 0) {
    QApplication::restoreOverrideCursor();
    --gWaitCursor;
  }
}

void SysWait(double nSeconds) {
  // Seconds are truncated to whole milliseconds, so 0.0005 gives 0 ms and the loop never runs.
  // Otherwise events are pumped about every 10 ms until the deadline.
  QDeadlineTimer deadline(static_cast<qint64>(nSeconds * 1000));
  while (!deadline.hasExpired()) {
    SysRefresh();
    QThread::msleep(10);
  }
}

bool useSpanishQtTexts() {
  if (!qApp) return false;
  // Dates and month names too (the choosers' file lists show them), whatever
  // the desktop's own language.
  QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Colombia));
  static QPointer<QTranslator> installed;
  // The translator is loaded once per application. It returns false when the Spanish qtbase
  // translation can't be loaded from Qt's translations folder.
  if (installed) return true;
  auto* t = new QTranslator(qApp);
  if (!t->load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete t;
    return false;
  }
  QCoreApplication::installTranslator(t);
  installed = t;
  return true;
}

int GetTextWidth(const std::string& cText, const TFont& font) {
  // An invalid font is measured as defaultFont instead.
  QFontMetrics fm(font.valid() ? font.font() : defaultFont().font());
  return fm.horizontalAdvance(toQt(cText));
}

int GetTextHeight(const TFont& font) {
  QFontMetrics fm(font.valid() ? font.font() : defaultFont().font());
  return fm.height();
}

int buttonWidthFor(const QAbstractButton* button) {
  // The width is the text without accelerators, plus two frame widths, the style's button margin
  // and 8 pixels. For example, text 50, frame 2 and margin 6 give 50+4+6+8=68.
  const int text = QFontMetrics(button->font()).horizontalAdvance(withoutAccelerators(button->text()));
  QStyle* style = button->style();
  const int frame = 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
  const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
  // A little air each side, as a caption never touches the bevel.
  return text + frame + margin + 8;
}

int titleTextWidth(const QString& title) {
  // Measures the title in the bold MDI sub-window title-bar font.
  QFont font = QApplication::font("QMdiSubWindowTitleBar");
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(title);
}

TBitmap ReadBitmap(const std::string& cFile) { return TBitmap::fromFile(cFile); }
TBitmap LoadBitmap(const std::string& cResName) { return TBitmap::fromResource(cResName); }

bool lIsDir(const std::string& cPath) { return QFileInfo(detail::hostPath(cPath)).isDir(); }

bool lMkDir(const std::string& cPath) {
  QString p = detail::hostPath(cPath);
  // An empty resolved path, or any existing entry, file or folder, gives false without attempting
  // creation.
  if (p.isEmpty() || QFileInfo(p).exists()) return false;
  // Through the file layer, which keeps confined code inside its folder.
  return host::makeFolder(std::filesystem::path(p.toStdString())).isOk();
}

std::string GetProfString(const std::string& cSection, const std::string& cEntry, const std::string& cDefault,
                          const std::string& cIniFile) {
  return host::readProfileString(cIniFile, cSection, cEntry, cDefault);
}

bool WritePProString(const std::string& cSection, const std::string& cEntry, const std::string& cValue,
                     const std::string& cIniFile) {
  return host::writeProfileString(cIniFile, cSection, cEntry, cValue).isOk();
}

int ShellExecute(const std::string& cOperation, const std::string& cFile, const std::string& cParameters,
                 const std::string& cFolder) {
  // The program only ever asks the shell to "open" an address or a document.
  (void)cOperation;
  (void)cParameters;
  (void)cFolder;
  // Returns 33 when the host opens the document and 2 otherwise; the operation, parameters and
  // folder are never used.
  return host::services().openDocument(cFile) ? 33 : 2;
}

}  // namespace kit
