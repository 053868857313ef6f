// Every dialog template and message box the installation ships shows its
// texts whole at the platform's fonts.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include "gui/alert.h"
#include "gui/dialog.h"
#include "gui/resources.h"
#include "gui/sbutton.h"
#include "gui/services.h"
#include "gui/text.h"
#include "gui_test.h"
#include "host/codepage.h"

namespace {

// Installed resource folder inside the source tree; each .rc script in it stands for one library
// that SetResources can load.
const std::string kInstalled = std::string(DRN_SOURCE_DIR) + "/data/resources";

class InstallationTexts : public kit::test::GuiTest {};

TEST_F(InstallationTexts, EveryDialogTemplateShowsItsCaptionsWhole) {
  const QStringList scripts = QDir(QString::fromStdString(kInstalled)).entryList({QStringLiteral("*.rc")});
  // An empty list means the installation was not found, so the test stops instead of passing with
  // nothing checked.
  ASSERT_FALSE(scripts.isEmpty());
  kit::setResourceFolder(kInstalled);
  int dialogs = 0;
  for (const QString& script : scripts) {
    // The library name is the script's base name plus ".dll", the name SetResources takes for that
    // script.
    const std::string library = QFileInfo(script).completeBaseName().toStdString() + ".dll";
    kit::SetResources(library);
    for (const std::string& name : kit::resources().dialogNames()) {
      kit::TDialog dlg(name);
      // The kit's drawn buttons and labels take their template places as the screens make them.
      for (const kit::TemplateItem& it : kit::resources().dialog(name)->items) {
        // Items with no text have nothing to measure, and id -1 items cannot be looked up by id,
        // so both are skipped.
        if (it.text.empty() || it.id == -1) continue;
        // The dialog is the parent of these widgets and owns them, so nothing here deletes them.
        if (it.className == "TSButton") new kit::TSButton(&dlg, it.id, "", {}, {});
        if (it.className == "TSTSay") new kit::TSTSay(&dlg, it.id, [t = it.text] { return kit::Value(t); });
      }
      EXPECT_EQ(kit::test::textsThatDoNotFit(&dlg), QStringList()) << library << " " << name;
      ++dialogs;
    }
  }
  // More than ten dialogs proves the loop really covered the installed scripts.
  EXPECT_GT(dialogs, 10);
}

// The program's questions and notices, as the screens ask them.
TEST_F(InstallationTexts, MessageBoxesSizeThemselvesToTheirWholeText) {
  struct Box {
    const char* message;  // UTF-8
    std::vector<std::string> options;
    const char* title = "";
  };
  const std::vector<Box> boxes = {
      {"Desea terminar su sesión ?", {"   &Si   ", "   &No   "}},
      {"Proceder con Automantenimiento General ?", {"&Continuar", " &Salir  "}},
      {"Seguro desea borrar datos del declarante;CORPORACION INDUSTRIAL DE PRODUCTOS ALIMENTICIOS DEL VALLE "
       "LIMITADA",
       {"   &No   ", "   &Si   "}},
      {"Ha efectuado modificaciones al formulario. Desea guardarlas ?",
       {"   &Si   ", "   &No   ", "&Cancelar"},
       "Atención, tiene modificaciones pendientes"},
      {"Uno;Dos;Tres;Cuatro;Cinco;Seis", {}},
  };
  for (const Box& b : boxes) {
    // Starts non-empty so that an alert which never opens fails the comparison rather than
    // passing.
    QStringList cut = {QStringLiteral("<not shown>")};
    // Runs once the alert is shown modally: it records the cut texts, then Escape closes the box
    // so ALERT returns.
    modal.on(kit::ModalKind::Alert).drive([&](QWidget* w) {
      cut = kit::test::textsThatDoNotFit(w);
      QTest::keyClick(w, Qt::Key_Escape);
    });
    kit::ALERT(host::cp1252(b.message), b.options, host::cp1252(b.title), 1);
    EXPECT_EQ(cut, QStringList()) << b.message;
  }
}

}  // namespace
