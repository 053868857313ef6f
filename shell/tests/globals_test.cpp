/*
 * Tests how the program-wide variables are created over a scratch folder. Each test starts a fresh
 * runtime through the fixture, then reads values back by evaluating xbase expressions and
 * comparing the rendered type-and-value text. The parameter tests depend on the start writing
 * DrnParam.mem in the program folder when none exists and reading it when one does, so a second
 * start in the same ScratchFolder sees what the first stored. Every test declares its
 * ScratchFolder before starting a runtime.
 */
#include "shell/globals.h"

#include <gtest/gtest.h>
#include <QFont>

#include "gui/browse_object.h"
#include "gui/gdi.h"
#include "gui_test.h"
#include "shell/memfile.h"
#include "startup_fakes.h"
#include "ui/record.h"
#include "xb/lines.h"

namespace shell {
namespace {

using test::ScratchFolder;
using xb::Value;

// Fixture that fixes the default printer name reported by the fake services, so the
// printer-dependent defaults can be predicted.
class ProgramWideTest : public kit::test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // The fresh-start test expects lParmImpNr to take this name when no parameter file stores one;
    // the restore test later changes it to show that the stored value wins.
    services.defaultPrinterName = "HP LaserJet";
  }

  // A fresh program run: its own runtime over the scratch folder.
  std::unique_ptr<test::ProgramRuntime> start() {
    auto p = std::make_unique<test::ProgramRuntime>();
    // Creates the public variables on the runtime; in these tests this also writes or reads
    // DrnParam.mem, as the restore test shows.
    createProgramWideVariables(p->rt);
    return p;
  }

  // Renders the result as the type letter, a tab, then the value: numbers right-aligned in ten
  // columns (N, then eight spaces and 15), text in quotes, logicals as .T. or .F.
  std::string show(xb::Runtime& rt, const char* expr) { return xb::renderValue(rt.evalText(expr)); }
};

TEST_F(ProgramWideTest, DefaultsOfAFreshStart) {
  ScratchFolder folder;
  auto p = start();
  xb::Runtime& rt = p->rt;
  // Each pair is an expression and its expected rendering: INDICES and ULT_IND hold 15 elements,
  // and ULT_REC elements start undefined, of type U.
  const std::pair<const char*, const char*> cases[] = {
      {"oWin", "L\t.F."},
      {"Len(INDICES)", "N\t        15"},
      {"INDICES[15]", "C\t\" \""},
      {"ValType(ULT_REC[1])", "C\t\"U\""},
      {"Len(ULT_IND)", "N\t        15"},
      {"ABIERTA[7]", "L\t.F."},
      {"_FORM[1]", "C\t\"EXT\""},
      {"ValType(_ME)", "C\t\"U\""},
      {"AnioFiscRt + AnioFiscIv", "C\t\"20102011\""},
      {"LHAYQUADRANT .or. LHAYCONTABLE", "L\t.F."},
      {"Len(cEmpresa)", "N\t        30"},
      {"Len(cPrograma)", "N\t        25"},
      {"cPeriodo", "C\t\"00\""},
      {"Len(cLaCarpeta)", "N\t         8"},
      {"USER", "C\t\"\""},
      {"lParmImpNr", "C\t\"HP LaserJet\""},
      {"lParmLaser", "N\t         1"},
      {"lParmFuent", "C\t\"COURIER NEW\""},
      {"Str(lParmMiz09, 5, 2)", "C\t\" 0.00\""},
      {"cPictDian", "C\t\"############\""},
      {"Str(nMrgS01, 5, 2) + Str(nMrgI09, 5, 2)", "C\t\" 1.00 0.40\""},
      {"DISCO .and. !IMPRE", "L\t.T."},
      {"_ORDEN", "C\t\"tipo_comp+COMPROBA\""},
      {"cDirTmpImpr", "C\t\"TEMP\\x5C\""},
      {"Len(aCodigos)", "N\t         0"},
      {"ValType(_FIN) + ValType(MARIZQ) + ValType(_PADR)", "C\t\"BBB\""},
      {"NETER", "L\t.F."},
  };
  // Streaming the expression names the failing case in the report.
  for (const auto& [expr, expected] : cases) EXPECT_EQ(show(rt, expr), expected) << expr;
  // The record-like objects are read field by field through test::member.
  EXPECT_EQ(test::member(rt, "oApEjec", "nLinEjec").asNumber(), 0);
  EXPECT_EQ(test::member(rt, "oAp99", "QuitaMrg").asNumber(), 0);
  EXPECT_TRUE(test::member(rt, "oInfBmp", "lUsaBmp").isLogical());
  EXPECT_EQ(test::member(rt, "oInfBmp", "nHeiBmp").asNumber(), 0);
  // Each name that programWideNames lists must exist as a variable, so a listed name that the
  // start never creates fails here.
  for (const std::string& n : programWideNames(rt)) EXPECT_TRUE(rt.isVariable(n)) << n;
}

