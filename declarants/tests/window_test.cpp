// The declarants window driven as a user would: opened from the main
// window's commands, its orders, form buttons, search and deletion with the
// cascade to the returns.
#include "declarants/window.h"

#include <QTableView>

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include "decl_fixture.h"
#include "forms/registry.h"
#include "declarants/record.h"
#include "gui/browse.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/sbutton.h"
#include "gui/text.h"
#include "gui/window.h"
#include "shell/mainwin.h"
#include "dbf/value.h"
#include "dbf/workarea.h"
#include "xb/lib_areas.h"
#include "xb/areas.h"
#include "host/blanks.h"

namespace {

using declarants::test::Fields;
using declarants::test::OtherWorkstation;
using declarants::test::pressBarButton;
using kit::ModalKind;
using xb::Value;

// Helpers that drive the declarants window the way a user would: its bar buttons by tooltip, the
// order selector by index and the search dialog, all found through declarants::declarantsWindow().
class WindowTest : public declarants::test::DeclarantsTest {
 protected:
  // Runs DATOSBASEDEC by name, then processes pending events so the new window exists before the
  // check. An ASSERT in a void helper only leaves the helper, so the calling test keeps running.
  void open() {
    call("DATOSBASEDEC");
    QApplication::processEvents();
    ASSERT_TRUE(declarants::declarantsWindow());
  }
  kit::TSBrowse* grid() { return declarants::declarantsGrid(); }
  std::vector<std::string> column(int nCol) { return declarants::test::column(grid(), nCol); }
  std::string cursorName() {
    // Column 4 of the grid's current row (nAt); std::get throws if that cell is not a string.
    // Trimming leaves inner blanks, so names such as "PEREZ  JUAN" keep their double blank.
    kit::GridValue v = grid()->model()->value(grid()->nAt(), 4);
    return host::trimmed(std::get<std::string>(v));
  }
  kit::TBtnBmp* barButton(const char* tooltipUtf8) {
    return declarants::test::barButton(declarants::declarantsWindow(), tooltipUtf8);
  }
  void press(const char* tooltipUtf8) { pressBarButton(declarants::declarantsWindow(), tooltipUtf8); }
  void chooseOrder(int index) { declarants::test::chooseOrder(declarants::declarantsWindow(), index); }
  // Reads DOC_NUM through the DatosDecl alias, so it reports the table's record pointer, apart
  // from the grid row.
  double cursorDocNum() { return declarants::aliasField(*rt, "DatosDecl", "DOC_NUM").asNumber(); }
  // Drives "Buscar texto": the title chosen by position, the text typed.
  void search(int titleIndex, const char* text) {
    // The dialog is modal, so its driver must be registered before press("Buscar") opens it; the
    // lambda then runs inside the dialog.
    modal.on(ModalKind::Dialog).withTitle("Buscar texto").drive([=](QWidget* w) {
      EXPECT_EQ(kit::test::textsThatDoNotFit(w), QStringList());
      auto* by = w->findChild<QComboBox*>();
      by->setFocus();
      // Home and then titleIndex Down presses pick the search title by position: 0 stays on the
      // first entry, 1 moves to the second.
      QTest::keyClick(by, Qt::Key_Home);
      for (int i = 0; i < titleIndex; ++i) QTest::keyClick(by, Qt::Key_Down);
      auto* what = w->findChild<kit::TGet*>();
      what->setFocus();
      QTest::keyClicks(what, QString::fromUtf8(text));
      auto* go = w->findChild<kit::TSButton*>();
      // findChild returns the first TSButton, which here is the button that starts the search.
      QTest::mouseClick(go, Qt::LeftButton, {}, go->rect().center());
    });
    press("Buscar");
  }
};

TEST_F(WindowTest, MainWindowCommandsOpenTheScreens) {
  using H = shell::MainWindowHooks;
  // Runs the first command whose screen hook is `slot`, bar commands before menu items. A hook
  // that no command names records a failure without aborting the test.
  auto run = [this](shell::ScreenHook H::*slot) {
    for (const shell::Command& c : shell::barCommands())
      if (c.screen == slot) return shell::runCommand(*rt, c, frame);
    for (const shell::MenuCommands& m : shell::menuCommands())
      for (const shell::Command& c : m.items)
        if (c.screen == slot) return shell::runCommand(*rt, c, frame);
    ADD_FAILURE() << "no command opens that screen";
  };
  // The calendar and check-digit screens are modal dialogs, so each is expected, and closed with
  // its button 1, before its command runs.
  modal.on(ModalKind::Dialog).withTitle("Calendario").press(1);
  run(&H::calendar);
  modal.on(ModalKind::Dialog).withTitle("Dígito de Verificación").press(1);
  run(&H::checkDigit);
  addDeclarant(860512780, "4", "J", "INDUSTRIAS ACME");
  run(&H::declarants);
  kit::TMdiChild* w = declarants::declarantsWindow();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->windowTitle(), QString::fromUtf8(declarants::kWindowTitle));
  // 860512780 with check digit 4 shows with thousands dots and " - " before the digit.
  EXPECT_EQ(column(3), (std::vector<std::string>{"860.512.780 - 4"}));
  // One window per title: asking again opens nothing.
  run(&H::declarants);
  // The second request leaves the frame with a single MDI child.
  EXPECT_EQ(kit::mdiChildren(*frame).size(), 1u);
}

