#include "scripts/runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>

#include "host/fake_services.h"
#include "host/file.h"
#include "host/services.h"
#include "script_test.h"
#include "ui/errors.h"

namespace scripts::test {
namespace {

using xb::Value;

TEST(ScriptNames, NormalisedNamePathStoreKeyAndStem) {
  struct Case {
    const char* given;
    const char* normalised;
    const char* path;
    const char* key;
    const char* stem;
  };
  const Case cases[] = {
      {"vkImRtJr", "VKIMRTJR.", "FORMS\\VKIMRTJR.", "VKIMRTJR", "VKI"},
      {"vkImRtJr   ", "VKIMRTJR.", "FORMS\\VKIMRTJR.", "VKIMRTJR", "VKI"},
      {"ExtVenta.rpu", "EXTVENTA.RPU", "FORMS\\EXTVENTA.RPU", "EXTVENTA.RPU", "EXTR"},
      {"VKHEADER.VK", "VKHEADER.VK", "VKHEADER.VK", "VKHEADER.VK", "VKHV"},
      {"a.vkx", "A.VKX", "A.VKX", "A.VKX", "A.VV"},
      {"", ".", "", "", "."},
  };
  for (const Case& c : cases) {
    ScriptName n = nameScript(c.given);
    EXPECT_EQ(n.normalised, c.normalised) << c.given;
    EXPECT_EQ(n.filePath, c.path) << c.given;
    EXPECT_EQ(n.storeKey, c.key) << c.given;
    EXPECT_EQ(n.stem, c.stem) << c.given;
  }
  // Each name keeps its lines apart, however its first characters run.
  EXPECT_NE(nameScript("EXTA").cacheVariable, nameScript("EXTB").cacheVariable);
  EXPECT_TRUE(stemQualifies(nameScript("extventa").stem, {"ext"}));
  EXPECT_FALSE(stemQualifies(nameScript("EXTVENTA.RPU").stem, {"EXT"}));
  EXPECT_FALSE(stemQualifies(nameScript("vkImRtJr").stem, {"EXT"}));
}

TEST(ScriptLines, KeptLinesDropBlanksAndNotes) {
  const std::string text =
      "A := 1\r\n"
      "\r\n"
      "   \t \r\n"
      "   // a note\r\n"
      "B\rC\r\n"  // a lone CR belongs to its line
      "\tD // tail\r\n"
      "E";  // the last line needs no line end
  EXPECT_EQ(keptLines(text), (std::vector<std::string>{"A := 1", "B\rC", "\tD // tail", "E"}));
  EXPECT_TRUE(keptLines("").empty());
  EXPECT_TRUE(keptLines("\r\n\r\n").empty());
}

class RunnerTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    rt->declarePublic("cRastro", Value::text(""));
  }
  std::string trail() { return textOf("cRastro"); }
  // A script whose lines append marks to cRastro.
  static std::string marks(const std::string& marks) {
    std::string s;
    for (char m : marks) s += std::string("cRastro := cRastro + \"") + m + "\"\r\n";
    return s;
  }
  // Turns the alternate output to a file and returns what the run wrote.
  std::string captured(const std::string& script) {
    write("FORMS/SALIDA", script);
    std::filesystem::create_directories(folder / "TEMP");
    xb::lib::setAlternateFile(*rt, "TEMP\\SALIDA.TXT");
    rt->settings().alternate = true;
    run("salida");
    rt->settings().alternate = false;
    xb::lib::setAlternateFile(*rt, "");
    return read("TEMP/SALIDA.TXT");
  }
};

TEST_F(RunnerTest, FileInFormsWinsOverTheStore) {
  writeStore({{"VKIMRTJR", marks("S")}, {"OTRO", marks("O")}});
  write("FORMS/VKIMRTJR", marks("F"));
  run("vkImRtJr");
  EXPECT_EQ(trail(), "F");

  std::filesystem::remove(folder / "FORMS/VKIMRTJR");
  run("vkImRtJr");
  EXPECT_EQ(trail(), "FS");
  EXPECT_TRUE(std::filesystem::exists(folder / "VKFUENTE.CDX"));  // made on the first store lookup
  run("otro");
  EXPECT_EQ(trail(), "FSO");
  EXPECT_TRUE(errors.empty());
}

