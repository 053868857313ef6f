#include "scripts/channel.h"

#include <gtest/gtest.h>

#include "gui/window.h"
#include "host/dir.h"
#include "host/file.h"
#include "script_test.h"

namespace scripts::test {
namespace {

using xb::Value;

TEST(ChannelText, AmpliaSpacesOutTheTrimmedText) {
  EXPECT_EQ(amplia("  AB "), "A B ");
  EXPECT_EQ(amplia("NIT"), "N I T ");
  EXPECT_EQ(amplia("   "), "");
}

TEST(ChannelText, ParteLineaSplitsAtTheLastBlankThatFits) {
  struct Case {
    const char* text;
    double max;
    const char* first;
    const char* rest;
  };
  const Case cases[] = {
      {"UNO DOS TRES", 7, "UNO DOS", "TRES"},
      {"UNO DOS TRES", 8, "UNO DOS", "TRES"},
      {"UNO DOS TRES", 12, "UNO DOS TRES", ""},
      {"ABCDEFGH", 3, "", "ABCDEFGH"},  // no blank to cut at
      {"AB  CD", 3, "AB ", "CD"},       // blanks at the end of the first part stay
      {" ABCDEF", 3, "", "ABCDEF"},     // cut before the leading blank
      {"UNO DOS", 0, "", "UNO DOS"},    // nMax defaults to 0
      {"UNO DOS TRES", 7.9, "UNO DOS", "TRES"},
  };
  for (const Case& c : cases) {
    auto [first, rest] = parteLinea(c.text, c.max);
    EXPECT_EQ(first, c.first) << c.text << " " << c.max;
    EXPECT_EQ(rest, c.rest) << c.text << " " << c.max;
  }
}

class ChannelTest : public ScriptTest {
 protected:
  // The decision variables a print script makes before it confirms.
  void declareDecision() {
    rt->declarePrivate("Conforme", Value::text(" "));
    rt->declarePrivate("Salir", Value::logical(false));
    rt->declarePrivate("ReciboPV", Value::text(""));
  }
  // The workstation's list of its print files, relative to the folder.
  std::string listFile() {
    std::string p = ownListPath(*rt);
    return "TEMP/" + p.substr(p.find('\\') + 1);
  }
};

TEST_F(ChannelTest, ConfirmWithoutAskingOpensTheFileChannelAnew) {
  xb::Frame frame(*rt, "SCRIPT");
  declareDecision();
  write("TEMP/AI000001.txt", "viejo contenido");
  rt->assign("SAL_DSK", Value::text("TEMP\\AI000001.txt"));
  eval("VKCONFIR(.F.)");
  EXPECT_EQ(textOf("Conforme"), "S");
  EXPECT_FALSE(eval("Salir").asLogical());
  EXPECT_EQ(textOf("ReciboPV"), "RPV40");
  EXPECT_TRUE(eval("IMPRE").asLogical());
  EXPECT_FALSE(rt->settings().console);
  EXPECT_TRUE(rt->settings().alternate);
  EXPECT_FALSE(rt->settings().century);  // two-digit years from here on
  eval("QOut('LINEA')");
  eval("Set(_SET_ALTFILE, '')");
  EXPECT_EQ(read("TEMP/AI000001.txt"), "\r\nLINEA");
  EXPECT_TRUE(modal.seen().empty());
  EXPECT_TRUE(errors.empty());
}

// A print file another print holds (its preview keeps it open) is never
// written again: the channel gives this print a name of its own.
TEST_F(ChannelTest, EachPrintGetsAFileNoOtherPrintHolds) {
  xb::Frame frame(*rt, "SCRIPT");
  declareDecision();
  write("TEMP/AI420000.txt", "\r\nPRIMER FORMULARIO");
  host::File held;  // as the first print's preview holds it
  ASSERT_TRUE(held.open(folder / "TEMP/AI420000.txt", host::Access::Read, host::Share::Shared));
  rt->assign("SAL_DSK", Value::text("TEMP\\AI420000.txt"));
  eval("VKCONFIR(.F.)");
  const std::string name = textOf("SAL_DSK");
  EXPECT_NE(name, "TEMP\\AI420000.txt");
  EXPECT_TRUE(name.starts_with("TEMP\\")) << name;
  EXPECT_TRUE(host::wildcardMatch("AI??????.txt", name.substr(5))) << name;
  eval("QOut('SEGUNDO FORMULARIO')");
  eval("Set(_SET_ALTFILE, '')");
  EXPECT_EQ(read("TEMP/AI420000.txt"), "\r\nPRIMER FORMULARIO");
  EXPECT_EQ(read("TEMP/" + name.substr(5)), "\r\nSEGUNDO FORMULARIO");

  // Once the first preview has closed, the name is free again.
  held.close();
  rt->assign("SAL_DSK", Value::text("TEMP\\AI420000.txt"));
  eval("VKCONFIR(.F.)");
  EXPECT_EQ(textOf("SAL_DSK"), "TEMP\\AI420000.txt");
  eval("Set(_SET_ALTFILE, '')");
  EXPECT_EQ(read("TEMP/AI420000.txt"), "");
  EXPECT_TRUE(errors.empty());
}

TEST_F(ChannelTest, ConfirmAsksAndCancelStopsBeforeTheChannel) {
  xb::Frame frame(*rt, "SCRIPT");
  declareDecision();
  rt->assign("SAL_DSK", Value::text("TEMP\\AI000002.txt"));
  write("DING.WAV", "RIFF");
  modal.on(kit::ModalKind::Alert, "Seleccione su opci").withTitle("Atenci").press(2);
  eval("VKCONFIR()");
  EXPECT_EQ(textOf("Conforme"), "N");
  EXPECT_TRUE(eval("Salir").asLogical());
  EXPECT_FALSE(std::filesystem::exists(folder / "TEMP/AI000002.txt"));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "TEMP"));
  EXPECT_FALSE(rt->settings().alternate);
  EXPECT_EQ(services.calls().front(), "wave DING.WAV");  // the warning sound first

