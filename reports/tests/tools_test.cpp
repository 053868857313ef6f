/*
 * Tests the report tools through the script runtime inside a Qt application. Covered are the print
 * centre with its table VKInfPr.Ini and allowed calls, the additional reports table INFAD, key
 * posting, control-byte stripping, and lines and boxes drawn on a printer document and compared as
 * rendered pages. Also covered are the MSGLIST value list and its layout, throttled memory
 * release, header scripts, key texts placed into dialog fields, the text-file viewer, and the
 * table browse. Dialogs are expected through modal.on before the call that opens them and checked
 * with modal.verify.
 */
#include "reports/tools.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QMenuBar>
#include <QPointer>
#include <QTableView>
#include <QPainter>
#include <QTableWidget>
#include <QTest>

#include "base/util.h"
#include "gui/controls.h"
#include "gui/browse_object.h"
#include "gui/dialog.h"
#include "gui/gdi.h"
#include "gui/keys.h"
#include "gui/printer.h"
#include "gui/window.h"
#include "gui/xbase_bridge.h"
#include "reports/runtime.h"
#include "clicks.h"
#include "script_test.h"

namespace reports {
namespace {

using kit::ModalKind;
using xb::Value;

// The first page of a drawn document, at the device's resolution.
QImage pageImage(const kit::PrintDocument& doc) {
  // Renders page 0 onto a white grayscale image the size of the document's pixel page. Pixel
  // coordinates then equal printer pixels, and two pages compare equal only if they render
  // identically.
  const QSize size = doc.pagePixels();
  QImage page(size, QImage::Format_Grayscale8);
  page.fill(Qt::white);
  QPainter p(&page);
  doc.playPage(0, p, QSizeF(size));
  return page;
}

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
    // Every table the test's scripts opened is closed before the runtime binding is dropped.
    eval("DBCLOSEALL()");
    binding.reset();
    ScriptTest::TearDown();
  }
  // Appends one print-centre entry to VKInfPr.Ini, putting the position in field 0 and the action
  // in field 2 and leaving field 1 blank. The table must already exist, which MAKEFINFPR ensures.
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
  // The additional-reports table INFAD.DBF with these report names, named
  // by VKINFAD.
  void writeAdditionalReports(std::initializer_list<const char*> names) {
    const std::string table = (folder / "INFAD.DBF").string();
    // NOMINF holds up to eight characters of report name; DESCRIP is left blank.
    ASSERT_TRUE(dbf::Table::create(table, {{"NOMINF", 'C', 8, 0}, {"DESCRIP", 'C', 30, 0}}));
    std::unique_ptr<dbf::Table> t;
    dbf::OpenOptions o;
    o.exclusive = true;
    ASSERT_TRUE(dbf::Table::open(table, o, &t));
    for (const char* n : names) {
      ASSERT_TRUE(t->appendBlank());
      ASSERT_TRUE(t->putString(0, n));
    }
    ASSERT_TRUE(t->close());
    // Publishes VKINFAD as 'INFAD' so the tools open this table.
    eval("PUBLICA('VKINFAD', 'INFAD')");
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
    // An expected alert is answered with button 1; verify then confirms that exactly the expected
    // dialogs appeared.
    if (c.notice) modal.on(ModalKind::Alert, c.notice).press(1);
    runPrintCentre(*rt, c.position);
    modal.verify();
    EXPECT_EQ(textOf("cHecho"), c.done) << c.position;
  }
  // The table still exists, proving that no refused FERASE ran.
  EXPECT_TRUE(std::filesystem::exists(folder / "VKInfPr.Ini"));
}

TEST_F(ToolsTest, AnAdditionalReportRunsItsStoredScript) {
  writeStore({{"VENTAS.RPU", "PUBLICA('cHecho', 'ventas')\r\n"}});
  ASSERT_NO_FATAL_FAILURE(writeAdditionalReports({"COMPRAS", "ventas"}));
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
      // Each Down moves one row, and Return chooses the current one.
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
  // 12345 is not one of the program's widgets, so "CD" never arrives and the field shows only "AB"
  // from its ten-blank buffer.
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
    const QImage page = pageImage(*doc);
    EXPECT_LT(qGray(page.pixel(c.on)), 128) << c.unit;
    // Forty pixels below the dark pixel is white, so the width-3 pen draws a thin line and not a
    // filled area.
    EXPECT_EQ(qGray(page.pixel(c.on + QPoint(0, 40))), 255) << c.unit;
  }
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
}

