// The scripts' fixture (a program folder of its own, a runtime with the
// library, the table engine, the records and the script routines) with the
// installation's conversion table and the renderer's and preview's
// routines; the preview's library from data/.
#pragma once

#include <QApplication>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "gui/resources.h"
#include "gui/xbase_bridge.h"
#include "gui_test.h"
#include "host/paths.h"
#include "install.h"
#include "render/leame.h"
#include "render/preview.h"
#include "scripts/channel.h"
#include "scripts/runner.h"
#include "script_test.h"
#include "ui/record.h"
#include "xb/lib.h"
#include "xb/lib_areas.h"
#include "xb/lines.h"
#include "xb/runtime.h"

namespace render::test {

class RenderTest : public scripts::test::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    std::filesystem::create_directories(folder / "TEMP");
    kit::setResourceFolder(DRN_SOURCE_DIR "/data/resources");
    registerRenderFunctions(*rt);
    registerPreview(*rt);
    setMultiPreview(false);
    rt->declarePublic("lParmImpNr", xb::Value::text("PDF"));
    rt->declarePublic("lParmLaser", xb::Value::integer(1));
    loadCodes();
    auto stamp = std::make_shared<ui::TPublic>();
    stamp->add("lUsaBmp", xb::Value::logical(false));
    stamp->add("cElBmp", xb::Value::logical(false));
    for (const char* n : {"nRowBmp", "nColBmp", "nWidBmp", "nHeiBmp"}) stamp->add(n, xb::Value::integer(0));
    rt->declarePublic("oInfBmp", xb::Value::object(stamp));
  }

  void TearDown() override {
    closePreviews();
    kit::setPreviewHook({});
    ScriptTest::TearDown();
  }

  // The installation's conversion table into aCodigos, as start-up loads it.
  void loadCodes() {
    std::ifstream in(DRN_SOURCE_DIR "/data/codchar.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto rows = setup::parseCodChar(text.str(), &error);
    EXPECT_TRUE(rows) << error;
    std::vector<xb::Value> codes;
    if (rows)
      for (const auto& r : *rows) codes.push_back(xb::arrayOf({xb::Value::text(r.code), xb::Value::text(r.type)}));
    rt->declarePublic("aCodigos", xb::Value::array(std::move(codes)));
  }

  // Every preview window still open.
  static std::vector<TMultiPreview*> previews() {
    std::vector<TMultiPreview*> out;
    for (QWidget* w : QApplication::allWidgets())
      if (auto* p = qobject_cast<TMultiPreview*>(w); p && p->isVisible()) out.push_back(p);
    return out;
  }
  static void closePreviews() {
    for (TMultiPreview* p : previews()) p->frameWindow()->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

}  // namespace render::test