  modal.on(kit::ModalKind::Alert, "Seleccione su opci").press(1);
  eval("VKCONFIR()");
  EXPECT_EQ(textOf("Conforme"), "S");
  EXPECT_TRUE(std::filesystem::exists(folder / "TEMP/AI000002.txt"));
}

TEST_F(ChannelTest, DecisionBoxDefaultsToYesWithoutAsking) {
  xb::Frame frame(*rt, "SCRIPT");
  declareDecision();
  eval("VKDECIS()");
  EXPECT_EQ(textOf("Conforme"), "S");
  modal.on(kit::ModalKind::Alert, "Imprimir ahora").cancel();  // closing the box
  eval("VKDECIS('Imprimir ahora', .F.)");
  EXPECT_EQ(textOf("Conforme"), "N");
}

TEST_F(ChannelTest, AScriptWithoutItsDecisionVariablesGetsAnError) {
  rt->assign("SAL_DSK", Value::text("TEMP\\AI000003.txt"));
  EXPECT_FALSE(xb::protectedCall([&] { eval("VKCONFIR(.F.)"); }));
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0], "14 CONFORME");
}

TEST_F(ChannelTest, ThePrintFileMustLieInTheTemporaryFolder) {
  xb::Frame frame(*rt, "SCRIPT");
  declareDecision();
  for (const char* name : {"AI000004.txt", "DATA\\AI000004.txt", "TEMP\\..\\AI000004.txt", ""}) {
    errors.clear();
    rt->assign("Salir", Value::logical(false));
    rt->assign("SAL_DSK", Value::text(name));
    eval("VKCONFIR(.F.)");
    EXPECT_EQ(errors, std::vector<std::string>{"20 VKCONFIR"}) << name;
    EXPECT_TRUE(eval("Salir").asLogical()) << name;
    EXPECT_FALSE(rt->settings().alternate) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "AI000004.txt"));
  EXPECT_FALSE(std::filesystem::exists(folder / "DATA/AI000004.txt"));
}

