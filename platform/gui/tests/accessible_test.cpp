/*
 * Checks how the kit's controls appear to assistive technology by querying Qt's accessibility
 * interfaces. It covers the name each control reports (its caption with the mnemonic ampersand
 * removed, otherwise its tooltip), the status message used as the description and echoed in the
 * message bar on hover, the push-button role and press action of drawn and bar buttons, and the
 * radio-button role inside each radio menu. The fixture builds an MDI frame with a message bar, a
 * button bar and one child window. Each test then creates its controls on the bar or on the
 * child's client area and calls show() before asking for any accessible text.
 */
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QEnterEvent>
#include <QRadioButton>
#include <QTest>

#include "gui/controls.h"
#include "gui/sbutton.h"
#include "gui/text.h"
#include "gui/window.h"
#include "gui_test.h"
#include "host/codepage.h"

namespace {

// Returns one text of the widget's accessible interface, or a marker string when Qt gives none. A
// missing interface then fails the comparison with a readable value instead of dereferencing null.
QString accessible(QWidget* w, QAccessible::Text which) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
  return iface ? iface->text(which) : QStringLiteral("<no interface>");
}

class AccessibleTest : public kit::test::GuiTest {
 protected:
  // Builds the same window tree for every test. The message bar's default text is what the hover
  // test expects back after the mouse leaves a control.
  void SetUp() override {
    GuiTest::SetUp();
    frame = std::make_unique<kit::TMdiFrame>(host::cp1252("Sistema Dornavelle Tributario 2011"));
    frame->SetMsgBar(host::cp1252("Seleccione su opción"));
    bar = frame->SetBar(58, 60);
    frame->resize(800, 600);
    // Held as a raw pointer. TearDown resets only the frame, so the child is not deleted
    // separately here.
    child = new kit::TMdiChild(frame.get(), "Fichas");
    child->resize(500, 300);
  }
  void TearDown() override {
    // The frame is destroyed before the base TearDown runs, so the base fixture's check for
    // windows left open does not find it.
    frame.reset();
    GuiTest::TearDown();
  }
  void show() {
    // Neither maximised nor centred, so the sizes set in SetUp stand. processEvents lets the show
    // and layout events run before any accessible text is read.
    frame->Activate({.maximized = false, .centered = false, .init = {}, .valid = {}, .paint = {}});
    child->Activate();
    QApplication::processEvents();
  }
  std::unique_ptr<kit::TMdiFrame> frame;
  kit::TBar* bar = nullptr;
  kit::TMdiChild* child = nullptr;
};