TEST_F(ProgramWideTest, FirstStartWritesTheParametersAndTheNextRestoresThem) {
  ScratchFolder folder;
  auto first = start();
  // The first start has already written the file; decodeMem returns its variables in stored order.
  std::vector<MemVar> file = decodeMem(ScratchFolder::read(folder.program() / "DrnParam.mem"));
  std::vector<std::string> names;
  for (const MemVar& m : file) names.push_back(m.name);
  std::vector<std::string> expected;
  // The file holds uppercase names, so the expected names are upper-cased before they are
  // compared.
  for (const std::string& n : printerParameterNames(first->rt)) expected.push_back(xb::upperName(n));
  // The first run ends here, before the second start reads the file back.
  first.reset();
  // The comparison holds only if the file stores its variables in sorted name order.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  ASSERT_EQ(expected.size(), 23u);

  // The stored printer wins over a changed default printer.
  services.defaultPrinterName = "Otra";
  // A second start over the same folder takes the printer from the stored file instead of the
  // changed service default.
  auto p = start();
  EXPECT_EQ(p->rt.variable("lParmImpNr").asText(), "HP LaserJet");
}

TEST_F(ProgramWideTest, ParameterFileSetsOnlyPrinterParametersAndDrivesTheMargins) {
  ScratchFolder folder;
  // The file mixes printer parameters with G_CAMINO and CDIRTMPIMP, and the start must take only
  // the printer parameters from it.
  folder.write("DrnParam.mem", encodeMem({{"LPARMMSP01", Value::number(5.5, 0, 2)},
                                          {"LPARMMIZ01", Value::number(-2, 0, 2)},
                                          {"LPARMMSP09", Value::number(-10, 0, 2)},
                                          {"LPARMSEPDC", Value::logical(true)},
                                          {"LPARMFUENT", Value::text("LUCIDA CONSOLE")},
                                          {"G_CAMINO", Value::text("\\\\SERVIDOR\\")},
                                          {"CDIRTMPIMP", Value::text("C:\\")}}));
  auto p = start();
  xb::Runtime& rt = p->rt;
  // With 5.5 stored in LPARMMSP01, nMrgS01 rises from its fresh default of 1.00 to 1.55. With -10
  // in LPARMMSP09, nMrgS09 ends at 0.00. LPARMSEPDC true gives the thousands-separated picture,
  // while G_CAMINO and cDirTmpImpr keep their defaults.
  const std::pair<const char*, const char*> cases[] = {
      {"Str(nMrgS01, 6, 2)", "C\t\"  1.55\""}, {"Str(nMrgI01, 6, 2)", "C\t\"  0.20\""},
      {"Str(nMrgS09, 6, 2)", "C\t\"  0.00\""}, {"cPictDian", "C\t\"###,###,###,###\""},
      {"lParmFuent", "C\t\"LUCIDA CONSOLE\""}, {"G_CAMINO", "C\t\"\""},
      {"cDirTmpImpr", "C\t\"TEMP\\x5C\""},
  };
  for (const auto& [expr, expected] : cases) EXPECT_EQ(show(rt, expr), expected) << expr;

  // A later change of the separators is seen without a restart.
  rt.assign("lParmSepDc", Value::logical(false));
  // deriveMargins recomputes the derived values from the current variables, so the picture returns
  // to its unseparated form.
  deriveMargins(rt);
  EXPECT_EQ(rt.variable("cPictDian").asText(), "############");
}

