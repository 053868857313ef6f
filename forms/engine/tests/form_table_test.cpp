// The scenarios every form on the engine goes through as the user works it,
// one row per form: typing into the grid, saving and reopening, closing with
// changes pending, Esc, the correction box and the boxes a form keeps without
// showing them. A form that joins the engine adds its row here.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "form_fixture.h"
#include "gui/browse.h"
#include "gui/controls.h"
#include "ica/ica.h"
#include "national/national.h"
#include "property_vehicle/tax_forms.h"

namespace forms::test {
namespace {

using kit::ModalKind;
using xb::Value;

const char* const kQuestion = "Ha efectuado modificaciones al formulario. Desea guardarlas ?";
// What a value cell tells of a text it does not take.
const char* const kCellTakes = "Digite un valor entero, sin puntos ni decimales, de máximo 13 dígitos.";

// What the user chooses on opening before the lines are those of a return.
enum class Start {
  Nothing,    // the declarant's one return is open at once
  Period,     // period 3 from the period list (item 210)
  Concept,    // the receipt's first tax concept (item 207), whose period follows
  IcaPeriod,  // period 1 from the list on the choices' page (item 209), then the grid's page
};

// How the grid's columns stand.
enum class Grid {
  Lines,     // concept, line code, value
  RowLines,  // the line number the printed form gives the row, concept, line code, value
};

struct FormRow {
  int form{};
  // Whose return it is: a declarant, or the property or vehicle record
  // under the cursor of its master window (its table and fields).
  Declarant declarant{};
  const char* subjectTable = "";
  std::map<std::string, Value> subjectRecord{};
  const char* title = "";      // UTF-8
  const char* firstLine = "";  // concept of line 1, "" when not checked
  const char* firstItem = "";  // line 1's code as the grid shows it
  const char* shownName = "";  // the name the header shows (item 204), "" when not checked
  Grid grid = Grid::Lines;
  bool positionColumn = false;  // a fourth column numbers the lines
  Start start = Start::Nothing;
  // The header fields of the return that start chooses.
  std::map<std::string, Value> choice{};
  // Typed in turn, then what the lines hold: by value, as the grid shows
  // them (a total line included), and in the stored return after a save.
  std::vector<std::pair<int, const char*>> typed{};
  std::vector<std::pair<int, double>> values{};
  std::vector<std::pair<int, const char*>> shown{};
  std::vector<std::pair<const char*, double>> stored{};
  int totalLine = 0;     // a computed line: it does not open for typing
  int plainLine = 0;     // a typed line that starts at 0
  int otherLine = 0;     // another, which typing plainLine leaves alone
  const char* png = "";  // a picture of the form after typing, for a human eye
  // Why the correction box's scenario does not apply; "" when it does.
  const char* noCorrectionBox = "";
  // A stored return with boxes the form keeps but never shows: the header
  // fields it holds, the items hidden and shown, the ticked boxes; or why the
  // form has none.
  std::map<std::string, Value> kept{};
  std::vector<int> hidden{};
  std::vector<int> visible{};
  std::vector<int> ticked{};
  const char* noKeptBoxes = "";

