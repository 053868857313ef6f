#include "ui/errors.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <unistd.h>

#include <gtest/gtest.h>

#include "gui/services.h"
#include "gui/text.h"
#include "gui_test.h"
#include "host/codepage.h"
#include "host/fake_services.h"
#include "host/paths.h"
#include "ui/record.h"
#include "xb/lib.h"
#include "xb/lib_areas.h"

namespace ui {
namespace {

using xb::Value;

// A scratch program folder for one test, in force while it lives.
class Scratch {
 public:
  Scratch() {
    static std::atomic<int> counter{0};
    root_ = std::filesystem::temp_directory_path() /
            ("ui_errors_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(root_ / "PROG");
    paths_.emplace(host::PathConfig{root_ / "PROG", {}, {}});
  }
  ~Scratch() {
    paths_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  std::filesystem::path program() const { return root_ / "PROG"; }

 private:
  std::filesystem::path root_;
  std::optional<host::PathScope> paths_;
};

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int countOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

xb::ErrorRef makeError(int gen, int os, bool canRetry, bool canDefault, std::string op = "DBUSEAREA") {
  auto err = std::make_shared<xb::Error>(gen, std::move(op));
  err->osCode = os;
  err->canRetry = canRetry;
  err->canDefault = canDefault;
  err->subSystem = "DBFCDX";
  err->subCode = 1001;
  return err;
}

class ErrorHandlerTest : public kit::test::GuiTest {
 protected:
  Scratch scratch;
  xb::Runtime rt;
  std::unique_ptr<xb::DbfAreas> areas;
  std::vector<int> endCodes;
  int finalCalls = 0;
  ProgramEndHook previousHook;

  void SetUp() override {
    GuiTest::SetUp();
    xb::registerLibrary(rt);
    areas = std::make_unique<xb::DbfAreas>(rt);
    registerRecord(rt);
    registerErrors(rt);
    setProgramFinal(rt, [this](xb::Runtime&) { ++finalCalls; });
    previousHook = setProgramEndHook([this](int code) { endCodes.push_back(code); });
    setMainLoopRunning(rt, true);
    std::vector<Value> none;
    rt.callFunction("ERRORSYS", none);
  }
  void TearDown() override {
    setProgramEndHook(previousHook);
    areas.reset();
    GuiTest::TearDown();
  }

  std::string trace() const { return readFile(scratch.program() / "trace.log"); }

  // The entries of Error\Error.Dbf, newest first: {ERROR, TEXTO}.
  std::vector<std::pair<std::string, std::string>> logged() {
    std::vector<std::pair<std::string, std::string>> out;
    if (!std::filesystem::exists(scratch.program() / "Error" / "Error.Dbf")) return out;
    EXPECT_TRUE(openErrorTable(rt));
    dbf::WorkArea* a = areas->workspace().area(std::string_view("Error"));
    EXPECT_TRUE(a->goTop().ok());
    while (!a->eof()) {
      std::string memo;
      (void)a->getMemo(a->fieldIndex("TEXTO"), &memo);
      out.emplace_back(a->getString(a->fieldIndex("ERROR")), memo);
      if (!a->skip(1)) {
        ADD_FAILURE() << "the error table could not be read on";
        break;
      }
    }
    EXPECT_TRUE(areas->workspace().close(a->number()).ok());
    areas->layoutChanged();
    return out;
  }

  void makeTable(const std::string& name, const std::string& alias, int records, bool withTag) {
    rt.evalText("DbCreate('" + name + "', {{'CODIGO', 'C', 6, 0}, {'VALOR', 'N', 10, 0}})");
    rt.evalText("DbUseArea(.T., NIL, '" + name + "', '" + alias + "', .F.)");
    for (int i = 1; i <= records; ++i) {
      rt.evalText("DbAppend()");
      rt.evalText("FieldPut(1, 'C" + std::to_string(i) + "')");
    }
    if (withTag) rt.evalText("OrdCreate('" + name + "', 'CODIGO', 'Upper(CODIGO)')");
  }
};

// What the handler does with each kind of error.
TEST_F(ErrorHandlerTest, EachKindOfErrorIsAbsorbedOrReported) {
  struct Case {
    const char* name;
    std::function<xb::ErrorRef()> error;
    bool quiet;  // no report, no dialog
    bool setsNetErr;
  };
  const Case cases[] = {
      {"sharing violation on open", [] { return makeError(xb::kErrOpen, 32, true, true); }, true, true},
      {"access denied on open", [] { return makeError(xb::kErrOpen, 5, true, true); }, true, true},
      {"append lock refused", [] { return makeError(xb::kErrAppendLock, 0, false, true, "DBAPPEND"); }, true, true},
      {"sharing violation that cannot default", [] { return makeError(xb::kErrOpen, 32, true, false); }, false, false},
      {"file not found on open", [] { return makeError(xb::kErrOpen, 2, true, true); }, false, false},
      {"missing variable", [] { return makeError(xb::kErrNoVar, 0, true, false, "NOEXISTE"); }, false, false},
  };
  int expectedLogged = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xb::lib::setNetErr(rt, false);
    xb::ErrorRef err = c.error();
    const std::size_t dialogsBefore = modal.seen().size();
    const std::string traceBefore = trace();
    if (!c.quiet)
      modal.on(kit::ModalKind::Dialog)
          .withTitle("LISTA DE ERRORES")
          .press(err->canDefault ? kErrorDialogDefault : kErrorDialogRetry);
    xb::Runtime::Outcome o = rt.raise(err);
    if (c.quiet) {
      EXPECT_EQ(o.answer, xb::Runtime::Answer::Default);
      EXPECT_EQ(modal.seen().size(), dialogsBefore);
    } else {
      ++expectedLogged;
      EXPECT_EQ(modal.seen().size(), dialogsBefore + 1);
      EXPECT_EQ(o.answer, err->canDefault ? xb::Runtime::Answer::Default : xb::Runtime::Answer::Retry);
    }
    EXPECT_EQ(xb::lib::netErr(rt), c.setsNetErr);
    const std::string added = trace().substr(traceBefore.size());
    EXPECT_EQ(countOf(added, "Type: C >>>" + err->operation + "<<<"), 1) << added;
    EXPECT_EQ(static_cast<int>(logged().size()), expectedLogged);
  }
  EXPECT_TRUE(endCodes.empty());
}

TEST_F(ErrorHandlerTest, ZeroDivisorGivesZeroAndIsOnlyTraced) {
  Value v = rt.evalText("10 / 0");
  ASSERT_TRUE(v.isNumber());
  EXPECT_EQ(v.asNumber(), 0);
  EXPECT_EQ(rt.evalText("7 % 0").asNumber(), 0);
  const std::string t = trace();
  EXPECT_EQ(countOf(t, "Type: C >>>Zero divisor<<<"), 2) << t;
  EXPECT_NE(t.find("Type: C >>>/<<<"), std::string::npos);
  EXPECT_NE(t.find("Type: N >>>"), std::string::npos);
  EXPECT_TRUE(logged().empty());
  EXPECT_TRUE(modal.seen().empty());
}

TEST_F(ErrorHandlerTest, InstallingEmptiesTheTraceOfTheLastRun) {
  rt.evalText("1 / 0");
  ASSERT_FALSE(trace().empty());
  installErrorHandler(rt);
  EXPECT_TRUE(trace().empty());
}

// A site that retries while told to and reports how it ended.
struct RetryingSite {
  int attempts = 0;
  std::string outcome;
  void run(xb::Runtime& rt, bool canRetry, bool canDefault) {
    for (;;) {
      ++attempts;
      auto err = makeError(xb::kErrNoVar, 0, canRetry, canDefault, "MIVAR");
      xb::Runtime::Outcome o = rt.raise(err);
      if (o.answer == xb::Runtime::Answer::Retry) continue;
      outcome = o.answer == xb::Runtime::Answer::Default ? "default" : "substitute";
      return;
    }
  }
};

TEST_F(ErrorHandlerTest, RetryAndDefaultReachTheSiteAndLeaveTablesOpen) {
  makeTable("CLIENTES", "CLI", 3, false);
  auto press = [](const char* caption) { return [caption](QWidget* w) { kit::test::pressButton(w, caption); }; };
  modal.on(kit::ModalKind::Dialog).withTitle("LISTA DE ERRORES").drive(press("Reintentar"));
  modal.on(kit::ModalKind::Dialog).withTitle("LISTA DE ERRORES").drive(press("Omitir"));
  RetryingSite site;
  site.run(rt, true, true);
  EXPECT_EQ(site.attempts, 2);
  EXPECT_EQ(site.outcome, "default");
  // Neither answer closes the program's tables.
  EXPECT_TRUE(rt.evalText("Used()").asLogical());
  EXPECT_EQ(rt.evalText("Alias()").asText(), "CLI");
  EXPECT_EQ(finalCalls, 0);
  EXPECT_TRUE(endCodes.empty());
  EXPECT_EQ(logged().size(), 2u);
}

TEST_F(ErrorHandlerTest, DialogOffersOnlyTheAnswersTheErrorAllows) {
  struct Case {
    bool canRetry, canDefault;
  };
  for (Case c : {Case{true, false}, Case{false, true}, Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(std::to_string(c.canRetry) + "/" + std::to_string(c.canDefault));
    bool sawRetry = true, sawDefault = true;
    int callLines = 0;
    modal.on(kit::ModalKind::Dialog).drive([&](QWidget* w) {
      sawRetry = kit::test::findButton(w, "Reintentar") != nullptr;
      sawDefault = kit::test::findButton(w, "Omitir") != nullptr;
      auto* list = w->findChild<QListWidget*>("callList");
      callLines = list ? list->count() : -1;
      // Nothing the user reads is cut: the title, each caption; no button covers another.
      EXPECT_GE(w->width(), kit::titleTextWidth(w->windowTitle()) + 80);
      const QList<QPushButton*> buttons = w->findChildren<QPushButton*>();
      for (QPushButton* b : buttons) {
        EXPECT_GE(b->width(), kit::buttonWidthFor(b)) << b->text().toStdString();
        EXPECT_LE(b->geometry().right(), w->width()) << b->text().toStdString();
        for (QPushButton* other : buttons)
          EXPECT_TRUE(b == other || !b->geometry().intersects(other->geometry()))
              << b->text().toStdString() << " / " << other->text().toStdString();
      }
      std::vector<QString> labels;
      for (QLabel* l : w->findChildren<QLabel*>()) labels.push_back(l->text());
      EXPECT_NE(std::find(labels.begin(), labels.end(), QStringLiteral("&Llamadas")), labels.end());
      kit::test::pressButton(w, "Salir");
    });
    xb::Frame frame(rt, "GUARDAFORM1");
    EXPECT_THROW(rt.raise(makeError(xb::kErrArg, 0, c.canRetry, c.canDefault, "+")), xb::QuitException);
    EXPECT_EQ(sawRetry, c.canRetry);
    EXPECT_EQ(sawDefault, c.canDefault);
    EXPECT_GE(callLines, 1);
  }
  ASSERT_EQ(modal.seen().size(), 4u);
  EXPECT_EQ(modal.seen()[0].title, QString("LISTA DE ERRORES PRODUCIDOS POR EL PROGAMA"));
  // "Salir" is the end path each time: FINAL, then exit code 1.
  EXPECT_EQ(finalCalls, 4);
  EXPECT_EQ(endCodes, (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(ErrorHandlerTest, DialogShowsAFilesWholePathAboveTheCallList) {
  // A damaged file deep in the tree: its host path has no blank to wrap at.
  const std::string file = "/srv/contabilidad/instalaciones/anteriores/DRNIMP10/DATA/SUBCARPETA/DatDeclx.cdx";
  auto err = std::make_shared<xb::Error>(xb::kErrCorruption, "DBUSEAREA");
  err->subSystem = "DBFCDX";
  err->subCode = 1012;
  err->fileName = file;
  err->canDefault = true;
  modal.on(kit::ModalKind::Dialog).drive([&](QWidget* w) {
    auto* name = w->findChild<QLabel*>("errorName");
    ASSERT_NE(name, nullptr);
    QString shown = name->text();
    shown.remove(QChar(0x200B));
    EXPECT_EQ(shown, kit::toQt("   Nombre del error: " + errorMessageLine(*err)));
    EXPECT_NE(shown.toStdString().find(file), std::string::npos);
    // Every line of it fits in the label, the label in the dialog, and
    // nothing lies over it.
    EXPECT_GE(name->height(), name->heightForWidth(name->width()));
    EXPECT_LE(name->geometry().bottom(), w->height());
    for (QWidget* other : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (other == name || !other->isVisible()) continue;
      EXPECT_FALSE(name->geometry().intersects(other->geometry())) << other->metaObject()->className();
      EXPECT_LE(other->geometry().bottom(), w->height()) << other->metaObject()->className();
    }
    EXPECT_GE(w->width(), kit::titleTextWidth(w->windowTitle()) + 80);
    EXPECT_TRUE(kit::test::renderToPng(w, "error_dialog_long_name.png"));
    kit::test::pressButton(w, "Omitir");
  });
  xb::Frame frame(rt, "IMPORFICH2006");
  rt.raise(err);
  modal.verify();
}

TEST_F(ErrorHandlerTest, EndPathClosesTablesRunsFinalAndEndsWithCodeOne) {
  makeTable("CLIENTES", "CLI", 2, false);
  modal.on(kit::ModalKind::Dialog).withTitle("LISTA DE ERRORES").cancel();
  EXPECT_THROW(rt.raise(makeError(xb::kErrArg, 0, true, true, "+")), xb::QuitException);
  EXPECT_FALSE(rt.evalText("Used()").asLogical());
  EXPECT_EQ(finalCalls, 1);
  EXPECT_EQ(endCodes, std::vector<int>{1});
  EXPECT_EQ(logged().size(), 1u);  // logged before the dialog
}

TEST_F(ErrorHandlerTest, PrintAndLogButtonsCallTheirRoutinesByName) {
  std::vector<std::string> calls;
  std::string printed;
  rt.functions().add("IMPERROR", [&](xb::Runtime&, xb::Args& a) {
    calls.push_back("IMPERROR");
    EXPECT_TRUE(a[1].isNil());
    printed = a.text(2);
    return Value();
  });
  rt.functions().add("_SHOWERROR", [&](xb::Runtime&, xb::Args&) {
    calls.push_back("_SHOWERROR");
    return Value();
  });
  modal.on(kit::ModalKind::Dialog).drive([](QWidget* w) {
    kit::test::pressButton(w, "Imprimir");
    kit::test::pressButton(w, "Mas...");
    kit::test::pressButton(w, "Omitir");
  });
  xb::Frame frame(rt, "FORMULAR4");
  RetryingSite site;
  site.run(rt, false, true);
  EXPECT_EQ(calls, (std::vector<std::string>{"IMPERROR", "_SHOWERROR"}));
  EXPECT_NE(printed.find("   Nombre del error: Error DBFCDX/1001  La variable no existe: MIVAR"), std::string::npos)
      << printed;
  EXPECT_NE(printed.find("   Llamado por FORMULAR4(0)"), std::string::npos) << printed;
  EXPECT_EQ(site.outcome, "default");
}

TEST_F(ErrorHandlerTest, ErrorFolderThatCannotBeMadeSendsTheTableToTheProgramFolder) {
  std::ofstream(scratch.program() / "Error") << "a file in the way";
  modal.on(kit::ModalKind::Alert, "NO se pudo crear").press(1);
  ASSERT_TRUE(logError(rt, "14-12-2026", "10:00:00", "Error BASE/1", "texto"));
  EXPECT_TRUE(std::filesystem::exists(scratch.program() / "Error.Dbf"));
  const std::string notice = kit::fromQt(modal.seen().at(0).text);
  EXPECT_NE(notice.find(host::cp1252("se usará el directorio ")), std::string::npos) << notice;
}

TEST_F(ErrorHandlerTest, RetryDuringStartUpEndsTheProgram) {
  setMainLoopRunning(rt, false);
  modal.on(kit::ModalKind::Dialog).press(kErrorDialogRetry);
  RetryingSite site;
  EXPECT_THROW(site.run(rt, true, true), xb::QuitException);
  EXPECT_EQ(site.attempts, 1);
  EXPECT_EQ(endCodes, std::vector<int>{1});
}

TEST_F(ErrorHandlerTest, ErrorWhileTheHandlerRunsIsTracedNotShown) {
  bool innerBroke = false;
  modal.on(kit::ModalKind::Dialog).drive([&](QWidget* w) {
    // Another error while the first one's dialog is up.
    try {
      rt.raise(makeError(xb::kErrNoVar, 0, true, true, "DENTRO"));
    } catch (const xb::BreakException&) {
      innerBroke = true;
    }
    kit::test::pressButton(w, "Omitir");
  });
  RetryingSite site;
  site.run(rt, true, true);
  EXPECT_TRUE(innerBroke);
  EXPECT_EQ(site.outcome, "default");
  EXPECT_EQ(modal.seen().size(), 1u);
  EXPECT_NE(trace().find("Type: C >>>DENTRO<<<"), std::string::npos);
  const auto entries = logged();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries[0].first.find("MIVAR"), std::string::npos);
  EXPECT_TRUE(endCodes.empty());
}

// A clock that raises an error once armed: a fault inside the handler's own
// trace step, which is where a handler already busy twice can be reached.
class FaultyClock : public host::FakeServices {
 public:
  explicit FaultyClock(xb::Runtime& rt) : rt_(rt) {}
  bool armed = false;
  host::DateTime localNow() override {
    if (armed) {
      armed = false;
      rt_.raise(makeError(xb::kErrNoVar, 0, true, true, "RELOJ"));
    }
    return host::FakeServices::localNow();
  }

 private:
  xb::Runtime& rt_;
};

TEST_F(ErrorHandlerTest, ThirdNestedErrorTakesTheEndPathInsteadOfRecursing) {
  FaultyClock clock(rt);
  host::ScopedServices scoped(clock);
  bool innerQuit = false;
  modal.on(kit::ModalKind::Dialog).drive([&](QWidget* w) {
    clock.armed = true;
    try {
      rt.raise(makeError(xb::kErrNoVar, 0, true, true, "DENTRO"));
    } catch (const xb::QuitException& q) {
      innerQuit = q.exitCode == 1;
    } catch (const xb::BreakException&) {
    }
    kit::test::pressButton(w, "Omitir");
  });
  RetryingSite site;
  site.run(rt, true, true);
  EXPECT_TRUE(innerQuit);
  EXPECT_EQ(finalCalls, 1);
  EXPECT_EQ(endCodes, std::vector<int>{1});
  EXPECT_EQ(modal.seen().size(), 1u);
  EXPECT_NE(trace().find("Type: C >>>RELOJ<<<"), std::string::npos) << trace();
}

TEST(ErrorMessageLine, NamesTheErrorAsTheLogShowsIt) {
  struct Case {
    int severity, os;
    const char* subSystem;
    int subCode;
    const char* description;
    const char* file;
    const char* op;
    const char* expected;  // UTF-8
  };
  const Case cases[] = {
      {2, 0, "BASE", 1340, "Zero divisor", "", "/", "Error BASE/1340  División por cero: /"},
      {1, 0, "BASE", 1003, "Variable does not exist", "", "X", "Atención BASE/1003  La variable no existe: X"},
      {2, 32, "DBFCDX", 1001, "Open error", "DATA\\DatDecla.dbf", "DBUSEAREA",
       "(DOS Error 32) DBFCDX/1001  Error de apertura: DATA\\DatDecla.dbf"},
      {2, 0, "", 0, "", "", "", "Error ?\?\?/?\?\?  Error de argumento"},
  };
  for (const Case& c : cases) {
    xb::Error e(xb::kErrArg, c.op, c.description);
    e.severity = c.severity;
    e.osCode = c.os;
    e.subSystem = c.subSystem;
    e.subCode = c.subCode;
    e.description = c.description;
    e.fileName = c.file;
    EXPECT_EQ(errorMessageLine(e), host::cp1252(c.expected));
  }
}

TEST(ErrorMessageLine, DescriptionsReachTheUserInSpanish) {
  // Every standard description has its Spanish words.
  for (int code = 1; code <= xb::kErrLock; ++code) {
    const std::string english(xb::genCodeDescription(code));
    if (english == xb::genCodeDescription(-1)) continue;  // no such code
    const xb::Error e(code, "OP");
    const std::string shown = shownDescription(e);
    EXPECT_NE(shown, english) << code;
    EXPECT_FALSE(shown.empty()) << code;
  }
  struct Case {
    const char* description;
    const char* shown;  // UTF-8
  };
  const Case cases[] = {
      {"Corruption detected (page 0x400)", "Archivo dañado (página 0x400)"},
      {"Corruption detected (header)", "Archivo dañado (cabecera)"},
      {"Read error (record 12)", "Error de lectura (registro 12)"},
      {"Variable does not exist (MNOMBRE)", "La variable no existe (MNOMBRE)"},
      {"Tabla en uso en otra terminal", "Tabla en uso en otra terminal"},  // the program's own words
      {"Open errors galore", "Open errors galore"},                        // not a standard text
  };
  for (const Case& c : cases) {
    const xb::Error e(xb::kErrRead, "OP", c.description);
    EXPECT_EQ(shownDescription(e), host::cp1252(c.shown)) << c.description;
  }
}

TEST_F(ErrorHandlerTest, ReportShowsCallsParametersArgumentsAndOpenAreas) {
  makeTable("CLIENTES", "CLI", 3, true);
  makeTable("PAGOS", "PAG", 1, false);
  rt.evalText("DbSelectArea('CLI')");
  rt.evalText("DbGoto(2)");
  rt.declarePublic("G_REP", Value::text("vkImRtJr"));
  auto rec = newTPublic();
  rec->add("nLinEjec", Value::integer(7));
  rt.declarePublic("OAPEJEC", Value::object(rec));

  xb::Frame f1(rt, "FORMULAR1", {Value::text("ABC"), Value::integer(5), Value::newArray(3)});
  xb::Frame f2(rt, "EJECUTAR", {Value::text("vkImRtJr")});
  xb::Frame f3(rt, "GUARDAFORM1");
  f3.setLine(12);

  xb::Error err(xb::kErrArg, "+");
  err.subCode = 1081;
  err.args = {Value::text("x"), Value::integer(2)};
  err.hasArgs = true;
  SystemFigures sys;
  sys.programPath = "C:\\DRNIMP11\\DRNIMP11.EXE";
  sys.programSize = 1234567;
  sys.tasks = {"drnimp"};
  ErrorReport r = errorReport(rt, err, sys, "14-12-2026", "10:11:12");
  const std::string& t = r.text;

  const std::string expectedInOrder[] = {
      host::cp1252("Aplicación:"),
      "   Path y nombre: C:\\DRNIMP11\\DRNIMP11.EXE",
      "   Tam.: 1,234,567 bytes",
      host::cp1252("   Error ocurrido el día: 14-12-2026, a la hora: 10:11:12"),
      "   Nombre del error: Error BASE/1081  Error de argumento: +",
      "   Args:\r\n     [   1] = C   x\r\n     [   2] = N   ",
      "\r\nLlamadas a funciones\r\n====================\r\n",
      "   Llamado por GUARDAFORM1(12)\r\n   Llamado por EJECUTAR(0)  : vkImRtJr - Lin.:          7\r\n"
      "   Llamado por FORMULAR1(0)\r\n",
      "Sistema",
      "   Total de aplicaciones WIN ejecutandose:   1\r\n      1 drnimp",
      "Variables en uso",
      "   FORMULAR1\r\n     Param   1:    C    \"ABC\"\r\n     Param   2:    N             5\r\n"
      "     Param   3:    A    Len:    3\r\n",
      "Linked RDDs",
      "Ficheros en uso",
      "  1: => CLI" + std::string(12, ' ') + std::string(20, ' ') + "RddName: DBFCDX",
      "        2          3      .F.   .F.",
      "        => Upper(CODIGO)" + std::string(35 - 13, ' ') + "CODIGO",
      "  2:    PAG",
      "Clases en uso:",
      "TPUBLIC",
      host::cp1252("Análisis de Memoria"),
  };
  std::size_t at = 0;
  for (const std::string& part : expectedInOrder) {
    std::size_t found = t.find(part, at);
    ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": [" << part << "]\n" << t;
    at = found + part.size();
  }
  EXPECT_EQ(r.callLines.size(), 4u);  // three routines and the base frame
  EXPECT_EQ(r.callLines[0], "   Llamado por GUARDAFORM1(12)");
  // The printout is the application and call sections only.
  EXPECT_NE(r.printout.find("Llamado por FORMULAR1(0)"), std::string::npos);
  EXPECT_EQ(r.printout.find("Variables en uso"), std::string::npos);
}

TEST_F(ErrorHandlerTest, ErrorTableIsMadeWithItsNewestFirstIndex) {
  ASSERT_TRUE(logError(rt, "13-12-2026", "09:00:00", "Error BASE/1 primero", "texto uno"));
  const std::string longLine(80, 'x');
  ASSERT_TRUE(logError(rt, "14-12-2026", "08:00:00", longLine, "texto dos\r\nlinea dos"));
  ASSERT_TRUE(logError(rt, "13-12-2026", "23:59:59", "Error BASE/3 tercero", "texto tres"));
  const auto entries = logged();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].first, std::string(50, 'x'));
  EXPECT_EQ(entries[0].second, "texto dos\r\nlinea dos");
  EXPECT_EQ(entries[1].first.substr(0, 20), "Error BASE/3 tercero");
  EXPECT_EQ(entries[2].first.substr(0, 20), "Error BASE/1 primero");
  EXPECT_TRUE(std::filesystem::exists(scratch.program() / "Error" / "Error.cdx") ||
              std::filesystem::exists(scratch.program() / "Error" / "Error.CDX"));
  // Logging leaves no area open behind it.
  EXPECT_EQ(areas->workspace().area(std::string_view("Error")), nullptr);
}

TEST_F(ErrorHandlerTest, LogBrowserOpensOnTodaysNewestEntryElseTheOldest) {
  services.setLocalNow(host::DateTime{2026, 12, 14, 10, 0, 0, 0, 2});
  ASSERT_TRUE(logError(rt, "12-12-2026", "09:00:00", "viejo", "texto viejo"));
  ASSERT_TRUE(logError(rt, "13-12-2026", "09:00:00", "medio", "texto medio"));
  int row = -1;
  QString shown;
  modal.on(kit::ModalKind::Dialog).withTitle("Registro de Errores").drive([&](QWidget* w) {
    auto* list = w->findChild<QListWidget*>("errorList");
    row = list ? list->currentRow() : -2;
    kit::test::pressButton(w, "Salir");
  });
  showErrorLog(rt);
  EXPECT_EQ(row, 1);  // no entry today: the oldest

  ASSERT_TRUE(logError(rt, "14-12-2026", "08:00:00", "hoy", "texto hoy"));
  ASSERT_TRUE(logError(rt, "11-12-2026", "08:00:00", "antiguo", "texto antiguo"));
  modal.on(kit::ModalKind::Dialog).withTitle("Registro de Errores").drive([&](QWidget* w) {
    auto* list = w->findChild<QListWidget*>("errorList");
    row = list ? list->currentRow() : -2;
    kit::test::pressButton(w, "Salir");
  });
  showErrorLog(rt);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(areas->workspace().area(std::string_view("Error")), nullptr);
}

}  // namespace
}  // namespace ui
