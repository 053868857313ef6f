// Printing a form as the user does, with the modules the program registers:
// the declarants window to open the form, the preview that its print button
// opens, the preview's print button, the print dialog's Ok and the PDF file
// chosen.
#pragma once

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>

#include "decl_fixture.h"
#include "gui/dialog.h"
#include "gui/sbutton.h"
#include "gui/xbase_bridge.h"
#include "gui_test.h"
#include "modules.h"
#include "pdf_text.h"
#include "render/leame.h"
#include "render/preview.h"
#include "render/textpage.h"
#include "shell/printer_settings.h"
#include "shell/globals.h"
#include "shell/startup.h"

namespace render::test {

// The preview now shown, or null.
inline TMultiPreview* openPreview() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* p = qobject_cast<TMultiPreview*>(w); p && p->isVisible()) return p;
  return nullptr;
}

// The program's modules over the declarants window's fixture.
class ProgramPrintTest : public declarants::test::DeclarantsTest {
 protected:
  void SetUp() override {
    DeclarantsTest::SetUp();
    // The rest of the program, as it starts: its modules, the program-wide
    // variables (the printer the workstation has) and the conversion table.
    registerProgramModules(*rt);
    setMultiPreview(false);
    services.defaultPrinterName = "PDF";  // not installed here: the preview prints into a PDF file
    shell::registerGlobals(*rt);
    shell::createProgramWideVariables(*rt);
    ASSERT_TRUE(shell::loadConversionTable(*rt));
    rt->declarePublic("oWin", kit::objectOf(frame));
    // Every form prints at the largest margin corrections the printer
    // settings take, which must still leave it whole on the page; amounts
    // with separators, as the forms' grids show them.
    shell::PrinterChoice choice = shell::currentChoice(*rt);
    for (int form = 1; form <= 9; ++form) {
      const shell::CorrectionLimits limits = shell::largestCorrections(form);
      choice.top[static_cast<std::size_t>(form - 1)] = limits.top;
      choice.left[static_cast<std::size_t>(form - 1)] = limits.left;
    }
    choice.separators = true;
    shell::applyChoice(*rt, choice);
  }
  // The page last printed lies whole on the printable page, and one line
  // lower or one column further right it would not: its corrections are the
  // largest that fit.
  void expectPageFitsAtLargestCorrections() {
    const Renderer& r = programRenderer(*rt);
    ASSERT_FALSE(r.document().pages.empty());
    const Device& dev = r.device();
    const Extent e = extentOf(r.document().pages[0], dev);
    EXPECT_TRUE(withinPrintable(e, dev)) << "top " << e.top << " left " << e.left << " bottom " << e.bottom
                                         << " right " << e.right;
    EXPECT_LT(kUnprintableEdgeCm + dev.heightMm / 10 - e.bottom, 0.4248) << "a line more would fit";
    EXPECT_LT(kUnprintableEdgeCm + dev.widthMm / 10 - e.right, dev.widthMm / 137 / 10) << "a column more would fit";
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TMultiPreview*>(w) && w->isVisible()) w->close();
    QApplication::processEvents();
    kit::setPreviewHook({});
    DeclarantsTest::TearDown();
  }
  // The declarants window's button that runs this routine.
  kit::TSButton* formButton(const char* entry) {
    for (kit::TSButton* b : frame->findChildren<kit::TSButton*>())
      if (b->objectName() == QLatin1String(entry)) return b;
    ADD_FAILURE() << "no button " << entry;
    return nullptr;
  }
};

// Clicks the preview's print button and answers the print dialog and the
// file chooser, so that the pages go into `pdf`.
inline void printPreviewInto(kit::test::ModalScript& modal, TMultiPreview& preview, const std::string& pdf) {
  // The preview takes the user's clicks while the form is open.
  QToolButton* print = nullptr;
  for (QToolButton* b : preview.findChildren<QToolButton*>())
    if (b->toolTip() == "Imprimir") print = b;
  ASSERT_NE(print, nullptr);
  modal.on(kit::ModalKind::Dialog).withTitle("Imprimir").drive([](QWidget* w) {
    // The print button by its item number: inside the form's own modal
    // loop the template's replaced button may still wait for deletion.
    QWidget* ok = static_cast<kit::TDialog*>(w)->item(120);
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
  });
  modal.on(kit::ModalKind::FileSave, "PDF").choose(pdf);
  QTest::mouseClick(print, Qt::LeftButton);
}

// After a print into `pdf`: the preview closed, and what the PDF's first
// page says ("" and a failure when no PDF was written).
inline std::string printedPage(const std::string& pdf) {
  QApplication::processEvents();
  if (TMultiPreview* p = openPreview()) p->close();
  QApplication::processEvents();
  EXPECT_TRUE(std::filesystem::exists(pdf)) << pdf;
  return std::filesystem::exists(pdf) ? pdfRows(pdf) : std::string();
}

}  // namespace render::test
