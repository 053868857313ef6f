// The README's way to try the import, followed step by step in the program as
// it starts: the sample accounting edition copied as shipped beside the
// program folder, the declarants window from the main window's bar, a new
// declarant typed in, its import parameters, and form 1's import button.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <optional>

#include "decl_fixture.h"
#include "declarants/window.h"
#include "dbf/table.h"
#include "engine/engine.h"
#include "gui/controls.h"
#include "gui/sbutton.h"
#include "gui/text.h"
#include "gui/window.h"
#include "gui/xbase_bridge.h"
#include "gui_test.h"
#include "host/codepage.h"
#include "host/paths.h"
#include "install.h"
#include "modules.h"
#include "program_test.h"
#include "shell/mainwin.h"
#include "shell/startup.h"
#include "ui/errors.h"
#include "xb/lib.h"
#include "xb/lib_areas.h"
#include "xb/runtime.h"

namespace {

namespace fs = std::filesystem;
using declarants::test::activate;
using declarants::test::clickItem;
using declarants::test::typeInto;
using kit::ModalKind;

void pressCaption(QWidget* w, const char* caption) {
  for (kit::TSButton* b : w->findChildren<kit::TSButton*>())
    if (b->GetText() == caption) return QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
  ADD_FAILURE() << "no button " << caption;
}

void pressTooltip(QWidget* w, const char* tooltipUtf8) {
  for (kit::TBtnBmp* b : w->findChildren<kit::TBtnBmp*>())
    if (b->toolTip() == QString::fromUtf8(tooltipUtf8)) return QTest::mouseClick(b, Qt::LeftButton);
  ADD_FAILURE() << "no button " << tooltipUtf8;
}

class ImportWalkthrough : public ProgramTest {
 protected:
  ImportWalkthrough() : ProgramTest("import_walkthrough") {}
  void SetUp() override {
    ProgramTest::SetUp();
    // "copy tests/fixtures/import/drive/DRNVS beside the program folder"
    fs::copy(fs::path(DRN_SOURCE_DIR) / "tests/fixtures/import/drive/DRNVS", folder / "DRNVS",
             fs::copy_options::recursive);
    ui::installErrorHandler(rt);
  }