TEST_F(ToolsTest, AValueListGivesTheChosenPositionAndRefusesNoList) {
  modal.on(ModalKind::MsgStop, "MsgList es incorrecto").press(1);
  // An empty array or no argument at all gives the "MsgList es incorrecto" stop message and the
  // result 0.
  EXPECT_EQ(eval("MSGLIST({})").asNumber(), 0);
  modal.on(ModalKind::MsgStop, "MsgList es incorrecto").press(1);
  EXPECT_EQ(eval("MSGLIST()").asNumber(), 0);

  // Its one button, which closes it, clicked.
  auto close = [](QWidget* w, const char* caption) {
    auto* button = w->findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), caption);
    QTest::mouseClick(button, Qt::LeftButton);
  };
  // Texts: a list box; the keys move in it and its button closes it.
  modal.on(ModalKind::Dialog).withTitle("Meses").drive([&](QWidget* w) {
    EXPECT_EQ(w->findChild<QTableWidget*>(), nullptr);
    auto* list = w->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentRow(), 0);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Up);
    close(w, "&Cerrar");
  });
  // The list starts on row 0. Down, Down, Up leaves it on row 1, and the result 2 shows that
  // positions are counted from 1. The seventh argument sets the button caption.
  EXPECT_EQ(eval("MSGLIST({'Enero', 'Febrero', 'Marzo'}, 'Meses', , , , , '&Cerrar')").asNumber(), 2);

  // Rows that are arrays: a grid of at most five columns, and 1 whatever the row.
  modal.on(ModalKind::Dialog).withTitle("Array list").drive([&](QWidget* w) {
    EXPECT_EQ(w->findChild<QListWidget*>(), nullptr);
    auto* grid = w->findChild<QTableWidget*>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->columnCount(), 5);
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(1, 4)->text(), "e");
    QTest::keyClick(grid, Qt::Key_Down);
    close(w, "&Close");
  });
  // The rows hold six items but the grid shows five columns, with "e" in row 1, column 4. The
  // result is 1 even after moving down. Without arguments the title is "Array list" and the
  // caption "&Close".
  EXPECT_EQ(eval("MSGLIST({{1, 2, 3, 4, 5, 6}, {'a', 'b', 'c', 'd', 'e', 'f'}})").asNumber(), 1);
  modal.verify();
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
}

// Placed by text rows of 16 pixels and columns of 8; the list and its button
// follow the size of the dialog's frame.
TEST_F(ToolsTest, AValueListKeepsItsLayoutAsItIsResized) {
  struct Seen {
    QPoint at;
    QSize client, outer;
    QRect list;
    QPoint button;  // in the frame's terms
    QString font;
    int fontPixels = 0;
  };
  std::vector<Seen> seen;
  auto look = [&seen](QWidget* w) {
    Seen s;
    s.at = w->frameGeometry().topLeft();
    s.client = w->size();
    s.outer = w->frameGeometry().size();
    const QPoint client = w->geometry().topLeft() - w->frameGeometry().topLeft();
    s.list = w->findChild<QListWidget*>()->geometry();
    // The button position is moved from client terms into frame terms, matching the outer size it
    // is checked against.
    s.button = w->findChild<QPushButton*>()->pos() + client;
    s.font = w->font().family();
    s.fontPixels = w->font().pixelSize();
    seen.push_back(s);
  };
  modal.on(ModalKind::Dialog).withTitle("Array list").drive([&](QWidget* w) {
    look(w);
    w->resize(800, 300);
    look(w);
    QTest::keyClick(w->findChild<QListWidget*>(), Qt::Key_Escape);
  });
  EXPECT_EQ(eval("MSGLIST({'uno', 'dos'})").asNumber(), 1);
  modal.on(ModalKind::Dialog).withTitle("Otra").drive([&](QWidget* w) {
    look(w);
    QTest::keyClick(w->findChild<QListWidget*>(), Qt::Key_Escape);
  });
  eval("MSGLIST({'uno'}, 'Otra', 2, 3, 12, 53)");
  modal.verify();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].at, QPoint(72, 144));  // rows 9 to 22, columns 9 to 95
  EXPECT_EQ(seen[0].client, QSize(688, 208));
  EXPECT_EQ(seen[0].font, kit::TFont("Courier", 0, 9).font().family());
  EXPECT_EQ(seen[0].fontPixels, 9);
  EXPECT_EQ(seen[1].client, QSize(800, 300));
  for (const Seen& s : seen) {
    EXPECT_EQ(s.list, QRect(0, 0, s.outer.width() - 17, s.outer.height() - 69));
    // The list keeps a 17-pixel strip beside it and a 69-pixel strip below it, and the button sits
    // 84 pixels from the right and 57 from the bottom of the frame, before and after resizing to
    // 800 by 300.
    EXPECT_EQ(s.button, QPoint(s.outer.width() - 84, s.outer.height() - 57));
  }
  EXPECT_EQ(seen[2].at, QPoint(24, 32));
  // For arguments 2, 3, 12, 53: 3 columns × 8 = 24 and 2 rows × 16 = 32 give the corner. (53 − 3)
  // × 8 = 400 and (12 − 2) × 16 = 160 give the client size.
  EXPECT_EQ(seen[2].client, QSize(400, 160));
}

}  // namespace
}  // namespace reports

