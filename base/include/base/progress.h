// Long passes of the tables (the maintenance's create, pack and reindex) run
// under a progress dialog that a layer above owns (ui's MSGMETER dialogs).
// That layer fills this hook when it registers its functions; a runtime
// without it runs the pass with no dialog, and the pass gets NIL for the bar
// and the text it would drive.
#pragma once

#include <functional>
#include <string>

#include "xb/runtime.h"
#include "xb/value.h"

namespace base {

// Where the dialog opens: centred on the main window, or on the screen
// (before the main window exists).
enum class ProgressPlace { MainWindow, Screen };

// The pass, given the dialog's bar and text objects.
using ProgressPass = std::function<xb::Value(const xb::Value& bar, const xb::Value& text)>;

using ProgressDialog = std::function<xb::Value(xb::Runtime&, ProgressPlace, const ProgressPass&,
                                               const std::string& text, const std::string& title)>;

void setProgressDialog(xb::Runtime& rt, ProgressDialog dialog);

// Runs the pass under the dialog (text and title in runtime bytes) and
// returns what the pass returned.
xb::Value runWithProgress(xb::Runtime& rt, ProgressPlace place, const ProgressPass& pass, const std::string& text,
                          const std::string& title);

}  // namespace base
