// The form engine's data side: the line list and its line table, the stored
// return by the positional rule, the header comparison, and the opening's
// refusals; forms 1 and 6 serve as the engine's users.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include "form_fixture.h"
#include "engine/form_data.h"
#include "engine/picker.h"
#include "gui/services.h"
#include "gui/browse_xbase.h"
#include "host/blanks.h"
#include "income/income.h"
#include "xb/lib_format.h"

namespace forms::test {
namespace {

using kit::ModalKind;
using xb::Value;

// Each test here starts with a default declarant added.
class EngineTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    addDeclarant({});
  }
  // Opens and, once open, runs drive on the dialog before closing it with
  // its close button (which must close at once).
  void openAndClose(int form, std::function<void()> drive = {}) {
    // The handler on the form's template runs drive and then presses the close button; call opens
    // the form through its FORMULAR routine and returns after the dialog has closed.
    modal.on(ModalKind::Dialog, formConstants(form).templ).drive([this, form, drive](QWidget*) {
      if (drive) drive();
      pressBarButton(form, "Cerrar Formulario");
    });
    call(formConstants(form).formular(), {Value::text("2")});
  }
  // Moves the declarants window's cursor to that declarant.
  void standOn(double number) {
    // The number is sought as text 11 wide with no decimals: 900123456 becomes two blanks followed
    // by its nine digits.
    ASSERT_TRUE(call("DBSEEK", {Value::text(xb::fmt::strNumber(number, 11, 0))}).asLogical()) << number;
  }
};

// Rounding is to whole thousands, halves away from zero: 1500 gives 2000 and -1500 gives -2000,
// while 1499 gives 1000. The value that floating error leaves just under 1500 must round as 1500
// does, and a thirteen-digit amount still lands on exact thousands.
TEST(LineValues, RoundingToThousandsHalvesAwayFromZero) {
  const struct {
    double typed, stored;
  } cases[] = {{1499, 1000},
               {1500, 2000},
               {-1500, -2000},
               {-1499, -1000},
               {0, 0},
               {2500, 3000},
               {1499.9999999999998, 2000},
               {9999999999499.0, 9999999999000.0}};
  for (const auto& c : cases) EXPECT_EQ(roundThousands(c.typed), c.stored) << c.typed;
}

// Only rows flagged true become totals, so the codes are 39 and 41 at positions 2 and 3. Colour 1
// shades white and colour 2 cream, and a total code darkens either; a blank colour takes colour
// 2's total shade, and the item "041" matches total code 41.
TEST(LineValues, RowsAreShadedByColourAndByTotalCode) {
  const TotalLists totals = totalListsOf({{"a", "30", "1", false}, {"b", "39", "1", true}, {"c", "41", "2", true}});
  EXPECT_EQ(totals.codes, (std::vector<double>{39, 41}));
  EXPECT_EQ(totals.positions, (std::vector<int>{2, 3}));
  const struct {
    const char* color;
    const char* item;
    kit::Color back;
  } cases[] = {{"1", "30", kit::nRGB(255, 255, 255)}, {"2", "30", kit::nRGB(255, 245, 215)},
               {"1", "39", kit::nRGB(225, 225, 225)}, {"2", "41", kit::nRGB(225, 215, 185)},
               {" ", "41", kit::nRGB(225, 215, 185)}, {"1", "041", kit::nRGB(225, 225, 225)}};
  for (const auto& c : cases) EXPECT_EQ(rowBackground(c.color, c.item, totals), c.back) << c.color << c.item;
}

