// Program folders the tests start from, prepared once per build: a small
// tool of each test suite (preparedFolderMain) writes the folder into the
// build tree, each test copies it to a folder of its own. A test program
// run without that build step prepares the folder itself, once.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace setup::test {

// Makes a folder afresh; the error, "" on success.
using PrepareFolder = std::function<std::string(const std::filesystem::path&)>;

// The file that marks a finished folder.
inline constexpr const char* kPreparedMark = "prepared.ok";

// An installation as the installation tool prepares it, nothing more.
std::string prepareInstallationOnly(const std::filesystem::path& folder);

// Prepares the folder and marks it finished.
std::string prepareMarked(const std::filesystem::path& folder, const PrepareFolder& prepare);

// The body of a prepare tool: `tool FOLDER`.
int preparedFolderMain(int argc, char** argv, const PrepareFolder& prepare);

// The folder the build prepared (`built`, "" for none) when it is finished,
// else one prepared now in the temporary folder and removed at the end.
class PreparedFolder {
 public:
  PreparedFolder(const std::string& built, const std::string& name, const PrepareFolder& prepare);
  ~PreparedFolder();
  PreparedFolder(const PreparedFolder&) = delete;
  PreparedFolder& operator=(const PreparedFolder&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  const std::string& error() const { return error_; }
  // Copies the folder to `to`, made afresh: a test's own installation.
  void copyTo(const std::filesystem::path& to) const;

 private:
  std::filesystem::path folder_;
  bool owned_ = false;
  std::string error_;
};

}  // namespace setup::test
