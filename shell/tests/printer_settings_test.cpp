/*
 * Tests the printer-settings screen and the name matching behind it. `kit::matchPrinter` is
 * checked on its own first. The `PrinterSettingsTest` fixture fakes an installed-printer list with
 * "Oficina" as default, resets the printer parameters and derives margins, then scripts the
 * "Configuración Impresora" dialog through the modal driver. Each test queues a driver, calls
 * `printerSettings`, calls `modal.verify()`, and then reads the runtime variables or restores the
 * saved parameter file. The cases cover saving edits, leaving without saving, refusing corrections
 * that push a form off the page, leaving with no file, and the help guide's layout.
 */
#include "shell/printer_settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTest>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdio>

#include "gui/controls.h"
#include "gui/printers.h"
#include "host/blanks.h"
#include "gui/sbutton.h"
#include "gui_test.h"
#include "shell/globals.h"
#include "startup_fakes.h"

namespace shell {
namespace {

using test::ScratchFolder;
using xb::Value;

// A stored name is trimmed of blanks and matched whole first, then as the start of an installed
// name. "HP" therefore finds the exact "HP" even though the first installed name also begins with
// "HP". An all-blank name finds nothing, and a name longer than any installed one ("Epson FX-890
// II") finds nothing.
TEST(PrinterName, AStoredNameIsMatchedWholeElseAsTheStartOfAnInstalledOne) {
  const std::vector<std::string> installed = {"HP LaserJet 1020 sobre el servidor de la oficina principal", "HP",
                                              "Epson FX-890"};
  const struct {
    const char* stored;
    const char* found;  // nullptr: none
  } cases[] = {
      {"HP", "HP"},
      {"HP                              ", "HP"},
      {"HP LaserJet 1020 sobre el servi", "HP LaserJet 1020 sobre el servidor de la oficina principal"},
      {"  Epson FX-890  ", "Epson FX-890"},
      {"Epson FX-890 II", nullptr},
      {"Canon", nullptr},
      {"   ", nullptr},
  };
  for (const auto& c : cases) {
    auto found = kit::matchPrinter(c.stored, installed);
    if (c.found) {
      ASSERT_TRUE(found.has_value()) << c.stored;
      EXPECT_EQ(*found, c.found) << c.stored;
    } else {
      EXPECT_FALSE(found.has_value()) << c.stored;
    }
  }
}

class PrinterSettingsTest : public kit::test::GuiTest {
 protected:
  // The fake list holds two printers, and "Oficina" is the default. `lParmLaser` is set to 3 so
  // the test can see that saving from the screen changes it.
  void SetUp() override {
    GuiTest::SetUp();
    kit::setPrinterListForTest(
        [] {
          return std::vector<std::string>{"Oficina", "Epson FX-890 de la bodega"};
        },
        "Oficina");
    resetPrinterParameters(rt);
    rt.declarePublic("lParmLaser", Value::integer(3));
    deriveMargins(rt);
  }
  // An empty function removes the fake list so that later tests do not inherit it.
  void TearDown() override {
    kit::setPrinterListForTest({});
    GuiTest::TearDown();
  }
  template <class W>
  static W* named(QWidget* w, const char* name) {
    for (auto* c : w->findChildren<W*>())
      if (c->accessibleName() == QString::fromUtf8(name)) return c;
    ADD_FAILURE() << "no control " << name;
    return nullptr;
  }
  static void click(QWidget* w, const char* caption) {
    for (auto* b : w->findChildren<kit::TSButton*>())
      if (b->GetText() == caption) return QTest::mouseClick(b, Qt::LeftButton);
    ADD_FAILURE() << "no button " << caption;
  }
  static void typeInto(kit::TGet* g, const char* text) {
    // Clicking four pixels from the left edge and pressing Home puts the cursor at the field's
    // start. The typed text then overwrites the picture's positions, and Tab leaves the field so
    // the value is taken.
    QTest::mouseClick(g, Qt::LeftButton, {}, QPoint(4, g->height() / 2));
    QTest::keyClick(g, Qt::Key_Home);
    QTest::keyClicks(g, text);  // over what the field shows
    QTest::keyClick(g, Qt::Key_Tab);
  }

