/*
 * A fixture for the opener tests, built on the utility one, that installs the real opener and the
 * start-up variables, plus helpers that read the registry arrays by area and count the areas with
 * an alias. OtherWorkstation forks a child that opens a table exclusively, locks record 1 or locks
 * the file, and holds it until released. Recorder turns each message it is sent into a text line.
 */
#include "opener_test_support.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "base/opener.h"
#include "base/program_runtime.h"
#include "dbf/table.h"
#include "xb/lib_areas.h"

namespace base::test {

void TablesTest::SetUp() {
  UtilTest::SetUp();
  // The real locks in place of the utility tests' stand-ins.
  registerOpener(*rt);
  declareStartVariables(*rt);
}

xb::Value TablesTest::registry(const char* array, int area) {
  xb::Value* v = rt->findVariable(array);
  // Areas are 1-based. A missing or non-array variable, or one shorter than area, gives NIL.
  if (!v || !v->isArray() || static_cast<int>(v->items().size()) < area) return {};
  return v->items()[static_cast<std::size_t>(area - 1)];
}

int TablesTest::openAreas() {
  int n = 0;
  for (int i = 1; i <= dbf::Workspace::kMaxAreas; ++i)
    if (!areas->workspace().alias(i).empty()) ++n;
  return n;
}

OtherWorkstation::OtherWorkstation(const std::string& hostPath, Hold hold) {
  int up[2], down[2];
  if (pipe(up) != 0 || pipe(down) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(up[0]);
    close(down[1]);
    std::unique_ptr<dbf::Table> t;
    dbf::OpenOptions o;
    o.exclusive = hold == Hold::Exclusive;
    // Exclusive mode only for Hold::Exclusive. The other holds open shared and then lock.
    bool ok = dbf::Table::open(hostPath, o, &t).ok();
    if (ok && hold == Hold::Record1) ok = t->lockRecord(1).ok();
    if (ok && hold == Hold::File) ok = t->lockFile().ok();
    // 'r' tells the parent the hold is in place, and 'x' that some step failed.
    char c = ok ? 'r' : 'x';
    if (write(up[1], &c, 1) != 1) _exit(1);
    // Hold until the parent writes or goes away.
    ssize_t got = read(down[0], &c, 1);
    (void)got;
    _exit(0);
  }
  close(up[1]);
  close(down[0]);
  toChild_ = down[1];
  char c = 0;
  // holding_ needs both a started child and its 'r'. A failed fork or an early exit reads as not
  // holding.
  holding_ = pid_ > 0 && read(up[0], &c, 1) == 1 && c == 'r';
  close(up[0]);
}

void OtherWorkstation::release() {
  if (pid_ <= 0) return;
  char c = 'q';
  // If the byte cannot be written, the child is killed so that waitpid cannot hang.
  if (write(toChild_, &c, 1) != 1) kill(pid_, SIGKILL);
  close(toChild_);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  holding_ = false;
}

OtherWorkstation::~OtherWorkstation() { release(); }

xb::Value Recorder::send(xb::Runtime&, std::string_view message, std::vector<xb::Value>& args) {
  std::string line(message);
  for (const xb::Value& a : args) {
    // Numbers are cut to integers and texts appended as they are, and other types are dropped. For
    // example, the message PROTEGER with the number 0 becomes "PROTEGER 0".
    if (a.isNumber()) line += " " + std::to_string(static_cast<long long>(a.asNumber()));
    if (a.isText()) line += " " + a.asText();
  }
  log.push_back(line);
  return {};
}

}  // namespace base::test
