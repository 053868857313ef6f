/*
 * Exercises the report runtime over a CLIENTES table. SetUp creates the table with six clients
 * stored out of code order, opens it through the runtime and indexes it by CODIGO, so moving
 * through records follows code order. Some tests call applySelection, clearSelection and
 * filterTitle directly. Others write a report script and its body into FORMS, run it with INFORM1,
 * and drive each dialog it opens from the modal queue. Those tests then check the printed output
 * file, the visible records and the script variables. The helpers find controls by accessible name
 * and act on them with the mouse and keyboard.
 */
#include "reports/runtime.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include "base/util.h"
#include "dbf/value.h"
#include "gui/browse.h"
#include "gui/browse_object.h"
#include "gui/controls.h"
#include "gui/gdi.h"
#include "gui/sbutton.h"
#include "host/confine.h"
#include "reports/selection.h"
#include "ui/errors.h"
#include "clicks.h"
#include "script_test.h"

namespace reports {
namespace {

using kit::ModalKind;
using xb::Value;

// Clients in code order; names and towns padded by their fields.
const struct {
  // CODIGO is five characters wide, so these four-character codes come back with a trailing space.
  // The lookup results "C004 " show this.
  const char* code;
  const char* name;
  const char* town;
  double balance;
  const char* since;  // YYYYMMDD
} kClients[] = {
    {"C001", "ACME LTDA", "BOGOTA", 100, "20100115"},  {"C002", "ACME", "CALI", 250, "20100301"},
    {"C003", "BETA \"X\"", "BOGOTA", 150, "20091231"}, {"C004", "GAMMA", "BOGOTA", 300, "20100228"},
    {"C005", "ACMEX", "MEDELLIN", 50, "20100101"},     {"D001", "DELTA", "BOGOTA", 120, "20110601"},
};

class ReportTest : public scripts::test::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    base::registerUtil(*rt);
    registerReportRuntime(*rt);
    binding.emplace(*rt);
    const std::string table = (folder / "CLIENTES.DBF").string();
    // FECHA is a date field, and SALDO is numeric with no decimals.
    ASSERT_TRUE(dbf::Table::create(table, {{"CODIGO", 'C', 5, 0},
                                           {"NOMBRE", 'C', 20, 0},
                                           {"CIUDAD", 'C', 15, 0},
                                           {"SALDO", 'N', 10, 0},
                                           {"FECHA", 'D', 8, 0}}));
    std::unique_ptr<dbf::Table> t;
    dbf::OpenOptions o;
    o.exclusive = true;
    // The table is opened exclusively only to append the rows. It is closed before the runtime
    // opens it.
    ASSERT_TRUE(dbf::Table::open(table, o, &t));
    // Stored out of code order, so the index order shows.
    for (int i : {3, 0, 5, 1, 4, 2}) {
      ASSERT_TRUE(t->appendBlank());
      ASSERT_TRUE(t->putString(0, kClients[i].code));
      ASSERT_TRUE(t->putString(1, kClients[i].name));
      ASSERT_TRUE(t->putString(2, kClients[i].town));
      ASSERT_TRUE(t->putNumber(3, kClients[i].balance));
      // Dates are given as YYYYMMDD text and stored as the day number julianFromDtos returns.
      ASSERT_TRUE(t->putDate(4, dbf::julianFromDtos(kClients[i].since)));
    }
    ASSERT_TRUE(t->close());
    // Reopens the table through the runtime under alias CLI.
    eval("DBUSEAREA(.T., , 'CLIENTES', 'CLI', .F.)");
    // Builds an index on CODIGO and gives it focus. DBGOTOP and DBSKIP then walk C001 to D001,
    // whatever the storage order.
    eval("ORDCREATE('CLIENTES.CDX', 'CODIGO', 'CODIGO')");
    eval("ORDSETFOCUS('CODIGO')");
    ASSERT_TRUE(errors.empty()) << errors.front();
  }
  void TearDown() override {
    // Closes every area before the binding and the base fixture go away.
    eval("DBCLOSEALL()");
    binding.reset();
    ScriptTest::TearDown();
  }

