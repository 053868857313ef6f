/*
 * Tests how the workstation settings are read and the first-run printing notice. The `ini` helper
 * builds workstation files with optional identity, margin and first-run entries. `readWith` calls
 * `readWorkstationSettings` beneath an "INICIAL" frame with a private `cProgram`, and the function
 * returns the station identity. The tests cover which file and argument win, a server identity on
 * drive C: ending the program, and the notice writing its checkbox choice back to the file it
 * read.
 */
#include "shell/settings.h"

#include <QCheckBox>
#include <QTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "gui_test.h"
#include "host/profile.h"
#include "install.h"
#include "startup_fakes.h"
#include "xb/error.h"

namespace shell {
namespace {

using test::ScratchFolder;
using xb::Value;

// A null argument omits its line, so a file can lack the identity, the margin or the first-run
// flag.
std::string ini(const char* id, const char* margin, const char* first) {
  std::string s = "[main]\r\n";
  if (id) s += std::string("Drn=") + id + "\r\n";
  s += "[impresora]\r\n";
  if (margin) s += std::string("nMrgIz=") + margin + "\r\n";
  if (first) s += std::string("lPriVez=") + first + "\r\n";
  return s;
}

class WorkstationTest : public kit::test::GuiTest {
 protected:
  test::ProgramRuntime prog;
  xb::Runtime& rt = prog.rt;

