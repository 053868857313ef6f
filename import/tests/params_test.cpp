// The import parameters: which rows are totals and open no editor, what the
// editor counts as a change, and the parameter screen driven as a user
// would, on the fixture company's chart.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QFontInfo>
#include <QTest>

#include <cstdlib>

#include "base/create.h"
#include "base/opener.h"
#include "gui/browse.h"
#include "gui/controls.h"
#include "gui/sbutton.h"
#include "gui/text.h"
#include "gui_test.h"
#include "host/codepage.h"
#include "host/dir.h"
#include "host/paths.h"
#include "import/balances.h"
#include "import/context.h"
#include "import/params.h"
#include "import_test_support.h"

namespace imp::test {
namespace {

using xb::Value;

ScreenLines linesOf(int form, std::vector<std::pair<const char*, bool>> items) {
  ScreenLines s;
  s.form = form;
  for (auto [item, total] : items) s.lines.push_back({"Concepto", item, "1", total});
  s.markTotals();
  return s;
}

TEST(ParameterLines, TotalsAreShadedAndOpenNoEditor) {
  ScreenLines s = linesOf(1, {{"30", false}, {"39", true}, {"40", false}, {"039", false}, {"41", true}});
  EXPECT_EQ(s.refusedRows, (std::vector<int>{2, 5}));
  EXPECT_EQ(s.totalCodes, (std::vector<double>{39, 41}));
  const bool shaded[] = {false, true, false, true, true};  // "039" has the value of a total's code
  for (int row = 1; row <= 5; ++row) EXPECT_EQ(s.shaded(row), shaded[row - 1]) << row;
  EXPECT_FALSE(s.refused(4));
  EXPECT_FALSE(s.shaded(0));
  EXPECT_FALSE(s.shaded(6));
}

TEST(ParameterLines, Forms4And5HaveTheirOwnLists) {
  std::vector<std::pair<const char*, bool>> rows;
  const char* codes[] = {"BG", "DE", "BT", "EX", "EN", "BE", "IC", "AV", "SO", "FU", "RE",
                         "AN", "  ", "TI", "SA", "IN", "TA", "  ", "  ", "PA", "TP"};
  for (const char* c : codes) rows.push_back({c, false});
  ScreenLines four = linesOf(4, rows);
  EXPECT_EQ(four.refusedRows, (std::vector<int>{3, 6, 10, 12, 13, 14, 17, 18, 19, 20, 21}));
  for (int row : {3, 6, 10, 14, 17, 21}) EXPECT_TRUE(four.shaded(row)) << row;
  for (int row : {1, 2, 13, 18, 19, 20}) EXPECT_FALSE(four.shaded(row)) << row;  // blank codes match nothing

  ScreenLines five = linesOf(5, {{"BG", false}, {"BH", true}, {"RE", false}, {"HA", false}, {"TP", false}});
  EXPECT_EQ(five.refusedRows, (std::vector<int>{4, 6, 7, 10}));
  EXPECT_TRUE(five.shaded(2));
  EXPECT_TRUE(five.shaded(4));
  EXPECT_FALSE(five.shaded(3));
  EXPECT_EQ(five.totalCodes.size(), 0u) << "the total flags of forms 4 and 5 decide nothing";
}

TEST(ParameterLines, EditorChangeIgnoresTrailingBlanks) {
  LineParameters stored;
  stored.codes[0] = "1105                ";
  stored.formula = std::string(100, ' ');
  EditorBuffer b = EditorBuffer::of(stored);
  EXPECT_FALSE(bufferChanged(b, stored));
  b.codes[0] = "1105";
  EXPECT_FALSE(bufferChanged(b, stored));
  b.codes[17] = "2205";
  EXPECT_TRUE(bufferChanged(b, stored));
  b = EditorBuffer::blank();
  EXPECT_TRUE(bufferChanged(b, stored));
  stored.codes[0].clear();
  EXPECT_FALSE(bufferChanged(b, stored));
  b.formula = "C1";
  EXPECT_TRUE(bufferChanged(b, stored));
}

TEST(ParameterLines, ScreenTitles) {
  EXPECT_EQ(formTitle(1), host::cp1252("Declaración de Renta y Complementarios  -  Jurídicas"));
  EXPECT_EQ(formTitle(5), "Retenciones Impuesto Industria y Comercio");
  EXPECT_EQ(formTitle(7), "");
}

// --- the screen -------------------------------------------------------------------

class ParameterScreenTest : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    installEditions();
    lineTable(1, {{"30", "2", false}, {"31", "2", false}, {"39", "1", true}, {"40", "1", false}, {"41", "1", true}});
  }
  struct Line {
    const char* item;
    const char* color;
    bool total;
  };
  // The line table of form n, in a file of the test's own.
  void lineTable(int form, const std::vector<Line>& lines) {
    const std::string file = "DATA\\BdTest" + std::to_string(form) + ".dbf";
    base::creaFic(*rt, Value::text("BDFORMU1.INI"), file, "");
    rt->declarePublic("BDFORMU" + std::to_string(form), Value::text(file));
    dbf::UseOptions o;
    o.alias = "LINES";
    o.openStructuralIndex = false;
    int area = 0;
    ASSERT_TRUE(areas->workspace().use(host::resolve(file).value().string(), o, &area).ok());
    dbf::WorkArea* a = areas->workspace().area(area);
    for (const Line& l : lines) {
      ASSERT_TRUE(a->appendBlank().ok());
      (void)a->putString(a->fieldIndex("CONCEPTO"), std::string("Renglon ") + l.item);
      (void)a->putString(a->fieldIndex("ITEM"), l.item);
      (void)a->putString(a->fieldIndex("COLOR"), l.color);
      (void)a->putLogical(a->fieldIndex("LSUMA"), l.total);
      ASSERT_TRUE(a->unlock().ok());
    }
    (void)areas->workspace().close(area);
    areas->layoutChanged();
  }
  void withCompany(int edition = 0, Company c = {"COMERCIAL ANDINA S.A.", "EMPRESA1\\", "03"}) {
    openDeclarant();
    ASSERT_TRUE(storeChoice(*rt, editions()[static_cast<std::size_t>(edition)], c));
  }
  static void chooseForm(kit::test::ModalScript& modal, int form) {
    modal.on(kit::ModalKind::Dialog).withTitle("Seleccione formulario a parametrizar").drive([form](QWidget* w) {
      auto radios = w->findChildren<QRadioButton*>();
      ASSERT_EQ(radios.size(), 6);
      radios[form - 1]->click();
      press(w, "&Seleccionar");
    });
  }
  static void press(QWidget* w, const char* caption) {
    for (kit::TSButton* b : w->findChildren<kit::TSButton*>())
      if (b->GetText() == caption) return b->Click();
    ADD_FAILURE() << "no button " << caption;
  }
  static QTableView* grid(QWidget* w) { return w->findChild<QTableView*>(); }
  // The account picker's captions, and every account name of the chart
  // whole in its column beside the code.
  static QTableView* pickerShowsItsTextsWhole(QWidget* picker) {
    EXPECT_EQ(kit::test::textsThatDoNotFit(picker), QStringList());
    QTableView* v = grid(picker);
    const QFontMetrics fm(v->font());
    for (int r = 0; r < v->model()->rowCount(); ++r) {
      const QString name = v->model()->data(v->model()->index(r, 1)).toString().trimmed();
      EXPECT_LE(fm.horizontalAdvance(name) + 6, v->columnWidth(1)) << name.toStdString();
    }
    EXPECT_LE(v->columnViewportPosition(1) + v->columnWidth(1), v->viewport()->width() + 1);
    return v;
  }
  static void goToRow(QWidget* w, int row) {
    QTableView* v = grid(w);
    v->setFocus();
    QTest::keyClick(v, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 1; i < row; ++i) QTest::keyClick(v, Qt::Key_Down);
  }
  static kit::TGet* field(QWidget* w, const char* name) {
    for (kit::TGet* g : w->findChildren<kit::TGet*>())
      if (g->accessibleName() == kit::toQt(host::cp1252(name))) return g;
    ADD_FAILURE() << "no field " << name;
    return nullptr;
  }
  // Focus moves as the user's would: within the active window.
  static void focus(QWidget* g) {
    g->window()->activateWindow();
    QApplication::processEvents();
    g->setFocus();
    QApplication::processEvents();
  }
  static void type(kit::TGet* g, const char* text) {
    focus(g);
    QTest::keyClicks(g, text);
  }
  std::string parmFile(int form = 1, const char* company = "EMPRESA1") {
    return std::string("00000123\\DRNVS\\") + company + "\\ParmFor" + std::to_string(form) + ".dbf";
  }
  LineParameters stored(const std::string& file, const std::string& code) {
    std::unique_ptr<dbf::Table> t = base::test::openElsewhere(host::resolve(file).value().string(), false);
    LineParameters p;
    for (std::uint32_t r = 1; t && r <= t->recCount(); ++r) {
      (void)t->go(r);
      if (trimmed(t->getString(0)) != code) continue;
      p.item = t->getString(0);
      for (int i = 0; i < kSlots; ++i) p.codes[static_cast<std::size_t>(i)] = t->getString(i + 1);
      p.formula = t->getString(t->fieldIndex("FORMULA"));
      break;
    }
    return p;
  }
  void openScreen() {
    std::vector<Value> none;
    result = rt->callFunction("PARAMFORMU1", none);
  }
  Value result;
};