  // The codes of the records the area shows now, in order.
  std::string visibleCodes() {
    // Moves through the area from its top with any filter in force, so an empty string means no
    // record is visible.
    std::string out;
    eval("DBGOTOP()");
    while (!eval("EOF()").asLogical()) {
      // TRIM drops the padding, so the codes are joined by single spaces.
      out += (out.empty() ? "" : " ") + textOf("TRIM(CODIGO)");
      eval("DBSKIP()");
    }
    return out;
  }

  // A report script over CLIENTES that opens the pre-print dialog, and its
  // body, which lists the records it is given under the filter's title.
  // start: the script's aMPreImp; flags: PANTAINF1's arguments from lDates on.
  void writeReport(const char* criteria, const char* start = "{'', '', NIL, NIL, '', NIL, '', NIL, NIL}",
                   const char* flags = ".F.") {
    // aMPreImp gives the start values of the pre-print dialog. The criteria list names the fields
    // offered as Criterio.
    write("FORMS/INFCLI", "PUBLICA('aMPreImp', " + std::string(start) +
                              ")\r\n"
                              "PANTAINF1({'Codigo'}, {'CODIGO', 'NOMBRE'}, {'Codigo', 'Nombre'}, 'Clientes', " +
                              std::string(criteria) + ", " + flags + ")\r\n");
    // The body's file name is the script name plus C and .RPO. The body prints a line for each
    // kept record, CODIGO and then the trimmed name. The padded code makes "C003 " + " " + "BETA
    // \"X\"" show two spaces.
    write("FORMS/INFCLIC.RPO",
          "VKCONFIR(.F.)\r\n"
          "[CLIENTES]\r\n"
          "cTitFiltro\r\n"
          "{|| QOut(CODIGO + ' ' + TRIM(NOMBRE))}\r\n"
          "Set(_SET_ALTFILE, '')\r\n");
    // These privates are declared in the calling frame. SAL_DSK names the output file under TEMP,
    // which must exist.
    rt->declarePrivate("Conforme", Value::text(" "));
    rt->declarePrivate("Salir", Value::logical(false));
    rt->declarePrivate("ReciboPV", Value::text(""));
    rt->declarePrivate("cTitFiltro", Value::text(""));
    rt->assign("SAL_DSK", Value::text("TEMP\\AI000001.txt"));
    std::filesystem::create_directories(folder / "TEMP");
  }

  template <class W>
  static W* named(QWidget* w, const char* name) {
    for (auto* g : w->findChildren<W*>())
      if (g->accessibleName() == QString::fromUtf8(name)) return g;
    ADD_FAILURE() << "no control " << name;
    return nullptr;
  }
  static kit::TGet* field(QWidget* w, const char* name) { return named<kit::TGet>(w, name); }
  // The window is active again after each list it opened, as for a user.
  static void type(kit::TGet* g, const char* text) {
    // An earlier lookup list took the activation, so the window is activated again before
    // clicking. The click lands near the field's left edge.
    g->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(g->window()));
    QTest::mouseClick(g, Qt::LeftButton, {}, QPoint(4, g->height() / 2));
    QTest::keyClick(g, Qt::Key_Home);
    QTest::keyClicks(g, text);
    // Tab leaves the field. In AReportScript, leaving Hasta with a code that is not in the table
    // opens the lookup list.
    QTest::keyClick(g, Qt::Key_Tab);
  }
  // Picks the item at position n (from 0) of a list with the keyboard.
  static void pick(QComboBox* combo, int n) {
    combo->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(combo->window()));
    combo->setFocus();
    // Home returns to item 0, so n presses of Down land on item n.
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < n; ++i) QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Tab);
  }

  std::optional<kit::RuntimeBinding> binding;
};

