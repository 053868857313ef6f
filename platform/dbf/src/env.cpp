// Default Env: POSIX files with open-file-description locks.
//
// Classic fcntl locks belong to the process and vanish when any descriptor of
// the file closes, so two work areas on one table could not exclude each other
// and closing one would drop the other's locks. OFD locks (F_OFD_SETLK) belong
// to the open file description: each File is its own lock owner, in this
// process as in any other.
//
// Sharing: every open takes a lock on one byte at kShareLockOffset, a read
// lock for a shared open and a write lock for an exclusive one; an open that
// cannot take it fails as a sharing violation (Windows code 32). The byte lies
// far above every record-lock range of the xBase locking convention.
#include "dbf/env.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace dbf::detail {
namespace {

constexpr uint64_t kShareLockOffset = 0x4000000000000000ull;

Status osStatus(Errc c, const std::string& path, const char* op, int err) {
  Status s = Status::make(c, path, op, std::strerror(err));
  s.osError = err;
  switch (err) {
    case ENOENT: s.winCode = 2; break;
    case ENOTDIR: s.winCode = 3; break;
    case EACCES:
    case EPERM:
    case EROFS: s.winCode = 5; break;
    case EEXIST: s.winCode = 80; break;
    case ENOSPC: s.winCode = 112; break;
    default: s.winCode = 0; break;
  }
  return s;
}

int ofdLock(int fd, short type, uint64_t off, uint64_t len, bool wait) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(off);
  fl.l_len = static_cast<off_t>(len);
  for (;;) {
    int r = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
    if (r == 0) return 0;
    if (errno == EINTR) continue;
    return errno;
  }
}

class PosixFile final : public File {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override { ::close(fd_); }

  Status read(uint64_t off, void* buf, size_t n, size_t* got) override {
    size_t done = 0;
    auto p = static_cast<char*>(buf);
    while (done < n) {
      ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(off + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        return osStatus(Errc::io, path_, "read", errno);
      }
      if (r == 0) break;
      done += size_t(r);
    }
    *got = done;
    return {};
  }
  Status write(uint64_t off, const void* buf, size_t n) override {
    size_t done = 0;
    auto p = static_cast<const char*>(buf);
    while (done < n) {
      ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(off + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        return osStatus(Errc::io, path_, "write", errno);
      }
      done += size_t(r);
    }
    return {};
  }
  Status size(uint64_t* out) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return osStatus(Errc::io, path_, "size", errno);
    *out = uint64_t(st.st_size);
    return {};
  }
  Status truncate(uint64_t len) override {
    if (::ftruncate(fd_, static_cast<off_t>(len)) != 0) return osStatus(Errc::io, path_, "truncate", errno);
    return {};
  }
  Status sync() override {
    if (::fdatasync(fd_) != 0) return osStatus(Errc::io, path_, "sync", errno);
    return {};
  }
  Status lock(uint64_t off, uint64_t len, bool exclusive, bool wait) override {
    int e = ofdLock(fd_, exclusive ? F_WRLCK : F_RDLCK, off, len, wait);
    if (e == 0) return {};
    if (e == EAGAIN || e == EACCES) {
      Status s = Status::make(Errc::lockRefused, path_, "lock", "held by another user");
      s.winCode = 33;
      return s;
    }
    return osStatus(Errc::io, path_, "lock", e);
  }
  Status unlock(uint64_t off, uint64_t len) override {
    int e = ofdLock(fd_, F_UNLCK, off, len, false);
    if (e != 0) return osStatus(Errc::io, path_, "unlock", e);
    return {};
  }
  const std::string& path() const override { return path_; }

 private:
  int fd_;
  std::string path_;
};

class PosixEnv final : public Env {
 public:
  Status open(const std::string& path, Access access, Share share, bool create,
              std::unique_ptr<File>* out) override {
    int flags = (access == Access::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    if (create) flags |= O_CREAT | O_EXCL;
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return osStatus(create ? Errc::createFailed : (errno == ENOENT ? Errc::notFound : Errc::io),
                                path, create ? "create" : "open", errno);
    // A read-only descriptor cannot hold a write lock: an exclusive read-only
    // open still needs one, so it takes a second look with a read-write fd.
    int e = ofdLock(fd, share == Share::Exclusive && access == Access::ReadWrite ? F_WRLCK : F_RDLCK,
                    kShareLockOffset, 1, false);
    if (e == 0 && share == Share::Exclusive && access == Access::Read) {
      // Probe for other opens: a write lock on a read-write fd of our own.
      int probe = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
      if (probe >= 0) {
        ::close(fd);
        fd = probe;
        e = ofdLock(fd, F_WRLCK, kShareLockOffset, 1, false);
      }
    }
    if (e != 0) {
      ::close(fd);
      if (e == EAGAIN || e == EACCES) {
        Status s = Status::make(Errc::sharing, path, "open", "file in use by another user");
        s.winCode = 32;
        return s;
      }
      return osStatus(Errc::io, path, "open", e);
    }
    *out = std::make_unique<PosixFile>(fd, path);
    return {};
  }
  bool exists(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }
  Status probeUnused(const std::string& path, const char* op) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return osStatus(errno == ENOENT ? Errc::notFound : Errc::io, path, op, errno);
    int e = ofdLock(fd, F_WRLCK, kShareLockOffset, 1, false);
    ::close(fd);
    if (e != 0) {
      Status s = Status::make(Errc::sharing, path, op, "file in use by another user");
      s.winCode = 32;
      return s;
    }
    return {};
  }
  Status erase(const std::string& path) override {
    if (Status s = probeUnused(path, "erase"); !s) return s;
    if (::unlink(path.c_str()) != 0) return osStatus(Errc::io, path, "erase", errno);
    return {};
  }
  Status rename(const std::string& from, const std::string& to) override {
    if (Status s = probeUnused(from, "rename"); !s) return s;
    if (exists(to)) {
      if (Status s = probeUnused(to, "rename"); !s) return s;
    }
    if (std::rename(from.c_str(), to.c_str()) != 0) return osStatus(Errc::io, from, "rename", errno);
    return {};
  }
};

Env* g_env = nullptr;

}  // namespace

Env& env() {
  static PosixEnv def;
  return g_env ? *g_env : def;
}

void setEnv(Env* e) { g_env = e; }

Status readExact(File& f, uint64_t off, void* buf, size_t n, const char* where) {
  size_t got = 0;
  if (Status s = f.read(off, buf, n, &got); !s) return s;
  if (got != n) return Status::corrupt(f.path(), where, "file ends early");
  return {};
}

}  // namespace dbf::detail
