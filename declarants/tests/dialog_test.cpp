// The declarant record dialog and the debtor dialog driven as a user would,
// from the declarants window's buttons; and a save that waits for another
// workstation.
#include "declarants/dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTableView>
#include <QTest>

#include "decl_fixture.h"
#include "declarants/record.h"
#include "declarants/window.h"
#include "gui/browse.h"
#include "gui/controls.h"
#include "gui/text.h"
#include "gui/window.h"
#include "host/codepage.h"
#include "host/fake_services.h"
#include "host/blanks.h"

namespace declarants::test {
namespace {

using kit::ModalKind;
using xb::Value;

// Drives the declarant record dialog and the debtor dialog as a user would, then reads the stored
// rows of DATDECLA back. The dialogs are opened from the declarants window's bar buttons, and
// every modal window is answered through the fixture's modal driver. Each modal.on registration
// describes one expected window in the order it will appear, and the following press runs them
// all. The clock is fixed, so the folder name a new record gets is known in advance. The last test
// replaces the responder with a script that plays another workstation releasing a record lock.
constexpr const char* kTitle = "Datos Generales Declarante y Signatarios";
constexpr const char* kDebtorTitle = "Datos adicionales para Recibo Oficial";

class DialogTest : public DeclarantsTest {
 protected:
  void SetUp() override {
    DeclarantsTest::SetUp();
    // The clock's day, hour, minute and second make up a new record's folder name.
    setClock(2011, 4, 9, 14, 5, 33);
  }
  void open() {
    call("DATOSBASEDEC");
    QApplication::processEvents();
    ASSERT_TRUE(declarants::declarantsWindow());
  }
  void press(const char* tooltipUtf8) { pressBarButton(declarants::declarantsWindow(), tooltipUtf8); }
  std::map<std::string, std::string> stored(int recno, const std::vector<std::string>& fields) {
    // Records are numbered from 1 and rows from 0.
    return rows("DATDECLA", fields).at(static_cast<std::size_t>(recno - 1)).text;
  }
};

TEST_F(DialogTest, NewIndividualIsStoredWithItsCodesNameAndFolder) {
  open();
  modal.on(ModalKind::Dialog).withTitle(kTitle).drive([](QWidget* w) {
    activate(w);
    EXPECT_EQ(kit::test::textsThatDoNotFit(w), QStringList());
    EXPECT_FALSE(visible(w, 402));  // no debtor data for a declarant not yet saved
    EXPECT_EQ(item(w, 241)->accessibleName(), QStringLiteral("Primer apellido"));
    EXPECT_EQ(shown(w, 201), "NIT");
    EXPECT_EQ(shown(w, 125), host::cp1252("Cédula Ciudadanía"));
    EXPECT_TRUE(checked(w, 94));
    EXPECT_TRUE(visible(w, 204));
    EXPECT_FALSE(visible(w, 98));
    // Item 95 switches to an individual: the company name field 204 hides and the personal name
    // fields show.
    clickItem(w, 95);
    EXPECT_FALSE(visible(w, 204));
    EXPECT_TRUE(visible(w, 98) && visible(w, 127));
    typeInto(w, 202, "79123456");
    typeInto(w, 203, "0");
    typeInto(w, 98, "perez");
    typeInto(w, 123, "juan");
    // Item 400 saves; the other tests use 401 to leave without saving.
    clickItem(w, 400);
  });
  press("Nueva ficha");
  const auto r = stored(1, {"TIP_DECLA", "DOC_T", "DOC_NUM", "DIGV", "APELLID1", "NOMBREFORM", "TIP_DOCD", "TIP_DOCS",
                            "TIP_SIG", "CARPETA"});
  EXPECT_EQ(r.at("TIP_DECLA"), "N");
  EXPECT_EQ(r.at("DOC_T"), "N");
  EXPECT_EQ(r.at("DOC_NUM"), "79123456");
  EXPECT_EQ(r.at("DIGV"), "0");
  EXPECT_EQ(r.at("APELLID1"), "PEREZ");
  EXPECT_EQ(rows("DATDECLA", {}).size(), 1u);
  // The name is built from trimmed parts joined by single spaces, so the blank second surname
  // leaves two spaces between PEREZ and JUAN.
  EXPECT_EQ(declarants::aliasField(*rt, "DatosDecl", "NOMBREFORM").asText().substr(0, 12), "PEREZ  JUAN ");
  EXPECT_EQ(r.at("TIP_DOCD"), "2");
  EXPECT_EQ(r.at("TIP_DOCS"), "2");
  EXPECT_EQ(r.at("TIP_SIG"), "C");
  // Day 9, hour 14, minute 5 and second 33 give "09140533", which no record or folder holds yet.
  EXPECT_EQ(r.at("CARPETA"), "09140533");
  EXPECT_EQ(rt->findVariable("CLACARPETA")->asText(), "09140533");
  // The grid shows the new declarant under its cursor; the field list is released.
  EXPECT_EQ(declarants::declarantsGrid()->nLen(), 1);
  EXPECT_TRUE(rt->findVariable("_ME")->isNil());
}

// A return with a wrong check digit is refused by the tax administration: a
// blank digit is filled from its number, a wrong one stops the save.
TEST_F(DialogTest, CheckDigitsAreFilledWhenBlankAndAWrongOneIsRefused) {
  open();
  bool refusedKeptOpen = false;
  modal.on(ModalKind::Dialog).withTitle(kTitle).drive([&](QWidget* w) {
    activate(w);
    typeInto(w, 202, "890900608");
    EXPECT_EQ(shown(w, 203), "9") << "filled on leaving the number";
    typeInto(w, 203, "3");
    typeInto(w, 204, "acme");
    typeInto(w, 210, "79123456");
    EXPECT_EQ(shown(w, 211), "0");
    typeInto(w, 214, "860512780");
    typeInto(w, 215, "4");
    clickItem(w, 400);
    refusedKeptOpen = w->isVisible();
    EXPECT_EQ(shown(w, 203), "3") << "what was typed stays for the user to mend";
    typeInto(w, 203, "9");
    // A number changed after its digit was filled gets the new number's digit.
    QTest::mouseClick(item(w, 210), Qt::LeftButton, {}, QPoint(4, item(w, 210)->height() / 2));
    QTest::keyClicks(item(w, 210), QStringLiteral("123456789"));
    QTest::keyClick(item(w, 210), Qt::Key_Tab);
    EXPECT_EQ(shown(w, 211), "6");
    clickItem(w, 400);
  });
  // The message shows the number grouped by formatDocument; the save is refused and the dialog is
  // kept open.
  modal.on(ModalKind::MsgStop, "El dígito de verificación del número 890.900.608 del declarante es 9, no 3.").press(1);
  press("Nueva ficha");
  EXPECT_TRUE(refusedKeptOpen);
  const auto r = stored(1, {"DOC_NUM", "DIGV", "NUM_NITD", "DIGVD", "NUM_NITC", "DIGVC"});
  EXPECT_EQ(r.at("DOC_NUM"), "890900608");
  EXPECT_EQ(r.at("DIGV"), "9");
  EXPECT_EQ(r.at("NUM_NITD"), "123456789");
  EXPECT_EQ(r.at("DIGVD"), "6");
  EXPECT_EQ(r.at("DIGVC"), "4");
}

TEST_F(DialogTest, MissingDataIsNamedAndTheDialogStaysOpen) {
  open();
  bool stillOpen = false;
  modal.on(ModalKind::Dialog).withTitle(kTitle).drive([&](QWidget* w) {
    activate(w);
    clickItem(w, 400);
    typeInto(w, 202, "860512780");
    clickItem(w, 400);
    stillOpen = w->isVisible();
    // Nine digits are shown grouped in threes by formatDocument.
    EXPECT_EQ(shown(w, 202), "860.512.780");  // what was typed is still there
    typeInto(w, 204, "industrias acme");
    clickItem(w, 400);
  });
  modal.on(ModalKind::MsgStop, "Debe ingresar los siguientes datos:").withText("- Número de documento").press(1);
  modal.on(ModalKind::MsgStop, "Debe ingresar los siguientes datos:").withText("- Razón Social").press(1);
  press("Nueva ficha");
  EXPECT_TRUE(stillOpen);
  // The three windows are the record dialog and the two messages; the third message lacks the
  // document number because it had been given by then.
  ASSERT_EQ(modal.seen().size(), 3u);
  EXPECT_FALSE(modal.seen()[2].text.contains(QStringLiteral("Número de documento")));
  const auto all = rows("DATDECLA", {"RAZONSOC", "NOMBREFORM"});
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].text.at("NOMBREFORM"), "INDUSTRIAS ACME");
}