TEST_F(ReportTest, IntervalAndCriteriaKeepTheRightRecords) {
  // For the upper bound, keys that begin with it are inside, so "D" keeps D001. With =, a name
  // that begins with the value is kept, so ACME takes ACME LTDA, ACME and ACMEX, while == needs
  // the whole padded field. An empty second value drops the criteria. The SALDO range from 100 to
  // 200 keeps C001 (100), C003 (150) and D001 (120). Text shaped like code is compared as data, so
  // it matches nothing.
  const struct {
    const char* what;
    const char* key1;
    const char* key2;
    const char* field;
    const char* op1;
    const char* value1;
    const char* op2;
    const char* value2;
    const char* kept;
  } cases[] = {
      {"interval alone", "C002", "C004", "", "=", "", "=", "", "C002 C003 C004"},
      {"upper bound takes keys beginning with it", "C002", "D", "", "=", "", "=", "", "C002 C003 C004 C005 D001"},
      {"= keeps names beginning with the value", "", "", "NOMBRE", "=", "ACME", "=", "ACME", "C001 C002 C005"},
      {"== keeps the padded field equal to the value", "", "", "NOMBRE", "==", "ACME", "==", "ACME", "C002"},
      {"$ keeps names holding the value", "", "", "NOMBRE", "$", "ME", "$", "ME", "C001 C002 C005"},
      {"$ as second operator only", "", "", "NOMBRE", ">", "TA", "$", "", "C001 C002 C003 C004 C005 D001"},
      {"a number range", "", "", "SALDO", ">=", "100", "<=", "200", "C001 C003 D001"},
      {"a typed quote is data", "", "", "NOMBRE", "=", "BETA \"X\"", "=", "BETA \"X\"", "C003"},
      {"typed text that looks like code is data", "", "", "NOMBRE", "=", "\") .OR. .T. .OR. (\"", "=",
       "\") .OR. .T. .OR. (\"", ""},
      {"only the first value: no criteria", "", "", "NOMBRE", "=", "ZZZ", "=", "", "C001 C002 C003 C004 C005 D001"},
      {"interval and criteria together", "C001", "C004", "CIUDAD", "=", "BOGOTA", "=", "BOGOTA", "C001 C003 C004"},
  };
  for (const auto& c : cases) {
    Selection s;
    s.key1 = c.key1;
    s.key2 = c.key2;
    s.field = c.field;
    s.op1 = c.op1;
    s.op2 = c.op2;
    s.value1 = Value::text(c.value1);
    s.value2 = Value::text(c.value2);
    // applySelection returns whether any record is kept. When none is, the test expects false and
    // all six records still visible.
    const bool any = applySelection(*rt, s);
    EXPECT_EQ(any, std::string(c.kept) != "") << c.what;
    EXPECT_EQ(visibleCodes(), std::string(c.kept).empty() ? "C001 C002 C003 C004 C005 D001" : c.kept) << c.what;
    // The selection is cleared before the next case, so each case starts from the whole table.
    clearSelection(*rt);
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(ReportTest, TheFilterTitleNamesBothHalves) {
  Selection s;
  s.field = "CIUDAD";
  s.op1 = ">=";
  s.value1 = Value::text("BOGOTA    ");
  s.op2 = "<=";
  s.value2 = Value::text("CALI  ");
  // The values are trimmed, and both halves are named with the field and their operator.
  EXPECT_EQ(filterTitle(*rt, s), "Filtro: Desde CIUDAD>=BOGOTA Hasta CIUDAD<=CALI");
  s.value1 = Value::text("   ");
  // A blank first value gives no title at all.
  EXPECT_EQ(filterTitle(*rt, s), "");
}

TEST_F(ReportTest, AReportScriptPrintsTheChosenRecords) {
  xb::Frame frame(*rt, "REPORTE");
  writeReport("{'CIUDAD', 'SALDO'}");
  modal.on(ModalKind::Dialog).withTitle("Interface Preimpresión  :  Clientes").drive([&](QWidget* w) {
    type(field(w, "Desde"), "C002");
    // C009 is not in the table, so the list queued below opens. Its row 3, C004, becomes the upper
    // bound.
    type(field(w, "Hasta"), "C009");  // not a code: the list opens
    // The value is typed in lower case but read back upper-cased, and it is copied into Valor 2.
    type(field(w, "Valor 1"), "bogota");
    EXPECT_EQ(field(w, "Valor 2")->text().trimmed(), "BOGOTA") << "the first value is copied";
    test::clickDrawn(w, "&Imprimir");
    // C002 to C004 in BOGOTA keeps C003 and C004, because C002 is in CALI.
    EXPECT_EQ(read("TEMP/AI000001.txt"),
              "\r\n[CLIENTES]\r\nFiltro: Desde CIUDAD=BOGOTA Hasta CIUDAD=BOGOTA\r\nC003  BETA \"X\"\r\nC004  GAMMA");

    // No name matches zzz. The "Condición no se cumple" alert queued below answers this second
    // Imprimir.
    type(field(w, "Valor 1"), "zzz   ");
    test::clickDrawn(w, "&Imprimir");
    test::clickDrawn(w, "&Cancelar");
  });
  modal.on(ModalKind::Dialog).withTitle("Seleccione Segundo dato  -  [Ordenado por Codigo]").drive([](QWidget* w) {
    auto* grid = w->findChild<QTableWidget*>();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 6);
    EXPECT_EQ(grid->item(3, 0)->text(), "C004 ");
    for (int i = 0; i < 3; ++i) QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Return);
  });
  modal.on(ModalKind::Alert, "Condición no se cumple").withTitle("Atenci").press(1);
  eval("INFORM1('INFCLI')");
  modal.verify();
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
  // The body name was built from INFCLI, giving INFCLIc.rpo.
  EXPECT_EQ(textOf("cCuerpo"), "INFCLIc.rpo");
  EXPECT_EQ(visibleCodes(), "C001 C002 C003 C004 C005 D001") << "the filter is cleared after the report";
}

}  // namespace
}  // namespace reports

