// Forms 2, 3 and 9 as the user works them: choosing a period (form 9: a
// concept and a period), typing into the grid, saving, moving to another
// period and back, the question about edits a new choice would drop, the
// correction of an earlier year, and the receipt's checks and payer block.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "base/catalog.h"
#include "base/opener.h"
#include "form_fixture.h"
#include "national/national.h"
#include "xb/lib_format.h"

namespace forms::test {
namespace {

using kit::ModalKind;
using xb::Value;

const char* const kQuestion = "Ha efectuado modificaciones al formulario. Desea guardarlas ?";

// Lines with a text: typed into them, or as the grid shows them.
using LineTexts = std::vector<std::pair<int, const char*>>;
// A stored record's fields as texts (numbers whole, logicals "T"/"F", texts
// without their trailing blanks).
using Record = std::map<std::string, std::string>;
using FieldTexts = std::vector<std::pair<const char*, const char*>>;

void expectFields(const Record& r, const FieldTexts& fields) {
  for (auto [name, text] : fields) {
    const auto it = r.find(name);
    ASSERT_NE(it, r.end()) << "no field " << name;
    EXPECT_EQ(it->second, text) << name;
  }
}

class NationalFormTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    registerNationalForms(*rt);
    addDeclarant({});
    openDeclarants(900123456);
  }

  QWidget* item(int form, int id) { return window(form)->dialog()->item(id); }
  QComboBox* combo(int form, int id) { return qobject_cast<QComboBox*>(item(form, id)); }
  QString label(int form, int id) { return item(form, id)->property("text").toString().trimmed(); }

  // Moves the combo's choice one entry at a time, as the arrow keys do.
  void choose(int form, int id, int index) {
    QComboBox* box = combo(form, id);
    ASSERT_NE(box, nullptr);
    box->setFocus();
    const int from = box->currentIndex();
    for (int i = from; i < index; ++i) QTest::keyClick(box, Qt::Key_Down);
    for (int i = from; i > index; --i) QTest::keyClick(box, Qt::Key_Up);
  }
  void typeLines(int form, const LineTexts& typed) {
    for (auto [line, text] : typed) typeLine(form, line, text);
  }
  void expectShown(int form, const LineTexts& shown) {
    for (auto [line, text] : shown) EXPECT_EQ(cell(form, line, 2), QString::fromUtf8(text)) << "line " << line;
  }
  void save(int form) { pressBarButton(form, "Guardar Datos ingresados"); }
  void close(int form) { pressBarButton(form, "Cerrar Formulario"); }

  // Appends a return as another workstation would.
  void appendReturn(const char* tableVar, const std::map<std::string, Value>& fields) {
    for (const base::CatalogTable& c : base::catalogTables()) {
      if (std::string(c.tableVar) != tableVar) continue;
      const int remembered = rt->workAreas()->currentArea();
      ASSERT_TRUE(base::abrir(*rt, "Fixture", c.file, "S", {c.indexFile}));
      call("DBAPPEND");
      call("FIELDPUT", {call("FIELDPOS", {Value::text("DOC_NUM")}), Value::number(900123456)});
      call("FIELDPUT", {call("FIELDPOS", {Value::text("DIGV")}), Value::text("7")});
      call("FIELDPUT", {call("FIELDPOS", {Value::text("NOMBRE")}), Value::text("COMERCIALIZADORA ANDINA S.A.")});
      for (const auto& [name, value] : fields) call("FIELDPUT", {call("FIELDPOS", {Value::text(name)}), value});
      call("DBCOMMIT");
      call("DBUNLOCK");
      base::cerrar(*rt, "Fixture");
      if (remembered) rt->workAreas()->selectArea(remembered);
      return;
    }
  }

