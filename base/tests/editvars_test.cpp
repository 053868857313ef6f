// Edit variables on real tables: blanks, loading, writing back under the
// lock, the field list kept in _ME, and releasing.
#include <gtest/gtest.h>

#include "base/editvars.h"
#include "base/util.h"
#include "dbf/workarea.h"
#include "util_test_support.h"
#include "xb/lines.h"

namespace base::test {
namespace {

using xb::Value;

// Seven fields, one or more of each type N, C, D, L and M, so INIC_VAR's blank for every type can
// be checked; its size is also the expected length of _ME and the base of the error count when
// another table lacks these fields.
const dbf::Structure kDeclarants = {{"DOC_NUM", 'N', 11, 0}, {"DIGV", 'C', 1, 0},  {"RAZONSOC", 'C', 30, 0},
                                    {"SALDO", 'N', 12, 2},   {"FECHA", 'D', 8, 0}, {"ACTIVO", 'L', 1, 0},
                                    {"NOTAS", 'M', 10, 0}};

// Each test gets a fresh DECLA.DBF opened with netUse under the alias Decla. It lands in area 0,
// which recordBytes reads.
class EditVars : public UtilTest {
 protected:
  void SetUp() override {
    UtilTest::SetUp();
    createTable("DECLA.DBF", kDeclarants);
    ASSERT_TRUE(netUse(*rt, "DECLA.DBF", "Decla"));
  }
  // One record with every field filled.
  void appendFilled() {
    // DBAPPEND adds the record, and a single eval fills every field. DBUNLOCK then drops any lock
    // the append left, so later lock checks start from nothing held.
    call("DBAPPEND");
    eval(
        "(DOC_NUM := 860001234, DIGV := '7', RAZONSOC := 'Comercial Andina', SALDO := 1234.5,"
        " FECHA := SToD('20110315'), ACTIVO := .T., NOTAS := 'dos' + Chr(13) + Chr(10) + 'lineas')");
    call("DBUNLOCK");
  }
  // The rendered form is the type letter, a tab, then the value padded as the engine shows it.
  std::string render(const char* name) { return xb::renderValue(rt->variable(name)); }
  // A copy of the raw record buffer of area 0, so a write-back can be compared byte for byte,
  // padding included.
  std::string recordBytes() { return std::string(areas->area(0)->table().recordBytes()); }
};

TEST_F(EditVars, InicVarGivesEachTypeItsBlank) {
  call("INIC_VAR");
  struct Case {
    const char* var;
    const char* rendered;
  } cases[] = {
      {"MRAZONSOC", "C\t\"                              \""},  // 30 blanks
      {"MDIGV", "C\t\" \""},
      {"MDOC_NUM", "N\t          0"},
      {"MSALDO", "N\t        0.00"},
      {"MFECHA", "D\t        "},
      {"MACTIVO", "L\t.F."},
      {"MNOTAS", "C\t\" \""},
  };
  // Blanks follow the field widths: DOC_NUM (N 11,0) shows as ten blanks and "0", which is 11
  // characters, and SALDO (N 12,2) as eight blanks and "0.00", which is 12. The memo and the
  // one-character DIGV both get a single blank of type C.
  for (const Case& c : cases) EXPECT_EQ(render(c.var), c.rendered) << c.var;
  // _ME now holds the table's structure.
  Value me = rt->variable("_ME");
  // _ME has one entry per field. Each entry is an array whose item 0 is the field name and item 2
  // its width. Entry 2 is therefore RAZONSOC with width 30.
  ASSERT_TRUE(me.isArray());
  ASSERT_EQ(me.items().size(), kDeclarants.size());
  EXPECT_EQ(xb::renderValue(me.items()[2].items()[0]), "C\t\"RAZONSOC\"");
  EXPECT_EQ(me.items()[2].items()[2].asNumber(), 30);
}

TEST_F(EditVars, IgualVarThenReplVarLeavesTheRecordAsItWas) {
  appendFilled();
  call("DBGOTOP");
  // The snapshot is taken after DBGOTOP, on the same record REPL_VAR will later write.
  const std::string before = recordBytes();
  call("IGUAL_VAR");
  EXPECT_EQ(render("MRAZONSOC"), "C\t\"Comercial Andina              \"");
  // The nine digits are right-aligned in the field width of 11, which leaves two leading blanks.
  EXPECT_EQ(render("MDOC_NUM"), "N\t  860001234");
  EXPECT_EQ(render("MFECHA"), "D\t20110315");
  // A memo field loads as type M, and the CR LF shows escaped in the rendering.
  EXPECT_EQ(render("MNOTAS"), "M\t\"dos\\x0D\\x0Alineas\"");
  call("REPL_VAR");
  call("DBGOTOP");
  // Equal bytes show that REPL_VAR pads and formats each value exactly as the original assignments
  // stored it.
  EXPECT_EQ(recordBytes(), before);
  EXPECT_EQ(eval("NOTAS").asText(), "dos\r\nlineas");
  EXPECT_TRUE(errors.empty());
}

TEST_F(EditVars, ReplVarWritesChangesUnderTheLockAndSkipsReleasedVariables) {
  appendFilled();
  call("DBGOTOP");
  call("IGUAL_VAR");
  eval("(MRAZONSOC := 'Nueva Razon', MSALDO := 99.25, MNOTAS := 'otra nota', MDIGV := 'X')");
  rt->release("MDIGV");  // kept out of the write
  // Clearing the log leaves only REPL_VAR's lock calls to compare.
  lockLog.clear();
  call("REPL_VAR");
  EXPECT_EQ(lockLog, (std::vector<std::string>{"PROTEGER 0", "DESPROTEGER"}));
  // Record 1 is checked unlocked afterwards, so DESPROTEGER left no lock behind.
  EXPECT_FALSE(areas->area(0)->table().isLocked(1));
  // Read back through another open of the file: the change reached the disk.
  call("DBCLOSEALL");
  ASSERT_TRUE(netUse(*rt, "DECLA.DBF", "Again"));
  EXPECT_EQ(eval("RAZONSOC").asText(), "Nueva Razon                   ");
  EXPECT_DOUBLE_EQ(eval("SALDO").asNumber(), 99.25);
  EXPECT_EQ(eval("NOTAS").asText(), "otra nota");
  // DIGV keeps its old '7' even though MDIGV was set to 'X', because that variable was released
  // before the write.
  EXPECT_EQ(eval("DIGV").asText(), "7");
}

TEST_F(EditVars, ReplVarAtTheEndWritesNothingButStillLocksAndUnlocks) {
  appendFilled();
  call("DBGOTOP");
  call("IGUAL_VAR");
  eval("MRAZONSOC := 'changed'");
  call("DBGOBOTTOM");
  // Skipping past the last record puts the area at Eof, where REPL_VAR has no record to write.
  call("DBSKIP");
  ASSERT_TRUE(eval("Eof()").asLogical());
  lockLog.clear();
  call("REPL_VAR");
  EXPECT_EQ(lockLog, (std::vector<std::string>{"PROTEGER 0", "DESPROTEGER"}));
  // A record count of 1 shows that nothing was appended at Eof.
  EXPECT_EQ(call("RECCOUNT").asNumber(), 1);
  call("DBGOTOP");
  EXPECT_EQ(eval("RAZONSOC").asText(), "Comercial Andina              ");
}

TEST_F(EditVars, TheFieldListStaysWithTheFirstTableUntilEmptied) {
  appendFilled();
  // City shares RAZONSOC with the declarant table, and CIUDAD exists only in City.
  createTable("CITY.DBF", {{"RAZONSOC", 'C', 30, 0}, {"CIUDAD", 'C', 20, 0}});
  ASSERT_TRUE(netUse(*rt, "CITY.DBF", "City"));
  call("DBAPPEND");
  eval("(RAZONSOC := 'Bogota SA', CIUDAD := 'Bogota')");
  call("DBSELECTAREA", {Value::text("Decla")});
  call("DBGOTOP");
  call("IGUAL_VAR");
  call("DBSELECTAREA", {Value::text("City")});
  call("IGUAL_VAR");
  // The declarant list again: RAZONSOC comes from City, CIUDAD is no edit
  // variable, and each declarant field City lacks is a run-time error.
  EXPECT_EQ(rt->variable("MRAZONSOC").asText(), "Bogota SA                     ");
  EXPECT_FALSE(rt->isVariable("MCIUDAD"));
  // Every declarant field except RAZONSOC is missing from City, so there are six errors. The first
  // names DOC_NUM, the first field in the list.
  EXPECT_EQ(errors.size(), kDeclarants.size() - 1);
  EXPECT_EQ(errors.front(), "14 DOC_NUM");

  // Once emptied, the next call takes City's fields.
  errors.clear();
  // Setting _ME to NIL empties the list, so the next IGUAL_VAR builds it from the current area.
  eval("_ME := NIL");
  call("IGUAL_VAR");
  // CIUDAD (C 20) loads padded to 20 characters.
  EXPECT_EQ(rt->variable("MCIUDAD").asText(), "Bogota              ");
  EXPECT_TRUE(errors.empty());
}

TEST_F(EditVars, LibVarReleasesAllButMemoVariables) {
  call("LIB_VAR");  // no field list yet: nothing to release, nothing created
  EXPECT_FALSE(rt->isVariable("MRAZONSOC"));
  call("INIC_VAR");
  call("LIB_VAR");
  for (const char* gone : {"MDOC_NUM", "MDIGV", "MRAZONSOC", "MSALDO", "MFECHA", "MACTIVO"})
    EXPECT_FALSE(rt->isVariable(gone)) << gone;
  // Only the memo's variable survives LIB_VAR.
  EXPECT_TRUE(rt->isVariable("MNOTAS"));
}

}  // namespace
}  // namespace base::test
