// A table cursor over generated rows, counting what the grid reads.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gui/browse_source.h"

namespace kit::test {

// Records 1 .. n in natural order; an optional filter hides records the way
// the engine's skip does. Key numbers count only visible records.
class FakeArea final : public AreaCursor {
 public:
  explicit FakeArea(long n) : n_(n) { rebuild(); }

  void setFilter(std::function<bool(std::uint32_t)> f) {
    filter_ = std::move(f);
    rebuild();
    pos_ = visible_.empty() ? 0 : 0;
  }
  void removeLast() {
    --n_;
    rebuild();
    if (pos_ >= static_cast<long>(visible_.size())) pos_ = static_cast<long>(visible_.size());
  }

  long keyCount() override {
    ++countCalls;
    return static_cast<long>(visible_.size());
  }
  long keyNo() override { return eof() ? 0 : pos_ + 1; }
  bool goKey(long n) override {
    ++seeks;
    if (n < 1 || n > static_cast<long>(visible_.size())) {
      pos_ = static_cast<long>(visible_.size());
      return false;
    }
    pos_ = n - 1;
    return true;
  }
  long skip(long n) override {
    ++skips;
    if (eof()) return 0;
    long target = std::clamp(pos_ + n, 0L, static_cast<long>(visible_.size()) - 1);
    long moved = target - pos_;
    pos_ = target;
    return moved;
  }
  bool eof() override { return pos_ >= static_cast<long>(visible_.size()); }
  std::uint32_t recNo() override {
    return eof() ? static_cast<std::uint32_t>(n_ + 1) : visible_[static_cast<size_t>(pos_)];
  }
  void goRec(std::uint32_t r) override {
    for (size_t i = 0; i < visible_.size(); ++i)
      if (visible_[i] == r) {
        pos_ = static_cast<long>(i);
        return;
      }
    pos_ = static_cast<long>(visible_.size());
  }

  // What a column block reads: a field of the current record.
  GridValue field() {
    ++fieldReads;
    if (eof()) return std::string();
    return "R" + std::to_string(recNo());
  }

  long fieldReads = 0, seeks = 0, skips = 0, countCalls = 0;

 private:
  void rebuild() {
    visible_.clear();
    for (long r = 1; r <= n_; ++r)
      if (!filter_ || filter_(static_cast<std::uint32_t>(r))) visible_.push_back(static_cast<std::uint32_t>(r));
  }

  long n_;
  long pos_ = 0;
  std::vector<std::uint32_t> visible_;
  std::function<bool(std::uint32_t)> filter_;
};

}  // namespace kit::test
