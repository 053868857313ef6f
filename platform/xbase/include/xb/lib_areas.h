// The runtime's work areas over the table engine.
//
// DbfAreas owns the engine's Workspace, shows it to expressions through the
// WorkAreas seam (fields by name, aliases, the current area) and is that
// workspace's expression compiler, so index keys read from a .cdx, FOR
// conditions, text filters and relation keys run through this runtime's
// evaluator:
//
//   xb::Runtime rt;
//   xb::registerLibrary(rt);
//   xb::DbfAreas areas(rt);        // rt.setWorkAreas(&areas)
//
// Each runtime has its own DbfAreas, so several runtimes may live in one
// process. A DbfAreas refers to its Runtime, so it is declared after it and
// goes first. Keys and conditions evaluate with their own area selected for
// the moment, so unqualified field names find that area's fields. Key and
// FOR texts of index files compile with Runtime::tryCompileData(): only
// the functions the registry marks pure.
//
// Engine failures become the runtime's error objects through
// dbf::errorInfo() only (engineError below): an open refused by another
// user is general code 21 with os code 32, a refused append 40, a damaged
// file 32, each naming the file and the record or page; failed OS calls of
// the library go through hostError() beside it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "dbf/expr.h"
#include "dbf/status.h"
#include "dbf/workarea.h"
#include "host/status.h"
#include "xb/areas.h"
#include "xb/runtime.h"

namespace xb {

class DbfAreas final : public WorkAreas, public dbf::ExprCompiler {
 public:
  explicit DbfAreas(Runtime& rt);
  ~DbfAreas() override;
  DbfAreas(const DbfAreas&) = delete;
  DbfAreas& operator=(const DbfAreas&) = delete;

  dbf::Workspace& workspace() { return ws_; }
  Runtime& runtime() { return rt_; }
  // The area in use under number n (0: the current one), or null.
  dbf::WorkArea* area(int n = 0) { return ws_.area(n == 0 ? ws_.selected() : n); }
  // Call after opening, closing or restructuring areas outside the library
  // functions, so compiled expressions resolve their fields again.
  void layoutChanged() { ++layout_; }
  // The runtime's SET state copied into the engine (deleted, exact, soft
  // seek, shared default); the library does it before each engine call.
  void syncSettings() {
    const Settings& s = rt_.settings();
    dbf::Settings& d = ws_.settings();
    d.sharedByDefault = !s.exclusive;
    d.deletedHidden = s.deleted;
    d.exact = s.exact;
    d.softSeek = s.softSeek;
  }

  // WorkAreas
  int currentArea() const override;
  int areaOfAlias(std::string_view alias) const override;
  void selectArea(int area) override;
  int fieldPos(int area, std::string_view name) const override;
  FieldInfo fieldInfo(int area, int pos) const override;
  Value fieldGet(Runtime& rt, int area, int pos) override;
  void fieldPut(Runtime& rt, int area, int pos, const Value& v) override;
  bool putCurrentField(Runtime& rt, FieldSlot& slot, std::string_view name, const Value& v) override;
  std::uint64_t layoutVersion() const override { return layout_; }

  // dbf::ExprCompiler
  dbf::Status compileKey(std::string_view text, dbf::WorkArea& area, dbf::ExprOrigin origin,
                         std::unique_ptr<dbf::CompiledKey>* out) override;
  dbf::Status compileCondition(std::string_view text, dbf::WorkArea& area, dbf::ExprOrigin origin,
                               std::unique_ptr<dbf::CompiledCondition>* out) override;

 private:
  ExprRef compile(std::string_view text, dbf::ExprOrigin origin, dbf::Status* error) const;
  [[gnu::noinline]] bool findAndPut(Runtime& rt, FieldSlot& slot, std::string_view name, const Value& v);
  Runtime& rt_;
  dbf::Workspace ws_;
  // Tells this object's field slots from another's, even one made later at
  // the same address.
  const std::uint64_t id_;
  std::uint64_t layout_ = 1;
  WorkAreas* previousAreas_ = nullptr;
};

// The DbfAreas installed in rt, or null.
DbfAreas* dbfAreas(Runtime& rt);

// The two crossings from the layers below into the runtime's errors.
//
// An engine failure as the runtime's error object: the general code, os
// code, file and answers of dbf::errorInfo(); the record, block or page the
// status names in the description ("Corruption detected (page 0x400)"); the
// status's detail in cargo.
ErrorRef engineError(const dbf::Status& st, std::string_view operation);
// Raises it and returns the handler's answer (retry, default or substitute).
Runtime::Outcome raiseEngineError(Runtime& rt, const dbf::Status& st, std::string_view operation);
// A failed OS call: `genCode` names what failed (kErrOpen, kErrCreate,
// kErrRead, kErrWrite ...); the os code is the status's Windows number, the
// file the name the program gave (the status's own file when empty), cargo
// the status's message with the errno. Callers add the answers they allow
// (canRetry, canDefault) and raise it.
ErrorRef hostError(int genCode, const host::Status& st, std::string_view operation, std::string_view fileName = {});

// Raises, one by one, the tags the last opening of an index left out of the
// area's order list (dbf::WorkArea::tagProblems()); each error names the
// index file and the tag and can be defaulted, since the table stays usable.
void raiseTagProblems(Runtime& rt, const dbf::WorkArea& area, std::string_view operation);

// The value of a key or seek as the engine takes it; false for NIL, arrays,
// blocks and objects.
bool toKeyValue(const Value& v, dbf::KeyValue& out);
bool toKeyValue(Value&& v, dbf::KeyValue& out);  // a text is moved, not copied
Value fromKeyValue(const dbf::KeyValue& k);

}  // namespace xb
