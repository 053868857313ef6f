// A fresh installation in a scratch drive folder (the program folder is its
// DRNIMP11) and a runtime with the program's modules, as the program makes
// them: what the tests that drive the whole program start from.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/program_runtime.h"
#include "gui/resources.h"
#include "gui/xbase_bridge.h"
#include "gui_test.h"
#include "host/paths.h"
#include "install.h"
#include "modules.h"
#include "xb/lib_areas.h"
#include "xb/runtime.h"

class ProgramTest : public kit::test::GuiTest {
 protected:
  explicit ProgramTest(std::string name) : name_(std::move(name)) {}

  void SetUp() override {
    GuiTest::SetUp();
    folder = std::filesystem::temp_directory_path() / (name_ + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(setup::prepareInstallation(folder / "DRNIMP11").ok());
    paths.emplace(host::PathConfig{folder / "DRNIMP11", {}, {}});
    areas = base::startRuntime(rt);
    registerProgramModules(rt);
    kit::setResourceFolder(DRN_SOURCE_DIR "/data/resources");
    binding.emplace(rt);
  }
  void TearDown() override {
    binding.reset();
    areas.reset();
    paths.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    GuiTest::TearDown();
  }

  std::filesystem::path folder;  // the drive root
  std::optional<host::PathScope> paths;
  xb::Runtime rt;
  std::unique_ptr<xb::DbfAreas> areas;
  std::optional<kit::RuntimeBinding> binding;

 private:
  std::string name_;
};