  const FormConstants& constants() const { return formConstants(form); }
  // The fields that find the subject's returns.
  std::map<std::string, Value> subjectKey() const {
    if (*subjectTable) {
      const char* field = constants().subject.keyField;
      return {{field, subjectRecord.at(field)}};
    }
    return {{"DOC_NUM", Value::number(declarant.number)}, {"DIGV", Value::text(declarant.digit)}};
  }
  int column(int n) const { return grid == Grid::RowLines ? n + 1 : n; }
  int conceptColumn() const { return column(0); }
  int itemColumn() const { return column(1); }
  int valueColumn() const { return column(2); }
};

// Names the row in test names and messages (not its bytes).
void PrintTo(const FormRow& row, std::ostream* os) { *os << "form " << row.form; }

std::string nameOf(const testing::TestParamInfo<FormRow>& info) { return "Form" + std::to_string(info.param.form); }

const char* const kChoiceForms = "the box chooses the return of an earlier year (national_window_test)";
const char* const kNeverCorrected = "its return is never a correction: LCORR is always written false";
// The filing date, which a return may be given later and no screen shows.
const std::map<std::string, Value> kFilingDate = {{"FECPRES", Value::date(xb::julianFromYmd(2011, 5, 17))}};

const FormRow kRows[] = {
    {.form = 1,
     .title = "Formulario Declaración de Renta y Complementarios  -  Jurídicas",
     .firstLine = "Total costos y gastos de nómina",
     .firstItem = "30",
     .typed = {{5, "1499"}, {6, "2500"}, {11, "-1500"}, {13, "10000"}, {20, "4000"}},
     .values = {{5, 1000}, {6, 3000}, {13, 10000}},
     .shown = {{11, "(2,000)"}, {10, "4,000"}, {12, "6,000"}, {28, "6,000"}},
     .stored = {{"F34", 1000}, {"F40", -2000}, {"F39", 4000}, {"F57", 6000}},
     .totalLine = 10,
     .plainLine = 14,
     .otherLine = 15,
     .kept = {{"ANIO", Value::text("2010")},
              {"NOMBRE", Value::text("COMERCIALIZADORA ANDINA S.A.")},
              {"LTRA", Value::logical(true)},
              {"LAUD", Value::logical(true)},
              {"CLADEC", Value::text("07")}},
     .hidden = {114, 215, 216, 218},
     .visible = {217, 219, 231, 300, 350}},
    {.form = 2,
     .title = "Formulario Declaración Bimestral del Impuesto sobre las Ventas - I.V.A.",
     .firstLine = "Ingresos brutos por operaciones gravadas",
     .firstItem = "27",
     .start = Start::Period,
     .choice = {{"ANIO", Value::text("2011")}, {"PER", Value::text("03")}, {"LCORR", Value::logical(false)}},
     .typed = {{1, "10000"}, {16, "9400"}, {26, "12000"}},
     .values = {{1, 10000}, {16, 9000}},
     .shown = {{6, "10,000"}, {25, "9,000"}, {32, "3,000"}, {38, "3,000"}},
     .stored = {{"F27", 10000}, {"F42", 9000}, {"F58", 3000}, {"F64", 3000}},
     .totalLine = 6,
     .plainLine = 2,
     .otherLine = 3,
     .noCorrectionBox = kChoiceForms,
     .kept = kFilingDate},
    {.form = 3,
     .title = "Formulario Declaración Mensual de Retenciones en la Fuente",
     .firstLine = "Retenciones a título de renta por salarios y demás pagos laborales",
     .firstItem = "27",
     .start = Start::Period,
     .choice = {{"ANIO", Value::text("2011")}, {"PER", Value::text("03")}, {"LCORR", Value::logical(false)}},
     .typed = {{1, "2499"}, {2, "1500"}},
     .values = {{1, 2000}, {2, 2000}},
     .shown = {{18, "4,000"}, {31, "4,000"}, {34, "4,000"}},
     .stored = {{"F27", 2000}, {"F44", 4000}, {"F57", 4000}, {"F60", 4000}},
     .totalLine = 18,
     .plainLine = 3,
     .otherLine = 4,
     .noCorrectionBox = kChoiceForms,
     .kept = kFilingDate},
    {.form = 4,
     .title = "Formulario Impuesto Industria y Comercio",
     .firstLine = "Total ingresos ordinarios y extraordinarios del período",
     .firstItem = "TI",
     .grid = Grid::RowLines,
     .start = Start::IcaPeriod,
     .choice = {{"ANIO", Value::text("2011")},
                {"PER", Value::text("01")},
                {"TIP_DECL", Value::text("RC")},
                {"USO_DECL", Value::number(1)}},
     // Row 13, the sanction code, keeps what was typed; row 18 is a choice.
     .typed = {{2, "500000"}, {7, "1234567"}, {13, "12"}},
     .values = {{7, 1235000}, {13, 12}},
     .shown = {{3, "(500,000)"}, {8, "185,000"}, {10, "1,420,000"}, {18, "N"}, {21, "1,420,000"}},
     .stored = {{"F2", 500000}, {"F7", 1235000}, {"F13", 12}, {"F18", 0}, {"F21", 1420000}},
     .totalLine = 3,
     .plainLine = 16,
     .otherLine = 12,
     .noCorrectionBox = kNeverCorrected,
     .kept = {{"FECPRES", Value::date(xb::julianFromYmd(2011, 5, 17))}, {"NUMRADIC", Value::text("R-2011-0077")}}},
    {.form = 5,
     .title = "Formulario Retenciones del Impuesto Industria y Comercio",
     .firstLine = "Total base de las retenciones practicadas en el período",
     .firstItem = "BR",
     .grid = Grid::RowLines,
     .start = Start::IcaPeriod,
     .choice = {{"ANIO", Value::text("2011")}, {"PER", Value::text("01")}, {"USO_DECL", Value::number(1)}},
     // Row 3 is cut to row 2; row 6, the sanction code, keeps what was typed.
     .typed = {{2, "5000000"}, {3, "6000000"}, {5, "249500"}, {6, "12"}},
     .values = {{3, 5000000}, {5, 250000}, {6, 12}},
     .shown = {{4, "0"}, {7, "250,000"}, {8, "250,000"}, {10, "250,000"}},
     .stored = {{"F3", 5000000}, {"F6", 12}, {"F10", 250000}},
     .totalLine = 4,
     .plainLine = 9,
     .otherLine = 1,
     .noCorrectionBox = kNeverCorrected,
     .kept = kFilingDate},
    {.form = 6,
     .declarant = naturalPerson(),
     .title = "Formulario Declaración de Renta y Complementarios  -  Personas naturales",
     .firstItem = "29",
     .shownName = "PEREZ  JUAN CARLOS",
     .positionColumn = true,
     .typed = {{4, "3000"}, {5, "5000"}, {7, "10000"}, {14, "12000"}, {19, "2500"}},
     .values = {{4, 3000}, {19, 3000}},
     .shown = {{6, "0"}, {17, "0"}, {18, "2,000"}, {20, "(3,000)"}},
     .stored = {{"F32", 3000}, {"F46", 2000}, {"F48", -3000}},
     .totalLine = 6,
     .plainLine = 42,
     .otherLine = 43,
     .png = "forms_income_form6.png",
     .kept = {{"ANIO", Value::text("2010")},
              {"NOMBRE", Value::text("PEREZ  JUAN CARLOS")},
              {"LTRA", Value::logical(true)},
              {"LAUD", Value::logical(true)},
              {"LCORR", Value::logical(true)},
              {"AUTOADH", Value::text("99887766")}},
     // A stored correction shows its fields from the start.
     .hidden = {215, 218},
     .visible = {125, 110, 230, 211},
     .ticked = {210}},
    {.form = 7,
     .subjectTable = "DATPREDI",
     .subjectRecord = {{"MATINM", Value::text("050N123")},
                       {"TIP_DECLA", Value::text("J")},
                       {"RAZONSOC", Value::text("ACME LTDA")},
                       {"NOMBREFORM", Value::text("ACME LTDA")},
                       {"DOC_NUM", Value::number(860512780)},
                       {"DIGV", Value::text("4")}},
     .title = "Formulario Unico del Impuesto Predial Unificado",
     .firstLine = "Autoavalúo (base gravable)",
     .firstItem = "AA",
     .grid = Grid::RowLines,
     .choice = {{"ANIO", Value::text("2011")}, {"USO_DECL", Value::number(1)}},
     // No rate typed: no tax. Row 12, the project number, keeps what was typed.
     .typed = {{3, "2500"}, {4, "16499"}, {12, "1499"}},
     .values = {{3, 3000}, {4, 16000}, {12, 1499}},
     .shown = {{5, "(16,000)"}, {6, "(13,000)"}, {11, "N"}, {12, "1,499"}},
     .stored = {{"F3", 3000}, {"F4", 16000}, {"F6", -13000}, {"F12", 1499}},
     .totalLine = 6,
     .plainLine = 9,
     .otherLine = 8,
     .noCorrectionBox = kNeverCorrected,
     .kept = kFilingDate},
    {.form = 8,
     .subjectTable = "DATVEHIC",
     .subjectRecord = {{"PLACA", Value::text("ABC123")},
                       {"CLASE", Value::text("1")},
                       {"NOMBREFORM", Value::text("ANA")}},
     .title = "Formulario Unico del Impuesto Vehículos Automotores",
     .firstLine = "Avalúo comercial del vehículo (base gravable)",
     .firstItem = "AC",
     .grid = Grid::RowLines,
     .choice = {{"ANIO", Value::text("2011")}, {"USO_DECL", Value::number(1)}},
     // Row 7 is twice the daily minimum wage of 2011, rounded.
     .typed = {{3, "16499"}, {12, "1499"}},
     .values = {{3, 16000}, {12, 1499}},
     .shown = {{4, "(16,000)"}, {7, "36,000"}, {10, "20,000"}},
     .stored = {{"F3", 16000}, {"F4", -16000}, {"F7", 36000}, {"F10", 20000}, {"F12", 1499}},
     .totalLine = 4,
     .plainLine = 9,
     .otherLine = 8,
     .noCorrectionBox = kNeverCorrected,
     .kept = kFilingDate},
    {.form = 9,
     .title = "Formulario Recibo Oficial Pago Impuestos Nacionales",
     .firstLine = "Valor pago impuesto",
     .firstItem = "34",
     .start = Start::Concept,
     .choice = {{"ANIO", Value::text("2011")}, {"CONCEP", Value::text("04")}, {"PER", Value::text("01")}},
     .typed = {{1, "1499"}, {2, "2500"}},
     .values = {{1, 1000}, {2, 3000}},
     .shown = {{4, "4,000"}},
     .stored = {{"F34", 1000}, {"F35", 3000}, {"F37", 4000}},
     .totalLine = 4,
     .plainLine = 3,
     .otherLine = 1,
     .noCorrectionBox = "the receipt has no correction box",
     .noKeptBoxes = "its return keeps no box the form does not show"},
};

class FormScenario : public FormTest, public testing::WithParamInterface<FormRow> {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    registerNationalForms(*rt);
    registerIcaForms(*rt);
    propveh::registerTaxForms(*rt);
    createTable(row().constants().tableVar);
    if (*row().subjectTable) {
      createTable(row().subjectTable);
      openOnNewRecord(row().subjectTable, row().constants().masterAlias(), row().subjectRecord);
    } else {
      addDeclarant(row().declarant);
      openDeclarants(row().declarant.number);
    }
  }
  const FormRow& row() const { return GetParam(); }
  int form() const { return row().form; }
  // Opens the form and makes the user's choices of the return.
  void withForm(std::function<void(QWidget*)> drive) {
    FormTest::withForm(form(), [this, drive = std::move(drive)](QWidget* dlg) {
      start();
      drive(dlg);
    });
  }
  QString cell(int line, int column) { return FormTest::cell(form(), line, column); }
  double value(int line) { return window(form())->values()[static_cast<size_t>(line)]; }
  void type(int line, const std::string& text) { typeLine(form(), line, text); }
  void close() { pressBarButton(form(), "Cerrar Formulario"); }
  void save() { pressBarButton(form(), "Guardar Datos ingresados"); }
  bool visible(int id) { return window(form())->visible(id); }
  QWidget* item(int id) { return window(form())->dialog()->item(id); }

