// The table catalogue against the installation's structures: every table is
// created from the catalogue, every index file holds its tags in order and
// every key has the width the screens and forms rely on; and the three passes
// report their steps to the progress dialog.
#include <gtest/gtest.h>

#include <map>

#include "base/catalog.h"
#include "base/create.h"
#include "install.h"
#include "opener_test_support.h"

namespace base::test {
namespace {

using xb::Value;
namespace fs = std::filesystem;

class CatalogTest : public TablesTest {
 protected:
  // Each test starts from a fresh installation, and PUBLIBASES runs first so that the table-name
  // variables the tests read (DATDECLA, PARMFOR6 and the rest) already hold their paths. New
  // recorders per test keep logs from leaking between tests.
  void SetUp() override {
    TablesTest::SetUp();
    setup::InstallResult r = setup::prepareInstallation(folder);
    ASSERT_TRUE(r.ok()) << r.error;
    call("PUBLIBASES");
    meter = std::make_shared<Recorder>();
    text = std::make_shared<Recorder>();
  }
  // Both logs are cleared before the call, so after a pass they hold only that pass's steps. The
  // meter recorder goes first and the text recorder second, in that order, as the pass's two
  // arguments.
  void pass(const char* name) {
    meter->log.clear();
    text->log.clear();
    call(name, {Value::object(meter), Value::object(text)});
  }
  // A value that is not text shows as "<letter>", so a failed expectation names the type it got
  // instead of throwing.
  std::string str(const std::string& expr) {
    Value v = eval(expr);
    return v.isText() ? v.asText() : "<" + std::string(1, v.letter()) + ">";
  }
  std::shared_ptr<Recorder> meter, text;
};

// What the meter must see in a pass: the total, then each step in turn.
std::vector<std::string> meterSteps() {
  // 21 is the catalogue size checked in PubliBasesNamesEveryTableThroughItsVariable. A pass sends
  // one SETTOTAL and then SET 1 through SET 21, 22 lines in all, before any END.
  std::vector<std::string> out{"SETTOTAL 21"};
  for (int i = 1; i <= 21; ++i) out.push_back("SET " + std::to_string(i));
  return out;
}

TEST_F(CatalogTest, PubliBasesNamesEveryTableThroughItsVariable) {
  EXPECT_EQ(str("DATDECLA"), "DATA\\DatDecla.dbf");
  EXPECT_EQ(str("DATDECLX"), "DATA\\DatDeclx.cdx");
  EXPECT_EQ(str("BDFORMU9"), "DATA\\BdFormu9.dbf");
  EXPECT_EQ(str("DATIMVHX"), "DATA\\DatImVhx.cdx");
  EXPECT_EQ(str("VKUSERS"), "vkUsers.dbf");
  EXPECT_EQ(str("PARMFOR6"), "ParmFor6.dbf");
  // Changing G_CAMINO and calling NOMBBASES again rebuilds the names. PARMFOR1 then carries the
  // new folder prefix while PARMFOR6 above kept none.
  eval("G_CAMINO := \"DATA\\00000001\\\"");
  call("NOMBBASES");
  EXPECT_EQ(str("PARMFOR1"), "DATA\\00000001\\ParmFor1.dbf");
  EXPECT_EQ(catalogTables().size(), 21u);
}

TEST_F(CatalogTest, ThePassesCreateIndexAndPackEveryTable) {
  // Create: every table from its catalogue entry, the templates erased.
  eval("DbSelectArea(3)");
  pass("INIBASES");
  ASSERT_TRUE(errors.empty()) << errors.front();
  std::vector<std::string> expected = meterSteps();
  expected.push_back("END");
  EXPECT_EQ(meter->log, expected);
  ASSERT_EQ(text->log.size(), 21u);
  EXPECT_EQ(text->log[0], "SETTEXT Procesando DATA\\DatRtaJr.dbf");
  EXPECT_EQ(text->log[8], "SETTEXT Procesando DATA\\BdFormu2.dbf");
  EXPECT_EQ(text->log[20], "SETTEXT Procesando DATA\\DatRcPag.dbf");
  EXPECT_EQ(eval("Select()").asNumber(), 3);
  // Only the catalogue's own DRNBASES.INI and its memo may stay. Any other .INI or .FPT file is a
  // template the create pass should have erased.
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string ext = entry.path().extension().string();
    std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "DRNBASES.INI" || name == "DRNBASES.FPT" || (ext != ".INI" && ext != ".FPT"))
        << entry.path().filename() << " left behind";
  }
  for (const CatalogTable& t : catalogTables()) {
    ASSERT_TRUE(call("ABRIR", {Value::text("T"), Value::text(t.file), Value::text("S")}).asLogical()) << t.file;
    Value have = eval("DbStruct()");
    call("CERRAR");
    // Each created table is compared with the structure crearDbf gives for its template.
    EXPECT_TRUE(igualEst(have, crearDbf(*rt, t.templ, true))) << t.file;
  }

