// Creating and upgrading tables from the structure catalogue: reading its
// texts as data, comparing structures, and replacing a table so that it is
// whole after any failure.
#include <gtest/gtest.h>

#include <fstream>

#include "base/create.h"
#include "host/faults.h"
#include "host/status.h"
#include "install.h"
#include "opener_test_support.h"

namespace base::test {
namespace {

using xb::Value;
namespace fs = std::filesystem;

// A catalogue with one small template, one long one (read piece by piece)
// and one whose text is not a structure.
const char* const kStructures = R"(
template CLIENTES.INI
CODIGO      C   5  0
NOMBRE      C  20  0
SALDO       N  12  2
NOTAS       M  10  0

template LARGO.INI
CAMPO01..CAMPO30  N  15  2

table DRNBASES.INI
ARCHIVO     C  12  0
ESTRUCTURA  M  10  0

table VKUSERS.DBF
TERMINAL    C  12  0
ACTIVO      C   1  0
)";

class CreateTest : public TablesTest {
 protected:
  // The installation is built from kStructures instead of the full catalogue, so only its four
  // entries exist.
  void SetUp() override {
    TablesTest::SetUp();
    setup::InstallResult r = setup::prepareInstallation(folder, kStructures, "CHR(12) CNT\n");
    ASSERT_TRUE(r.ok()) << r.error;
  }
  // Reads the whole file as raw bytes, so before and after copies can be compared exactly.
  std::string bytes(const std::string& name) {
    std::ifstream in(folder / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // CLIENTES.DBF in an older structure: no SALDO, a field VIEJO since
  // dropped; three records, the second deleted.
  void makeOldClientes() {
    // VIEJO sits between CODIGO and NOMBRE, so NOMBRE and NOTAS are at field positions 2 and 3 in
    // the writes below.
    createTable("CLIENTES.DBF",
                {{"CODIGO", 'C', 5, 0}, {"VIEJO", 'C', 4, 0}, {"NOMBRE", 'C', 20, 0}, {"NOTAS", 'M', 10, 0}});
    std::unique_ptr<dbf::Table> t;
    dbf::OpenOptions o;
    o.exclusive = true;
    ASSERT_TRUE(dbf::Table::open(hostPath("CLIENTES.DBF"), o, &t).ok());
    const char* rows[3][3] = {{"C1", "Ana", "nota uno"}, {"C2", "Borrado", "nota dos"}, {"C3", "Luis", ""}};
    for (auto& r : rows) {
      ASSERT_TRUE(t->appendBlank().ok());
      ASSERT_TRUE(t->putString(0, r[0]).ok());
      ASSERT_TRUE(t->putString(1, "x").ok());
      ASSERT_TRUE(t->putString(2, r[1]).ok());
      ASSERT_TRUE(t->putMemo(3, r[2]).ok());
    }
    // Record 2, "C2"/"Borrado", is marked deleted, and its memo "nota dos" should not survive an
    // upgrade.
    ASSERT_TRUE(t->go(2).ok());
    ASSERT_TRUE(t->setDeleted(true).ok());
    ASSERT_TRUE(t->close().ok());
  }
  std::string field(const std::string& expr) {
    Value v = eval(expr);
    return v.isText() ? v.asText() : "<" + std::string(1, v.letter()) + ">";
  }
  // The "~" files are the set-aside copies of the table and its memo made while a table is
  // replaced; any left over means a replace did not finish cleanly.
  bool asideLeft() { return fs::exists(folder / "~CLIENTES.DBF") || fs::exists(folder / "~CLIENTES.FPT"); }
};

// Builds an array shaped like DbStruct(): one {name, type, length, decimals} entry per field.
Value structureOf(std::vector<std::tuple<const char*, const char*, int, int>> fields) {
  std::vector<Value> out;
  for (auto& [n, t, l, d] : fields)
    out.push_back(xb::arrayOf({Value::text(n), Value::text(t), Value::integer(l), Value::integer(d)}));
  return xb::arrayOf(out);
}

// Each case changes one thing from base. A lower-case name and a swapped order both count as
// different, so the comparison is by position and the name is case-sensitive.
TEST(IgualEst, ComparesCountNameTypeLengthAndDecimals) {
  Value base = structureOf({{"A", "C", 10, 0}, {"B", "N", 12, 2}});
  struct Case {
    const char* what;
    Value other;
    bool equal;
  } cases[] = {
      {"same", structureOf({{"A", "C", 10, 0}, {"B", "N", 12, 2}}), true},
      {"one field more", structureOf({{"A", "C", 10, 0}, {"B", "N", 12, 2}, {"C", "L", 1, 0}}), false},
      {"one field less", structureOf({{"A", "C", 10, 0}}), false},
      {"name in lower case", structureOf({{"a", "C", 10, 0}, {"B", "N", 12, 2}}), false},
      {"type", structureOf({{"A", "M", 10, 0}, {"B", "N", 12, 2}}), false},
      {"length", structureOf({{"A", "C", 11, 0}, {"B", "N", 12, 2}}), false},
      {"decimals", structureOf({{"A", "C", 10, 0}, {"B", "N", 12, 3}}), false},
      {"order", structureOf({{"B", "N", 12, 2}, {"A", "C", 10, 0}}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(igualEst(base, c.other), c.equal) << c.what;
}

TEST(ReadEstructura, LongTextsReadPieceByPieceAsTheWholeTextReads) {
  // Builds the same 30-field literal that LARGO.INI describes. The size assertion keeps it at 600
  // characters or more, long enough for the piecewise reading the test name refers to.
  std::string text = "{";
  for (int i = 1; i <= 30; ++i)
    text += std::string(i > 1 ? "," : "") + "{\"CAMPO" + std::to_string(i) + "\",\"N\",15,2}";
  text += "}";
  ASSERT_GE(text.size(), 600u);
  Value whole, pieces;
  ASSERT_TRUE(xb::Runtime::parseLiteral(text, whole));
  // The leading and trailing spaces must be accepted, and the pieces must give the same array as
  // parsing the whole text.
  ASSERT_TRUE(readEstructura("  " + text + "  ", pieces));
  EXPECT_TRUE(igualEst(whole, pieces));
  EXPECT_EQ(pieces.items().size(), 30u);

  // Texts that would not end the piecewise loop, or that hold code.
  std::string padding;
  // Forty one-character fields make the malformed texts long. The cases with padding take the
  // piecewise path, and the short ones test the whole-text path.
  for (int i = 0; i < 40; ++i) padding += ",{\"X" + std::to_string(i) + "\",\"C\",1,0}";
  const std::string cases[] = {
      "{{\"A\",\"C\",1,0}" + padding,                   // no closing brace
      "{{\"A\",\"C\",1,0}" + padding + "}x",            // text after the end
      "{{\"A\",\"C\",Len(\"abc\"),0}" + padding + "}",  // code in a piece
      "{{\"A\",\"C\",Len(\"abc\"),0}}",                 // code in a short text
      "{{\"A\",\"C\",1}}",                              // three elements
      "{}",
  };
  for (const std::string& bad : cases) {
    Value out;
    EXPECT_FALSE(readEstructura(bad, out)) << bad.substr(0, 60);
  }
}

TEST_F(CreateTest, AMissingTableIsCreatedAndTheTemplateLeftEmpty) {
  // Area 2 is selected so the Select() check can show that CREA_FIC restores the caller's work
  // area.
  eval("DbSelectArea(2)");
  // The template is named in mixed case and still finds the catalogue's CLIENTES.INI entry.
  call("CREA_FIC", {Value::text("Clientes.ini"), Value::text("CLIENTES.DBF"), Value::text("")});
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(eval("Select()").asNumber(), 2);
  ASSERT_TRUE(call("ABRIR", {Value::text("Cli"), Value::text("CLIENTES.DBF"), Value::text("S")}).asLogical());
  EXPECT_TRUE(igualEst(
      eval("DbStruct()"),
      structureOf({{"CODIGO", "C", 5, 0}, {"NOMBRE", "C", 20, 0}, {"SALDO", "N", 12, 2}, {"NOTAS", "M", 10, 0}})));
  call("CERRAR");
  ASSERT_TRUE(call("ABRIR", {Value::text("Tpl"), Value::text("Clientes.ini"), Value::text("S")}).asLogical());
  // The template exists afterwards but holds no records.
  EXPECT_EQ(eval("RecCount()").asNumber(), 0);
  call("CERRAR");
  // The catalogue got its tag on the way.
  EXPECT_TRUE(fs::exists(folder / "DrnBases.cdx"));
}

TEST_F(CreateTest, ATableOfTheWantedStructureIsLeftUntouched) {
  call("CREA_FIC", {Value::text("CLIENTES.INI"), Value::text("CLIENTES.DBF"), Value::text("")});
  // Opening in in|out mode does not truncate, so this opens and closes the file without changing
  // its contents before the snapshot is taken.
  std::ofstream(folder / "CLIENTES.DBF", std::ios::binary | std::ios::in | std::ios::out);
  const std::string before = bytes("CLIENTES.DBF");
  // The unchanged write time and bytes show that the second CREA_FIC did not rewrite a table whose
  // structure already matches.
  const auto written = fs::last_write_time(folder / "CLIENTES.DBF");
  call("CREA_FIC", {Value::text("CLIENTES.INI"), Value::text("CLIENTES.DBF"), Value::text("")});
  EXPECT_EQ(bytes("CLIENTES.DBF"), before);
  EXPECT_EQ(fs::last_write_time(folder / "CLIENTES.DBF"), written);
  EXPECT_EQ(openAreas(), 0);
  EXPECT_TRUE(errors.empty());
}

TEST_F(CreateTest, AnUpgradeKeepsTheDataOfCommonFieldsAndDropsDeletedRecords) {
  makeOldClientes();
  call("CREA_FIC", {Value::text("CLIENTES.INI"), Value::text("CLIENTES.DBF"), Value::text("")});
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_FALSE(asideLeft());
  ASSERT_TRUE(call("ABRIR", {Value::text("Cli"), Value::text("CLIENTES.DBF"), Value::text("S")}).asLogical());
  EXPECT_EQ(eval("FieldPos(\"VIEJO\")").asNumber(), 0);
  // Two records remain because the deleted C2 was not copied.
  EXPECT_EQ(eval("RecCount()").asNumber(), 2);
  eval("DbGoTop()");
  // CODIGO is padded to 5 and NOMBRE to 20, giving 25 characters.
  EXPECT_EQ(field("CODIGO+NOMBRE"), "C1   Ana                 ");
  // SALDO is new in the template, so copied records get zero.
  EXPECT_EQ(eval("SALDO").asNumber(), 0);
  EXPECT_EQ(field("NOTAS"), "nota uno");
  eval("DbSkip()");
  // The second record after the upgrade is C3, because C2 was dropped.
  EXPECT_EQ(field("CODIGO"), "C3   ");
  call("CERRAR");
}

TEST_F(CreateTest, AFailedReplaceKeepsTheOldTableAndItsMemoWhole) {
  // Each case has an optional fault plan, an optional hold by another workstation, and the error
  // CREA_FIC must report last.
  struct Case {
    const char* what;
    std::function<void(host::FaultPlan&)> plan;
    std::optional<OtherWorkstation::Hold> other;
    const char* error;
  } cases[] = {
      {"another workstation has it open", {}, OtherWorkstation::Hold::Record1, "20 CREA_FIC"},
      {"another workstation holds it exclusively", {}, OtherWorkstation::Hold::Exclusive, "21 DBUSEAREA"},
      {"the memo file cannot be moved aside",
       [](host::FaultPlan& p) { p.failNth(host::FileOp::Rename, 1, host::win::kAccessDenied, "CLIENTES.FPT"); },
       {},
       "20 CREA_FIC"},
      {"the disk fills while the new table is built",
       [](host::FaultPlan& p) { p.failAlways(host::FileOp::Write, host::win::kDiskFull, "CLIENTES"); },
       {},
       "20 CREA_FIC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case rebuilds the old table from scratch, so one case's outcome cannot feed the next.
    fs::remove(folder / "CLIENTES.DBF");
    fs::remove(folder / "CLIENTES.FPT");
    makeOldClientes();
    const std::string dbfBefore = bytes("CLIENTES.DBF"), memoBefore = bytes("CLIENTES.FPT");
    errors.clear();
    std::optional<OtherWorkstation> other;
    if (c.other) {
      other.emplace(hostPath("CLIENTES.DBF"), *c.other);
      ASSERT_TRUE(other->holding());
    }
    host::FaultPlan plan;
    if (c.plan) c.plan(plan);
    {
      // Faults apply only inside this block, so building the table and reading bytes afterwards
      // are unaffected.
      host::ScopedFaults active(plan);
      call("CREA_FIC", {Value::text("CLIENTES.INI"), Value::text("CLIENTES.DBF"), Value::text("")});
    }
    // The other workstation lets go before the files are read back, so its hold cannot block the
    // comparison.
    if (other) other->release();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), c.error);
    // Both files must be byte-for-byte what they were, and no set-aside copy may remain.
    EXPECT_EQ(bytes("CLIENTES.DBF"), dbfBefore);
    EXPECT_EQ(bytes("CLIENTES.FPT"), memoBefore);
    EXPECT_FALSE(asideLeft());
    EXPECT_EQ(openAreas(), 0);
  }
}

TEST_F(CreateTest, OldFilesLeftAsideByAnUnfinishedUpgradeAreNeverLost) {
  // Only the set-aside copy is left: it becomes the table again and is upgraded.
  makeOldClientes();
  // This leaves the state of an upgrade stopped after moving the old files aside and before the
  // new table was in place.
  fs::rename(folder / "CLIENTES.DBF", folder / "~CLIENTES.DBF");
  fs::rename(folder / "CLIENTES.FPT", folder / "~CLIENTES.FPT");
  call("CREA_FIC", {Value::text("CLIENTES.INI"), Value::text("CLIENTES.DBF"), Value::text("")});
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_FALSE(asideLeft());
  ASSERT_TRUE(call("ABRIR", {Value::text("Cli"), Value::text("CLIENTES.DBF"), Value::text("S")}).asLogical());
  EXPECT_EQ(eval("RecCount()").asNumber(), 2);
  EXPECT_EQ(field("NOTAS"), "nota uno");
  call("CERRAR");

  // Copy and table both present: nobody can tell which is whole; both stay.
  fs::remove(folder / "CLIENTES.DBF");
  fs::remove(folder / "CLIENTES.FPT");
  makeOldClientes();
  // Only the DBF is copied aside. CREA_FIC reports exactly one error and changes neither file.
  fs::copy_file(folder / "CLIENTES.DBF", folder / "~CLIENTES.DBF");
  const std::string before = bytes("CLIENTES.DBF");
  call("CREA_FIC", {Value::text("CLIENTES.INI"), Value::text("CLIENTES.DBF"), Value::text("")});
  EXPECT_EQ(errors, std::vector<std::string>{"20 CREA_FIC"});
  EXPECT_EQ(bytes("CLIENTES.DBF"), before);
  EXPECT_TRUE(fs::exists(folder / "~CLIENTES.DBF"));
}

TEST_F(CreateTest, LongCatalogueTextsAreReadAndMalformedOnesAreRunTimeErrors) {
  // With true, CREARDBF returns the structure and does not write the template file.
  Value largo = call("CREARDBF", {Value::text("LARGO.INI"), Value::logical(true)});
  ASSERT_EQ(largo.items().size(), 30u);
  EXPECT_EQ(largo.items()[29].items()[0].asText(), "CAMPO30");
  EXPECT_FALSE(fs::exists(folder / "LARGO.INI"));  // not written when asked not to

  // An entry whose long text never closes: an error, and nothing is created.
  {
    std::unique_ptr<dbf::Table> t;
    dbf::OpenOptions o;
    o.exclusive = true;
    ASSERT_TRUE(dbf::Table::open(hostPath("DRNBASES.INI"), o, &t).ok());
    // Finds the LARGO.INI entry and drops the last character of its structure text.
    for (uint32_t n = 1; n <= t->recCount(); ++n) {
      ASSERT_TRUE(t->go(n).ok());
      std::string memo;
      ASSERT_TRUE(t->getMemo(1, &memo).ok());
      // ARCHIVO is a padded 12-character field, so the name is matched as a prefix.
      if (t->getString(0).rfind("LARGO.INI", 0) == 0) {
        ASSERT_TRUE(t->putMemo(1, memo.substr(0, memo.size() - 1)).ok());
      }
    }
    ASSERT_TRUE(t->close().ok());
  }
  fs::remove(folder / "DrnBases.cdx");  // the tag is rebuilt over the changed catalogue
  call("CREA_FIC", {Value::text("LARGO.INI"), Value::text("LARGO.DBF"), Value::text("")});
  // The malformed text yields exactly one error, from CREARDBF, and LARGO.DBF is not created.
  EXPECT_EQ(errors, std::vector<std::string>{"7 CREARDBF"});
  EXPECT_FALSE(fs::exists(folder / "LARGO.DBF"));
  EXPECT_EQ(openAreas(), 0);
}

TEST_F(CreateTest, ATemplateOutsideTheCatalogueGivesItsOwnStructure) {
  // PROPIA.INI is not in the catalogue, so CREA_FIC must take the structure from the template
  // table on disk.
  createTable("PROPIA.INI", {{"UNO", 'C', 3, 0}, {"DOS", 'D', 8, 0}});
  call("CREA_FIC", {Value::text("PROPIA.INI"), Value::text("PROPIA.DBF"), Value::text("")});
  ASSERT_TRUE(call("ABRIR", {Value::text("P"), Value::text("PROPIA.DBF"), Value::text("S")}).asLogical());
  EXPECT_TRUE(igualEst(eval("DbStruct()"), structureOf({{"UNO", "C", 3, 0}, {"DOS", "D", 8, 0}})));
  call("CERRAR");
  // Neither in the catalogue nor on disk: the opener's error, which this
  // handler does not let pass; nothing is made.
  EXPECT_FALSE(xb::protectedCall([&] {
    call("CREA_FIC", {Value::text("NADA.INI"), Value::text("NADA.DBF"), Value::text("")});
  }));
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), "21 DBUSEAREA");
  EXPECT_FALSE(fs::exists(folder / "NADA.DBF"));
}

}  // namespace
}  // namespace base::test
