// Test seams for GUI tests: every test that opens a window derives its
// fixture from kit::test::GuiTest.
//
//   class MyScreenTest : public kit::test::GuiTest {};
//   TEST_F(MyScreenTest, AsksBeforeClosing) {
//     modal.on(kit::ModalKind::Alert, "Desea terminar").press(1);
//     modal.on(kit::ModalKind::Dialog).withTitle("Configuración").drive([](QWidget* w) {
//       QTest::keyClicks(w->focusWidget(), "123");
//       kit::test::pressButton(w, "&Aceptar");
//     });
//     ... run the screen ...
//   }
//
// The fixture answers modal requests from the script, in order, and fails
// the test on a request the script did not expect (answering it with Cancel)
// and on expectations left unused. Sounds and shell requests are recorded in
// `services` (the host layer's fake) instead of played or opened; timers run only when the test
// calls kit::TTimer::fireTimers(). Each test has a resource store of its own
// (`resources`: no library chosen, scripts read from the program folder
// unless the test names another). TearDown fails the test when a top-level
// window is still visible, then closes it.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <filesystem>
#include <map>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/resources.h"
#include "gui/protect.h"
#include "gui/responder.h"
#include "host/fake_services.h"

#include <gtest/gtest.h>

#include <ostream>

// Failure messages show Qt texts as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class QAbstractButton;

namespace xb {
class Runtime;
}
namespace host {
class Paths;
}

namespace kit::test {

// The application object every GUI test needs; made once per process.
void ensureApplication();

class ModalScript : public Responder {
 public:
  class Expectation {
   public:
    Expectation& withTitle(const char* utf8Part);
    Expectation& withText(const char* utf8Part);
    void press(int button);                        // box: that button's number; dialog: closes with it
    void cancel();                                 // Esc / close box / chooser cancelled
    void choose(const std::string& programPath);   // chooser: the path chosen
    void drive(std::function<void(QWidget*)> fn);  // runs in the real modal loop

   private:
    friend class ModalScript;
    std::optional<ModalKind> kind_;
    QString title_;
    QString text_;
    ModalAnswer answer_;
    bool answered_ = false;
  };

  ModalScript() = default;
  ~ModalScript() override;

  // Expects the next request to be of this kind, its text containing textPart.
  Expectation& on(ModalKind kind, const char* utf8TextPart = "");

  // Every request seen, in order (window pointers are not kept).
  const std::vector<ModalRequest>& seen() const { return seen_; }
  // Fails for each expectation never met; clears the script.
  void verify();

  void install();
  void uninstall();

  ModalAnswer respond(const ModalRequest& request) override;
  void leftOpen(const ModalRequest& request) override;

 private:
  std::deque<Expectation> expected_;
  std::vector<ModalRequest> seen_;
  Responder* previous_ = nullptr;
  bool installed_ = false;
};

// Top-level widgets now visible, described for a failure message.
QStringList visibleTopLevels();
// Fails the current test for each visible top-level window, then closes them.
void expectNoWindowsLeft();

// Renders a widget (and its children) to a PNG file; true on success.
bool renderToPng(QWidget* w, const std::string& path);

// Every file under a folder with its bytes, by path relative to it.
using FolderBytes = std::map<std::filesystem::path, std::string>;
FolderBytes filesUnder(const std::filesystem::path& root);
// The files whose bytes differ between two takes, or that only one has.
std::vector<std::string> changedFiles(const FolderBytes& before, const FolderBytes& after);

// Every text of a window that its control cannot show whole at the
// control's font: labels, buttons (the kit's drawn ones too), check and
// radio boxes, group titles, the message text of a box. Each entry names the
// control, its text and the pixels it needs and has. Hidden controls count
// too (they show once their kind of declarant or option is chosen).
QStringList textsThatDoNotFit(const QWidget* window);

// The button of a window whose text (without "&") equals caption.
QAbstractButton* findButton(QWidget* w, const char* utf8Caption);
// Clicks it with the mouse; fails the test when there is none.
void pressButton(QWidget* w, const char* utf8Caption);

// Opens the menu of a menu bar whose text equals utf8Top with a mouse click
// and returns that menu's first item whose text contains utf8Item (the menu
// stays open, and is given in *menu); null, with the test failed, when
// either is missing.
QAction* openMenuItem(QMenuBar* bar, const char* utf8Top, const char* utf8Item, QMenu** menu);

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  ModalScript modal;
  // Sounds, the shell and the clock: see host/fake_services.h.
  host::FakeServices services;
  std::optional<ResourceScope> resources;

 private:
  std::optional<host::ScopedServices> scopedServices_;
  FailureHook savedHook_;
  // What was in force before the test: a fixture that leaves its own
  // runtime binding or path scope behind would hand the next test a dead
  // runtime or another test's folder.
  xb::Runtime* runtimeBefore_ = nullptr;
  host::Paths* pathsBefore_ = nullptr;
};

}  // namespace kit::test
