// The scenarios every form on the engine goes through as the user works it,
// one row per form: typing into the grid, saving and reopening, closing with
// changes pending, Esc, the correction box and the boxes a form keeps without
// showing them. A form that joins the engine adds its row here.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/catalog.h"
#include "form_fixture.h"

namespace forms::test {
namespace {

using kit::ModalKind;
using xb::Value;

const char* const kQuestion = "Ha efectuado modificaciones al formulario. Desea guardarlas ?";

struct FormRow {
  int form;
  Declarant declarant;
  const char* title;      // UTF-8
  const char* firstLine;  // concept of line 1, "" when not checked
  const char* shownName;  // the name the header shows (item 204), "" when not checked
  bool positionColumn;    // a fourth column numbers the lines
  // Typed in turn, then what the lines hold: by value, as the grid shows
  // them (a total line included), and in the stored return after a save.
  std::vector<std::pair<int, const char*>> typed;
  std::vector<std::pair<int, double>> values;
  std::vector<std::pair<int, const char*>> shown;
  std::vector<std::pair<const char*, double>> stored;
  int totalLine;    // a computed line: it does not open for typing
  int plainLine;    // a typed line nothing else depends on
  const char* png;  // a picture of the form after typing, for a human eye
  // A stored return with boxes the form keeps but never shows: the header
  // fields it holds, the items hidden and shown, the ticked boxes.
  std::map<std::string, Value> kept;
  std::vector<int> hidden;
  std::vector<int> visible;
  std::vector<int> ticked;

  std::string digit() const { return declarant.digit; }
  const FormConstants& constants() const { return formConstants(form); }
};

// Names the row in test names and messages (not its bytes).
void PrintTo(const FormRow& row, std::ostream* os) { *os << "form " << row.form; }

std::string nameOf(const testing::TestParamInfo<FormRow>& info) { return "Form" + std::to_string(info.param.form); }

const FormRow kRows[] = {
    {1,
     Declarant{},
     "Formulario Declaración de Renta y Complementarios  -  Jurídicas",
     "Total costos y gastos de nómina",
     "",
     false,
     {{5, "1499"}, {6, "2500"}, {11, "-1500"}, {13, "10000"}, {20, "4000"}},
     {{5, 1000}, {6, 3000}, {13, 10000}},
     {{11, "(2,000)"}, {10, "4,000"}, {12, "6,000"}, {28, "6,000"}},
     {{"F34", 1000}, {"F40", -2000}, {"F39", 4000}, {"F57", 6000}},
     10,
     14,
     "",
     {{"ANIO", Value::text("2010")},
      {"NOMBRE", Value::text("COMERCIALIZADORA ANDINA S.A.")},
      {"LTRA", Value::logical(true)},
      {"LAUD", Value::logical(true)},
      {"CLADEC", Value::text("07")}},
     {114, 215, 216, 218},
     {217, 219, 231, 300, 350},
     {}},
    {6,
     naturalPerson(),
     "Formulario Declaración de Renta y Complementarios  -  Personas naturales",
     "",
     "PEREZ  JUAN CARLOS",
     true,
     {{4, "3000"}, {5, "5000"}, {7, "10000"}, {14, "12000"}, {19, "2500"}},
     {{4, 3000}, {19, 3000}},
     {{6, "0"}, {17, "0"}, {18, "2,000"}, {20, "(3,000)"}},
     {{"F32", 3000}, {"F46", 2000}, {"F48", -3000}},
     6,
     42,
     "forms_income_form6.png",
     {{"ANIO", Value::text("2010")},
      {"NOMBRE", Value::text("PEREZ  JUAN CARLOS")},
      {"LTRA", Value::logical(true)},
      {"LAUD", Value::logical(true)},
      {"LCORR", Value::logical(true)},
      {"AUTOADH", Value::text("99887766")}},
     // A stored correction shows its fields from the start.
     {215, 218},
     {125, 110, 230, 211},
     {210}},
};

class FormScenario : public FormTest, public testing::WithParamInterface<FormRow> {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    addDeclarant(row().declarant);
    openDeclarants(row().declarant.number);
  }
  const FormRow& row() const { return GetParam(); }
  int form() const { return row().form; }
  void withForm(std::function<void(QWidget*)> drive) { FormTest::withForm(form(), std::move(drive)); }
  QString cell(int line, int column) { return FormTest::cell(form(), line, column); }
  double value(int line) { return window(form())->values()[static_cast<size_t>(line)]; }
  void type(int line, const std::string& text) { typeLine(form(), line, text); }
  void close() { pressBarButton(form(), "Cerrar Formulario"); }
  void save() { pressBarButton(form(), "Guardar Datos ingresados"); }
  bool visible(int id) { return window(form())->visible(id); }
  QWidget* item(int id) { return window(form())->dialog()->item(id); }

  // The form's return table, as a path under the program folder.
  std::string table() const {
    for (const base::CatalogTable& t : base::catalogTables())
      if (std::string(t.tableVar) == row().constants().tableVar) {
        std::string path = t.file;
        for (char& c : path)
          if (c == '\\') c = '/';
        return path;
      }
    return {};
  }
  std::unique_ptr<dbf::Table> stored() { return storedReturn(table(), row().declarant.number); }
  void store(const std::map<std::string, Value>& fields) {
    storeReturn(row().constants().tableVar, row().declarant.number, row().digit(), fields);
  }

  // What the lines hold, as values and as the grid shows them.
  void expectLines() {
    for (auto [line, v] : row().values) {
      EXPECT_EQ(value(line), v) << "line " << line;
    }
    for (auto [line, text] : row().shown) {
      EXPECT_EQ(cell(line, 2), QString::fromUtf8(text)) << "line " << line;
    }
  }
};

TEST_P(FormScenario, TypedValuesAreRoundedSavedAndFoundOnReopening) {
  const FormConstants& constants = row().constants();
  withForm([&](QWidget* dlg) {
    EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8(row().title));
    if (*row().firstLine) {
      EXPECT_EQ(cell(1, 0), QString::fromUtf8(row().firstLine));
    }
    EXPECT_EQ(cell(1, 1), QString::number(constants.firstF));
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

TEST_P(FormScenario, EscAndTheCloseBoxLeaveTheFormOpen) {
  withForm([this](QWidget* dlg) {
    QTest::keyClick(dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible());
    dlg->close();
    EXPECT_TRUE(dlg->isVisible());
    close();
  });
}

TEST_P(FormScenario, ASaveWithTheCorrectionBoxTickedNeedsThePreviousFormNumber) {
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
    } else {
      EXPECT_EQ(t->getString(i).substr(0, v.asText().size()), v.asText()) << field;
    }
  }
  EXPECT_EQ(t->getNumber(t->fieldIndex(row().constants().valueField(row().plainLine))), 5000);
}

INSTANTIATE_TEST_SUITE_P(Forms, FormScenario, testing::ValuesIn(kRows), nameOf);

}  // namespace
}  // namespace forms::test
