#include "host/file.h"

#include "host/confine.h"
#include "host/faults.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace host {
namespace {

constexpr std::uint64_t kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());

int ofdLock(int fd, short type, std::uint64_t offset, std::uint64_t length, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;  // required for OFD locks
  for (;;) {
    if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

bool isConflict(int e) { return e == EAGAIN || e == EACCES; }

// A failure a test planned for this operation, else success.
Status planned(FileOp op, const fs::path& path) {
  FaultPlan* plan = activeFaults();
  return plan ? plan->check(op, path) : Status::ok();
}

int openRaw(const fs::path& path, int flags, mode_t mode = 0666) {
  for (;;) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

void closeRaw(int fd) {
  if (fd >= 0) ::close(fd);  // EINTR on close still closed the descriptor on Linux
}

Status openError(int e, const char* op, const fs::path& path) {
  if (e == ENOENT) return Status::error(notFoundCode(path), e, op, path.string());
  return Status::fromErrno(e, op, path.string());
}

bool isDirectory(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

// A descriptor of path holding the write lock on the share byte, for erase
// and rename; -1 with the status set otherwise. A folder yields -2 (folders
// are not opened as files and carry no share lock).
int probeUnshared(const fs::path& path, const char* op, Status& status) {
  int fd = openRaw(path, O_RDWR);
  if (fd < 0 && errno == EISDIR) return -2;
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    // No write permission: a write lock is impossible, so only test for one.
    fd = openRaw(path, O_RDONLY);
    if (fd >= 0) {
      if (isDirectory(fd)) {
        closeRaw(fd);
        return -2;
      }
      struct flock fl {};
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      fl.l_start = static_cast<off_t>(kShareLockOffset);
      fl.l_len = 1;
      if (::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) {
        closeRaw(fd);
        status = Status::error(win::kSharingViolation, 0, op, path.string());
        return -1;
      }
      return fd;
    }
  }
  if (fd < 0) {
    status = openError(errno, op, path);
    return -1;
  }
  if (const int e = ofdLock(fd, F_WRLCK, kShareLockOffset, 1, false); e != 0) {
    closeRaw(fd);
    status = isConflict(e) ? Status::error(win::kSharingViolation, e, op, path.string())
                           : Status::fromErrno(e, op, path.string());
    return -1;
  }
  return fd;
}

}  // namespace

int notFoundCode(const fs::path& path) {
  std::error_code ec;
  const fs::path parent = path.parent_path();
  if (parent.empty() || fs::is_directory(parent, ec)) return win::kFileNotFound;
  return win::kPathNotFound;
}

File::~File() { close(); }

File::File(File&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), access_(other.access_), share_(other.share_) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    access_ = other.access_;
    share_ = other.share_;
    other.fd_ = -1;
  }
  return *this;
}

