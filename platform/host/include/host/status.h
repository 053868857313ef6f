// Outcome of an operating-system call, told the way Windows tells it.
//
// The layers above were written against Windows error numbers (the table
// engine reports "os code 32" for a file another workstation holds), so every
// failure here carries the Windows code first, then the errno that caused it,
// the operation and the file name for the message and the error log.
#pragma once

#include <cassert>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace host {

// The Windows error numbers this layer produces.
namespace win {
inline constexpr int kOk = 0;
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kNotEnoughMemory = 8;
inline constexpr int kInvalidDrive = 15;
inline constexpr int kNotSameDevice = 17;
inline constexpr int kWriteProtect = 19;
inline constexpr int kNotReady = 21;
inline constexpr int kSharingViolation = 32;
inline constexpr int kLockViolation = 33;
inline constexpr int kHandleEof = 38;
inline constexpr int kFileExists = 80;
inline constexpr int kInvalidParameter = 87;
inline constexpr int kDiskFull = 112;
inline constexpr int kInvalidName = 123;
inline constexpr int kDirNotEmpty = 145;
inline constexpr int kAlreadyExists = 183;
inline constexpr int kFilenameTooLong = 206;
inline constexpr int kNotSupported = 50;
inline constexpr int kGenFailure = 31;
}  // namespace win

class Status {
 public:
  Status() = default;  // success

  static Status ok() { return {}; }
  // A failure with a Windows code; errnoValue is 0 when no OS call failed.
  static Status error(int winCode, int errnoValue, std::string operation, std::string file);
  // A failed OS call: the Windows code is derived from errno.
  static Status fromErrno(int errnoValue, std::string operation, std::string file);

  bool isOk() const { return code_ == win::kOk; }
  explicit operator bool() const { return isOk(); }

  int code() const { return code_; }       // Windows error number, 0 on success
  int sysErrno() const { return errno_; }  // errno behind it, 0 when none
  const std::string& operation() const { return operation_; }
  const std::string& file() const { return file_; }

  // "open DATA/DatDecla.dbf: sharing violation (32; errno 11: Resource ...)"
  std::string message() const;

 private:
  int code_ = win::kOk;
  int errno_ = 0;
  std::string operation_;
  std::string file_;
};

// The Windows code for an errno (ENOENT -> 2, EACCES -> 5, EEXIST -> 80 ...).
int winCodeFromErrno(int errnoValue);
// Short English text for a Windows code ("sharing violation").
const char* winCodeText(int winCode);

// A value or the status that prevented it.
template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}         // NOLINT: implicit by design
  Result(Status status) : status_(std::move(status)) {  // NOLINT: implicit by design
    assert(!status_.isOk() && "a Result without a value needs a failed status");
  }

  bool isOk() const { return status_.isOk(); }
  explicit operator bool() const { return isOk(); }
  const Status& status() const { return status_; }

  // Only valid when isOk().
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace host