// Start-up erases this workstation's print files only, and never one that
// is open; other files of the folder stay.
TEST_F(ChannelTest, StartUpErasesOnlyOwnClosedPrintFiles) {
  xb::Frame frame(*rt, "SCRIPT");
  declareDecision();
  for (const char* n : {"AI000011.txt", "AI000012.txt", "AI000013.txt"}) {
    rt->assign("SAL_DSK", Value::text(std::string("TEMP\\") + n));
    eval("VKCONFIR(.F.)");
  }
  eval("Set(_SET_ALTFILE, '')");
  write("TEMP/AI999999.txt", "de otra estación");
  write("TEMP/OTRO.TXT", "no es de impresión");
  EXPECT_EQ(read(listFile()), "AI000011.txt\r\nAI000012.txt\r\nAI000013.txt\r\n");

  host::File held;  // a preview still shows this one
  ASSERT_TRUE(held.open(folder / "TEMP/AI000012.txt", host::Access::Read, host::Share::Shared));
  std::filesystem::remove(folder / "TEMP/AI000013.txt");  // already gone
  eval("DELIMPRESOS()");
  EXPECT_FALSE(std::filesystem::exists(folder / "TEMP/AI000011.txt"));
  EXPECT_TRUE(std::filesystem::exists(folder / "TEMP/AI000012.txt"));
  EXPECT_TRUE(std::filesystem::exists(folder / "TEMP/AI999999.txt"));
  EXPECT_TRUE(std::filesystem::exists(folder / "TEMP/OTRO.TXT"));
  EXPECT_EQ(read(listFile()), "AI000012.txt\r\n");  // kept for the next start

  held.close();
  EXPECT_EQ(deleteOwnPrintFiles(*rt), std::vector<std::string>{"AI000012.txt"});
  EXPECT_FALSE(std::filesystem::exists(folder / listFile()));
}

TEST_F(ChannelTest, AForgedListEntryErasesNothingOutsideTheMask) {
  write("TEMP/DATOS.DBF", "x");
  write("DATA/AI000020.txt", "x");
  write(listFile(), "DATOS.DBF\r\n..\\DATA\\AI000020.txt\r\nAI000020.txt\r\n");
  EXPECT_TRUE(deleteOwnPrintFiles(*rt).empty());
  EXPECT_TRUE(std::filesystem::exists(folder / "TEMP/DATOS.DBF"));
  EXPECT_TRUE(std::filesystem::exists(folder / "DATA/AI000020.txt"));
}

TEST_F(ChannelTest, HeaderAndTitleScriptsSeeTheirParameters) {
  rt->declarePublic("cRastro", Value::text(""));
  write("VKHEADER.VK", "cRastro := cRastro + Str(Tabula, 2) + Espacio\r\n");
  write("VKCABEZA.VK", "cRastro := cRastro + '|TITULO'\r\n");
  eval("VKPONFEC(5, '-')");
  eval("VKTITULO()");
  EXPECT_EQ(textOf("cRastro"), " 5-|TITULO");
  EXPECT_EQ(textOf("Type('Tabula')"), "U");
}

TEST_F(ChannelTest, DirectPrintingGoesRawToThePortAtTheEndOfTheRun) {
  host::ServicesConfig c;
  c.printerCommand = {"lp", "-o", "raw"};
  services.setConfig(c);
  rt->assign("IMPRE", Value::logical(true));
  rt->assign("DISCO", Value::logical(false));
  write("FORMS/DIRECTO",
        "Conforme := ' '\r\nSalir := .F.\r\nReciboPV := ''\r\nVKCONFIR(.F.)\r\n\"HOLA\"\r\n"
        "Set(_SET_PRINTER, .F.)\r\n");
  run("directo");
  EXPECT_EQ(services.rawPrinted, "\r\nHOLA");
  EXPECT_TRUE(modal.seen().empty());
}

TEST_F(ChannelTest, APortNotReadyAsksUntilCancelled) {
  // The main window's message bar tells why it asks.
  kit::TMdiFrame main("Sistema");
  main.SetMsgBar("Seleccione su opción");
  rt->declarePublic("oWin", kit::objectOf(&main));
  rt->functions().add("VKMENSAJ", [](xb::Runtime&, xb::Args&) {
    ADD_FAILURE() << "the channel calls the message bar by name";
    return Value();
  });
  rt->assign("IMPRE", Value::logical(true));
  rt->assign("DISCO", Value::logical(false));
  xb::Frame frame(*rt, "SCRIPT");
  declareDecision();
  modal.on(kit::ModalKind::Alert, "Seleccione").press(1);  // Continuar: tests again
  modal.on(kit::ModalKind::Alert, "Seleccione").press(2);  // Cancelar
  eval("VKCONFIR(.F.)");
  EXPECT_EQ(main.oMsgBar()->cMsg(), "Impresora no esta en linea");
  EXPECT_EQ(modal.seen().size(), 2u);
  EXPECT_FALSE(eval("IMPRE").asLogical());
  EXPECT_TRUE(eval("Salir").asLogical());
  EXPECT_FALSE(rt->settings().printer);
}

}  // namespace
}  // namespace scripts::test
