#include "host/confine.h"

#include <cctype>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace host {
namespace {

const ScopedConfinement* gInnermost = nullptr;

// The path with every existing part's links resolved and the rest kept as
// written; "" when it cannot be worked out.
fs::path settled(const fs::path& p) {
  std::error_code ec;
  fs::path abs = fs::absolute(p, ec);
  if (ec) return {};
  fs::path out = fs::weakly_canonical(abs, ec);
  if (ec) return {};
  return out.lexically_normal();
}

bool isUnder(const fs::path& path, const fs::path& folder) {
  if (path.empty() || folder.empty()) return false;
  auto f = folder.begin();
  auto p = path.begin();
  for (; f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // the empty name after a trailing separator
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

bool isWorkstationFile(const fs::path& path) {
  const std::string name = path.filename().string();
  const std::string_view wanted = kWorkstationFileName;
  if (name.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(wanted[i])))
      return false;
  return true;
}

}  // namespace

ScopedConfinement::ScopedConfinement(fs::path folder)
    : ScopedConfinement(std::make_shared<const fs::path>(settled(folder))) {}

ScopedConfinement::ScopedConfinement(ConfinedFolder folder) : folder_(std::move(folder)), outer_(gInnermost) {
  gInnermost = this;
}

ConfinedFolder confinementFolder() { return gInnermost ? gInnermost->folder_ : nullptr; }

ScopedConfinement::~ScopedConfinement() { gInnermost = outer_; }

bool confined() { return gInnermost != nullptr; }

bool outsideProgramsAllowed() { return gInnermost == nullptr; }

Status checkConfinedWrite(const fs::path& path, const char* op) {
  if (!gInnermost) return Status::ok();
  const fs::path where = settled(path);
  if (isUnder(where, *gInnermost->folder_) && !isWorkstationFile(where)) return Status::ok();
  return Status::error(win::kAccessDenied, 0, op, path.string());
}

}  // namespace host