namespace reports {
namespace {

TEST_F(ToolsTest, MemoryIsGivenBackAtMostEveryTwoSeconds) {
  int releases = 0;
  auto previous = setMemoryReleaser([&] { ++releases; });
  // Moving the clock on by 1000 hours guarantees the first call releases memory.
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
  // The previous releaser is put back so later tests are unaffected.
  setMemoryReleaser(previous);
}

}  // namespace
}  // namespace reports

namespace reports {
namespace {

TEST_F(ToolsTest, AScriptDrawsBoxesAndTextsInTheFontsAndPenItMade) {
  write("FORMS/CAJAS",
        "PUBLICA('oNegrita', ACTIVAFONT('Arial', 0, -60, oPrn, .T.))\r\n"
        "PUBLICA('oCursiva', ACTIVAFONT('Courier New', 30, -50, oPrn, .F., .T.))\r\n"
        "PUBLICA('oPen', ACTIVAPEN(oPrn, 6))\r\n"
        "CAJARECT(1, 1, 4, 8, oPrn, oPen)\r\n"
        "CAJARECT(1500, 300, 1800, 1200, oPrn, oPen, 2)\r\n"
        "CAJARECT(10, 10, 20, 20, oPrn, oPen, 3)\r\n"
        "oPrn:Say(1300, 300, 'TOTAL', oNegrita)\r\n"
        "oPrn:Say(1400, 300, 'Nota', oCursiva)\r\n"
        "oPrn:EndPage()\r\n");
  kit::TPrinter printer("cajas", true);
  rt->declarePublic("oPrn", kit::printerObject(printer));
  run("CAJAS");
  ASSERT_TRUE(errors.empty()) << errors.front();
  ASSERT_EQ(printer.document()->aMeta.size(), 1u);

  // The same page drawn by the device's own calls: centimetres through its
  // conversion, the fonts' height before width, nothing for unit 3.
  kit::TPrinter expected("esperado", true);
  // The pen and fonts are made as the script asked for them. ACTIVAFONT('Arial', 0, -60, ...)
  // corresponds to MakeFont("Arial", -60, 0, ...).
  const QPen pen = expected.MakePen(6, 0);
  const QFont bold = expected.MakeFont("Arial", -60, 0, true, false);
  const QFont italic = expected.MakeFont("Courier New", -50, 30, false, true);
  // Cmtr2Pix returns top and left as a pair, so the centimetre box's corners are converted one
  // pair at a time.
  const auto [top, left] = expected.Cmtr2Pix(1, 1);
  const auto [bottom, right] = expected.Cmtr2Pix(4, 8);
  expected.Box(top, left, bottom, right, &pen);
  expected.Box(1500, 300, 1800, 1200, &pen);
  expected.Say(1300, 300, "TOTAL", &bold);
  expected.Say(1400, 300, "Nota", &italic);
  expected.EndPage();

  const QImage page = pageImage(*printer.document());
  EXPECT_TRUE(page == pageImage(*expected.document()));
  EXPECT_LT(qGray(page.pixel(left, (top + bottom) / 2)), 128) << "the box in centimetres";
  // Point x 300, y 1650 is on the left edge of the pixel box spanning rows 1500 to 1800. This
  // shows CAJARECT takes top, left, bottom, right.
  EXPECT_LT(qGray(page.pixel(300, 1650)), 128) << "the box in pixels";
  // Point (10, 15) lies inside the unit-3 box, which must stay white.
  EXPECT_EQ(qGray(page.pixel(10, 15)), 255) << "unit 3 draws nothing";
}

TEST_F(ToolsTest, AHeaderScriptRunsFromTheReportFolder) {
  write("FORMS/RPO/CAB.RPO", "[== Encabezado ==]\r\n'Pagina ' + LTRIM(STR(nPag))\r\n");
  write("FORMS/CAB.RPO", "[== Otro ==]\r\n");
  write("FORMS/INFVTA",
        "VKCONFIR(.F.)\r\n"
        "[Ventas]\r\n"
        "CABEZAINF('CAB.RPO')\r\n"
        "[fin]\r\n"
        "Set(_SET_ALTFILE, '')\r\n");
  std::filesystem::create_directories(folder / "TEMP");
  const struct {
    const char* folderVar;  // nullptr: CDIRRPO does not exist
    const char* printed;
  } cases[] = {
      {"RPO\\", "\r\n[Ventas]\r\n[== Encabezado ==]\r\nPagina 3\r\n[fin]"},
      {nullptr, "\r\n[Ventas]\r\n[== Otro ==]\r\n[fin]"},
  };
  for (const auto& c : cases) {
    // A fresh frame on each pass keeps the privates, CDIRRPO among them, from one case out of the
    // next.
    xb::Frame frame(*rt, "INFORME");
    rt->declarePrivate("Conforme", Value::text(" "));
    rt->declarePrivate("Salir", Value::logical(false));
    rt->declarePrivate("ReciboPV", Value::text(""));
    rt->declarePrivate("nPag", Value::integer(3));
    if (c.folderVar) rt->declarePrivate("CDIRRPO", Value::text(c.folderVar));
    rt->assign("SAL_DSK", Value::text("TEMP\\AI000001.txt"));
    run("INFVTA");
    // With CDIRRPO set to "RPO\", the header comes from FORMS/RPO/CAB.RPO and its expression line
    // evaluates to "Pagina 3" from nPag. Without it, FORMS/CAB.RPO is used.
    EXPECT_EQ(read("TEMP/AI000001.txt"), c.printed) << (c.folderVar ? c.folderVar : "none");
  }
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
}

TEST_F(ToolsTest, TheAdditionalReportsTableIsOpenedAloneAndLeftAsItWas) {
  ASSERT_NO_FATAL_FAILURE(writeAdditionalReports({"COMPRAS", "VENTAS"}));
  const std::string table = (folder / "INFAD.DBF").string();
  ASSERT_TRUE(dbf::Table::create((folder / "OTRA.DBF").string(), {{"X", 'C', 1, 0}}));
  eval("DBUSEAREA(.T., , 'OTRA', 'OTRA', .T.)");
  // INCINFAD opens INFAD under the alias INFORADIC, then closes it and selects OTRA again.
  eval("INCINFAD()");
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
  EXPECT_EQ(textOf("ALIAS()"), "OTRA") << "the caller's area is selected again";
  EXPECT_EQ(eval("SELECT('INFORADIC')").asNumber(), 0) << "closed again";

  // Held by another workstation, it cannot be had alone: the open fails
  // (the handler hears of it), the caller's table stays open and selected,
  // and no list of reports is offered.
  std::unique_ptr<dbf::Table> holder;
  // The holder opens the table shared, so an exclusive open elsewhere fails with "21 DBUSEAREA".
  ASSERT_TRUE(dbf::Table::open(table, dbf::OpenOptions{}, &holder));
  for (const char* call : {"INCINFAD()", "EMIINFAD()"}) {
    errors.clear();
    eval(call);
    EXPECT_EQ(errors, std::vector<std::string>{"21 DBUSEAREA"}) << call;
    EXPECT_EQ(textOf("ALIAS()"), "OTRA") << call;
    EXPECT_TRUE(eval("USED()").asLogical()) << call;
    EXPECT_EQ(eval("SELECT('INFORADIC')").asNumber(), 0) << call;
  }
  EXPECT_EQ(holder->recCount(), 2u);
  ASSERT_TRUE(holder->go(2));
  // The table keeps its two records; the second is VENTAS, blank-padded to eight characters.
  EXPECT_EQ(holder->getString(0), "VENTAS  ");
}

TEST_F(ToolsTest, TheKeyTextsReachTheirFieldsByCreationOrder) {
  const struct {
    const char* k1;
    const char* k2;
    const char* k3;
    const char* k4;
    // what fields 15, 17, 19 and 21 show then; every other field stays blank
    const char* f15;
    const char* f17;
    const char* f19;
    const char* f21;
    bool enter;  // an Enter reached field 21
  } cases[] = {
      {"1", "B", "C", "D", "1", "", "", "D", false},
      {"2", "B", "C", "D", "2", "B", "", "D", false},
      {"5", "B", "C", "", "5", "", "C", "", true},
      {"25", "B", "C", "D", "25", "B", "C", "D", false},
  };
  for (const auto& c : cases) {
    kit::TDialog dlg(0, 0, 400, 300, "Claves", nullptr, true);
    std::vector<std::string> values(22, std::string(6, ' '));
    std::vector<kit::TGet*> fields;
    bool enter = false;
    for (int i = 0; i < 22; ++i) {
      auto* g = new kit::TGet(&dlg, 4 + 17 * i, 10, 100, 16, kit::Binding::of(values[static_cast<std::size_t>(i)]));
      dlg.AddControl(g);
      fields.push_back(g);
    }
    // fields[20] is the twenty-first field; its key handler records whether an Enter reached it.
    fields[20]->bKeyDown = [&](int key, int) {
      if (key == kit::VK_RETURN) enter = true;
    };
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    rt->declarePublic("oDlg", kit::objectOf(&dlg));
    rt->declarePublic("CKEYINF1", Value::text(c.k1));
    rt->declarePublic("CKEYINF2", Value::text(c.k2));
    rt->declarePublic("CKEYINF3", Value::text(c.k3));
    rt->declarePublic("CKEYINF4", Value::text(c.k4));
    eval("PONEKEYB(oDlg)");
    QApplication::processEvents();
    for (int i = 1; i <= 22; ++i) {
      const char* want = i == 15 ? c.f15 : i == 17 ? c.f17 : i == 19 ? c.f19 : i == 21 ? c.f21 : "";
      EXPECT_EQ(fields[static_cast<std::size_t>(i - 1)]->text().trimmed(), want) << c.k1 << " field " << i;
    }
    EXPECT_EQ(enter, c.enter) << c.k1;
    dlg.close();
  }
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
}

// A dialog from a template counts its template's items first, labels
// without an id among them, a redefined item in its item's place, then what
// was made in code.
TEST_F(ToolsTest, TheKeyTextsCountTheTemplatesControlsFirst) {
  // Items 1 to 20: odd ones fields 101, 103 ..., even ones labels (-1).
  std::string rc =
      "TECLAS DIALOG 0, 0, 240, 260\nSTYLE WS_POPUP | WS_CAPTION\nCAPTION \"Claves\"\n"
      "FONT 8, \"MS Sans Serif\"\nBEGIN\n";
  for (int i = 1; i <= 20; ++i) {
    const std::string y = std::to_string(4 + 12 * ((i - 1) / 2)), x = i % 2 ? "10" : "120";
    // Item i sits on row 4 + 12 × ((i − 1) / 2), odd items at x 10 and even ones at x 120. For
    // example, item 3 is EDITTEXT 103 at y 16, with the label that is item 4 beside it.
    rc += i % 2 ? "  EDITTEXT " + std::to_string(100 + i) + ", " + x + ", " + y + ", 90, 10\n"
                : "  LTEXT \"Etiqueta\", -1, " + x + ", " + y + ", 90, 10\n";
  }
  rc += "END\n";
  write("TECLAS.rc", rc);
  // The resource script is loaded from the test folder before the dialog is built from TECLAS.
  resources.emplace(folder.string());
  kit::SetResources("TECLAS.DLL");

  kit::TDialog dlg("TECLAS");
  // Item 117 redefined after the dialog was built; control 21 made in code.
  std::string redefined(6, ' '), made(6, ' ');
  auto* onItem = new kit::TGet(&dlg, 117, kit::Binding::of(redefined));
  auto* inCode = new kit::TGet(&dlg, 200, 10, 100, 16, kit::Binding::of(made));
  dlg.AddControl(inCode);
  bool enter = false;
  inCode->bKeyDown = [&](int key, int) {
    if (key == kit::VK_RETURN) enter = true;
  };
  dlg.show();
  dlg.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  rt->declarePublic("oDlg", kit::objectOf(&dlg));
  rt->declarePublic("CKEYINF1", Value::text("25"));
  rt->declarePublic("CKEYINF2", Value::text("B"));
  rt->declarePublic("CKEYINF3", Value::text("C"));
  rt->declarePublic("CKEYINF4", Value::text(""));
  eval("PONEKEYB(oDlg)");
  QApplication::processEvents();

  auto shown = [&](int id) {
    auto* e = qobject_cast<QLineEdit*>(dlg.item(id));
    // A missing or non-edit item yields a readable placeholder instead of a null dereference.
    return e ? e->text().trimmed() : QString("(no field %1)").arg(id);
  };
  // As with key "25" in the previous test, items 15, 17 and 19 get the texts and control 21 gets
  // the Enter. Here items 15 and 19 are the template's fields 115 and 119, item 17 is the
  // redefined 117, and control 21 is the one made in code.
  EXPECT_EQ(shown(115), "25");
  EXPECT_EQ(onItem->text().trimmed(), "B");
  EXPECT_EQ(shown(119), "C");
  EXPECT_TRUE(enter);
  for (int id : {101, 103, 105, 107, 109, 111, 113}) EXPECT_EQ(shown(id), "") << id;
  dlg.close();
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
}

}  // namespace
}  // namespace reports