  // SETTERMINAL as INICIAL runs it: beneath a frame holding cProgram.
  std::string readWith(const std::string& argument) {
    xb::Frame f(rt, "INICIAL");
    rt.declarePrivate("cProgram", Value::text(argument));
    return readWorkstationSettings(rt);
  }
};

TEST_F(WorkstationTest, ReadsTheFileOfDriveCBeforeTheProgramFolders) {
  const struct {
    const char* what;
    std::optional<std::string> driveC, local;
    const char* argument;
    const char* identity;
    double margin;
    bool notice;
  } cases[] = {
      {"drive C: wins", ini("0ESTACION001", "3", ".F."), ini("0LOCAL00A001", "7", ".T."), "", "0ESTACION001", 3, false},
      {"program folder without C:", std::nullopt, ini("0LOCAL00A001", "7.5", ".t."), "", "0LOCAL00A001", 7.5, true},
      {"the server may run from the program folder", std::nullopt, ini("0SERVIDOR000", nullptr, nullptr), "",
       "0SERVIDOR000", 0, true},
      {"no file at all", std::nullopt, std::nullopt, "", " ", 0, true},
      {"flag T is not .T.", std::nullopt, ini("0LOCAL00A001", "x7", "T"), "", "0LOCAL00A001", 0, false},
      {"argument of 12 beginning with 0 wins", std::nullopt, ini("0LOCAL00A001", nullptr, nullptr), "0PUESTO2ABCD",
       "0PUESTO2ABCD", 0, true},
      {"argument of 11 ignored", std::nullopt, ini("0LOCAL00A001", nullptr, nullptr), "0PUESTO2ABC", "0LOCAL00A001", 0,
       true},
      {"argument not beginning with 0 ignored", std::nullopt, ini("0LOCAL00A001", nullptr, nullptr), "1PUESTO2ABCD",
       "0LOCAL00A001", 0, true},
  };
  // `lPriVez` is set to .T. before each case, so a case expecting true shows that no file value
  // changed it. For example, with no file at all the identity comes back as a single blank and the
  // margin as 0. The flag changes only for an exact ".T." or ".F.", in either case: "T" leaves it
  // .F. and "x7" gives margin 0. An argument replaces the file's identity only when it has 12
  // characters and begins with '0'.
  for (const auto& c : cases) {
    ScratchFolder folder(c.driveC.has_value());
    if (c.driveC) ScratchFolder::writeAt(folder.driveC() / "VKDRN.INI", *c.driveC);
    if (c.local) folder.write("vkDrn.ini", *c.local);
    rt.declarePublic("lPriVez", Value::logical(true));
    EXPECT_EQ(readWith(c.argument), c.identity) << c.what;
    EXPECT_DOUBLE_EQ(rt.variable("nMrgI").asNumber(), c.margin) << c.what;
    EXPECT_EQ(rt.variable("lPriVez").asLogical(), c.notice) << c.what;
  }
}

TEST_F(WorkstationTest, ServerIdentityOnDriveCEndsTheProgram) {
  // The identity is recognised ignoring case and leading blanks, even with characters after it.
  // Each spelling shows the alert and then throws `QuitException`.
  for (const char* id : {"0SERVIDOR000", "0servidor000XYZ", "  0Servidor000"}) {
    ScratchFolder folder(true);
    ScratchFolder::writeAt(folder.driveC() / "vkDrn.INI", ini(id, nullptr, nullptr));
    modal.on(kit::ModalKind::Alert, "Error en las Identificaciones de Red").press(1);
    EXPECT_THROW(readWith(""), xb::QuitException) << id;
    modal.verify();
  }
}

TEST_F(WorkstationTest, NoticeWritesTheChoiceToTheFileThatWasRead) {
  const struct {
    const char* what;
    bool driveC;
    bool tick;
    const char* stored;
  } cases[] = {
      {"ticked, drive C: file", true, true, ".F."},
      {"left unticked", true, false, ".T."},
      {"ticked, program folder", false, true, ".F."},
  };
  for (const auto& c : cases) {
    ScratchFolder folder(c.driveC);
    // The notice writes to whichever file the settings were read from, either on drive C: or in
    // the program folder.
    const auto file = c.driveC ? folder.driveC() / "vkDrn.INI" : folder.program() / "vkDrn.INI";
    ScratchFolder::writeAt(file, ini("0ESTACION001", "0", ".T."));
    folder.write("JPG/impresora01.rtf", "{\\rtf1\\ansi Ajuste de la impresora\\par}");
    rt.declarePublic("lPriVez", Value::logical(true));
    const bool tick = c.tick;
    modal.on(kit::ModalKind::Dialog).withTitle("Muy Importante...!!!").drive([tick](QWidget* w) {
      auto* box = w->findChild<QCheckBox*>();
      ASSERT_NE(box, nullptr);
      EXPECT_FALSE(box->isChecked());
      if (tick) box->click();
      kit::test::pressButton(w, "Salir");
    });
    showFirstRunNotice(rt);
    modal.verify();
    EXPECT_EQ(host::profileGet(ScratchFolder::read(file), "impresora", "lPriVez"), c.stored) << c.what;
    // Ticking the box changes only the file. The running program keeps .T. until the next start
    // reads the file.
    EXPECT_TRUE(rt.variable("lPriVez").asLogical()) << "the flag stays for the run";
  }
}

TEST_F(WorkstationTest, NoticeShowsTheGuideAnInstallationGets) {
  ScratchFolder folder;
  // `prepareInstallation` supplies the guide file, so the checked text is the guide an
  // installation really ships.
  const setup::InstallResult installed = setup::prepareInstallation(folder.program());
  ASSERT_TRUE(installed.ok()) << installed.error;
  rt.declarePublic("lPriVez", Value::logical(true));
  QString shown;
  modal.on(kit::ModalKind::Dialog).withTitle("Muy Importante").drive([&](QWidget* w) {
    auto* viewer = w->findChild<QTextEdit*>();
    ASSERT_NE(viewer, nullptr);
    shown = viewer->toPlainText();
    kit::test::pressButton(w, "Salir");
  });
  showFirstRunNotice(rt);
  modal.verify();
  for (const char* part : {"Guía para imprimir los formularios", "1. La vista preliminar", "se abre siempre",
                           "2. Imprimir o guardar como PDF", "Archivo PDF", "3. Corregir los márgenes",
                           "Margen superior", "Margen izquierdo", "Grabar", "4. Impresión en modo texto", "[impresora]",
                           "puerto", "5. Ajustes", "Configuración Impresora"})
    EXPECT_TRUE(shown.contains(QString::fromUtf8(part))) << part;
}

TEST_F(WorkstationTest, NoticeCreatesTheProgramFoldersFileAndStaysQuietWhenOff) {
  ScratchFolder folder;
  rt.declarePublic("lPriVez", Value::logical(true));
  modal.on(kit::ModalKind::Dialog).withTitle("Muy Importante").drive([](QWidget* w) {
    w->findChild<QCheckBox*>()->click();
    // Closing with the window's close box still stores the ticked choice. With no file present,
    // this creates one in the program folder.
    w->close();  // the close box counts as "Salir"
  });
  showFirstRunNotice(rt);
  modal.verify();
  EXPECT_EQ(host::profileGet(ScratchFolder::read(folder.program() / "vkDrn.INI"), "IMPRESORA", "LPRIVEZ"), ".F.");

  // The next start reads .F.: no dialog (an unexpected one fails the test).
  readWith("");
  EXPECT_FALSE(rt.variable("lPriVez").asLogical());
  // No dialog is queued here, so if the notice appeared despite .F. the modal driver would fail
  // the test.
  showFirstRunNotice(rt);
}

}  // namespace
}  // namespace shell
