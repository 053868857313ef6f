#include "dbf/status.h"

namespace dbf {

const std::string& Status::noText() {
  static const std::string empty;
  return empty;
}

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
