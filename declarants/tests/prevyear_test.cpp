// Taking over last year's installation: what arrives, field by field, which
// folders and files follow the declarants, and what the closing notice says.
#include "declarants/prevyear.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QApplication>
#include <QPointer>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "base/catalog.h"
#include "base/create.h"
#include "base/opener.h"
#include "decl_fixture.h"
#include "gui/window.h"
#include "install.h"
#include "shell/mainwin.h"

namespace declarants::test {
namespace {

namespace fs = std::filesystem;
using kit::ModalKind;
using xb::Value;

// declarantFolder joins CARPETA, CPATHPROG and IMPORT2 into one relative folder. It trims,
// upper-cases, turns slashes into backslashes and drops empty and "." parts, so " 12345678 ",
// "vk/sub/" and "emp1" give 12345678\VK\SUB\EMP1. CARPETA must be exactly eight digits. Any ".."
// part, drive, double-slash share or "?" gives no folder at all.
TEST(PrevYearRules, FolderNamesFromLastYearsRecords) {
  struct Case {
    const char *carpeta, *path, *import2;
    std::optional<std::string> folder;
  };
  const Case cases[] = {
      {"12345678", "VK", "EMP1", "12345678\\VK\\EMP1"},
      {" 12345678 ", "vk/sub/", "emp1", "12345678\\VK\\SUB\\EMP1"},
      {"12345678", "", "", "12345678"},
      {"12345678", "VK\\\\A", ".\\E", "12345678\\VK\\A\\E"},
      {"1234567", "VK", "E", std::nullopt},   // seven digits
      {"1234567A", "VK", "E", std::nullopt},  // not a number
      {"../../x", "", "", std::nullopt},      // climbs out
      {"12345678", "..\\..\\OUT", "E", std::nullopt},
      {"12345678", "VK", "a/../../b", std::nullopt},
      {"12345678", "\\DRNCONTB\\", "EMP1\\", "12345678\\DRNCONTB\\EMP1"},  // as stored
      {"12345678", "VK", "C:\\TEMP", std::nullopt},                        // a drive
      {"12345678", "//server/share", "E", std::nullopt},
      {"12345678", "VK", "E?", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(declarantFolder(c.carpeta, c.path, c.import2), c.folder)
        << c.carpeta << " " << c.path << " " << c.import2;
}

// Matching is exact after trimming and ignores case, so DATA1 and JPG.TXT are still copied while "
// Forms " is not.
TEST(PrevYearRules, OnlyTheFourReservedNamesAndDotNamesAreLeftOut) {
  for (const char* name : {"ERROR", "data", " Forms ", "JPG", ".hidden"}) EXPECT_TRUE(skippedFileName(name)) << name;
  for (const char* name : {"TA", "A", "OR,D", "DATA1", "ParmFor1.dbf", "JPG.TXT"})
    EXPECT_FALSE(skippedFileName(name)) << name;
}

TEST(PrevYearRules, NoticeCountsAndNamesFailures) {
  // An empty result still gives the counts sentence, with zeros.
  PrevYearResult r;
  EXPECT_EQ(prevYearNotice(r),
            "Fichas importadas: 0 declarantes, 0 predios, 0 veh\xED"
            "culos.");
  r.declarants = 2;
  r.vehicles = 1;
  // Each list filled below adds its own heading followed by dash-led lines, joined with CRLF.
  r.refused = {"ABC123: no se pudo agregar"};
  // Declarants are named by grouped number, check digit and name, as the notice prints them.
  r.folderNotCopied = {"Declarante 1.234 - 5 X: carpeta no v\xE1lida (\"../x\")"};
  r.notCopied = {"12345678\\VK\\E\\ParmFor1.dbf"};
  r.kept = {"12345678\\VK\\E\\ParmFor2.dbf"};
  const std::string text = prevYearNotice(r);
  EXPECT_NE(text.find("2 declarantes, 0 predios, 1 veh"), std::string::npos) << text;
  EXPECT_NE(text.find("No se importaron:\r\n- ABC123: no se pudo agregar"), std::string::npos) << text;
  EXPECT_NE(text.find("Se importaron sin copiar su carpeta del a\xF1o anterior:\r\n- Declarante 1.234 - 5 X"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("No se pudieron copiar 1 archivos o carpetas:\r\n- 12345678\\VK\\E\\ParmFor1.dbf"),
            std::string::npos)
      << text;
  // For files that already existed, the notice says that last year's copies remain in the old
  // installation.
  EXPECT_NE(text.find("que ya exist\xED" "an (los del a\xF1o anterior siguen en \\DRNIMP10):\r\n- "
                      "12345678\\VK\\E\\ParmFor2.dbf"),
            std::string::npos)
      << text;
  // The advice to run maintenance closes the notice; the first fixture test shows it also appears
  // when nothing failed.
  EXPECT_NE(text.find("ejecute Automantenimiento."), std::string::npos);
}

// Looks up a catalog table by its variable name. An unknown name throws with that name, so a
// misspelt table stops the test instead of silently creating nothing.
const base::CatalogTable& entry(const std::string& var) {
  for (const base::CatalogTable& t : base::catalogTables())
    if (var == t.tableVar) return t;
  throw std::runtime_error(var);
}

// Missing parent folders are created first. Binary mode keeps the bytes exactly as given, which
// the comparisons below rely on.
void writeFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A missing file reads as an empty string, since the stream then yields no characters.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets two installations side by side: this year's in folder and last year's in the
// sibling DRNIMP10, each with the tables the import reads or writes.
class PrevYearTest : public DeclarantsTest {
 protected:
  void SetUp() override {
    DeclarantsTest::SetUp();
    // A fatal failure in the base setup leaves folder unusable, so nothing more is built on it.
    if (HasFatalFailure()) return;
    previous = folder.parent_path() / "DRNIMP10";
    // Only properties and vehicles are created for this year here. Last year also gets declarants
    // and returns, and the import leaves the returns behind.
    createTables({"DATPREDI", "DATVEHIC"});
    inPrevious([&] {
      ASSERT_TRUE(setup::prepareInstallation(previous).ok());
      createTables({"DATDECLA", "DATPREDI", "DATVEHIC", "DATRTAJR"});
    });
    // The import looks for this program file in last year's folder and refuses without it. The
    // tests only remove it to see that refusal.
    writeFile(previous / "VKIMPR10.EXE", "MZ");
  }

  void createTables(std::initializer_list<const char*> vars) {
    for (const char* var : vars) {
      // Each table is created from its catalog template before its tags are indexed, because
      // indexing works on the created file.
      const base::CatalogTable& t = entry(var);
      base::creaFic(*rt, Value::text(t.templ), t.file, "");
      for (const base::CatalogTag& tag : t.tags) base::indexa(*rt, t.file, t.indexFile, tag.key, tag.name);
    }
  }
  // Runs fn with last year's installation as the program folder.
  template <class Fn>
  void inPrevious(Fn fn) {
    // While the scope lives, the program folder is last year's, so the helpers called inside fn
    // write there.
    host::PathScope scope(host::PathConfig{previous, folder.parent_path(), {}});
    fn();
  }
  // The user's way in: the main window's menu "Parametrización", then its
  // item, each clicked with the mouse.
  void chooseFromMenu() {
    // The menu is built and events are processed first, so the menu bar has its entries and
    // geometry before the item is looked up.
    shell::buildMenu(*rt, frame);
    QApplication::processEvents();
    QMenu* menu = nullptr;
    QAction* item = kit::test::openMenuItem(frame->menuBar(), "&Parametrización", "Importar Fichas", &menu);
    ASSERT_TRUE(item);
    // Clicks the item where a user would, at the middle of its rectangle in the open menu, instead
    // of triggering the action directly.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
  }
  // The progress dialog, then the closing notice; returns the notice's text.
  QString runImport() {
    // Both windows must be registered before the click, because they open inside it. The progress
    // dialog is only waited on; the closing notice is answered with its first button.
    modal.on(ModalKind::Dialog).withTitle("Atención").drive(waitUntilClosed);
    modal.on(ModalKind::MsgInfo).withTitle("Atención").press(1);
    chooseFromMenu();
    // Fails the test if either expected window did not appear.
    modal.verify();
    // The last window seen is the closing notice; with none seen, the caller gets an empty string
    // to compare.
    return modal.seen().empty() ? QString() : modal.seen().back().text;
  }
  static void waitUntilClosed(QWidget* w) {
    // The guard turns null if the dialog is deleted, so the loop stops without touching it again.
    // At most 500 waits of 20 ms are spent, ten seconds in all.
    QPointer<QWidget> guard(w);
    for (int i = 0; guard && guard->isVisible() && i < 500; ++i) QTest::qWait(20);
  }

  fs::path previous;
};

// Number and check digit together tell declarants apart: last year's 800100200-3 is left out
// because it already exists, while 800100200-4 comes over.
TEST_F(PrevYearTest, TakesOverRecordsFieldByFieldAndTheFoldersOfNewDeclarants) {
  // This year already has one declarant and one property: they win.
  addDeclarant(800100200, "3", "J", "ESTE ANIO SA", {{"CARPETA", Value::text("11111111")}});
  // This property's MATINM also appears last year, with another address.
  addRecord("DATPREDI", "DATPREDX", {{"MATINM", Value::text("050-1")}, {"DIRECC", Value::text("CALLE NUEVA")}});
  inPrevious([&] {
    addDeclarant(900123456, "7", "J", "ACME LTDA",
                 {{"CARPETA", Value::text("12345678")},
                  {"IMPORT1", Value::text("1")},
                  {"IMPORT2", Value::text("EMP1\\")},
                  {"CPATHPROG", Value::text("\\vk/")},
                  {"DIRECC", Value::text("CRA 7 # 1-2")},
                  {"TELEF", Value::text("5551234")},
                  {"CODCIU", Value::text("001")},
                  {"ULT_PER", Value::text("06")},
                  {"RAZ_SOCDEU", Value::text("DEUDOR SA")},
                  {"COD_CIUDEU", Value::text("011")}});
    // It has the same number and digit as this year's declarant, so it is not taken over and its
    // folder 22222222 is not copied.
    addDeclarant(800100200, "3", "J", "ANIO PASADO SA", {{"CARPETA", Value::text("22222222")}});
    // It has the same number with another check digit, so it counts as a different declarant and
    // is taken over.
    addDeclarant(800100200, "4", "N", "PEREZ ANA", {{"CARPETA", Value::text("33333333")}});
    // A return for ACME, which must stay in last year's installation.
    addReturn("DATRTAJR", 900123456, "7", "2010");
    // Same MATINM as this year's property, so this year's address stays.
    addRecord("DATPREDI", "DATPREDX", {{"MATINM", Value::text("050-1")}, {"DIRECC", Value::text("CALLE VIEJA")}});
    addRecord("DATPREDI", "DATPREDX",
              {{"MATINM", Value::text("050-2")},
               {"CHIP1", Value::text("AAA1")},
               {"ESTRT", Value::text("3")},
               {"AREATERR", Value::number(120.5)},
               {"DOC_NUM", Value::number(900123456)},
               {"NOMBREFORM", Value::text("ACME LTDA")},
               {"NOM_MUNIC", Value::text("BOGOTA")}});
    addRecord("DATVEHIC", "DATVEHIX",
              {{"PLACA", Value::text("ABC123")},
               {"MODELO", Value::number(2005)},
               {"GRUPO1", Value::text("3")},
               {"GRUPO2", Value::text("07")},
               {"NOM_MAR", Value::text("RENAULT")},
               {"NOM_DPTO", Value::text("X")}});
  });
  // CPATHPROG "\vk/" and IMPORT2 "EMP1\" normalize to VK\EMP1, so ACME's files are read from here.
  const fs::path source = previous / "12345678" / "VK" / "EMP1";
  writeFile(source / "ParmFor1.dbf", "p1");
  writeFile(source / "Tempo1.dbf", "t1");
  writeFile(source / "TA", "ta");
  writeFile(source / "A", "a");
  // DATA and .hidden are skipped names, and SUB is a subfolder; none of them should arrive.
  writeFile(source / "DATA", "no");
  writeFile(source / ".hidden", "no");
  writeFile(source / "SUB" / "inner.txt", "no");
  writeFile(previous / "22222222" / "x.txt", "no");  // a declarant that exists this year

  const QString notice = runImport();
  // Two declarants (800100200-4 and ACME), one property (050-2) and one vehicle are taken over.
  EXPECT_TRUE(notice.startsWith("Fichas importadas: 2 declarantes, 1 predios, 1 vehículos.")) << notice.toStdString();
  EXPECT_FALSE(notice.contains("No se")) << notice.toStdString();
  EXPECT_TRUE(notice.contains("ejecute Automantenimiento"));

  const auto decl = rows("DATDECLA", {"DOC_NUM", "DIGV", "NOMBREFORM", "CARPETA", "IMPORT1", "IMPORT2", "CPATHPROG",
                                      "DIRECC", "TELEF", "CODCIU", "ULT_PER", "RAZ_SOCDEU", "COD_CIUDEU"});
  // Three rows: this year's one plus the two taken over.
  ASSERT_EQ(decl.size(), 3u);
  EXPECT_EQ(decl[0].text.at("NOMBREFORM"), "ESTE ANIO SA");
  EXPECT_EQ(decl[0].text.at("CARPETA"), "11111111");
  const std::map<std::string, std::string> acme{
      {"DOC_NUM", "900123456"}, {"DIGV", "7"},         {"NOMBREFORM", "ACME LTDA"}, {"CARPETA", "12345678"},
      {"IMPORT1", "1"},         {"IMPORT2", "EMP1\\"}, {"CPATHPROG", "\\vk/"},      {"DIRECC", "CRA 7 # 1-2"},
      {"TELEF", "5551234"},     {"CODCIU", "001"},     {"ULT_PER", "06"},           {"RAZ_SOCDEU", "DEUDOR SA"},
      {"COD_CIUDEU", "011"}};
  // Read order is last year's key order: 800100200-4 before 900123456-7.
  EXPECT_EQ(decl[1].text.at("DOC_NUM"), "800100200");
  EXPECT_EQ(decl[1].text.at("DIGV"), "4");
  EXPECT_EQ(decl[1].text.at("CARPETA"), "33333333");
  // Every listed field of ACME arrives unchanged, including the folder parts in their stored
  // spelling.
  EXPECT_EQ(decl[2].text, acme);
  EXPECT_TRUE(rows("DATRTAJR", {"DOC_NUM"}).empty());  // returns stay behind

  const auto pred =
      rows("DATPREDI", {"MATINM", "DIRECC", "CHIP1", "ESTRT", "AREATERR", "DOC_NUM", "NOMBREFORM", "NOM_MUNIC"});
  ASSERT_EQ(pred.size(), 2u);
  EXPECT_EQ(pred[0].text.at("DIRECC"), "CALLE NUEVA");
  // DIRECC was not given last year. NOM_MUNIC arrives blank even though last year had a value.
  EXPECT_EQ(pred[1].text, (std::map<std::string, std::string>{{"MATINM", "050-2"},
                                                              {"DIRECC", ""},
                                                              {"CHIP1", "AAA1"},
                                                              {"ESTRT", "3"},
                                                              {"AREATERR", pred[1].text.at("AREATERR")},
                                                              {"DOC_NUM", "900123456"},
                                                              {"NOMBREFORM", "ACME LTDA"},
                                                              {"NOM_MUNIC", ""}}));
  // Only the digits are checked, because the text form of the number may carry padding or
  // decimals.
  EXPECT_NE(pred[1].text.at("AREATERR").find("120"), std::string::npos);

  const auto veh = rows("DATVEHIC", {"PLACA", "MODELO", "GRUPO1", "GRUPO2", "NOM_MAR", "NOM_DPTO"});
  ASSERT_EQ(veh.size(), 1u);
  // NOM_DPTO arrives blank even though last year had a value.
  EXPECT_EQ(veh[0].text, (std::map<std::string, std::string>{{"PLACA", "ABC123"},
                                                             {"MODELO", "2005"},
                                                             {"GRUPO1", "3"},
                                                             {"GRUPO2", "07"},
                                                             {"NOM_MAR", "RENAULT"},
                                                             {"NOM_DPTO", ""}}));

  const fs::path target = folder / "12345678" / "VK" / "EMP1";
  EXPECT_EQ(readFile(target / "ParmFor1.dbf"), "p1");
  EXPECT_EQ(readFile(target / "Tempo1.dbf"), "t1");
  EXPECT_EQ(readFile(target / "TA"), "ta");
  EXPECT_EQ(readFile(target / "A"), "a");
  // Only plain files lying directly in the folder come across.
  for (const char* left : {"DATA", ".hidden", "SUB"}) EXPECT_FALSE(fs::exists(target / left)) << left;
  // A declarant that was not taken over brings no folder.
  EXPECT_FALSE(fs::exists(folder / "22222222"));
  EXPECT_FALSE(fs::exists(folder / "33333333"));  // no import context, no folder

  // A second run takes nothing more.
  const QString again = runImport();
  // Every record now matches an existing key, so all counts are zero.
  EXPECT_TRUE(again.startsWith("Fichas importadas: 0 declarantes, 0 predios, 0 vehículos.")) << again.toStdString();
  EXPECT_EQ(rows("DATDECLA", {"DOC_NUM"}).size(), 3u);
}

// Every declarant is imported whatever its folder. Only the folder copy is refused, and the notice
// lists each refusal with the stored CARPETA.
TEST_F(PrevYearTest, DeclarantsWithUnsafeOrBlankFoldersComeOverWithoutTheirFolders) {
  inPrevious([&] {
    // Setting IMPORT1 gives a declarant an import context, so the import tries to copy its folder.
    auto withImport = [](const char* carpeta, const char* path, const char* import2) {
      return Fields{{"CARPETA", Value::text(carpeta)},
                    {"IMPORT1", Value::text("1")},
                    {"IMPORT2", Value::text(import2)},
                    {"CPATHPROG", Value::text(path)}};
    };
    addDeclarant(860001022, "7", "J", "SALE POR CARPETA", withImport("../../x", "VK", "E"));
    // The ".." parts are in CPATHPROG this time.
    addDeclarant(2, "2", "J", "SALE POR RUTA", withImport("12345678", "..\\..\\OUT", "E"));
    // A leading double backslash makes CPATHPROG a share path.
    addDeclarant(3, "3", "J", "RUTA ABSOLUTA", withImport("12345679", "\\\\SERVER\\SHARE", "E"));
    // A drive in IMPORT2.
    addDeclarant(4, "4", "J", "UNIDAD", withImport("12345670", "VK", "C:\\TEMP"));
    // A valid folder whose source is missing from last year. It is reported as not copied, not as
    // invalid.
    addDeclarant(5, "5", "J", "SIN CARPETA FUENTE", withImport("55555555", "VK", "E"));
    // A blank CARPETA with a context is invalid. The blank check digit makes the notice show the
    // number without " - digit".
    addDeclarant(6000, "", "J", "EN BLANCO CON IMPORTACION", withImport("", "VK", "E"));
    // A blank CARPETA without a context is never listed, since there was nothing to copy.
    addDeclarant(7, "7", "J", "EN BLANCO SIN IMPORTACION", {{"CARPETA", Value::text("")}});
  });
  // Folders that would be reached if the names were followed.
  writeFile(previous / "VK" / "E" / "ParmFor1.dbf", "no");
  writeFile(previous / "12345670" / "VK" / "ParmFor1.dbf", "no");

  const QString notice = runImport();
  const std::string text = notice.toStdString();
  // Seven declarants: all of them, none refused.
  EXPECT_TRUE(notice.startsWith("Fichas importadas: 7 declarantes, 0 predios, 0 vehículos.")) << text;
  EXPECT_FALSE(notice.contains("No se importaron")) << text;
  // Each invalid-folder line must appear after this heading.
  const int heading = notice.indexOf("Se importaron sin copiar su carpeta del año anterior:");
  ASSERT_GE(heading, 0) << text;
  // Each named by its number and check digit as the program shows them, in
  // last year's order.
  for (const char* line : {"- Declarante 2 - 2 SALE POR RUTA: carpeta no válida (\"12345678\")",
                           "- Declarante 3 - 3 RUTA ABSOLUTA: carpeta no válida (\"12345679\")",
                           "- Declarante 4 - 4 UNIDAD: carpeta no válida (\"12345670\")",
                           "- Declarante 6.000 EN BLANCO CON IMPORTACION: carpeta no válida (\"\")",
                           "- Declarante 860.001.022 - 7 SALE POR CARPETA: carpeta no válida (\"../../x\")"})
    EXPECT_GT(notice.indexOf(QString::fromUtf8(line)), heading) << line << "\n" << text;
  EXPECT_FALSE(notice.contains("EN BLANCO SIN")) << text;  // it had no folder to copy
  // Declarant 5's folder was valid, so it is not among the invalid ones; its missing source
  // appears under the copy failures instead.
  EXPECT_FALSE(notice.contains("5 SIN CARPETA FUENTE")) << text;
  EXPECT_TRUE(
      notice.contains("No se pudieron copiar 1 archivos o carpetas:\r\n- 55555555\\VK\\E (carpeta no encontrada)"))
      << text;

  // Records keep their stored folder values even where the folder was refused.
  const auto decl = rows("DATDECLA", {"NOMBREFORM", "CARPETA", "CPATHPROG"});
  ASSERT_EQ(decl.size(), 7u);
  std::map<std::string, std::string> carpeta;
  for (const auto& row : decl) carpeta[row.text.at("NOMBREFORM")] = row.text.at("CARPETA");
  EXPECT_EQ(carpeta.at("SALE POR CARPETA"), "../../x");  // the record as it was
  EXPECT_EQ(carpeta.at("EN BLANCO CON IMPORTACION"), "");
  EXPECT_EQ(carpeta.at("EN BLANCO SIN IMPORTACION"), "");
  // Nothing named by the refused parts may appear beside or inside this year's installation.
  for (const char* outside : {"x", "OUT", "SERVER", "TEMP", "VK"}) {
    EXPECT_FALSE(fs::exists(folder.parent_path() / outside)) << outside;
    EXPECT_FALSE(fs::exists(folder / outside)) << outside;
  }
  // Refused declarants leave no folder, even when their CARPETA looks valid.
  EXPECT_FALSE(fs::exists(folder / "12345670"));
  EXPECT_FALSE(fs::exists(folder / "12345678"));
}

// Copying never overwrites. A file already in the target, matched without regard to case, stays as
// this year's, and only missing ones come across.
TEST_F(PrevYearTest, ThisYearsFilesInAnExistingFolderAreKept) {
  // A declarant deleted this year left its folder; last year's record comes
  // back on it, and a second one of last year ends on the same folder.
  const fs::path here = folder / "12345678" / "VK" / "EMP1";
  writeFile(here / "ParmFor1.dbf", "this year 1");
  writeFile(here / "PARMFOR2.DBF", "this year 2");
  writeFile(here / "Tempo1.dbf", "this year chart");
  inPrevious([&] {
    const Fields context{{"CARPETA", Value::text("12345678")},
                         {"IMPORT1", Value::text("1")},
                         {"IMPORT2", Value::text("EMP1")},
                         {"CPATHPROG", Value::text("VK")}};
    // Both declarants share one context, so both point at the same folder.
    addDeclarant(900123456, "7", "J", "VUELVE", context);
    addDeclarant(900123457, "5", "J", "MISMA CARPETA", context);
  });
  const fs::path there = previous / "12345678" / "VK" / "EMP1";
  writeFile(there / "ParmFor1.dbf", "last year 1");
  writeFile(there / "ParmFor2.dbf", "last year 2");
  writeFile(there / "Tempo1.dbf", "last year chart");
  writeFile(there / "ParmFor3.dbf", "last year 3");

  const QString notice = runImport();
  const std::string text = notice.toStdString();
  EXPECT_TRUE(notice.startsWith("Fichas importadas: 2 declarantes")) << text;
  EXPECT_EQ(readFile(here / "ParmFor1.dbf"), "this year 1");
  EXPECT_EQ(readFile(here / "PARMFOR2.DBF"), "this year 2");
  // PARMFOR2.DBF matches ParmFor2.dbf when case is ignored, so no second file is written beside
  // it.
  EXPECT_FALSE(fs::exists(here / "ParmFor2.dbf"));  // no second spelling beside it
  EXPECT_EQ(readFile(here / "Tempo1.dbf"), "this year chart");
  EXPECT_EQ(readFile(here / "ParmFor3.dbf"), "last year 3");  // missing here: brought
  // Last year's files stay where they were: they are copied, not moved.
  for (const char* f : {"ParmFor1.dbf", "ParmFor2.dbf", "Tempo1.dbf", "ParmFor3.dbf"})
    EXPECT_TRUE(fs::exists(there / f)) << f;
  EXPECT_EQ(readFile(there / "ParmFor1.dbf"), "last year 1");
  // Files left as this year's are listed after this heading.
  const int kept = notice.indexOf("Se conservaron estos archivos de este año");
  ASSERT_GE(kept, 0) << text;
  for (const char* f : {"ParmFor1.dbf", "ParmFor2.dbf", "Tempo1.dbf"})
    EXPECT_GT(notice.indexOf(QString("12345678\\VK\\EMP1\\") + f), kept) << f << "\n" << text;
  // The second declarant found the first one's copy and kept it too.
  EXPECT_GT(notice.indexOf("12345678\\VK\\EMP1\\ParmFor3.dbf"), kept) << text;
  // Kept files do not count as copy failures.
  EXPECT_FALSE(notice.contains("No se pudieron copiar")) << text;
}

// Both refusals come before anything is imported. The procedure is called by name here, not
// through the menu.
TEST_F(PrevYearTest, RefusesWhileATableIsOpenOrWithoutLastYear) {
  inPrevious([&] { addDeclarant(1, "1", "J", "UNO"); });
  // An open declarants table is enough to refuse.
  ASSERT_TRUE(base::abrir(*rt, "DatosDecl", "DATA\\DatDecla.dbf", "S", {"DATA\\DatDeclx.cdx"}));
  modal.on(ModalKind::MsgStop, "Cierre todos los procesos que estén en uso para importar Fichas.")
      .withTitle("Atención")
      .press(1);
  call("IMPORFICH2006");
  // Closed again, so the second refusal is about the missing program file alone.
  base::cerrar(*rt, "DatosDecl");

  // Removing the file written in SetUp makes last year's installation count as absent.
  fs::remove(previous / "VKIMPR10.EXE");
  modal.on(ModalKind::MsgStop, "No se encuentra instalada una versión anterior de Dornavelle Tributario\r\n"
                               "(falta \\DRNIMP10\\VKIMPR10.EXE)")
      .withTitle("Atención")
      .press(1);
  call("IMPORFICH2006");
  // Checks that both expected refusals appeared.
  modal.verify();
  // Neither call took over last year's declarant.
  EXPECT_TRUE(rows("DATDECLA", {"DOC_NUM"}).empty());
}

TEST_F(PrevYearTest, TheMainWindowsMenuEntryRunsIt) {
  inPrevious([&] {
    // A vehicle with only a plate and GRUPO2 is enough to be taken over.
    addRecord("DATVEHIC", "DATVEHIX", {{"PLACA", Value::text("XYZ987")}, {"GRUPO2", Value::text("12")}});
  });
  EXPECT_TRUE(runImport().startsWith("Fichas importadas: 0 declarantes, 0 predios, 1 vehículos."));
  const auto veh = rows("DATVEHIC", {"PLACA", "GRUPO2"});
  ASSERT_EQ(veh.size(), 1u);
  // GRUPO2 arrives as stored.
  EXPECT_EQ(veh[0].text.at("GRUPO2"), "12");
  EXPECT_EQ(rt->workAreas()->areaOfAlias("DatosVeh06"), 0);  // all closed again
}

// Each kind of damage must stop the import before it writes anything in either installation. The
// notice names the damaged file, with last year's files under the \DRNIMP10 prefix and this year's
// without it.
TEST_F(PrevYearTest, AnUnreadableFileIsToldAndNothingChanges) {
  inPrevious([&] {
    addDeclarant(900123456, "7", "J", "ACME LTDA", {{"CARPETA", Value::text("12345678")}});
    addDeclarant(800100200, "3", "J", "OTRA SA", {{"CARPETA", Value::text("22222222")}});
    addRecord("DATVEHIC", "DATVEHIX", {{"PLACA", Value::text("ABC123")}});
  });
  // This declarant exists only this year, so the final import still finds both of last year's
  // declarants new.
  addDeclarant(700, "1", "J", "ESTE ANIO", {{"CARPETA", Value::text("11111111")}});
  const fs::path lastData = previous / "DATA";
  // Files on disk may differ in case from the names used here, so they are matched ignoring case.
  // A missing one fails the test and returns the plain path.
  auto fileOf = [&](const fs::path& dir, const char* name) {
    for (const auto& e : fs::directory_iterator(dir))
      if (QString::fromStdString(e.path().filename().string()).compare(name, Qt::CaseInsensitive) == 0)
        return e.path();
    ADD_FAILURE() << name;
    return dir / name;
  };
  struct Case {
    const char* what;
    std::function<void()> damage;
    const char* notice;
  };
  const Case cases[] = {
      {"last year's declarants cut in the middle of a record",
       [&] {
         const fs::path f = fileOf(lastData, "DatDecla.dbf");
         // Cutting forty bytes leaves the last record incomplete.
         fs::resize_file(f, fs::file_size(f) - 40);
       },
       "El archivo \\DRNIMP10\\DATA\\DatDecla.dbf está cortado: termina antes de su último registro."},
      {"last year's declarants index filled with garbage",
       [&] {
         const fs::path f = fileOf(lastData, "DatDeclx.cdx");
         // The file keeps its size but holds one repeated byte throughout, so its header cannot be
         // read.
         writeFile(f, std::string(fs::file_size(f), '\x5A'));
       },
       "El archivo \\DRNIMP10\\DATA\\DatDeclx.cdx está dañado (cabecera)."},
      {"last year's vehicles index missing", [&] { fs::remove(fileOf(lastData, "DatVehix.cdx")); },
       "El archivo \\DRNIMP10\\DATA\\DatVehix.cdx no se encuentra."},
      {"last year's property table missing", [&] { fs::remove(fileOf(lastData, "DatPredi.dbf")); },
       "El archivo \\DRNIMP10\\DATA\\DatPredi.dbf no se encuentra."},
      {"this year's property index missing", [&] { fs::remove(fileOf(folder / "DATA", "DatPredx.cdx")); },
       "El archivo DATA\\DatPredx.cdx no se encuentra."},
  };
  // Snapshots of both installations, taken before any damage, are used to mend them after each
  // case.
  const auto thisYear = kit::test::filesUnder(folder);
  const auto lastYear = kit::test::filesUnder(previous);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.damage();
    // The damaged state is the baseline: the import must leave it as it found it.
    const auto damagedLast = kit::test::filesUnder(previous);
    const auto damagedThis = kit::test::filesUnder(folder);
    // Every failure notice ends with the line saying that nothing was imported.
    modal.on(ModalKind::MsgStop, (std::string(c.notice) + "\r\nNo se importó nada.").c_str())
        .withTitle("Atención")
        .press(1);
    chooseFromMenu();
    modal.verify();
    // No end code may be recorded; the damage is reported only through the notice.
    EXPECT_TRUE(endCodes.empty());
    EXPECT_EQ(kit::test::changedFiles(kit::test::filesUnder(folder), damagedThis), std::vector<std::string>{});
    EXPECT_EQ(kit::test::changedFiles(kit::test::filesUnder(previous), damagedLast), std::vector<std::string>{});
    // None of the aliases the import uses may stay open after the refusal.
    for (const char* alias : {"DatosDec06", "DatosDec07", "DatosPre06", "DatosPre07", "DatosVeh06", "DatosVeh07"})
      EXPECT_EQ(rt->workAreas()->areaOfAlias(alias), 0) << alias;
    // Mended again for the next case.
    for (const auto& [file, bytes] : lastYear) writeFile(previous / file, bytes);
    for (const auto& [file, bytes] : thisYear) writeFile(folder / file, bytes);
  }
  // With every file whole again the program goes on and imports.
  EXPECT_TRUE(runImport().startsWith("Fichas importadas: 2 declarantes, 0 predios, 1 vehículos."));
}

}  // namespace
}  // namespace declarants::test
