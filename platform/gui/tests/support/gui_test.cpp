/*
 * Shared support for GUI tests: the GuiTest fixture, a ModalScript that answers the kit's modal
 * requests from scripted expectations, and helpers that find windows left open, compare folder
 * contents, save widget images, find captions cut by their widgets and drive buttons and menus.
 * SetUp installs the script, fake services, resources, manual timers and a failure hook that turns
 * escaped exceptions into test failures, and records the runtime binding and path scope in force;
 * TearDown checks for windows and unused expectations, undoes each installation and checks both
 * records still hold. ModalScript consumes its expectations front to back, one per request, and
 * keeps every request in seen_.
 */
#include "gui_test.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <fstream>
#include <cmath>

#include "gui/protect.h"
#include "gui/sbutton.h"
#include "gui/text.h"
#include "gui/timer.h"
#include "gui/xbase_bridge.h"
#include "host/paths.h"

namespace kit::test {

// Creates the single QApplication once per process; argc and argv are static because QApplication
// keeps using them for its lifetime.
void ensureApplication() {
  if (QApplication::instance()) return;
  static int argc = 1;
  static char name[] = "gui-test";
  static char* argv[] = {name, nullptr};
  // The offscreen platform lets the tests run without a display unless a platform was chosen in
  // the environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  new QApplication(argc, argv);  // lives for the whole test process
}

// --- ModalScript -------------------------------------------------------------

ModalScript::Expectation& ModalScript::Expectation::withTitle(const char* utf8Part) {
  // Stored as a part: respond checks that the request title contains it.
  title_ = QString::fromUtf8(utf8Part);
  return *this;
}
ModalScript::Expectation& ModalScript::Expectation::withText(const char* utf8Part) {
  text_ = QString::fromUtf8(utf8Part);
  return *this;
}
// Each answer setter also marks the expectation answered; respond reports an expectation that
// matched without one.
void ModalScript::Expectation::press(int button) {
  answer_ = ModalAnswer::pressButton(button);
  answered_ = true;
}
void ModalScript::Expectation::cancel() {
  answer_ = ModalAnswer::cancel();
  answered_ = true;
}
void ModalScript::Expectation::choose(const std::string& programPath) {
  answer_ = ModalAnswer::choose(QString::fromUtf8(programPath.c_str()));
  answered_ = true;
}
void ModalScript::Expectation::drive(std::function<void(QWidget*)> fn) {
  answer_ = ModalAnswer::driveWith(std::move(fn));
  answered_ = true;
}

// Restores the previous responder even when TearDown does not run.
ModalScript::~ModalScript() { uninstall(); }

// The kind and text part are set here; title and answer are added by chaining on the returned
// reference.
ModalScript::Expectation& ModalScript::on(ModalKind kind, const char* utf8TextPart) {
  Expectation e;
  e.kind_ = kind;
  e.text_ = QString::fromUtf8(utf8TextPart);
  expected_.push_back(std::move(e));
  return expected_.back();
}

static QString describe(const ModalRequest& r) {
  return QStringLiteral("%1 titled \"%2\" saying \"%3\"").arg(QString::fromLatin1(kindName(r.kind)), r.title, r.text);
}

// Clears the window pointer in the stored copy so seen_ keeps no pointer to a dialog's widget.
ModalAnswer ModalScript::respond(const ModalRequest& request) {
  ModalRequest copy = request;
  copy.window = nullptr;
  seen_.push_back(copy);
  // With nothing scripted the request fails the test and is answered with cancel.
  if (expected_.empty()) {
    ADD_FAILURE() << "unexpected " << describe(request).toStdString();
    return ModalAnswer::cancel();
  }
  // The expectation is consumed whether or not it matches, so after a mismatch the next request is
  // compared with the following expectation.
  Expectation e = std::move(expected_.front());
  expected_.pop_front();
  // A request matches when the kind, if one was given, is equal and the title and text contain the
  // scripted parts.
  const bool matches =
      (!e.kind_ || *e.kind_ == request.kind) && request.title.contains(e.title_) && request.text.contains(e.text_);
  if (!matches) {
    ADD_FAILURE() << "expected a " << kindName(*e.kind_) << " with title part \"" << e.title_.toStdString()
                  << "\" and text part \"" << e.text_.toStdString() << "\", got " << describe(request).toStdString();
    return ModalAnswer::cancel();
  }
  // A matching but unanswered expectation is reported, and its default answer is returned anyway.
  if (!e.answered_) ADD_FAILURE() << "no answer scripted for " << describe(request).toStdString();
  return e.answer_;
}

void ModalScript::leftOpen(const ModalRequest& request) {
  ADD_FAILURE() << "the script left open the " << describe(request).toStdString();
}

// Clears the list after reporting, so a second verify finds nothing.
void ModalScript::verify() {
  for (const Expectation& e : expected_)
    ADD_FAILURE() << "expected " << (e.kind_ ? kindName(*e.kind_) : "request") << " with text part \""
                  << e.text_.toStdString() << "\" never came";
  expected_.clear();
}

// Installing twice keeps the first saved responder; uninstall puts that one back.
void ModalScript::install() {
  if (installed_) return;
  previous_ = setResponder(this);
  installed_ = true;
}

void ModalScript::uninstall() {
  if (!installed_) return;
  setResponder(previous_);
  installed_ = false;
}

// --- windows -----------------------------------------------------------------

QStringList visibleTopLevels() {
  // Each entry pairs the widget's class name with its window title.
  QStringList out;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    out << QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle());
  }
  return out;
}