// Trailing blanks never count, and leading ones count only when trimmed; a shorter text differs.
// Numbers compare by value whatever their width, nil matches an empty date but not a number, and
// text never matches a number.
TEST(LineValues, StoredAndVariableValuesCompareAsTheFormsCompareThem) {
  const struct {
    Value a, b;
    bool trimmed, same;
  } cases[] = {
      {Value::text("ABC"), Value::text("ABC   "), false, true},
      {Value::text(" ABC"), Value::text("ABC"), false, false},
      {Value::text(" ABC"), Value::text("ABC "), true, true},
      {Value::text("AB"), Value::text("ABC"), false, false},
      {Value::text(" "), Value::text(""), false, true},
      {Value::number(1000), Value::number(1000, 15, 0), false, true},
      {Value::number(1000), Value::number(2000), false, false},
      {Value::logical(true), Value::logical(false), false, false},
      {Value(), Value::emptyDate(), false, true},
      {Value(), Value::number(5), false, false},
      {Value::text("1"), Value::number(1), false, false},
  };
  int n = 0;
  for (const auto& c : cases) EXPECT_EQ(sameStored(c.a, c.b, c.trimmed), c.same) << "case " << n++;
}

// Nothing but the program places the form (no window manager offscreen):
// its slide-in must end with the form in the middle of the screen.
TEST_F(EngineTest, AFormSlidesInToTheMiddleOfTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QPoint centre;
  QPoint start;
  openDeclarants(900123456);
  modal.on(ModalKind::Dialog, formConstants(1).templ).drive([&](QWidget* dlg) {
    start = dlg->frameGeometry().center();
    // The slide-in is over once the dialog has no QPropertyAnimation child, which the test waits
    // up to 3000 ms for; the start point was read before that wait.
    QTRY_VERIFY_WITH_TIMEOUT(dlg->findChild<QPropertyAnimation*>() == nullptr, 3000);
    centre = dlg->frameGeometry().center();
    pressBarButton(1, "Cerrar Formulario");
  });
  call(formConstants(1).formular(), {Value::text("2")});
  modal.verify();
  EXPECT_GT(start.y(), screen.center().y());  // it came up from below
  // The test allows 6 pixels, across and down together, from the screen's centre.
  EXPECT_LE((centre - screen.center()).manhattanLength(), 6)
      << centre.x() << "," << centre.y() << " on a screen centred at " << screen.center().x() << ","
      << screen.center().y();
}

TEST_F(EngineTest, DisplayNameFollowsTheDeclarantKind) {
  const struct {
    const char* kind;
    const char* expected;
  } cases[] = {{"J", "ACME S.A."}, {"N", "PEREZ  JUAN CARLOS"}, {"X", ""}};
  // Kind J shows the company trimmed. Kind N joins surname1, surname2, name1 and name2, each
  // trimmed, with single blanks, so the blank second surname leaves two blanks after PEREZ. Any
  // other kind shows nothing.
  for (const auto& c : cases) {
    rt->assign("MTIP_DECLA", Value::text(c.kind));
    rt->assign("MRAZONSOC", Value::text("ACME S.A.   "));
    rt->assign("MAPELLID1", Value::text("PEREZ   "));
    rt->assign("MAPELLID2", Value::text("        "));
    rt->assign("MNOMBRE1", Value::text("JUAN  "));
    rt->assign("MNOMBRE2", Value::text("CARLOS"));
    EXPECT_EQ(displayName(*rt), c.expected) << c.kind;
  }
  rt->assign("MDOC_NUM", Value::number(860001));
  rt->assign("MDIGV", Value::text("2"));
  // The key is the number 11 wide followed by the check digit: five blanks, then 860001, then 2.
  EXPECT_EQ(declarantKey(*rt), "     8600012");
}

TEST_F(EngineTest, OpeningAppendsTheDeclarantsReturnOnceAndFindsItAfterwards) {
  openDeclarants(900123456);
  openAndClose(1);
  // The first opening appends a return for the year 2010 with the declarant's digit, name and all
  // 59 values at zero; the second opening finds that return, so the count stays at 1.
  auto t = storedReturn("DATA/DatRtaJr.dbf", 900123456);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->getString(t->fieldIndex("ANIO")), "2010");
  EXPECT_EQ(t->getString(t->fieldIndex("DIGV")), "7");
  EXPECT_EQ(t->getString(t->fieldIndex("NOMBRE")).substr(0, 28), "COMERCIALIZADORA ANDINA S.A.");
  for (int i = 1; i <= 59; ++i) EXPECT_EQ(storedValue(*t, formConstants(1), i), 0) << i;
  t.reset();

  openAndClose(1);
  EXPECT_EQ(returnCount("DATA/DatRtaJr.dbf"), 1);
  // The form's tables are closed again; the declarants window keeps its own.
  EXPECT_EQ(eval("Select(\"DatRenta\")").asNumber(), 0);
  EXPECT_EQ(eval("Alias()").asText(), "DATOSDECL");
  EXPECT_TRUE(eval("_ME").isNil());
}

