#include "host/status.h"

#include <cerrno>
#include <cstring>

namespace host {

Status Status::error(int winCode, int errnoValue, std::string operation, std::string file) {
  Status s;
  s.code_ = winCode == win::kOk ? win::kGenFailure : winCode;
  s.errno_ = errnoValue;
  s.operation_ = std::move(operation);
  s.file_ = std::move(file);
  return s;
}

Status Status::fromErrno(int errnoValue, std::string operation, std::string file) {
  return error(winCodeFromErrno(errnoValue), errnoValue, std::move(operation), std::move(file));
}

int winCodeFromErrno(int e) {
  switch (e) {
    case 0:
      return win::kOk;
    case ENOENT:
      return win::kFileNotFound;
    case ENOTDIR:
      return win::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return win::kAccessDenied;
    case EMFILE:
    case ENFILE:
      return win::kTooManyOpenFiles;
    case EBADF:
      return win::kInvalidHandle;
    case ENOMEM:
      return win::kNotEnoughMemory;
    case EROFS:
      return win::kWriteProtect;
    case EAGAIN:
    case EDEADLK:
      return win::kLockViolation;
    case EEXIST:
      return win::kFileExists;
    case EINVAL:
      return win::kInvalidParameter;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return win::kDiskFull;
    case ENOTEMPTY:
      return win::kDirNotEmpty;
    case ENAMETOOLONG:
      return win::kFilenameTooLong;
    case ENOTSUP:
      return win::kNotSupported;
    case EXDEV:
      return win::kNotSameDevice;
    default:
      return win::kGenFailure;
  }
}

const char* winCodeText(int code) {
  switch (code) {
    case win::kOk:
      return "success";
    case win::kFileNotFound:
      return "file not found";
    case win::kPathNotFound:
      return "path not found";
    case win::kTooManyOpenFiles:
      return "too many open files";
    case win::kAccessDenied:
      return "access denied";
    case win::kInvalidHandle:
      return "invalid handle";
    case win::kNotEnoughMemory:
      return "not enough memory";
    case win::kInvalidDrive:
      return "drive not available";
    case win::kNotSameDevice:
      return "not the same device";
    case win::kWriteProtect:
      return "write protected";
    case win::kNotReady:
      return "device not ready";
    case win::kSharingViolation:
      return "sharing violation";
    case win::kLockViolation:
      return "lock violation";
    case win::kHandleEof:
      return "end of file";
    case win::kFileExists:
      return "file exists";
    case win::kInvalidParameter:
      return "invalid parameter";
    case win::kDiskFull:
      return "disk full";
    case win::kInvalidName:
      return "invalid name";
    case win::kDirNotEmpty:
      return "folder not empty";
    case win::kAlreadyExists:
      return "already exists";
    case win::kFilenameTooLong:
      return "name too long";
    case win::kNotSupported:
      return "not supported";
    default:
      return "general failure";
  }
}

std::string Status::message() const {
  if (isOk()) return "success";
  std::string m = operation_;
  if (!file_.empty()) m += (m.empty() ? "" : " ") + file_;
  if (!m.empty()) m += ": ";
  m += winCodeText(code_);
  m += " (" + std::to_string(code_);
  if (errno_ != 0) m += "; errno " + std::to_string(errno_) + ": " + std::strerror(errno_);
  m += ")";
  return m;
}

}  // namespace host