namespace reports {
namespace {

class ViewerTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    // The main frame, published as oWin, is where SEETEXTO opens its window when no modal screen
    // is active.
    frame = new kit::TMdiFrame("Principal");
    frame->resize(1000, 700);
    frame->show();
    rt->declarePublic("oWin", kit::objectOf(frame));
    write("TEMP/LISTA.TXT", "Primera\r\nSegunda \xDA\r\nTercera");
  }
  void TearDown() override {
    // The frame is deleted before the base teardown closes tables and drops the binding.
    delete frame;
    ToolsTest::TearDown();
  }
  // Leaves the viewer through its menu, with the mouse.
  static void leave(QWidget* viewer) {
    auto* menu = viewer->findChild<QMenuBar*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    QAction* salir = menu->actions().front();
    EXPECT_EQ(salir->text(), "&Salir del Previsualizador");
    // The single menu action is clicked at the centre of its geometry.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(salir).center());
    QApplication::processEvents();
  }
  kit::TMdiFrame* frame = nullptr;
};

TEST_F(ViewerTest, ATextFileShowsInAGridInAWindowOfTheMainFrame) {
  modal.on(ModalKind::MsgInfo, "El archivo TEMP\\NADA.TXT no existe.").press(1);
  eval("SEETEXTO('TEMP\\NADA.TXT')");
  modal.verify();
  // A missing file brings an information message and opens no window.
  EXPECT_TRUE(kit::mdiChildren(*frame).empty());

  eval("SEETEXTO('TEMP\\LISTA.TXT')");  // returns with the window open
  QApplication::processEvents();
  auto children = kit::mdiChildren(*frame);
  ASSERT_EQ(children.size(), 1u);
  kit::TMdiChild* viewer = children.front();
  EXPECT_EQ(viewer->cTitle(), "Visualizador de archivo texto");
  const QRect client = frame->oWndClient()->rect();
  // The viewer fills the frame's client area less 10 pixels of width and 100 of height.
  EXPECT_EQ(viewer->geometry(), QRect(0, 0, client.width() - 10, client.height() - 100));
  auto* grid = viewer->findChild<QTableView*>();
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->model()->rowCount(), 3);
  EXPECT_EQ(grid->model()->index(1, 0).data().toString(), QString::fromUtf8("Segunda Ú"));
  EXPECT_EQ(grid->model()->index(2, 0).data().toString(), "Tercera");
  EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "Archivo TEMP\\LISTA.TXT");
  EXPECT_FALSE(grid->showGrid());
  EXPECT_EQ(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

  const int wide = grid->width();
  viewer->resize(viewer->width() - 200, viewer->height());
  QApplication::processEvents();
  // Shrinking the window by 200 pixels shrinks the grid by exactly 200.
  EXPECT_EQ(grid->width(), wide - 200) << "the grid follows the window";

  leave(viewer);
  EXPECT_TRUE(kit::mdiChildren(*frame).empty());
}

