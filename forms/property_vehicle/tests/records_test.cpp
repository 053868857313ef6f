// The property and vehicle windows and their record dialogs driven as a
// user would: opened from the main window's commands, records created,
// changed and deleted, the orders and the search, and a deletion that meets
// a record held by another workstation.
#include "property_vehicle/records.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QTableView>
#include <QTest>

#include "declarants/record.h"
#include "gui/browse.h"
#include "gui/controls.h"
#include "gui/sbutton.h"
#include "gui/text.h"
#include "gui/window.h"
#include "propveh_fixture.h"
#include "shell/mainwin.h"

namespace propveh::test {
namespace {

using declarants::test::OtherWorkstation;
using declarants::test::pressBarButton;
using kit::ModalKind;
using xb::Value;

// Dialog titles matched exactly by withTitle to pick which modal a drive callback handles.
constexpr const char* kPropertyDialog = "Datos Generales Predio y Declarante";
constexpr const char* kVehicleDialog = "Datos Generales Vehículo Automotor y Declarante";

class RecordsTest : public PropertyVehicleTest<declarants::test::DeclarantsTest> {
 protected:
  // Runs the main window's menu command that opens the subject's window.
  void runCommand(Subject s) {
    // Selects the hook member the fixture's SetUp assigned, so the command is found through the
    // menu wiring rather than by calling openWindow directly.
    const auto slot =
        s == Subject::Property ? &shell::MainWindowHooks::propertyRecords : &shell::MainWindowHooks::vehicleRecords;
    for (const shell::MenuCommands& m : shell::menuCommands())
      for (const shell::Command& c : m.items)
        if (c.screen == slot) {
          shell::runCommand(*rt, c, frame);
          QApplication::processEvents();
          return;
        }
    // Reached only when no menu item points at that hook.
    ADD_FAILURE() << "no command opens that window";
  }
  void press(Subject s, const char* tooltipUtf8) { pressBarButton(propveh::window(s), tooltipUtf8); }
  std::vector<std::string> column(Subject s, int nCol) { return declarants::test::column(propveh::grid(s), nCol); }
  void chooseOrder(Subject s, int index) { declarants::test::chooseOrder(propveh::window(s), index); }
  // Writes a legal-entity property straight into the table, bypassing the dialog; the owner number
  // lets OrdersAndSearch sort by it.
  int addProperty(const std::string& matinm, double docNum, const std::string& name) {
    return addRecord("DATPREDI", "DATPREDX",
                     {{"MATINM", Value::text(matinm)},
                      {"DOC_T", Value::text("C")},
                      {"DOC_NUM", Value::number(docNum)},
                      {"TIP_DECLA", Value::text("J")},
                      {"RAZONSOC", Value::text(name)},
                      {"NOMBREFORM", Value::text(name)}});
  }
  // Every field a new property needs but its registration number, the
  // owner's number as given.
  static void typeProperty(QWidget* d, const char* ownerNumber) {
    // Control 103, the registration number, is left for the caller. 117 takes the owner's number,
    // and the check digit next to it (118) is left blank so the dialog fills it.
    typeInto(d, 101, "1234");
    typeInto(d, 102, "abcd");
    typeInto(d, 104, "3");
    typeInto(d, 106, "calle 1");
    typeInto(d, 107, "120");
    typeInto(d, 109, "2");
    typeInto(d, 111, "perez");
    typeInto(d, 113, "juan");
    typeInto(d, 117, ownerNumber);
    typeInto(d, 120, "calle 2");
    typeInto(d, 121, "11001");
    typeInto(d, 122, "perez juan");
    typeInto(d, 124, "79123456");
  }
  // Every field a new vehicle needs, the owner's number as given.
  static void typeVehicle(QWidget* d, const char* ownerNumber) {
    // The owner's number goes into 119, and its check digit control 120 is left blank to be filled
    // on leaving the number.
    typeInto(d, 101, "abc123");
    typeInto(d, 102, "2008");
    typeInto(d, 107, "ren");
    typeInto(d, 108, "renault");
    typeInto(d, 109, "clo");
    typeInto(d, 110, "clio");
    typeInto(d, 111, "b");
    typeInto(d, 112, "2");
    typeInto(d, 114, "gomez");
    typeInto(d, 116, "ana");
    typeInto(d, 119, ownerNumber);
    typeInto(d, 122, "calle 3");
    typeInto(d, 123, "05001");
    typeInto(d, 124, "gomez ana");
    typeInto(d, 126, "52123456");
  }
  // Returns addRecord's result, which ARecordHeldElsewhereIsNotDeleted hands to OtherWorkstation
  // as the record to hold.
  int addVehicle(const std::string& plate, const std::string& name) {
    return addRecord("DATVEHIC", "DATVEHIX",
                     {{"PLACA", Value::text(plate)},
                      {"TIP_DECLA", Value::text("J")},
                      {"RAZONSOC", Value::text(name)},
                      {"NOMBREFORM", Value::text(name)}});
  }
};

// Each modal.on is queued before the button press that raises it, and its drive callback runs when
// that modal appears.
TEST_F(RecordsTest, APropertyIsCreatedChangedAndDeleted) {
  runCommand(Subject::Property);
  kit::TMdiChild* w = propveh::window(Subject::Property);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->windowTitle(), QString::fromUtf8(propveh::kPropertyTitle));
  EXPECT_EQ(w->findChild<QComboBox*>("orderList")->currentText(), QString::fromUtf8("Matrícula Inmobiliaria"));
  EXPECT_TRUE(w->findChild<kit::TSButton*>("FORMULAR7"));

