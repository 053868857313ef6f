// Helpers shared by the engine's tests: fixture manifests, scratch folders,
// an independent reader.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dbftest {

std::string fixture(const std::string& name);  // path in the xBase fixture folder

// Rows of a TSV manifest, header line included as row 0.
std::vector<std::vector<std::string>> readTsv(const std::string& path);
// Decodes a quoted manifest text ("AB\xD1") into bytes; unquoted cells as is.
std::string unquote(const std::string& cell);
// Encodes bytes the way the manifests do (quoted, \xNN escapes).
std::string quote(const std::string& bytes);

// A fresh scratch folder removed on destruction.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  std::string file(const std::string& name) const { return (dir_ / name).string(); }
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// Runs a shell command, returns its standard output; *rc gets the exit code.
std::string run(const std::string& command, int* rc);

}  // namespace dbftest
