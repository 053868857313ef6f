/*
 * Drives the report manager and editor commands through a script runtime. Each test queues the
 * modal windows it expects, with the actions a user takes on them. It then calls storeManager or
 * editScript, checks that the queue was used up with modal.verify, and inspects the files in the
 * test folder. writeStore fills the store, whose text ends up in vkFuente.dbt, and scripts move
 * between it and the FORMS folder. SetUp registers the utility and store-manager functions before
 * creating the binding, and TearDown drops the binding before the base teardown.
 */
#include "reports/manager.h"

#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include "base/util.h"
#include "gui/controls.h"
#include "gui/sbutton.h"
#include "gui/text.h"
#include "reports/store.h"
#include "clicks.h"
#include "script_test.h"

namespace reports {
namespace {

using kit::ModalKind;
using test::chooseOption;
using test::clickDrawn;

// Takes the first TGet in the dialog, which these tests type the script name into. A missing one
// fails the test, but null is still returned.
kit::TGet* nameField(QWidget* w) {
  auto* field = w->findChild<kit::TGet*>();
  EXPECT_NE(field, nullptr);
  return field;
}

class ManagerTest : public scripts::test::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    base::registerUtil(*rt);
    registerStoreManager(*rt);
    binding.emplace(*rt);
  }
  void TearDown() override {
    binding.reset();
    ScriptTest::TearDown();
  }
  // This is the warning shown on entering the manager. Button 2 goes on to the dialog, while
  // button 1 opens nothing, as RefusalsAreTold shows.
  void expectWarning() { modal.on(ModalKind::Alert, "Utilice este proceso").withTitle("Precauci").press(2); }

  std::optional<kit::RuntimeBinding> binding;
};

TEST_F(ManagerTest, TheUserIncludesAScriptListsTheStoreAndRunsIt) {
  writeStore({{"UNO", "? 1\r\n"}});
  write("FORMS/NUEVO", "PUBLICA('cVisto', 'nuevo')\r\n");
  expectWarning();
  modal.on(ModalKind::Dialog).withTitle("Manejador de Informes").drive([&](QWidget* w) {
    kit::TGet* field = nameField(w);
    QTest::keyClicks(field, "nuevo");
    chooseOption(w, "Incluir en el Manejador");
    clickDrawn(w, "&Aceptar");
    EXPECT_FALSE(std::filesystem::exists(folder / "FORMS/NUEVO")) << "moved into the store";

    // The format list queued below answers Listar. Moving down to row 1 picks NUEVO, and its
    // padded name lands in the field, so only five characters are compared.
    chooseOption(w, "Listar");
    clickDrawn(w, "&Aceptar");
    EXPECT_EQ(kit::fromQt(field->text()).substr(0, 5), "NUEVO");

    // Ejecutar runs the script named in the field, which here is NUEVO, and that script sets
    // cVisto.
    chooseOption(w, "Ejecutar");
    clickDrawn(w, "&Aceptar");
    clickDrawn(w, "&Salir");
  });
  modal.on(ModalKind::Dialog).withTitle("Seleccione Formato").drive([](QWidget* w) {
    auto* grid = w->findChild<QTableWidget*>();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(1, 0)->text(), "NUEVO");
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Return);
  });
  // storeManager returns false after a normal run, while the refusal for open tables further down
  // makes it return true.
  EXPECT_FALSE(storeManager(*rt));
  modal.verify();
  // The included script's text is appended after UNO's text in the store.
  EXPECT_EQ(read("vkFuente.dbt"), "? 1\r\nPUBLICA('cVisto', 'nuevo')\r\n");
  EXPECT_EQ(textOf("cVisto"), "nuevo") << "the stored script ran";
}

