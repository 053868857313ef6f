#include "gui/protect.h"

#include <cstdio>
#include <stdexcept>

namespace kit {
namespace {
FailureHook& hook() {
  static FailureHook h;
  return h;
}
}  // namespace

FailureHook setFailureHook(FailureHook h) {
  FailureHook old = std::move(hook());
  hook() = std::move(h);
  return old;
}

void reportFailure(std::exception_ptr error, const char* where) {
  if (hook()) {
    // The hook itself must not throw back into Qt.
    try {
      hook()(error, where);
    } catch (...) {
      std::fprintf(stderr, "kit: failure hook threw while handling %s\n", where);
    }
    return;
  }
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kit: %s: %s\n", where, e.what());
  } catch (...) {
    std::fprintf(stderr, "kit: %s: non-standard exception\n", where);
  }
}

}  // namespace kit
