// Taking over last year's installation: what arrives, field by field, which
// folders and files follow the declarants, and what the closing notice says.
#include "declarants/prevyear.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include <filesystem>
#include <fstream>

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

TEST(PrevYearRules, OnlyTheFourReservedNamesAndDotNamesAreLeftOut) {
  for (const char* name : {"ERROR", "data", " Forms ", "JPG", ".hidden"}) EXPECT_TRUE(skippedFileName(name)) << name;
  for (const char* name : {"TA", "A", "OR,D", "DATA1", "ParmFor1.dbf", "JPG.TXT"})
    EXPECT_FALSE(skippedFileName(name)) << name;
}

TEST(PrevYearRules, NoticeCountsAndNamesFailures) {
  PrevYearResult r;
  EXPECT_EQ(prevYearNotice(r),
            "Fichas importadas: 0 declarantes, 0 predios, 0 veh\xED"
            "culos.");
  r.declarants = 2;
  r.vehicles = 1;
  r.refused = {"Declarante X: carpeta no v\xE1lida"};
  r.notCopied = {"12345678\\VK\\E\\ParmFor1.dbf"};
  const std::string text = prevYearNotice(r);
  EXPECT_NE(text.find("2 declarantes, 0 predios, 1 veh"), std::string::npos) << text;
  EXPECT_NE(text.find("No se importaron:\r\n- Declarante X"), std::string::npos) << text;
  EXPECT_NE(text.find("No se pudieron copiar 1 archivos o carpetas:\r\n- 12345678\\VK\\E\\ParmFor1.dbf"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("ejecute Automantenimiento."), std::string::npos);
}

const base::CatalogTable& entry(const std::string& var) {
  for (const base::CatalogTable& t : base::catalogTables())
    if (var == t.tableVar) return t;
  throw std::runtime_error(var);
}

void writeFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PrevYearTest : public DeclarantsTest {
 protected:
  void SetUp() override {
    DeclarantsTest::SetUp();
    if (HasFatalFailure()) return;
    previous = folder.parent_path() / "DRNIMP10";
    createTables({"DATPREDI", "DATVEHIC"});
    inPrevious([&] {
      ASSERT_TRUE(setup::prepareInstallation(previous).ok());
      createTables({"DATDECLA", "DATPREDI", "DATVEHIC", "DATRTAJR"});
    });
    writeFile(previous / "VKIMPR10.EXE", "MZ");
  }

  void createTables(std::initializer_list<const char*> vars) {
    for (const char* var : vars) {
      const base::CatalogTable& t = entry(var);
      base::creaFic(*rt, Value::text(t.templ), t.file, "");
      for (const base::CatalogTag& tag : t.tags) base::indexa(*rt, t.file, t.indexFile, tag.key, tag.name);
    }
  }
  // Runs fn with last year's installation as the program folder.
  template <class Fn>
  void inPrevious(Fn fn) {
    host::PathScope scope(host::PathConfig{previous, folder.parent_path(), {}});
    fn();
  }
  // The progress dialog, then the closing notice; returns the notice's text.
  QString runImport() {
    modal.on(ModalKind::Dialog).withTitle("Atención").drive(waitUntilClosed);
    modal.on(ModalKind::MsgInfo).withTitle("Atención").press(1);
    call("IMPORFICH2006");
    modal.verify();
    return modal.seen().empty() ? QString() : modal.seen().back().text;
  }
  static void waitUntilClosed(QWidget* w) {
    QPointer<QWidget> guard(w);
    for (int i = 0; guard && guard->isVisible() && i < 500; ++i) QTest::qWait(20);
  }

  fs::path previous;
};

TEST_F(PrevYearTest, TakesOverRecordsFieldByFieldAndTheFoldersOfNewDeclarants) {
  // This year already has one declarant and one property: they win.
  addDeclarant(800100200, "3", "J", "ESTE ANIO SA", {{"CARPETA", Value::text("11111111")}});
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
    addDeclarant(800100200, "3", "J", "ANIO PASADO SA", {{"CARPETA", Value::text("22222222")}});
    addDeclarant(800100200, "4", "N", "PEREZ ANA", {{"CARPETA", Value::text("33333333")}});
    addReturn("DATRTAJR", 900123456, "7", "2010");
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
  const fs::path source = previous / "12345678" / "VK" / "EMP1";
  writeFile(source / "ParmFor1.dbf", "p1");
  writeFile(source / "Tempo1.dbf", "t1");
  writeFile(source / "TA", "ta");
  writeFile(source / "A", "a");
  writeFile(source / "DATA", "no");
  writeFile(source / ".hidden", "no");
  writeFile(source / "SUB" / "inner.txt", "no");
  writeFile(previous / "22222222" / "x.txt", "no");  // a declarant that exists this year

  const QString notice = runImport();
  EXPECT_TRUE(notice.startsWith("Fichas importadas: 2 declarantes, 1 predios, 1 vehículos.")) << notice.toStdString();
  EXPECT_FALSE(notice.contains("No se")) << notice.toStdString();
  EXPECT_TRUE(notice.contains("ejecute Automantenimiento"));

  const auto decl = rows("DATDECLA", {"DOC_NUM", "DIGV", "NOMBREFORM", "CARPETA", "IMPORT1", "IMPORT2", "CPATHPROG",
                                      "DIRECC", "TELEF", "CODCIU", "ULT_PER", "RAZ_SOCDEU", "COD_CIUDEU"});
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
  EXPECT_EQ(decl[2].text, acme);
  EXPECT_TRUE(rows("DATRTAJR", {"DOC_NUM"}).empty());  // returns stay behind

  const auto pred =
      rows("DATPREDI", {"MATINM", "DIRECC", "CHIP1", "ESTRT", "AREATERR", "DOC_NUM", "NOMBREFORM", "NOM_MUNIC"});
  ASSERT_EQ(pred.size(), 2u);
  EXPECT_EQ(pred[0].text.at("DIRECC"), "CALLE NUEVA");
  EXPECT_EQ(pred[1].text, (std::map<std::string, std::string>{{"MATINM", "050-2"},
                                                              {"DIRECC", ""},
                                                              {"CHIP1", "AAA1"},
                                                              {"ESTRT", "3"},
                                                              {"AREATERR", pred[1].text.at("AREATERR")},
                                                              {"DOC_NUM", "900123456"},
                                                              {"NOMBREFORM", "ACME LTDA"},
                                                              {"NOM_MUNIC", ""}}));
  EXPECT_NE(pred[1].text.at("AREATERR").find("120"), std::string::npos);

  const auto veh = rows("DATVEHIC", {"PLACA", "MODELO", "GRUPO1", "GRUPO2", "NOM_MAR", "NOM_DPTO"});
  ASSERT_EQ(veh.size(), 1u);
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
  for (const char* left : {"DATA", ".hidden", "SUB"}) EXPECT_FALSE(fs::exists(target / left)) << left;
  EXPECT_FALSE(fs::exists(folder / "22222222"));
  EXPECT_FALSE(fs::exists(folder / "33333333"));  // no import context, no folder

  // A second run takes nothing more.
  const QString again = runImport();
  EXPECT_TRUE(again.startsWith("Fichas importadas: 0 declarantes, 0 predios, 0 vehículos.")) << again.toStdString();
  EXPECT_EQ(rows("DATDECLA", {"DOC_NUM"}).size(), 3u);
}

TEST_F(PrevYearTest, HostileFolderNamesAreRefusedAndMissingFoldersAreNamed) {
  inPrevious([&] {
    auto withImport = [](const char* carpeta, const char* path, const char* import2) {
      return Fields{{"CARPETA", Value::text(carpeta)},
                    {"IMPORT1", Value::text("1")},
                    {"IMPORT2", Value::text(import2)},
                    {"CPATHPROG", Value::text(path)}};
    };
    addDeclarant(1, "1", "J", "SALE POR CARPETA", withImport("../../x", "VK", "E"));
    addDeclarant(2, "2", "J", "SALE POR RUTA", withImport("12345678", "..\\..\\OUT", "E"));
    addDeclarant(3, "3", "J", "RUTA ABSOLUTA", withImport("12345679", "\\\\SERVER\\SHARE", "E"));
    addDeclarant(4, "4", "J", "UNIDAD", withImport("12345670", "VK", "C:\\TEMP"));
    addDeclarant(5, "5", "J", "SIN CARPETA FUENTE", withImport("55555555", "VK", "E"));
  });
  const QString notice = runImport();
  const std::string text = notice.toStdString();
  EXPECT_TRUE(notice.startsWith("Fichas importadas: 1 declarantes, 0 predios, 0 vehículos.")) << text;
  for (const char* name : {"SALE POR CARPETA", "SALE POR RUTA", "RUTA ABSOLUTA", "UNIDAD"})
    EXPECT_TRUE(notice.contains(QString(name) + ": carpeta no válida")) << name << "\n" << text;
  EXPECT_TRUE(
      notice.contains("No se pudieron copiar 1 archivos o carpetas:\r\n- 55555555\\VK\\E (carpeta no encontrada)"))
      << text;
  const auto decl = rows("DATDECLA", {"NOMBREFORM"});
  ASSERT_EQ(decl.size(), 1u);
  EXPECT_EQ(decl[0].text.at("NOMBREFORM"), "SIN CARPETA FUENTE");
  for (const char* outside : {"x", "OUT", "SERVER", "TEMP"}) EXPECT_FALSE(fs::exists(folder.parent_path() / outside));
}

TEST_F(PrevYearTest, RefusesWhileATableIsOpenOrWithoutLastYear) {
  inPrevious([&] { addDeclarant(1, "1", "J", "UNO"); });
  ASSERT_TRUE(base::abrir(*rt, "DatosDecl", "DATA\\DatDecla.dbf", "S", {"DATA\\DatDeclx.cdx"}));
  modal.on(ModalKind::MsgStop, "Cierre todos los procesos que estén en uso para importar Fichas.")
      .withTitle("Atención")
      .press(1);
  call("IMPORFICH2006");
  base::cerrar(*rt, "DatosDecl");

  fs::remove(previous / "VKIMPR10.EXE");
  modal.on(ModalKind::MsgStop, "No se encuentra instalada una versión anterior").withTitle("Atención").press(1);
  call("IMPORFICH2006");
  modal.verify();
  EXPECT_TRUE(rows("DATDECLA", {"DOC_NUM"}).empty());
}

TEST_F(PrevYearTest, TheMainWindowsMenuEntryRunsIt) {
  inPrevious([&] {
    addRecord("DATVEHIC", "DATVEHIX", {{"PLACA", Value::text("XYZ987")}, {"GRUPO2", Value::text("12")}});
  });
  shell::buildMenu(*rt, frame);
  QAction* entry = nullptr;
  for (QAction* top : frame->menuBar()->actions())
    if (top->menu())
      for (QAction* a : top->menu()->actions())
        if (a->text().contains("Importar Fichas")) entry = a;
  ASSERT_TRUE(entry);
  modal.on(ModalKind::Dialog).withTitle("Atención").drive(waitUntilClosed);
  modal.on(ModalKind::MsgInfo, "Fichas importadas: 0 declarantes, 0 predios, 1 vehículos.")
      .withTitle("Atención")
      .press(1);
  entry->trigger();
  modal.verify();
  const auto veh = rows("DATVEHIC", {"PLACA", "GRUPO2"});
  ASSERT_EQ(veh.size(), 1u);
  EXPECT_EQ(veh[0].text.at("GRUPO2"), "12");
  EXPECT_EQ(rt->workAreas()->areaOfAlias("DatosVeh06"), 0);  // all closed again
}

}  // namespace
}  // namespace declarants::test