TEST_F(EngineTest, ALineTableOfAnotherLengthKeepsTheFormClosedAndNamesTheTable) {
  openDeclarants(900123456);
  // Form 1 expects 59 lines; one too few and one too many are both refused with a notice that
  // names the table and its line count, and nothing stays open.
  for (int lines : {58, 60}) {
    SCOPED_TRACE(lines);
    {
      std::unique_ptr<dbf::Table> t;
      dbf::OpenOptions o;
      o.exclusive = true;
      ASSERT_TRUE(dbf::Table::open((folder / "DATA" / "BdFormu1.dbf").string(), o, &t).ok());
      ASSERT_TRUE(t->zap().ok());
      for (int i = 1; i <= lines; ++i) {
        ASSERT_TRUE(t->appendBlank().ok());
        // The ITEM codes run from 30 upward, one per line.
        ASSERT_TRUE(t->putString(t->fieldIndex("ITEM"), std::to_string(29 + i)).ok());
      }
      ASSERT_TRUE(t->close().ok());
    }
    const std::string notice = "DATA\\BdFormu1.dbf tiene " + std::to_string(lines) + " líneas";
    modal.on(ModalKind::MsgStop, notice.c_str()).withTitle("Atención").press(1);
    call("FORMULAR1", {Value::text("2")});
    modal.verify();
    EXPECT_EQ(eval("Select(\"DatRenta\")").asNumber(), 0) << "the data table is closed again";
    EXPECT_EQ(eval("Select(\"BDForm1\")").asNumber(), 0);
  }
}

TEST_F(EngineTest, TheSignatoryBlockShowsNumbersWithThousandsPointsAndNothingWhenNoneIsRecorded) {
  Declarant alone;
  alone.number = 800555666;
  alone.digit = "1";
  alone.company = "SOLITARIA LTDA";
  addDeclarant(alone);
  // The second declarant's return records zero numbers and blank names for its signatories.
  storeReturn("DATDECLA", alone.number, alone.digit,
              {{"NUM_NITD", Value::number(0)},
               {"NUM_NITC", Value::number(0)},
               {"APELL1_D", Value::text("")},
               {"NOMBR1_D", Value::text("")},
               {"APELL1_S", Value::text("")},
               {"NOMBR1_S", Value::text("")}});
  const struct {
    double declarant;
    const char *own, *representative, *signatory, *role;
  } cases[] = {{900123456, "900.123.456", "79.123.456", "52.111.222", "Contador"},
               {800555666, "800.555.666", "", "", ""}};
  // Numbers show with points between thousands, and a zero number shows as nothing. Controls 202,
  // 220, 224 and 227 hold the declarant's own, representative, signatory and role texts.
  openDeclarants(900123456);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.own);
    standOn(c.declarant);
    openAndClose(1, [this, &c] {
      kit::TDialog* d = window(1)->dialog();
      auto shown = [d](int id) { return d->item(id)->property("text").toString().trimmed(); };
      EXPECT_EQ(shown(202), QString::fromUtf8(c.own));
      EXPECT_EQ(shown(220), QString::fromUtf8(c.representative));
      EXPECT_EQ(shown(224), QString::fromUtf8(c.signatory));
      EXPECT_EQ(shown(227), QString::fromUtf8(c.role));
    });
  }
}

