// The one boundary between Qt's event handlers and the program's code.
//
// Qt cannot unwind a C++ exception through its event loop, and the runtime's
// Break and Quit are exceptions. Every handler the kit installs (paint, keys,
// mouse, signals, timers, init and valid blocks) runs its body through
// protectedCall, which catches everything and hands it to the failure hook.
// The runtime's error system installs the hook: it tells Break (stop quietly),
// Quit (end the program) and errors (report) apart.
#pragma once

#include <exception>
#include <functional>

namespace kit {

// where: a short name of the handler, for the report.
using FailureHook = std::function<void(std::exception_ptr, const char* where)>;

// Installs the hook; returns the previous one. With no hook, the failure is
// written to standard error.
FailureHook setFailureHook(FailureHook hook);

void reportFailure(std::exception_ptr error, const char* where);

// Runs f; an exception leaving it goes to the failure hook. Returns true when
// f finished normally.
template <class F>
bool protectedCall(const char* where, F&& f) noexcept {
  try {
    f();
    return true;
  } catch (...) {
    reportFailure(std::current_exception(), where);
    return false;
  }
}

}  // namespace kit
