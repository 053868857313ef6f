// Backup and restore of an installation against the standard zip tools on
// the same files: our scan, packing and restore beside `zip -r` and `unzip`.
// Makes its installation in a temporary folder (table-like records, so the
// data compresses as real tables do) and removes it afterwards.
//
//   backup_bench [megabytes=1024] [folder=<temp>]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "backup/archive.h"
#include "backup/scan.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Elapsed seconds as a double from the steady clock, so a change of the wall clock during a step
// does not skew the figure.
double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// A file of fixed-width records: names, numbers and blanks, like a table.
void writeTableLike(const fs::path& p, std::uint64_t bytes, std::mt19937_64& rng) {
  // Creates the DATA or declarant folder when the first file is written into it.
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  static const char* names[] = {"GOMEZ", "RODRIGUEZ", "MARTINEZ", "LOPEZ", "GARCIA", "PEREZ", "SANCHEZ", "RAMIREZ"};
  std::string record(256, ' ');
  std::uint64_t written = 0;
  while (written < bytes) {
    // Blanking the record first keeps a shorter value from leaving digits of the previous record
    // behind.
    std::fill(record.begin(), record.end(), ' ');
    // The code is 800,000,000 plus a value below 199,999,999, so it always has nine digits
    // (800,000,000 to 999,999,998) and fills columns 1 to 9.
    const std::string nit = std::to_string(800000000 + rng() % 199999999);
    record.replace(1, nit.size(), nit);
    const char* n = names[rng() % 8];
    record.replace(20, std::strlen(n), n);
    for (int f = 0; f < 12; ++f) {
      const std::string v = std::to_string(rng() % 100000000);
      // Twelve numbers, each right-aligned in a 15-column slot from column 60; the last slot ends
      // at 60 + 12 * 15 = 240, inside the 256-byte record. A five-digit value in slot 0 starts at
      // 60 + 10 = 70.
      record.replace(60 + f * 15 + (15 - v.size()), v.size(), v);
    }
    // The last record is cut to the bytes still owed, so the file is exactly bytes long; 64 KiB is
    // exactly 256 records, so nothing is cut there.
    const std::size_t n2 = static_cast<std::size_t>(std::min<std::uint64_t>(record.size(), bytes - written));
    out.write(record.data(), static_cast<std::streamsize>(n2));
    written += n2;
  }
}

// Returns the exit status from std::system; the caller treats zero as success.
int run(const std::string& command) { return std::system(command.c_str()); }

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  const fs::path base =
      argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / ("backup_bench_" + std::to_string(::getpid()));
  const fs::path install = base / "DRNIMP11", ours = base / "ours", theirs = base / "theirs";
  // Clears anything an earlier run left in the same folder.
  fs::remove_all(base);
  // A fixed seed, so the same size gives the same data on every run and runs compare.
  std::mt19937_64 rng(20110101);

  // DATA: the big tables; 200 declarant folders with small parameter tables.
  const std::uint64_t total = megabytes << 20;
  // The small tables take 200 folders * 6 files * 64 KiB = 78,643,200 bytes.
  const std::uint64_t small = 200 * 6 * (64 << 10);
  // The rest is split over 24 big tables. At 1024 MB, (1,073,741,824 - 78,643,200) / 24 =
  // 41,462,442 bytes each. When the total is not above the small part, the whole total is split
  // instead, so the installation ends up larger than asked.
  const std::uint64_t bigEach = (total > small ? total - small : total) / 24;
  for (int i = 0; i < 24; ++i) writeTableLike(install / "DATA" / ("DAT" + std::to_string(i) + ".DBF"), bigEach, rng);
  for (int d = 0; d < 200; ++d)
    for (int f = 1; f <= 6; ++f)
      writeTableLike(install / std::to_string(10000000 + d) / ("PARMFOR" + std::to_string(f) + ".DBF"), 64 << 10, rng);
  fs::create_directories(ours);
  fs::create_directories(theirs);
  std::printf("installation: %llu MB in %s\n", static_cast<unsigned long long>(megabytes), install.c_str());

  auto t = Clock::now();
  // Only files matching the three patterns are listed, and only the scan is inside this timing.
  backup::FileList list = backup::scanFiles(install, backup::parseList("*.DBF\n*.CDX\n*.FPT\n"));
  const double scan = seconds(t);
  t = Clock::now();
  backup::Outcome packed = backup::makeArchive(list.files, ours / "DRNIMP11.PK1");
  const double pack = seconds(t);
  // A failed backup ends the run before zip is timed, since there is no archive to restore.
  if (!packed) {
    std::fprintf(stderr, "backup failed: %s\n", packed.error.c_str());
    return 1;
  }
  t = Clock::now();
  const int zipped =
      run("cd '" + install.string() + "' && zip -qr '" + (theirs / "DRNIMP11.zip").string() + "' DATA 1*");
  const double zip = seconds(t);

  const fs::path back1 = base / "restore1", back2 = base / "restore2";
  fs::create_directories(back1);
  fs::create_directories(back2);
  t = Clock::now();
  // Restores into a different folder from unzip, so neither run overwrites the other's files.
  backup::Outcome restored = backup::restoreArchive(ours / "DRNIMP11.PK1", back1);
  const double restore = seconds(t);
  t = Clock::now();
  // -o overwrites without asking, so unzip never waits for input.
  const int unzipped = run("unzip -qo '" + (theirs / "DRNIMP11.zip").string() + "' -d '" + back2.string() + "'");
  const double unzip = seconds(t);

  // Rates use the bytes the scan found, not the size asked for, so both tools are divided by the
  // same figure.
  const double mb = static_cast<double>(list.totalBytes) / (1 << 20);
  std::printf("files %zu, %.0f MB\n", list.files.size(), mb);
  std::printf("scan                 %7.2f s\n", scan);
  std::printf("backup (zip library) %7.2f s  %7.1f MB/s  archive %llu bytes\n", pack, mb / pack,
              static_cast<unsigned long long>(fs::file_size(ours / "DRNIMP11.PK1")));
  // A failed zip prints 0 bytes instead of reading the size of an archive that may not exist.
  std::printf("zip -r               %7.2f s  %7.1f MB/s  archive %llu bytes%s\n", zip, mb / zip,
              static_cast<unsigned long long>(zipped == 0 ? fs::file_size(theirs / "DRNIMP11.zip") : 0),
              zipped == 0 ? "" : "  (zip failed)");
  std::printf("restore              %7.2f s  %7.1f MB/s%s\n", restore, mb / restore,
              restored ? "" : ("  FAILED: " + restored.error).c_str());
  std::printf("unzip                %7.2f s  %7.1f MB/s%s\n", unzip, mb / unzip,
              unzipped == 0 ? "" : "  (unzip failed)");
  // A ratio above 1 means our step took longer than the standard tool.
  std::printf("backup / zip -r      %7.2f\nrestore / unzip      %7.2f\n", pack / zip, restore / unzip);
  fs::remove_all(base);
  // Exits 0 only when restore, zip and unzip all succeeded; a failed backup already returned
  // above.
  return restored && zipped == 0 && unzipped == 0 ? 0 : 1;
}