  // The stored records of a return table, each as its fields' texts by name.
  std::vector<Record> stored(const char* file) {
    std::vector<Record> out;
    std::unique_ptr<dbf::Table> t;
    dbf::OpenOptions o;
    if (!dbf::Table::open((folder / file).string(), o, &t).ok()) return out;
    for (uint32_t n = 1; n <= t->recCount(); ++n) {
      if (!t->go(n).ok()) break;
      Record r;
      for (int i = 0; i < t->fieldCount(); ++i) {
        const dbf::Field& f = t->field(i);
        if (f.type == 'N')
          r[f.name] = std::to_string(static_cast<long long>(t->getNumber(i)));
        else if (f.type == 'L')
          r[f.name] = t->getLogical(i) ? "T" : "F";
        else
          r[f.name] = t->getString(i).substr(0, t->getString(i).find_last_not_of(' ') + 1);
      }
      out.push_back(r);
    }
    return out;
  }
};

TEST_F(NationalFormTest, SalesTaxAPeriodsReturnIsSavedAndComesBack) {
  withForm(2, [this](QWidget* dlg) {
    EXPECT_EQ(dlg->windowTitle(),
              QString::fromUtf8("Formulario Declaración Bimestral del Impuesto sobre las Ventas - I.V.A."));
    EXPECT_EQ(combo(2, 210)->currentText(), QString::fromUtf8("Seleccione período"));
    EXPECT_EQ(label(2, 201), QStringLiteral("2011"));
    EXPECT_FALSE(window(2)->visible(212));
    EXPECT_EQ(kit::widgetOf(window(2)->session().published("OAGET").items()[0]), combo(2, 210));
    choose(2, 210, 3);
    EXPECT_EQ(combo(2, 210)->currentText(), QStringLiteral("03  Mayo-Junio"));
    typeLines(2, {{1, "10000"}, {16, "9400"}, {26, "12000"}});
    expectShown(2, {{6, "10,000"}, {25, "9,000"}, {31, "0"}, {32, "3,000"}, {38, "3,000"}});
    save(2);
    choose(2, 210, 4);  // nothing stored for 04: no question, all 0
    expectShown(2, {{1, "0"}});
    choose(2, 210, 3);
    expectShown(2, {{1, "10,000"}, {38, "3,000"}});
    close(2);  // as stored: closes at once
  });
  auto records = stored("DATA/DatImpVt.dbf");
  ASSERT_EQ(records.size(), 1u);
  expectFields(records[0],
               {{"ANIO", "2011"}, {"PER", "03"}, {"LCORR", "F"}, {"F27", "10000"}, {"F58", "3000"}, {"F64", "3000"}});
}

TEST_F(NationalFormTest, ANewPeriodAsksAboutEditsNotSaved) {
  withForm(2, [this](QWidget*) {
    choose(2, 210, 1);
    typeLine(2, 1, "5000");
    // Period 02 chosen, the question answered: the period and line 1 after.
    const struct {
      const char* what;
      int answer;
      const char* period;
      const char* line1;
    } answers[] = {
        {"Cancelar: the period and the typed value stay", 3, "01  Enero-Febrero", "5,000"},
        {"No: the new period loads and the value is gone", 2, "02  Marzo-Abril", "0"},
    };
    for (const auto& a : answers) {
      SCOPED_TRACE(a.what);
      modal.on(ModalKind::Alert, kQuestion).press(a.answer);
      choose(2, 210, 2);
      EXPECT_EQ(combo(2, 210)->currentText(), QString::fromUtf8(a.period));
      expectShown(2, {{1, a.line1}});
    }
    // Si: saved under the period it was typed in, then the next one loads.
    typeLine(2, 2, "7000");
    modal.on(ModalKind::Alert, kQuestion).press(1);
    choose(2, 210, 3);
    expectShown(2, {{2, "0"}});
    choose(2, 210, 2);
    expectShown(2, {{2, "7,000"}});
    close(2);
  });
  auto records = stored("DATA/DatImpVt.dbf");
  ASSERT_EQ(records.size(), 1u);
  expectFields(records[0], {{"PER", "02"}, {"F28", "7000"}});
}