TEST_F(DialogTest, ANumberAnotherDeclarantHasIsRefusedOnInsertAndOnChange) {
  addDeclarant(100, "9", "J", "UNO");
  addDeclarant(200, "7", "J", "DOS");
  open();
  // Insert: leaving the number field tells at once and keeps the focus there.
  modal.on(ModalKind::Dialog).withTitle(kTitle).drive([](QWidget* w) {
    activate(w);
    typeInto(w, 202, "200");
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), item(w, 202));
    // Item 401 leaves the dialog, so no third record is written.
    clickItem(w, 401);
  });
  // Leaving the number field is enough to raise this message, before any save.
  modal.on(ModalKind::MsgInfo, "*** Documento  200  ya existe. ***").withTitle("Atención").press(1);
  press("Nueva ficha");
  EXPECT_EQ(rows("DATDECLA", {}).size(), 2u);

  // Change: another declarant's number is refused too; its own number and a
  // free one are taken.
  QTest::keyClick(declarants::declarantsGrid()->view(), Qt::Key_Down);
  modal.on(ModalKind::Dialog).withTitle(kTitle).drive([](QWidget* w) {
    activate(w);
    EXPECT_EQ(shown(w, 204), "DOS");
    typeInto(w, 202, "100");
    clickItem(w, 400);
    EXPECT_TRUE(w->isVisible());
    for (int i = 0; i < 3; ++i) QTest::keyClick(item(w, 202), Qt::Key_Backspace);
    typeInto(w, 202, "300");
    clickItem(w, 400);
  });
  // Once on leaving the field, once on the click that would save.
  modal.on(ModalKind::MsgInfo, "Documento  100  ya existe").press(1);
  modal.on(ModalKind::MsgInfo, "Documento  100  ya existe").press(1);
  press("Modificar ficha");
  // The record keeps position 2 and gets the free number.
  EXPECT_EQ(stored(2, {"DOC_NUM"}).at("DOC_NUM"), "300");
  modal.on(ModalKind::Dialog).withTitle(kTitle).drive([](QWidget* w) {
    activate(w);
    typeInto(w, 204, "DOS Y MAS");
    clickItem(w, 400);
  });
  press("Modificar ficha");
  EXPECT_EQ(stored(2, {"RAZONSOC"}).at("RAZONSOC"), "DOS Y MAS");
}

