// What the engine needs of an expression evaluator, without depending on one.
//
// Index keys, FOR conditions, filters and relations are expression texts. The
// engine stores the texts and evaluates them through these interfaces; the
// xBase runtime implements them and gives each Workspace its compiler (one
// per runtime, so two runtimes in a process never run each other's keys).
// Tags read from an index file and filters given as text are compiled
// through it. The FOR condition "!Deleted()" (any letter case and blanks) is
// handled by the engine itself and needs no compiler.
//
// A key or FOR text that goes into or comes out of an index file is data:
// anyone who can write the shared folder can write it. It is compiled with
// ExprOrigin::File, and the compiler then allows only what cannot change
// anything (no function with side effects, no macro, no assignment).
//
// Evaluation happens on the current record of a work area: the runtime reads
// the record's fields through WorkArea's field accessors (fieldIndex(),
// getString()/getNumber()/getDate()/getLogical()/getMemo(), field(i) for type,
// width and decimals).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "dbf/status.h"

namespace dbf {

class WorkArea;

// A typed key or seek value.
struct KeyValue {
  enum class Type { Character, Numeric, Date, Logical };
  Type type = Type::Character;
  std::string text;   // Character: bytes (Windows-1252)
  double number = 0;  // Numeric
  int32_t date = 0;   // Date: Julian day, 0 = empty
  bool logical = false;

  static KeyValue character(std::string s) {
    KeyValue v;
    v.type = Type::Character;
    v.text = std::move(s);
    return v;
  }
  static KeyValue numeric(double d) {
    KeyValue v;
    v.type = Type::Numeric;
    v.number = d;
    return v;
  }
  static KeyValue dateValue(int32_t jd) {
    KeyValue v;
    v.type = Type::Date;
    v.date = jd;
    return v;
  }
  static KeyValue boolean(bool b) {
    KeyValue v;
    v.type = Type::Logical;
    v.logical = b;
    return v;
  }
  bool operator==(const KeyValue&) const = default;
};

// A key expression compiled by the runtime.
class CompiledKey {
 public:
  virtual ~CompiledKey() = default;
  // Evaluates on the current record of `area`. A character key must have the
  // same width on every record (the tag's key length).
  virtual Status eval(WorkArea& area, KeyValue* out) = 0;
  // A character key that reads nothing but the record's own fields may also
  // be computed from the record's bytes (the deleted flag, then the fields,
  // as Table::recordBytes() gives them), which index builds use: writes the
  // key, cut or blank padded to `length` bytes, exactly as eval() and the
  // tag's encoding would give it. False when this key has no such form in
  // `area`; eval() then serves.
  virtual bool fromRecord(WorkArea& /*area*/, std::string_view /*record*/, char* /*out*/, size_t /*length*/) {
    return false;
  }
};

// A logical expression compiled by the runtime (filters, FOR conditions).
class CompiledCondition {
 public:
  virtual ~CompiledCondition() = default;
  virtual Status eval(WorkArea& area, bool* out) = 0;
};

// Adapters for keys and conditions written in C++.
std::unique_ptr<CompiledKey> makeKey(std::function<KeyValue(WorkArea&)> fn);
std::unique_ptr<CompiledCondition> makeCondition(std::function<bool(WorkArea&)> fn);

// Where an expression text comes from (see above).
enum class ExprOrigin { Program, File };

// The compiler a Workspace uses (Workspace::setCompiler).
class ExprCompiler {
 public:
  virtual ~ExprCompiler() = default;
  // `area` is the work area the expression will run in (for field lookup);
  // a text the compiler rejects gives Errc::expression with its message.
  virtual Status compileKey(std::string_view text, WorkArea& area, ExprOrigin origin,
                            std::unique_ptr<CompiledKey>* out) = 0;
  virtual Status compileCondition(std::string_view text, WorkArea& area, ExprOrigin origin,
                                  std::unique_ptr<CompiledCondition>* out) = 0;
};

// True for "!Deleted()" and its spellings ("! DELETED ( )", ".NOT. deleted()").
bool isNotDeletedCondition(std::string_view text);

}  // namespace dbf
