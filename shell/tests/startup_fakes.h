// Test support for the start-up modules: a scratch program folder with its
// drive, a named-value record standing in for the one another module
// registers, and a runtime set up as the program sets it up.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "base/program_runtime.h"
#include "host/paths.h"
#include "ui/record.h"
#include "xb/lib_areas.h"
#include "xb/registry.h"
#include "xb/runtime.h"

namespace shell::test {

// <tmp>/drive/DRNIMP11 as the program folder, <tmp>/drive as the drive root
// and, on request, <tmp>/C as drive C:, in force while it lives; the tree
// goes away at the end.
class ScratchFolder {
 public:
  explicit ScratchFolder(bool withDriveC = false) {
    static std::atomic<int> counter{0};
    root_ = std::filesystem::temp_directory_path() /
            ("shell_start_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    program_ = root_ / "drive" / "DRNIMP11";
    std::filesystem::create_directories(program_);
    host::PathConfig c;
    c.programFolder = program_;
    c.driveRoot = root_ / "drive";
    if (withDriveC) {
      std::filesystem::create_directories(root_ / "C");
      c.cFolder = root_ / "C";
    }
    paths_.emplace(c);
  }
  ~ScratchFolder() {
    paths_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& program() const { return program_; }
  std::filesystem::path driveRoot() const { return root_ / "drive"; }
  std::filesystem::path driveC() const { return root_ / "C"; }

  // Writes bytes to a file below the program folder (folders made as needed).
  void write(const std::filesystem::path& rel, const std::string& bytes) const { writeAt(program_ / rel, bytes); }
  static void writeAt(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path root_;
  std::filesystem::path program_;
  std::optional<host::PathScope> paths_;
};

// A member of a record held by a variable, NIL when absent.
inline xb::Value member(xb::Runtime& rt, const char* record, const char* name) {
  xb::Value* r = rt.findVariable(record);
  if (!r || !r->isObject()) return {};
  auto* rec = dynamic_cast<ui::TPublic*>(r->asObject().get());
  return rec && rec->isDef(name) ? rec->get(rt, name) : xb::Value();
}

// The runtime as the program builds it, before its modules register.
struct ProgramRuntime {
  xb::Runtime rt;
  std::unique_ptr<xb::DbfAreas> areas = base::startRuntime(rt);
};

}  // namespace shell::test
