// The source company and the import context: the context a declarant's
// stored choice gives, the folder names that are refused, the choice dialog
// and what a choice stores and creates.
#include <gtest/gtest.h>

#include <QLabel>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include "gui/browse.h"
#include "gui/controls.h"
#include "gui/sbutton.h"
#include "gui/text.h"
#include "host/codepage.h"
#include "host/dir.h"
#include "host/paths.h"
#include "base/opener.h"
#include "import/context.h"
#include "import/formula.h"
#include "import_test_support.h"

namespace imp::test {
namespace {

using xb::Value;

TEST(ImportContext, FollowsTheDeclarantsStoredChoice) {
  struct Case {
    SourceChoice choice;
    const char *ruta, *camino, *programa, *carpeta;
  };
  const Case cases[] = {
      {{"COMERCIAL ANDINA S.A.", "EMPRESA1\\", "\\DRNVS\\", "03", "00000123"},
       "\\DRNVS\\EMPRESA1\\",
       "00000123\\DRNVS\\EMPRESA1\\",
       "Dornavelle Quadrantis",
       "00000123\\"},
      {{"CONTABLE", "CONTA1\\   ", "\\DRNCONTB\\  ", "06", "00000124"},
       "\\DRNCONTB\\CONTA1\\",
       "00000124\\DRNCONTB\\CONTA1\\",
       "Dornavelle Dozireda",
       "00000124\\"},
      // No edition stored: the company folder alone.
      {{"VIEJA", "EMPRESA1\\", "", "01", "00000125"},
       "EMPRESA1\\",
       "00000125\\EMPRESA1\\",
       "Dornavelle Quadrantis",
       "00000125\\"},
      // Nothing chosen yet: only the declarant's folder.
      {{"", "", "", "", "00000126"}, "", "00000126\\", "Dornavelle Quadrantis", "00000126\\"},
      // No folder of its own: no parameter folder at all (never the drive's root).
      {{"X", "EMPRESA1\\", "\\DRNVS\\", "03", ""}, "\\DRNVS\\EMPRESA1\\", "", "Dornavelle Quadrantis", ""},
  };
  for (const Case& c : cases) {
    Context ctx = contextOf(c.choice);
    EXPECT_EQ(ctx.cLaRuta, c.ruta) << c.choice.company;
    EXPECT_EQ(ctx.gCamino, c.camino) << c.choice.company;
    EXPECT_EQ(ctx.cPrograma, c.programa) << c.choice.company;
    EXPECT_EQ(ctx.cLaCarpeta, c.carpeta) << c.choice.company;
    EXPECT_EQ(ctx.cPathEmpr, ctx.cPathOrigen);
    EXPECT_EQ(ctx.parmFor.at(1), std::string(c.camino) + "ParmFor1.dbf");
    EXPECT_EQ(ctx.parmFor.at(6), std::string(c.camino) + "ParmFor6.dbf");
  }
  Context ctx = contextOf(cases[0].choice);
  EXPECT_EQ(ctx.cEmpresa, "COMERCIAL ANDINA S.A.");
  EXPECT_EQ(ctx.cElPath, "EMPRESA1\\");
  EXPECT_EQ(ctx.cPeriodo, "03");
  EXPECT_TRUE(ctx.hasCompany());
  EXPECT_FALSE(contextOf(cases[3].choice).hasCompany());
}

TEST(ImportContext, AcceptsOnlyPlainRelativeFolderNames) {
  for (const char* good : {"EMPRESA1\\", "EMPRESA1", "  EMPRESA1\\  ", "GRUPO\\EMPRESA2\\", "00000123", "A.B\\"})
    EXPECT_TRUE(plainRelativeFolder(good)) << good;
  for (const char* bad :
       {"", "   ", "..\\AJENA\\", "EMP\\..\\..\\X\\", "..", ".", "...\\", ". .\\", "\\DRNVS\\", "/etc/", "C:\\DATOS\\",
        "C:DATOS", "\\\\SERVIDOR\\X\\", "A\\\\B", "EMP*\\", "EMP?", "EMP|1", "EMP\"1",
        "A\x01"
        "B"})
    EXPECT_FALSE(plainRelativeFolder(bad)) << bad;
  for (const char* root : {"", "\\DRNVS\\", "\\drnvs\\", "\\DrnContb\\", " \\DRNCONTB\\ "})
    EXPECT_TRUE(knownEditionRoot(root)) << root;
  for (const char* root : {"\\OTRO\\", "C:\\DRNVS\\", "\\DRNVS\\..\\", "DRNVS"})
    EXPECT_FALSE(knownEditionRoot(root)) << root;
}

TEST(ImportContext, NamesTheFolderAChoiceMayNotUse) {
  EXPECT_EQ(refusedFolder({"A", "..\\AJENA\\", "\\DRNVS\\", "01", "00000123"}), "..\\AJENA\\");
  EXPECT_EQ(refusedFolder({"A", "EMPRESA1\\", "\\OTRO\\", "01", "00000123"}), "\\OTRO\\");
  EXPECT_EQ(refusedFolder({"A", "EMPRESA1\\", "\\DRNVS\\", "01", "..\\X"}), "..\\X");
  EXPECT_EQ(refusedFolder({"A", "EMPRESA1\\", "\\DRNVS\\", "01", ""}), std::string());
  EXPECT_EQ(refusedFolder({"A", "EMPRESA1\\", "\\DRNVS\\", "01", "00000123"}), std::nullopt);
  EXPECT_EQ(refusedFolder({"", "", "", "", ""}), std::nullopt);
}

TEST(ImportContext, FolderTreeIsUpperCaseAndStaysInsideTheProgramFolder) {
  Context ctx = contextOf({"A", "Empresa1\\", "\\DrnVs\\", "03", "00000123"});
  EXPECT_EQ(folderTree(ctx),
            (std::vector<std::string>{"00000123\\", "00000123\\DRNVS\\", "00000123\\DRNVS\\EMPRESA1\\"}));
  ctx.cElPath = "..\\..\\";
  EXPECT_EQ(folderTree(ctx).size(), 2u);
  ctx.cLaCarpeta = "";
  EXPECT_TRUE(folderTree(ctx).empty());
}

class ContextTest : public ImportTest {};

TEST_F(ContextTest, LoadsTheContextOfTheDeclarantUnderTheCursor) {
  openDeclarant({"COMERCIAL ANDINA S.A.", "EMPRESA1\\", "\\DRNVS\\", "03", ""});
  loadDeclarantContext();
  EXPECT_EQ(global("CLARUTA"), "\\DRNVS\\EMPRESA1\\");
  EXPECT_EQ(global("G_CAMINO"), "00000123\\DRNVS\\EMPRESA1\\");
  EXPECT_EQ(global("PARMFOR3"), "00000123\\DRNVS\\EMPRESA1\\ParmFor3.dbf");
  EXPECT_EQ(global("CPROGRAMA"), "Dornavelle Quadrantis");
  EXPECT_EQ(global("CPERIODO"), "03");
  EXPECT_EQ(global("CLACARPETA"), "00000123\\");
  EXPECT_EQ(global("CEMPRESA").substr(0, 21), "COMERCIAL ANDINA S.A.");
}

TEST_F(ContextTest, RefusesAStoredFolderThatLeadsOutsideWithANotice) {
  struct Case {
    SourceChoice stored;
    std::string carpeta;
    const char* notice;
    const char* camino;  // what is left: the declarant's own folder when it is sound
  };
  const Case cases[] = {
      {{"AJENA", "..\\..\\DATA\\", "\\DRNVS\\", "01", ""}, "00000123", "\"..\\..\\DATA\\\"", "00000123\\"},
      {{"AJENA", "EMPRESA1\\", "C:\\WINDOWS\\", "01", ""}, "00000123", "\"C:\\WINDOWS\\\"", "00000123\\"},
      {{"AJENA", "EMPRESA1\\", "\\DRNVS\\", "01", ""}, "..\\DATA", "\"..\\DATA\"", ""},
      {{"AJENA", "EMPRESA1\\", "\\DRNVS\\", "01", ""}, "", "no tiene carpeta", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    openDeclarant(c.stored, c.carpeta);
    modal.on(kit::ModalKind::MsgStop, c.notice).press(1);
    loadDeclarantContext();
    modal.verify();
    EXPECT_EQ(global("G_CAMINO"), c.camino);
    EXPECT_EQ(global("CLARUTA"), "");
    EXPECT_EQ(trimmed(global("CEMPRESA")), "");
    EXPECT_TRUE(errors.empty());
    base::cerrar(*rt, "DatosDecl");
    std::filesystem::remove(folder / "DATA" / "DatDecla.dbf");
  }
}

TEST_F(ContextTest, StoringAChoiceWritesTheRecordAndCreatesTheFolderTreeAndTables) {
  installEditions();
  openDeclarant();
  ASSERT_TRUE(storeChoice(*rt, editions()[0], {"COMERCIAL ANDINA S.A.", "EMPRESA1\\           ", "03"}));
  EXPECT_EQ(trimmed(declarantField("IMPORT1")), "COMERCIAL ANDINA S.A.");
  EXPECT_EQ(trimmed(declarantField("IMPORT2")), "EMPRESA1\\");
  EXPECT_EQ(trimmed(declarantField("CPATHPROG")), "\\DRNVS\\");
  EXPECT_EQ(declarantField("ULT_PER"), "03");
  EXPECT_EQ(global("G_CAMINO"), "00000123\\DRNVS\\EMPRESA1\\");
  EXPECT_TRUE(std::filesystem::is_directory(folder / "00000123" / "DRNVS" / "EMPRESA1"));
  for (int n = 1; n <= 6; ++n) {
    std::string file = "00000123\\DRNVS\\EMPRESA1\\ParmFor" + std::to_string(n) + ".dbf";
    ASSERT_TRUE(host::fileExists(file)) << file;
    std::unique_ptr<dbf::Table> t = base::test::openElsewhere(host::resolve(file).value().string(), false);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->recCount(), 0u);
    EXPECT_EQ(t->field(0).name, "ITEM");
    EXPECT_EQ(t->field(18).name, "C18");
    EXPECT_EQ(t->field(1).length, 20);
  }
  EXPECT_FALSE(host::fileExists("ParmFor1.INI")) << "the template is erased after the tables are made";
  EXPECT_TRUE(errors.empty());
}

TEST_F(ContextTest, AChoiceIsNotStoredWhileAnotherWorkstationHoldsTheDeclarant) {
  installEditions();
  openDeclarant();
  base::test::OtherWorkstation other(hostPath("DATA/DatDecla.dbf"), base::test::OtherWorkstation::Hold::Record1);
  ASSERT_TRUE(other.holding());
  int notices = 0;
  base::test::AnswerWith answer([&](const kit::ModalRequest&) {
    ++notices;
    return kit::ModalAnswer::pressButton(1);
  });
  EXPECT_FALSE(storeChoice(*rt, editions()[0], {"COMERCIAL ANDINA S.A.", "EMPRESA1\\", "03"}));
  // The retrying lock told the user after each try, then gave up.
  EXPECT_EQ(notices, 11);
  EXPECT_TRUE(answer.seen.back().text.contains(kit::toQt(host::cp1252("Registro no está disponible."))));
  other.release();
  EXPECT_EQ(trimmed(declarantField("IMPORT1")), "");
  EXPECT_FALSE(std::filesystem::exists(folder / "00000123"));
}

TEST_F(ContextTest, RepairRecreatesAMissingCompanyFolderWithItsTables) {
  installEditions();
  openDeclarant();
  ASSERT_TRUE(storeChoice(*rt, editions()[0], {"COMERCIAL ANDINA S.A.", "EMPRESA1\\", "03"}));
  std::filesystem::remove_all(folder / "00000123");
  std::vector<Value> none;
  rt->callFunction("RECREACARPETASIMPORT", none);
  EXPECT_TRUE(host::fileExists("00000123\\DRNVS\\EMPRESA1\\ParmFor6.dbf"));
  // Only a missing company folder brings new tables.
  std::filesystem::remove(folder / "00000123" / "DRNVS" / "EMPRESA1" / "ParmFor2.dbf");
  rt->callFunction("RECREACARPETASIMPORT", none);
  EXPECT_FALSE(host::fileExists("00000123\\DRNVS\\EMPRESA1\\ParmFor2.dbf"));
}

// --- the choice dialog ----------------------------------------------------------

class ChoiceDialogTest : public ImportTest {
 protected:
  static QTableView* list(QWidget* w) { return w->findChild<QTableView*>(); }
  static QString cell(QWidget* w, int row, int col) {
    QTableView* v = list(w);
    return v->model()->data(v->model()->index(row, col)).toString().trimmed();
  }
  static QRadioButton* radio(QWidget* w, const char* text) {
    for (QRadioButton* rb : w->findChildren<QRadioButton*>())
      if (rb->text() == text) return rb;
    return nullptr;
  }
  static QString heading(QWidget* w) {
    for (QLabel* l : w->findChildren<QLabel*>())
      if (l->text().startsWith("Importar") || l->text().startsWith("Seleccione")) return l->text();
    return {};
  }
  void pressGridButton(QWidget* w, const char* caption) {
    for (kit::TSButton* b : w->findChildren<kit::TSButton*>())
      if (b->GetText() == caption) return b->Click();
    ADD_FAILURE() << "no button " << caption;
  }
};

TEST_F(ChoiceDialogTest, WithOnlyDoziredaInstalledTheFirstChoiceListsItsCompanies) {
  installEditions(false, true);
  openDeclarant();
  modal.on(kit::ModalKind::Dialog).withTitle("Seleccione empresa origen").drive([&](QWidget* w) {
    EXPECT_EQ(heading(w), "Importar de Dornavelle Dozireda");
    EXPECT_FALSE(radio(w, "Dornavelle Quadrantis")->isVisible());
    EXPECT_FALSE(radio(w, "Dornavelle Dozireda")->isVisible());
    ASSERT_EQ(list(w)->model()->rowCount(), 1);
    EXPECT_EQ(cell(w, 0, 0), "CONTABLE DOZIREDA LTDA");
    EXPECT_EQ(cell(w, 0, 1), "CONTA1\\");
    EXPECT_EQ(cell(w, 0, 2), "06");
    list(w)->setFocus();
    QTest::keyClick(list(w), Qt::Key_Return);
  });
  chooseCompany(*rt, {});
  EXPECT_EQ(trimmed(declarantField("CPATHPROG")), "\\DRNCONTB\\");
  EXPECT_EQ(trimmed(declarantField("IMPORT2")), "CONTA1\\");
  EXPECT_EQ(declarantField("ULT_PER"), "06");
  EXPECT_EQ(global("CPROGRAMA"), "Dornavelle Dozireda");
  EXPECT_TRUE(host::fileExists("00000123\\DRNCONTB\\CONTA1\\ParmFor1.dbf"));
}

TEST_F(ChoiceDialogTest, WithBothInstalledTheSecondEditionListsItsOwnRegister) {
  installEditions();
  openDeclarant();
  modal.on(kit::ModalKind::Dialog).withTitle("Seleccione empresa origen").drive([&](QWidget* w) {
    EXPECT_EQ(heading(w), "Seleccione programa");
    EXPECT_EQ(kit::test::textsThatDoNotFit(w), QStringList());
    ASSERT_TRUE(radio(w, "Dornavelle Quadrantis")->isVisible());
    EXPECT_TRUE(radio(w, "Dornavelle Quadrantis")->isChecked());
    EXPECT_EQ(list(w)->model()->rowCount(), 3);
    EXPECT_EQ(cell(w, 1, 0), "INVERSIONES DEL VALLE LTDA");
    radio(w, "Dornavelle Dozireda")->click();
    ASSERT_EQ(list(w)->model()->rowCount(), 1);
    EXPECT_EQ(cell(w, 0, 0), "CONTABLE DOZIREDA LTDA");
    pressGridButton(w, "&Seleccionar");
  });
  chooseCompany(*rt, {});
  EXPECT_EQ(trimmed(declarantField("IMPORT1")), "CONTABLE DOZIREDA LTDA");
  EXPECT_EQ(global("CLARUTA"), "\\DRNCONTB\\CONTA1\\");  // as the next load from the record gives it
}

TEST_F(ChoiceDialogTest, ADoubleClickTakesTheRowUnderTheCursor) {
  installEditions();
  openDeclarant();
  modal.on(kit::ModalKind::Dialog).withTitle("Seleccione empresa origen").drive([&](QWidget* w) {
    QTableView* v = list(w);
    v->setFocus();
    QTest::keyClick(v, Qt::Key_Down);
    QRect r = v->visualRect(v->model()->index(1, 0));
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  });
  chooseCompany(*rt, {});
  EXPECT_EQ(trimmed(declarantField("IMPORT1")), "INVERSIONES DEL VALLE LTDA");
  EXPECT_EQ(declarantField("ULT_PER"), "12");
}

TEST_F(ChoiceDialogTest, CancellingStoresNothing) {
  installEditions();
  openDeclarant();
  modal.on(kit::ModalKind::Dialog).withTitle("Seleccione empresa origen").drive([&](QWidget* w) {
    pressGridButton(w, "&Cancelar");
  });
  chooseCompany(*rt, {});
  EXPECT_EQ(trimmed(declarantField("IMPORT1")), "");
  EXPECT_EQ(trimmed(declarantField("CPATHPROG")), "");
  EXPECT_EQ(global("CPATHORIGEN"), "\\DrnVs\\");
  EXPECT_FALSE(std::filesystem::exists(folder / "00000123"));
}

TEST_F(ChoiceDialogTest, ACompanyWhoseFolderLeadsOutsideIsRefused) {
  installEditions();
  openDeclarant();
  modal.on(kit::ModalKind::Dialog).withTitle("Seleccione empresa origen").drive([&](QWidget* w) {
    QTableView* v = list(w);
    v->setFocus();
    QTest::keyClick(v, Qt::Key_Down);
    QTest::keyClick(v, Qt::Key_Down);
    QTest::keyClick(v, Qt::Key_Return);
  });
  modal.on(kit::ModalKind::MsgStop, "\"..\\AJENA\\\" no es").press(1);
  chooseCompany(*rt, {});
  EXPECT_EQ(trimmed(declarantField("IMPORT1")), "");
  EXPECT_FALSE(std::filesystem::exists(folder / "AJENA"));
  EXPECT_FALSE(std::filesystem::exists(folder / "00000123"));
  EXPECT_FALSE(std::filesystem::exists(drive / "AJENA"));
}

}  // namespace
}  // namespace imp::test