namespace reports {
namespace {

TEST_F(ReportTest, ThePrintChoiceStopsTheScriptWhenCancelled) {
  // The script keeps nOpc from SELECCFRM and then sets cSigue. Cancelling must stop the script
  // before its second line runs.
  write("FORMS/ELIGE", "PUBLICA('nOpc', SELECCFRM('Original', 'Copia'))\r\nPUBLICA('cSigue', 'si')\r\n");
  const struct {
    bool cancel;
    double option;
    bool goesOn;
  } cases[] = {{false, 2, true}, {true, 2, false}};
  for (const auto& c : cases) {
    eval("PUBLICA('cSigue', 'no')");
    modal.on(ModalKind::Dialog).drive([&](QWidget* w) {
      // Trying to close the window does not close it. Only the buttons end the choice.
      w->close();  // the close box does nothing here
      EXPECT_TRUE(w->isVisible());
      test::chooseOption(w, "Copia");
      test::clickDrawn(w, c.cancel ? "&Cancelar" : "&Imprimir");
    });
    run("ELIGE");
    modal.verify();
    // Copia is the second option, so nOpc is 2 whichever button ends the dialog.
    EXPECT_EQ(eval("nOpc").asNumber(), c.option);
    EXPECT_EQ(textOf("cSigue"), c.goesOn ? "si" : "no");
  }
}

TEST_F(ReportTest, TheDestinationDialogTakesCopiesOnlyForThePrinter) {
  modal.on(ModalKind::Dialog).withTitle("Destino Informe").drive([](QWidget* w) {
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    auto* copies = w->findChild<kit::TGet*>();
    ASSERT_NE(copies, nullptr);
    // The copies field is disabled until Impresora is chosen. Choosing it enables the field and
    // gives it the focus.
    EXPECT_FALSE(copies->isEnabled());
    test::chooseOption(w, "Impresora");
    ASSERT_TRUE(copies->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), copies);
    QTest::keyClicks(copies, "3");  // the first key replaces the 1
    QTest::keyClick(copies, Qt::Key_Tab);
    test::clickDrawn(w, "&Aceptar");
  });
  const Value r = eval("CNTCOPIAS()");
  modal.verify();
  ASSERT_TRUE(r.isArray());
  // The result is an array. Its first item is 2 here and its second is the 3 copies typed.
  EXPECT_EQ(r.items()[0].asNumber(), 2);
  EXPECT_EQ(r.items()[1].asNumber(), 3);
  EXPECT_FALSE(r.items()[2].asLogical());
}

}  // namespace
}  // namespace reports