  // A save with data missing is refused and keeps what was typed.
  modal.on(ModalKind::Dialog).withTitle(kPropertyDialog).drive([](QWidget* d) {
    activate(d);
    EXPECT_EQ(shown(d, 116), "CC");
    EXPECT_EQ(shown(d, 123), "CC");
    EXPECT_EQ(shown(d, 115), "Propietario");
    EXPECT_TRUE(checked(d, 140));
    EXPECT_FALSE(visible(d, 110));
    EXPECT_EQ(item(d, 103)->accessibleName(), QString::fromUtf8("Matrícula Inmobiliaria"));
    typeInto(d, 103, "050n123");
    // The first save, with only the registration number typed, is refused. The MsgStop queued
    // below answers that refusal, and the dialog stays open with "050N123" upper-cased.
    clickItem(d, 200);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(shown(d, 103), "050N123");
    typeProperty(d, "79123456");
    clickItem(d, 200);
  });
  modal.on(ModalKind::MsgStop, "Información incompleta.").press(1);
  press(Subject::Property, "Nueva ficha");
  auto stored = [this] {
    return rows("DATPREDI", {"MATINM", "CHIP1", "CHIP2", "AREATERR", "DEST", "CALIDCNT", "DOC_T", "DOC_TF", "TIP_DECLA",
                             "APELLID1", "NOMBREFORM", "DOC_NUMF"});
  };
  // The stored record shows how the dialog normalises input: the area as "120.00", the defaults
  // "1" for standing and "N" for the owner kind, and NOMBREFORM as the upper-cased surname and
  // name joined by two blanks.
  auto r = stored();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].text.at("MATINM"), "050N123");
  EXPECT_EQ(r[0].text.at("CHIP2"), "ABCD");
  EXPECT_EQ(r[0].text.at("AREATERR"), "120.00");
  EXPECT_EQ(r[0].text.at("CALIDCNT"), "1");
  EXPECT_EQ(r[0].text.at("DOC_T"), "C");
  EXPECT_EQ(r[0].text.at("DOC_TF"), "C");
  EXPECT_EQ(r[0].text.at("TIP_DECLA"), "N");
  EXPECT_EQ(r[0].text.at("NOMBREFORM"), "PEREZ  JUAN");
  EXPECT_EQ(column(Subject::Property, 2), (std::vector<std::string>{"050N123"}));
  // The owner's check digit was filled when the number was left.
  EXPECT_EQ(column(Subject::Property, 5), (std::vector<std::string>{"79.123.456 - 0"}));
  EXPECT_TRUE(rt->findVariable("_ME")->isNil());

  // Becomes a legal entity: the names stay stored, hidden.
  modal.on(ModalKind::Dialog).withTitle(kPropertyDialog).drive([](QWidget* d) {
    activate(d);
    EXPECT_EQ(shown(d, 103), "050N123");
    EXPECT_EQ(shown(d, 111), "PEREZ");
    // Choosing legal entity swaps the name controls (110 shown, 111 hidden). One Key_Down on the
    // standing list picks the entry coded "2", which is what CALIDCNT stores.
    clickItem(d, 141);
    EXPECT_TRUE(visible(d, 110));
    EXPECT_FALSE(visible(d, 111));
    typeInto(d, 110, "acme ltda");
    item(d, 115)->setFocus();
    QTest::keyClick(item(d, 115), Qt::Key_Down);
    clickItem(d, 200);
  });
  press(Subject::Property, "Modificar ficha");
  r = stored();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].text.at("TIP_DECLA"), "J");
  EXPECT_EQ(r[0].text.at("NOMBREFORM"), "ACME LTDA");
  EXPECT_EQ(r[0].text.at("APELLID1"), "PEREZ");
  EXPECT_EQ(r[0].text.at("CALIDCNT"), "2");
  EXPECT_EQ(column(Subject::Property, 6), (std::vector<std::string>{"ACME LTDA"}));

  // "No" keeps it; "Si" deletes it.
  modal.on(ModalKind::Alert, "Seguro desea borrar datos para Impuesto Predial de").withText("ACME LTDA").press(1);
  press(Subject::Property, "Borrar ficha");
  EXPECT_FALSE(stored()[0].deleted);
  modal.on(ModalKind::Alert, "Seguro desea borrar datos para Impuesto Predial de").press(2);
  press(Subject::Property, "Borrar ficha");
  EXPECT_TRUE(stored()[0].deleted);
  // The deleted record stays in the table, flagged, but no longer shows in the grid.
  EXPECT_EQ(propveh::grid(Subject::Property)->nLen(), 0);

  // Only a deleted record left: there is nothing to modify.
  modal.on(ModalKind::MsgInfo, "No hay fichas para modificar.").press(1);
  press(Subject::Property, "Modificar ficha");
  EXPECT_EQ(stored().size(), 1u);

  // Closing the window also closes its work area, so the alias DatosPredi no longer has an area.
  press(Subject::Property, "Cerrar control de fichas");
  EXPECT_FALSE(propveh::window(Subject::Property));
  EXPECT_EQ(rt->workAreas()->areaOfAlias("DatosPredi"), 0);
}

