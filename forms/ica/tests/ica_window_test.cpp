// What forms 4 and 5 share as the user works them: a year typed and not
// left before Save or Close, and the rows the grid takes typing into.
#include <gtest/gtest.h>

#include "ica_fixture.h"

namespace forms::test {
namespace {

using kit::ModalKind;
using xb::Value;

const char* const kQuestion = "Ha efectuado modificaciones al formulario. Desea guardarlas ?";

class IcaWindowTest : public IcaFormTest {
 protected:
  // The year field: on the choices' page of form 4, on form 5's dialog.
  QLineEdit* yearField(int form) { return qobject_cast<QLineEdit*>(item(form, 1, form == 4 ? 93 : 240)); }
  static const char* tableVar(int form) { return form == 4 ? "DATIMPIC" : "DATRETIC"; }
  // Types a year into the year field, and leaves it when `leave`.
  void typeYear(int form, const char* year, bool leave) {
    QLineEdit* field = yearField(form);
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClicks(field, year);
    if (leave) QTest::keyClick(field, Qt::Key_Tab);
  }
  // Row 2 of the declarant's return of that year and period; -1 when none.
  double storedRow2(int form, const char* year, const std::string& period) {
    std::unique_ptr<dbf::Table> t;
    dbf::OpenOptions o;
    if (!dbf::Table::open((folder / tablePath(tableVar(form))).string(), o, &t).ok()) return -1;
    for (uint32_t r = 1; r <= t->recCount(); ++r)
      if (t->go(r).ok() && !t->deleted() && t->getString(t->fieldIndex("ANIO")) == year &&
          t->getString(t->fieldIndex("PER")) == period)
        return t->getNumber(t->fieldIndex("F2"));
    return -1;
  }
  // The grid's page shows: form 4 turns to it.
  void toGrid(int form) {
    if (form == 4) turnTo(2);
  }
  void toChoices(int form) {
    if (form == 4) turnTo(1);
  }
};

// The screen holds the return of one year; a year typed into the year field
// and not left yet is left first when the user saves or closes, as if the
// user had moved on (the field's check asks about the changes and loads the
// other year), so the other year's return never takes the values on the
// screen. A script's save writes under the year the screen was loaded for.
TEST_F(IcaWindowTest, AYearTypedAndNotLeftIsLeftBeforeTheFormSavesOrCloses) {
  enum class Act { Save, Close, ScriptSave };
  const struct {
    int form;
    Act act;
    const char* what;
  } cases[] = {
      {4, Act::Save, "form 4, Guardar"},  {4, Act::Close, "form 4, Cerrar"}, {4, Act::ScriptSave, "form 4, GUARDAFORM4"},
      {5, Act::Save, "form 5, Guardar"},  {5, Act::Close, "form 5, Cerrar"}, {5, Act::ScriptSave, "form 5, GUARDAFORM5"},
  };
  int period = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case on a period of its own, whose return of 2010 is stored.
    period = period % 3 + 1;
    const std::string per = "0" + std::to_string(period);
    withActiveForm(c.form, [&](QWidget*) {
      choosePeriod(c.form, period);
      typeYear(c.form, "2010", true);
      toGrid(c.form);
      typeLine(c.form, 2, "111000");
      pressBarButton(c.form, "Guardar Datos ingresados");
      pressBarButton(c.form, "Cerrar Formulario");
    });
    ASSERT_EQ(storedRow2(c.form, "2010", per), 111000);

    withActiveForm(c.form, [&](QWidget* dlg) {
      choosePeriod(c.form, period);
      toGrid(c.form);
      typeLine(c.form, 2, "5000");
      toChoices(c.form);
      typeYear(c.form, "2010", false);
      QLineEdit* year = yearField(c.form);
      QWidget* header = window(c.form)->dialog()->item(201);
      switch (c.act) {
        case Act::Save:
          modal.on(ModalKind::Alert, kQuestion).press(1);
          pressBarButton(c.form, "Guardar Datos ingresados");
          EXPECT_EQ(header->property("text").toString(), QStringLiteral("2010"));
          toGrid(c.form);
          EXPECT_EQ(cell(c.form, 2, 3), QStringLiteral("111,000")) << "the year left loaded its return";
          pressBarButton(c.form, "Cerrar Formulario");
          break;
        case Act::Close:
          modal.on(ModalKind::Alert, kQuestion).press(1);
          pressBarButton(c.form, "Cerrar Formulario");
          break;
        case Act::ScriptSave:
          EXPECT_TRUE(call("GUARDAFORM" + std::to_string(c.form)).asLogical());
          EXPECT_EQ(year->text().trimmed(), QStringLiteral("2011")) << "the year the screen was loaded for";
          EXPECT_EQ(header->property("text").toString(), QStringLiteral("2011"));
          pressBarButton(c.form, "Cerrar Formulario");
          break;
      }
      EXPECT_FALSE(dlg->isVisible());
    });
    EXPECT_EQ(storedRow2(c.form, "2010", per), 111000) << "the other year's return is as it was";
    EXPECT_EQ(storedRow2(c.form, "2011", per), 5000) << "the values went to the year they were typed under";
  }
}

// An older installation's line table may mark other rows as totals: the
// grid still takes typing into the rows the form types and refuses its
// totals.
TEST_F(IcaWindowTest, TheRowsThatTakeTypingAreTheFormsWhateverTheLineTableMarks) {
  const struct {
    int form;
    int typed;  // a typed row, marked a total in the old table
    int total;  // a total row, not marked
    const char* total5000;
  } cases[] = {{4, 2, 3, "(5,000)"}, {5, 2, 4, "5,000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE("form " + std::to_string(c.form));
    {
      std::unique_ptr<dbf::Table> t;
      dbf::OpenOptions o;
      o.exclusive = true;
      ASSERT_TRUE(
          dbf::Table::open((folder / "DATA" / ("BdFormu" + std::to_string(c.form) + ".dbf")).string(), o, &t).ok());
      const int flag = t->fieldIndex("LSUMA");
      ASSERT_TRUE(t->go(static_cast<uint32_t>(c.typed)).ok());
      ASSERT_TRUE(t->putLogical(flag, true).ok());
      ASSERT_TRUE(t->go(static_cast<uint32_t>(c.total)).ok());
      ASSERT_TRUE(t->putLogical(flag, false).ok());
      ASSERT_TRUE(t->commit(true).ok());
      ASSERT_TRUE(t->close().ok());
    }
    withActiveForm(c.form, [&](QWidget*) {
      choosePeriod(c.form, 1);
      toGrid(c.form);
      typeLine(c.form, c.typed, "5000");
      EXPECT_EQ(cell(c.form, c.typed, 3), QStringLiteral("5,000"));
      goToLine(c.form, c.total);
      QTest::keyClicks(gridView(c.form), "7");
      EXPECT_EQ(window(c.form)->grid()->editor(), nullptr) << "a total does not open for typing";
      EXPECT_EQ(cell(c.form, c.total, 3), QString::fromUtf8(c.total5000));
      modal.on(ModalKind::Alert, kQuestion).press(2);
      pressBarButton(c.form, "Cerrar Formulario");
    });
  }
}

}  // namespace
}  // namespace forms::test
