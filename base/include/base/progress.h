// Long passes of the tables (the maintenance's create, pack and reindex) run
// under a progress dialog that a layer above owns (ui's MSGMETER dialogs).
// That layer fills this hook when it registers its functions; a runtime
// without it runs the pass with no dialog, and what the pass shows goes
// nowhere. The pass drives the dialog's bar and text through PassProgress,
// a C++ call.
#pragma once

#include <functional>
#include <string>

#include "xb/runtime.h"

namespace base {

// Where the dialog opens: centred on the main window, or on the screen
// (before the main window exists).
enum class ProgressPlace { MainWindow, Screen };

// What a pass shows while it runs: the dialog's bar (a total of steps, the
// step reached, its end) and its line of text.
class PassProgress {
 public:
  virtual ~PassProgress() = default;
  virtual void setTotal(int steps) = 0;
  virtual void setStep(int step) = 0;
  virtual void setText(const std::string& text) = 0;  // runtime bytes
  virtual void end() = 0;                             // the bar's work is over
};

// The pass, given what the dialog shows.
using ProgressPass = std::function<void(PassProgress&)>;

using ProgressDialog = std::function<void(xb::Runtime&, ProgressPlace, const ProgressPass&, const std::string& text,
                                          const std::string& title)>;

void setProgressDialog(xb::Runtime& rt, ProgressDialog dialog);

// Runs the pass under the dialog (text and title in runtime bytes).
void runWithProgress(xb::Runtime& rt, ProgressPlace place, const ProgressPass& pass, const std::string& text,
                     const std::string& title);

}  // namespace base
