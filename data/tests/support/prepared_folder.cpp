/*
 * Prepares test program folders and marks each finished one with kPreparedMark. prepareMarked
 * wipes and recreates the folder, runs the given preparer, and writes the mark only when the
 * preparer returns no error. preparedFolderMain wraps this as a command. PreparedFolder either
 * reuses a marked build folder or prepares its own temporary folder and removes it on destruction.
 */
#include "prepared_folder.h"

#include <unistd.h>

#include <fstream>
#include <iostream>

#include "install.h"

namespace setup::test {

namespace fs = std::filesystem;

std::string prepareInstallationOnly(const fs::path& folder) {
  const InstallResult r = prepareInstallation(folder);
  return r.ok() ? std::string() : r.error;
}

std::string prepareMarked(const fs::path& folder, const PrepareFolder& prepare) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  if (ec) return folder.string() + ": " + ec.message();
  std::string error = prepare(folder);
  // The mark is written only after a successful prepare, so a folder left half-made by a failing
  // preparer is never taken as finished.
  if (error.empty()) std::ofstream(folder / kPreparedMark) << "ok\n";
  return error;
}

int preparedFolderMain(int argc, char** argv, const PrepareFolder& prepare) {
  if (argc != 2) {
    std::cerr << "usage: " << (argc > 0 ? argv[0] : "prepare") << " FOLDER\n";
    return 2;
  }
  const std::string error = prepareMarked(argv[1], prepare);
  if (!error.empty()) std::cerr << error << "\n";
  return error.empty() ? 0 : 1;
}

PreparedFolder::PreparedFolder(const std::string& built, const std::string& name, const PrepareFolder& prepare) {
  // A build folder without the mark counts as unfinished and is not reused.
  if (!built.empty() && fs::exists(fs::path(built) / kPreparedMark)) {
    folder_ = built;
    return;
  }
  // The process id gives each test program its own folder name, so two programs of the same name
  // running at once do not share one.
  folder_ = fs::temp_directory_path() / (name + "_prepared_" + std::to_string(::getpid()));
  owned_ = true;
  error_ = prepareMarked(folder_, prepare);
}

PreparedFolder::~PreparedFolder() {
  std::error_code ec;
  if (owned_) fs::remove_all(folder_, ec);
}

void PreparedFolder::copyTo(const fs::path& to) const {
  std::error_code ec;
  fs::remove_all(to, ec);
  fs::create_directories(to.parent_path(), ec);
  fs::copy(folder_, to, fs::copy_options::recursive);
}

}  // namespace setup::test