void expectNoWindowsLeft() {
  // Pending events run first so windows already closing are no longer visible.
  QApplication::processEvents();
  for (const QString& w : visibleTopLevels()) ADD_FAILURE() << "window left open: " << w.toStdString();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    // A visible dialog is ended with result 0 before being hidden, which also ends its exec loop
    // if it runs one.
    if (auto* d = qobject_cast<QDialog*>(w)) d->done(0);
    w->hide();
  }
}

// Maps each regular file's path relative to root to its whole contents; other entries are skipped.
FolderBytes filesUnder(const std::filesystem::path& root) {
  FolderBytes out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    out[std::filesystem::relative(e.path(), root)] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return out;
}

// Changed or removed files are listed first, then added ones; before {a, b} and after {a, c} with
// a unchanged gives b then c.
std::vector<std::string> changedFiles(const FolderBytes& before, const FolderBytes& after) {
  std::vector<std::string> out;
  for (const auto& [file, bytes] : before)
    if (!after.count(file) || after.at(file) != bytes) out.push_back(file.string());
  for (const auto& [file, bytes] : after)
    if (!before.count(file)) out.push_back(file.string());
  return out;
}

// False for a null widget, an empty grab or a failed save.
bool renderToPng(QWidget* w, const std::string& path) {
  if (!w) return false;
  QPixmap p = w->grab();
  return !p.isNull() && p.save(QString::fromUtf8(path.c_str()), "PNG");
}

namespace {
// Trace: "Guardar && &Salir" becomes "Guardar \x01 &Salir", then "Guardar \x01 Salir", then
// "Guardar & Salir".
QString shownCaption(QString text) {
  // "&&" shows one "&"; a single "&" marks the accelerator and takes no room.
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return text;
}

// The width needed by multi-line text is that of its widest line.
int widestLine(const QFontMetrics& fm, const QString& text) {
  int widest = 0;
  for (const QString& line : text.split(QLatin1Char('\n'))) widest = std::max(widest, fm.horizontalAdvance(line));
  return widest;
}
}  // namespace

QStringList textsThatDoNotFit(const QWidget* window) {
  QStringList cut;
  // Adds a line naming the class, text and both sizes only when the need exceeds the room.
  auto report = [&](const QWidget* w, const QString& text, int need, int have) {
    if (need > have)
      cut << QStringLiteral("%1 \"%2\" needs %3 px, has %4")
                 .arg(QString::fromLatin1(w->metaObject()->className()), text)
                 .arg(need)
                 .arg(have);
  };
  // The window itself is checked along with every descendant.
  QList<const QWidget*> all{window};
  for (const QWidget* w : window->findChildren<const QWidget*>()) all << w;
  for (const QWidget* w : all) {
    const QFontMetrics fm(w->font());
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
      // Rich text, pictures and empty labels are skipped.
      if (label->text().isEmpty() || label->textFormat() == Qt::RichText || !label->pixmap().isNull()) continue;
      // A label hides its accelerator mark only when it has a buddy, so only then is the shown
      // caption measured.
      const QString text = label->buddy() ? shownCaption(label->text()) : label->text();
      const QRect area = label->contentsRect();
      if (label->wordWrap()) {
        // A very tall rectangle lets the wrapped text take all the height it needs, so the height
        // measured is the true one.
        const QRect need = fm.boundingRect(QRect(0, 0, area.width(), 100000), Qt::TextWordWrap, text);
        report(w, text, need.height(), area.height());
        // A single word longer than the line is cut even when wrapped.
        report(w, text, need.width(), area.width());
      } else {
        report(w, text, widestLine(fm, text), area.width());
        // Each line takes one font height; the area gets two extra pixels of allowance.
        report(w, text, fm.height() * static_cast<int>(text.count(QLatin1Char('\n')) + 1), area.height() + 2);
      }
    } else if (const auto* box = qobject_cast<const QCheckBox*>(w)) {
      const QString text = shownCaption(box->text());
      if (text.isEmpty()) continue;
      // The caption starts after the indicator and its spacing, which the widget's style reports.
      const int indicator = w->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
                            w->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
      report(w, text, indicator + fm.horizontalAdvance(text), w->width());
    } else if (const auto* radio = qobject_cast<const QRadioButton*>(w)) {
      const QString text = shownCaption(radio->text());
      if (text.isEmpty()) continue;
      const int indicator = w->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) +
                            w->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
      report(w, text, indicator + fm.horizontalAdvance(text), w->width());
    } else if (const auto* push = qobject_cast<const QPushButton*>(w)) {
      const QString text = shownCaption(push->text());
      if (text.isEmpty()) continue;
      const int margin = 2 * w->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w);
      // An icon adds its width plus four pixels.
      const int icon = push->icon().isNull() ? 0 : push->iconSize().width() + 4;
      report(w, text, icon + margin + widestLine(fm, text), w->width());
    } else if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
      const QString text = shownCaption(group->title());
      if (!text.isEmpty()) report(w, text, fm.horizontalAdvance(text) + 16, w->width());
    } else if (const auto* sbutton = qobject_cast<const kit::TSButton*>(w)) {
      const QString text = shownCaption(kit::toQt(sbutton->GetText()));
      if (text.isEmpty()) continue;
      const QRect area = sbutton->captionArea();
      const QRect need = fm.boundingRect(area, Qt::AlignCenter | Qt::TextWordWrap, text);
      report(w, text, need.width(), area.width());
      report(w, text, need.height(), area.height());
    } else if (const auto* edit = qobject_cast<const QPlainTextEdit*>(w)) {
      // Only read-only editors, used here to show messages, are checked.
      if (!edit->isReadOnly()) continue;
      // A message shown whole needs no scroll bar; a scrolled one has one to reach the rest.
      const bool scrolls = edit->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
      if (scrolls) continue;
      QString text = edit->toPlainText();
      const QTextDocument* doc = edit->document();
      // The document margin counts above and below, plus each block's height rounded up.
      int height = 2 * static_cast<int>(std::ceil(doc->documentMargin()));
      for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next())
        height += static_cast<int>(std::ceil(doc->documentLayout()->blockBoundingRect(b).height()));
      report(w, text, height, edit->viewport()->height());
      const QFontMetrics efm(doc->defaultFont());
      const int margin = 2 * static_cast<int>(std::ceil(doc->documentMargin()));
      if (edit->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOn)
        report(w, text, widestLine(efm, text) + margin, edit->viewport()->width());
    }
  }
  return cut;
}

