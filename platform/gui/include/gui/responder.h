// The modal responder: the one road every modal box, chooser and modal dialog
// of the program takes.
//
// In the program no responder is installed and each request simply runs its
// window modally. A test installs one (see tests/support/gui_test.h) and
// answers each request from its script: with a button number, with a chosen
// path, or with a callback that drives the real window inside its modal loop.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace kit {

enum class ModalKind { Alert, MsgInfo, MsgStop, FileOpen, FileSave, Folder, Dialog };

const char* kindName(ModalKind kind);

struct ModalRequest {
  ModalKind kind = ModalKind::Alert;
  QString title;              // window caption
  QString text;               // the message, or a chooser's file mask
  QStringList options;        // button captions ("&" removed), in order
  QString initial;            // chooser: start folder or file
  QWidget* window = nullptr;  // the box or dialog, when one was built
};

struct ModalAnswer {
  enum class Kind { Cancel, Button, Choice, Drive };
  Kind kind = Kind::Cancel;
  int button = 0;
  QString choice;
  // Runs inside the window's modal loop once it is shown; it must close the
  // window (press a button, End the dialog). A window still open when it
  // returns is closed by force and reported.
  std::function<void(QWidget*)> drive;

  static ModalAnswer cancel() { return {}; }
  static ModalAnswer pressButton(int n) {
    ModalAnswer a;
    a.kind = Kind::Button;
    a.button = n;
    return a;
  }
  static ModalAnswer choose(QString path) {
    ModalAnswer a;
    a.kind = Kind::Choice;
    a.choice = std::move(path);
    return a;
  }
  static ModalAnswer driveWith(std::function<void(QWidget*)> fn) {
    ModalAnswer a;
    a.kind = Kind::Drive;
    a.drive = std::move(fn);
    return a;
  }
};

class Responder {
 public:
  virtual ~Responder() = default;
  virtual ModalAnswer respond(const ModalRequest& request) = 0;
  // A driven window was still open when its callback returned.
  virtual void leftOpen(const ModalRequest& request) = 0;
};

// Installs r (nullptr removes it); returns the previous responder.
Responder* setResponder(Responder* r);
Responder* responder();

// Runs dlg modally, through the responder when one is installed, and returns
// the dialog's result. A Button answer returns that number without showing
// the dialog; Cancel returns 0.
int execModal(ModalRequest request, QDialog& dlg);

// Chooser requests: without a responder, ask runs the real chooser. Returns
// the chosen path (Unicode), nothing when cancelled.
std::optional<QString> chooseModal(const ModalRequest& request, const std::function<std::optional<QString>()>& ask);

}  // namespace kit