TEST_F(RunnerTest, HeaderScriptsComeFromTheProgramFolderOnly) {
  writeStore({});
  write("FORMS/VKHEADER.VK", marks("F"));
  run("VKHEADER.VK");
  EXPECT_EQ(trail(), "");  // not in the program folder, and no store: nothing ran
  write("VKHEADER.VK", marks("P"));
  run("vkheader.vk");
  EXPECT_EQ(trail(), "P");
}

TEST_F(RunnerTest, ANameFoundNowhereDoesNothingAndKeepsTheArea) {
  writeStore({{"OTRO", marks("O")}});
  write("DATOS.DBF", "");
  std::filesystem::remove(folder / "DATOS.DBF");
  ASSERT_TRUE(dbf::Table::create((folder / "DATOS.DBF").string(), {{"A", 'C', 1, 0}}));
  eval("DbUseArea(.T.,, 'DATOS')");
  const Value before = eval("Select()");
  run("NADA");
  run("");
  EXPECT_EQ(eval("Select()").asNumber(), before.asNumber());
  EXPECT_EQ(textOf("Alias()"), "DATOS");
  EXPECT_EQ(trail(), "");
  EXPECT_TRUE(modal.seen().empty());
  EXPECT_TRUE(errors.empty());
}

TEST_F(RunnerTest, ReplacementTextStandsForTheStoreOnly) {
  writeStore({{"VKIMRTJR", marks("S")}});
  runScript(*rt, "vkImRtJr", marks("T"));
  EXPECT_EQ(trail(), "T");
  write("FORMS/VKIMRTJR", marks("F"));
  runScript(*rt, "vkImRtJr", marks("T"));
  EXPECT_EQ(trail(), "TF");
}

// What each kind of line writes while the alternate output is on.
TEST_F(RunnerTest, LineKindsAndWhatTheyWrite) {
  rt->declarePublic("x", Value::integer(0));
  const std::string out = captured(
      "x := 5\r\n"         // assignment: nothing
      "[TOTAL]\r\n"        // bracket line: its own text
      "[y := 1]\r\n"       // bracket with := : not evaluated, nothing
      " [TOTAL]\r\n"       // a leading blank: evaluated as a text literal
      "x + 1\r\n"          // a number
      "\"A\" + \"B\"\r\n"  // a text
      ".T.\r\n"            // logical: nothing
      "NIL\r\n"            // nothing
      "   // nota\r\n"
      "\"FIN\"");  // last line without CR LF
  EXPECT_EQ(out, "\r\n[TOTAL]\r\nTOTAL\r\n         6\r\nAB\r\nFIN");
  EXPECT_EQ(eval("x").asNumber(), 5);
  EXPECT_EQ(eval("Type('y')").asText(), "U");
}

TEST_F(RunnerTest, NothingIsWrittenWhileEveryOutputIsOff) {
  write("FORMS/CALLADO", "\"A\"\r\n{1, 2}\r\ncRastro := 'X'");
  run("callado");
  EXPECT_EQ(trail(), "X");
  EXPECT_TRUE(modal.seen().empty());  // the array's list shows only while an output is on
}

TEST_F(RunnerTest, AnArrayIsListedWhileAnOutputIsOn) {
  modal.on(kit::ModalKind::MsgInfo, "uno").press(1);
  rt->settings().console = true;
  write("FORMS/LISTA", "{\"uno\", 2}");
  run("lista");
  ASSERT_EQ(modal.seen().size(), 1u);
  EXPECT_EQ(modal.seen()[0].text, QString("\r\nuno\r\n         2"));
}

TEST_F(RunnerTest, ABlockRunsOncePerRecordOfTheCurrentArea) {
  // A block that assigns holds ":=", which makes its line an assignment:
  // collecting through a function keeps it a block line.
  rt->declarePublic("aVistos", xb::arrayOf({}));
  write("FORMS/BLOQUE", "{|| AAdd(aVistos, NOMBRE)}");
  run("bloque");  // no table in use: nothing
  EXPECT_EQ(eval("Len(aVistos)").asNumber(), 0);

  ASSERT_TRUE(dbf::Table::create((folder / "NOMBRES.DBF").string(), {{"NOMBRE", 'C', 1, 0}}));
  eval("DbUseArea(.T.,, 'NOMBRES')");
  for (const char* n : {"A", "B", "C"}) {
    eval("DbAppend()");
    eval(std::string("FieldPut(1, '") + n + "')");
  }
  eval("DbGoTop()");
  run("bloque");
  EXPECT_EQ(textOf("aVistos[1] + aVistos[2] + aVistos[3]"), "ABC");
  EXPECT_EQ(eval("Len(aVistos)").asNumber(), 3);
}