TEST_F(AccessibleTest, EveryControlIsNamedByItsCaptionElseItsTooltip) {
  QWidget* c = child->client();
  // Ten spaces give the entry field and the check box a string to bind to; its content is not
  // checked.
  std::string name = "          ";
  // Controls whose accessible name must come from the tooltip set on each of them just below.
  kit::Control* tooltipOnly[] = {
      new kit::TBtnBmp(bar, "NUEVO", "Nueva ficha", {}),
      new kit::TSButton(c, 10, 10, 40, 30, "", kit::TSButton::Look{"Ok1", "", ""}, {}),
      new kit::TGet(c, 50, 10, 100, 20, kit::Binding::of(name)),
  };
  for (kit::Control* ctl : tooltipOnly) ctl->SetToolTip("Nueva ficha");
  struct Case {
    QWidget* widget;
    const char* expected;
  };
  // A single '&' before a letter is dropped as a mnemonic, while '&&' reads as one literal '&':
  // "Contribuyente &&Cia" gives "Contribuyente &Cia". Text passed through host::cp1252 is expected
  // back as the same characters in UTF-8.
  const std::vector<Case> cases = {
      {tooltipOnly[0]->widget(), "Nueva ficha"},
      {tooltipOnly[1]->widget(), "Nueva ficha"},
      {tooltipOnly[2]->widget(), "Nueva ficha"},
      {new kit::TButton(c, 80, 10, 80, 24, "&Guardar", {}), "Guardar"},
      {new kit::TSButton(c, 80, 100, 80, 24, "&Salir", {}, {}), "Salir"},
      {new kit::TSay(c, 110, 10, 200, 20, [] { return kit::Value(host::cp1252("Ordenado por:")); }), "Ordenado por:"},
      {new kit::TGroup(c, 140, 10, 200, 300, host::cp1252("Dirección")), "Dirección"},
      {new kit::TCheckBox(c, 210, 10, 200, 20, kit::Binding::of(name), "Contribuyente &&Cia"), "Contribuyente &Cia"},
  };
  show();
  // The class name in the failure message tells which kind of control reported the wrong name.
  for (const Case& k : cases)
    EXPECT_EQ(accessible(k.widget, QAccessible::Name), QString::fromUtf8(k.expected))
        << k.widget->metaObject()->className();

  // A caption given later wins over the tooltip; a new tooltip follows.
  auto* sbutton = static_cast<kit::TSButton*>(tooltipOnly[1]);
  // A caption set after the tooltip becomes the name, with its mnemonic removed. A later tooltip
  // change on a control with no caption renames it.
  sbutton->SetText("&Imprimir");
  QApplication::processEvents();
  EXPECT_EQ(accessible(sbutton, QAccessible::Name), QStringLiteral("Imprimir"));
  tooltipOnly[0]->SetToolTip("Modificar ficha");
  EXPECT_EQ(accessible(tooltipOnly[0]->widget(), QAccessible::Name), QStringLiteral("Modificar ficha"));

  // A name the program sets itself is left alone.
  tooltipOnly[2]->widget()->setAccessibleName(QStringLiteral("Documento"));
  // A name set directly on the widget must survive a later tooltip change.
  tooltipOnly[2]->SetToolTip("Otro texto");
  EXPECT_EQ(accessible(tooltipOnly[2]->widget(), QAccessible::Name), QStringLiteral("Documento"));
}

TEST_F(AccessibleTest, TheMessageBarTextIsTheDescriptionAndShowsWhileTheMouseIsOver) {
  auto* nuevo = new kit::TBtnBmp(bar, "NUEVO", "Nueva ficha", {});
  nuevo->SetMsg("Crea Ficha de un nuevo Declarante");
  auto* plain = new kit::TBtnBmp(bar, "CERRAR", "Cerrar", {});
  show();
  EXPECT_EQ(accessible(nuevo, QAccessible::Description), QStringLiteral("Crea Ficha de un nuevo Declarante"));
  EXPECT_EQ(accessible(nuevo, QAccessible::Name), QStringLiteral("Nueva ficha"));

  kit::TMsgBar* msgBar = frame->oMsgBar();
  // The enter and leave events are delivered straight to the button with sendEvent rather than
  // through real pointer movement. The bar must show the control's message while the mouse is
  // inside and return to the frame's default text on leave.
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), nuevo->mapToGlobal(QPointF(2, 2)));
  QApplication::sendEvent(nuevo, &enter);
  EXPECT_EQ(msgBar->cMsg(), "Crea Ficha de un nuevo Declarante");
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(nuevo, &leave);
  EXPECT_EQ(msgBar->cMsg(), host::cp1252("Seleccione su opción"));
  // A control without a message leaves the bar as it is.
  QApplication::sendEvent(plain, &enter);
  EXPECT_EQ(msgBar->cMsg(), host::cp1252("Seleccione su opción"));
}