TEST_F(NationalFormTest, ACorrectionOfAnEarlierYearIsItsOwnReturn) {
  appendReturn("DATIMPVT", {{"ANIO", Value::text("2011")}, {"PER", Value::text("01")}, {"F27", Value::number(4000)}});
  withForm(2, [this](QWidget*) {
    choose(2, 210, 1);
    expectShown(2, {{1, "4,000"}});
    modal.on(ModalKind::Dialog).withTitle("Seleccione año").drive([](QWidget* dlg) {
      auto* years = dlg->findChild<QListWidget*>();
      ASSERT_NE(years, nullptr);
      QTest::keyClick(years, Qt::Key_Down);
      QTest::keyClick(years, Qt::Key_Down);
      QTest::keyClick(years, Qt::Key_Return);
    });
    QTest::mouseClick(item(2, 211), Qt::LeftButton);
    EXPECT_EQ(label(2, 201), QStringLiteral("2009"));
    EXPECT_EQ(label(2, 215), QStringLiteral("2009"));
    EXPECT_TRUE(window(2)->visible(212));
    expectShown(2, {{1, "0"}});
    typeLine(2, 1, "6000");
    modal.on(ModalKind::MsgStop, "Debe ingresar los siguientes datos:").withText("- Núm. Autoadhesivo").press(1);
    save(2);
    auto* previous = qobject_cast<QLineEdit*>(item(2, 212));
    previous->setFocus();
    QTest::keyClicks(previous, "91001");
    QTest::keyClick(previous, Qt::Key_Tab);
    save(2);
    // Unticking goes back to the fiscal year's own return.
    QTest::mouseClick(item(2, 211), Qt::LeftButton);
    EXPECT_EQ(label(2, 201), QStringLiteral("2011"));
    expectShown(2, {{1, "4,000"}});
    close(2);
  });
  auto records = stored("DATA/DatImpVt.dbf");
  ASSERT_EQ(records.size(), 2u);
  expectFields(records[1], {{"ANIO", "2009"}, {"LCORR", "T"}, {"AUTOADH", "91001"}, {"F27", "6000"}});
  expectFields(records[0], {{"F27", "4000"}});
}

TEST_F(NationalFormTest, TwoSavesOfOneNewPeriodKeepOneRecord) {
  withForm(3, [this](QWidget*) {
    choose(3, 210, 5);
    typeLine(3, 1, "8000");
    // Another workstation saves the same new period meanwhile.
    appendReturn("DATRETFT", {{"ANIO", Value::text("2011")}, {"PER", Value::text("05")}, {"F27", Value::number(1000)}});
    save(3);
    close(3);
  });
  auto records = stored("DATA/DatRetFt.dbf");
  ASSERT_EQ(records.size(), 1u);
  expectFields(records[0], {{"F27", "8000"}});
}

TEST_F(NationalFormTest, WithholdingSuggestionsMayBeTypedOver) {
  withForm(3, [this](QWidget* dlg) {
    EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("Formulario Declaración Mensual de Retenciones en la Fuente"));
    EXPECT_EQ(combo(3, 210)->count(), 13);
    choose(3, 210, 12);
    // Each typed line, then what the suggestion and the total show.
    const struct {
      int line;
      const char* typed;
      const char* suggestion;  // line 31
      const char* total;       // line 34
    } steps[] = {
        {1, "2000", "2,000", "2,000"},
        {31, "5000", "5,000", "5,000"},
        {2, "1000", "3,000", "3,000"},
    };
    for (const auto& s : steps) {
      typeLine(3, s.line, s.typed);
      expectShown(3, {{31, s.suggestion}, {34, s.total}});
    }
    modal.on(ModalKind::Alert, kQuestion).press(1);
    close(3);
  });
  auto records = stored("DATA/DatRetFt.dbf");
  ASSERT_EQ(records.size(), 1u);
  expectFields(records[0], {{"PER", "12"}, {"F57", "3000"}});
}