TEST_F(RecordsTest, AVehicleIsCreatedChangedAndDeleted) {
  runCommand(Subject::Vehicle);
  kit::TMdiChild* w = propveh::window(Subject::Vehicle);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->windowTitle(), QString::fromUtf8(propveh::kVehicleTitle));
  EXPECT_EQ(w->findChild<QComboBox*>("orderList")->currentText(), QStringLiteral("Placa"));

  modal.on(ModalKind::Dialog).withTitle(kVehicleDialog).drive([](QWidget* d) {
    activate(d);
    // A new vehicle opens with AUTOMOVIL and the first option of each pair checked. Clicking 143
    // is what turns USO into "2", while ANTIG and BLIND stay "1".
    EXPECT_EQ(shown(d, 103), "AUTOMOVIL");
    EXPECT_TRUE(checked(d, 140) && checked(d, 142) && checked(d, 144) && checked(d, 146));
    typeVehicle(d, "52123456");
    clickItem(d, 143);
    clickItem(d, 200);
  });
  press(Subject::Vehicle, "Nueva ficha");
  auto stored = [this] {
    return rows("DATVEHIC", {"PLACA", "MODELO", "CLASE", "ANTIG", "USO", "BLIND", "GRUPO1", "TIP_DECLA", "NOMBREFORM"});
  };
  auto r = stored();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].text.at("PLACA"), "ABC123");
  EXPECT_EQ(r[0].text.at("MODELO"), "2008");
  // CLASE is "1" because the class list keeps AUTOMOVIL, whose code is "1".
  EXPECT_EQ(r[0].text.at("CLASE"), "1");  // the class list left untouched
  EXPECT_EQ(r[0].text.at("ANTIG"), "1");
  EXPECT_EQ(r[0].text.at("USO"), "2");
  EXPECT_EQ(r[0].text.at("BLIND"), "1");
  EXPECT_EQ(r[0].text.at("GRUPO1"), "B");
  EXPECT_EQ(r[0].text.at("NOMBREFORM"), "GOMEZ  ANA");
  EXPECT_EQ(column(Subject::Vehicle, 1), (std::vector<std::string>{"ABC123"}));

  // Double click on the row opens it; the choices come back as stored.
  modal.on(ModalKind::Dialog).withTitle(kVehicleDialog).drive([](QWidget* d) {
    activate(d);
    EXPECT_EQ(shown(d, 101), "ABC123");
    EXPECT_TRUE(checked(d, 143));
    item(d, 103)->setFocus();
    // Two Key_Down presses move the class list from AUTOMOVIL to the entry coded "3". Clicking 145
    // sets BLIND to "2".
    QTest::keyClick(item(d, 103), Qt::Key_Down);
    QTest::keyClick(item(d, 103), Qt::Key_Down);
    clickItem(d, 145);
    clickItem(d, 200);
  });
  // A double click on the grid row opens the record's dialog, and saving it updates the table
  // without pressing "Modificar ficha".
  propveh::grid(Subject::Vehicle)->bLDblClick(1, 1, 0);
  QApplication::processEvents();
  r = stored();
  EXPECT_EQ(r[0].text.at("CLASE"), "3");
  EXPECT_EQ(r[0].text.at("BLIND"), "2");
  EXPECT_EQ(r[0].text.at("USO"), "2");

  modal.on(ModalKind::Alert, "Seguro desea borrar datos del vehículo placas  ABC123").press(2);
  press(Subject::Vehicle, "Borrar ficha");
  EXPECT_TRUE(stored()[0].deleted);
}

