// The backup archive: a standard .ZIP file (deflate at zlib's default
// level, no password) with one entry per listed file, named by its relative
// path with "/" between folders; and the restore of such an archive into the
// program folder.
//
// Writing: the archive is built under a unique name beside its target and
// renamed into place only once it is whole, so a failure or an interruption
// leaves the previous archive as it was and no half archive behind. Copies
// of the archive (into the program folder, to a destination folder) are made
// the same way.
//
// Restoring checks the whole archive before it touches a file. It refuses:
//   - an entry whose name is absolute ("/x", "\x"), has a drive ("C:x"),
//     or has a ".." part (with "/" or "\" between parts);
//   - an entry that would land outside the program folder through a
//     symbolic link on the way;
//   - an archive whose entries need more room than the free space.
// A refused archive changes nothing. Entries are then written beside their
// targets under unique names and renamed over them once all are written, so
// an archive that fails while it is read (a damaged entry), or whose files
// the caller's check refuses once written, changes nothing either. Names use "/" or "\" between parts; existing folders and files are
// found without regard to letter case, as the program finds its files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "backup/scan.h"

namespace backup {

// Success, or what went wrong in words for the user (Windows-1252).
struct Outcome {
  std::string error;
  explicit operator bool() const { return error.empty(); }
  static Outcome fail(std::string why) { return {std::move(why)}; }
};

// Progress while packing: the file being packed (index into the list), the
// share of it done and the share of all bytes done, both 0..1.
using PackProgress = std::function<void(std::size_t file, double fileShare, double overallShare)>;

// Packs the listed files into a new archive at target (replacing it once
// whole).
Outcome makeArchive(const std::vector<ListedFile>& files, const std::filesystem::path& target,
                    const PackProgress& progress = {});

// Copies a file to target through a unique name beside it and a rename.
Outcome copyWhole(const std::filesystem::path& from, const std::filesystem::path& target);

struct ArchiveEntry {
  std::string name;  // as stored (UTF-8)
  std::uint64_t size = 0;
  bool folder = false;
};

// The entries of an archive, or the error.
Outcome listArchive(const std::filesystem::path& archive, std::vector<ArchiveEntry>* entries);

// Free bytes where a folder lies; tests replace it.
using FreeSpace = std::function<std::uint64_t(const std::filesystem::path&)>;
std::uint64_t freeSpaceOf(const std::filesystem::path& folder);

// Where an entry lands under root, or the reason it is refused.
Outcome entryTarget(const std::filesystem::path& root, const std::string& name, std::filesystem::path* target);

// Progress while restoring: the entry just done (1-based), the count and its name.
using RestoreProgress = std::function<void(std::size_t done, std::size_t count, const std::string& name)>;

// A file of the archive written beside its target, before it replaces it.
struct Landed {
  std::string name;  // the entry's name (Windows-1252, as the archive names it)
  std::filesystem::path target;
  std::filesystem::path temp;  // where its bytes are until then
};
// Looks at the written files before any of them replaces its target; a
// failure stops the restore.
using CheckLanded = std::function<Outcome(const std::vector<Landed>&)>;

Outcome restoreArchive(const std::filesystem::path& archive, const std::filesystem::path& root,
                       const RestoreProgress& progress = {}, const FreeSpace& freeSpace = freeSpaceOf,
                       const CheckLanded& check = {});

}  // namespace backup
