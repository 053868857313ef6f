#include "xb/lib_areas.h"

#include <array>
#include <atomic>
#include <optional>
#include <string>

#include "host/codepage.h"
#include "host/confine.h"
#include "record_key.h"
#include "dbf/value.h"
#include "xb/error.h"
#include "xb/tables.h"

namespace xb {
namespace {

// Evaluates with `area` selected, so unqualified names find its fields, and
// gives the selection back whatever happens.
class SelectFor {
 public:
  SelectFor(dbf::Workspace& ws, int area) : ws_(ws), saved_(ws.selected()) {
    if (area != saved_) (void)ws_.select(area);
  }
  ~SelectFor() {
    if (ws_.selected() != saved_) (void)ws_.select(saved_);
  }
  SelectFor(const SelectFor&) = delete;
  SelectFor& operator=(const SelectFor&) = delete;

 private:
  dbf::Workspace& ws_;
  int saved_;
};

dbf::Status expressionStatus(const ExprRef& e, const std::string& detail) {
  return dbf::Status::make(dbf::Errc::expression, "", "evaluate", detail, e ? e->source() : std::string());
}

// Runs an expression for the engine. An error the handler does not absorb
// ends the evaluation as an engine status, so the engine's own state stays
// consistent instead of being unwound through.
dbf::Status evaluate(Runtime& rt, dbf::Workspace& ws, const ExprRef& e, dbf::WorkArea& area, Value& out) {
  SelectFor sel(ws, area.number());
  try {
    try {
      out = rt.eval(e);
    } catch (const BreakException&) {
      throw;
    } catch (const QuitException&) {
      throw;
    } catch (...) {
      // Never unwind a foreign exception through the engine: the handler
      // sees it, and its substitute is the value.
      out = rt.raiseForeign(e ? e->source() : std::string());
    }
  } catch (const BreakException& b) {
    ErrorRef err = asError(b.value);
    return expressionStatus(e, err ? err->summary() : std::string("break"));
  }
  return {};
}

class RuntimeKey final : public dbf::CompiledKey {
 public:
  RuntimeKey(DbfAreas& owner, ExprRef e, const dbf::WorkArea& area, std::unique_ptr<detail::RecordKey> direct)
      : owner_(owner),
        e_(std::move(e)),
        area_(&area),
        direct_(std::move(direct)),
        confined_(host::confinementFolder()) {}
  dbf::Status eval(dbf::WorkArea& area, dbf::KeyValue* out) override {
    // A key that confined code compiled stays confined on later updates.
    std::optional<host::ScopedConfinement> confined;
    if (confined_) confined.emplace(confined_);
    Value v;
    if (dbf::Status s = evaluate(owner_.runtime(), owner_.workspace(), e_, area, v); !s) return s;
    if (!toKeyValue(std::move(v), *out)) return expressionStatus(e_, "a key must be a text, number, date or logical");
    return {};
  }
  bool fromRecord(dbf::WorkArea& area, std::string_view record, char* out, size_t length) override {
    // The fields were found in the area the key was compiled for.
    return direct_ && &area == area_ && direct_->write(record, out, length);
  }

 private:
  DbfAreas& owner_;
  ExprRef e_;
  const dbf::WorkArea* area_;
  std::unique_ptr<detail::RecordKey> direct_;
  host::ConfinedFolder confined_;
};

class RuntimeCondition final : public dbf::CompiledCondition {
 public:
  RuntimeCondition(DbfAreas& owner, ExprRef e)
      : owner_(owner), e_(std::move(e)), confined_(host::confinementFolder()) {}
  dbf::Status eval(dbf::WorkArea& area, bool* out) override {
    // A filter that confined code set stays confined when it runs later.
    std::optional<host::ScopedConfinement> confined;
    if (confined_) confined.emplace(confined_);
    Value v;
    if (dbf::Status s = evaluate(owner_.runtime(), owner_.workspace(), e_, area, v); !s) return s;
    if (!v.isLogical()) return expressionStatus(e_, "a condition must be logical");
    *out = v.asLogical();
    return {};
  }

