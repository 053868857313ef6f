// The table cursor of an alias grid over a table engine work area.
//
// Positions are the logical key numbers of the controlling order (record
// numbers in natural order); the engine jumps to a key number directly.
#pragma once

#include "gui/browse_source.h"

namespace dbf {
class WorkArea;
}

namespace kit {

class WorkAreaCursor final : public AreaCursor {
 public:
  explicit WorkAreaCursor(dbf::WorkArea& area) : area_(area) {}

  long keyCount() override;
  long keyNo() override;
  bool goKey(long n) override;
  long skip(long n) override;
  bool eof() override;
  std::uint32_t recNo() override;
  void goRec(std::uint32_t recno) override;

  dbf::WorkArea& area() { return area_; }

 private:
  dbf::WorkArea& area_;
};

}  // namespace kit