  // Reindex: every index file with exactly its tags, in order, each key as
  // wide as the fields it reads.
  services.clearCalls();
  pass("INDEXBASES");
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(meter->log, meterSteps());
  int idle = 0;
  // Lines naming no table come from steps whose table has no index file. 21 steps minus the 12
  // indexed tables counted below gives 9. That same 9 is the count of "sleep 100" calls checked
  // next.
  for (const std::string& line : text->log) idle += line == "SETTEXT Reindexando ";
  EXPECT_EQ(idle, 9);
  EXPECT_EQ(text->log[13], "SETTEXT Reindexando DATA\\DatPredi.dbf");
  EXPECT_EQ(std::count(services.calls().begin(), services.calls().end(), "sleep 100"), 9);

  // Expected key widths by tag name; widths.at throws for a tag missing here, so a new tag needs
  // an entry.
  const std::map<std::string, int> widths = {
      {"Documento", 12}, {"Nombre", 80},   {"RazonSoc", 80},  {"NombreForm", 83}, {"NombRazSoc", 160},
      {"UltDigito", 9},  {"DigVerif", 12}, {"Matricula", 12}, {"Placa", 6},
  };
  int indexed = 0;
  for (const CatalogTable& t : catalogTables()) {
    // Tables whose index file name is empty are not reindexed and are not counted.
    if (!*t.indexFile) continue;
    ++indexed;
    ASSERT_TRUE(
        call("ABRIR", {Value::text("T"), Value::text(t.file), Value::text("S"), Value::text(t.indexFile)}).asLogical());
    for (size_t i = 0; i < t.tags.size(); ++i) {
      Value n = Value::integer(static_cast<long long>(i + 1));
      // Tag names are compared upper-cased, so only their spelling, not their case, must match the
      // catalogue.
      EXPECT_EQ(xb::upperName(call("ORDNAME", {n}).asText()), xb::upperName(t.tags[i].name)) << t.file;
      EXPECT_EQ(call("ORDKEY", {n}).asText(), t.tags[i].key) << t.file;
      EXPECT_EQ(eval(std::string("Len(") + t.tags[i].key + ")").asNumber(), widths.at(t.tags[i].name))
          << t.file << " " << t.tags[i].name;
    }
    // Asking for the order one past the last tag must give an empty name, which proves the file
    // holds no extra tags.
    EXPECT_EQ(call("ORDNAME", {Value::integer(static_cast<long long>(t.tags.size() + 1))}).asText(), "")
        << t.file << " holds more tags";
    call("CERRAR");
  }
  EXPECT_EQ(indexed, 12);

  // The declarants: orders by number as screens pick them, the 12-character key.
  ASSERT_TRUE(eval("ABRIR(\"DatosDecl\", DATDECLA, \"S\", DATDECLX)").asLogical());
  EXPECT_EQ(xb::upperName(str("OrdName(4)")), "NOMBREFORM");
  EXPECT_EQ(xb::upperName(str("OrdName(6)")), "ULTDIGITO");
  EXPECT_EQ(xb::upperName(str("OrdName(7)")), "DIGVERIF");
  // The second of these three records is deleted below, so the pack must leave two.
  for (const char* doc : {"900123456", "8001", "900123457"}) {
    eval("DbAppend()");
    eval(std::string("DOC_NUM := ") + doc);
    eval("DIGV := \"7\"");
  }
  eval("DbGoto(2)");
  eval("RLock()");
  eval("DbDelete()");
  eval("DbCommit()");
  eval("DbUnlock()");
  eval("DbGoto(1)");
  // Record 1 gives Str(900123456,11,0) = "  900123456" plus DIGV "7". That is 12 characters, the
  // width listed for DigVerif.
  EXPECT_EQ(str("Str(DOC_NUM,11,0)+DIGV"), "  9001234567");
  call("CERRAR");

  // Pack: records marked deleted leave every table.
  pass("PACKBASES");
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(meter->log.back(), "END");
  // DatDecla is the seventh table the pack pass reports, at index 6.
  EXPECT_EQ(text->log[6], "SETTEXT Compactando DATA\\DatDecla.dbf");
  ASSERT_TRUE(eval("ABRIR(\"DatosDecl\", DATDECLA, \"S\")").asLogical());
  EXPECT_EQ(eval("RecCount()").asNumber(), 2);
  call("CERRAR");
  EXPECT_EQ(openAreas(), 0);
}

TEST_F(CatalogTest, PackingSkipsATableThatCannotBeHadExclusively) {
  pass("INIBASES");
  // Another workstation keeps DatDecla.dbf open, so the pack cannot get it exclusively.
  OtherWorkstation other(hostPath("DATA/DatDecla.dbf"), OtherWorkstation::Hold::File);
  ASSERT_TRUE(other.holding());
  // Every modal prompt is answered with button 2 and recorded in seen.
  AnswerWith giveUp([](const kit::ModalRequest&) { return kit::ModalAnswer::pressButton(2); });
  pass("PACKBASES");
  ASSERT_EQ(giveUp.seen.size(), 1u);
  EXPECT_TRUE(giveUp.seen[0].text.startsWith("FICHERO DatDecla NO ESTA DISPONIBLE"))
      << giveUp.seen[0].text.toStdString();
  // 23 = SETTOTAL + 21 SET lines + END, so the skipped table did not stop the pass.
  EXPECT_EQ(meter->log.size(), 23u);  // every step still ran
  EXPECT_EQ(openAreas(), 0);
}

}  // namespace
}  // namespace base::test