  // A correction as typed over the field's picture "@ ###.##".
  static std::string typed(double mm) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%6.2f", mm);
    return buf;
  }

  test::ProgramRuntime prog;
  xb::Runtime& rt = prog.rt;
};

TEST_F(PrinterSettingsTest, TheUserChoosesAPrinterMarginsBoldAndSeparators) {
  ScratchFolder folder;
  // A name cut short by an older save still selects the installed printer it begins, which
  // `matchPrinter` shows above.
  rt.declarePublic("lParmImpNr", Value::text("Epson FX-890 de la"));  // cut short by an older save
  saveParameters(rt);
  modal.on(kit::ModalKind::Dialog).withTitle("Configuración Impresora").drive([](QWidget* w) {
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    auto* printer = named<QComboBox>(w, "Impresora");
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->currentText(), "Epson FX-890 de la bodega") << "the stored name stands for it";
    // The combo lists the two fake printers followed by six port entries.
    EXPECT_EQ(printer->count(), 8) << "two printers and six ports";
    printer->setFocus();
    // Key_Up moves from the Epson entry to the entry above it, "Oficina".
    QTest::keyClick(printer, Qt::Key_Up);
    EXPECT_EQ(printer->currentText(), "Oficina");
    typeInto(named<kit::TGet>(w, "Margen superior formulario 1"), "  5.50");
    typeInto(named<kit::TGet>(w, "Margen izquierdo formulario 1"), " -2.00");
    // Two presses of "aumentar" and one of "disminuir" leave form 3's top correction at 1.
    for (int i = 0; i < 2; ++i)
      QTest::mouseClick(named<QToolButton>(w, "Margen superior formulario 3 aumentar"), Qt::LeftButton);
    QTest::mouseClick(named<QToolButton>(w, "Margen superior formulario 3 disminuir"), Qt::LeftButton);
    for (auto* r : w->findChildren<QRadioButton*>())
      if (r->text() == "Negrita") QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(6, r->height() / 2));
    auto* separators = w->findChild<QCheckBox*>();
    ASSERT_NE(separators, nullptr);
    QTest::mouseClick(separators, Qt::LeftButton, {}, QPoint(6, separators->height() / 2));
    // "&Grabar" saves. The checks below read the parameters and the derived margins it sets.
    // `lParmLaser` changes from 3 to 1, and ticking the separators sets the "###,###,###,###"
    // picture.
    click(w, "&Grabar");
  });
  printerSettings(rt);
  modal.verify();
  EXPECT_EQ(rt.variable("lParmImpNr").asText(), "Oficina");
  EXPECT_DOUBLE_EQ(rt.variable("lParmMsp01").asNumber(), 5.5);
  EXPECT_DOUBLE_EQ(rt.variable("lParmMiz01").asNumber(), -2);
  EXPECT_DOUBLE_EQ(rt.variable("lParmMsp03").asNumber(), 1) << "two up, one down";
  EXPECT_NEAR(rt.variable("nMrgS01").asNumber(), 1.55, 1e-9);
  EXPECT_NEAR(rt.variable("nMrgI01").asNumber(), 0.2, 1e-9);
  EXPECT_TRUE(rt.variable("lParmNegra").asLogical());
  EXPECT_TRUE(rt.variable("lParmSepDc").asLogical());
  EXPECT_EQ(rt.variable("lParmLaser").asNumber(), 1);
  EXPECT_EQ(rt.variable("cPictDian").asText(), "###,###,###,###");

  // The next start reads what was saved.
  resetPrinterParameters(rt);
  restoreParameters(rt);
  EXPECT_EQ(rt.variable("lParmImpNr").asText(), "Oficina");
  EXPECT_DOUBLE_EQ(rt.variable("lParmMsp01").asNumber(), 5.5);
  EXPECT_TRUE(rt.variable("lParmNegra").asLogical());
}

