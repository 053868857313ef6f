// The modal progress dialogs MSGMETER3, MSGMETER4 and MSGMETER: each runs an
// action while showing a progress bar and a line of text, and closes itself
// when the action ends. The user cannot close it meanwhile.
//
// The action runs once the dialog is on screen, inside its modal loop, and
// gets the bar, the text control, the dialog and the end flag. When the
// modal request is answered without showing the dialog (a test's responder),
// the action still runs, on the hidden dialog, so the work is never skipped.
//
// The three differ only in their size (pixels, width x height): MSGMETER3
// 355 x 92, MSGMETER4 356 x 93, MSGMETER 356 x 87. Each opens centred on the
// window that started it (kit::startingWindow), or on the screen.
#pragma once

#include <QSize>
#include <functional>
#include <string>

#include "xb/runtime.h"
#include "xb/value.h"

class QWidget;

namespace kit {
class TDialog;
class TSay;
}  // namespace kit

namespace ui {

class TVMeter;

enum class MeterPlace { MainWindow, Screen, Fixed };

// What the action receives.
struct MeterRun {
  TVMeter& meter;
  kit::TSay& text;
  kit::TDialog& dialog;
  bool& lEnd;  // set once the action has returned
};
using MeterAction = std::function<xb::Value(MeterRun&)>;

inline constexpr const char* kMeterText = "Procesando...";
inline constexpr const char* kMeterTitle = "Por favor espere";

// Runs fn once, shortly after the window first shows (inside its modal loop),
// so long work that lets messages through runs after a test's script has
// begun driving the window.
void runOnceShown(QWidget* window, std::function<void()> fn);

QSize meterDialogSize(MeterPlace place);

// Runs action under the progress dialog and returns its result. A Break or
// Quit raised by the action closes the dialog and then passes on.
xb::Value msgMeter(xb::Runtime& rt, MeterPlace place, const MeterAction& action, const std::string& cText = kMeterText,
                   const std::string& cTitle = kMeterTitle);

// Registers MSGMETER3, MSGMETER4 and MSGMETER(bAction, cText, cTitle): the
// block is evaluated with the bar's object, the text's object, the dialog's
// object and .F. (the end flag).
void registerMeter(xb::Runtime& rt);

}  // namespace ui