TEST_F(EngineTest, NoDeclarantUnderTheCursorKeepsTheFormClosed) {
  // A cursor on number 0 stands on no declarant, so the form stops with the notice and appends no
  // return.
  openDeclarants(0);
  modal.on(ModalKind::MsgStop, "No hay datos básicos de Declarantes").withTitle("Atención.....").press(1);
  call("FORMULAR6", {Value::text("2")});
  EXPECT_EQ(eval("Select(\"DatRenta\")").asNumber(), 0);
  EXPECT_EQ(returnCount("DATA/DatRtaNt.dbf"), 0);
}

TEST_F(EngineTest, WithoutTheDeclarantsWindowThePickerChoosesTheDeclarant) {
  Declarant zapata;
  zapata.kind = "N";
  zapata.number = 71000111;
  zapata.surname1 = "ZAPATA";
  zapata.name1 = "LUZ";
  // Arango copies Zapata except for the number and the surname.
  Declarant arango = zapata;
  arango.number = 43222333;
  arango.surname1 = "ARANGO";
  addDeclarant(zapata);
  addDeclarant(arango);

  // Closing the picker opens no form.
  modal.on(ModalKind::Dialog, "SelecEmpr").withTitle("Seleccione Declarante").cancel();
  call("FORMULAR6", {Value::text("2")});
  modal.verify();
  EXPECT_EQ(returnCount("DATA/DatRtaNt.dbf"), 0);

  // The company picked for the individuals' form: the form asks, and opens
  // nothing when refused.
  modal.on(ModalKind::Dialog, "SelecEmpr").drive([](QWidget* picker) {
    auto* view = picker->findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    // Each row whose first cell starts with COMERCIALIZADORA is clicked and then double-clicked,
    // and the double click takes it.
    for (int r = 0; r < view->model()->rowCount(); ++r) {
      if (!view->model()->index(r, 0).data().toString().startsWith(QStringLiteral("COMERCIALIZADORA"))) continue;
      const QPoint at = view->visualRect(view->model()->index(r, 0)).center();
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }
  });
  // press(2) refuses the warning, so form 6 stays closed for a company.
  modal.on(ModalKind::Alert, "Este formulario es para personas naturales y el declarante es una persona jurídica.")
      .press(2);
  call("FORMULAR6", {Value::text("2")});
  modal.verify();
  EXPECT_EQ(returnCount("DATA/DatRtaNt.dbf"), 0);

  modal.on(ModalKind::Dialog, "SelecEmpr").drive([](QWidget* picker) {
    auto* view = picker->findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    // By name: ARANGO first, then the company (no surname sorts first), ...
    QStringList names;
    for (int r = 0; r < view->model()->rowCount(); ++r) names << view->model()->index(r, 0).data().toString();
    // There are three rows: the default company and the two people.
    ASSERT_EQ(names.size(), 3);
    const int row = static_cast<int>(names.indexOf(QStringLiteral("ARANGO  LUZ")));
    ASSERT_GE(row, 0) << names.join(QStringLiteral("|")).toStdString();
    EXPECT_LT(row, names.indexOf(QStringLiteral("ZAPATA  LUZ")));
    // Column 1 holds the document type text, which is NIT for this row.
    EXPECT_EQ(view->model()->index(row, 1).data().toString(), QStringLiteral("NIT"));
    const QRect cell = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  });
  modal.on(ModalKind::Dialog, "DLG_FORMUL6").drive([this](QWidget*) {
    // The form opens on the picked person: number 43222333, with the name ARANGO in control 204.
    EXPECT_EQ(rt->variable("MDOC_NUM").asNumber(), 43222333);
    EXPECT_EQ(window(6)->dialog()->item(204)->property("text").toString().trimmed(), QStringLiteral("ARANGO  LUZ"));
    pressBarButton(6, "Cerrar Formulario");
  });
  call("FORMULAR6", {Value::text("2")});
  modal.verify();
  auto t = storedReturn("DATA/DatRtaNt.dbf", 43222333);
  ASSERT_TRUE(t);
  // Both the picker's DatosDcl2 and the form's table are closed afterward.
  EXPECT_EQ(eval("Select(\"DatosDcl2\")").asNumber(), 0);
  EXPECT_EQ(eval("Select(\"DatRenta\")").asNumber(), 0);
}

