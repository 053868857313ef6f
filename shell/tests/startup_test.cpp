#include "shell/startup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "gui_test.h"
#include "host/file.h"
#include "host/paths.h"
#include "shell/hooks.h"
#include "startup_fakes.h"
#include "xb/error.h"
#include "xb/lines.h"

namespace shell {
namespace {

using test::ScratchFolder;
using xb::Value;

const char* const kMainTables[] = {"DATA\\DatRtaJr.dbf", "DATA\\DatImpVt.dbf", "DATA\\DatRetFt.dbf",
                                   "DATA\\DatImpIC.dbf", "DATA\\DatRetIC.dbf", "DATA\\DatRtaNt.dbf",
                                   "DATA\\DatDecla.dbf"};

class StartupTest : public kit::test::GuiTest {
 protected:
  std::vector<std::string> calls;  // the later routines, in the order they ran
  std::function<void(xb::Runtime&)> onIniarc, onInicia;
  std::vector<bool> previewModes;

  void SetUp() override {
    GuiTest::SetUp();
    services.defaultPrinterName = "HP";
  }

  // A runtime as the program makes it, with the later routines as fakes
  // that note their calls. Each start of the program gets a new one.
  std::unique_ptr<test::ProgramRuntime> program() {
    auto p = std::make_unique<test::ProgramRuntime>();
    xb::Runtime& rt = p->rt;
    registerShellStartup(rt);
    StartupHooks& hooks = startupHooks(rt);
    hooks.tableNames = [this](xb::Runtime& r) {
      calls.push_back("PUBLIBASES");
      const std::vector<std::string> vars = mainTableVariables(r);
      for (std::size_t i = 0; i < vars.size(); ++i) r.declarePublic(vars[i], Value::text(kMainTables[i]));
    };
    hooks.repairTables = [this](xb::Runtime& r) {
      calls.push_back("INIARC");
      if (onIniarc) onIniarc(r);
    };
    hooks.mainWindow = [this](xb::Runtime& r) {
      calls.push_back("INICIA");
      if (onInicia) onInicia(r);
    };
    hooks.multiPreview = [this](bool mdi) { previewModes.push_back(mdi); };
    hooks.erasePrintFiles = [](xb::Runtime&) {};
    return p;
  }

  static void makeCodChar(xb::Runtime& rt, const std::vector<std::tuple<const char*, const char*, bool>>& rows) {
    rt.evalText("DbCreate('CODCHAR.DBF', {{'CODCHAR', 'C', 30, 0}, {'TYPE', 'C', 3, 0}})");
    rt.evalText("DbUseArea(.T., NIL, 'CODCHAR', 'CC', .F.)");
    for (const auto& [code, type, deleted] : rows) {
      rt.evalText("DbAppend()");
      rt.evalText(std::string("FieldPut(1, '") + code + "')");
      rt.evalText(std::string("FieldPut(2, '") + type + "')");
      if (deleted) rt.evalText("DbDelete()");
    }
    rt.evalText("DbCloseArea()");
  }

  static bool exists(const char* windowsPath) {
    auto p = host::resolve(windowsPath);
    return p && std::filesystem::exists(*p);
  }

