/*
 * Tests the resource-script layer end to end. It covers converting dialog units to pixels and
 * parsing .rc scripts into templates with items, styles and bitmap files. It also covers the error
 * messages for bad scripts, which carry file and line, and loading libraries by name in any case.
 * ResourceScope nests resource stores, giving each one its own library and restoring the outer
 * store when it ends. The last tests build real Qt widgets from a template through TDialog and
 * check how its valid block lets the dialog close. TemplateDialogTest loads KitTest.dll from the
 * test data folder before each of them.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "gui/dialog.h"
#include "gui/gdi.h"
#include "gui/resources.h"
#include "gui/text.h"
#include "gui_test.h"

namespace {

using kit::ItemKind;
using kit::ResourceError;
using kit::ResourceLibrary;

const std::string kData = std::string(DRN_SOURCE_DIR) + "/platform/gui/tests/data";

TEST(DialogUnits, BecomePixelsThroughFixedBaseUnits) {
  struct Case {
    int x, y, cx, cy, size;
    QRect px;
  };
  // At size 8, x and width scale by 1.5 and y and height by 1.625: 20 × 1.625 = 32.5 becomes 33,
  // and 150 × 1.625 = 243.75 becomes 244; at size 16 both factors double.
  const std::vector<Case> cases = {
      {4, 8, 40, 8, 8, QRect(6, 13, 60, 13)},
      {10, 20, 200, 150, 8, QRect(15, 33, 300, 244)},  // 32.5 and 243.75 round to nearest
      {1, 1, 1, 1, 8, QRect(2, 2, 2, 2)},              // 1.5 and 1.625 round up
      {4, 8, 40, 8, 16, QRect(12, 26, 120, 26)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kit::dialogUnitsToPixels(c.x, c.y, c.cx, c.cy, c.size), c.px) << c.x << "," << c.y;
}

TEST(ResourceScript, ReadsEveryStatementKind) {
  ResourceLibrary lib = ResourceLibrary::load(kData + "/KitTest.rc");
  // Template names are matched in any case.
  const kit::DialogTemplate* d = lib.dialog("dlg_allkinds");  // any case
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->extended);
  EXPECT_EQ(d->caption, "Todos los controles");
  EXPECT_EQ(d->fontSize, 8);
  EXPECT_EQ(d->fontName, "MS Sans Serif");
  EXPECT_EQ((std::tuple{d->x, d->y, d->cx, d->cy}), (std::tuple{10, 20, 200, 150}));

  struct Expect {
    int id;
    ItemKind kind;
    std::string text;
    int x, y, cx, cy;
  };
  const std::vector<Expect> items = {
      {-1, ItemKind::LText, "&Nombre:", 4, 8, 40, 8},
      {103, ItemKind::RText, "Valor", 4, 20, 40, 8},
      {104, ItemKind::CText, "Centro", 4, 32, 40, 8},
      {101, ItemKind::EditText, "", 50, 6, 100, 12},
      {102, ItemKind::EditText, "", 50, 18, 60, 12},
      {105, ItemKind::PushButton, "&Buscar", 150, 30, 40, 14},
      {1, ItemKind::DefPushButton, "&Aceptar", 100, 130, 45, 14},
      {2, ItemKind::PushButton, "&Cancelar", 150, 130, 45, 14},
      {106, ItemKind::GroupBox, "Opciones", 4, 44, 90, 60},
      {107, ItemKind::CheckBox, "Activo", 8, 54, 60, 10},
      {108, ItemKind::AutoCheckBox, "Exento", 8, 66, 60, 10},
      {109, ItemKind::RadioButton, "Uno", 8, 78, 40, 10},
      {110, ItemKind::AutoRadioButton, "Dos", 50, 78, 40, 10},
      {111, ItemKind::ComboBox, "", 100, 50, 80, 60},
      {112, ItemKind::ListBox, "", 100, 66, 80, 40},
      {113, ItemKind::Icon, "Dornavel", 170, 4, 0, 0},
      {114, ItemKind::Control, "", 4, 108, 90, 20},
      {115, ItemKind::Control, "Marcar", 100, 108, 60, 10},
  };
  ASSERT_EQ(d->items.size(), items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const kit::TemplateItem& it = d->items[i];
    const Expect& e = items[i];
    EXPECT_EQ(it.id, e.id) << i;
    EXPECT_EQ(it.kind, e.kind) << i;
    EXPECT_EQ(it.text, e.text) << i;
    EXPECT_EQ((std::tuple{it.x, it.y, it.cx, it.cy}), (std::tuple{e.x, e.y, e.cx, e.cy})) << i;
  }
  // Styles: the statement's defaults, what the script adds, NOT removing one.
  EXPECT_TRUE(d->item(101)->style & kit::ES_UPPERCASE);
  EXPECT_TRUE(d->item(101)->style & kit::WS_BORDER);
  EXPECT_FALSE(d->item(102)->style & kit::WS_BORDER);
  EXPECT_TRUE(d->item(102)->style & kit::ES_RIGHT);
  EXPECT_TRUE(d->item(2)->style & kit::WS_DISABLED);
  EXPECT_EQ(d->item(114)->className, "TSBrowse");
  EXPECT_EQ(d->item(115)->style & 0xF, 3u);

  const kit::DialogTemplate* s = lib.dialog("DLG_SIMPLE");
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->extended);
  EXPECT_EQ(s->items.size(), 4u);
  // Bitmap files resolve against the script's folder; an unknown name gives an empty string.
  EXPECT_EQ(lib.bitmapFile("LOGO"), kData + "/logo_test.png");
  EXPECT_EQ(lib.bitmapFile("nada"), "");
}

TEST(ResourceScript, FaultsNameTheFileAndLine) {
  struct Case {
    const char* script;
    const char* message;
  };
  // Messages start with the file name and line; a missing END is reported by dialog name, with no
  // line.
  const std::vector<Case> cases = {
      {"D DIALOG 0,0,10,10\nBEGIN\n  LTEXT \"a\" 1, 0,0,1,1\nEND\n", "t.rc:3: ',' expected"},
      {"D DIALOG 0,0,10,10\nBEGIN\n  EDITTEXT 1, 0,0,1,1, ES_BOGUS\nEND\n", "t.rc:3: unknown name ES_BOGUS"},
      {"D DIALOG 0,0,10,10\nBEGIN\n  SLIDER 1, 0,0,1,1\nEND\n", "t.rc:3: unknown control statement SLIDER"},
      {"D DIALOG 0,0,10,10\nBEGIN\n  LTEXT \"a\", 1, 0,0,1,1\n", "END missing in dialog D"},
      {"D DIALOG 0,0,10,10\nCAPTION \"abierto\nBEGIN\nEND\n", "t.rc:2: unterminated text"},
      {"D MENUITEM 0\n", "t.rc:1: unknown resource type MENUITEM"},
  };
  for (const Case& c : cases) {
    try {
      // Takes the script text, the file name used in messages, and the folder that paths resolve
      // against.
      ResourceLibrary::parse(c.script, "t.rc", ".");
      ADD_FAILURE() << "accepted: " << c.script;
    } catch (const ResourceError& e) {
      // Only a substring is required, so extra context in the message is allowed.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(ResourceScript, SetResourcesFindsTheScriptWithoutRegardToCase) {
  kit::test::ensureApplication();  // images need one
  // Makes a store on the test data folder and restores the previous store when it ends.
  kit::ResourceScope store(kData);
  // An upper-case name still finds KitTest.rc.
  EXPECT_NO_THROW(kit::SetResources("KITTEST.DLL"));
  EXPECT_NE(kit::resources().dialog("DLG_SIMPLE"), nullptr);
  EXPECT_EQ(kit::TBitmap::fromResource("logo").nWidth(), 7);
  // A failed load throws and leaves the current library in place.
  EXPECT_THROW(kit::SetResources("Missing.dll"), ResourceError);
  EXPECT_NE(kit::resources().dialog("DLG_SIMPLE"), nullptr);  // the library in use stays
}

TEST(ResourceScript, EachStoreKeepsItsOwnLibrariesAndTheOuterOneComesBack) {
  kit::test::ensureApplication();
  kit::ResourceScope outer(kData);
  kit::SetResources("KitTest.dll");
  {
    // The inner scope becomes the active store, while the outer store keeps its library untouched.
    kit::ResourceScope inner(kData + "/ninguna");  // a folder with no library
    EXPECT_EQ(&kit::resourceStore(), &inner.store());
    EXPECT_EQ(kit::resources().dialog("DLG_SIMPLE"), nullptr);
    EXPECT_THROW(kit::SetResources("KitTest.dll"), ResourceError);
    // use installs an already parsed library without any file lookup.
    inner.store().use(kit::ResourceLibrary::parse("SOLO DIALOG 0, 0, 10, 10\nBEGIN\nEND\n", "solo.rc", "."));
    EXPECT_NE(kit::resources().dialog("SOLO"), nullptr);
    EXPECT_NE(outer.store().current().dialog("DLG_SIMPLE"), nullptr);
  }
  EXPECT_NE(kit::resources().dialog("DLG_SIMPLE"), nullptr);
  EXPECT_EQ(kit::resources().dialog("SOLO"), nullptr);
  // SetResources returns the name of the library it replaces.
  EXPECT_EQ(kit::SetResources("KitTest.dll"), "KitTest.dll");  // the previous name is the outer store's
}

class TemplateDialogTest : public kit::test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    kit::setResourceFolder(kData);
    kit::SetResources("KitTest.dll");
  }
};

TEST_F(TemplateDialogTest, BuildsTheRightWidgetsAtTheRightPixels) {
  kit::TDialog dlg("DLG_ALLKINDS");
  // 200 × 150 dialog units at size 8 become 300 × 244 pixels.
  EXPECT_EQ(dlg.size(), QSize(300, 244));
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Todos los controles"));

  struct Expect {
    int id;
    const char* qtClass;
    QRect px;
  };
  // Each rectangle is the template's converted to pixels; item 101 at 50,6,100,12 becomes
  // 75,10,150,20. The icon, zero-sized in the script, comes out 32 by 32.
  const std::vector<Expect> cases = {
      {103, "QLabel", QRect(6, 33, 60, 13)},         {104, "QLabel", QRect(6, 52, 60, 13)},
      {101, "QLineEdit", QRect(75, 10, 150, 20)},    {102, "QLineEdit", QRect(75, 29, 90, 20)},
      {105, "QPushButton", QRect(225, 49, 60, 23)},  {1, "QPushButton", QRect(150, 211, 68, 23)},
      {106, "QGroupBox", QRect(6, 72, 135, 98)},     {107, "QCheckBox", QRect(12, 88, 90, 16)},
      {109, "QRadioButton", QRect(12, 127, 60, 16)}, {112, "QListWidget", QRect(150, 107, 120, 65)},
      {113, "QLabel", QRect(255, 7, 32, 32)},        {114, "QWidget", QRect(6, 176, 135, 33)},
      {115, "QCheckBox", QRect(150, 176, 90, 16)},
  };
  for (const Expect& e : cases) {
    QWidget* w = dlg.item(e.id);
    ASSERT_NE(w, nullptr) << e.id;
    EXPECT_STREQ(w->metaObject()->className(), e.qtClass) << e.id;
    EXPECT_EQ(w->geometry(), e.px) << e.id;
  }
  // A combo box is as high as one line, whatever height its list has.
  auto* combo = qobject_cast<QComboBox*>(dlg.item(111));
  ASSERT_NE(combo, nullptr);
  EXPECT_FALSE(combo->isEditable());
  EXPECT_EQ(combo->geometry().topLeft(), QPoint(150, 81));
  // The template's 60-unit height would be 98 pixels; the combo stays shorter.
  EXPECT_LT(combo->height(), 98);

  EXPECT_EQ(qobject_cast<QLabel*>(dlg.item(103))->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_EQ(qobject_cast<QLabel*>(dlg.item(104))->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.item(102))->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_FALSE(qobject_cast<QLineEdit*>(dlg.item(102))->hasFrame());
  EXPECT_TRUE(qobject_cast<QPushButton*>(dlg.item(1))->isDefault());
  EXPECT_FALSE(dlg.item(2)->isEnabled());
  EXPECT_THROW(dlg.templateItem(999), ResourceError);

  // The pane colour, then a brush, paint the background.
  dlg.SetColor(0, kit::nRGB(255, 247, 223));
  // The bottom-right pixel of the 300 × 244 dialog shows the pane colour; the brush set next
  // replaces it.
  EXPECT_EQ(dlg.grab().toImage().pixelColor(298, 242), QColor(255, 247, 223));
  dlg.SetBrush(kit::TBrush(kit::nRGB(224, 214, 143)));
  EXPECT_EQ(dlg.grab().toImage().pixelColor(298, 242), QColor(224, 214, 143));
  EXPECT_THROW(kit::TDialog("DLG_NONE"), ResourceError);
}

// For each way of closing, init runs once after the controls exist, valid is asked once, and
// Activate returns the closing id.
TEST_F(TemplateDialogTest, StockButtonsCloseWithTheirIdUnlessTheValidBlockRefuses) {
  struct Case {
    const char* name;
    std::function<void(QWidget*)> act;
    bool allow;
    int result;
  };
  const std::vector<Case> cases = {
      {"OK button", [](QWidget* w) { kit::test::pressButton(w, "OK"); }, true, kit::IDOK},
      {"Cancel button", [](QWidget* w) { kit::test::pressButton(w, "Cancelar"); }, true, kit::IDCANCEL},
      {"Esc", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, true, kit::IDCANCEL},
      {"End(7)", [](QWidget* w) { static_cast<kit::TDialog*>(w)->End(7); }, true, 7},
  };
  for (const Case& c : cases) {
    kit::TDialog dlg("DLG_SIMPLE");
    int inits = 0, asked = 0;
    bool controlsExisted = false;
    // Runs the case's action on the modal dialog titled "Simple".
    modal.on(kit::ModalKind::Dialog, "DLG_SIMPLE").withTitle("Simple").drive(c.act);
    int r = dlg.Activate({.centered = true,
                          .modal = true,
                          .init =
                              [&](kit::TDialog& d) {
                                ++inits;
                                controlsExisted = d.item(201) && d.item(202);
                              },
                          .valid =
                              [&](kit::TDialog&) {
                                ++asked;
                                return c.allow;
                              },
                          .paint = {}});
    EXPECT_EQ(r, c.result) << c.name;
    EXPECT_EQ(inits, 1) << c.name;
    EXPECT_TRUE(controlsExisted) << c.name;
    EXPECT_EQ(asked, 1) << c.name;
  }
}

// While valid returns false, OK, Escape, close and End each ask it and leave the dialog open. The
// final End asks a fifth time and closes with 5.
TEST_F(TemplateDialogTest, AFalseValidBlockKeepsTheDialogOpenOnEveryKindOfClose) {
  kit::TDialog dlg("DLG_SIMPLE");
  int asked = 0;
  bool allow = false;
  std::vector<bool> stillOpen;
  modal.on(kit::ModalKind::Dialog).drive([&](QWidget* w) {
    kit::test::pressButton(w, "OK");
    stillOpen.push_back(w->isVisible());
    QTest::keyClick(w, Qt::Key_Escape);
    stillOpen.push_back(w->isVisible());
    w->close();
    stillOpen.push_back(w->isVisible());
    // End returns false when valid refuses, so true here means it stayed open.
    stillOpen.push_back(!static_cast<kit::TDialog*>(w)->End(5));
    allow = true;
    static_cast<kit::TDialog*>(w)->End(5);
  });
  kit::TDialog::Activation how;
  how.valid = [&](kit::TDialog&) {
    ++asked;
    return allow;
  };
  int r = dlg.Activate(how);
  EXPECT_EQ(stillOpen, (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(asked, 5);
  EXPECT_EQ(r, 5);
}

}  // namespace