TEST_F(EngineTest, ValuesAreReadByPositionAndWrittenByName) {
  // Value i stands at position H + i and is named F(first F + i - 1).
  storeReturn("DATRTAJR", 900123456, "7",
              {{"ANIO", Value::text("2010")},
               {"NOMBRE", Value::text("COMERCIALIZADORA ANDINA S.A.")},
               {"F30", Value::number(1000)},
               {"F88", Value::number(59000)}});
  openDeclarants(900123456);
  openAndClose(1, [this] {
    // F30 is read as value 1 and F88 as value 59, since 30 + 59 - 1 = 88; value 2 is written back
    // to F31.
    Lines r = window(1)->values();
    EXPECT_EQ(r[1], 1000);
    EXPECT_EQ(r[59], 59000);
    EXPECT_EQ(window(1)->session().loaded[59], 59000);
    r[2] = 2000;
    window(1)->setValues(r);
    // CHECKCAMBFIELD reports the changed value until GUARDAFORM1 saves it.
    EXPECT_TRUE(call("CHECKCAMBFIELD").asLogical());
    ASSERT_TRUE(call("GUARDAFORM1").asLogical());
    EXPECT_FALSE(call("CHECKCAMBFIELD").asLogical());
  });
  auto t = storedReturn("DATA/DatRtaJr.dbf", 900123456);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->getNumber(t->fieldIndex("F31")), 2000);
  EXPECT_EQ(storedValue(*t, formConstants(1), 2), 2000);
}

TEST_F(EngineTest, WhatAPrintScriptAssignsToTheFormIsKeptAndARoutineItCallsSeesIt) {
  std::vector<std::string> seen;
  // The script sees the values set before printing, S-1 and true, and its assignments come back
  // into the session when it ends.
  setPrintScript(*rt, [&](xb::Runtime& r, const std::string&) {
    seen.push_back(r.variable("MNUMADHE").asText() + "|" + (r.variable("MCORRECC").asLogical() ? "T" : "F"));
    r.assign("MNUMADHE", Value::text("X1"));
    r.assign("MCORRECC", Value::text("not a logical"));  // a field keeps its type
    // Row 4's value is element [3][2] of ABDFORM1, with both indexes counted from 0, so it shows
    // up as values()[4].
    r.variable("ABDFORM1").items()[3].items()[2] = Value::number(4000);
    // A routine the script calls acts on what it assigned so far.
    r.assign("MCODCORR", Value::text("Z"));
    std::vector<Value> none;
    seen.push_back(r.callFunction("GUARDAFORM1", none).asLogical() ? "saved" : "refused");
  });
  openDeclarants(900123456);
  openAndClose(1, [this] {
    FormSession& s = window(1)->session();
    s.common.correction = true;
    s.common.sticker = "S-1";
    pressBarButton(1, "Imprimir Formulario");
    EXPECT_EQ(s.common.sticker, "X1");
    EXPECT_TRUE(s.common.correction);
    EXPECT_EQ(s.common.correctionCode, "Z");
    EXPECT_EQ(window(1)->values()[4], 4000);
    EXPECT_FALSE(rt->isVariable("MNUMADHE")) << "published only while the script runs";
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"S-1|T", "saved"}));
  auto t = storedReturn("DATA/DatRtaJr.dbf", 900123456);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->getString(t->fieldIndex("CODCORR")), "Z");
  EXPECT_EQ(host::rtrimmed(t->getString(t->fieldIndex("AUTOADH"))), "X1");
  EXPECT_EQ(storedValue(*t, formConstants(1), 4), 4000);
}