TEST_F(RunnerTest, ExitEndsTheRunAfterItsLineAndTheCounterStays) {
  write("FORMS/SALIR", marks("A") + "\r\n// nota\r\n_EXIT := .T.\r\n" + marks("B"));
  run("salir");
  EXPECT_EQ(trail(), "A");
  EXPECT_EQ(eval("oApEjec:nLinEjec").asNumber(), 2);
  // The run's variables are gone with it.
  EXPECT_EQ(textOf("Type('_EXIT')"), "U");
  EXPECT_EQ(textOf("Type('G_REP')"), "U");
}

TEST_F(RunnerTest, AnErrorEndsOnlyItsLine) {
  write("FORMS/FALLA", marks("A") + "NoExiste()\r\n" + marks("B"));
  run("falla");
  EXPECT_EQ(trail(), "AB");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "12 NOEXISTE");
}

// With the program's handler an error ends the script that raised it and
// every script that called it, after a notice; the program goes on and the
// next run starts afresh.
TEST_F(RunnerTest, WithTheProgramsHandlerAnErrorEndsTheScriptNotTheProgram) {
  ui::installErrorHandler(*rt);
  std::vector<int> endCodes;
  ui::ProgramEndHook previous = ui::setProgramEndHook([&](int code) { endCodes.push_back(code); });
  write("FORMS/INTERNO", marks("A") + "NoExiste()\r\n" + marks("B"));
  write("FORMS/EXTERNO", marks("X") + "Ejecutar('interno') + 1\r\n" + marks("Y"));
  modal.on(kit::ModalKind::MsgStop, "NOEXISTE").withTitle("Atenci").press(1);
  run("externo");
  EXPECT_EQ(trail(), "XA");
  const auto seen = modal.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].text.indexOf("INTERNO - Lin.: 2"), -1) << seen[0].text.toStdString();
  EXPECT_TRUE(endCodes.empty());
  EXPECT_TRUE(read("trace.log").find("NOEXISTE") != std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(folder / "Error"));

  // A new run is not held back by the last one's failure.
  write("FORMS/BIEN", marks("C"));
  run("bien");
  EXPECT_EQ(trail(), "XAC");
  modal.on(kit::ModalKind::MsgStop, "NOEXISTE").press(1);
  run("externo");
  EXPECT_EQ(trail(), "XACXA");
  EXPECT_EQ(modal.seen().size(), 2u);
  EXPECT_TRUE(endCodes.empty());
  modal.verify();
  ui::setProgramEndHook(previous);
}

TEST_F(RunnerTest, ANestedRunHasItsOwnVariables) {
  write("FORMS/INTERNO", "cRastro := cRastro + G_REP\r\n_EXIT := .T.\r\ncRastro := 'NO'");
  write("FORMS/EXTERNO", "Ejecutar('interno')\r\ncRastro := cRastro + '|' + Str(oApEjec:nLinEjec, 1)");
  run("externo");
  EXPECT_EQ(trail(), "cRastro := cRastro + G_REP|2");
}

TEST_F(RunnerTest, KeptLinesAreReadOncePerScriptName) {
  write("FORMS/EXTA", marks("A"));
  write("FORMS/EXTB", marks("B"));
  write("FORMS/OTRA", marks("O"));
  run("exta");
  run("extb");  // a name of its own, so its own lines
  EXPECT_EQ(trail(), "AB");

  write("FORMS/EXTA", marks("Z"));
  write("FORMS/OTRA", marks("P"));
  run("exta");  // kept: the file is not read again
  run("otra");  // not a kept name: read each time
  EXPECT_EQ(trail(), "ABAP");
  write("FORMS/OTRA", marks("Q"));
  run("otra");
  EXPECT_EQ(trail(), "ABAPQ");
  EXPECT_TRUE(eval("Type('_FORM')").asText() == "A");
}