  // The form's return table, as a path under the program folder.
  std::string table() const { return tablePath(row().constants().tableVar); }
  // The subject's stored return, or null.
  std::unique_ptr<dbf::Table> stored() {
    std::unique_ptr<dbf::Table> t;
    dbf::OpenOptions o;
    if (!dbf::Table::open((folder / table()).string(), o, &t).ok()) return nullptr;
    for (uint32_t r = 1; r <= t->recCount(); ++r) {
      if (!t->go(r).ok() || t->deleted()) continue;
      bool all = true;
      for (const auto& [field, v] : row().subjectKey()) {
        const int i = t->fieldIndex(field);
        if (v.isNumber() ? t->getNumber(i) != v.asNumber() : t->getString(i).substr(0, v.asText().size()) != v.asText())
          all = false;
      }
      if (all) return t;
    }
    return nullptr;
  }
  // Stores fields into the return that the row's choice opens.
  void store(std::map<std::string, Value> fields) {
    fields.insert(row().choice.begin(), row().choice.end());
    storeReturn(row().constants().tableVar, row().subjectKey(), fields);
  }

  // Moves a list to entry n with the keys, from its first entry.
  void choose(QWidget* list, int n) {
    auto* box = qobject_cast<QComboBox*>(list);
    ASSERT_NE(box, nullptr);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < n; ++i) QTest::keyClick(box, Qt::Key_Down);
  }
  void start() {
    switch (row().start) {
      case Start::Nothing:
        break;
      case Start::Period:
        choose(item(210), 3);
        break;
      case Start::Concept:
        choose(item(207), 1);
        break;
      case Start::IcaPeriod: {
        // Form 4 is a folder: its choices on the first page, its grid on the second.
        auto* pages = qobject_cast<kit::TFolder*>(item(200));
        choose(pages ? pages->aDialogs().at(0)->item(209) : item(209), 1);
        if (pages) {
          QTabBar* tabs = pages->tabBar();
          QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
          ASSERT_EQ(pages->currentIndex(), 1);
        }
        break;
      }
    }
  }