TEST_F(DialogTest, ModifyShowsTheCodesAsTextsAndWritesEveryFieldBack) {
  addDeclarant(860512780, "4", "J", "ACME",
               {{"DOC_T", Value::text("E")},
                {"TIP_DOCD", Value::text(" ")},
                {"TIP_DOCS", Value::text("5")},
                {"TIP_SIG", Value::text("R")},
                {"GRAN_DEC", Value::logical(true)},
                {"ING_PAT", Value::logical(true)},
                {"IMPORT1", Value::text("EMPRESA X")},
                {"CARPETA", Value::text("12345678")},
                {"ACTECO", Value::text("12345")}});
  open();
  modal.on(ModalKind::Dialog).withTitle(kTitle).drive([](QWidget* w) {
    activate(w);
    // DOC_T "E" is shown through idTypeText as "CE".
    EXPECT_EQ(shown(w, 201), "CE");
    // TIP_DOCD is blank, and documentKindText reads any non-digit as "NIT";
    // documentKindCode("NIT") then stores "1" back, which is why "1" is expected below.
    EXPECT_EQ(shown(w, 125), "NIT");
    // Code "5" is the fifth document kind.
    EXPECT_EQ(shown(w, 129), "Pasaporte");
    EXPECT_TRUE(checked(w, 218));
    EXPECT_TRUE(checked(w, 240));
    // ACTECO "12345" is shown with a dash before its last digit.
    EXPECT_EQ(shown(w, 220), "1234-5");
    EXPECT_TRUE(visible(w, 402));
    // A legal entity turned into an individual keeps its company name.
    clickItem(w, 95);
    typeInto(w, 98, "perez");
    typeInto(w, 123, "juan");
    clickItem(w, 400);
  });
  // The grid's Enter opens the record.
  declarants::declarantsGrid()->widget()->setFocus();
  QTest::keyClick(declarants::declarantsGrid()->view(), Qt::Key_Return);
  // Fields the dialog does not show are written back as they were loaded.
  const std::map<std::string, std::string> want = {
      {"DOC_T", "E"},      {"TIP_DOCD", "1"},  {"TIP_DOCS", "5"},        {"TIP_SIG", "R"},
      {"GRAN_DEC", ".T."}, {"ING_PAT", ".T."}, {"IMPORT1", "EMPRESA X"}, {"CARPETA", "12345678"},
      {"ACTECO", "12345"}, {"TIP_DECLA", "N"}, {"RAZONSOC", "ACME"},     {"NOMBREFORM", "PEREZ  JUAN"}};
  std::vector<std::string> fields;
  for (const auto& [f, v] : want) fields.push_back(f);
  EXPECT_EQ(stored(1, fields), want);
}