  bool serviceCalled(const char* what) {
    const auto& c = services.calls();
    return std::find(c.begin(), c.end(), what) != c.end();
  }
};

TEST_F(StartupTest, RunsTheLaterRoutinesInOrderForEachSituation) {
  enum Tables { kNone, kAll, kAllButOne };
  const struct {
    const char* what;
    bool codChar;
    Tables tables;
    bool marker;
    bool secondInstance;
    std::vector<std::string> calls;
    bool dataFolder, formsFolder;
  } cases[] = {
      {"fresh folder without DATA", true, kNone, false, false, {"PUBLIBASES", "INIARC", "INICIA"}, true, true},
      {"installed", true, kAll, false, false, {"PUBLIBASES", "INICIA"}, true, true},
      {"a table missing and the marker", true, kAllButOne, true, false, {"PUBLIBASES", "INIARC", "INICIA"}, true, true},
      {"marker alone", true, kAll, true, false, {"PUBLIBASES", "INIARC", "INICIA"}, true, true},
      {"missing CodChar.dbf", false, kNone, true, false, {}, false, false},
      {"second instance", true, kNone, true, true, {"PUBLIBASES"}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    calls.clear();
    services.clearCalls();
    services.claimResult = c.secondInstance ? host::InstanceClaim::AlreadyRunning : host::InstanceClaim::First;
    auto p = program();
    if (c.codChar) makeCodChar(p->rt, {});
    if (c.tables != kNone)
      for (std::size_t i = c.tables == kAllButOne ? 1 : 0; i < std::size(kMainTables); ++i)
        folder.write(std::string("DATA/") + (kMainTables[i] + 5), "");
    if (c.marker) folder.write("CntReisnt.dll", "");
    if (!c.codChar)
      modal.on(kit::ModalKind::MsgStop, "Falta archivo [CodChar.dbf] necesario para conversión de Informes")
          .withTitle("Atención.....")
          .press(1);

    EXPECT_EQ(runProgram(p->rt, ""), 0);
    modal.verify();

    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(exists("DATA"), c.dataFolder);
    EXPECT_EQ(exists("FORMS"), c.formsFolder);
    EXPECT_EQ(exists("CntReisnt.dll"), c.marker && (c.secondInstance || !c.codChar)) << "a repair erases it";
    EXPECT_EQ(serviceCalled("forward"), c.secondInstance);
    EXPECT_EQ(serviceCalled("release"), c.codChar && !c.secondInstance) << "FINAL gives up the claim";
  }
}

TEST_F(StartupTest, RepairsAgainOnlyWhenTheMarkerCouldNotBeErased) {
  ScratchFolder folder;
  auto p = program();
  makeCodChar(p->rt, {});
  folder.write("CntReisnt.dll", "");
  // The first repair holds the marker open, so its erasure fails.
  auto held = std::make_shared<host::File>();
  onIniarc = [&](xb::Runtime&) {
    if (held->isOpen())
      held->close();
    else
      ASSERT_TRUE(held->open(folder.program() / "CntReisnt.dll", host::Access::Read, host::Share::Shared));
  };
  runProgram(p->rt, "");
  EXPECT_EQ(calls, (std::vector<std::string>{"PUBLIBASES", "INIARC", "INIARC", "INICIA"}));
  EXPECT_FALSE(exists("CntReisnt.dll"));
}

TEST_F(StartupTest, WhatTheMainWindowFindsInPlace) {
  ScratchFolder folder;
  folder.write("vkDrn.INI", "[main]\r\nDrn=0LOCAL00A001\r\n");
  services.setScreenSize({1280, 800});
  auto p = program();
  makeCodChar(p->rt, {{"CHR(27)+CHR(80)", "FNT", false}, {"CHR(12)", "CNT", true}, {"CHR(13)+CHR(10)", "CNT", false}});
  std::vector<std::pair<std::string, std::string>> seen;
  onInicia = [&](xb::Runtime& rt) {
    for (const char* e :
         {"Len(aCodigos)", "Trim(aCodigos[1][1]) + aCodigos[1][2]", "Trim(aCodigos[2][1]) + aCodigos[2][2]", "Used()",
          "cProgram", "USER", "DToC(SToD('20110228'))", "CToD('01-02-49')", "Set(_SET_DELETED)", "Set(_SET_EXCLUSIVE)",
          "Set(_SET_CONSOLE)", "oResMon:nAncho", "oResMon:nAlto", "oResMon:nTop"})
      seen.emplace_back(e, xb::renderValue(rt.evalText(e)));
  };
  runProgram(p->rt, "0PUESTO01XYZ");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Len(aCodigos)", "N\t         2"},
      {"Trim(aCodigos[1][1]) + aCodigos[1][2]", "C\t\"CHR(27)+CHR(80)FNT\""},
      {"Trim(aCodigos[2][1]) + aCodigos[2][2]", "C\t\"CHR(13)+CHR(10)CNT\""},
      {"Used()", "L\t.F."},
      {"cProgram", "C\t\"0PUESTO01XYZ\""},
      {"USER", "C\t\"PUESTO01.XYZ\\x5C\""},
      {"DToC(SToD('20110228'))", "C\t\"28-02-2011\""},
      {"CToD('01-02-49')", "D\t20490201"},
      {"Set(_SET_DELETED)", "L\t.T."},
      {"Set(_SET_EXCLUSIVE)", "L\t.F."},
      {"Set(_SET_CONSOLE)", "L\t.F."},
      {"oResMon:nAncho", "N\t      1280"},
      {"oResMon:nAlto", "N\t       800"},
      {"oResMon:nTop", "N\t         0"},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(previewModes, std::vector<bool>{false}) << "the preview is a window of its own";

  // An empty conversion table leaves aCodigos empty and the program starts.
  ScratchFolder other;
  calls.clear();
  auto q = program();
  makeCodChar(q->rt, {});
  onInicia = [&](xb::Runtime& rt) { EXPECT_EQ(xb::renderValue(rt.evalText("Len(aCodigos)")), "N\t         0"); };
  runProgram(q->rt, "");
  EXPECT_EQ(calls, (std::vector<std::string>{"PUBLIBASES", "INIARC", "INICIA"}));
}

TEST_F(StartupTest, EveryEndCommitsAndClosesTheTables) {
  ScratchFolder folder;
  auto p = program();
  makeCodChar(p->rt, {});
  // The main window appends a record it never commits, then the program is
  // ended from deep inside (as the error dialog ends it).
  onInicia = [](xb::Runtime& rt) {
    rt.evalText("DbUseArea(.T., NIL, 'CODCHAR', 'CC', .T.)");
    rt.evalText("DbAppend()");
    rt.evalText("FieldPut(2, 'LNP')");
    throw xb::QuitException{3};
  };
  EXPECT_EQ(runProgram(p->rt, ""), 3);
  EXPECT_EQ(p->areas->workspace().alias(1), "");
  EXPECT_EQ(p->areas->workspace().alias(2), "");

  test::ProgramRuntime reader;
  reader.rt.evalText("DbUseArea(.T., NIL, 'CODCHAR', 'CC', .T.)");
  EXPECT_EQ(xb::renderValue(reader.rt.evalText("LastRec()")), "N\t         1");
  EXPECT_EQ(xb::renderValue(reader.rt.evalText("(DbGoTop(), CC->TYPE)")), "C\t\"LNP\"");
  reader.rt.evalText("DbCloseArea()");
}

// Another workstation holding the conversion table exclusively refuses the
// shared open: the table that was current stays open and current, and no
// conversion row is read from it.
TEST_F(StartupTest, AConversionTableHeldElsewhereLeavesTheCurrentTableAlone) {
  ScratchFolder folder;
  auto p = program();
  xb::Runtime& rt = p->rt;
  makeCodChar(rt, {{"CHR(12)", "CNT", false}});
  rt.evalText("DbCreate('OTRA.DBF', {{'CODCHAR', 'C', 30, 0}, {'TYPE', 'C', 3, 0}})");
  rt.evalText("DbUseArea(.T., NIL, 'OTRA', 'OT', .T.)");
  rt.evalText("(DbAppend(), FieldPut(1, 'CHR(7)'), FieldPut(2, 'BEL'), DbUnlock())");

  test::ProgramRuntime holder;
  holder.rt.evalText("DbUseArea(.T., NIL, 'CODCHAR', 'CC', .F.)");
  ASSERT_EQ(holder.rt.evalText("Used()").asLogical(), true);

  // The user defaults the error the refused open raises.
  int errors = 0;
  rt.setErrorBlock(Value::block(xb::makeNativeBlock([&errors](xb::Runtime&, std::vector<Value>&) {
    ++errors;
    return Value::logical(false);
  })));
  loadConversionTable(rt);
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(xb::renderValue(rt.evalText("Len(aCodigos)")), "N\t         0");
  EXPECT_EQ(rt.evalText("Alias()").asText(), "OT");
  EXPECT_EQ(xb::renderValue(rt.evalText("OT->TYPE")), "C\t\"BEL\"");
  rt.evalText("DbCloseAll()");
  holder.rt.evalText("DbCloseAll()");
}

TEST_F(StartupTest, ServerIdentityOnDriveCEndsBeforeAnyTable) {
  ScratchFolder folder(true);
  ScratchFolder::writeAt(folder.driveC() / "vkDrn.INI", "[main]\r\nDrn=0SERVIDOR000\r\n");
  auto p = program();
  makeCodChar(p->rt, {{"CHR(12)", "CNT", false}});
  modal.on(kit::ModalKind::Alert, "Error en las Identificaciones de Red").press(1);
  EXPECT_EQ(runProgram(p->rt, ""), 0);
  modal.verify();
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(serviceCalled("claim"));
  EXPECT_FALSE(p->rt.isVariable("aCodigos")) << "ended before the conversion table";
  EXPECT_FALSE(exists("DrnParam.mem")) << "ended before the printer parameters";
}

TEST_F(StartupTest, ASecondStartBringsTheFirstWindowForward) {
  ScratchFolder folder;
  auto p = program();
  makeCodChar(p->rt, {});
  onInicia = [&](xb::Runtime& rt) {
    QWidget main;
    main.setWindowTitle(QString::fromUtf8(kMainTitle));
    main.show();
    main.showMinimized();
    ASSERT_TRUE(main.isMinimized());
    EXPECT_EQ(rt.evalText("FindWnd('zzz')").isNil(), true);
    EXPECT_TRUE(rt.evalText("FindWnd('dornavelle tributario')").isNumber());
    services.simulateComeForward();  // what a second start asks for
    EXPECT_FALSE(main.isMinimized());
    main.close();
  };
  runProgram(p->rt, "");
  EXPECT_EQ(calls.back(), "INICIA");
}

TEST_F(StartupTest, F5ShowsTheMemoryAndCtrlF5TheAliases) {
  ScratchFolder folder;
  auto p = program();
  xb::Runtime& rt = p->rt;
  makeCodChar(rt, {});
  std::vector<std::string> aliasReports;
  startupHooks(rt).aliasReport = [&](xb::Runtime&, const std::string& heading) { aliasReports.push_back(heading); };
  applyGlobalSettings(rt);
  rt.evalText("DbUseArea(.T., NIL, 'CODCHAR', 'CC', .T.)");
  QWidget w;
  w.show();

  modal.on(kit::ModalKind::MsgInfo, "MemUsed: 67,108,864").press(1);
  QTest::keyClick(&w, Qt::Key_F5);
  modal.verify();
  ASSERT_FALSE(modal.seen().empty());
  const QString text = modal.seen().back().text;
  EXPECT_TRUE(text.contains("MemMax : 83,886,080")) << text.toStdString();
  EXPECT_TRUE(text.contains(QRegularExpression("Resources: \\d+%$"))) << text.toStdString();

  QTest::keyClick(&w, Qt::Key_F5, Qt::ControlModifier);
  EXPECT_EQ(aliasReports, (std::vector<std::string>{"Alias actual:  CC\r\n"}));

  // After the end of the program the key has no handler (a box would fail).
  endProgram(rt);
  QTest::keyClick(&w, Qt::Key_F5);
  w.close();
}

}  // namespace
}  // namespace shell