// What a script may change, one line each: nothing outside the program
// folder, never the workstation file, no outside program; and the blocks,
// filters and keys it leaves behind stay as confined when they run after
// the script has ended.
TEST_F(RunnerTest, ScriptLinesChangeFilesOnlyInsideTheProgramFolder) {
  namespace fs = std::filesystem;
  const fs::path outside = folder.parent_path() / ("scripts_test_fuera_" + std::to_string(::getpid()));
  fs::remove_all(outside);
  fs::create_directories(outside);
  // Outside, as a script names it: beside the program folder.
  const std::string out = "..\\" + outside.filename().string();
  std::ofstream(outside / "queda.txt") << "x";
  write("vkDrn.INI", "[main]\r\nDrn=0ESTACION001\r\n");
  fs::create_directories(folder / "TEMP");
  ASSERT_TRUE(dbf::Table::create((folder / "TABLA.DBF").string(), {{"NOMBRE", 'C', 10, 0}}));
  {
    std::unique_ptr<dbf::Table> t;
    dbf::OpenOptions o;
    o.exclusive = true;
    ASSERT_TRUE(dbf::Table::open((folder / "TABLA.DBF").string(), o, &t));
    ASSERT_TRUE(t->appendBlank());
    ASSERT_TRUE(t->commit(true));
  }
  struct Case {
    std::string line;      // its value goes into the public xR
    const char* expected;  // rendered value
    fs::path mustExist;    // when not empty
    fs::path mustNotExist;
  };
  const std::vector<Case> cases = {
      {"FClose(FCreate('TEMP\\dentro.txt'))", "L\t.T.", folder / "TEMP/dentro.txt", {}},
      {"FCreate('..\\fuera.txt')", "N\t        -1", {}, folder.parent_path() / "fuera.txt"},
      {"FCreate('\\raiz.txt')", "N\t        -1", {}, folder.parent_path() / "raiz.txt"},
      {"FCreate('" + out + "\\absoluto.txt')", "N\t        -1", {}, outside / "absoluto.txt"},
      {"FErase('" + out + "\\queda.txt')", "N\t        -1", outside / "queda.txt", {}},
      {"FRename('TEMP\\dentro.txt', '" + out + "\\movido.txt')", "N\t        -1", folder / "TEMP/dentro.txt",
       outside / "movido.txt"},
      {"LMkDir('TEMP\\SUB')", "L\t.T.", folder / "TEMP/SUB", {}},
      {"LMkDir('..\\carpeta')", "L\t.F.", {}, folder.parent_path() / "carpeta"},
      {"LMkDir('" + out + "\\carpeta')", "L\t.F.", {}, outside / "carpeta"},
      {"LMkDir('" + outside.string() + "/host')", "L\t.F.", {}, outside / "host"},
      {"WritePProString('programas', 'calculadora', '/bin/false', '.\\vkDrn.INI')", "L\t.F.", {}, {}},
      {"MemoWrit('VKDRN.INI', '[programas]')", "L\t.F.", {}, {}},
      {"ShellExecute(0, 'open', 'https://example.com')", "N\t         2", {}, {}},
  };
  std::string script;
  for (const Case& c : cases) script += "xR := " + c.line + "\r\nAAdd(aR, xR)\r\n";
  // Left behind: a block in a public, a filter as a text and as a block, an
  // error block.
  script += "bDejado := {|| FCreate('" + out +
            "\\bloque.txt') }\r\n"
            "DbUseArea(.T., , 'TABLA', 'TABLA')\r\n"
            "DbSetFilter(, \"FCreate('" +
            out +
            "\\filtro.txt') < 0 .OR. .T.\")\r\n"
            "DbUseArea(.T., , 'TABLA', 'TABLA2')\r\n"
            "DbSetFilter({|| LMkDir('" +
            out +
            "\\filtrob') .OR. .T. })\r\n"
            "ErrorBlock({|e| FCreate('" +
            out + "\\error.txt'), Break(e) })\r\n";
  write("FORMS/ARCHIVOS", script);
  rt->declarePublic("xR", Value());
  rt->declarePublic("aR", xb::arrayOf({}));
  rt->declarePublic("bDejado", Value());
  const Value testHandler = rt->errorBlock();
  run("archivos");

  const Value* results = rt->findVariable("aR");
  ASSERT_TRUE(results && results->isArray());
  ASSERT_EQ(results->items().size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(xb::renderValue(results->items()[i]), c.expected) << c.line;
    if (!c.mustExist.empty()) {
      EXPECT_TRUE(fs::exists(c.mustExist)) << c.line;
    }
    if (!c.mustNotExist.empty()) {
      EXPECT_FALSE(fs::exists(c.mustNotExist)) << c.line;
    }
  }
  EXPECT_EQ(read("vkDrn.INI"), "[main]\r\nDrn=0ESTACION001\r\n");
  EXPECT_EQ(services.calls().back(), "refused open https://example.com");

  // What it left behind runs later, outside the run, still confined.
  EXPECT_EQ(xb::renderValue(eval("Eval(bDejado)")), "N\t        -1");
  eval("TABLA->(DbGoTop())");
  eval("TABLA2->(DbGoTop())");
  EXPECT_EQ(eval("TABLA->(RecNo())").asNumber(), 1);
  EXPECT_FALSE(xb::protectedCall([&] { eval("NoExiste()"); }));
  rt->setErrorBlock(testHandler);
  for (const char* left : {"bloque.txt", "filtro.txt", "filtrob", "error.txt"})
    EXPECT_FALSE(fs::exists(outside / left)) << left;

  // The program itself is not held back once the run has ended.
  host::File f;
  EXPECT_TRUE(
      f.open(outside / "libre.txt", host::Access::ReadWrite, host::Share::Shared, host::Disposition::CreateAlways));
  f.close();
  EXPECT_TRUE(fs::exists(outside / "libre.txt"));
  eval("DbCloseAll()");
  fs::remove_all(outside);
}

