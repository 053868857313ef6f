#include "host/faults.h"

#include <atomic>

#include "host/codepage.h"

namespace host {
namespace {

std::atomic<FaultPlan*>& current() {
  static std::atomic<FaultPlan*> plan{nullptr};
  return plan;
}

const char* opName(FileOp op) {
  switch (op) {
    case FileOp::Open:
      return "open";
    case FileOp::Read:
      return "read";
    case FileOp::Write:
      return "write";
    case FileOp::Truncate:
      return "truncate";
    case FileOp::Flush:
      return "flush";
    case FileOp::Lock:
      return "lock";
    case FileOp::Erase:
      return "erase";
    case FileOp::Rename:
      return "rename";
  }
  return "";
}

}  // namespace

void FaultPlan::failNth(FileOp op, int nth, int winCode, std::string nameFragment) {
  std::lock_guard<std::mutex> lock(mutex_);
  rules_.push_back({op, nth < 1 ? 1 : nth, winCode, upper1252(nameFragment)});
}

void FaultPlan::failAlways(FileOp op, int winCode, std::string nameFragment) {
  std::lock_guard<std::mutex> lock(mutex_);
  rules_.push_back({op, 0, winCode, upper1252(nameFragment)});
}

void FaultPlan::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  rules_.clear();
}

int FaultPlan::count(FileOp op) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return counts_[static_cast<int>(op)];
}

Status FaultPlan::check(FileOp op, const std::filesystem::path& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++counts_[static_cast<int>(op)];
  const std::string name = upper1252(path.string());
  for (Rule& r : rules_) {
    if (r.op != op || (!r.fragment.empty() && name.find(r.fragment) == std::string::npos)) continue;
    ++r.seen;
    if (r.nth == 0 || r.seen == r.nth) return Status::error(r.winCode, 0, opName(op), path.string());
  }
  return Status::ok();
}

FaultPlan* activeFaults() { return current().load(std::memory_order_acquire); }

ScopedFaults::ScopedFaults(FaultPlan& plan) : saved_(current().exchange(&plan)) {}
ScopedFaults::~ScopedFaults() { current().store(saved_); }

}  // namespace host