  // What the lines hold, as values and as the grid shows them.
  void expectLines() {
    for (auto [line, v] : row().values) {
      EXPECT_EQ(value(line), v) << "line " << line;
    }
    for (auto [line, text] : row().shown) {
      EXPECT_EQ(cell(line, row().valueColumn()), QString::fromUtf8(text)) << "line " << line;
    }
  }
};

TEST_P(FormScenario, TypedValuesAreRoundedSavedAndFoundOnReopening) {
  const FormConstants& constants = row().constants();
  withForm([&](QWidget* dlg) {
    EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8(row().title));
    if (*row().firstLine) {
      EXPECT_EQ(cell(1, row().conceptColumn()), QString::fromUtf8(row().firstLine));
    }
    EXPECT_EQ(cell(1, row().itemColumn()), QString::fromUtf8(row().firstItem));
    if (row().positionColumn) {
      EXPECT_EQ(cell(1, 3), QStringLiteral("1"));
      EXPECT_EQ(cell(constants.values, 3), QString::number(constants.values));
    }
    if (*row().shownName) {
      EXPECT_EQ(item(204)->property("text").toString(), QString::fromUtf8(row().shownName));
    }
    for (auto [line, text] : row().typed) type(line, text);
    expectLines();

    // A total line does not open for typing.
    const double total = value(row().totalLine);
    goToLine(form(), row().totalLine);
    QTest::keyClicks(gridView(form()), "7");
    EXPECT_EQ(window(form())->grid()->editor(), nullptr);
    EXPECT_EQ(value(row().totalLine), total);

    // A value the cell cannot show is refused; Esc drops it.
    goToLine(form(), row().plainLine);
    QTest::keyClicks(gridView(form()), "1");
    ASSERT_NE(window(form())->grid()->editor(), nullptr);
    QTest::keyClicks(window(form())->grid()->editor(), "2345678901234567");
    modal.on(ModalKind::MsgStop, kCellTakes).press(1);
    QTest::keyClick(window(form())->grid()->editor(), Qt::Key_Return);
    ASSERT_NE(window(form())->grid()->editor(), nullptr) << "the editor stays open";
    QTest::keyClick(window(form())->grid()->editor(), Qt::Key_Escape);
    EXPECT_EQ(value(row().plainLine), 0);

    if (*row().png) kit::test::renderToPng(dlg, row().png);
    save();  // no message, the form stays
    EXPECT_TRUE(dlg->isVisible());
    close();  // saved: closes without the question
  });
  auto t = stored();
  ASSERT_TRUE(t);
  for (auto [field, v] : row().stored) {
    EXPECT_EQ(t->getNumber(t->fieldIndex(field)), v) << field;
  }
  t.reset();

  withForm([this](QWidget*) {
    expectLines();
    close();
  });
  EXPECT_EQ(returnCount(table()), 1);
}

