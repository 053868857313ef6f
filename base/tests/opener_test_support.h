// Fixture for the table routines: the utility fixture's runtime with the
// opener, catalogue and creation routines registered, the open-table
// registry and the program-wide variables they read; another workstation as
// a child process holding a table; a recording stand-in for the progress
// dialog's bar and text.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "util_test_support.h"
#include "xb/value.h"

namespace base::test {

class TablesTest : public UtilTest {
 protected:
  void SetUp() override;
  // The registry entry of an area (1-based) as the runtime shows it.
  xb::Value registry(const char* array, int area);
  // Number of work areas in use.
  int openAreas();
};

// Another workstation: a child process that opens a table (exclusively, or
// shared holding a record or the whole table locked) until released.
class OtherWorkstation {
 public:
  enum class Hold { Exclusive, Record1, File };
  OtherWorkstation(const std::string& hostPath, Hold hold);
  ~OtherWorkstation();
  OtherWorkstation(const OtherWorkstation&) = delete;
  OtherWorkstation& operator=(const OtherWorkstation&) = delete;
  // True once the child holds the table.
  bool holding() const { return holding_; }
  // Lets go of the table and waits for the child to end.
  void release();

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  bool holding_ = false;
};

// Records the messages the catalogue passes send to the dialog's controls.
class Recorder final : public xb::Object {
 public:
  std::string className() const override { return "RECORDER"; }
  xb::Value send(xb::Runtime& rt, std::string_view message, std::vector<xb::Value>& args) override;
  std::vector<std::string> log;  // "SET 3", "SETTEXT Procesando ..."
};

}  // namespace base::test
