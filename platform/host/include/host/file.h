// An open file with Windows sharing rules, and erase/rename that respect them.
//
// Locking protocol
// ----------------
// Every lock here is an open-file-description lock (F_OFD_SETLK/SETLKW).
// Classic POSIX record locks are never used: they belong to the process and
// vanish when ANY descriptor of the file closes (so opening and closing an
// index file a second time would silently drop the table's record locks),
// and two opens in one process never conflict. OFD locks belong to one open
// and conflict between two opens even within one process, as Windows locks
// conflict between two handles.
//
//   offset               length  kind          held by
//   kShareLockOffset     1       read lock     every shared open
//   kShareLockOffset     1       write lock    every exclusive open
//   caller's ranges      n       read / write  File::lock()
//
// An open that cannot take its share lock fails with a sharing violation
// (win::kSharingViolation, 32). eraseFile() and renameFile() take the write
// lock on a descriptor of their own and hold it while the name changes, so
// they refuse with 32 while any File, in any of our processes, has the file
// open. The share byte lies far above every record-lock range of the xBase
// convention (those stay below 2^32 + file size), so caller ranges must stay
// below kShareLockOffset.
//
// Caveats (POSIX, not Windows):
//   - The locks are advisory: only processes that follow this protocol are
//     held back; another program may still read, write or delete the file.
//   - A forked child shares its parent's open file descriptions and so holds
//     the parent's locks until both close; descriptors are opened O_CLOEXEC
//     so programs started through exec do not inherit them.
//   - Locking a range this File already holds converts or merges it instead
//     of failing as it would on Windows; unlocking a range not held succeeds.
//   - A read-only file (no write permission) cannot carry a write lock; an
//     exclusive open of one falls back to the read lock, which still keeps
//     writers, erasers and other exclusive opens out, but not shared readers.
//   - Locks over NFS depend on the server; a local or SMB share with
//     POSIX-lock support is assumed.
//
// Tests can make any of these operations fail on purpose (faults.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "host/status.h"

namespace host {

inline constexpr std::uint64_t kShareLockOffset = 0x4000000000000000ULL;

enum class Access { Read, ReadWrite };
enum class Share { Shared, Exclusive };
enum class Disposition {
  OpenExisting,  // fail with 2/3 when missing
  OpenAlways,    // create when missing
  CreateNew,     // fail with 80 when present
  CreateAlways,  // create, or empty an existing file once it is ours
};

class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens a host path (see resolve() for Windows-style texts). A File that
  // is already open is closed first.
  Status open(const std::filesystem::path& path, Access access, Share share,
              Disposition disposition = Disposition::OpenExisting);
  bool isOpen() const { return fd_ >= 0; }

  // Reads up to size bytes at offset; fewer only at the end of the file.
  Result<std::size_t> read(std::uint64_t offset, void* buffer, std::size_t size) const;
  // Writes all size bytes at offset, extending the file when needed.
  Status write(std::uint64_t offset, const void* data, std::size_t size);
  Result<std::uint64_t> size() const;
  Status truncate(std::uint64_t size);
  // Nothing is buffered here; sync asks the OS to put the data on disk.
  Status flush(bool sync = false);

  // Byte-range lock; fails with win::kLockViolation (33) when another open
  // holds a conflicting lock and wait is false. length must be at least 1.
  Status lock(std::uint64_t offset, std::uint64_t length, bool exclusive = true, bool wait = false);
  Status unlock(std::uint64_t offset, std::uint64_t length);

  // Releases every lock of this open. Closing a closed File is a no-op.
  Status close();

  const std::filesystem::path& path() const { return path_; }
  Access access() const { return access_; }
  Share share() const { return share_; }
  int nativeHandle() const { return fd_; }

 private:
  int fd_ = -1;
  std::filesystem::path path_;
  Access access_ = Access::Read;
  Share share_ = Share::Shared;
};

// The whole file, opened shared for reading; nothing when it cannot be
// opened or read.
std::optional<std::string> readFile(const std::filesystem::path& path);

// A name beside target for a work file that no other call or process picks:
// "." + target's file name + "." + eight hex digits + suffix. The leading
// dot hides it, so scans of the folder never take it for one of its files.
std::filesystem::path uniqueNameBeside(const std::filesystem::path& target, std::string_view suffix);

// Deletes a file; win::kSharingViolation while any File has it open.
Status eraseFile(const std::filesystem::path& path);

// Renames a file or folder. An existing target makes it fail with
// win::kAlreadyExists (183) unless replace is set; a file held open (source
// or replaced target) fails with win::kSharingViolation. A change of letter
// case only is allowed. Across file systems it fails with win::kNotSameDevice
// (17), as a Windows move without copying does.
Status renameFile(const std::filesystem::path& from, const std::filesystem::path& to, bool replace = false);

// The Windows code for a missing path: 2 when its folder exists, else 3.
int notFoundCode(const std::filesystem::path& path);

}  // namespace host
