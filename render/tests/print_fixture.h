// The whole program's printing, for tests that print as the user prints:
// the declarants window's fixture with the modules the program registers,
// the program-wide variables (a default printer not installed here, so
// graphic prints go into a PDF file) and the conversion table; previews are
// top-level windows and are closed at the end.
#pragma once

#include <QApplication>

#include <vector>

#include "decl_fixture.h"
#include "gui/sbutton.h"
#include "gui/window.h"
#include "gui/xbase_bridge.h"
#include "modules.h"
#include "render/preview.h"
#include "shell/globals.h"
#include "shell/startup.h"

namespace render::test {

class ProgramPrintTest : public declarants::test::DeclarantsTest {
 protected:
  void SetUp() override {
    DeclarantsTest::SetUp();
    registerProgramModules(*rt);
    setMultiPreview(false);
    services.defaultPrinterName = "PDF";  // not installed here: the preview prints into a PDF file
    shell::registerGlobals(*rt);
    shell::createProgramWideVariables(*rt);
    ASSERT_TRUE(shell::loadConversionTable(*rt));
    rt->declarePublic("oWin", kit::objectOf(frame));
  }
  void TearDown() override {
    for (TMultiPreview* p : previews()) p->close();
    QApplication::processEvents();
    kit::setPreviewHook({});
    DeclarantsTest::TearDown();
  }
  kit::TSButton* formButton(const char* entry) {
    for (kit::TSButton* b : frame->findChildren<kit::TSButton*>())
      if (b->objectName() == QLatin1String(entry)) return b;
    ADD_FAILURE() << "no button " << entry;
    return nullptr;
  }
  // The previews open, in the order Qt lists them.
  static std::vector<TMultiPreview*> previews() {
    std::vector<TMultiPreview*> out;
    for (QWidget* w : QApplication::allWidgets())
      if (auto* p = qobject_cast<TMultiPreview*>(w); p && p->isVisible()) out.push_back(p);
    return out;
  }
  static TMultiPreview* openPreview() {
    auto open = previews();
    return open.empty() ? nullptr : open.front();
  }
};

}  // namespace render::test