TEST_F(EngineTest, EveryHeaderFieldTheSaveWritesCountsAsAChangeAtClosing) {
  // A change of any of these alone leaves something unsaved.
  const struct {
    int form;
    const char* variable;
    Value changed;
    const char* field;
  } cases[] = {
      {1, "MCODCORR", Value::text("A"), "CODCORR"},    {1, "MFECHADH", Value::date(2455200), "FECHADH"},
      {1, "MSALV", Value::logical(true), "SALV"},      {1, "MNUMADHE", Value::text("X1"), "AUTOADH"},
      {1, "MCLADECL", Value::text("01"), "CLADEC"},    {1, "MPRCTRANS", Value::logical(true), "LTRA"},
      {6, "MCODCORR", Value::text("B"), "CODCORR"},    {6, "MFECHADH", Value::date(2455200), "FECHADH"},
      {6, "MCAMBTITUL", Value::logical(true), "LEXT"}, {6, "CMNOMBRE", Value::text("OTRO"), "NOMBRE"},
  };
  addDeclarant(naturalPerson());
  openDeclarants(900123456);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + " form " + std::to_string(c.form));
    // Form 1 works on the company and form 6 on the natural person.
    standOn(c.form == 1 ? 900123456 : naturalPerson().number);
    modal.on(ModalKind::Dialog, formConstants(c.form).templ).drive([&](QWidget*) {
      const FormDefinition& def = c.form == 1 ? form1Definition() : form6Definition();
      eval(std::string("DbSelectArea(\"DatRenta\")"));
      FormSession& s = window(c.form)->session();
      // Before any change the header matches what is stored; after one change, headerDifference
      // names just that field.
      EXPECT_EQ(headerDifference(s, def.header), "");
      ASSERT_TRUE(s.setPublished(c.variable, c.changed));
      EXPECT_EQ(headerDifference(s, def.header), c.field);
      // The unsaved-changes question must come up at closing, and press(2) answers it.
      modal.on(ModalKind::Alert, "Ha efectuado modificaciones al formulario").press(2);
      pressBarButton(c.form, "Cerrar Formulario");
    });
    call(formConstants(c.form).formular(), {Value::text("2")});
    modal.verify();
  }
}

TEST_F(EngineTest, AFormMayBuildItsOwnLineGrid) {
  // As the forms whose grids number their rows do: the engine's bar and
  // routines then work on the form's grid.
  static FormDefinition numbered = form6Definition();
  // The grid is built on the form's own line list, shows positions and values, and takes the place
  // of control 350; setGrid makes the engine use it.
  numbered.buildGrid = [](FormWindow& w) {
    auto* grid = new kit::TSBrowse(w.dialog());
    grid->SetArray(std::make_shared<kit::XbArrayRows>(w.lineList().asArray()));
    grid->AddColumn(kit::TSColumn::Element(kPosition, "", 20));
    grid->AddColumn(kit::TSColumn::Element(kValue, "", 127, kit::Align::Right, "@) 9,999,999,999,999"));
    w.dialog()->redefine(350, grid->widget());
    w.setGrid(grid);
  };
  registerForm(*rt, numbered);
  addDeclarant(naturalPerson());
  openDeclarants(naturalPerson().number);
  openAndClose(6, [this] {
    ASSERT_EQ(window(6)->grid()->ColCount(), 2);
    EXPECT_EQ(window(6)->dialog()->item(350), window(6)->grid()->widget());
    // Row index 44 shows position 45.
    EXPECT_EQ(gridView(6)->model()->index(44, 0).data().toString().trimmed(), QStringLiteral("45"));
  });
}