namespace reports {
namespace {

TEST_F(ReportTest, TheLookupListSearchesByAChosenFieldFromTheCurrentRow) {
  const struct {
    const char* what;
    int startRow;      // where the list starts
    int byTitle;       // position of the searched field's title
    const char* text;  // typed into "Dato a buscar"
    int foundRow;      // where the grid stands after the search
    bool choose;       // Enter on it, else Cancelar
    const char* result;
  } cases[] = {
      {"a name found further down", 0, 1, "gam", 3, true, "C004 "},
      {"the search goes on from the top", 4, 1, "acme l", 0, true, "C001 "},
      {"a code, by the first title", 0, 0, "D0", 5, true, "D001 "},
      {"nothing found: the grid stays", 2, 1, "zeta", 2, true, "C003 "},
      {"cancelled after a search", 0, 1, "delta", 5, false, "sin valor"},
  };
  for (const auto& c : cases) {
    // The grid rows follow code order, so the row is reached by skipping startRow records from the
    // top.
    eval("DBGOTO(" + std::to_string(c.startRow + 1) + ")");
    eval("DBGOTOP()");
    for (int i = 0; i < c.startRow; ++i) eval("DBSKIP()");
    modal.on(ModalKind::Dialog).withTitle("Seleccione Clientes").drive([&](QWidget* w) {
      EXPECT_EQ(kit::test::textsThatDoNotFit(w), QStringList()) << c.what;
      auto* grid = w->findChild<QTableWidget*>();
      ASSERT_NE(grid, nullptr);
      EXPECT_EQ(grid->currentRow(), c.startRow) << c.what;
      // Buscar opens the search dialog queued next. The search starts below the current row and
      // wraps to the top, so from row 4 "acme l" finds row 0, C001. A text that is not found
      // leaves the row where it was.
      test::clickDrawn(w, "&Buscar");
      EXPECT_EQ(grid->currentRow(), c.foundRow) << c.what;
      if (c.choose)
        QTest::keyClick(grid, Qt::Key_Return);
      else
        test::clickDrawn(w, "&Cancelar");
    });
    modal.on(ModalKind::Dialog).withTitle("Buscar texto").drive([&](QWidget* w) {
      // byTitle picks the column title whose field is searched. Title 0 searches CODIGO, so "D0"
      // finds D001.
      pick(w->findChild<QComboBox*>(), c.byTitle);
      auto* what = w->findChild<kit::TGet*>();
      what->setFocus();
      QTest::keyClicks(what, c.text);
      test::clickDrawn(w, "&Buscar");
    });
    // Enter returns the current row's CODIGO, padded. Cancelar returns the first argument, "sin
    // valor".
    const Value r = eval("BROWSAUX1('sin valor', {'CODIGO', 'NOMBRE'}, {'Codigo', 'Nombre'}, 'Clientes')");
    modal.verify();
    EXPECT_EQ(r.isText() ? r.asText() : "?", c.result) << c.what;
  }
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
}

// The first list shows in the list font the program had; the list colours
// it takes then leave "Ms Sans Serif" 5 x -1 to the next one.
TEST_F(ReportTest, TheLookupListShowsInTheListFontThatItsColoursThenChange) {
  const QFont startFont = kit::TFont("Courier New", 0, -20).font();
  const QFont listColoursFont = kit::TFont("Ms Sans Serif", 5, -1).font();
  // The two fonts must differ, or the checks could not tell which font a list used.
  ASSERT_NE(startFont, listColoursFont);
  rt->declarePublic("oFontLbx", kit::fontObject(startFont));
  std::vector<QFont> shown;
  for (int i = 0; i < 2; ++i)
    modal.on(ModalKind::Dialog).withTitle("Seleccione Clientes").drive([&](QWidget* w) {
      auto* grid = w->findChild<QTableWidget*>();
      ASSERT_NE(grid, nullptr);
      shown.push_back(grid->font());
      QTest::keyClick(grid, Qt::Key_Return);
    });
  eval("BROWSAUX1('', {'CODIGO'}, {'Codigo'}, 'Clientes')");
  eval("BROWSAUX1('', {'CODIGO'}, {'Codigo'}, 'Clientes')");
  modal.verify();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], startFont);
  EXPECT_EQ(shown[1], listColoursFont);
  // After the lists, oFontLbx holds the list-colours font.
  const QFont* now = kit::fontOf(rt->variable("oFontLbx"));
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(*now, listColoursFont);
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
}