// Texts a value cell does not take, typed as a user would: each is told
// with what the cell takes, keeps its own line whatever key would move on,
// and takes nothing from the lines typed after it.
TEST_P(FormScenario, ARefusedEntryIsToldAndTheLinesTypedAfterItAreStored) {
  const char* const refused[] = {"abc", "1.250.000", "1.000", "12345678901234", "9999999999999"};
  const int line = row().plainLine;
  const int other = row().otherLine;
  withForm([&](QWidget*) {
    kit::TSBrowse* grid = window(form())->grid();
    double typed = 0;
    for (const char* text : refused) {
      SCOPED_TRACE(text);
      modal.on(ModalKind::MsgStop, kCellTakes).withTitle("Atención").press(1);
      goToLine(form(), line);
      typeIntoCell(form(), text);
      ASSERT_NE(grid->editor(), nullptr);
      modal.on(ModalKind::MsgStop, kCellTakes).press(1);
      QTest::keyClick(grid->editor(), Qt::Key_Down);
      EXPECT_EQ(grid->nAt(), line);
      ASSERT_NE(grid->editor(), nullptr) << "the editor stays on its line";
      QTest::keyClick(grid->editor(), Qt::Key_Escape);
      EXPECT_EQ(value(line), 0);
      typed += 1000;
      type(other, std::to_string(static_cast<long>(typed)));
      EXPECT_EQ(value(other), typed);
    }
    // The keys after a refusal replace the text.
    modal.on(ModalKind::MsgStop, kCellTakes).press(1);
    goToLine(form(), line);
    typeIntoCell(form(), "4.000");
    QTest::keyClicks(grid->editor(), "4000");
    QTest::keyClick(grid->editor(), Qt::Key_Return);
    EXPECT_EQ(value(line), 4000);
    save();
    close();
  });
  auto t = stored();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->getNumber(t->fieldIndex(row().constants().valueField(line))), 4000);
  EXPECT_EQ(t->getNumber(t->fieldIndex(row().constants().valueField(other))), 5000);
}

