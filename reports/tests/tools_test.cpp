#include "reports/tools.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTableWidget>
#include <QTest>

#include "base/util.h"
#include "gui/controls.h"
#include "gui/browse_object.h"
#include "gui/dialog.h"
#include "gui/printer.h"
#include "gui/xbase_bridge.h"
#include "reports/runtime.h"
#include "script_test.h"

namespace reports {
namespace {

using kit::ModalKind;
using xb::Value;

class ToolsTest : public scripts::test::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    base::registerUtil(*rt);
    registerReportRuntime(*rt);
    registerReportTools(*rt);
    binding.emplace(*rt);
  }
  void TearDown() override {
    eval("DBCLOSEALL()");
    binding.reset();
    ScriptTest::TearDown();
  }
  void addEntry(const char* posic, const char* action) {
    std::unique_ptr<dbf::Table> t;
    dbf::OpenOptions o;
    o.exclusive = true;
    ASSERT_TRUE(dbf::Table::open((folder / "VKInfPr.Ini").string(), o, &t));
    ASSERT_TRUE(t->appendBlank());
    ASSERT_TRUE(t->putString(0, posic));
    ASSERT_TRUE(t->putString(2, action));
    ASSERT_TRUE(t->close());
  }
  std::optional<kit::RuntimeBinding> binding;
};

TEST_F(ToolsTest, ThePrintCentreRunsOnlyRegisteredCallsWithLiterals) {
  eval("MAKEFINFPR()");
  ASSERT_TRUE(std::filesystem::exists(folder / "VKInfPr.Ini"));
  ASSERT_TRUE(std::filesystem::exists(folder / "vkInfPx1.cdx"));
  addEntry("00001", "{|| PUBLICA('cHecho', 'uno')}");
  addEntry("00002", "PUBLICA('cHecho', FERASE('vkInfPr.Ini'))");
  addEntry("00003", "NOEXISTE('x')");
  addEntry("00004", "{|| PUBLICA('cHecho', 'cuatro'), FERASE('vkInfPr.Ini')}");
  eval("PUBLICA('cHecho', '')");

  const struct {
    const char* position;
    const char* notice;  // nullptr: the action runs
    const char* done;
  } cases[] = {
      {"00001", nullptr, "uno"},
      {"00002", "no es una llamada permitida", ""},
      {"00003", "no es una llamada permitida", ""},
      {"00004", "no es una llamada permitida", ""},
      {"1", "NO encontrada", ""},
      {"0001", "NO encontrada", ""},
  };
  for (const auto& c : cases) {
    eval("cHecho := ''");
    if (c.notice) modal.on(ModalKind::Alert, c.notice).press(1);
    runPrintCentre(*rt, c.position);
    modal.verify();
    EXPECT_EQ(textOf("cHecho"), c.done) << c.position;
  }
  EXPECT_TRUE(std::filesystem::exists(folder / "VKInfPr.Ini"));
}

TEST_F(ToolsTest, AnAdditionalReportRunsItsStoredScript) {
  writeStore({{"VENTAS.RPU", "PUBLICA('cHecho', 'ventas')\r\n"}});
  const std::string table = (folder / "INFAD.DBF").string();
  ASSERT_TRUE(dbf::Table::create(table, {{"NOMINF", 'C', 8, 0}, {"DESCRIP", 'C', 30, 0}}));
  {
    std::unique_ptr<dbf::Table> t;
    dbf::OpenOptions o;
    o.exclusive = true;
    ASSERT_TRUE(dbf::Table::open(table, o, &t));
    for (const char* n : {"COMPRAS", "ventas"}) {
      ASSERT_TRUE(t->appendBlank());
      ASSERT_TRUE(t->putString(0, n));
    }
    ASSERT_TRUE(t->close());
  }
  eval("PUBLICA('VKINFAD', 'INFAD')");
  eval("PUBLICA('cHecho', '')");
  const struct {
    int row;
    const char* notice;
    const char* done;
  } cases[] = {{1, nullptr, "ventas"}, {0, "COMPRAS", ""}};
  for (const auto& c : cases) {
    eval("cHecho := ''");
    modal.on(ModalKind::Dialog).withTitle("Seleccione Informe Adicional a emitir").drive([&](QWidget* w) {
      auto* grid = w->findChild<QTableWidget*>();
      ASSERT_NE(grid, nullptr);
      ASSERT_EQ(grid->rowCount(), 2);
      for (int i = 0; i < c.row; ++i) QTest::keyClick(grid, Qt::Key_Down);
      QTest::keyClick(grid, Qt::Key_Return);
    });
    if (c.notice) modal.on(ModalKind::Alert, c.notice).press(1);
    eval("EMIINFAD()");
    modal.verify();
    EXPECT_EQ(textOf("cHecho"), c.done);
  }
}