TEST_F(PrinterSettingsTest, LeavingKeepsTheOldValuesAndStillWritesTheFile) {
  ScratchFolder folder;
  // The value 3 is saved and the file is then removed, so the loop starts with no file. The second
  // declaration restores 3, which the first case saves again.
  rt.declarePublic("lParmMsp02", Value::number(3, 0, 2));
  saveParameters(rt);
  std::filesystem::remove(folder.program() / "DrnParam.mem");
  rt.declarePublic("lParmMsp02", Value::number(3, 0, 2));
  const struct {
    const char* what;
    bool fileThere;
    double kept;
  } cases[] = {{"the file is there", true, 3}, {"the file was deleted: the defaults", false, 0}};
  for (const auto& c : cases) {
    // When the file is there, its value 3 is what the screen starts from. When it is not, the
    // screen starts from the defaults, where the correction is 0.
    if (c.fileThere)
      saveParameters(rt);
    else
      std::filesystem::remove(folder.program() / "DrnParam.mem");
    modal.on(kit::ModalKind::Dialog).withTitle("Configuración Impresora").drive([](QWidget* w) {
      w->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(w));
      typeInto(named<kit::TGet>(w, "Margen superior formulario 2"), "  9.00");
      // "&Salir" drops the 9.00 typed into form 2, yet the file is still written with the values
      // the screen opened with.
      click(w, "&Salir");
    });
    printerSettings(rt);
    modal.verify();
    EXPECT_DOUBLE_EQ(rt.variable("lParmMsp02").asNumber(), c.kept) << c.what;
    ASSERT_TRUE(std::filesystem::exists(folder.program() / "DrnParam.mem")) << c.what;
    // Setting 7 before restoring proves the kept value comes from the file and not from the
    // variable left in memory.
    rt.declarePublic("lParmMsp02", Value::number(7, 0, 2));
    restoreParameters(rt);
    EXPECT_DOUBLE_EQ(rt.variable("lParmMsp02").asNumber(), c.kept) << c.what;
  }
}

}  // namespace
}  // namespace shell

