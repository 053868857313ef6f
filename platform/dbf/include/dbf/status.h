// Engine status: the one way a bad file or a failed OS call leaves the engine.
//
// A Status names what went wrong (Errc), the file, where in it (header, record
// n, block n, page n), the operation and the errno / Windows-style OS code.
// Broken invariants of the engine's own code are asserts, not statuses.
// errorInfo() is the single place that turns a Status into the general codes
// (gencode.h) the runtime's error object carries; nothing else invents codes.
#pragma once

#include <string>
#include <utility>

#include "dbf/gencode.h"

namespace dbf {

enum class Errc {
  ok = 0,
  notFound,  // file or path missing
  sharing,   // another user holds the file (open refused)
  accessDenied,
  createFailed,
  io,            // read or write failed (errno set)
  corrupt,       // the file's bytes are not a valid table, memo or index
  lockRefused,   // record or file lock held by another user
  appendLocked,  // append refused: header lock held by another user
  notExclusive,  // pack, zap, index creation need exclusive use
  readOnly,      // write on a table opened read-only
  notLocked,     // shared write without the record or file lock
  badArgument,   // caller error: bad field, bad record number, bad structure
  noTable,       // work area without a table
  noOrder,       // no controlling order / unknown tag
  aliasInUse,
  noFreeArea,
  expression,  // key or condition text the compiler rejected
  tagRefused,  // a tag of an index file left out: its key cannot or may not run here
  unsupported,
};

// Most calls succeed, many per record: an ok status is three integers and a
// null pointer, built and dropped inline. The texts of a failure live in a
// block allocated when the first of them is set.
struct [[nodiscard]] Status {
  Errc code = Errc::ok;
  int osError = 0;  // errno when an OS call failed, else 0
  int winCode = 0;  // Windows-style code (32 sharing violation, 2 not found...)

  Status() noexcept {}
  ~Status() {
    if (texts_) dropTexts();
  }
  Status(const Status& o) : code(o.code), osError(o.osError), winCode(o.winCode) {
    if (o.texts_) copyTexts(o);
  }
  Status(Status&& o) noexcept : code(o.code), osError(o.osError), winCode(o.winCode), texts_(o.texts_) {
    o.texts_ = nullptr;
  }
  Status& operator=(Status o) noexcept {
    code = o.code;
    osError = o.osError;
    winCode = o.winCode;
    std::swap(texts_, o.texts_);
    return *this;
  }

  bool ok() const { return code == Errc::ok; }
  explicit operator bool() const { return ok(); }
  std::string message() const;

  // The texts, empty when not set: the host path of the file concerned;
  // where in it ("header", "record 17", "block 12", "page 0x400"); the
  // operation ("open", "read", "write", "lock", "append", ...); a short
  // human text.
  const std::string& file() const;
  const std::string& where() const;
  const std::string& operation() const;
  const std::string& detail() const;
  void setFile(std::string v);
  void setWhere(std::string v);
  void setOperation(std::string v);
  void setDetail(std::string v);

  static Status Ok() { return {}; }
  static Status make(Errc c, std::string file, std::string operation, std::string detail = {}, std::string where = {});
  static Status corrupt(std::string file, std::string where, std::string detail) {
    return make(Errc::corrupt, std::move(file), "read", std::move(detail), std::move(where));
  }

 private:
  struct Texts;
  Texts& texts();
  void copyTexts(const Status& o);
  void dropTexts();
  Texts* texts_ = nullptr;
};

// What the runtime's error object needs from an engine failure: a general
// code of the one table in gencode.h and that table's description.
struct ErrorInfo {
  int genCode = 0;          // xBase general code: 21 open, 32 corruption, 40 append lock...
  int osCode = 0;           // Windows-style OS code (32 = sharing violation)
  std::string description;  // the general code's description ("Open error", ...)
  std::string file;
  std::string where;  // the record, block or page concerned, when the status names one
  std::string operation;
  bool canDefault = false;  // the handler may answer "default" (sharing conditions)
  bool canRetry = false;
};

ErrorInfo errorInfo(const Status& s);

}  // namespace dbf
