#include "tables.h"

#include "base/foreign.h"
#include "dbf/value.h"
#include "gui/services.h"
#include "host/codepage.h"
#include "host/paths.h"
#include "xb/lib_areas.h"
#include "xb/vars.h"
#include "base/notice.h"

namespace imp::detail {

dbf::Workspace& workspace(xb::Runtime& rt) { return xb::dbfAreas(rt)->workspace(); }

dbf::WorkArea* area(xb::Runtime& rt, std::string_view alias) {
  xb::DbfAreas* areas = xb::dbfAreas(rt);
  return areas ? areas->workspace().area(alias) : nullptr;
}

std::string text(dbf::WorkArea& a, std::string_view field) {
  int i = a.fieldIndex(field);
  return i < 0 ? std::string() : a.getString(i);
}

double number(dbf::WorkArea& a, std::string_view field) {
  int i = a.fieldIndex(field);
  if (i < 0) return 0;
  // A text field holding a number (a register written by another program)
  // reads as that number.
  return a.field(i).type == 'N' ? a.getNumber(i) : dbf::parseNumber(a.getString(i));
}

bool logical(dbf::WorkArea& a, std::string_view field) {
  int i = a.fieldIndex(field);
  return i >= 0 && a.field(i).type == 'L' && a.getLogical(i);
}

bool trimmedEmpty(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

bool putText(dbf::WorkArea& a, std::string_view field, std::string_view value) {
  int i = a.fieldIndex(field);
  return i >= 0 && a.putString(i, value).ok();
}

void setGlobal(xb::Runtime& rt, const std::string& name, const std::string& value) {
  xb::setVariable(rt, name, xb::Value::text(value));
}

std::string hostPath(const std::string& windowsPath) {
  host::Result<std::filesystem::path> p = host::resolve(windowsPath);
  return p.isOk() ? p.value().string() : std::string();
}

dbf::Status openTable(xb::Runtime& rt, const std::string& alias, const std::string& windowsPath,
                      const OpenOptions& options, dbf::WorkArea** out) {
  if (out) *out = nullptr;
  std::string path = hostPath(windowsPath);
  if (path.empty()) return dbf::Status::make(dbf::Errc::notFound, windowsPath, "open", "invalid path");
  dbf::Workspace& ws = workspace(rt);
  const int previous = ws.selected();
  dbf::UseOptions use;
  use.alias = alias;
  use.exclusive = options.exclusive;
  use.readOnly = options.readOnly;
  use.openStructuralIndex = false;
  int opened = 0;
  dbf::Status st = ws.use(path, use, &opened);
  dbf::WorkArea* a = st.ok() ? ws.area(opened) : nullptr;
  for (std::size_t i = 0; a && st.ok() && i < options.bags.size(); ++i) {
    std::string bag = hostPath(options.bags[i]);
    int first = 0;
    st = bag.empty() ? dbf::Status::make(dbf::Errc::notFound, options.bags[i], "open", "invalid path")
                     : a->addBag(bag, &first);
    if (st.ok() && i == 0 && first > 0) st = a->setOrder(first);
  }
  if (a && st.ok()) st = a->goTop();
  if (a && !st.ok()) (void)ws.close(opened);
  (void)ws.select(previous);
  if (xb::DbfAreas* areas = xb::dbfAreas(rt)) areas->layoutChanged();
  if (st.ok() && out) *out = a;
  return st;
}

void closeTable(xb::Runtime& rt, std::string_view alias) {
  dbf::Workspace& ws = workspace(rt);
  if (dbf::WorkArea* a = ws.area(alias)) {
    const int previous = ws.selected(), closing = a->number();
    (void)ws.close(closing);
    if (previous != closing) (void)ws.select(previous);
    if (xb::DbfAreas* areas = xb::dbfAreas(rt)) areas->layoutChanged();
  }
}

void fileNotice(const dbf::Status& st, const std::string& windowsPath) {
  std::string text;
  switch (st.code) {
    case dbf::Errc::sharing:
    case dbf::Errc::lockRefused:
    case dbf::Errc::appendLocked:
      text = "El archivo " + windowsPath + host::cp1252(" está en uso en otra terminal.") +
             "\r\nIntente de nuevo en unos momentos.";
      break;
    default:
      text = base::unreadableText(windowsPath, st);
      break;
  }
  kit::MsgStop(text, base::noticeTitle());
}

bool readable(xb::Runtime& rt, const std::string& windowsPath, const std::vector<std::string>& bags) {
  std::string name;
  dbf::Status st = base::checkForeign(rt, {windowsPath, bags, {}, false}, &name);
  if (!st) fileNotice(st, name);
  return st.ok();
}

const forms::FormConstants* importForm(int form) {
  for (const forms::FormConstants& f : forms::allForms())
    if (f.number == form) return f.hasImport() ? &f : nullptr;
  return nullptr;
}

}  // namespace imp::detail
