// Planned failures of file operations, for tests.
//
// Every operation of File, eraseFile, renameFile and copyFile asks the
// active plan first; a planned failure returns its status without touching
// the disk. With no plan active (the program) the check is one pointer test.
//
//   FaultPlan plan;
//   plan.failNth(FileOp::Write, 2, win::kDiskFull, "DatDecla");
//   ScopedFaults active(plan);   // the second write to DatDecla.* fails
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "host/status.h"

namespace host {

enum class FileOp { Open, Read, Write, Truncate, Flush, Lock, Erase, Rename };

class FaultPlan {
 public:
  // The nth (from 1) operation op on a path containing nameFragment
  // (without regard to case; empty: any path) fails with winCode.
  void failNth(FileOp op, int nth, int winCode, std::string nameFragment = {});
  // Every such operation fails from now on.
  void failAlways(FileOp op, int winCode, std::string nameFragment = {});
  void clear();

  // How many operations op were checked (failed ones included).
  int count(FileOp op) const;

  // Called by the file layer before each operation.
  Status check(FileOp op, const std::filesystem::path& path);

 private:
  struct Rule {
    FileOp op;
    int nth;  // 0: always
    int winCode;
    std::string fragment;
    int seen = 0;
  };
  mutable std::mutex mutex_;
  std::vector<Rule> rules_;
  int counts_[8] = {};
};

// The plan in force, or nullptr.
FaultPlan* activeFaults();

class ScopedFaults {
 public:
  explicit ScopedFaults(FaultPlan& plan);
  ~ScopedFaults();
  ScopedFaults(const ScopedFaults&) = delete;
  ScopedFaults& operator=(const ScopedFaults&) = delete;

 private:
  FaultPlan* saved_;
};

}  // namespace host