TEST_F(WindowTest, OpensOverDatosDeclAndClosingLetsItGo) {
  addDeclarant(900123456, "1", "J", "ZETA LTDA");
  addDeclarant(55, "9", "N", "MEDIO ANA");
  // G_CAMINO is given a value so the test can see closing the window empty it.
  rt->declarePublic("G_CAMINO", Value::text("DATA\\00000001\\"));
  open();
  // Rows come in ascending document number, 55 before 900123456, which is order 0 (see
  // FourOrders).
  EXPECT_EQ(column(1), (std::vector<std::string>{"Nat.", "Jur."}));
  EXPECT_EQ(column(2), (std::vector<std::string>{"CC", "NIT"}));
  EXPECT_EQ(column(3), (std::vector<std::string>{"55 - 9", "900.123.456 - 1"}));
  EXPECT_EQ(column(4), (std::vector<std::string>{"MEDIO  ANA", "ZETA LTDA"}));
  // The cursor is on row 1, and the table pointer is on the same record (DOC_NUM 55).
  EXPECT_EQ(grid()->nAt(), 1);
  EXPECT_EQ(cursorDocNum(), 55);
  // Seven form buttons; no import parameters without an accounting edition.
  kit::TMdiChild* w = declarants::declarantsWindow();
  EXPECT_TRUE(w->findChild<kit::TSButton*>("FORMULAR9"));
  EXPECT_FALSE(w->findChild<kit::TSButton*>("PARAMFORMU1"));

  // After closing, alias DatosDecl has area 0, so the table is no longer open.
  press("Cerrar control de fichas");
  EXPECT_FALSE(declarants::declarantsWindow());
  EXPECT_EQ(rt->workAreas()->areaOfAlias("DatosDecl"), 0);
  EXPECT_EQ(rt->findVariable("G_CAMINO")->asText(), "");
}