TEST_F(ParameterScreenTest, WithoutADeclarantTheScreenDoesNotOpen) {
  base::creaFic(*rt, Value::text("DATDECLA.INI"), "DATA\\DatDecla.dbf", "");
  ASSERT_TRUE(base::abrir(*rt, "DatosDecl", "DATA\\DatDecla.dbf", "S"));
  modal.on(kit::ModalKind::MsgStop, "No hay datos b").withTitle("Atenci").press(1);
  openScreen();
  EXPECT_TRUE(result.isLogical() && !result.asLogical());
}

TEST_F(ParameterScreenTest, ANewDeclarantChoosesItsCompanyThenSetsALine) {
  openDeclarant();
  modal.on(kit::ModalKind::Dialog).withTitle("Seleccione empresa origen").drive([](QWidget* w) {
    press(w, "&Seleccionar");  // the first company
  });
  chooseForm(modal, 1);
  modal.on(kit::ModalKind::Dialog).withTitle("Formulario Declaraci").drive([&](QWidget* w) {
    EXPECT_EQ(w->windowTitle(),
              QString::fromUtf8(
                  "Parametrización Importación datos Formulario Declaración de Renta y Complementarios  -  Jurídicas"));
    QStringList texts;
    for (QLabel* l : w->findChildren<QLabel*>()) texts << l->text().trimmed();
    EXPECT_TRUE(texts.contains("Dornavelle Quadrantis"));
    EXPECT_TRUE(texts.contains("COMERCIAL ANDINA S.A."));
    EXPECT_TRUE(texts.contains("03"));
    QAbstractItemModel* m = grid(w)->model();
    ASSERT_EQ(m->rowCount(), 5);
    EXPECT_EQ(m->data(m->index(2, 1)).toString().trimmed(), "39");
    // White and cream rows; totals thirty darker.
    EXPECT_EQ(m->data(m->index(0, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 245, 215));
    EXPECT_EQ(m->data(m->index(3, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 255, 255));
    EXPECT_EQ(m->data(m->index(2, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(225, 225, 225));
    // A total row opens nothing: the next request is the editor of row 1.
    goToRow(w, 3);
    QTest::keyClick(grid(w), Qt::Key_Return);
    goToRow(w, 1);
    modal.on(kit::ModalKind::Dialog).withTitle("digos del P.U.C.").drive([&](QWidget* e) {
      EXPECT_EQ(kit::test::textsThatDoNotFit(e), QStringList());
      // The account codes read at the dialog's own text size.
      EXPECT_GE(QFontInfo(field(e, "C1")->font()).pixelSize(), 11);
      QStringList said;
      for (QLabel* l : e->findChildren<QLabel*>()) said << l->text().trimmed();
      EXPECT_TRUE(said.contains("30"));
      EXPECT_TRUE(said.contains("Renglon 30"));
      type(field(e, "C1"), "1105");
      type(field(e, "C3"), "1110");
      type(field(e, "Fórmula"), "c1+c2+c3");
      EXPECT_EQ(field(e, "Fórmula")->GetText().substr(0, 8), "C1+C2+C3") << "the formula is upper case";
      modal.on(kit::ModalKind::MsgInfo, "Valor").withTitle("Información").press(1);
      press(e, "&Grabar");
    });
    QTest::keyClick(grid(w), Qt::Key_Return);
    press(w, "&Terminar");
  });
  openScreen();
  // The preview: C2 is empty and counts 0.
  QString preview;
  for (const kit::ModalRequest& r : modal.seen())
    if (r.kind == kit::ModalKind::MsgInfo) preview = r.text;
  EXPECT_TRUE(preview.startsWith(QString::fromUtf8("Renglón: 30\r\nValor"))) << preview.toStdString();
  EXPECT_TRUE(preview.endsWith("15,849,900.50")) << preview.toStdString();
  LineParameters p = stored(parmFile(), "30");
  EXPECT_EQ(trimmed(p.codes[0]), "1105");
  EXPECT_EQ(trimmed(p.codes[1]), "");
  EXPECT_EQ(trimmed(p.codes[2]), "1110");
  EXPECT_EQ(trimmed(p.formula), "C1+C2+C3");
  EXPECT_DOUBLE_EQ(storedValue(parmFile(), "30"), 15849900.50);
  // The first opening filled the empty table with one record per line.
  EXPECT_EQ(trimmed(stored(parmFile(), "41").item), "41");
  EXPECT_EQ(areas->workspace().area("Maestro"), nullptr) << "the chart copy closes with the screen";
  EXPECT_EQ(areas->workspace().area("ParmFor1"), nullptr);
  EXPECT_TRUE(errors.empty());
}

TEST_F(ParameterScreenTest, APreviewWithoutAFormulaShowsTheLastSlotsBalance) {
  withCompany();
  chooseForm(modal, 1);
  modal.on(kit::ModalKind::Dialog).withTitle("Formulario").drive([&](QWidget* w) {
    goToRow(w, 2);
    modal.on(kit::ModalKind::Dialog).withTitle("digos del P.U.C.").drive([&](QWidget* e) {
      type(field(e, "C1"), "1105");
      type(field(e, "C2"), "1305");
      modal.on(kit::ModalKind::MsgInfo, "6,499,500.00").press(1);
      press(e, "&Grabar");
    });
    QTest::keyClick(grid(w), Qt::Key_Return);
    press(w, "&Terminar");
  });
  openScreen();
}

TEST_F(ParameterScreenTest, F4AndUnknownCodesOpenTheAccountPicker) {
  withCompany();
  chooseForm(modal, 1);
  modal.on(kit::ModalKind::Dialog).withTitle("Formulario").drive([&](QWidget* w) {
    modal.on(kit::ModalKind::Dialog).withTitle("digos del P.U.C.").drive([&](QWidget* e) {
      // F4 on "11": the picker opens on the first account beginning with it.
      type(field(e, "C1"), "11");
      modal.on(kit::ModalKind::Dialog).withTitle("P.U.C.").drive([](QWidget* p) {
        QTableView* v = pickerShowsItsTextsWhole(p);
        QModelIndex at = v->currentIndex();
        EXPECT_EQ(v->model()->data(v->model()->index(at.row(), 0)).toString().trimmed(), "11");
        EXPECT_EQ(v->model()->data(v->model()->index(at.row(), 1)).toString().trimmed(), "DISPONIBLE");
        EXPECT_EQ(v->model()->rowCount(), 12) << "the accounts of the chart copy";
        v->setFocus();
        QTest::keyClick(v, Qt::Key_Down);
        QTest::keyClick(v, Qt::Key_Return);
      });
      QTest::keyClick(field(e, "C1"), Qt::Key_F4);
      EXPECT_EQ(trimmed(field(e, "C1")->GetText()), "1105");

      // A code no account begins with: the picker opens on the next code;
      // cancelling keeps what was typed.
      type(field(e, "C2"), "12");
      modal.on(kit::ModalKind::Dialog).withTitle("P.U.C.").drive([](QWidget* p) {
        QTableView* v = pickerShowsItsTextsWhole(p);
        EXPECT_EQ(v->model()->data(v->model()->index(v->currentIndex().row(), 0)).toString().trimmed(), "1305");
        press(p, "&Cancelar");
      });
      focus(field(e, "C3"));
      EXPECT_EQ(trimmed(field(e, "C2")->GetText()), "12");

      // A code that is an account is taken as it is.
      type(field(e, "C3"), "2205");
      focus(field(e, "C4"));
      modal.on(kit::ModalKind::MsgInfo, "Valor").press(1);
      press(e, "&Grabar");
    });
    QTest::keyClick(grid(w), Qt::Key_Return);
    press(w, "&Terminar");
  });
  openScreen();
  LineParameters p = stored(parmFile(), "30");
  EXPECT_EQ(trimmed(p.codes[0]), "1105");
  EXPECT_EQ(trimmed(p.codes[1]), "12");
  EXPECT_EQ(trimmed(p.codes[2]), "2205");
}

TEST_F(ParameterScreenTest, CancellingAsksOnlyAboutChanges) {
  withCompany();
  chooseForm(modal, 1);
  modal.on(kit::ModalKind::Dialog).withTitle("Formulario").drive([&](QWidget* w) {
    // No change: closes at once.
    modal.on(kit::ModalKind::Dialog).withTitle("digos del P.U.C.").drive([&](QWidget* e) { press(e, "&Cancelar"); });
    QTest::keyClick(grid(w), Qt::Key_Return);
    // A change, and "Cancelar" to the question: the editor stays with the typed values; then "No".
    modal.on(kit::ModalKind::Dialog).withTitle("digos del P.U.C.").drive([&](QWidget* e) {
      type(field(e, "C1"), "1110");
      modal.on(kit::ModalKind::Alert, "Ha efectuado modificaciones en la parametrizaci")
          .withTitle("tiene modificaciones pendientes")
          .press(3);
      press(e, "&Cancelar");
      EXPECT_TRUE(e->isVisible());
      EXPECT_EQ(trimmed(field(e, "C1")->GetText()), "1110");
      modal.on(kit::ModalKind::Alert, "Desea guardarlas").press(2);
      press(e, "&Cancelar");
    });
    QTest::keyClick(grid(w), Qt::Key_Return);
    press(w, "&Terminar");
  });
  openScreen();
  EXPECT_EQ(trimmed(stored(parmFile(), "30").codes[0]), "");
  int sounds = 0;
  for (const std::string& call : services.calls()) sounds += call.rfind("wave", 0) == 0 || call.rfind("tone", 0) == 0;
  EXPECT_EQ(sounds, 2) << "a warning sound before each question";
}

TEST_F(ParameterScreenTest, AFormulaOutsideTheArithmeticIsNotSaved) {
  withCompany();
  chooseForm(modal, 1);
  modal.on(kit::ModalKind::Dialog).withTitle("Formulario").drive([&](QWidget* w) {
    modal.on(kit::ModalKind::Dialog).withTitle("digos del P.U.C.").drive([&](QWidget* e) {
      type(field(e, "C1"), "1105");
      type(field(e, "Fórmula"), "C1+FERASE('DATA')");
      modal.on(kit::ModalKind::MsgStop, "no es v").press(1);
      press(e, "&Grabar");
      EXPECT_TRUE(e->isVisible()) << "the editor stays open to mend the formula";
      // Saying "Si" to the question on cancelling checks it the same way.
      modal.on(kit::ModalKind::Alert, "Desea guardarlas").press(1);
      modal.on(kit::ModalKind::MsgStop, "no es v").press(1);
      press(e, "&Cancelar");
      EXPECT_TRUE(e->isVisible());
      modal.on(kit::ModalKind::Alert, "Desea guardarlas").press(2);
      press(e, "&Cancelar");
    });
    QTest::keyClick(grid(w), Qt::Key_Return);
    press(w, "&Terminar");
  });
  openScreen();
  EXPECT_EQ(trimmed(stored(parmFile(), "30").formula), "");
  EXPECT_EQ(trimmed(stored(parmFile(), "30").codes[0]), "");
}

TEST_F(ParameterScreenTest, AfterChoosingAnotherCompanyThePreviewUsesItsChart) {
  withCompany();
  chooseForm(modal, 1);
  modal.on(kit::ModalKind::Dialog).withTitle("Formulario").drive([&](QWidget* w) {
    modal.on(kit::ModalKind::Dialog).withTitle("Seleccione empresa origen").drive([](QWidget* c) {
      QTableView* v = c->findChild<QTableView*>();
      v->setFocus();
      QTest::keyClick(v, Qt::Key_Down);
      QTest::keyClick(v, Qt::Key_Return);
    });
    press(w, "Seleccionar\r\n&empresa");
    QStringList texts;
    for (QLabel* l : w->findChildren<QLabel*>()) texts << l->text().trimmed();
    EXPECT_TRUE(texts.contains("INVERSIONES DEL VALLE LTDA"));
    EXPECT_TRUE(texts.contains("12"));
    modal.on(kit::ModalKind::Dialog).withTitle("digos del P.U.C.").drive([&](QWidget* e) {
      type(field(e, "C1"), "1105");
      // 1105 of the second company: 7,000,000 in its period 12.
      modal.on(kit::ModalKind::MsgInfo, "7,000,000.00").press(1);
      press(e, "&Grabar");
    });
    QTest::keyClick(grid(w), Qt::Key_Return);
    press(w, "&Terminar");
  });
  openScreen();
  // Stored in the new company's table, made and filled for the occasion.
  EXPECT_EQ(trimmed(stored(parmFile(1, "EMPRESA2"), "30").codes[0]), "1105");
  EXPECT_EQ(trimmed(stored(parmFile(1, "EMPRESA1"), "30").codes[0]), "");
  EXPECT_EQ(trimmed(declarantField("IMPORT2")), "EMPRESA2\\");
}

TEST_F(ParameterScreenTest, Form4sComputedRowsOpenNoEditor) {
  std::vector<Line> rows;
  for (int i = 1; i <= 21; ++i) rows.push_back({i == 3 ? "BT" : i == 18 ? "  " : "XX", "1", false});
  lineTable(4, rows);
  withCompany();
  chooseForm(modal, 4);
  modal.on(kit::ModalKind::Dialog).withTitle("Industria y Comercio").drive([&](QWidget* w) {
    QAbstractItemModel* m = grid(w)->model();
    EXPECT_EQ(m->data(m->index(2, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(225, 225, 225));
    for (int row : {3, 18, 21}) {
      goToRow(w, row);
      QTest::keyClick(grid(w), Qt::Key_Return);
    }
    // Only row 4 opens its editor.
    modal.on(kit::ModalKind::Dialog).withTitle("digos del P.U.C.").drive([&](QWidget* e) { press(e, "&Cancelar"); });
    goToRow(w, 4);
    QTest::keyClick(grid(w), Qt::Key_Return);
    if (const char* dir = std::getenv("DRN_SCREENSHOT_DIR")) {
      EXPECT_TRUE(kit::test::renderToPng(w, std::string(dir) + "/parametros.png"));
    }
    press(w, "&Terminar");
  });
  openScreen();
}

}  // namespace
}  // namespace imp::test
