// Confinement of code that comes from files (print and report scripts).
//
// Scripts lie in the shared installation folder, so whoever can write there
// could have every workstation that prints run their code. While a
// ScopedConfinement lives:
//   - the file layer refuses (win::kAccessDenied) to create, write, truncate,
//     erase or rename a file, or make or remove a folder, anywhere but under
//     the scope's folder (symbolic links are followed, so a link inside the
//     folder that points outside does not open a way out). Opening an
//     existing file elsewhere, even for writing, and reading it stay free;
//     the first write is refused;
//   - the services start no outside program and open no document.
// Reading stays free. Scopes nest; the innermost folder is in force. With no
// scope active the checks are one pointer test.
#pragma once

#include <filesystem>

#include "host/status.h"

namespace host {

class ScopedConfinement {
 public:
  explicit ScopedConfinement(std::filesystem::path folder);
  ~ScopedConfinement();
  ScopedConfinement(const ScopedConfinement&) = delete;
  ScopedConfinement& operator=(const ScopedConfinement&) = delete;

 private:
  std::filesystem::path folder_;
  const ScopedConfinement* outer_;
  friend Status checkConfinedWrite(const std::filesystem::path& path, const char* op);
};

// True while a confinement scope is active.
bool confined();

// Success when path may be changed now; otherwise kAccessDenied naming op
// and the path.
Status checkConfinedWrite(const std::filesystem::path& path, const char* op);

// True unless a confinement scope forbids outside programs.
bool outsideProgramsAllowed();

}  // namespace host