TEST_F(ManagerTest, RefusalsAreToldAndChangeNothing) {
  writeStore({{"UNO", "? 1\r\n"}});
  // Each row tries a refused action and names the notice it must show. The rows are including a
  // file missing from FORMS, extracting a name not in the store, and extracting a name with a path
  // part.
  const struct {
    const char* typed;
    const char* option;
    const char* notice;
  } cases[] = {
      {"falta", "Incluir en el Manejador", "El formato FALTA"},
      {"falta", "Extraer del Manejador", "El formato FALTA"},
      {"..\\UNO", "Extraer del Manejador", "no es v"},
  };
  for (const auto& c : cases) {
    expectWarning();
    modal.on(ModalKind::Dialog).withTitle("Manejador de Informes").drive([&](QWidget* w) {
      QTest::keyClicks(nameField(w), c.typed);
      chooseOption(w, c.option);
      clickDrawn(w, "&Aceptar");
      clickDrawn(w, "&Salir");
    });
    // This notice comes after the dialog, and button 1 dismisses it. Nothing may change in the
    // store or the folders.
    modal.on(ModalKind::Alert, c.notice).withTitle("Atenci").press(1);
    storeManager(*rt);
    modal.verify();
  }
  EXPECT_EQ(read("vkFuente.dbt"), "? 1\r\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "UNO"));
  EXPECT_TRUE(std::filesystem::is_empty(folder / "FORMS"));

  // Aceptar without an option does nothing; "No" at the warning opens nothing.
  expectWarning();
  modal.on(ModalKind::Dialog).withTitle("Manejador de Informes").drive([&](QWidget* w) {
    QTest::keyClicks(nameField(w), "uno");
    clickDrawn(w, "&Aceptar");
    clickDrawn(w, "&Salir");
  });
  modal.on(ModalKind::Alert, "Utilice este proceso").press(1);
  // The first call gets the warning answered with 2 and then the dialog, where Aceptar with no
  // option does nothing. The second call gets the warning answered with 1 and opens no dialog.
  storeManager(*rt);
  storeManager(*rt);
  modal.verify();
  EXPECT_TRUE(std::filesystem::is_empty(folder / "FORMS"));
}

TEST_F(ManagerTest, EmptyingAsksFirstAndWritesEveryScriptOut) {
  writeStore({{"UNO", "? 1\r\n"}, {"DOS", "? 22"}});
  expectWarning();
  modal.on(ModalKind::Dialog).withTitle("Manejador de Informes").drive([&](QWidget* w) {
    chooseOption(w, "Vaciar el Manejador");
    clickDrawn(w, "&Aceptar");
    clickDrawn(w, "&Salir");
  });
  // Emptying asks for confirmation first, and button 2 goes on. A report of the space used follows
  // and is dismissed.
  modal.on(ModalKind::Alert, "Desea continuar").press(2);
  modal.on(ModalKind::Alert, "Espacio consumido=").press(1);
  storeManager(*rt);
  modal.verify();
  // UNO was stored as "? 1\r\n" and is written out as "? 1 ", its line end turned into one space.
  // DOS had no line end and comes back as stored.
  EXPECT_EQ(read("FORMS/UNO"), "? 1 ");
  EXPECT_EQ(read("FORMS/DOS"), "? 22");
  EXPECT_EQ(read("vkFuente.dbt"), "");
}

TEST_F(ManagerTest, BothCommandsWaitUntilNoTableIsOpen) {
  writeStore({{"UNO", "? 1\r\n"}});
  // Opening vkFuente as a table leaves an area in use. Both commands then refuse with a stop
  // message and return true.
  eval("DBUSEAREA(.T., , 'vkFuente', 'FUENTE', .T.)");
  ASSERT_TRUE(eval("USED()").asLogical());
  modal.on(ModalKind::MsgStop, "ingresar al Manejador de Informes").withTitle("Atenci").press(1);
  modal.on(ModalKind::MsgStop, "ingresar a Edición de Informes").withTitle("Atenci").press(1);
  EXPECT_TRUE(storeManager(*rt));
  EXPECT_TRUE(editScript(*rt));
  modal.verify();
}

TEST_F(ManagerTest, TheEditorGetsTheChosenPathAsOneArgument) {
  host::ServicesConfig config;
  config.programs["editor"] = {"/usr/bin/true"};
  services.setConfig(config);
  // The chosen path holds spaces, quotes and a semicolon. The recorded start call must carry it
  // whole after the editor key.
  const std::string chosen = (folder / "FORMS" / "MI \"INFORME\"; rm x").string();
  write("FORMS/MI \"INFORME\"; rm x", "? 1");
  modal.on(ModalKind::FileOpen).withTitle("Seleccione un Informe").choose(chosen);
  EXPECT_FALSE(editScript(*rt));
  modal.verify();
  ASSERT_FALSE(services.calls().empty());
  EXPECT_EQ(services.calls().back(), "start editor " + chosen);

  // Without an editor the notice says which key of which file names one.
  services.setConfig({});
  modal.on(ModalKind::FileOpen).withTitle("Seleccione un Informe").choose(chosen);
  modal.on(ModalKind::MsgStop, "No se pudo iniciar: Edición de Informes")
      .withText("C:\\vkDrn.INI de esta estación, sección [programas], clave editor=")
      .press(1);
  EXPECT_FALSE(editScript(*rt));
  modal.verify();
}

}  // namespace
}  // namespace reports