// An entry that would make a total line past what the return stores is
// refused with a notice naming that line: ten withholdings of thirteen
// digits fit line 18 (code 44), an eleventh would not.
TEST_F(NationalFormTest, AnEntryThatWouldMakeATotalTooLargeIsRefusedNamingTheLine) {
  withForm(3, [this](QWidget*) {
    choose(3, 210, 3);
    for (int line = 1; line <= 10; ++line) typeLine(3, line, "-9999999999000");
    EXPECT_EQ(window(3)->values()[18], -99'999'999'990'000.0);
    modal
        .on(ModalKind::MsgStop,
            "Con este valor el renglón 44 sería -109.999.999.989.000, menos de lo que guarda "
            "la declaración (-99.999.999.999.999).")
        .withTitle("Atención")
        .press(1);
    typeLine(3, 11, "-9999999999000");
    kit::TSBrowse* grid = window(3)->grid();
    ASSERT_NE(grid->editor(), nullptr) << "the entry waits to be mended";
    QTest::keyClick(grid->editor(), Qt::Key_Escape);
    typeLine(3, 11, "-5000");
    expectShown(3, {{11, "(5,000)"}});
    EXPECT_EQ(window(3)->values()[18], -99'999'999'995'000.0);
    save(3);
    close(3);
  });
  auto records = stored("DATA/DatRetFt.dbf");
  ASSERT_EQ(records.size(), 1u);
  expectFields(records[0], {{"F37", "-5000"}, {"F44", "-99999999995000"}});
}

TEST_F(NationalFormTest, AReceiptPerConceptAndPeriod) {
  withForm(9, [this](QWidget* dlg) {
    EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("Formulario Recibo Oficial Pago Impuestos Nacionales"));
    EXPECT_EQ(combo(9, 208)->count(), 7);
    EXPECT_EQ(kit::widgetOf(window(9)->session().published("OAGET").items()[2]), combo(9, 208));
    // Nothing to pay: refused with a notice, the form stays open.
    modal.on(ModalKind::MsgStop, "El recibo no tiene valores a pagar").press(1);
    save(9);
    typeLine(9, 1, "1000");
    modal.on(ModalKind::MsgStop, "Datos incompletos. Debe indicar Concepto y Período").press(1);
    save(9);
    modal.on(ModalKind::Alert, kQuestion).press(2);
    choose(9, 207, 1);  // "04 - Renta": period "01" at once
    EXPECT_EQ(combo(9, 208)->count(), 1);
    EXPECT_EQ(combo(9, 208)->currentText(), QStringLiteral("01"));
    typeLines(9, {{1, "1000"}, {2, "2000"}, {3, "3000"}});
    expectShown(9, {{4, "6,000"}});
    save(9);
    choose(9, 207, 2);  // "05 - Ventas": bimonthly, nothing chosen yet
    EXPECT_EQ(combo(9, 208)->currentText(), QStringLiteral("Seleccione....."));
    expectShown(9, {{4, "0"}});
    choose(9, 207, 1);
    expectShown(9, {{4, "6,000"}});
    // A change of the judicial deposit number alone is a change too.
    auto* deposit = qobject_cast<QLineEdit*>(item(9, 209));
    deposit->setFocus();
    QTest::keyClicks(deposit, "tj7");
    QTest::keyClick(deposit, Qt::Key_Tab);
    modal.on(ModalKind::Alert, kQuestion).press(1);
    close(9);
  });
  auto records = stored("DATA/DatRcPag.dbf");
  ASSERT_EQ(records.size(), 1u);
  expectFields(records[0], {{"CONCEP", "04"}, {"PER", "01"}, {"F37", "6000"}, {"NO_TITJUD", "TJ7"}});
}

// A receipt without an amount is nothing the save would take: closing it
// asks nothing, whatever was chosen or typed in its header.
TEST_F(NationalFormTest, AReceiptWithoutAnAmountClosesWithoutAQuestion) {
  struct Case {
    const char* why;
    std::function<void()> fill;
  };
  const Case cases[] = {
      {"a concept chosen", [this] { choose(9, 207, 1); }},
      {"a concept and its period chosen",
       [this] {
         choose(9, 207, 2);
         choose(9, 208, 3);
       }},
      {"a deposit number typed",
       [this] {
         choose(9, 207, 1);
         auto* deposit = qobject_cast<QLineEdit*>(item(9, 209));
         deposit->setFocus();
         QTest::keyClicks(deposit, "tj7");
         QTest::keyClick(deposit, Qt::Key_Tab);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    withForm(9, [&](QWidget*) {
      c.fill();
      close(9);  // a question here fails the test
    });
  }
  EXPECT_TRUE(stored("DATA/DatRcPag.dbf").empty());
}

}  // namespace
}  // namespace forms::test