TEST_F(ReportTest, ListColoursGoOnAScriptsGridAndChangeTheListFont) {
  QWidget parent;
  kit::TSBrowse grid(&parent);
  // The grid has one row and one column, enough to read the model's colours.
  grid.SetArray(std::make_shared<kit::VectorRows>(
      std::vector<std::vector<kit::GridValue>>{{kit::GridValue(std::string("uno"))}}));
  grid.AddColumn(std::make_shared<kit::TSColumn>("Nombre", [] { return kit::GridValue(std::string("uno")); }));
  rt->declarePublic("oBrw", kit::browseObject(grid));
  // PICTLISTB takes the grid's browse object and returns that same grid.
  const Value r = eval("PICTLISTB(oBrw)");
  EXPECT_EQ(kit::browseOf(r), &grid);

  const QAbstractItemModel* m = grid.model();
  auto colour = [](const QVariant& v) { return v.value<QBrush>().color(); };
  // The focused cell gets black on green, and the header gets white on navy.
  EXPECT_EQ(colour(m->index(0, 0).data(kit::BrowseModel::FocusForegroundRole)), QColor(0, 0, 0));
  EXPECT_EQ(colour(m->index(0, 0).data(kit::BrowseModel::FocusBackgroundRole)), QColor(0, 228, 0));
  EXPECT_EQ(colour(m->headerData(0, Qt::Horizontal, Qt::ForegroundRole)), QColor(255, 255, 255));
  EXPECT_EQ(colour(m->headerData(0, Qt::Horizontal, Qt::BackgroundRole)), QColor(0, 0, 128));
  // Colouring a grid also replaces oFontLbx, the font BROWSAUX1 lists use.
  const QFont* font = kit::fontOf(rt->variable("oFontLbx"));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(*font, kit::TFont("Ms Sans Serif", 5, -1).font());
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
}

