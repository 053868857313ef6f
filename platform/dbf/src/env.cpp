// Default Env: files through the host layer.
//
// host::File enforces the sharing rule (shared/exclusive opens, between
// processes and between two opens in one process) and takes its byte locks
// as open-file-description locks, which belong to one open rather than to
// the process, so each Table is its own lock owner and closing one open never
// drops another's locks. See host/file.h for the protocol and its caveats.
#include <cctype>
#include <filesystem>

#include "dbf/env.h"
#include "host/file.h"

namespace dbf::detail {
namespace {

Status fromHost(const host::Status& h, const std::string& path, const char* op) {
  Errc c = Errc::io;
  switch (h.code()) {
    case host::win::kSharingViolation:
      c = Errc::sharing;
      break;
    case host::win::kLockViolation:
      c = Errc::lockRefused;
      break;
    case host::win::kFileNotFound:
    case host::win::kPathNotFound:
      c = Errc::notFound;
      break;
    case host::win::kAccessDenied:
    case host::win::kWriteProtect:
      c = Errc::accessDenied;
      break;
    case host::win::kFileExists:
    case host::win::kAlreadyExists:
      c = Errc::createFailed;
      break;
    default:
      break;
  }
  Status s = Status::make(c, path, op, host::winCodeText(h.code()));
  s.winCode = h.code();
  s.osError = h.sysErrno();
  return s;
}

class HostFile final : public File {
 public:
  HostFile(host::File f, std::string path) : f_(std::move(f)), path_(std::move(path)) {}

  Status read(uint64_t off, void* buf, size_t n, size_t* got) override {
    auto r = f_.read(off, buf, n);
    if (!r) return fromHost(r.status(), path_, "read");
    *got = r.value();
    return {};
  }
  Status write(uint64_t off, const void* buf, size_t n) override {
    host::Status h = f_.write(off, buf, n);
    return h ? Status{} : fromHost(h, path_, "write");
  }
  Status size(uint64_t* out) override {
    auto r = f_.size();
    if (!r) return fromHost(r.status(), path_, "size");
    *out = r.value();
    return {};
  }
  Status truncate(uint64_t len) override {
    host::Status h = f_.truncate(len);
    return h ? Status{} : fromHost(h, path_, "truncate");
  }
  Status sync() override {
    host::Status h = f_.flush(true);
    return h ? Status{} : fromHost(h, path_, "sync");
  }
  Status lock(uint64_t off, uint64_t len, bool exclusive, bool wait) override {
    host::Status h = f_.lock(off, len, exclusive, wait);
    return h ? Status{} : fromHost(h, path_, "lock");
  }
  Status unlock(uint64_t off, uint64_t len) override {
    host::Status h = f_.unlock(off, len);
    return h ? Status{} : fromHost(h, path_, "unlock");
  }
  const std::string& path() const override { return path_; }

 private:
  host::File f_;
  std::string path_;
};

class HostEnv final : public Env {
 public:
  Status open(const std::string& path, Access access, Share share, bool create, std::unique_ptr<File>* out) override {
    host::File f;
    host::Status h = f.open(path, access == Access::Read ? host::Access::Read : host::Access::ReadWrite,
                            share == Share::Shared ? host::Share::Shared : host::Share::Exclusive,
                            create ? host::Disposition::CreateNew : host::Disposition::OpenExisting);
    if (!h) {
      Status s = fromHost(h, path, create ? "create" : "open");
      if (create && s.code != Errc::sharing) s.code = Errc::createFailed;
      return s;
    }
    *out = std::make_unique<HostFile>(std::move(f), path);
    return {};
  }
  bool exists(const std::string& path) override {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
  }
  std::string existingCase(const std::string& path) override {
    if (exists(path)) return path;
    std::filesystem::path p(path);
    std::filesystem::path dir = p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
    std::string want = p.filename().string();
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
      std::string name = e.path().filename().string();
      if (name.size() != want.size()) continue;
      bool same = true;
      for (size_t i = 0; i < name.size() && same; ++i)
        same = std::tolower(static_cast<unsigned char>(name[i])) == std::tolower(static_cast<unsigned char>(want[i]));
      if (same) return (p.has_parent_path() ? (p.parent_path() / name) : std::filesystem::path(name)).string();
    }
    return {};
  }
  Status erase(const std::string& path) override {
    host::Status h = host::eraseFile(path);
    return h ? Status{} : fromHost(h, path, "erase");
  }
  Status rename(const std::string& from, const std::string& to) override {
    host::Status h = host::renameFile(from, to, true);
    return h ? Status{} : fromHost(h, from, "rename");
  }
};

Env* g_env = nullptr;

}  // namespace

Env& env() {
  static HostEnv def;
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