TEST_F(ProgramWideTest, NoDefaultPrinterIsToldAndTheStartGoesOn) {
  ScratchFolder folder;
  services.defaultPrinterName = "";
  // The expectation is set before start() because the message comes up during the start; pressing
  // button 1 lets the start go on.
  modal.on(kit::ModalKind::MsgStop, "No hay una impresora instalada").withTitle("Atención.....").press(1);
  auto p = start();
  modal.verify();
  EXPECT_EQ(p->rt.variable("lParmImpNr").asText(), "");
  // The list-box font is still created when there is no printer, with the face and size checked
  // below.
  const QFont* listFont = kit::fontOf(p->rt.variable("oFontLbx"));
  ASSERT_NE(listFont, nullptr);
  EXPECT_EQ(*listFont, kit::TFont("Ms Sans Serif", 0, -8).font());
}

TEST_F(ProgramWideTest, AccountingEditionsNeedBothOfTheirFiles) {
  ScratchFolder folder;
  // Only DRNVS holds both VK.EXE and vkdrnv32.dll, so LHAYQUADRANT is true; DRNCONTB holds only
  // VKCONTAB.EXE, so LHAYCONTABLE stays false.
  ScratchFolder::writeAt(folder.driveRoot() / "DRNVS" / "VK.EXE", "x");
  ScratchFolder::writeAt(folder.driveRoot() / "DRNVS" / "vkdrnv32.dll", "x");
  ScratchFolder::writeAt(folder.driveRoot() / "DRNCONTB" / "VKCONTAB.EXE", "x");
  auto p = start();
  EXPECT_TRUE(p->rt.variable("LHAYQUADRANT").asLogical());
  EXPECT_FALSE(p->rt.variable("LHAYCONTABLE").asLogical());
}

TEST_F(ProgramWideTest, WorkstationFolderFromTheIdentity) {
  // In these cases a 12-character identity loses its first character, and its next eight and last
  // three characters are joined with a dot and end in a backslash. 11 or 13 characters, or a
  // blank, give an empty folder.
  const std::pair<const char*, const char*> cases[] = {
      {"0ESTACI01PC1", "ESTACI01.PC1\\"}, {"0ESTACI01PC", ""}, {"0ESTACI01PC12", ""}, {" ", ""}};
  for (const auto& [id, user] : cases) EXPECT_EQ(userFolderFromIdentity(id), user) << id;

  ScratchFolder folder;
  // The start takes the identity from the Drn key of the [main] section and sets USER from it.
  folder.write("vkDrn.INI", "[main]\r\nDrn=0PUESTO01XYZ\r\n");
  auto p = start();
  EXPECT_EQ(p->rt.variable("USER").asText(), "PUESTO01.XYZ\\");
}

