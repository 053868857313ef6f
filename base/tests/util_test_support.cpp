#include "util_test_support.h"

#include <atomic>
#include <unistd.h>

#include "base/program_runtime.h"
#include "base/util.h"
#include "dbf_test_util.h"
#include "host/paths.h"

namespace base::test {

void UtilTest::SetUp() {
  GuiTest::SetUp();
  static std::atomic<int> serial{0};
  folder = std::filesystem::temp_directory_path() /
           ("base_util_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
  std::filesystem::create_directories(folder);
  paths.emplace(host::PathConfig{folder, {}, {}});

  rt = std::make_unique<xb::Runtime>();
  areas = startRuntime(*rt);
  // The handler's rule for what may fail softly: sharing conditions come
  // back as the network-error flag.
  rt->setErrorBlock(xb::Value::block(xb::makeNativeBlock([this](xb::Runtime&, std::vector<xb::Value>& args) {
    xb::ErrorRef e = xb::asError(args.at(0));
    errors.push_back(std::to_string(e->genCode) + " " + e->operation);
    return e->canDefault ? xb::Value::logical(false) : xb::Value();
  })));
  rt->functions().add("PROTEGER", [this](xb::Runtime& r, xb::Args& a) {
    lockLog.push_back("PROTEGER " + std::to_string(a.optInt(1, 0)));
    std::vector<xb::Value> none;
    // Past the last record there is nothing to lock.
    if (r.callFunction("EOF", none).asLogical()) return xb::Value::logical(true);
    return r.callFunction(a.optInt(1, 0) == 1 ? "FLOCK" : "RLOCK", none);
  });
  rt->functions().add("DESPROTEGER", [this](xb::Runtime& r, xb::Args&) {
    lockLog.push_back("DESPROTEGER");
    std::vector<xb::Value> none;
    r.callFunction("DBUNLOCK", none);
    return xb::Value();
  });
  programKeyCheck = setKeyCheck([] { return false; });
}

void UtilTest::TearDown() {
  setKeyCheck(programKeyCheck);
  areas.reset();
  rt.reset();
  paths.reset();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  GuiTest::TearDown();
}

std::string UtilTest::hostPath(const std::string& name) const { return (folder / name).string(); }

void UtilTest::createTable(const std::string& name, const dbf::Structure& structure) {
  dbf::Status st = dbf::Table::create(hostPath(name), structure);
  ASSERT_TRUE(st.ok()) << st.message();
}

xb::Value UtilTest::eval(const std::string& text) {
  xb::ExprRef e = xb::Runtime::tryCompile(text);
  EXPECT_TRUE(e) << text;
  if (!e) return {};
  return rt->eval(e);
}

xb::Value UtilTest::call(const std::string& name, std::vector<xb::Value> args) { return rt->callFunction(name, args); }

AnswerWith::AnswerWith(std::function<kit::ModalAnswer(const kit::ModalRequest&)> fn)
    : fn_(std::move(fn)), previous_(kit::setResponder(this)) {}

AnswerWith::~AnswerWith() { kit::setResponder(previous_); }

kit::ModalAnswer AnswerWith::respond(const kit::ModalRequest& request) {
  kit::ModalRequest copy = request;
  copy.window = nullptr;
  seen.push_back(copy);
  return fn_(request);
}

std::unique_ptr<dbf::Table> openElsewhere(const std::string& hostPath, bool exclusive) {
  return dbftest::openTable(hostPath, exclusive);
}

}  // namespace base::test