TEST_F(EngineTest, TheImportRecomputesTheOpenFormsDerivedLines) {
  openDeclarants(900123456);
  EXPECT_FALSE(recomputeImportedLines(*rt, 1)) << "no form open";
  openAndClose(1, [this] {
    // As the import leaves the list: values written, totals stale.
    Lines r = window(1)->values();
    r[4] = 1000;
    r[9] = 2000;
    r[10] = 77000;
    r[13] = 9000;
    window(1)->setValues(r);
    ASSERT_TRUE(recomputeImportedLines(*rt, 1));
    r = window(1)->values();
    EXPECT_EQ(r[10], 3000);
    EXPECT_EQ(r[16], 9000);
    EXPECT_EQ(r[28], 9000);
    EXPECT_EQ(gridView(1)->model()->index(9, 2).data().toString().trimmed(), QStringLiteral("3,000"));
    EXPECT_FALSE(recomputeImportedLines(*rt, 6)) << "form 6 is not the open one";
    // Closing then asks about the unsaved changes.
    modal.on(ModalKind::Alert, "Ha efectuado modificaciones").press(2);
  });
}

// "Seleccione año" as a user meets it: its title whole, every year whole
// and in view, and the highlighted year taken by a double click or by
// either Enter key.
class YearPickerTest : public kit::test::GuiTest {};

TEST_F(YearPickerTest, ShowsEveryYearWholeAndTakesTheHighlightedOne) {
  const std::vector<std::string> years = {"2011", "2010", "2009", "2008", "2007", "2006",
                                          "2005", "2004", "2003", "2002", "2001", "2000"};
  enum class Take { Return, KeypadEnter, DoubleClick, Close };
  const struct {
    Take take;
    const char* what;
    std::optional<std::string> taken;
  } cases[] = {
      {Take::Return, "Enter", "2007"},
      {Take::KeypadEnter, "the keypad's Enter", "2007"},
      {Take::DoubleClick, "a double click", "2007"},
      {Take::Close, "closed without a choice", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> moves;
    // Each case starts on 2009; two Down keys move to 2008 and then to 2007, each reported to
    // moved, before the year is taken or the dialog is closed.
    modal.on(ModalKind::Dialog).withTitle("Seleccione año").drive([&](QWidget* dlg) {
      EXPECT_GE(dlg->width(), kit::titleTextWidth(dlg->windowTitle()) + 80) << "the title shows whole";
      auto* list = dlg->findChild<QListWidget*>();
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(dlg->focusWidget(), list);
      EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
      EXPECT_FALSE(list->verticalScrollBar()->isVisible());
      for (int i = 0; i < list->count(); ++i) {
        const QRect r = list->visualItemRect(list->item(i));
        EXPECT_TRUE(list->viewport()->rect().contains(r)) << "year " << i << " in view";
        // Every year must lie whole inside the viewport, as the scroll bar policies and sizing in
        // pickYear arrange.
        EXPECT_GE(r.width(), list->fontMetrics().horizontalAdvance(list->item(i)->text())) << "year " << i << " whole";
      }
      EXPECT_EQ(list->currentItem()->text(), QStringLiteral("2009")) << "it stands on the year now chosen";
      QTest::keyClick(list, Qt::Key_Down);
      QTest::keyClick(list, Qt::Key_Down);
      switch (c.take) {
        case Take::Return:
          QTest::keyClick(list, Qt::Key_Return);
          break;
        case Take::KeypadEnter:
          // The keypad's Enter comes as Key_Enter with KeypadModifier, which the picker's filter
          // takes just as it takes Return.
          QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
          break;
        case Take::DoubleClick: {
          // The second press of a double click comes as a press, then the double click.
          const QPoint at = list->visualItemRect(list->currentItem()).center();
          QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
          QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
          QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
          break;
        }
        case Take::Close:
          // Closing without a choice makes pickYear return nullopt.
          dlg->close();
          break;
      }
      // Each way of taking a year or closing must end the dialog before drive returns.
      EXPECT_FALSE(dlg->isVisible());
    });
    // No parent and no position are given, so the dialog is centred.
    EXPECT_EQ(pickYear(years, "2009", nullptr, std::nullopt, [&](const std::string& y) { moves.push_back(y); }),
              c.taken);
    modal.verify();
    EXPECT_EQ(moves, (std::vector<std::string>{"2008", "2007"})) << "each year highlighted on the way";
  }
}

}  // namespace
}  // namespace forms::test
