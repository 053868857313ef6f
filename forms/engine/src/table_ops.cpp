/*
 * Thin wrappers that each run one operation on the current work area through xb::onCurrentArea,
 * labelled with its xBase function's name.
 */
#include "engine/table_ops.h"

#include <string>

#include "dbf/workarea.h"
#include "host/blanks.h"
#include "xb/tables.h"

namespace forms {

void setOrder(xb::Runtime& rt, std::string_view tag) {
  const std::string name = host::trimmed(tag);
  xb::onCurrentArea(rt, "ORDSETFOCUS", [&name](dbf::WorkArea& w) { return w.setOrder(std::string_view(name)); });
}

void goTop(xb::Runtime& rt) {
  xb::onCurrentArea(rt, "DBGOTOP", [](dbf::WorkArea& w) { return w.goTop(); });
}

void skipRecords(xb::Runtime& rt, long long n) {
  xb::onCurrentArea(rt, "DBSKIP", [n](dbf::WorkArea& w) { return w.skip(n); });
}

// Goes to the last record and skips one more, which leaves the area past its end.
void goPastEnd(xb::Runtime& rt) {
  xb::onCurrentArea(rt, "DBGOBOTTOM", [](dbf::WorkArea& w) { return w.goBottom(); });
  skipRecords(rt, 1);
}

// Commits before unlocking, so the writes go out while the lock still holds.
void commitAndUnlock(xb::Runtime& rt) {
  xb::onCurrentArea(rt, "DBCOMMIT", [](dbf::WorkArea& w) { return w.commit(); });
  unlockCurrent(rt);
}

void unlockCurrent(xb::Runtime& rt) {
  xb::onCurrentArea(rt, "DBUNLOCK", [](dbf::WorkArea& w) { return w.unlock(); });
}

}  // namespace forms