TEST_F(ToolsTest, KeysArePostedOnlyToTheProgramsOwnWidgets) {
  kit::TDialog dlg(0, 0, 100, 200, "Prueba", nullptr, true);
  std::string typed(10, ' ');
  auto* field = new kit::TGet(&dlg, 10, 10, 150, 24, kit::Binding::of(typed));
  dlg.show();
  dlg.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  field->setFocus();
  rt->declarePublic("oCampo", kit::objectOf(field));
  eval("UPOSTSTRING(oCampo, 'AB')");
  eval("UPOSTSTRING(12345, 'CD')");  // a handle of some other window
  QApplication::processEvents();
  EXPECT_EQ(field->text().trimmed(), "AB");
  dlg.close();
}

TEST(ReportTools, QuitaChrDropsCrAndEscUpToTheFirstNul) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"ABC", "ABC"},
      {"A\rB\x1b"
       "C\n",
       "ABC\n"},
      {std::string("AB\0CD", 5), std::string("AB\0", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(withoutControlBytes(c.in), c.out);
}

}  // namespace
}  // namespace reports

namespace reports {
namespace {

TEST_F(ToolsTest, ALineDrawsInCentimetresOrPixelsOnly) {
  const struct {
    int unit;
    bool drawn;
    QPoint on;  // a pixel of the line, in printer pixels
  } cases[] = {{1, true, QPoint(200, 118)}, {2, true, QPoint(30, 10)}, {3, false, QPoint()}};
  for (const auto& c : cases) {
    kit::TPrinter printer("linea", true);
    rt->declarePublic("oPrn", kit::printerObject(printer));
    eval("PUBLICA('oPen', ACTIVAPEN(oPrn, 3))");
    if (c.unit == 1)
      eval("LINEA(1, 1, 1, 3, oPrn, oPen, 1)");
    else
      eval("LINEA(10, 10, 10, 50, oPrn, oPen, " + std::to_string(c.unit) + ")");
    eval("oPrn:EndPage()");
    std::shared_ptr<kit::PrintDocument> doc = printer.document();
    ASSERT_EQ(doc->aMeta.size(), c.drawn ? 1u : 0u) << c.unit;
    if (!c.drawn) continue;
    const QSize size = doc->pagePixels();
    QImage page(size, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    QPainter p(&page);
    doc->playPage(0, p, QSizeF(size));
    p.end();
    EXPECT_LT(qGray(page.pixel(c.on)), 128) << c.unit;
    EXPECT_EQ(qGray(page.pixel(c.on + QPoint(0, 40))), 255) << c.unit;
  }
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
}

TEST_F(ToolsTest, AValueListGivesTheChosenPositionAndRefusesNoList) {
  modal.on(ModalKind::MsgStop, "MsgList es incorrecto").press(1);
  EXPECT_EQ(eval("MSGLIST({})").asNumber(), 0);
  modal.on(ModalKind::Dialog).withTitle("Meses").drive([](QWidget* w) {
    auto* grid = w->findChild<QTableWidget*>();
    ASSERT_NE(grid, nullptr);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Return);
  });
  EXPECT_EQ(eval("MSGLIST({'Enero', 'Febrero', 'Marzo'}, 'Meses')").asNumber(), 2);
  modal.verify();
}

}  // namespace
}  // namespace reports

namespace reports {
namespace {

TEST_F(ToolsTest, MemoryIsGivenBackAtMostEveryTwoSeconds) {
  int releases = 0;
  auto previous = setMemoryReleaser([&] { ++releases; });
  services.sleep(std::chrono::hours(1000));  // well past any earlier release
  const struct {
    int waitMs;
    bool released;
  } steps[] = {{0, true}, {0, false}, {1000, false}, {999, false}, {1, true}, {2500, true}};
  for (const auto& s : steps) {
    services.sleep(std::chrono::milliseconds(s.waitMs));
    const int before = releases;
    eval("LIMPIAMEM()");
    EXPECT_EQ(releases - before, s.released ? 1 : 0) << s.waitMs;
  }
  setMemoryReleaser(previous);
}

}  // namespace
}  // namespace reports
