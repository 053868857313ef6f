// The engine's seam to the operating system.
//
// Every file operation of the table, memo and index code goes through
// detail::Env and detail::File, so tests can fail the Nth write, report a
// sharing violation or hand the engine a damaged image without touching the
// disk. The default Env works on the host file system with the host layer's
// sharing rule (shared/exclusive opens enforced between processes and
// between two opens in one process) and open-file-description byte locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dbf/status.h"

namespace dbf::detail {

enum class Access { Read, ReadWrite };
enum class Share { Shared, Exclusive };

class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes at off; *got receives how many (short only at end of file).
  virtual Status read(uint64_t off, void* buf, size_t n, size_t* got) = 0;
  // Writes all n bytes at off.
  virtual Status write(uint64_t off, const void* buf, size_t n) = 0;
  // A write over n bytes that the caller holds as they are now (old), as far
  // as they lie inside the file: a layer keeping what a write replaces need
  // not read them.
  virtual Status overwrite(uint64_t off, const void* buf, size_t n, const void* old) {
    (void)old;
    return write(off, buf, n);
  }
  virtual Status size(uint64_t* out) = 0;
  virtual Status truncate(uint64_t len) = 0;
  virtual Status sync() = 0;
  // Byte-range lock on [off, off+len). Refused (Errc::lockRefused) when another
  // open of the file holds a conflicting lock, unless wait is set.
  virtual Status lock(uint64_t off, uint64_t len, bool exclusive, bool wait) = 0;
  virtual Status unlock(uint64_t off, uint64_t len) = 0;
  virtual const std::string& path() const = 0;
};

// Lets go of a byte-range lock once its holder has an outcome of its own (a
// change done or abandoned, a failure being returned). An unlock fails only
// when the descriptor is no longer open, and then no lock is left to let go
// of: there is nothing for the caller to do, so its status goes here.
inline void releaseRange(File& f, uint64_t off, uint64_t len) { (void)f.unlock(off, len); }

class Env {
 public:
  virtual ~Env() = default;
  virtual Status open(const std::string& path, Access access, Share share, bool create, std::unique_ptr<File>* out) = 0;
  virtual bool exists(const std::string& path) = 0;
  // The existing file whose name equals path's name without regard to ASCII
  // letter case (the exact name first); "" when there is none. Windows names
  // ignore case, so a table's memo or index may be spelled differently.
  virtual std::string existingCase(const std::string& path) { return exists(path) ? path : std::string(); }
  virtual Status erase(const std::string& path) = 0;
  virtual Status rename(const std::string& from, const std::string& to) = 0;
};

// The process-wide Env; setEnv(nullptr) restores the default.
Env& env();
void setEnv(Env* e);

// Reads exactly n bytes or reports corruption (short file) naming where.
Status readExact(File& f, uint64_t off, void* buf, size_t n, const char* where);

}  // namespace dbf::detail