TEST_F(DialogTest, DebtorDataAreStoredAtOnceAndCancelPutsBackWhatWasTyped) {
  addDeclarant(860512780, "4", "J", "ACME",
               {{"COD_DEU", Value::text("3")},
                {"TIP_DEU", Value::text("2")},
                {"TIP_DOCDEU", Value::text("5")},
                {"APELL1DEU", Value::text("RUIZ")}});
  open();
  modal.on(ModalKind::Dialog).withTitle(kTitle).drive([](QWidget* w) {
    activate(w);
    // These clicks pair in order with the two debtor dialog drivers registered below: the first is
    // cancelled and the second saves.
    clickItem(w, 402);  // cancelled
    clickItem(w, 402);  // saved
    clickItem(w, 401);  // the record dialog itself is left without saving
  });
  modal.on(ModalKind::Dialog).withTitle(kDebtorTitle).drive([](QWidget* w) {
    activate(w);
    EXPECT_TRUE(checked(w, 103));
    EXPECT_TRUE(checked(w, 105));
    EXPECT_EQ(shown(w, 106), "Pasaporte");
    EXPECT_EQ(shown(w, 110), "RUIZ");
    typeInto(w, 110, "zzzz");
    clickItem(w, 401);
  });
  modal.on(ModalKind::Dialog).withTitle(kDebtorTitle).drive([](QWidget* w) {
    activate(w);
    EXPECT_EQ(shown(w, 110), "RUIZ");  // the cancelled typing is gone
    clickItem(w, 102);
    clickItem(w, 104);
    EXPECT_TRUE(visible(w, 109));
    EXPECT_FALSE(visible(w, 110));
    typeInto(w, 109, "garantias s.a.");
    typeInto(w, 107, "900111222");
    // The debtor's check digit is filled on leaving the number, as in the record dialog.
    EXPECT_EQ(shown(w, 108), "1");
    typeInto(w, 108, "5");
    clickItem(w, 400);
    EXPECT_TRUE(w->isVisible()) << "a wrong digit is not saved";
    typeInto(w, 108, "1");
    clickItem(w, 400);
  });
  modal.on(ModalKind::MsgStop, "del deudor es 1, no 5").press(1);
  // The debtor data stay stored even though the record dialog was left with 401.
  press("Modificar ficha");
  const std::map<std::string, std::string> want = {{"COD_DEU", "2"},
                                                   {"TIP_DEU", "1"},
                                                   {"TIP_DOCDEU", "5"},
                                                   {"RAZ_SOCDEU", "GARANTIAS S.A."},
                                                   {"NUM_DOCDEU", "900111222"},
                                                   {"DIGV_DEU", "1"},
                                                   {"APELL1DEU", "RUIZ"},
                                                   {"RAZONSOC", "ACME"}};
  std::vector<std::string> fields;
  for (const auto& [f, v] : want) fields.push_back(f);
  EXPECT_EQ(stored(1, fields), want);
}