  // Runs the program; the steps run once its main window is up, inside the
  // window's event loop, which ends with the main window whatever they did.
  int runWithSteps(std::function<void()> steps) {
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [this, &poll, steps] {
      kit::TMdiFrame* f = shell::mainWindow();
      if (!f || !f->isVisible() || QApplication::activeModalWidget()) return;
      poll.stop();
      steps();
      f->CloseAll();
      modal.on(ModalKind::Alert, "Desea terminar su sesión ?").press(1);
      f->End();
    });
    poll.start();
    return shell::runProgram(rt, "");
  }
  // What a first start in a new folder shows: the tables being created and
  // the printing notice, on a workstation without a printer.
  void expectFirstStart() {
    modal.on(ModalKind::MsgStop, "No hay una impresora instalada").press(1);
    for (int i = 0; i < kWaits; ++i) modal.on(ModalKind::Dialog).withTitle("Por favor espere").drive(waitUntilClosed);
    modal.on(ModalKind::Dialog).withTitle("Muy Importante").drive([](QWidget* w) {
      kit::test::pressButton(w, "Salir");
    });
  }
  static void waitUntilClosed(QWidget* w) {
    QPointer<QWidget> guard(w);
    QElapsedTimer clock;
    clock.start();
    while (guard && guard->isVisible() && clock.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  static constexpr int kWaits = 2;

  double storedLine(int field) {
    std::unique_ptr<dbf::Table> t;
    dbf::OpenOptions o;
    if (!dbf::Table::open((folder / "DRNIMP11" / "DATA" / "DatRtaJr.dbf").string(), o, &t).ok() || !t->go(1).ok())
      return -1;
    return t->getNumber(field);
  }
};

TEST_F(ImportWalkthrough, TheShippedSampleImportsIntoFormOneAsTheReadmeSays) {
  bool reachedForm = false;
  double imported = -1;
  expectFirstStart();
  const int code = runWithSteps([&] {
    kit::TMdiFrame* frame = shell::mainWindow();
    ASSERT_TRUE(frame);
    // The declarants window, from the main window's bar.
    pressTooltip(frame, "Datos Básicos Declarantes Impuestos Generales");
    QApplication::processEvents();
    ASSERT_TRUE(declarants::declarantsWindow());
    kit::TSButton* parameters = nullptr;
    for (kit::TSButton* b : declarants::declarantsWindow()->findChildren<kit::TSButton*>())
      if (b->objectName() == QLatin1String("PARAMFORMU1")) parameters = b;
    ASSERT_TRUE(parameters) << "the sample edition beside the program folder is found";

    // A new declarant, a company, typed in.
    modal.on(ModalKind::Dialog).withTitle("Datos Generales Declarante y Signatarios").drive([](QWidget* w) {
      activate(w);
      typeInto(w, 202, "900123456");
      typeInto(w, 204, "comercializadora andina s.a.");
      clickItem(w, 400);
    });
    pressTooltip(declarants::declarantsWindow(), "Nueva ficha");
    modal.verify();

    // Its source company and form 1's line 30 from account 1105.
    modal.on(ModalKind::Dialog).withTitle("Seleccione empresa origen").drive([](QWidget* w) {
      pressCaption(w, "&Seleccionar");  // the first company: COMERCIAL ANDINA S.A.
    });
    modal.on(ModalKind::Dialog).withTitle("Seleccione formulario a parametrizar").drive([](QWidget* w) {
      auto radios = w->findChildren<QRadioButton*>();
      ASSERT_FALSE(radios.isEmpty());
      QTest::mouseClick(radios[0], Qt::LeftButton, {}, QPoint(4, radios[0]->height() / 2));
      pressCaption(w, "&Seleccionar");
    });
    modal.on(ModalKind::Dialog).withTitle("Parametrización").drive([this](QWidget* w) {
      modal.on(ModalKind::Dialog).withTitle("Códigos del P.U.C.").drive([this](QWidget* e) {
        activate(e);
        kit::TGet* c1 = nullptr;
        for (kit::TGet* g : e->findChildren<kit::TGet*>())
          if (g->accessibleName() == QLatin1String("C1")) c1 = g;
        ASSERT_TRUE(c1);
        c1->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(c1, QStringLiteral("1105"));
        QTest::keyClick(c1, Qt::Key_Tab);
        modal.on(ModalKind::MsgInfo, "Valor").press(1);
        pressCaption(e, "&Grabar");
      });
      auto* lines = w->findChild<QTableView*>();
      ASSERT_TRUE(lines);
      lines->setFocus();
      QTest::keyClick(lines, Qt::Key_Home, Qt::ControlModifier);
      QTest::keyClick(lines, Qt::Key_Return);
      pressCaption(w, "&Terminar");
    });
    QTest::mouseClick(parameters, Qt::LeftButton, {}, parameters->rect().center());
    modal.verify();

    // Form 1, its import button and the period offered.
    modal.on(ModalKind::Dialog, "DLG_FORMUL1").drive([&](QWidget* dlg) {
      reachedForm = true;
      modal.on(ModalKind::Dialog).withTitle("Seleccione per").drive([](QWidget* w) {
        auto* period = w->findChild<QLineEdit*>();
        ASSERT_TRUE(period);
        EXPECT_EQ(period->text().trimmed(), QStringLiteral("03"));
        pressCaption(w, " &Ok ");
      });
      pressTooltip(dlg, "Importar datos desde Dornavelle");
      if (forms::FormWindow* w = forms::openFormWindow(rt, 1)) imported = w->values()[1];
      modal.on(ModalKind::Alert, "Ha efectuado modificaciones al formulario").press(1);
      pressTooltip(dlg, "Cerrar Formulario");
    });
    kit::TSButton* form1 = nullptr;
    for (kit::TSButton* b : declarants::declarantsWindow()->findChildren<kit::TSButton*>())
      if (b->objectName() == QLatin1String("FORMULAR1")) form1 = b;
    ASSERT_TRUE(form1);
    QTest::mouseClick(form1, Qt::LeftButton, {}, form1->rect().center());
    modal.verify();
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(reachedForm);
  // Account 1105 of period 03 holds 2,350,400.00: line 30 takes it in thousands.
  EXPECT_EQ(imported, 2350000);
  EXPECT_EQ(storedLine(forms::formConstants(1).header), 2350000) << "saved on closing";
}

}  // namespace
