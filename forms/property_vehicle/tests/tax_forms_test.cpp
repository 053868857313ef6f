// The property-tax and vehicle-tax forms driven as a user would, from the
// windows' panel buttons: rates and rows typed, the tax computed, saved,
// closed without a question and opened again; a return found only under
// the whole registration number; the year and use option choosing the
// return; and the pickers used without a window.
#include "property_vehicle/tax_forms.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "dbf/table.h"
#include "declarants/record.h"
#include "engine/engine.h"
#include "income/income.h"
#include "form_fixture.h"
#include "gui/sbutton.h"
#include "gui/window.h"
#include "property_vehicle/records.h"
#include "propveh_fixture.h"
#include "host/blanks.h"

namespace propveh::test {
namespace {

using forms::test::goToLine;
using forms::test::pressBarButton;
using forms::test::typeIntoCell;
using kit::ModalKind;
using xb::Value;

constexpr const char* kForm7 = "Formulario Unico del Impuesto Predial Unificado";
constexpr const char* kForm8 = "Formulario Unico del Impuesto Vehículos Automotores";
constexpr const char* kQuestion = "Ha efectuado modificaciones al formulario. Desea guardarlas ?";

class TaxFormsTest : public PropertyVehicleTest<declarants::test::DeclarantsTest> {
 protected:
  void SetUp() override {
    PropertyVehicleTest::SetUp();
    rt->declarePublic("ANIOFISCIV", Value::text("2011"));
    rt->declarePublic("ANIOFISCRT", Value::text("2010"));
    propveh::registerTaxForms(*rt);
  }
  void addProperty(const std::string& matinm) {
    addRecord("DATPREDI", "DATPREDX",
              {{"MATINM", Value::text(matinm)},
               {"TIP_DECLA", Value::text("J")},
               {"RAZONSOC", Value::text("ACME LTDA")},
               {"NOMBREFORM", Value::text("ACME LTDA")},
               {"DOC_NUM", Value::number(860512780)},
               {"DIGV", Value::text("4")}});
  }
  void addVehicle(const std::string& plate, const std::string& clase = "1") {
    addRecord("DATVEHIC", "DATVEHIX",
              {{"PLACA", Value::text(plate)}, {"CLASE", Value::text(clase)}, {"NOMBREFORM", Value::text("ANA")}});
  }
  // Opens the form from the window's panel button and runs drive inside it.
  void withForm(Subject s, std::function<void(QWidget*)> drive) {
    if (!propveh::window(s)) call(s == Subject::Property ? "DATOSBASEPRED" : "DATOSBASEVEHI");
    QApplication::processEvents();
    kit::TMdiChild* w = propveh::window(s);
    ASSERT_TRUE(w);
    auto* b = w->findChild<kit::TSButton*>(s == Subject::Property ? "FORMULAR7" : "FORMULAR8");
    ASSERT_TRUE(b);
    modal.on(ModalKind::Dialog).withTitle(s == Subject::Property ? kForm7 : kForm8).drive(std::move(drive));
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
  }
  forms::Lines values(int form) {
    forms::FormWindow* w = forms::openFormWindow(*rt, form);
    return w ? w->values() : forms::Lines();
  }
  // Records of a return table as trimmed texts.
  std::vector<Row> returns(const char* tableVar, std::vector<std::string> fields) { return rows(tableVar, fields); }
  // The bytes of the first stored return of a year in a return table ("" when none).
  std::string storedBytes(const char* file, const std::string& year) {
    std::unique_ptr<dbf::Table> t;
    if (!dbf::Table::open((folder / "DATA" / file).string(), dbf::OpenOptions{}, &t).ok()) return {};
    for (uint32_t r = 1; r <= t->recCount(); ++r)
      if (t->go(r).ok() && t->getString(t->fieldIndex("ANIO")) == year) return std::string(t->recordBytes());
    return {};
  }
};

TEST_F(TaxFormsTest, APropertyTaxIsComputedSavedAndOpenedAgain) {
  addProperty("050N123");
  withForm(Subject::Property, [this](QWidget* d) {
    activate(d);
    EXPECT_EQ(shown(d, 203), "050N123");
    EXPECT_EQ(shown(d, 201), "2011");
    typeInto(d, 242, "8.0");
    typeInto(d, 243, "5000");
    typeInto(d, 244, "10");
    goToLine(*rt, 7, 1);
    typeIntoCell(*rt, 7, "100000000");
    goToLine(*rt, 7, 4);
    typeIntoCell(*rt, 7, "16000");
    // A value typed into row 2 is replaced by the computed one.
    goToLine(*rt, 7, 2);
    typeIntoCell(*rt, 7, "5000");
    forms::Lines r = values(7);
    EXPECT_EQ(r[2], 716'000);
    EXPECT_EQ(r[5], 700'000);
    EXPECT_EQ(r[6], 700'000);
    // Row 11 takes its choice from the dialog: "Sí".
    goToLine(*rt, 7, 11);
    modal.on(ModalKind::Dialog).withTitle("Aporte voluntario").drive([](QWidget* v) { clickItem(v, 201); });
    QTest::keyClick(forms::openFormWindow(*rt, 7)->grid()->view(), Qt::Key_Return);
    r = values(7);
    EXPECT_EQ(r[11], 1);
    EXPECT_EQ(r[13], 70'000);
    EXPECT_EQ(r[14], r[10] + 70'000);
    pressBarButton(*rt, 7, "Guardar Datos ingresados");
    // Just saved: the form closes without asking.
    pressBarButton(*rt, 7, "Cerrar Formulario");
  });
  auto stored = returns("DATIMPRE", {"MATINM", "ANIO", "TARIFPLE", "AJTARIF", "PORCEXEN", "USO_DECL", "OPCION",
                                     "TIP_DECL", "F1", "F2", "F11", "F13", "F14"});
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].text.at("MATINM"), "050N123");
  EXPECT_EQ(stored[0].text.at("ANIO"), "2011");
  EXPECT_EQ(stored[0].text.at("TARIFPLE"), "8.0");
  EXPECT_EQ(stored[0].text.at("AJTARIF"), "5000");
  EXPECT_EQ(stored[0].text.at("USO_DECL"), "1");
  EXPECT_EQ(stored[0].text.at("OPCION"), "DI");
  EXPECT_EQ(stored[0].text.at("F1"), "100000000");
  EXPECT_EQ(stored[0].text.at("F2"), "716000");
  EXPECT_EQ(stored[0].text.at("F11"), "1");
  EXPECT_EQ(stored[0].text.at("F13"), "70000");

  withForm(Subject::Property, [this](QWidget* d) {
    activate(d);
    EXPECT_EQ(shown(d, 242), "8.0");
    forms::Lines r = values(7);
    EXPECT_EQ(r[1], 100'000'000);
    EXPECT_EQ(r[2], 716'000);
    EXPECT_EQ(r[11], 1);
    pressBarButton(*rt, 7, "Cerrar Formulario");
  });
  EXPECT_EQ(returns("DATIMPRE", {"MATINM"}).size(), 1u);
}

TEST_F(TaxFormsTest, AReturnBelongsToTheWholeRegistrationNumber) {
  addRecord("DATIMPRE", "DATIMPRX",
            {{"MATINM", Value::text("123456")},
             {"ANIO", Value::text("2011")},
             {"USO_DECL", Value::number(1)},
             {"F1", Value::number(5'000'000)}});
  addProperty("123");
  withForm(Subject::Property, [this](QWidget* d) {
    activate(d);
    EXPECT_EQ(values(7)[1], 0);  // not the return of "123456"
    goToLine(*rt, 7, 1);
    typeIntoCell(*rt, 7, "7000000");
    pressBarButton(*rt, 7, "Guardar Datos ingresados");
    pressBarButton(*rt, 7, "Cerrar Formulario");
  });
  auto stored = returns("DATIMPRE", {"MATINM", "F1"});
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].text.at("MATINM"), "123456");
  EXPECT_EQ(stored[0].text.at("F1"), "5000000");
  EXPECT_EQ(stored[1].text.at("MATINM"), "123");
  EXPECT_EQ(stored[1].text.at("F1"), "7000000");
}

TEST_F(TaxFormsTest, AVehicleTaxFollowsTheYearAndTheUseOption) {
  // A return as the form stores it: its rows computed from row 1 and the rate.
  addRecord("DATIMVEH", "DATIMVHX",
            {{"PLACA", Value::text("ABC123")},
             {"ANIO", Value::text("2011")},
             {"USO_DECL", Value::number(2)},
             {"TARIFPLE", Value::number(1.5)},
             {"F1", Value::number(50'000'000)},
             {"F2", Value::number(750'000)},
             {"F4", Value::number(750'000)},
             {"F6", Value::number(750'000)},
             {"F7", Value::number(36'000)},
             {"F10", Value::number(786'000)},
             {"F14", Value::number(786'000)}});
  addVehicle("ABC123", "3");
  withForm(Subject::Vehicle, [this](QWidget* d) {
    activate(d);
    // The year's only return has use option 2: it is shown with it.
    EXPECT_EQ(shown(d, 204), "PASAJEROS");
    EXPECT_EQ(values(8)[1], 50'000'000);
    EXPECT_TRUE(checked(d, 251));
    goToLine(*rt, 8, 3);
    typeIntoCell(*rt, 8, "0");
    forms::Lines r = values(8);
    EXPECT_EQ(r[2], 750'000);
    EXPECT_EQ(r[7], 36'000);

    // Leaving the year unchanged reloads nothing: the typed row stays.
    goToLine(*rt, 8, 5);
    typeIntoCell(*rt, 8, "2000");
    typeInto(d, 240, "2011");
    EXPECT_EQ(values(8)[5], 2'000);
    // A year outside the list shows it; closed without a choice, the year
    // and the return shown stay.
    modal.on(ModalKind::Dialog).withTitle("Seleccione año").cancel();
    typeInto(d, 240, "1999");
    EXPECT_EQ(shown(d, 240), "2011");
    EXPECT_EQ(values(8)[5], 2'000);
    // Another year with changes pending asks first: "Cancelar" keeps the
    // year and the rows, "No" lets them go. No return there.
    modal.on(ModalKind::Alert, kQuestion).press(3);
    typeInto(d, 240, "2003");
    EXPECT_EQ(shown(d, 240), "2011");
    EXPECT_EQ(values(8)[5], 2'000);
    modal.on(ModalKind::Alert, kQuestion).press(2);
    typeInto(d, 240, "2003");
    EXPECT_EQ(shown(d, 240), "2003");
    EXPECT_EQ(values(8)[1], 0);
    goToLine(*rt, 8, 1);
    typeIntoCell(*rt, 8, "1000000");
    EXPECT_EQ(values(8)[7], 22'000);
    pressBarButton(*rt, 8, "Guardar Datos ingresados");
    // The first use option of 2011 has no return either.
    typeInto(d, 240, "2011");
    clickItem(d, 250);
    EXPECT_EQ(values(8)[1], 0);
    pressBarButton(*rt, 8, "Cerrar Formulario");
  });
  auto stored = returns("DATIMVEH", {"PLACA", "ANIO", "USO_DECL", "F1", "F7"});
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[1].text.at("ANIO"), "2003");
  EXPECT_EQ(stored[1].text.at("USO_DECL"), "2");
  EXPECT_EQ(stored[1].text.at("F7"), "22000");
}

// Each form keeps and stores a typed row as its line kind says: row 12
// unrounded, an amount to the thousand, the choice as 0 until chosen.
TEST_F(TaxFormsTest, TypedRowsAreKeptAndStoredByTheirLineKinds) {
  addProperty("050N123");
  addVehicle("ABC123");
  struct Case {
    Subject subject;
    int form;
    const char* table;
  };
  for (const Case& c : {Case{Subject::Property, 7, "DATIMPRE"}, Case{Subject::Vehicle, 8, "DATIMVEH"}}) {
    SCOPED_TRACE(c.table);
    withForm(c.subject, [&](QWidget* d) {
      activate(d);
      forms::FormWindow* w = forms::openFormWindow(*rt, c.form);
      ASSERT_TRUE(w);
      EXPECT_EQ(w->kindOf(1), forms::LineKind::Amount);
      EXPECT_EQ(w->kindOf(11), forms::LineKind::Choice);
      EXPECT_EQ(w->kindOf(12), forms::LineKind::Unrounded);
      for (int row : {1, 12}) {
        goToLine(*rt, c.form, row);
        typeIntoCell(*rt, c.form, "1234567");
      }
      EXPECT_EQ(values(c.form)[1], 1'235'000);
      EXPECT_EQ(values(c.form)[12], 1'234'567);
      pressBarButton(*rt, c.form, "Guardar Datos ingresados");
      pressBarButton(*rt, c.form, "Cerrar Formulario");
    });
    auto stored = returns(c.table, {"F1", "F11", "F12"});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].text.at("F1"), "1235000");
    EXPECT_EQ(stored[0].text.at("F11"), "0");
    EXPECT_EQ(stored[0].text.at("F12"), "1234567");
  }
}

// What a return holds without a control of its own (the option, the
// correction flag, the sticker numbers, the contribution flag, the project)
// is loaded with it, and a second save writes it back as it was.
TEST_F(TaxFormsTest, ASecondSaveKeepsEveryFieldTheReturnHeld) {
  const std::vector<std::string> carried = {"TIP_DECL", "OPCION",  "LCORR",    "AUTOADH", "AUTOADHSP",
                                            "TP_ACT",   "NUM_ACT", "LPAG_VOL", "NUM_PROY"};
  addRecord("DATIMPRE", "DATIMPRX",
            {{"MATINM", Value::text("050N123")},
             {"ANIO", Value::text("2011")},
             {"USO_DECL", Value::number(1)},
             {"TIP_DECL", Value::text("RC")},
             {"OPCION", Value::text("CO")},
             {"LCORR", Value::logical(true)},
             {"AUTOADH", Value::text("91000012345")},
             {"AUTOADHSP", Value::text("91000067890")},
             {"TP_ACT", Value::text("01")},
             {"NUM_ACT", Value::text("RES-77")},
             {"LPAG_VOL", Value::logical(true)},
             {"NUM_PROY", Value::text("07")},
             {"TARIFPLE", Value::number(8.0)},
             {"F1", Value::number(100'000'000)}});
  addProperty("050N123");
  const std::vector<Row> before = returns("DATIMPRE", carried);
  ASSERT_EQ(before.size(), 1u);
  withForm(Subject::Property, [this](QWidget* d) {
    activate(d);
    // The print script reads them as the return holds them.
    const forms::FormSession& s = forms::openFormWindow(*rt, 7)->session();
    EXPECT_EQ(s.published("MOPCION").asText(), "CO");
    EXPECT_TRUE(s.published("MLCORR").asLogical());
    EXPECT_EQ(host::trimmed(s.published("MNUMADHE").asText()), "91000012345");
    EXPECT_EQ(host::trimmed(s.published("MNUMADHESP").asText()), "91000067890");
    // Nothing changed: no question (an unexpected one fails the test).
    pressBarButton(*rt, 7, "Cerrar Formulario");
  });
  withForm(Subject::Property, [this](QWidget* d) {
    activate(d);
    goToLine(*rt, 7, 3);
    typeIntoCell(*rt, 7, "1000");
    pressBarButton(*rt, 7, "Guardar Datos ingresados");
    pressBarButton(*rt, 7, "Cerrar Formulario");
  });
  const std::vector<Row> after = returns("DATIMPRE", carried);
  ASSERT_EQ(after.size(), 1u);
  for (const std::string& field : carried) EXPECT_EQ(after[0].text.at(field), before[0].text.at(field)) << field;
  EXPECT_EQ(returns("DATIMPRE", {"F3"})[0].text.at("F3"), "1000");
}

// The close asks only when the save would write something other than what
// the form loaded: a stored use option 0 is option 1, a blank option or
// return type the form's only one.
TEST_F(TaxFormsTest, TheCloseAsksOnlyAboutWhatTheSaveWouldChange) {
  struct Case {
    const char* why;
    Subject subject;
    std::vector<std::pair<std::string, Value>> stored;
    std::function<void(QWidget*)> edit;  // none: nothing typed
    bool asks;
  };
  const Case cases[] = {
      {"use option 0 stored", Subject::Property, {{"USO_DECL", Value::number(0)}}, {}, false},
      {"use option 0 stored (vehicle)", Subject::Vehicle, {{"USO_DECL", Value::number(0)}}, {}, false},
      {"blank option and return type",
       Subject::Property,
       {{"OPCION", Value::text("")}, {"TIP_DECL", Value::text("")}},
       {},
       false},
      {"a correction with its stickers",
       Subject::Property,
       {{"LCORR", Value::logical(true)}, {"AUTOADH", Value::text("123")}, {"AUTOADHSP", Value::text("456")}},
       {},
       false},
      {"a rate typed", Subject::Property, {}, [](QWidget* d) { typeInto(d, 242, "9.5"); }, true},
      {"a row typed",
       Subject::Vehicle,
       {},
       [this](QWidget*) {
         goToLine(*rt, 8, 3);
         typeIntoCell(*rt, 8, "2000");
       },
       true},
  };
  addProperty("050N123");
  addVehicle("ABC123");
  int year = 2011;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Each case on a year of its own: the form opens on the fiscal year.
    const std::string anio = std::to_string(year--);
    rt->declarePublic("ANIOFISCIV", Value::text(anio));
    const bool property = c.subject == Subject::Property;
    declarants::test::Fields fields = {{property ? "MATINM" : "PLACA", Value::text(property ? "050N123" : "ABC123")},
                                       {"ANIO", Value::text(anio)},
                                       {"USO_DECL", Value::number(1)},
                                       {"TIP_DECL", Value::text("RC")},
                                       {"OPCION", Value::text("DI")},
                                       {"TARIFPLE", Value::number(1.5)},
                                       {"F1", Value::number(40'000'000)}};
    for (const auto& [field, value] : c.stored) fields[field] = value;
    addRecord(property ? "DATIMPRE" : "DATIMVEH", property ? "DATIMPRX" : "DATIMVHX", fields);
    const int form = property ? 7 : 8;
    withForm(c.subject, [&](QWidget* d) {
      activate(d);
      ASSERT_EQ(values(form)[1], 40'000'000) << "the stored return is shown";
      if (c.edit) c.edit(d);
      if (c.asks) modal.on(ModalKind::Alert, "Ha efectuado modificaciones al formulario").press(2);
      pressBarButton(*rt, form, "Cerrar Formulario");
    });
    modal.verify();
  }
}

// Closing the contribution dialog without a choice keeps row 11 and gives
// rows 13 and 14 their values by it again, on both forms.
TEST_F(TaxFormsTest, TheContributionDialogClosedWithoutAChoiceRecomputesItsRows) {
  addProperty("050N123");
  addVehicle("ABC123");
  const struct {
    Subject subject;
    int form;
    const char* rate;
    double contribution;  // 10 % of row 5 (form 7) or row 2 (form 8)
  } cases[] = {{Subject::Property, 7, "8.0", 80'000}, {Subject::Vehicle, 8, "1.5", 150'000}};
  for (const auto& c : cases) {
    SCOPED_TRACE("form " + std::to_string(c.form));
    withForm(c.subject, [&](QWidget* d) {
      activate(d);
      auto pressEnterOnRow11 = [&] {
        goToLine(*rt, c.form, 11);
        QTest::keyClick(forms::openFormWindow(*rt, c.form)->grid()->view(), Qt::Key_Return);
      };
      typeInto(d, 242, c.rate);
      goToLine(*rt, c.form, 1);
      typeIntoCell(*rt, c.form, "100000000");
      modal.on(ModalKind::Dialog).withTitle("Aporte voluntario").drive([](QWidget* v) { clickItem(v, 201); });
      pressEnterOnRow11();
      ASSERT_EQ(values(c.form)[13], c.contribution);
      goToLine(*rt, c.form, 13);
      typeIntoCell(*rt, c.form, "5000");
      ASSERT_EQ(values(c.form)[13], 5'000);
      modal.on(ModalKind::Dialog).withTitle("Aporte voluntario").cancel();
      pressEnterOnRow11();
      const forms::Lines r = values(c.form);
      EXPECT_EQ(r[11], 1) << "the choice stays";
      EXPECT_EQ(r[13], c.contribution);
      EXPECT_EQ(r[14], r[10] + c.contribution);
      modal.on(ModalKind::Alert, kQuestion).press(2);
      pressBarButton(*rt, c.form, "Cerrar Formulario");
    });
    modal.verify();
  }
}

// The screen holds the return of one year. A year typed into the year
// field and not left is left first when the user saves (the changes are
// asked about and saved under the year they were typed under, then the
// other year loads), and a script's save writes under the year the screen
// was loaded for: the other year's stored return is never written over.
TEST_F(TaxFormsTest, AYearTypedAndNotLeftNeverWritesOverThatYearsReturn) {
  addProperty("050N123");
  addVehicle("ABC123");
  enum class Act { Save, ScriptSave };
  const struct {
    Subject subject;
    Act act;
    const char* what;
  } cases[] = {{Subject::Property, Act::Save, "form 7, Guardar"},
               {Subject::Property, Act::ScriptSave, "form 7, GUARDAFORM7"},
               {Subject::Vehicle, Act::Save, "form 8, Guardar"},
               {Subject::Vehicle, Act::ScriptSave, "form 8, GUARDAFORM8"}};
  int year = 2011;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool property = c.subject == Subject::Property;
    const int form = property ? 7 : 8;
    const char* file = property ? "DatImPre.dbf" : "DatImVeh.dbf";
    // Each case on a year of its own (the form opens on the fiscal year);
    // the year before holds a return the form stored.
    const std::string shownYear = std::to_string(year), otherYear = std::to_string(year - 1);
    year -= 2;
    rt->declarePublic("ANIOFISCIV", Value::text(shownYear));
    withForm(c.subject, [&](QWidget* d) {
      activate(d);
      typeInto(d, 240, otherYear.c_str());
      goToLine(*rt, form, 3);
      typeIntoCell(*rt, form, "111000");
      pressBarButton(*rt, form, "Guardar Datos ingresados");
      pressBarButton(*rt, form, "Cerrar Formulario");
    });
    const std::string before = storedBytes(file, otherYear);
    ASSERT_FALSE(before.empty());
    withForm(c.subject, [&](QWidget* d) {
      activate(d);
      ASSERT_EQ(shown(d, 240), shownYear);
      goToLine(*rt, form, 3);
      typeIntoCell(*rt, form, "5000");
      auto* field = qobject_cast<QLineEdit*>(item(d, 240));
      ASSERT_NE(field, nullptr);
      field->setFocus();
      QTest::keyClicks(field, QString::fromStdString(otherYear));
      if (c.act == Act::Save) {
        modal.on(ModalKind::Alert, kQuestion).press(1);
        pressBarButton(*rt, form, "Guardar Datos ingresados");
        EXPECT_EQ(shown(d, 240), otherYear);
        EXPECT_EQ(values(form)[3], 111'000) << "the year left loaded its return";
      } else {
        EXPECT_TRUE(call("GUARDAFORM" + std::to_string(form)).asLogical());
        EXPECT_EQ(field->text().trimmed().toStdString(), shownYear) << "the year the screen was loaded for";
        EXPECT_EQ(values(form)[3], 5'000);
      }
      pressBarButton(*rt, form, "Cerrar Formulario");  // nothing left to ask about
      EXPECT_FALSE(d->isVisible());
    });
    modal.verify();
    EXPECT_EQ(storedBytes(file, otherYear), before) << "the other year's return is as it was";
    const auto stored = returns(property ? "DATIMPRE" : "DATIMVEH", {"ANIO", "F3"});
    bool found = false;
    for (const Row& r : stored)
      if (r.text.at("ANIO") == shownYear) {
        found = true;
        EXPECT_EQ(r.text.at("F3"), "5000") << "the values went to the year they were typed under";
      }
    EXPECT_TRUE(found);
  }
}

TEST_F(TaxFormsTest, ThePickerWithoutAWindowClosesOnlyItsOwnTable) {
  addProperty("050N123");
  call("DBUSEAREA", {Value::logical(true), Value(), Value::text("DATA\\DatVehic.dbf"), Value::text("OTRA"),
                     Value::logical(true), Value::logical(false)});
  ASSERT_NE(rt->workAreas()->areaOfAlias("OTRA"), 0);
  modal.on(ModalKind::Dialog).withTitle("Seleccione Predio").cancel();
  call("FORMULAR7");
  EXPECT_NE(rt->workAreas()->areaOfAlias("OTRA"), 0);
  EXPECT_EQ(rt->workAreas()->areaOfAlias("DatosPred2"), 0);

  // Picked: the form opens on that property.
  modal.on(ModalKind::Dialog).withTitle("Seleccione Predio").drive([](QWidget* p) {
    auto* view = p->findChild<QTableView*>();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return);
  });
  modal.on(ModalKind::Dialog).withTitle(kForm7).drive([this](QWidget* d) {
    EXPECT_EQ(shown(d, 203), "050N123");
    pressBarButton(*rt, 7, "Cerrar Formulario");
  });
  call("FORMULAR7");
  EXPECT_NE(rt->workAreas()->areaOfAlias("OTRA"), 0);
  call("DBCLOSEALL");
}

}  // namespace
}  // namespace propveh::test