// Save and Close act on a cell still in edit as on one just left: a value it
// takes is saved, one it refuses is told and nothing is done.
TEST_P(FormScenario, SaveAndCloseTakeTheCellStillInEdit) {
  const int line = row().plainLine;
  const int other = row().otherLine;
  withForm([&](QWidget*) {
    kit::TSBrowse* grid = window(form())->grid();
    goToLine(form(), line);
    QTest::keyClicks(gridView(form()), "6");
    ASSERT_NE(grid->editor(), nullptr);
    QTest::keyClicks(grid->editor(), "000");
    save();
    EXPECT_EQ(grid->editor(), nullptr);
    EXPECT_EQ(value(line), 6000);

    goToLine(form(), other);
    QTest::keyClicks(gridView(form()), "9");
    ASSERT_NE(grid->editor(), nullptr);
    QTest::keyClicks(grid->editor(), "x");
    modal.on(ModalKind::MsgStop, kCellTakes).press(1);
    save();
    ASSERT_NE(grid->editor(), nullptr) << "nothing saved: the text waits to be mended";
    QTest::keyClicks(grid->editor(), "9000");
    modal.on(ModalKind::Alert, kQuestion).press(1);
    close();
  });
  auto t = stored();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->getNumber(t->fieldIndex(row().constants().valueField(line))), 6000);
  EXPECT_EQ(t->getNumber(t->fieldIndex(row().constants().valueField(other))), 9000);
}

TEST_P(FormScenario, ClosingWithChangesPendingAsksWhatToDo) {
  const int line = row().plainLine;
  const std::string field = row().constants().valueField(line);
  const struct {
    const char* what;
    std::vector<int> answers;  // to each question in turn, until the form closes
    double stored;             // the line afterwards
  } cases[] = {
      {"Si saves and closes", {1}, 7000},
      {"No closes without saving", {2}, 0},
      {"Cancelar keeps the form open", {3, 2}, 0},
      {"closing the question keeps the form open", {0, 1}, 7000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    store({{field, Value::number(0)}});
    withForm([&](QWidget* dlg) {
      type(line, "7000");
      for (size_t i = 0; i < c.answers.size(); ++i) {
        if (c.answers[i] == 0)
          modal.on(ModalKind::Alert, kQuestion).withTitle("tiene modificaciones pendientes").cancel();
        else
          modal.on(ModalKind::Alert, kQuestion).withTitle("tiene modificaciones pendientes").press(c.answers[i]);
        close();
        EXPECT_EQ(dlg->isVisible(), i + 1 < c.answers.size()) << "after answer " << i;
      }
    });
    auto t = stored();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getNumber(t->fieldIndex(field)), c.stored);
  }
}

