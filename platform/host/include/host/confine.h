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
//   - the workstation file (kWorkstationFileName, wherever it lies) is
//     never changed: it names the outside programs the workstation starts;
//   - the services start no outside program and open no document.
// Reading stays free. Scopes nest; the innermost folder is in force. With no
// scope active the checks are one pointer test.
//
// Code that the confined code leaves behind to run later (code blocks,
// conditions and keys compiled from its texts) keeps the folder in force
// when it was made (confinementFolder()) and runs under a scope of its own
// made from it, so a filter or an error block that a script set stays as
// confined as the script.
#pragma once

#include <filesystem>
#include <memory>

#include "host/status.h"

namespace host {

inline constexpr const char* kWorkstationFileName = "vkDrn.INI";

using ConfinedFolder = std::shared_ptr<const std::filesystem::path>;

class ScopedConfinement {
 public:
  explicit ScopedConfinement(std::filesystem::path folder);
  // The scope of code made under another one: folder is what
  // confinementFolder() gave then (not null).
  explicit ScopedConfinement(ConfinedFolder folder);
  ~ScopedConfinement();
  ScopedConfinement(const ScopedConfinement&) = delete;
  ScopedConfinement& operator=(const ScopedConfinement&) = delete;

 private:
  ConfinedFolder folder_;
  const ScopedConfinement* outer_;
  friend Status checkConfinedWrite(const std::filesystem::path& path, const char* op);
  friend ConfinedFolder confinementFolder();
};

// True while a confinement scope is active.
bool confined();

// The folder of the innermost scope; null when none is active.
ConfinedFolder confinementFolder();

// Success when path may be changed now; otherwise kAccessDenied naming op
// and the path.
Status checkConfinedWrite(const std::filesystem::path& path, const char* op);

// True unless a confinement scope forbids outside programs.
bool outsideProgramsAllowed();

}  // namespace host
