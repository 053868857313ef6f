// A program folder of its own with FORMS\ and a script store in it.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dbf/table.h"
#include "host/paths.h"
#include "reports/store.h"

namespace reports::test {

using Scripts = std::vector<std::pair<std::string, std::string>>;

// Gives each test a fresh program folder under the system temp directory with an empty FORMS
// subfolder. While the object lives, host path lookups resolve into that folder, and the folder is
// deleted when the object is destroyed.
class StoreFolder {
 public:
  StoreFolder() {
    // The process id and a per-process counter together give each folder its own name, so two
    // fixtures in one test never share a folder. For example, the second fixture made in process
    // 4100 gets reports_test_4100_1.
    static int counter = 0;
    path = std::filesystem::temp_directory_path() /
           ("reports_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // Clears anything left under the same name by an earlier run before FORMS is created.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path / "FORMS");
    // The path scope is set up only after the folder and FORMS exist.
    scope.emplace(host::PathConfig{path, {}, {}});
  }
  ~StoreFolder() {
    // The path scope is dropped before the folder is removed. The error_code overload lets a
    // failed removal pass quietly instead of throwing from a destructor.
    scope.reset();
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }

  void write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path p = path / relative;
    std::filesystem::create_directories(p.parent_path());
    // Binary mode keeps CR LF and NUL bytes exactly as given.
    std::ofstream(p, std::ios::binary) << bytes;
  }
  std::string read(const std::string& relative) const {
    std::ifstream in(path / relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const std::string& relative) const { return std::filesystem::exists(path / relative); }

  // Records {name, offset, length}; offsets contiguous unless given.
  void writeStore(const Scripts& scripts, std::vector<double> begins = {}) const {
    // The directory table holds a 12-character NOMBRE, a numeric BEGIN and a numeric LENGTH, and
    // is removed first so each call starts from nothing.
    const std::string table = (path / "vkFuente.dbf").string();
    std::filesystem::remove(table);
    ASSERT_TRUE(dbf::Table::create(table, {{"NOMBRE", 'C', 12, 0}, {"BEGIN", 'N', 10, 0}, {"LENGTH", 'N', 10, 0}}));
    std::unique_ptr<dbf::Table> t;
    dbf::OpenOptions o;
    o.exclusive = true;
    ASSERT_TRUE(dbf::Table::open(table, o, &t));
    std::string text;
    for (std::size_t i = 0; i < scripts.size(); ++i) {
      ASSERT_TRUE(t->appendBlank());
      ASSERT_TRUE(t->putString(0, scripts[i].first));
      // An offset given in begins wins; otherwise the offset is the text length so far. For
      // example, {"UNO", "? 1\r\n"} and {"DOS", "? 22\r\n"} get offsets 0 and 5, lengths 5 and 6,
      // and an 11-byte text file. With begins {0, 9}, DOS instead starts at 9, leaving a gap.
      ASSERT_TRUE(t->putNumber(1, i < begins.size() ? begins[i] : static_cast<double>(text.size())));
      ASSERT_TRUE(t->putNumber(2, static_cast<double>(scripts[i].second.size())));
      text += scripts[i].second;
    }
    // The directory is committed and closed before the text file is written next to it.
    ASSERT_TRUE(t->commit(true));
    ASSERT_TRUE(t->close());
    write("vkFuente.dbt", text);
  }

  // The store as the directory and text file hold it now.
  Scripts stored() const {
    std::vector<StoreEntry> entries;
    EXPECT_TRUE(readDirectory(&entries).ok());
    const std::string text = read("vkFuente.dbt");
    Scripts out;
    for (const StoreEntry& e : entries) out.emplace_back(e.name, text.substr(e.begin, e.length));
    EXPECT_TRUE(entriesContiguous(entries, text.size()));
    return out;
  }

  std::filesystem::path path;

 private:
  std::optional<host::PathScope> scope;
};

}  // namespace reports::test