Status File::open(const fs::path& path, Access access, Share share, Disposition disposition) {
  close();
  if (Status s = planned(FileOp::Open, path); !s) return s;
  if (disposition != Disposition::OpenExisting)
    if (Status s = checkConfinedWrite(path, "open"); !s) return s;
  int flags = 0;
  switch (disposition) {
    case Disposition::OpenExisting:
      break;
    case Disposition::OpenAlways:
    case Disposition::CreateAlways:
      flags |= O_CREAT;
      break;
    case Disposition::CreateNew:
      flags |= O_CREAT | O_EXCL;
      break;
  }
  // A write lock needs a writable descriptor, and so does emptying the file.
  const bool wantWrite =
      access == Access::ReadWrite || share == Share::Exclusive || disposition == Disposition::CreateAlways;
  int fd = openRaw(path, flags | (wantWrite ? O_RDWR : O_RDONLY));
  bool writable = wantWrite;
  if (fd < 0 && wantWrite && access == Access::Read && disposition != Disposition::CreateAlways &&
      (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fd = openRaw(path, flags | O_RDONLY);
    writable = false;
  }
  if (fd < 0) return openError(errno, "open", path);
  if (isDirectory(fd)) {
    closeRaw(fd);
    return Status::error(win::kAccessDenied, EISDIR, "open", path.string());
  }
  const short type = share == Share::Exclusive && writable ? F_WRLCK : F_RDLCK;
  if (const int e = ofdLock(fd, type, kShareLockOffset, 1, false); e != 0) {
    closeRaw(fd);
    if (isConflict(e)) return Status::error(win::kSharingViolation, e, "open", path.string());
    return Status::fromErrno(e, "open", path.string());
  }
  if (disposition == Disposition::CreateAlways) {
    // Only now that the file is ours may its old content go.
    if (::ftruncate(fd, 0) != 0) {
      const int e = errno;
      closeRaw(fd);
      return Status::fromErrno(e, "open", path.string());
    }
  }
  fd_ = fd;
  path_ = path;
  access_ = access;
  share_ = share;
  return Status::ok();
}

Result<std::size_t> File::read(std::uint64_t offset, void* buffer, std::size_t size) const {
  if (fd_ < 0) return Status::error(win::kInvalidHandle, 0, "read", path_.string());
  if (offset > kMaxOffset) return Status::error(win::kInvalidParameter, 0, "read", path_.string());
  if (Status s = planned(FileOp::Read, path_); !s) return s;
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Status::fromErrno(errno, "read", path_.string());
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

Status File::write(std::uint64_t offset, const void* data, std::size_t size) {
  if (fd_ < 0) return Status::error(win::kInvalidHandle, 0, "write", path_.string());
  if (access_ != Access::ReadWrite) return Status::error(win::kAccessDenied, 0, "write", path_.string());
  if (offset > kMaxOffset || size > kMaxOffset - offset)
    return Status::error(win::kInvalidParameter, 0, "write", path_.string());
  if (Status s = planned(FileOp::Write, path_); !s) return s;
  if (Status s = checkConfinedWrite(path_, "write"); !s) return s;
  const auto* in = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd_, in + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Status::fromErrno(errno, "write", path_.string());
    }
    if (n == 0) return Status::error(win::kDiskFull, 0, "write", path_.string());
    done += static_cast<std::size_t>(n);
  }
  return Status::ok();
}

Result<std::uint64_t> File::size() const {
  if (fd_ < 0) return Status::error(win::kInvalidHandle, 0, "size", path_.string());
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return Status::fromErrno(errno, "size", path_.string());
  return static_cast<std::uint64_t>(st.st_size);
}

Status File::truncate(std::uint64_t size) {
  if (fd_ < 0) return Status::error(win::kInvalidHandle, 0, "truncate", path_.string());
  if (access_ != Access::ReadWrite) return Status::error(win::kAccessDenied, 0, "truncate", path_.string());
  if (size > kMaxOffset) return Status::error(win::kInvalidParameter, 0, "truncate", path_.string());
  if (Status s = planned(FileOp::Truncate, path_); !s) return s;
  if (Status s = checkConfinedWrite(path_, "truncate"); !s) return s;
  for (;;) {
    if (::ftruncate(fd_, static_cast<off_t>(size)) == 0) return Status::ok();
    if (errno != EINTR) return Status::fromErrno(errno, "truncate", path_.string());
  }
}

Status File::flush(bool sync) {
  if (fd_ < 0) return Status::error(win::kInvalidHandle, 0, "flush", path_.string());
  if (Status s = planned(FileOp::Flush, path_); !s) return s;
  if (sync && access_ == Access::ReadWrite && ::fsync(fd_) != 0)
    return Status::fromErrno(errno, "flush", path_.string());
  return Status::ok();
}

Status File::lock(std::uint64_t offset, std::uint64_t length, bool exclusive, bool wait) {
  if (fd_ < 0) return Status::error(win::kInvalidHandle, 0, "lock", path_.string());
  if (length == 0 || offset > kMaxOffset || length > kMaxOffset - offset + 1)
    return Status::error(win::kInvalidParameter, 0, "lock", path_.string());
  if (Status s = planned(FileOp::Lock, path_); !s) return s;
  const int e = ofdLock(fd_, exclusive ? F_WRLCK : F_RDLCK, offset, length, wait);
  if (e == 0) return Status::ok();
  if (isConflict(e)) return Status::error(win::kLockViolation, e, "lock", path_.string());
  if (e == EBADF)  // a write lock on a descriptor that is read-only
    return Status::error(win::kAccessDenied, e, "lock", path_.string());
  return Status::fromErrno(e, "lock", path_.string());
}