namespace shell {
namespace {

// A correction that would push part of a form off the printable page is
// refused on "&Grabar" with a notice naming the largest that fits; the
// screen stays open on that field, and the largest one itself is taken.
TEST_F(PrinterSettingsTest, ACorrectionThatPushesTheFormOffThePageIsRefusedNamingTheLargestThatFits) {
  ScratchFolder folder;
  saveParameters(rt);
  // `largestCorrections(8)` gives the largest left and top corrections that keep form 8 on the
  // page. Each one and each value 0.01 above it are typed in the same six-place form the field
  // shows.
  const CorrectionLimits limits = largestCorrections(8);
  const std::string largestLeft = typed(limits.left), largestTop = typed(limits.top);
  modal.on(kit::ModalKind::Dialog).withTitle("Configuración Impresora").drive([&](QWidget* w) {
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    auto* left = named<kit::TGet>(w, "Margen izquierdo formulario 8");
    auto* top = named<kit::TGet>(w, "Margen superior formulario 8");
    ASSERT_TRUE(left && top);
    const struct {
      kit::TGet* field;
      std::string value;
      const char* notice;
    } refused[] = {
        {left, typed(20), "El margen izquierdo de 20.00 mm saca parte del formulario 8"},
        {left, typed(limits.left + 0.01), "El mayor margen izquierdo que cabe es"},
        {top, typed(limits.top + 0.01), "El mayor margen superior que cabe es"},
    };
    // For each refused value, the alert is queued before "&Grabar" and answered with button 1. The
    // dialog must stay open with focus on the offending field. The notice must name the largest
    // correction, trimmed of leading blanks, followed by " mm". Then the largest one is typed,
    // which clears the way for the next case.
    for (const auto& r : refused) {
      SCOPED_TRACE(r.value);
      typeInto(r.field, r.value.c_str());
      modal.on(kit::ModalKind::Alert, r.notice).press(1);
      click(w, "&Grabar");
      EXPECT_TRUE(w->isVisible());
      EXPECT_EQ(QApplication::focusWidget(), r.field);
      const std::string said = modal.seen().back().text.toStdString();
      const std::string largest = host::trimmed(r.field == left ? largestLeft : largestTop);
      EXPECT_NE(said.find("que cabe es " + largest + " mm"), std::string::npos) << said;
      typeInto(r.field, (r.field == left ? largestLeft : largestTop).c_str());
    }
    // All fields now hold their largest allowed values, so this "&Grabar" succeeds and closes the
    // dialog.
    click(w, "&Grabar");
  });
  printerSettings(rt);
  modal.verify();
  EXPECT_DOUBLE_EQ(rt.variable("lParmMiz08").asNumber(), limits.left);
  EXPECT_DOUBLE_EQ(rt.variable("lParmMsp08").asNumber(), limits.top);
  // At the largest correction, the columns and lines it shifts equal exactly the room form 8 has,
  // so one step more would overflow.
  EXPECT_EQ(leftColumns(limits.left), formRoom(8).columns);
  EXPECT_EQ(topLines(limits.top), formRoom(8).lines);
}

// With no parameter file the screen starts from the defaults, but leaving it
// keeps the printer in use; with none in use the default printer is stored,
// never an empty name.
TEST_F(PrinterSettingsTest, LeavingWithNoFileKeepsThePrinterInUse) {
  ScratchFolder folder;
  const struct {
    const char* inUse;
    const char* stored;
  } cases[] = {{"Epson FX-890 de la bodega", "Epson FX-890 de la bodega"}, {"", "Oficina"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inUse);
    std::filesystem::remove(folder.program() / "DrnParam.mem");
    rt.declarePublic("lParmImpNr", Value::text(c.inUse));
    rt.declarePublic("lParmMsp04", Value::number(6, 0, 2));
    modal.on(kit::ModalKind::Dialog).withTitle("Configuración Impresora").drive([](QWidget* w) {
      w->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(w));
      click(w, "&Salir");
    });
    printerSettings(rt);
    modal.verify();
    // "otra" is overwritten by the restore, which shows the stored name was written to the file.
    rt.declarePublic("lParmImpNr", Value::text("otra"));
    restoreParameters(rt);
    EXPECT_EQ(rt.variable("lParmImpNr").asText(), c.stored);
    EXPECT_DOUBLE_EQ(rt.variable("lParmMsp04").asNumber(), 0) << "the other settings are the defaults";
  }
}

// The guide opens from the screen's help button at a size where its lines
// wrap: nothing to scroll sideways, and it starts at its first line.
TEST_F(PrinterSettingsTest, TheGuideReadsWithoutScrollingSideways) {
  ScratchFolder folder;
  // The guide is read from "JPG/impresora01.rtf" under the program folder, so the real guide is
  // copied there first.
  folder.write("JPG/impresora01.rtf", ScratchFolder::read(DRN_SOURCE_DIR "/data/impresora01.rtf"));
  saveParameters(rt);
  modal.on(kit::ModalKind::Dialog).withTitle("Configuración Impresora").drive([&](QWidget* w) {
    // The guide's driver is queued inside the settings dialog's driver, because the guide opens as
    // a nested dialog only when "Ayuda" is clicked.
    modal.on(kit::ModalKind::Dialog).withTitle("Importante").drive([](QWidget* guide) {
      auto* viewer = guide->findChild<kit::TRichEdit*>();
      ASSERT_NE(viewer, nullptr);
      // Pending layout events are processed so the scroll-bar ranges reflect the final wrapped
      // text before they are read.
      QApplication::processEvents();
      EXPECT_GE(guide->width(), 700);
      EXPECT_EQ(viewer->horizontalScrollBar()->maximum(), 0);
      EXPECT_EQ(viewer->verticalScrollBar()->value(), 0);
      EXPECT_TRUE(viewer->toPlainText().contains(QStringLiteral("Separadores de miles")));
      EXPECT_TRUE(kit::test::renderToPng(guide, "guia_impresora.png"));
      guide->close();
    });
    click(w, "Ayuda");
    click(w, "&Salir");
  });
  printerSettings(rt);
  modal.verify();
}

}  // namespace
}  // namespace shell
