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

#include "host/paths.h"
#include "xb/lib.h"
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

// A record of named members, answering New, Add and member reads and
// assignments by name as the program's records do.
class FakeRecord final : public xb::Object, public std::enable_shared_from_this<FakeRecord> {
 public:
  std::string className() const override { return "TPUBLIC"; }
  xb::Value send(xb::Runtime& rt, std::string_view message, std::vector<xb::Value>& args) override {
    if (message == "NEW") return xb::Value::object(shared_from_this());
    if (message == "ADD") {
      set(xb::upperName(args.at(0).asText()), args.size() > 1 ? args[1] : xb::Value());
      return xb::Value::object(shared_from_this());
    }
    if (!message.empty() && message[0] == '_') {
      set(std::string(message.substr(1)), args.empty() ? xb::Value() : args[0]);
      return args.empty() ? xb::Value() : args[0];
    }
    for (auto& [n, v] : members_)
      if (n == message) return v;
    return noMethod(rt, message, args);
  }
  const std::vector<std::pair<std::string, xb::Value>>& members() const { return members_; }

 private:
  void set(const std::string& name, xb::Value v) {
    for (auto& [n, old] : members_)
      if (n == name) {
        old = std::move(v);
        return;
      }
    members_.emplace_back(name, std::move(v));
  }
  std::vector<std::pair<std::string, xb::Value>> members_;
};

inline void registerFakeRecord(xb::Runtime& rt) {
  rt.functions().add("TPUBLIC",
                     [](xb::Runtime&, xb::Args&) { return xb::Value::object(std::make_shared<FakeRecord>()); });
}

// A member of a record held by a variable, NIL when absent.
inline xb::Value member(xb::Runtime& rt, const char* record, const char* name) {
  xb::Value* r = rt.findVariable(record);
  if (!r || !r->isObject()) return {};
  auto* fake = dynamic_cast<FakeRecord*>(r->asObject().get());
  if (!fake) return {};
  for (const auto& [n, v] : fake->members())
    if (n == xb::upperName(name)) return v;
  return {};
}

// The runtime as the program builds it: library, work areas, records.
struct ProgramRuntime {
  xb::Runtime rt;
  std::optional<xb::DbfAreas> areas;
  ProgramRuntime() {
    xb::registerLibrary(rt);
    areas.emplace(rt);
    registerFakeRecord(rt);
  }
};

}  // namespace shell::test