 private:
  DbfAreas& owner_;
  ExprRef e_;
  host::ConfinedFolder confined_;
};

}  // namespace

namespace {
// The one DbfAreas installed, so library calls find it without a dynamic_cast.
DbfAreas* gInstalled = nullptr;
std::atomic<std::uint64_t> gLastAreasId{0};
}  // namespace

DbfAreas::DbfAreas(Runtime& rt) : rt_(rt), id_(++gLastAreasId) {
  gInstalled = this;
  previousAreas_ = rt.workAreas();
  rt.setWorkAreas(this);
  ws_.setCompiler(this);
  syncSettings();
}

DbfAreas::~DbfAreas() {
  if (gInstalled == this) gInstalled = nullptr;
  (void)ws_.closeAll();
  if (rt_.workAreas() == this) rt_.setWorkAreas(previousAreas_);
}

DbfAreas* dbfAreas(Runtime& rt) {
  WorkAreas* w = rt.workAreas();
  if (w && w == gInstalled) return gInstalled;
  return dynamic_cast<DbfAreas*>(w);
}

int DbfAreas::currentArea() const { return ws_.selected(); }

int DbfAreas::areaOfAlias(std::string_view alias) const {
  dbf::WorkArea* a = const_cast<dbf::Workspace&>(ws_).area(alias);
  return a ? a->number() : 0;
}

void DbfAreas::selectArea(int area) { (void)ws_.select(area); }

int DbfAreas::fieldPos(int area, std::string_view name) const {
  dbf::WorkArea* a = const_cast<dbf::Workspace&>(ws_).area(area);
  return a ? a->fieldIndex(name) + 1 : 0;
}

FieldInfo DbfAreas::fieldInfo(int area, int pos) const {
  dbf::WorkArea* a = const_cast<dbf::Workspace&>(ws_).area(area);
  if (!a || pos < 1 || pos > a->fieldCount()) return {};
  const dbf::Field& f = a->field(pos - 1);
  return FieldInfo{f.type, f.length, f.decimals};
}

Value DbfAreas::fieldGet(Runtime& rt, int area, int pos) {
  dbf::WorkArea* a = ws_.area(area);
  if (!a || pos < 1 || pos > a->fieldCount()) {
    auto err = std::make_shared<Error>(kErrNoTable, "FIELDGET");
    err->canDefault = true;
    Runtime::Outcome o = rt.raise(err);
    return o.answer == Runtime::Answer::Substitute ? o.value : Value();
  }
  int i = pos - 1;
  const dbf::Field& f = a->field(i);
  switch (f.type) {
    case 'N':
    case 'F':
      return Value::number(a->getNumber(i), f.length, f.decimals);
    case 'D':
      return Value::date(a->getDate(i));
    case 'L':
      return Value::logical(a->getLogical(i));
    case 'M': {
      while (true) {
        std::string text;
        dbf::Status st = a->getMemo(i, &text);
        if (st) return Value::memo(std::move(text));
        Runtime::Outcome o = raiseEngineError(rt, st, f.name);
        if (o.answer == Runtime::Answer::Substitute) return o.value;
        if (o.answer == Runtime::Answer::Default) return Value::memo("");
      }
    }
    default:
      return Value::text(a->getString(i));
  }
}

namespace {

[[gnu::cold]] void raiseNoField(Runtime& rt) {
  auto err = std::make_shared<Error>(kErrNoTable, "FIELDPUT");
  err->canDefault = true;
  rt.raise(err);
}

[[gnu::cold]] void raiseFieldType(Runtime& rt, const dbf::Field& f, const Value& v) {
  auto err = std::make_shared<Error>(kErrDataType, f.name);
  err->args = {v};
  err->hasArgs = true;
  err->canDefault = true;
  err->subSystem = "DBFCDX";
  err->subCode = 1020;
  rt.raise(err);
}

// The value type a field of each type letter takes: numbers for N and F,
// dates for D, logicals for L, texts for C, M and any other.
constexpr std::array<Type, 256> kTypeFor = [] {
  std::array<Type, 256> t{};
  t.fill(Type::Text);
  t['N'] = t['F'] = Type::Number;
  t['D'] = Type::Date;
  t['L'] = Type::Logical;
  return t;
}();

[[gnu::always_inline]] inline dbf::Status putValue(dbf::WorkArea& a, int i, char fieldType, const Value& v) {
  switch (fieldType) {
    case 'N':
    case 'F':
      return a.putNumber(i, v.asNumber());
    case 'D':
      return a.putDate(i, v.asDate());
    case 'L':
      return a.putLogical(i, v.asLogical());
    case 'M':
      return a.putMemo(i, v.asText());
    default:
      return a.putString(i, v.asText());
  }
}

// A failed write raised under the field's name, and written again for as
// long as the handler answers retry.
[[gnu::noinline]] void putAgain(Runtime& rt, dbf::WorkArea& a, int i, const Value& v, dbf::Status st) {
  const dbf::Field& f = a.field(i);
  while (raiseEngineError(rt, st, f.name).answer == Runtime::Answer::Retry) {
    st = putValue(a, i, f.type, v);
    if (st) return;
  }
}

// Field i (0-based) of a's current record set to v: a value of the wrong
// type is the data type error; an engine failure may be retried.
inline void putField(Runtime& rt, dbf::WorkArea& a, int i, const Value& v) {
  const dbf::Field& f = a.field(i);
  if (v.type() != kTypeFor[static_cast<unsigned char>(f.type)]) return raiseFieldType(rt, f, v);
  dbf::Status st = putValue(a, i, f.type, v);
  if (!st) [[unlikely]]
    putAgain(rt, a, i, v, std::move(st));
}

}  // namespace

void DbfAreas::fieldPut(Runtime& rt, int area, int pos, const Value& v) {
  dbf::WorkArea* a = ws_.area(area);
  if (!a || pos < 1 || pos > a->fieldCount()) return raiseNoField(rt);
  putField(rt, *a, pos - 1, v);
}

bool DbfAreas::putCurrentField(Runtime& rt, FieldSlot& slot, std::string_view name, const Value& v) {
  // Any open, close or selection moves the workspace's generation, so a
  // slot of the same generation still holds a live area of that layout.
  if (slot.owner != id_ || slot.generation != ws_.generation() || slot.layout != layout_) [[unlikely]]
    return findAndPut(rt, slot, name, v);
  if (!slot.area) return false;
  putField(rt, *static_cast<dbf::WorkArea*>(slot.area), slot.pos - 1, v);
  return true;
}

bool DbfAreas::findAndPut(Runtime& rt, FieldSlot& slot, std::string_view name, const Value& v) {
  dbf::WorkArea* a = ws_.area(ws_.selected());
  int pos = 0;
  if (a) {
    // After a mere change of selection the field is usually where it was;
    // its name tells, without a search through every field.
    const bool same = slot.owner == id_ && slot.pos > 0 && slot.pos <= a->fieldCount() &&
                      host::equalNoCase1252(a->field(slot.pos - 1).name, name);
    pos = same ? slot.pos : a->fieldIndex(name) + 1;
  }
  slot = FieldSlot{id_, layout_, ws_.generation(), pos > 0 ? a : nullptr, pos};
  if (pos == 0) return false;
  putField(rt, *a, pos - 1, v);
  return true;
}

ExprRef DbfAreas::compile(std::string_view text, dbf::ExprOrigin origin, dbf::Status* error) const {
  std::string message;
  ExprRef e =
      origin == dbf::ExprOrigin::File ? rt_.tryCompileData(text, &message) : Runtime::tryCompile(text, &message);
  if (!e) *error = dbf::Status::make(dbf::Errc::expression, "", "compile", message, std::string(text));
  return e;
}

dbf::Status DbfAreas::compileKey(std::string_view text, dbf::WorkArea& area, dbf::ExprOrigin origin,
                                 std::unique_ptr<dbf::CompiledKey>* out) {
  dbf::Status st;
  ExprRef e = compile(text, origin, &st);
  if (e)
    *out = std::make_unique<RuntimeKey>(*this, std::move(e), area,
                                        detail::RecordKey::recognise(text, area, rt_.functions()));
  return st;
}

dbf::Status DbfAreas::compileCondition(std::string_view text, dbf::WorkArea&, dbf::ExprOrigin origin,
                                       std::unique_ptr<dbf::CompiledCondition>* out) {
  dbf::Status st;
  ExprRef e = compile(text, origin, &st);
  if (e) *out = std::make_unique<RuntimeCondition>(*this, std::move(e));
  return st;
}

ErrorRef engineError(const dbf::Status& st, std::string_view operation) {
  dbf::ErrorInfo info = dbf::errorInfo(st);
  std::string description = info.description;
  // Where in the file it went wrong, so the report leads to the damage.
  if (!info.where.empty()) description += " (" + info.where + ")";
  auto err = std::make_shared<Error>(info.genCode, std::string(operation), std::move(description));
  err->osCode = info.osCode;
  err->fileName = info.file;
  err->canDefault = info.canDefault;
  err->canRetry = info.canRetry;
  err->subSystem = "DBFCDX";
  err->subCode = 1000 + info.genCode;
  if (!st.detail().empty()) err->cargo = Value::text(st.detail());
  return err;
}

Runtime::Outcome raiseEngineError(Runtime& rt, const dbf::Status& st, std::string_view operation) {
  return rt.raise(engineError(st, operation));
}

ErrorRef hostError(int genCode, const host::Status& st, std::string_view operation, std::string_view fileName) {
  auto err = std::make_shared<Error>(genCode, std::string(operation));
  err->osCode = st.code();
  err->fileName = std::string(fileName.empty() ? std::string_view(st.file()) : fileName);
  err->cargo = Value::text(st.message());
  return err;
}

void raiseTagProblems(Runtime& rt, const dbf::WorkArea& area, std::string_view operation) {
  for (const dbf::Status& st : area.tagProblems()) raiseEngineError(rt, st, operation);
}

bool toKeyValue(const Value& v, dbf::KeyValue& out) {
  switch (v.type()) {
    case Type::Text:
      out = dbf::KeyValue::character(v.asText());
      return true;
    case Type::Number:
      out = dbf::KeyValue::numeric(v.asNumber());
      return true;
    case Type::Date:
      out = dbf::KeyValue::dateValue(v.asDate());
      return true;
    case Type::Logical:
      out = dbf::KeyValue::boolean(v.asLogical());
      return true;
    default:
      return false;
  }
}

bool toKeyValue(Value&& v, dbf::KeyValue& out) {
  if (!v.isText()) return toKeyValue(static_cast<const Value&>(v), out);
  out = dbf::KeyValue::character(std::move(v.mutableText()));
  return true;
}

Value fromKeyValue(const dbf::KeyValue& k) {
  switch (k.type) {
    case dbf::KeyValue::Type::Character:
      return Value::text(k.text);
    case dbf::KeyValue::Type::Numeric:
      return Value::number(k.number);
    case dbf::KeyValue::Type::Date:
      return Value::date(k.date);
    case dbf::KeyValue::Type::Logical:
      return Value::logical(k.logical);
  }
  return {};
}

std::string fieldText(const dbf::WorkArea& a, std::string_view field) {
  int i = a.fieldIndex(field);
  return i < 0 ? std::string() : a.getString(i);
}

double fieldNumber(const dbf::WorkArea& a, std::string_view field) {
  int i = a.fieldIndex(field);
  if (i < 0) return 0;
  return a.field(i).type == 'N' ? a.getNumber(i) : dbf::parseNumber(a.getString(i));
}

bool fieldLogical(const dbf::WorkArea& a, std::string_view field) {
  int i = a.fieldIndex(field);
  return i >= 0 && a.field(i).type == 'L' && a.getLogical(i);
}

bool putFieldText(dbf::WorkArea& a, std::string_view field, std::string_view value) {
  int i = a.fieldIndex(field);
  return i >= 0 && a.putString(i, value).ok();
}

}  // namespace xb
