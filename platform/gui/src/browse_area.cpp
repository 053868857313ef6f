#include "gui/browse_area.h"

#include "dbf/workarea.h"

namespace kit {

long WorkAreaCursor::keyCount() {
  std::uint64_t n = 0;
  if (!area_.keyCount(&n)) return 0;
  return static_cast<long>(n);
}

long WorkAreaCursor::keyNo() {
  if (area_.eof()) return 0;
  std::uint64_t n = 0;
  if (!area_.keyNo(&n)) return 0;
  return static_cast<long>(n);
}

bool WorkAreaCursor::goKey(long n) {
  // The engine reaches a key number through its index pages, landing on
  // the next visible record when that one is hidden.
  if (n < 1 || n > keyCount()) return false;
  if (!area_.goKey(static_cast<std::uint64_t>(n))) return false;
  return !area_.eof();
}

long WorkAreaCursor::skip(long n) {
  // One step at a time, stopping on the last or first row rather than
  // past it, so the count is what the grid moved over.
  long moved = 0;
  while (moved != n) {
    int step = n > 0 ? 1 : -1;
    if (!area_.skip(step)) break;
    if (step > 0 && area_.eof()) {
      // Back onto the last row. A failed read leaves the area at the end,
      // which eof() tells the grid; the error itself is the engine's to
      // report when the row's fields are read.
      (void)area_.skip(-1);
      break;
    }
    if (step < 0 && area_.bof()) break;
    moved += step;
  }
  return moved;
}

bool WorkAreaCursor::eof() { return area_.eof(); }

std::uint32_t WorkAreaCursor::recNo() { return area_.recno(); }

// A record that cannot be read leaves the area where the engine put it;
// the grid asks recNo() and eof() where it stands before it draws.
void WorkAreaCursor::goRec(std::uint32_t recno) { (void)area_.goTo(recno); }

}  // namespace kit