TEST_F(ProgramWideTest, PrintBlocks) {
  ScratchFolder folder;
  auto p = start();
  xb::Runtime& rt = p->rt;
  std::string out;
  // Console output is turned on and captured, so the bytes the blocks print can be compared.
  rt.settings().console = true;
  rt.output = [&](xb::Channel ch, std::string_view text) {
    if (ch == xb::Channel::Console) out += text;
  };
  // Expected print: a line break, then two escape sequences, each followed by one byte, the mode
  // and then the column count.
  auto margin = [](int mode, int cols) { return std::string("\r\n\x1b!") + char(mode) + "\x1bl" + char(cols); };
  // The modes and column counts are fixed case by case. With no width, MARIZQ uses ANCHO, and a
  // SAL_DSK of ' wp1' makes it print nothing.
  const struct {
    const char* expr;
    std::string printed;
  } cases[] = {
      {"Eval(MARIZQ, 80)", margin(0, 0)},
      {"Eval(MARIZQ, 71)", margin(0, 8)},  // 9 columns left: one more taken
      {"Eval(MARIZQ, 96)", margin(1, 0)},
      {"Eval(MARIZQ, 110)", margin(4, 27)},
      {"Eval(MARIZQ, 111)", margin(4, 25)},  // 26 left: one more taken
      {"Eval(MARIZQ, 150)", margin(5, 10)},
      {"Eval(MARIZQ, 200)", margin(5, 72)},
      {"(ANCHO := 132, Eval(MARIZQ))", margin(4, 5)},
      {"(oAp99:QuitaMrg := 3, Eval(MAR_IZQ, 70, 80, 0))", margin(0, 7)},
      {"Eval(MAR_IZQ, 70, 80, 0)", margin(0, 10)},  // the extra columns served once
      {"(SAL_DSK := ' wp1', Eval(MARIZQ, 80))", ""},
      {"(DISCO := .F., Eval(MARIZQ, 80))", margin(0, 0)},
  };
  for (const auto& c : cases) {
    // Output is cleared for each case, so each case compares only its own print.
    out.clear();
    rt.evalText(c.expr);
    EXPECT_EQ(out, c.printed) << c.expr;
  }
  // The block's own result here is the number 0.
  EXPECT_EQ(show(rt, "(SAL_DSK := 'WP', DISCO := .T., Eval(MARIZQ, 80))"), "N\t         0");

  // _PADC puts only the front half of the spare width before the text and nothing after it: width
  // 7 leaves 5 spare, and 2 go in front, the same as for 6.9. Only the first fill character is
  // used, and text as wide as the width or wider, or a negative width, comes back unchanged.
  const std::pair<const char*, const char*> pads[] = {
      {"Eval(_PADC, 'AB', 7)", "C\t\"  AB\""},        {"Eval(_PADC, 'AB', 6.9, '*')", "C\t\"**AB\""},
      {"Eval(_PADL, 'AB', 5, '*-')", "C\t\"***AB\""}, {"Eval(_PADR, 'AB', 4)", "C\t\"AB  \""},
      {"Eval(_PADC, 'ABCDEF', 3)", "C\t\"ABCDEF\""},  {"Eval(_PADR, 'AB', -1)", "C\t\"AB\""},
  };
  for (const auto& [expr, expected] : pads) EXPECT_EQ(show(rt, expr), expected) << expr;

  out.clear();
  rt.settings().printer = true;
  // _FIN prints a form feed and turns the printer setting off again.
  rt.evalText("Eval(_FIN)");
  EXPECT_EQ(out, "\x0c");
  EXPECT_FALSE(rt.settings().printer);
}

// Field names on the record objects ignore case, and unset fields read as 0 or .F. MAR_IZQ uses
// oAp99:QuitaMrg and then leaves it at 0.
TEST_F(ProgramWideTest, RecordsAreTheProgramsOwn) {
  ScratchFolder folder;
  // The runtime is built directly here instead of through start().
  test::ProgramRuntime p;
  createProgramWideVariables(p.rt);
  const std::pair<const char*, const char*> cases[] = {
      {"oApEjec:nLinEjec", "N\t         0"},
      {"(oApEjec:nLinEjec := 12, oApEjec:NLINEJEC)", "N\t        12"},
      {"oInfBmp:nColBmp", "N\t         0"},
      {"oInfBmp:cElBmp", "L\t.F."},
      {"(oAp99:QuitaMrg := 3, Eval(MAR_IZQ, 70, 80, 0), oAp99:QuitaMrg)", "N\t         0"},
  };
  for (const auto& [expr, expected] : cases) EXPECT_EQ(show(p.rt, expr), expected) << expr;
}

}  // namespace
}  // namespace shell
