#include "dbf/check.h"

#include "dbf/cdx.h"
#include "dbf/workarea.h"

namespace dbf {

namespace {

// Every record read, memo texts included, in natural order.
Status readRecords(WorkArea& a) {
  const uint32_t count = a.recCount();
  std::string memo;
  for (uint32_t n = 1; n <= count; ++n) {
    if (Status s = a.goTo(n); !s) return s;
    for (int i = 0; i < a.fieldCount(); ++i)
      if (a.field(i).type == 'M')
        if (Status s = a.getMemo(i, &memo); !s) return s;
  }
  return {};
}

// A tag's tree and the records its entries name.
Status checkTag(WorkArea& a, int order, const std::string& bag, uint32_t count) {
  CdxTag* tag = a.tag(order);
  const std::string where = "tag " + a.orderName(order);
  std::string broken;
  if (Status s = tag->check(&broken); !s) return s;
  if (!broken.empty()) return Status::corrupt(bag, where, broken);
  std::vector<CdxEntry> entries;
  if (Status s = tag->entries(&entries); !s) return s;
  for (const CdxEntry& e : entries)
    if (e.recno == 0 || e.recno > count)
      return Status::corrupt(bag, where,
                             "an entry names record " + std::to_string(e.recno) + ", which the table does not have");
  return {};
}

}  // namespace

Status checkTable(Workspace& ws, const TableFiles& files) {
  const int selected = ws.selected();
  std::string alias = "DBF_CHECK";
  for (int i = 1; ws.area(std::string_view(alias)); ++i) alias = "DBF_CHECK" + std::to_string(i);
  UseOptions use;
  use.alias = alias;
  use.exclusive = false;
  use.readOnly = !files.writable;
  use.openStructuralIndex = false;
  use.memoPath = files.memo;
  int opened = 0;
  Status result = ws.use(files.table, use, &opened);
  if (result) {
    WorkArea& a = *ws.area(opened);
    // Record numbers and tags as the reader sees them, deleted ones too.
    const uint32_t count = a.recCount();
    result = readRecords(a);
    for (const std::string& bag : files.indexes) {
      if (!result) break;
      const int before = a.orderCount();
      result = a.addBag(bag);
      if (result && !a.tagProblems().empty()) result = a.tagProblems().front();
      for (int n = before + 1; result && n <= a.orderCount(); ++n) result = checkTag(a, n, bag, count);
    }
    for (const std::string& tag : files.tags) {
      if (!result) break;
      if (a.orderNumber(tag) == 0)
        result = Status::make(Errc::noOrder, files.indexes.empty() ? files.table : files.indexes.front(), "open",
                              "no such tag", "tag " + tag);
    }
    (void)ws.close(opened);
  }
  (void)ws.select(selected);
  return result;
}

}  // namespace dbf
