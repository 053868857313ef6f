// A scratch program folder for tests that touch files: made under the temp
// directory with a unique name, installed as the host layer's program
// folder while it lives, and removed at the end.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "host/paths.h"

namespace xb::testing {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device rd;
    path_ =
        std::filesystem::temp_directory_path() / ("xb_lib_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
    paths_.emplace(host::PathConfig{path_, {}, {}});
  }
  ~ScratchFolder() {
    paths_.reset();
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

  std::string read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void write(const std::string& name, const std::string& data) const {
    std::ofstream(path_ / name, std::ios::binary) << data;
  }

 private:
  std::filesystem::path path_;
  std::optional<host::PathScope> paths_;
};

}  // namespace xb::testing