// The variables each print script has always read of its form: the
// engine's and the form's own.
std::vector<std::string> printedNames(int form) {
  std::vector<std::string> names = {"ABDFORM" + std::to_string(form), "LSALIRF1", "ALOSCMP", "CMNOMBRE", "MCORRECC",
                                    "MNUMADHE", "MFECHADH", "MCODCORR", "MSALV"};
  const std::vector<std::string> ica = {"AVAR",     "OAGET",     "MPER",     "MTIP_DECL", "MANIO_ANTRS", "MANIO_ANTDA",
                                        "MOPCION",  "MUSO_DECL", "MFEC_ACT", "MTP_ACT",   "MCOD_SAN",    "MNUM_PROY",
                                        "MNUM_ACT", "MLPAG_VOL", "MLCORR"};
  const std::vector<std::string> propveh = {
      "AVAR",     "OAGET",   "MUSO_DECL", "MTIP_DECL", "MOPCION",   "MLCORR",      "MNUMADHESP",  "MTP_ACT",
      "MNUM_ACT", "MFEC_ACT", "MLPAG_VOL", "MNUM_PROY", "MCOD_SAN", "MTIPCONT",    "MCLADECL",    "MELTIPDEC",
      "MNUM_ESTB", "MPRCTRANS", "MANIO_ANTRS", "MANIO_ANTDA", "MACTECON", "MTARIFPLE"};
  std::vector<std::string> own;
  switch (form) {
    case 1:
    case 6:
      own = {"MPRCTRANS", "MCLADECL", "MFRACCANIO", "MBENEFAUDI", "MCAMBTITUL"};
      break;
    case 2:
    case 3:
      own = {"MANIOIVA", "MPER", "AVAR", "OAGET"};
      break;
    case 4:
      own = ica;
      for (const char* n : {"CANIOFORM4", "MTIPCONT", "MCLADECL", "MELTIPDEC", "MNUM_ESTB", "MCOD_ACTI01",
                            "MCOD_ACTI02", "MCOD_ACTI03", "MCOD_ACTI04", "MBAS_GRAV01", "MBAS_GRAV02", "MBAS_GRAV03",
                            "MBAS_GRAV04", "MPRCTRANS", "MACTECON"})
        own.push_back(n);
      break;
    case 5:
      own = ica;
      own.push_back("MANIOFORM5");
      own.push_back("MNUMADHESP");
      break;
    case 7:
      own = propveh;
      for (const char* n : {"MANIOFORM7", "MMMATINMOB", "MAJTARIF", "MPORCEXEN"}) own.push_back(n);
      break;
    case 8:
      own = propveh;
      for (const char* n : {"MANIOFORM8", "MMPLACA"}) own.push_back(n);
      break;
    case 9:
      own = {"MANIOIVA",   "MCONCEPTO",  "MPER",        "MNO_TITJUD",  "MFEC_JUD",  "MCUOT_NO",
             "MTOT_CUOT",  "MNO_FORMUL", "MNO_ACTOFI",  "MFEC_ACTOF",  "AVAR",      "OAGET",
             "CMTIPDOCDEU", "CMNOMBREDEU", "CMCOD_DEU", "MNUM_DOCDEU", "MDIGV_DEU", "MDIREC_DEU",
             "MTELEF_DEU", "MCOD_DPTDEU", "MCOD_CIUDEU"};
      break;
  }
  names.insert(names.end(), own.begin(), own.end());
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

TEST_P(FormScenario, ThePrintScriptSeesTheFormUnderTheNamesItKnows) {
  // The open form's fields are no runtime variables; while its print script
  // runs they are, with the session's values.
  std::vector<std::string> visible, differing;
  setPrintScript(*rt, [&](xb::Runtime& r, const std::string&) {
    const FormSession& s = window(form())->session();
    for (const std::string& name : printedNames(form())) {
      if (!r.isVariable(name)) continue;
      visible.push_back(name);
      const Value v = r.variable(name);
      if (!v.isArray() && !sameStored(v, s.published(name))) differing.push_back(name);
    }
  });
  // Nothing chosen or typed: the form closes without asking.
  FormTest::withForm(form(), [&](QWidget*) {
    std::vector<std::string> published = window(form())->session().publishedNames();
    std::sort(published.begin(), published.end());
    EXPECT_EQ(published, printedNames(form()));
    for (const std::string& name : {std::string("MCORRECC"), std::string("ALOSCMP"), row().constants().lineList()})
      EXPECT_FALSE(rt->isVariable(name)) << name << " outside the print";
    pressBarButton(form(), "Imprimir Formulario");
    close();
  });
  EXPECT_EQ(visible, printedNames(form()));
  EXPECT_TRUE(differing.empty()) << differing.front();
}

TEST_P(FormScenario, EscAndTheCloseBoxLeaveTheFormOpen) {
  // Nothing chosen, nothing typed: the close button then closes at once.
  FormTest::withForm(form(), [this](QWidget* dlg) {
    QTest::keyClick(dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible());
    dlg->close();
    EXPECT_TRUE(dlg->isVisible());
    close();
  });
}

TEST_P(FormScenario, ASaveWithTheCorrectionBoxTickedNeedsThePreviousFormNumber) {
  if (*row().noCorrectionBox) GTEST_SKIP() << row().noCorrectionBox;
  withForm([this](QWidget* dlg) {
    auto* box = qobject_cast<QCheckBox*>(item(210));
    ASSERT_NE(box, nullptr);
    for (int id : {125, 110, 230, 211}) {
      EXPECT_FALSE(visible(id)) << id;
    }
    QTest::mouseClick(box, Qt::LeftButton);
    for (int id : {125, 110, 230, 211}) {
      EXPECT_TRUE(visible(id)) << id;
    }
    modal.on(ModalKind::MsgStop, "Debe ingresar los siguientes datos:").withText("- Núm. Autoadhesivo").press(1);
    save();
    // The same refusal when the closing question is answered "Si".
    modal.on(ModalKind::Alert, kQuestion).press(1);
    modal.on(ModalKind::MsgStop, "- Núm. Autoadhesivo").press(1);
    close();
    EXPECT_TRUE(dlg->isVisible());
    auto* sticker = qobject_cast<QLineEdit*>(item(211));
    ASSERT_NE(sticker, nullptr);
    sticker->setFocus();
    QTest::keyClicks(sticker, "a1234");
    QTest::keyClick(sticker, Qt::Key_Tab);
    QTest::mouseClick(box, Qt::LeftButton);
    for (int id : {125, 110, 230, 211}) {
      EXPECT_FALSE(visible(id)) << id;
    }
    QTest::mouseClick(box, Qt::LeftButton);
    save();
    close();
  });
  auto t = stored();
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->getLogical(t->fieldIndex("LCORR")));
  EXPECT_EQ(t->getString(t->fieldIndex("AUTOADH")).substr(0, 5), "A1234");
}

