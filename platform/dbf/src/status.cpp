#include "dbf/status.h"

namespace dbf {

struct Status::Texts {
  std::string file, where, operation, detail;
};

namespace {
const std::string& noText() {
  static const std::string empty;
  return empty;
}
}  // namespace

Status Status::make(Errc c, std::string file, std::string operation, std::string detail, std::string where) {
  Status s;
  s.code = c;
  s.texts_ = new Texts{std::move(file), std::move(where), std::move(operation), std::move(detail)};
  return s;
}

Status::Texts& Status::texts() {
  if (!texts_) texts_ = new Texts;
  return *texts_;
}
void Status::copyTexts(const Status& o) { texts_ = new Texts(*o.texts_); }
void Status::dropTexts() { delete texts_; }

const std::string& Status::file() const { return texts_ ? texts_->file : noText(); }
const std::string& Status::where() const { return texts_ ? texts_->where : noText(); }
const std::string& Status::operation() const { return texts_ ? texts_->operation : noText(); }
const std::string& Status::detail() const { return texts_ ? texts_->detail : noText(); }
void Status::setFile(std::string v) { texts().file = std::move(v); }
void Status::setWhere(std::string v) { texts().where = std::move(v); }
void Status::setOperation(std::string v) { texts().operation = std::move(v); }
void Status::setDetail(std::string v) { texts().detail = std::move(v); }

std::string Status::message() const {
  if (ok()) return "ok";
  std::string m = operation().empty() ? std::string("error") : operation();
  if (!file().empty()) m += " " + file();
  if (!where().empty()) m += " (" + where() + ")";
  if (!detail().empty()) m += ": " + detail();
  if (osError != 0) m += " [errno " + std::to_string(osError) + "]";
  return m;
}

ErrorInfo errorInfo(const Status& s) {
  using namespace codes;
  ErrorInfo e;
  e.file = s.file();
  e.where = s.where();
  e.operation = s.operation();
  e.osCode = s.winCode;
  switch (s.code) {
    case Errc::ok:
      return e;
    case Errc::notFound:
    case Errc::accessDenied:
    case Errc::noFreeArea:
      e.genCode = kErrOpen;
      break;
    case Errc::sharing:
      e.genCode = kErrOpen;
      e.osCode = 32;
      e.canDefault = true;
      e.canRetry = true;
      break;
    case Errc::createFailed:
      e.genCode = kErrCreate;
      break;
    case Errc::io:
      e.genCode = s.operation() == "write" ? kErrWrite : kErrRead;
      break;
    case Errc::corrupt:
      e.genCode = kErrCorruption;
      break;
    case Errc::lockRefused:
    case Errc::appendLocked:
      e.genCode = s.code == Errc::lockRefused ? kErrLock : kErrAppendLock;
      e.osCode = 33;
      e.canDefault = true;
      e.canRetry = true;
      break;
    case Errc::notExclusive:
      e.genCode = kErrShared;
      break;
    case Errc::readOnly:
      e.genCode = kErrReadOnly;
      break;
    case Errc::notLocked:
      e.genCode = kErrUnlocked;
      break;
    case Errc::badArgument:
      e.genCode = kErrArg;
      break;
    case Errc::noTable:
      e.genCode = kErrNoTable;
      break;
    case Errc::noOrder:
      e.genCode = kErrNoOrder;
      break;
    case Errc::aliasInUse:
      e.genCode = kErrDupAlias;
      break;
    case Errc::expression:
      e.genCode = kErrSyntax;
      break;
    case Errc::tagRefused:
      // The table stays open without the tag, so the caller may go on.
      e.genCode = kErrSyntax;
      e.canDefault = true;
      break;
    case Errc::unsupported:
      e.genCode = kErrUnsupported;
      break;
  }
  e.description = std::string(genCodeDescription(e.genCode));
  return e;
}

}  // namespace dbf