// The owner's check digit as the declarant dialog treats its own: a blank
// one is filled when the number is left, a wrong one stops the save and
// names the right one, and the dialog stays open with what was typed.
TEST_F(RecordsTest, TheOwnersCheckDigitIsFilledWhenBlankAndAWrongOneIsRefused) {
  // Each case supplies the dialog's check-digit control, and the two subjects place it at
  // different control numbers.
  struct Case {
    Subject subject;
    const char* dialog;
    int digit;                           // the owner's check digit
    std::function<void(QWidget*)> fill;  // every required field, the owner's number 860512780
  };
  const Case cases[] = {
      {Subject::Property, kPropertyDialog, 118,
       [](QWidget* d) {
         typeInto(d, 103, "050n123");
         typeProperty(d, "860512780");
       }},
      {Subject::Vehicle, kVehicleDialog, 120, [](QWidget* d) { typeVehicle(d, "860512780"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    runCommand(c.subject);
    bool refusedKeptOpen = false;
    // The MsgStop queued after this callback answers the refusal raised inside it by the save with
    // digit 5.
    modal.on(ModalKind::Dialog).withTitle(c.dialog).drive([&](QWidget* d) {
      activate(d);
      c.fill(d);
      EXPECT_EQ(shown(d, c.digit), "4") << "filled on leaving the number";
      typeInto(d, c.digit, "5");
      clickItem(d, 200);
      // Visibility is read right after the refused save and before the corrected one, which closes
      // the dialog.
      refusedKeptOpen = d->isVisible();
      EXPECT_EQ(shown(d, c.digit), "5") << "what was typed stays for the user to mend";
      typeInto(d, c.digit, "4");
      clickItem(d, 200);
    });
    modal.on(ModalKind::MsgStop, "El dígito de verificación del número 860.512.780 del contribuyente es 4, no 5.")
        .press(1);
    press(c.subject, "Nueva ficha");
    EXPECT_TRUE(refusedKeptOpen);
    // Only the second, corrected save reaches the table, so there is one record holding digit 4.
    const auto r = rows(c.subject == Subject::Property ? "DATPREDI" : "DATVEHIC", {"DOC_NUM", "DIGV"});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].text.at("DOC_NUM"), "860512780");
    EXPECT_EQ(r[0].text.at("DIGV"), "4");
  }
}

// Properties are added out of every order. Order 1 sorts by owner number (100, 300, 900), which
// gives registrations 200, 100, 300, and order 2 sorts by name.
TEST_F(RecordsTest, OrdersAndSearch) {
  addProperty("300", 900, "GAMMA");
  addProperty("100", 300, "BETA");
  addProperty("200", 100, "ALFA");
  runCommand(Subject::Property);
  EXPECT_EQ(column(Subject::Property, 2), (std::vector<std::string>{"100", "200", "300"}));
  chooseOrder(Subject::Property, 1);
  EXPECT_EQ(column(Subject::Property, 2), (std::vector<std::string>{"200", "100", "300"}));
  chooseOrder(Subject::Property, 2);
  EXPECT_EQ(column(Subject::Property, 6), (std::vector<std::string>{"ALFA", "BETA", "GAMMA"}));

  // Searching by name looks in the display name; the order stays.
  modal.on(ModalKind::Dialog).withTitle("Buscar texto").drive([](QWidget* d) {
    // One Key_Down picks the second search field, the display name, and "gam" is typed into it.
    auto* by = d->findChild<QComboBox*>();
    by->setFocus();
    QTest::keyClick(by, Qt::Key_Down);
    auto* what = d->findChild<kit::TGet*>();
    what->setFocus();
    QTest::keyClicks(what, QStringLiteral("gam"));
    auto* go = d->findChild<kit::TSButton*>();
    QTest::mouseClick(go, Qt::LeftButton, {}, go->rect().center());
  });
  press(Subject::Property, "Buscar");
  // The field is read through its first three characters because it is stored with padding. GAMMA
  // is the third record in name order, and the name order stays chosen after the search.
  EXPECT_EQ(declarants::aliasField(*rt, "DatosPredi", "MATINM").asText().substr(0, 3), "300");
  EXPECT_EQ(propveh::grid(Subject::Property)->nAt(), 3);
  EXPECT_EQ(column(Subject::Property, 6), (std::vector<std::string>{"ALFA", "BETA", "GAMMA"}));

  // One window per title.
  runCommand(Subject::Property);
  runCommand(Subject::Vehicle);
  EXPECT_EQ(kit::mdiChildren(*frame).size(), 2u);
}

TEST_F(RecordsTest, ARecordHeldElsewhereIsNotDeleted) {
  addVehicle("AAA111", "UNO");
  const int held = addVehicle("BBB222", "DOS");
  runCommand(Subject::Vehicle);
  // Key_Down moves the grid to the second record, BBB222, which the other workstation then locks.
  QTest::keyClick(propveh::grid(Subject::Vehicle)->view(), Qt::Key_Down);
  ASSERT_EQ(declarants::aliasField(*rt, "DatosVehic", "PLACA").asText(), "BBB222");
  OtherWorkstation other(folder, "DATA\\DatVehic.dbf", held);
  ASSERT_TRUE(other.holding());
  modal.on(ModalKind::Alert, "Seguro desea borrar datos del veh").press(2);
  // The test expects the lock alert ten times, each answered with button 1, before the final "not
  // available" alert.
  for (int i = 0; i < 10; ++i) modal.on(ModalKind::Alert, "Registro bloqueado en").press(1);
  modal.on(ModalKind::Alert, "Registro no está disponible.").press(1);
  press(Subject::Vehicle, "Borrar ficha");
  // The lock is released before the table is read, and neither record is marked deleted; the grid
  // still shows both.
  other.release();
  const auto r = rows("DATVEHIC", {"PLACA"});
  ASSERT_EQ(r.size(), 2u);
  EXPECT_FALSE(r[0].deleted);
  EXPECT_FALSE(r[1].deleted);
  EXPECT_EQ(propveh::grid(Subject::Vehicle)->nLen(), 2);
}

}  // namespace
}  // namespace propveh::test
