// Test helpers: a scratch folder tree and a second process holding a file.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "host/file.h"
#include "host/paths.h"

namespace host::testing {

// A fresh folder under the temp folder, removed with its content.
class ScratchDir {
 public:
  ScratchDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("host_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes a file (parents created) below the folder; returns its path.
  std::filesystem::path write(const std::string& relative, const std::string& content = "") const {
    std::filesystem::path p = path_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }

 private:
  std::filesystem::path path_;
};

inline std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A forked child that runs an action on a File it opens itself, reports the
// action's Windows code, and keeps the file open until released.
class ChildHolder {
 public:
  explicit ChildHolder(std::function<Status(File&)> action) {
    int up[2], down[2];
    if (::pipe(up) != 0 || ::pipe(down) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(up[0]);
      ::close(down[1]);
      File file;
      const int code = action(file).code();
      if (::write(up[1], &code, sizeof code) != sizeof code) ::_exit(2);
      char c;
      while (::read(down[0], &c, 1) < 0) {
      }
      file.close();
      ::_exit(0);
    }
    ::close(up[1]);
    ::close(down[0]);
    toChild_ = down[1];
    if (::read(up[0], &code_, sizeof code_) != sizeof code_) code_ = -1;
    ::close(up[0]);
  }
  ~ChildHolder() { release(); }
  ChildHolder(const ChildHolder&) = delete;
  ChildHolder& operator=(const ChildHolder&) = delete;

  // The Windows code of the child's action (0: it holds what it asked for).
  int code() const { return code_; }

  // Lets the child close its file and waits until it has exited.
  void release() {
    if (pid_ <= 0) return;
    const char c = 'x';
    if (::write(toChild_, &c, 1) != 1) {
    }
    ::close(toChild_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int code_ = -1;
};

}  // namespace host::testing
