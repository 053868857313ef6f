// Helpers shared by the engine's tests: fixture manifests, scratch folders,
// an independent reader.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dbf/env.h"
#include "dbf/table.h"

#include <gtest/gtest.h>

// Fails the test at once, with the engine's message, unless the status is ok.
#define ASSERT_OK(expr)                     \
  do {                                      \
    ::dbf::Status st_ = (expr);             \
    ASSERT_TRUE(st_.ok()) << st_.message(); \
  } while (0)

namespace dbftest {

std::string fixture(const std::string& name);  // path in the xBase fixture folder

// Rows of a TSV manifest, header line included as row 0.
std::vector<std::vector<std::string>> readTsv(const std::string& path);
// Decodes a quoted manifest text ("AB\xD1") into bytes; unquoted cells as is.
std::string unquote(const std::string& cell);
// Encodes bytes the way the manifests do (quoted, \xNN escapes).
std::string quote(const std::string& bytes);

// A fresh scratch folder removed on destruction.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  std::string file(const std::string& name) const { return (dir_ / name).string(); }
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// Passes every call to the default Env, failing writes from the Nth on
// (I/O error, OS error 28: no space left). With onlyGrowth, as on a disk
// that has filled up, only writes that make a file longer count and fail.
// Install with dbf::detail::setEnv().
class FailingEnv : public dbf::detail::Env {
 public:
  explicit FailingEnv(int failFrom, bool onlyGrowth = false) : left_(failFrom), onlyGrowth_(onlyGrowth) {}
  dbf::Status open(const std::string& path, dbf::detail::Access a, dbf::detail::Share s, bool create,
                   std::unique_ptr<dbf::detail::File>* out) override;
  bool exists(const std::string& p) override;
  dbf::Status erase(const std::string& p) override;
  dbf::Status rename(const std::string& a, const std::string& b) override;

  int left_;
  const bool onlyGrowth_;
  // Only the Nth write fails, the ones after it succeed again; or, with
  // exitAtNth, the process ends (exit code kStoppedAtWrite) just before
  // the Nth write, as a process killed there would.
  bool onlyNth = false;
  bool exitAtNth = false;
  // Each write waits this long first, so that a process killed at a random
  // moment is often in the middle of a change.
  int writeDelayUs = 0;
  // Called with the file's path before each lock is taken.
  std::function<void(const std::string&)> beforeLock;
  static constexpr int kStoppedAtWrite = 77;
};

// Runs f (a lock or an append) again while another user holds what it
// needs, as the program's opener does.
template <typename F>
dbf::Status retry(F f) {
  dbf::Status s;
  for (int i = 0; i < 4000; ++i) {
    s = f();
    if (s.code != dbf::Errc::lockRefused && s.code != dbf::Errc::appendLocked) return s;
    std::this_thread::sleep_for(std::chrono::microseconds(250));
  }
  return s;
}

// Runs fn in a child process; its return value is the exit code.
pid_t spawn(const std::function<int()>& fn);
// The exit code of a child, or 100 + the signal that ended it.
int waitFor(pid_t pid);

// A whole file as bytes, and bytes as a whole file.
std::string slurp(const std::string& path);
void spit(const std::string& path, const std::string& bytes);

// Opens a table, failing the test (and giving null) when it does not open.
std::unique_ptr<dbf::Table> openTable(const std::string& path, bool exclusive);

// Runs a shell command, returns its standard output; *rc gets the exit code.
std::string run(const std::string& command, int* rc);

}  // namespace dbftest