// Opened by the script of a modal screen it belongs to that screen, so the
// user can reach it while the screen is open.
TEST_F(ViewerTest, AViewerOpenedFromAModalScreenBelongsToIt) {
  modal.on(ModalKind::Dialog).withTitle("Formulario").drive([&](QWidget* screen) {
    eval("SEETEXTO('TEMP\\LISTA.TXT')");
    QApplication::processEvents();
    // The viewer is found by its object name as a child of the modal screen, a window of its own,
    // and not an MDI child of the frame.
    QPointer<QWidget> viewer = screen->findChild<QWidget*>(QStringLiteral("textFileViewer"));
    ASSERT_FALSE(viewer.isNull());
    EXPECT_TRUE(viewer->isWindow());
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(kit::mdiChildren(*frame).empty());
    leave(viewer);
    EXPECT_TRUE(viewer.isNull() || !viewer->isVisible());
    // Ending the screen with IDOK lets Activate below return so verify can run.
    static_cast<kit::TDialog*>(screen)->End(kit::IDOK);
  });
  kit::TDialog screen(0, 0, 200, 300, "Formulario", nullptr, true);
  // The drive callback registered above runs once this modal screen appears.
  screen.Activate();
  modal.verify();
}

TEST_F(ToolsTest, ATableBrowsesWithEveryFieldAndIsLeftAsItWas) {
  std::vector<dbf::FieldDef> fields;
  for (int i = 1; i <= 9; ++i) fields.push_back({"CAMPO" + std::to_string(i), 'C', 4, 0});
  const std::string table = (folder / "ANCHA.DBF").string();
  ASSERT_TRUE(dbf::Table::create(table, fields));
  {
    std::unique_ptr<dbf::Table> t;
    dbf::OpenOptions o;
    o.exclusive = true;
    ASSERT_TRUE(dbf::Table::open(table, o, &t));
    for (const char* row : {"A", "B", "C"}) {
      ASSERT_TRUE(t->appendBlank());
      for (int i = 0; i < 9; ++i) ASSERT_TRUE(t->putString(i, row + std::to_string(i + 1)));
    }
    ASSERT_TRUE(t->close());
  }
  ASSERT_TRUE(dbf::Table::create((folder / "OTRA.DBF").string(), {{"X", 'C', 1, 0}}));
  eval("DBUSEAREA(.T., , 'ANCHA', 'ANCHA', .T.)");
  // OTRA is opened last, so it is the selected area when the browse starts.
  eval("DBUSEAREA(.T., , 'OTRA', 'OTRA', .T.)");
  modal.on(ModalKind::Dialog).withTitle("ANCHA").drive([](QWidget* w) {
    auto* grid = w->findChild<QTableView*>();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->model()->columnCount(), 9);
    EXPECT_EQ(grid->model()->headerData(8, Qt::Horizontal).toString(), "CAMPO9");
    ASSERT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(grid->model()->index(2, 8).data().toString().trimmed(), "C9");
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down);
    // Two Downs from row 0 land on the third record, C.
    EXPECT_EQ(grid->currentIndex().row(), 2);
    test::clickDrawn(w, "&Salir");
  });
  eval("HACEBROWSE('ANCHA')");
  modal.verify();
  EXPECT_EQ(textOf("ALIAS()"), "OTRA");
  // Moving in the grid does not change the table: ANCHA is back on record 1 and OTRA is selected
  // again.
  EXPECT_EQ(eval("ANCHA->(RECNO())").asNumber(), 1) << "the record it stood on";
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
}

}  // namespace
}  // namespace reports