TEST_F(AccessibleTest, DrawnButtonsArePushButtonsThatCanBePressedLikeTheBarsButtons) {
  QWidget* c = child->client();
  int saved = 0, barPressed = 0;
  auto* grabar = new kit::TSButton(c, 10, 10, 80, 24, "&Grabar", {}, [&] { ++saved; });
  auto* bitmapOnly = new kit::TSButton(c, 40, 10, 40, 30, "", kit::TSButton::Look{"Ok1", "", ""}, [&] { ++saved; });
  bitmapOnly->SetToolTip("Ok");
  auto* nuevo = new kit::TBtnBmp(bar, "NUEVO", "Nueva ficha", [&] { ++barPressed; });
  show();
  // Each kind of drawn or bar button must report the push-button role, offer the standard press
  // action and be focusable.
  for (QWidget* w : {static_cast<QWidget*>(grabar), static_cast<QWidget*>(bitmapOnly), static_cast<QWidget*>(nuevo)}) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::PushButton) << iface->text(QAccessible::Name).toStdString();
    ASSERT_TRUE(iface->actionInterface());
    EXPECT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    EXPECT_TRUE(iface->state().focusable);
  }
  EXPECT_EQ(accessible(grabar, QAccessible::Name), QStringLiteral("Grabar"));
  EXPECT_EQ(accessible(bitmapOnly, QAccessible::Name), QStringLiteral("Ok"));

  // Pressing through the accessibility action must reach the same callbacks as a click.
  // processEvents lets any queued handling run before the counters are read.
  QAccessible::queryAccessibleInterface(grabar)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QAccessible::queryAccessibleInterface(nuevo)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QApplication::processEvents();
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(barPressed, 1);

  // A disabled button offers no press and does nothing when asked.
  grabar->setEnabled(false);
  QAccessibleInterface* off = QAccessible::queryAccessibleInterface(grabar);
  EXPECT_TRUE(off->state().disabled);
  EXPECT_TRUE(off->actionInterface()->actionNames().isEmpty());
  off->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(saved, 1);
}

}  // namespace

// Radio menus read as radio buttons to assistive technology, and two menus
// on one parent keep their options apart, by mouse, keys or program.
TEST_F(AccessibleTest, RadioMenusAreRadioButtonsEachMenuOnItsOwn) {
  QWidget* c = child->client();
  // Menu values hold the 1-based index of the chosen option, so first selects "Uno" and second
  // selects "Cuatro".
  double first = 1, second = 2;
  auto* a = new kit::TRadMenu(c, 10, 10, 120, 20, {"&Uno", "&Dos"}, kit::Binding::of(first));
  auto* b = new kit::TRadMenu(c, 60, 10, 120, 20, {"Tres", "Cuatro"}, kit::Binding::of(second));
  show();
  for (kit::TRadMenu* menu : {a, b})
    for (QRadioButton* rb : menu->aItems()) {
      QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(rb);
      ASSERT_TRUE(iface);
      EXPECT_EQ(iface->role(), QAccessible::RadioButton) << rb->text().toStdString();
    }
  EXPECT_EQ(accessible(a->aItems()[1], QAccessible::Name), QStringLiteral("Dos"));

  QRadioButton* dos = a->aItems()[1];
  // Clicks 6 pixels in from the left edge at mid-height, inside the second option of the first
  // menu.
  QTest::mouseClick(dos, Qt::LeftButton, {}, QPoint(6, dos->height() / 2));
  EXPECT_EQ(first, 2);
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(dos)->state().checked);
  EXPECT_FALSE(a->aItems()[0]->isChecked());
  EXPECT_TRUE(b->aItems()[1]->isChecked()) << "the other menu keeps its option";
  // Up from option 2 moves to option 1 of the same menu and leaves the second menu's value at 2,
  // which shows that the two menus are not one exclusive group.
  QTest::keyClick(dos, Qt::Key_Up);
  EXPECT_EQ(first, 1) << "the arrow keys move the option within the menu";
  EXPECT_EQ(second, 2);

  // A value outside the menu shows no option.
  second = 5;
  b->Refresh();
  EXPECT_FALSE(b->aItems()[0]->isChecked() || b->aItems()[1]->isChecked());
  second = 1;
  b->Refresh();
  EXPECT_TRUE(b->aItems()[0]->isChecked());
}