QAbstractButton* findButton(QWidget* w, const char* utf8Caption) {
  // Captions are compared without accelerator marks on either side.
  const QString want = withoutAccelerators(QString::fromUtf8(utf8Caption));
  for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
    if (withoutAccelerators(b->text()) == want) return b;
  return nullptr;
}

void pressButton(QWidget* w, const char* utf8Caption) {
  QAbstractButton* b = findButton(w, utf8Caption);
  if (!b) {
    ADD_FAILURE() << "no button \"" << utf8Caption << "\"";
    return;
  }
  QTest::mouseClick(b, Qt::LeftButton);
}

QAction* openMenuItem(QMenuBar* bar, const char* utf8Top, const char* utf8Item, QMenu** menuOut) {
  QAction* top = nullptr;
  for (QAction* a : bar->actions())
    if (a->text() == QString::fromUtf8(utf8Top)) top = a;
  if (!top || !top->menu()) {
    ADD_FAILURE() << "no menu \"" << utf8Top << "\"";
    return nullptr;
  }
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
  QMenu* menu = top->menu();
  // Waits up to about one second, in 10 ms steps, for the menu to show.
  for (int i = 0; i < 100 && !menu->isVisible(); ++i) QTest::qWait(10);
  if (!menu->isVisible()) {
    ADD_FAILURE() << "the menu \"" << utf8Top << "\" did not open";
    return nullptr;
  }
  *menuOut = menu;
  // The first item whose text contains the given part is returned.
  for (QAction* a : menu->actions())
    if (a->text().contains(QString::fromUtf8(utf8Item))) return a;
  ADD_FAILURE() << "no item \"" << utf8Item << "\" in \"" << utf8Top << "\"";
  return nullptr;
}

// --- fixture -----------------------------------------------------------------

void GuiTest::SetUp() {
  // Each step here is undone in TearDown.
  ensureApplication();
  modal.install();
  scopedServices_.emplace(services);
  resources.emplace();
  // Recorded so TearDown can check the test left no runtime binding or path scope in force.
  runtimeBefore_ = runtime();
  pathsBefore_ = host::InForce<host::Paths>::current();
  // Timers run only when a test calls TTimer::fireTimers.
  TTimer::setManualMode(true);
  savedHook_ = setFailureHook([](std::exception_ptr e, const char* where) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      ADD_FAILURE() << "exception escaped to " << where << ": " << ex.what();
    } catch (...) {
      ADD_FAILURE() << "exception escaped to " << where;
    }
  });
}

void GuiTest::TearDown() {
  // Windows are closed before verify, so a dialog still waiting cannot consume expectations
  // afterwards.
  expectNoWindowsLeft();
  modal.verify();
  modal.uninstall();
  scopedServices_.reset();
  resources.reset();
  EXPECT_EQ(runtime(), runtimeBefore_) << "the test left a runtime binding in force";
  EXPECT_EQ(host::InForce<host::Paths>::current(), pathsBefore_) << "the test left a path scope in force";
  TTimer::setManualMode(false);
  // Restores the hook that was in force before SetUp.
  setFailureHook(std::move(savedHook_));
}

}  // namespace kit::test

// Qt's font database keeps fontconfig's caches for the life of the process;
// they are not leaks of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\nleak:libfreetype\n"; }