TEST_F(DialogTest, EditingWhenEveryRecordIsDeletedShowsEmptyFieldsAndWritesNothing) {
  addDeclarant(100, "9", "J", "UNO");
  // Opens the table under alias T so the record can be deleted outside the window.
  call("DBUSEAREA", {Value::logical(true), Value(), Value::text("DATA\\DatDecla.dbf"), Value::text("T"),
                     Value::logical(true), Value::logical(false)});
  eval("DbGoTo(1)");
  eval("RLock()");
  eval("DbDelete()");
  eval("DbCloseArea()");
  open();
  modal.on(ModalKind::Dialog).withTitle(kTitle).drive([](QWidget* w) {
    activate(w);
    EXPECT_EQ(host::trimmed(shown(w, 204)), "");
    clickItem(w, 401);
  });
  press("Modificar ficha");
  const auto all = rows("DATDECLA", {"RAZONSOC"});
  ASSERT_EQ(all.size(), 1u);
  // The record stays deleted and its company name is untouched.
  EXPECT_TRUE(all[0].deleted);
  EXPECT_EQ(all[0].text.at("RAZONSOC"), "UNO");
}

// A record being saved on another workstation is waited for: the save tells
// the user after each refused lock and writes once the other has let go.
TEST_F(DialogTest, ASaveWaitsForTheRecordHeldByAnotherWorkstation) {
  addDeclarant(100, "9", "J", "UNO");
  // The other workstation holds the lock on record 1 of the table.
  OtherWorkstation other(folder, "DATA\\DatDecla.dbf", 1, "TELEF=OTRA TERMINAL");
  ASSERT_TRUE(other.holding());
  open();

  struct Script final : kit::Responder {
    OtherWorkstation* other = nullptr;
    int waits = 0;
    bool dialogSeen = false;
    kit::ModalAnswer respond(const kit::ModalRequest& r) override {
      if (r.kind == ModalKind::Dialog && r.title == QString::fromUtf8(kTitle)) {
        dialogSeen = true;
        return kit::ModalAnswer::driveWith([](QWidget* w) {
          activate(w);
          typeInto(w, 204, "UNO Y OTRO");
          clickItem(w, 400);
        });
      }
      if (r.kind == ModalKind::MsgStop &&
          r.text.startsWith(QStringLiteral("El registro solicitado se encuentra en uso en otra terminal."))) {
        // The other workstation finishes its save while the user reads this.
        if (++waits == 2) other->release();
        return kit::ModalAnswer::pressButton(1);
      }
      // Any other window fails the test and is cancelled so the run does not hang.
      ADD_FAILURE() << "unexpected " << r.title.toStdString() << ": " << r.text.toStdString();
      return kit::ModalAnswer::cancel();
    }
    void leftOpen(const kit::ModalRequest&) override { ADD_FAILURE() << "left open"; }
  } script;
  script.other = &other;
  // The script answers every modal while the button is pressed; the previous responder is put back
  // right after, so other tests are unaffected.
  kit::Responder* previous = kit::setResponder(&script);
  press("Modificar ficha");
  kit::setResponder(previous);

  EXPECT_TRUE(script.dialogSeen);
  // Two refused locks, each announced to the user, come before the write succeeds.
  EXPECT_EQ(script.waits, 2);
  const auto r = stored(1, {"RAZONSOC", "TELEF"});
  EXPECT_EQ(r.at("RAZONSOC"), "UNO Y OTRO");
  // Written after the other's save: its telephone gave way to what this
  // workstation loaded.
  EXPECT_EQ(r.at("TELEF"), "");
}

}  // namespace
}  // namespace declarants::test
