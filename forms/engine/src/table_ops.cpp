#include "engine/table_ops.h"

#include "dbf/workarea.h"
#include "host/blanks.h"
#include "xb/lib.h"
#include "xb/lib_areas.h"
#include "xb/tables.h"

namespace forms {

namespace {

// Runs op on the current area's table; false when there is none or it failed.
template <class F>
bool onCurrent(xb::Runtime& rt, std::string_view operation, F op) {
  dbf::WorkArea* w = xb::currentArea(rt);
  return w && xb::engineCall(rt, operation, [&] { return op(*w); });
}

}  // namespace

bool atEnd(xb::Runtime& rt) {
  const dbf::WorkArea* w = xb::currentArea(rt);
  return !w || w->eof();
}

bool seekText(xb::Runtime& rt, std::string_view key, std::optional<bool> soft) {
  dbf::WorkArea* w = xb::currentArea(rt);
  return w && xb::engineCall(rt, "DBSEEK", [&] { return w->seek(dbf::KeyValue::character(std::string(key)), soft); }) &&
         w->found();
}

void setOrder(xb::Runtime& rt, std::string_view tag) {
  onCurrent(rt, "ORDSETFOCUS", [tag](dbf::WorkArea& w) { return w.setOrder(host::trimmed(tag)); });
}

void goTop(xb::Runtime& rt) { onCurrent(rt, "DBGOTOP", [](dbf::WorkArea& w) { return w.goTop(); }); }

void skipRecords(xb::Runtime& rt, long long n) {
  onCurrent(rt, "DBSKIP", [n](dbf::WorkArea& w) { return w.skip(n); });
}

void goPastEnd(xb::Runtime& rt) {
  onCurrent(rt, "DBGOBOTTOM", [](dbf::WorkArea& w) { return w.goBottom(); });
  skipRecords(rt, 1);
}

bool appendRecord(xb::Runtime& rt) {
  xb::lib::setNetErr(rt, false);
  dbf::WorkArea* w = xb::currentArea(rt);
  if (!w) return false;
  // The append lets go of record locks itself; only a file lock goes first.
  if (w->table().fileLocked()) xb::engineCall(rt, "DBAPPEND", [w] { return w->unlock(); });
  bool defaulted = false;
  if (!xb::engineCall(rt, "DBAPPEND", [w] { return w->appendBlank(); }, &defaulted) && defaulted)
    xb::lib::setNetErr(rt, true);
  return !xb::lib::netErr(rt) && !w->eof();
}

void commitAndUnlock(xb::Runtime& rt) {
  onCurrent(rt, "DBCOMMIT", [](dbf::WorkArea& w) { return w.commit(); });
  unlockCurrent(rt);
}

void unlockCurrent(xb::Runtime& rt) { onCurrent(rt, "DBUNLOCK", [](dbf::WorkArea& w) { return w.unlock(); }); }

void selectAlias(xb::Runtime& rt, std::string_view alias) {
  if (xb::DbfAreas* areas = xb::dbfAreas(rt))
    xb::engineCall(rt, "DBSELECTAREA", [&] { return areas->workspace().select(alias); });
}

}  // namespace forms