TEST_P(FormScenario, TheBoxesItNeverShowsKeepTheirStoredValues) {
  if (*row().noKeptBoxes) GTEST_SKIP() << row().noKeptBoxes;
  store(row().kept);
  withForm([this](QWidget*) {
    for (int id : row().hidden) {
      EXPECT_FALSE(visible(id)) << id;
    }
    for (int id : row().visible) {
      EXPECT_TRUE(visible(id)) << id;
    }
    for (int id : row().ticked) {
      EXPECT_TRUE(qobject_cast<QCheckBox*>(item(id))->isChecked()) << id;
    }
    type(row().plainLine, "5000");
    save();
    close();
  });
  auto t = stored();
  ASSERT_TRUE(t);
  for (const auto& [field, v] : row().kept) {
    const int i = t->fieldIndex(field);
    if (v.isLogical()) {
      EXPECT_EQ(t->getLogical(i), v.asLogical()) << field;
    } else if (v.isDate()) {
      EXPECT_EQ(t->getDate(i), v.asDate()) << field;
    } else {
      EXPECT_EQ(t->getString(i).substr(0, v.asText().size()), v.asText()) << field;
    }
  }
  EXPECT_EQ(t->getNumber(t->fieldIndex(row().constants().valueField(row().plainLine))), 5000);
}

INSTANTIATE_TEST_SUITE_P(Forms, FormScenario, testing::ValuesIn(kRows), nameOf);

}  // namespace
}  // namespace forms::test
