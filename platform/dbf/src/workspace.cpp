// Work areas 1..255 under their aliases.
#include <filesystem>

#include "dbf/env.h"
#include "dbf/workarea.h"
#include "host/codepage.h"
#include "workarea_internal.h"

namespace dbf {

// There are kMaxAreas + 1 slots so area numbers index directly; slot 0 is never used.
Workspace::Workspace(ExprCompiler* compiler) : compiler_(compiler), areas_(size_t(kMaxAreas) + 1) {}

// Areas closed by the workspace going away have nobody to tell of a failed
// last write; owners that care call closeAll() first.
Workspace::~Workspace() { (void)closeAll(); }

// Numbers outside 1..kMaxAreas give null.
WorkArea* Workspace::area(int n) { return n >= 1 && n <= kMaxAreas ? areas_[size_t(n)].get() : nullptr; }

WorkArea* Workspace::area(std::string_view alias) {
  while (!alias.empty() && alias.back() == ' ') alias.remove_suffix(1);
  for (auto& a : areas_)
    if (a && host::equalNoCase1252(a->alias(), alias)) return a.get();
  return nullptr;
}

std::string Workspace::alias(int n) {
  WorkArea* a = area(n);
  return a ? a->alias() : std::string();
}

Status Workspace::select(int n) {
  // 0 selects the lowest free area. Any number in range can be selected, even one with no table
  // open.
  if (n == 0) {
    for (int i = 1; i <= kMaxAreas; ++i)
      if (!areas_[size_t(i)]) {
        setSelected(i);
        return {};
      }
    return Status::make(Errc::noFreeArea, "", "select", "every work area is in use");
  }
  if (n < 1 || n > kMaxAreas) return Status::make(Errc::badArgument, "", "select", "no work area " + std::to_string(n));
  setSelected(n);
  return {};
}

Status Workspace::select(std::string_view alias) {
  WorkArea* a = area(alias);
  if (!a) return Status::make(Errc::noTable, std::string(alias), "select", "alias not found");
  setSelected(a->number());
  return {};
}

void Workspace::setSelected(int n) {
  // The generation counter moves only when the selection actually changes.
  if (n != selected_) ++generation_;
  selected_ = n;
}

Status Workspace::use(const std::string& path, const UseOptions& opt, int* opened, int n) {
  if (n == 0) {
    // 0 means the lowest free area. An occupied area is closed first, and a failed close aborts
    // the open.
    for (int i = 1; i <= kMaxAreas && n == 0; ++i)
      if (!areas_[size_t(i)]) n = i;
    if (n == 0) return Status::make(Errc::noFreeArea, path, "open", "every work area is in use");
  } else if (n < 1 || n > kMaxAreas) {
    return Status::make(Errc::badArgument, path, "open", "no work area " + std::to_string(n));
  } else if (areas_[size_t(n)]) {
    if (Status s = close(n); !s) return s;
  }
  std::string alias = opt.alias;
  // The default alias is the file's stem, upper-cased. For example, "DATA/decl.dbf" gives "DECL".
  // The duplicate check runs after area n's previous table has been closed.
  if (alias.empty()) alias = std::filesystem::path(path).stem().string();
  alias = host::upper1252(alias);
  if (area(alias)) return Status::make(Errc::aliasInUse, path, "open", "alias " + alias + " in use");
  OpenOptions oo;
  oo.exclusive = opt.exclusive.value_or(!settings_.sharedByDefault);
  oo.readOnly = opt.readOnly;
  oo.memoPath = opt.memoPath;
  auto a = std::unique_ptr<WorkArea>(new WorkArea);
  // ws_ is set before addBag, because compiling the tags reads the workspace's compiler.
  a->ws_ = this;
  a->number_ = n;
  a->alias_ = alias;
  if (Status s = Table::open(path, oo, &a->table_); !s) return s;
  if (opt.openStructuralIndex) {
    std::string cdx = indexPathFor(path);
    if (detail::env().exists(cdx))
      if (Status s = a->addBag(cdx); !s) return s;
  }
  if (Status s = a->goTop(); !s) return s;
  // The area enters its slot only after the table, the structural index and goTop have all
  // succeeded. On any failure the unique_ptr destroys it.
  areas_[size_t(n)] = std::move(a);
  ++generation_;
  selected_ = n;
  if (opened) *opened = n;
  return {};
}

Status Workspace::close(int n) {
  if (n == 0) n = selected_;
  WorkArea* a = area(n);
  if (!a) return {};
  // A failed final write does not stop the close. writeAll's failure is reported ahead of the
  // table close's.
  Status s = a->writeAll();
  // Relations into the closing area end with it.
  for (auto& other : areas_)
    if (other)
      std::erase_if(other->relations_, [&](const std::unique_ptr<WorkArea::Relation>& r) { return r->child == n; });
  // Cursor, orders and bags are destroyed before the table closes.
  a->cursor_.reset();
  a->orders_.clear();
  a->bags_.clear();
  Status c = a->table_->close();
  a->table_.reset();
  areas_[size_t(n)].reset();
  ++generation_;
  return s ? c : s;
}

Status Workspace::closeAll() {
  Status first;
  // Every open area is closed even after a failure, and the first failure is returned.
  for (int i = 1; i <= kMaxAreas; ++i) {
    if (!areas_[size_t(i)]) continue;
    Status s = close(i);
    if (first && !s) first = s;
  }
  return first;
}

Status Workspace::commitAll() {
  Status first;
  // Each open area is committed even after a failure, and the first failure is returned.
  for (auto& a : areas_) {
    if (!a) continue;
    Status s = a->commit();
    if (first && !s) first = s;
  }
  return first;
}

}  // namespace dbf