// A hostile report: its criteria write beside the program folder, and its
// body fails. The filter goes with the failed body, and a selection left
// behind by confined code keeps its confinement when it runs later.
TEST_F(ReportTest, AFailingHostileReportLeavesNoFilterAndItsCriteriaStayConfined) {
  namespace fs = std::filesystem;
  // A folder beside the test folder, unique to this process, that confined code must not reach.
  const fs::path outside = folder.parent_path() / ("reports_fuera_" + std::to_string(::getpid()));
  fs::remove_all(outside);
  fs::create_directories(outside);
  // The criterion appends an empty string cut from FCREATE's result. It still compares as CIUDAD
  // while trying to create a file outside the folder.
  const std::string hostile = "CIUDAD + LEFT(STR(FCREATE('..\\" + outside.filename().string() + "\\filtro.txt')), 0)";
  // With the error handler installed, the failing body shows a stop message naming its file and
  // line. Pressing 1 on that message returns control to the dialog.
  ui::installErrorHandler(*rt);
  xb::Frame frame(*rt, "REPORTE");
  write("FORMS/INFHOS",
        "PUBLICA('aMPreImp', {'', '', NIL, NIL, '', NIL, '', NIL, NIL})\r\n"
        "PANTAINF1({'Codigo'}, {'CODIGO'}, {'Codigo'}, 'Hostil', {\"" +
            hostile + "\"}, .F.)\r\n");
  write("FORMS/INFHOSC.RPO", "FuncionQueNoExiste()\r\n");
  rt->declarePrivate("cTitFiltro", Value::text(""));
  modal.on(ModalKind::Dialog).withTitle("Hostil").drive([&](QWidget* w) {
    type(field(w, "Valor 1"), "bogota");
    // This message is queued inside the dialog because it appears during Imprimir.
    modal.on(ModalKind::MsgStop, "INFHOSC.RPO - Lin.: 1").press(1);
    test::clickDrawn(w, "&Imprimir");
    test::clickDrawn(w, "&Cancelar");
  });
  eval("INFORM1('INFHOS')");
  modal.verify();
  // Once the body fails, no filter is left on the area and every record shows again.
  EXPECT_EQ(textOf("DBFILTER()"), "");
  EXPECT_EQ(visibleCodes(), "C001 C002 C003 C004 C005 D001") << "the failed report's filter is gone";
  EXPECT_FALSE(fs::exists(outside / "filtro.txt"));

  // The same selection made by confined code and left on the table.
  Selection s;
  s.field = hostile;
  s.value1 = s.value2 = Value::text("BOGOTA");
  {
    // Confinement holds only in this block. applySelection runs inside it and leaves its filter on
    // the table.
    host::ScopedConfinement confined(folder);
    ASSERT_TRUE(applySelection(*rt, s));
  }
  // The filter keeps the BOGOTA clients after the block ends. Evaluating it here still does not
  // create the file outside.
  EXPECT_EQ(visibleCodes(), "C001 C003 C004 D001");
  EXPECT_FALSE(fs::exists(outside / "filtro.txt")) << "the criteria ran unconfined";
  clearSelection(*rt);
  fs::remove_all(outside);
}

// A script that presets the interval, the criteria and the dates and
// disables them prints with its values: the user cannot change them.
TEST_F(ReportTest, StartValuesOfDisabledPartsStillSelect) {
  xb::Frame frame(*rt, "REPORTE");
  // The start values set the interval C002 to C004, BOGOTA for both values and the dates of 2010.
  // The flags disable those parts of the dialog.
  writeReport("{'CIUDAD', 'SALDO'}",
              "{'C002', 'C004', NIL, NIL, 'BOGOTA', NIL, 'BOGOTA', CTOD('01-01-2010'), CTOD('31-12-2010')}",
              ".F., , , , .F., .F.");
  modal.on(ModalKind::Dialog).withTitle("Interface Preimpresión").drive([&](QWidget* w) {
    for (const char* name : {"Desde", "Hasta", "Valor 1", "Fecha inicial", "Fecha final"})
      EXPECT_FALSE(field(w, name)->isEnabled()) << name;
    EXPECT_EQ(field(w, "Desde")->text().trimmed(), "C002");
    EXPECT_EQ(field(w, "Valor 1")->text().trimmed(), "BOGOTA");
    test::clickDrawn(w, "&Imprimir");
    test::clickDrawn(w, "&Cancelar");
  });
  eval("INFORM1('INFCLI')");
  modal.verify();
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
  // Only C003 and C004 are in BOGOTA within C002 to C004. The title adds the preset period.
  EXPECT_EQ(read("TEMP/AI000001.txt"),
            "\r\n[CLIENTES]\r\nFiltro: Desde CIUDAD=BOGOTA Hasta CIUDAD=BOGOTA - Per\xEDodo del 01-01-2010  al  "
            "31-12-2010\r\nC003  BETA \"X\"\r\nC004  GAMMA");
}