Status File::unlock(std::uint64_t offset, std::uint64_t length) {
  if (fd_ < 0) return Status::error(win::kInvalidHandle, 0, "unlock", path_.string());
  if (length == 0 || offset > kMaxOffset || length > kMaxOffset - offset + 1)
    return Status::error(win::kInvalidParameter, 0, "unlock", path_.string());
  const int e = ofdLock(fd_, F_UNLCK, offset, length, false);
  return e == 0 ? Status::ok() : Status::fromErrno(e, "unlock", path_.string());
}

Status File::close() {
  if (fd_ < 0) return Status::ok();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) return Status::fromErrno(errno, "close", path_.string());
  return Status::ok();
}

std::optional<std::string> readFile(const fs::path& path) {
  File f;
  if (!f.open(path, Access::Read, Share::Shared)) return std::nullopt;
  auto size = f.size();
  if (!size) return std::nullopt;
  std::string text(static_cast<std::size_t>(*size), '\0');
  auto n = f.read(0, text.data(), text.size());
  if (!n) return std::nullopt;
  text.resize(*n);
  return text;
}

Status eraseFile(const fs::path& path) {
  if (Status s = planned(FileOp::Erase, path); !s) return s;
  if (Status s = checkConfinedWrite(path, "erase"); !s) return s;
  Status status;
  const int fd = probeUnshared(path, "erase", status);
  if (fd == -1) return status;
  if (fd == -2) return Status::error(win::kAccessDenied, EISDIR, "erase", path.string());
  Status result;
  if (::unlink(path.c_str()) != 0) result = openError(errno, "erase", path);
  closeRaw(fd);
  return result;
}

fs::path uniqueNameBeside(const fs::path& target, std::string_view suffix) {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  const unsigned salt = rd() ^ (static_cast<unsigned>(::getpid()) << 12) ^ counter++;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", salt);
  return target.parent_path() / ("." + target.filename().string() + "." + buf + std::string(suffix));
}

Status renameFile(const fs::path& from, const fs::path& to, bool replace) {
  if (Status s = planned(FileOp::Rename, from); !s) return s;
  if (Status s = checkConfinedWrite(from, "rename"); !s) return s;
  if (Status s = checkConfinedWrite(to, "rename"); !s) return s;
  std::error_code ec;
  const bool sameFile = fs::exists(to, ec) && fs::equivalent(from, to, ec);
  if (sameFile && from == to) return Status::ok();

  Status status;
  const int fromFd = probeUnshared(from, "rename", status);
  if (fromFd == -1) return status;
  int toFd = -1;
  if (!sameFile && replace && fs::exists(fs::symlink_status(to, ec))) {
    toFd = probeUnshared(to, "rename", status);
    if (toFd == -1) {
      closeRaw(fromFd);
      return status;
    }
  }
  Status result;
  int rc;
  if (replace || sameFile) {
    rc = ::rename(from.c_str(), to.c_str());
  } else {
    rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // File system without no-replace renames: check, then rename.
      if (fs::exists(fs::symlink_status(to, ec))) {
        errno = EEXIST;
      } else {
        rc = ::rename(from.c_str(), to.c_str());
      }
    }
  }
  if (rc != 0) {
    const int e = errno;
    if (e == EEXIST || e == ENOTEMPTY)
      result = Status::error(win::kAlreadyExists, e, "rename", to.string());
    else if (e == ENOENT)
      result = Status::error(notFoundCode(to), e, "rename", to.string());
    else
      result = Status::fromErrno(e, "rename", from.string());
  }
  if (toFd >= 0) closeRaw(toFd);
  if (fromFd >= 0) closeRaw(fromFd);
  return result;
}

}  // namespace host