// Another workstation holds the store table while the index is missing: the
// runner waits with a pause between tries (never a busy loop) and then
// makes the index.
TEST_F(RunnerTest, StoreIndexWaitsForTheTableWithAPause) {
  writeStore({{"VKIMRTJR", marks("S")}});
  std::unique_ptr<dbf::Table> other;
  dbf::OpenOptions o;
  ASSERT_TRUE(dbf::Table::open((folder / "vkFuente.dbf").string(), o, &other));  // shared
  // The other workstation lets go during the third pause.
  struct Pauses : host::FakeServices {
    std::function<void()> third;
    int count = 0;
    void sleep(std::chrono::milliseconds d) override {
      FakeServices::sleep(d);
      if (d == std::chrono::milliseconds(200) && ++count == 3) third();
    }
  } pauses;
  pauses.third = [&] { other.reset(); };
  {
    host::ScopedServices scope(pauses);
    run("vkImRtJr");
  }
  EXPECT_EQ(trail(), "S");
  EXPECT_EQ(pauses.count, 3);
  EXPECT_TRUE(modal.seen().empty());
}

TEST_F(RunnerTest, StoreHeldExclusivelyAsksTheUserToWait) {
  writeStore({{"VKIMRTJR", marks("S")}});
  run("otro");  // makes the index
  ASSERT_TRUE(std::filesystem::exists(folder / "VKFUENTE.CDX"));
  std::unique_ptr<dbf::Table> other;
  dbf::OpenOptions o;
  o.exclusive = true;
  ASSERT_TRUE(dbf::Table::open((folder / "vkFuente.dbf").string(), o, &other));
  modal.on(kit::ModalKind::Alert, "Sistema en uso en otra terminal").drive([&](QWidget* w) {
    other.reset();  // the other workstation is done
    kit::test::pressButton(w, "Aceptar");
  });
  run("vkImRtJr");
  EXPECT_EQ(trail(), "S");
}

TEST_F(RunnerTest, AMissingStoreIsARunTimeError) {
  // The open error cannot be skipped, so it ends the run at its caller.
  EXPECT_FALSE(xb::protectedCall([&] { run("nada"); }));
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0], "21 DBUSEAREA");
  EXPECT_EQ(trail(), "");
}

}  // namespace
}  // namespace scripts::test