TEST_F(ReportTest, ThePrePrintDialogLooksUpBoundsAndFiltersByDates) {
  xb::Frame frame(*rt, "REPORTE");
  writeReport("{'CIUDAD', 'SALDO', 'FECHA'}");
  auto tipped = [](QWidget* w, const char* tip) {
    for (auto* b : w->findChildren<kit::TSButton*>())
      if (b->toolTip() == QString::fromUtf8(tip)) return b;
    ADD_FAILURE() << "no button " << tip;
    return static_cast<kit::TSButton*>(nullptr);
  };
  modal.on(ModalKind::Dialog).withTitle("Interface Preimpresión").drive([&](QWidget* w) {
    // The picture buttons are named by their tips; the date pickers exist,
    // disabled, even with dates asked for.
    for (const char* tip : {"Seleccionar intervalo 1", "Seleccionar intervalo 2", "Seleccionar fecha inicial",
                            "Seleccionar fecha final"}) {
      kit::TSButton* b = tipped(w, tip);
      ASSERT_NE(b, nullptr);
      // The two lookup buttons are enabled and the two date pickers are disabled.
      EXPECT_EQ(b->isEnabled(), std::string(tip).find("fecha") == std::string::npos) << tip;
      EXPECT_EQ(b->accessibleName(), QString::fromUtf8(tip));
    }
    // One picture on both kinds of button; the disabled date pickers grey it.
    const QImage lookup = tipped(w, "Seleccionar intervalo 1")->grab().toImage();
    const QImage datePicker = tipped(w, "Seleccionar fecha inicial")->grab().toImage();
    EXPECT_EQ(lookup.size(), datePicker.size());
    // Both kinds of button have the same size, but the disabled pickers draw a greyed picture.
    EXPECT_NE(lookup, datePicker);
    // The lookup buttons: the first bound from the first record, the second
    // from where the typed bound stands.
    type(field(w, "Hasta"), "C004");
    // The first lookup opens on row 0, and moving down picks C002.
    QTest::mouseClick(tipped(w, "Seleccionar intervalo 1"), Qt::LeftButton);
    EXPECT_EQ(field(w, "Desde")->text().trimmed(), "C002");
    // The second lookup opens where the typed C004 stands, row 3, and moving down picks C005.
    QTest::mouseClick(tipped(w, "Seleccionar intervalo 2"), Qt::LeftButton);
    EXPECT_EQ(field(w, "Hasta")->text().trimmed(), "C005");

    // A date criterion: its values become dates, typed in the date picture.
    pick(named<QComboBox>(w, "Criterio"), 2);
    EXPECT_EQ(field(w, "Valor 1")->text(), "  -  -    ");
    pick(named<QComboBox>(w, "Operador 1"), 3);  // >=
    pick(named<QComboBox>(w, "Operador 2"), 4);  // <
    type(field(w, "Valor 1"), "01012010");
    type(field(w, "Valor 2"), "01032010");
    test::clickDrawn(w, "&Imprimir");
    test::clickDrawn(w, "&Cancelar");
  });
  modal.on(ModalKind::Dialog).withTitle("Seleccione Primer dato").drive([](QWidget* w) {
    auto* grid = w->findChild<QTableWidget*>();
    EXPECT_EQ(grid->currentRow(), 0);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Return);
  });
  modal.on(ModalKind::Dialog).withTitle("Seleccione Segundo dato").drive([](QWidget* w) {
    auto* grid = w->findChild<QTableWidget*>();
    EXPECT_EQ(grid->currentRow(), 3);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Return);
  });
  eval("INFORM1('INFCLI')");
  modal.verify();
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
  // C002 to C005 from 01-01-2010 up to, not including, 01-03-2010.
  EXPECT_EQ(read("TEMP/AI000001.txt"),
            "\r\n[CLIENTES]\r\nFiltro: Desde FECHA>=01-01-2010 Hasta FECHA<01-03-2010\r\nC004  GAMMA\r\nC005  ACMEX");
}

}  // namespace
}  // namespace reports
