/*
 * Routes modal dialogs and choosers through the installed Responder, if there is one, instead of
 * waiting for a user. execModal and chooseModal each ask the responder for a ModalAnswer. A
 * cancel, button or choice answer returns at once and never shows the window. A drive answer shows
 * the window, and the responder's script runs from a zero-delay timer inside its modal loop. With
 * no responder installed, both run the plain modal call.
 */
#include "gui/responder.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include "gui/dialog.h"
#include "gui/protect.h"

namespace kit {
namespace {
// A function-local static holds the one current responder, so setResponder and responder share a
// single slot.
Responder*& current() {
  static Responder* r = nullptr;
  return r;
}
}  // namespace

const char* kindName(ModalKind kind) {
  switch (kind) {
    case ModalKind::Alert:
      return "alert";
    case ModalKind::MsgInfo:
      return "info";
    case ModalKind::MsgStop:
      return "stop";
    case ModalKind::FileOpen:
      return "open-file chooser";
    case ModalKind::FileSave:
      return "save-file chooser";
    case ModalKind::Folder:
      return "folder chooser";
    case ModalKind::Dialog:
      return "dialog";
  }
  return "?";
}

// Returns the previous responder, which the caller can pass back later to restore it.
Responder* setResponder(Responder* r) {
  Responder* old = current();
  current() = r;
  return old;
}

Responder* responder() { return current(); }

namespace {
// Once the dialog's modal loop runs, the script drives it; a dialog it left
// open is reported and closed.
void driveOnceShown(const ModalRequest& request, QDialog& dlg, Responder* r, std::function<void(QWidget*)> drive) {
  QPointer<QDialog> guard(&dlg);
  // The zero-delay timer fires only once exec has entered the dialog's event loop. If the script
  // destroys the dialog, the guard becomes null and the visibility check is skipped.
  QTimer::singleShot(0, &dlg, [guard, r, request, drive = std::move(drive)] {
    protectedCall("responder script", [&] { drive(guard.data()); });
    if (guard && guard->isVisible()) {
      r->leftOpen(request);
      if (auto* td = qobject_cast<TDialog*>(guard.data()))
        td->forceClose(0);
      else
        guard->done(0);
    }
  });
}
}  // namespace

int execModal(ModalRequest request, QDialog& dlg) {
  request.window = &dlg;
  Responder* r = current();
  if (!r) return dlg.exec();
  ModalAnswer answer = r->respond(request);
  switch (answer.kind) {
    case ModalAnswer::Kind::Cancel:
      return 0;
    case ModalAnswer::Kind::Button:
      return answer.button;
    case ModalAnswer::Kind::Choice:
      return 0;
    case ModalAnswer::Kind::Drive:
      break;
  }
  driveOnceShown(request, dlg, r, answer.drive);
  return dlg.exec();
}

// A chooser whose window is in the request can also be driven: ask then runs
// it under the script.
std::optional<QString> chooseModal(const ModalRequest& request, const std::function<std::optional<QString>()>& ask) {
  Responder* r = current();
  if (!r) return ask();
  ModalAnswer answer = r->respond(request);
  // A Choice answer returns the script's string without running ask. Cancel and Button answers,
  // and a drive answer whose window is not a QDialog, all give nullopt.
  if (answer.kind == ModalAnswer::Kind::Choice) return answer.choice;
  auto* dlg = qobject_cast<QDialog*>(request.window);
  if (answer.kind == ModalAnswer::Kind::Drive && dlg) {
    driveOnceShown(request, *dlg, r, answer.drive);
    return ask();
  }
  return std::nullopt;
}

}  // namespace kit