TEST_F(WindowTest, AnInstalledAccountingEditionAddsTheImportButton) {
  // With LHAYCONTABLE true the window builds PARAMFORMU1, which is absent without it.
  rt->declarePublic("LHAYCONTABLE", Value::logical(true));
  open();
  kit::TSButton* b = declarants::declarantsWindow()->findChild<kit::TSButton*>("PARAMFORMU1");
  ASSERT_TRUE(b);
  // Every caption of the window shows whole, the form buttons' too.
  EXPECT_EQ(kit::test::textsThatDoNotFit(declarants::declarantsWindow()), QStringList());
  // The button is not built yet, so its click is expected to show this info message, registered
  // before the modal opens.
  modal.on(ModalKind::MsgInfo, "Parametrizar importación de datos\" aún no está disponible").press(1);
  QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

TEST_F(WindowTest, FormButtonsOpenTheirFormOnTheDeclarantUnderTheCursor) {
  addDeclarant(55, "9", "N", "MEDIO ANA");
  addDeclarant(900123456, "1", "J", "ZETA LTDA");
  std::vector<std::string> seen;
  // Form 1's registry open command is replaced by a recorder, so the click reports the current
  // DOC_NUM without opening the real form.
  forms::registry(*rt).commands(1).open = [&](xb::Runtime& r) {
    seen.push_back(host::trimmed(xb::numberToStr(declarants::aliasField(r, "DatosDecl", "DOC_NUM"))));
  };
  open();
  grid()->widget()->setFocus();
  // Down moves the cursor to the second row (900123456). The recorded number proves the button
  // uses the record under the cursor, not the first one.
  QTest::keyClick(grid()->view(), Qt::Key_Down);
  auto* form1 = declarants::declarantsWindow()->findChild<kit::TSButton*>("FORMULAR1");
  QTest::mouseClick(form1, Qt::LeftButton, {}, form1->rect().center());
  EXPECT_EQ(seen, (std::vector<std::string>{"900123456"}));
  // A form not built yet says so.
  modal.on(ModalKind::MsgInfo, "Impuesto sobre las Ventas I.V.A.\" aún no está disponible").press(1);
  auto* form2 = declarants::declarantsWindow()->findChild<kit::TSButton*>("FORMULAR2");
  QTest::mouseClick(form2, Qt::LeftButton, {}, form2->rect().center());
}

TEST_F(WindowTest, FourOrders) {
  addDeclarant(900123450, "1", "J", "ZETA");
  addDeclarant(1234567890, "0", "J", "ALFA");
  addDeclarant(55, "9", "J", "MEDIO");
  addDeclarant(860512780, "4", "J", "BETA");
  open();
  EXPECT_EQ(column(4), (std::vector<std::string>{"MEDIO", "BETA", "ZETA", "ALFA"}));
  chooseOrder(1);
  EXPECT_EQ(column(4), (std::vector<std::string>{"ALFA", "BETA", "MEDIO", "ZETA"}));
  EXPECT_EQ(grid()->nAt(), 1);
  EXPECT_EQ(cursorDocNum(), 1234567890);  // the table went to its first record too
  // Last digit of the number written with nine digits: numbers of ten or
  // eleven digits do not fit and come first.
  chooseOrder(2);
  EXPECT_EQ(column(4), (std::vector<std::string>{"ALFA", "BETA", "ZETA", "MEDIO"}));
  chooseOrder(3);
  // The result matches the check digits in ascending order: ALFA 0, ZETA 1, BETA 4, MEDIO 9.
  EXPECT_EQ(column(4), (std::vector<std::string>{"ALFA", "ZETA", "BETA", "MEDIO"}));
  chooseOrder(0);
  EXPECT_EQ(column(4), (std::vector<std::string>{"MEDIO", "BETA", "ZETA", "ALFA"}));
}

TEST_F(WindowTest, SearchFindsByNameOrNumberAndStaysWhenNothingMatches) {
  addDeclarant(1045, "1", "J", "ALFA");
  addDeclarant(2000, "2", "N", "PEREZ JUAN");
  addDeclarant(3450, "3", "J", "GAMMA");
  addDeclarant(4500, "4", "N", "PEREZ LUIS");
  open();
  // Lowercase "perez" finds "PEREZ JUAN", so case is ignored. The scan goes forward from ALFA.
  search(1, "perez");
  EXPECT_EQ(cursorName(), "PEREZ  JUAN");
  // Again: the forward scan starts at the current record, so it stays.
  search(1, "PEREZ");
  EXPECT_EQ(cursorName(), "PEREZ  JUAN");
  // By number: the number written with its width holds "45".
  search(0, "45");
  EXPECT_EQ(cursorName(), "GAMMA");
  // From the top again when nothing follows.
  search(0, "104");
  EXPECT_EQ(cursorName(), "ALFA");
  // The typed text is data: an expression in it matches nothing and runs nothing.
  grid()->GoDown();
  search(1, "\") .OR. .T. .OR. (\"");
  EXPECT_EQ(cursorName(), "PEREZ  JUAN");
  search(1, "NADIE");
  EXPECT_EQ(cursorName(), "PEREZ  JUAN");
}

// A date is searched as the program writes it (dd-mm-yyyy), in any table
// open under an alias; a deleted record that holds the text is passed over.
TEST_F(WindowTest, SearchReadsDatesAsTheProgramWritesThemAndPassesOverDeletedRecords) {
  // Records 1 and 2 share a date, so a match on 15-03-2011 can only land on 2 once record 1 is
  // deleted.
  for (const char* date : {"20110315", "20110315", "20110420"})
    addRecord("DATRTAJR", "DATRTAJX", {{"FECPRES", Value::date(dbf::julianFromDtos(date))}});
  // DBUSEAREA(new area, no driver, file, alias, shared, not read-only) opens the return table
  // under alias RENTA.
  call("DBUSEAREA", {Value::logical(true), Value(), *rt->findVariable("DATRTAJR"), Value::text("RENTA"),
                     Value::logical(true), Value::logical(false)});
  dbf::WorkArea* renta = xb::dbfAreas(*rt)->workspace().area("RENTA");
  ASSERT_TRUE(renta);
  // Record 1 is deleted under its lock and the pointer is left on record 3, the starting point for
  // the searches below.
  ASSERT_TRUE(renta->goTo(1).ok() && renta->lockRecord(1).ok() && renta->deleteRecord().ok() && renta->unlock().ok());
  ASSERT_TRUE(renta->goTo(3).ok());
  auto recno = [renta] { return renta->recno(); };

  // From record 3 (20-04-2011) nothing matches, so the scan wraps, passes over deleted record 1
  // and stops on record 2.
  EXPECT_TRUE(declarants::searchTable(*rt, "RENTA", "FECPRES", "15-03-2011"));
  EXPECT_EQ(recno(), 2u);
  // From record 2 the scan reaches record 3, whose "20-04-2011" holds "04-2".
  EXPECT_TRUE(declarants::searchTable(*rt, "RENTA", "FECPRES", "04-2"));
  EXPECT_EQ(recno(), 3u);
  // Dates are never written year first, so nothing matches and the pointer stays on record 3.
  EXPECT_FALSE(declarants::searchTable(*rt, "RENTA", "FECPRES", "2011-03"));
  EXPECT_EQ(recno(), 3u);
  call("DBCLOSEALL");
}

TEST_F(WindowTest, DeletingADeclarantDeletesItsReturnsAndMovesToTheNext) {
  addDeclarant(100, "1", "J", "UNO");
  addDeclarant(200, "2", "J", "DOS");
  addDeclarant(300, "3", "J", "TRES");
  // Each of the six return tables gets one return for 200/2 and one for 100/1. DATIMPVT also gets
  // 200/2 period 03 and 200/7.
  for (const char* table : {"DATRTAJR", "DATIMPVT", "DATRETFT", "DATIMPIC", "DATRETIC", "DATRTANT"}) {
    addReturn(table, 200, "2", "2011", "01");
    addReturn(table, 100, "1", "2011", "01");
  }
  addReturn("DATIMPVT", 200, "2", "2011", "03");
  addReturn("DATIMPVT", 200, "7", "2011", "05");  // another key: another declarant
  open();
  grid()->GoDown();
  ASSERT_EQ(cursorName(), "DOS");

  // Button 1 answers "No", so all three declarants remain.
  modal.on(ModalKind::Alert, "Seguro desea borrar datos del declarante").press(1);  // "No"
  press("Borrar ficha");
  EXPECT_EQ(column(4), (std::vector<std::string>{"UNO", "DOS", "TRES"}));

  // Button 2 confirms. This alert names the declarant and carries the title "Atención".
  modal.on(ModalKind::Alert, "DOS").withTitle("Atención").press(2);
  press("Borrar ficha");
  EXPECT_EQ(column(4), (std::vector<std::string>{"UNO", "TRES"}));
  // The cursor and the table pointer both move on to the following record, TRES (300).
  EXPECT_EQ(cursorName(), "TRES");
  EXPECT_EQ(cursorDocNum(), 300);
  for (const char* table : {"DATRTAJR", "DATIMPVT", "DATRETFT", "DATIMPIC", "DATRETIC", "DATRTANT"}) {
    for (const auto& r : rows(table, {"DOC_NUM", "DIGV", "PER"})) {
      // Only records keyed 200 with digit 2 are deleted; 100/1 and 200/7 stay.
      const bool ours = r.text.at("DOC_NUM") == "200" && r.text.at("DIGV") == "2";
      EXPECT_EQ(r.deleted, ours) << table << " " << r.text.at("DOC_NUM") << r.text.at("DIGV") << " "
                                 << r.text.at("PER");
    }
  }
  // The return tables are closed again; the declarant table is selected.
  for (const char* alias : {"DatRentaJr", "DatIVA", "DatRetF", "DatImpIC", "DatRetIC", "DatRentaNt"})
    EXPECT_EQ(rt->workAreas()->areaOfAlias(alias), 0) << alias;
  EXPECT_EQ(eval("Upper(Alias())").asText(), "DATOSDECL");

  // The last one in the order: the cursor goes to the one before it.
  modal.on(ModalKind::Alert, "Seguro desea borrar").press(2);
  press("Borrar ficha");
  EXPECT_EQ(column(4), (std::vector<std::string>{"UNO"}));
  EXPECT_EQ(cursorName(), "UNO");
}

TEST_F(WindowTest, AReturnInUseElsewhereIsNamedAndTheRestDeleted) {
  addDeclarant(200, "2", "J", "DOS");
  addReturn("DATIMPVT", 200, "2", "2011", "01");
  const int held = addReturn("DATIMPVT", 200, "2", "2011", "03");
  addReturn("DATRTAJR", 200, "2", "2010");
  // Another workstation locks the DATIMPVT record for period 03 while this one deletes.
  OtherWorkstation other(folder, "DATA\\DatImpVt.dbf", held);
  ASSERT_TRUE(other.holding());
  open();
  modal.on(ModalKind::Alert, "Seguro desea borrar").press(2);
  // The deletion's alerts are expected in the order they appear: ten lock alerts, then the
  // unavailable notice, then the summary naming the one return left.
  for (int i = 0; i < 10; ++i) modal.on(ModalKind::Alert, "Registro bloqueado en").press(1);
  modal.on(ModalKind::Alert, "Registro no está disponible.").press(1);
  modal.on(ModalKind::MsgStop, "No se pudieron borrar las siguientes declaraciones")
      .withText("- Impuesto sobre las Ventas I.V.A. año 2011 período 03")
      .press(1);
  press("Borrar ficha");
  other.release();
  std::vector<bool> deleted;
  for (const auto& r : rows("DATIMPVT", {"PER"})) deleted.push_back(r.deleted);
  // Period 01 is deleted and the held period 03 is kept. The other return and the declarant are
  // still deleted, which leaves the grid empty.
  EXPECT_EQ(deleted, (std::vector<bool>{true, false}));
  EXPECT_TRUE(rows("DATRTAJR", {"ANIO"}).at(0).deleted);
  EXPECT_TRUE(rows("DATDECLA", {"DOC_NUM"}).at(0).deleted);
  EXPECT_EQ(grid()->nLen(), 0);
}

TEST_F(WindowTest, AReturnTableHeldElsewhereStopsTheDeletion) {
  addDeclarant(200, "2", "J", "DOS");
  addReturn("DATRETIC", 200, "2", "2011", "02");
  OtherWorkstation other(folder, "DATA\\DatRetIC.dbf", 0);  // open exclusively there
  ASSERT_TRUE(other.holding());
  open();
  modal.on(ModalKind::Alert, "Seguro desea borrar").press(2);
  modal.on(ModalKind::Alert, "FICHERO DatRetIC NO ESTA DISPONIBLE").press(2);  // no retry
  modal.on(ModalKind::MsgStop, "Error en la apertura de Base de Datos. Por favor reintente.").press(1);
  press("Borrar ficha");
  other.release();
  // Since the return table could not be opened, neither the declarant nor its return is deleted,
  // and the cursor stays on DOS.
  EXPECT_FALSE(rows("DATDECLA", {"DOC_NUM"}).at(0).deleted);
  EXPECT_FALSE(rows("DATRETIC", {"DOC_NUM"}).at(0).deleted);
  for (const char* alias : {"DatRentaJr", "DatIVA", "DatRetF", "DatImpIC"})
    EXPECT_EQ(rt->workAreas()->areaOfAlias(alias), 0) << alias;
  EXPECT_EQ(cursorName(), "DOS");
}

}  // namespace
