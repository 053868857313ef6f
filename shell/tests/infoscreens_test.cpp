// The information screens driven as a user would: the tax calendar's tree and
// page viewer, the about box and its link, the other-products list, the
// showcase's buttons and scrolled picture, and the support links.
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <optional>

#include "gui/controls.h"
#include "gui/resources.h"
#include "gui/sbutton.h"
#include "gui_test.h"
#include "host/codepage.h"
#include "host/paths.h"
#include "shell/infoscreens.h"
#include "shell/mainwin.h"
#include "ui/labels.h"
#include "ui/scrwnd.h"
#include "ui/treeview.h"
#include "xb/lib.h"
#include "xb/runtime.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

// Writes the text in binary mode, creating any missing parent folders first; an existing file is
// replaced.
void writeFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Wraps the text in a minimal RTF document so the calendar viewer has a page to load.
std::string rtf(const char* text) { return std::string("{\\rtf1\\ansi ") + text + "\\par}"; }

class InfoScreensTest : public kit::test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // A folder named per process keeps concurrent test processes apart; it is cleared first in
    // case an earlier run left it behind.
    folder = fs::temp_directory_path() / ("shell_info_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    // Only calendar pages 1 and 4 are installed, so every other node finds no file.
    writeFile(folder / "JPG/CalDian1.rtf", rtf("Fechas de grandes contribuyentes"));
    writeFile(folder / "JPG/CalDian4.rtf", rtf("Fechas del impuesto sobre las ventas"));
    // Pictures 1 (blue) and 3 (green), both 589 by 1160, are written as PNG data under .JPG names.
    // The showcase test expects green from button 3 and nothing from button 5.
    for (int n : {1, 3}) {
      QImage img(589, 1160, QImage::Format_RGB32);
      img.fill(n == 1 ? Qt::blue : Qt::green);
      ASSERT_TRUE(
          img.save(QString::fromStdString((folder / ("JPG/IMAGE" + std::to_string(n) + ".JPG")).string()), "PNG"));
    }
    // Points the program's paths at the temporary folder; TearDown ends this scope before it
    // removes the folder.
    paths.emplace(host::PathConfig{folder, {}, {}});
    kit::setResourceFolder(DRN_SOURCE_DIR "/data/resources");
    kit::SetResources("DRNIMR32.DLL");
    // Registers the base library and then the screens' functions on the same runtime that call()
    // uses.
    xb::registerLibrary(rt);
    registerInfoScreens(rt);
  }
  void TearDown() override {
    paths.reset();
    // The error-code overload keeps a failed removal from throwing during teardown.
    std::error_code ec;
    fs::remove_all(folder, ec);
    GuiTest::TearDown();
  }
  // Calls a registered function by name; arguments default to none.
  xb::Value call(const char* name, std::vector<xb::Value> args = {}) { return rt.callFunction(name, args); }

  fs::path folder;
  // Optional, so the path scope can be ended in TearDown before the folder is deleted.
  std::optional<host::PathScope> paths;
  xb::Runtime rt;
};

// Joins the text of each row the tree counts, converted to UTF-8, with a '|' between rows, so the
// whole tree compares as one string.
std::string rows(const ui::TTreeView& t) {
  std::string out;
  for (int r = 0; r < t.nCount(); ++r) out += (r ? "|" : "") + host::toUtf8(t.GetLinkAt(r)->text());
  return out;
}

// The pages the installation ships: every node with a page finds it and
// shows the year's deadlines.
TEST_F(InfoScreensTest, EveryCalendarPageIsShippedAndShowsItsDeadlines) {
  // Replaces the two fixture pages with the calendar pages shipped under data/calendar in the
  // source tree.
  fs::remove_all(folder / "JPG");
  fs::create_directories(folder / "JPG");
  for (const auto& entry : fs::directory_iterator(fs::path(DRN_SOURCE_DIR) / "data" / "calendar"))
    fs::copy_file(entry.path(), folder / "JPG" / entry.path().filename());
  // drive receives the dialog once it opens modally and must close it through its button, so that
  // call returns.
  modal.on(kit::ModalKind::Dialog).withTitle("Calendario Tributario 2011").drive([](QWidget* w) {
    auto* tree = w->findChild<ui::TTreeView*>("calendarTree");
    auto* page = w->findChild<kit::TRichEdit*>("calendarPage");
    ASSERT_TRUE(tree && page);
    tree->setFocus();
    // Home selects row 0, and each pass then moves down one row; the selection must follow the row
    // index.
    QTest::keyClick(tree, Qt::Key_Home);
    int pages = 0;
    for (int row = 0; row < tree->nCount(); ++row, QTest::keyClick(tree, Qt::Key_Down)) {
      ASSERT_EQ(tree->GetCurSel(), row);
      const std::string node = host::toUtf8(tree->GetLinkAt(row)->text());
      // Rows for which calendarPage names no page are skipped and not counted.
      if (calendarPage(*tree, row).empty()) continue;
      ++pages;
      const QString text = page->toPlainText();
      EXPECT_TRUE(page->isVisible()) << node;
      EXPECT_TRUE(text.contains(QStringLiteral("2011"))) << node;
      if (row <= 6) {  // the national taxes: dates by the number's last digits
        EXPECT_TRUE(text.contains(QString::fromUtf8("dígito"))) << node << ": " << text.left(200).toStdString();
      }
    }
    // Nine rows have pages among the shipped files.
    EXPECT_EQ(pages, 9);
    // The selection now rests on the last row, whose page must carry the local-tax wording.
    EXPECT_NE(page->toPlainText().indexOf(QStringLiteral("Consulte")), -1) << "the local taxes point to their office";
    // Home and two Downs select row 2, whose page holds the first instalment and its April date.
    QTest::keyClick(tree, Qt::Key_Home);
    QTest::keyClick(tree, Qt::Key_Down);
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_NE(page->toPlainText().indexOf(QString::fromUtf8("Declaración y pago primera cuota")), -1);
    EXPECT_NE(page->toPlainText().indexOf(QStringLiteral("11 de abril")), -1);
    // The first button closes the dialog and ends the modal run.
    w->findChildren<kit::TSButton*>().front()->Click();
  });
  call("CALENDDIAN");
}

TEST_F(InfoScreensTest, SupportOpensItsAddressOrSaysHowToReachIt) {
  std::vector<xb::Value> chat{xb::Value::integer(1)};
  rt.callFunction("SOPORTE", chat);
  ASSERT_FALSE(services.calls().empty());
  // Option 1 opens the contact page under kWebAddress.
  EXPECT_EQ(services.calls().back(), std::string("open ") + kWebAddress + "/contacto01.html");
  // Once opening fails, option 2 shows a stop message that names the forum path, and its text
  // mentions xdg-open.
  services.openResult = false;
  modal.on(kit::ModalKind::MsgStop, "No se pudo abrir la dirección de soporte").withText("/phpbb3/index.php").press(1);
  std::vector<xb::Value> forum{xb::Value::integer(2)};
  rt.callFunction("SOPORTE", forum);
  EXPECT_TRUE(modal.seen().back().text.contains(QStringLiteral("xdg-open")));
}

TEST_F(InfoScreensTest, TheTaxCalendarShowsThePageOfTheSelectedTax) {
  modal.on(kit::ModalKind::Dialog).withTitle("Calendario Tributario 2011").drive([](QWidget* w) {
    auto* tree = w->findChild<ui::TTreeView*>("calendarTree");
    auto* page = w->findChild<kit::TRichEdit*>("calendarPage");
    ASSERT_TRUE(tree && page);
    // Everything open, "Grandes Contribuyentes" selected, its page shown.
    EXPECT_EQ(rows(*tree),
              "RENTA Y COMPLEMENTARIOS|Grandes Contribuyentes|Personas Jurídicas|Personas Naturales|"
              "IMPUESTO SOBRE LAS VENTAS|IMPUESTO AL PATRIMONIO|RETENCION EN LA FUENTE|INDUSTRIA Y COMERCIO|"
              "PREDIAL UNIFICADO|VEHICULOS AUTOMOTORES");
    // The dialog opens on row 1, so that row's fixture page shows.
    EXPECT_EQ(tree->GetCurSel(), 1);
    EXPECT_NE(page->toPlainText().indexOf("grandes contribuyentes"), -1);
    EXPECT_TRUE(kit::test::renderToPng(w, "calendar_tree.png"));

    tree->setFocus();
    // Three Downs from row 1 reach row 4, whose page was installed as CalDian4.
    for (int i = 0; i < 3; ++i) QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_EQ(tree->GetCurSel(), 4);
    EXPECT_TRUE(page->isVisible());
    EXPECT_NE(page->toPlainText().indexOf("impuesto sobre las ventas"), -1);
    // The heading without a page hides the viewer; collapsed, the ventas page is the same.
    QTest::keyClick(tree, Qt::Key_Home);
    EXPECT_FALSE(page->isVisible());
    // Left collapses the first heading, so a single Down now lands on the sales-tax row instead of
    // a child row.
    QTest::keyClick(tree, Qt::Key_Left);
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_EQ(host::toUtf8(tree->GetLinkAt(tree->GetCurSel())->text()), "IMPUESTO SOBRE LAS VENTAS");
    EXPECT_TRUE(page->isVisible());
    EXPECT_NE(page->toPlainText().indexOf("impuesto sobre las ventas"), -1);
    // A page that is not installed: an empty viewer.
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_TRUE(page->toPlainText().isEmpty());
    auto buttons = w->findChildren<kit::TSButton*>();
    // The calendar has a single button, and it closes the dialog.
    ASSERT_EQ(buttons.size(), 1);
    buttons.front()->Click();
  });
  call("CALENDDIAN");
  modal.verify();
}

TEST_F(InfoScreensTest, TheAboutBoxShowsTitleVersionAndOpensTheSite) {
  modal.on(kit::ModalKind::Dialog).withTitle("Dornavelle Tributario 2011").drive([this](QWidget* w) {
    EXPECT_EQ(host::toUtf8(w->findChild<ui::TRSay*>("aboutTitle")->GetText()), "Dornavelle Tributario 2011");
    EXPECT_EQ(host::toUtf8(w->findChild<ui::TRSay*>("aboutVersion")->GetText()), "Versión v.11.01");
    EXPECT_TRUE(kit::test::renderToPng(w, "about_box.png"));
    auto* web = w->findChild<ui::TSSay*>("aboutWeb");
    ASSERT_NE(web, nullptr);
    // Clicking the web label asks the services to open the site.
    QTest::mouseClick(web, Qt::LeftButton);
    EXPECT_EQ(services.calls().back(), "open https://www.dornavelle.com.co");
    kit::test::pressButton(w, "OK");
  });
  call("DERECHOSAUT");
  modal.verify();
}

TEST_F(InfoScreensTest, TheOtherProductsListNamesEachProduct) {
  modal.on(kit::ModalKind::Dialog).withTitle("Otros Productos Dornavelle").drive([](QWidget* w) {
    auto labels = w->findChildren<ui::TRSay*>();
    // Eleven labels; each name from otherProducts must match one label's text exactly.
    ASSERT_EQ(labels.size(), 11);
    std::vector<std::string> texts;
    for (auto* l : labels) texts.push_back(l->GetText());
    for (const std::string& p : otherProducts()) EXPECT_NE(std::find(texts.begin(), texts.end(), p), texts.end()) << p;
    // Closes through the button captioned &Ok.
    for (auto* b : w->findChildren<kit::TSButton*>())
      if (b->GetText() == "&Ok") b->Click();
  });
  call("OTROSPRODU");
  modal.verify();
}

TEST_F(InfoScreensTest, TheShowcaseSwitchesPicturesAndKeepsTheSelectedLook) {
  modal.on(kit::ModalKind::Dialog).withTitle("Otros Productos Dornavelle").drive([](QWidget* w) {
    auto* picture = w->findChild<kit::TImage*>("picture");
    auto* page = w->findChild<ui::ScrollWindow*>("picturePage");
    ASSERT_TRUE(picture && page);
    EXPECT_FALSE(picture->empty());
    // The first picture shown is the 589 by 1160 fixture image.
    EXPECT_EQ(picture->size(), QSize(589, 1160));
    // One page step moves the picture up by 130 pixels.
    page->oVScroll()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(picture->pos().y(), -130);
    auto* third = w->findChild<kit::TSButton*>("boton3");
    // Pressing button 3 twice still shows picture 3 and puts the scroll back at the top.
    third->Click();
    third->Click();
    EXPECT_FALSE(picture->empty());
    EXPECT_EQ(picture->pos().y(), 0);  // back at the top
    // Green confirms that IMAGE3 is the one on screen.
    EXPECT_EQ(picture->grab().toImage().pixelColor(5, 5), QColor(Qt::green));
    // A picture that is not installed leaves the area empty.
    w->findChild<kit::TSButton*>("boton5")->Click();
    EXPECT_TRUE(picture->empty());
    kit::test::pressButton(w, "&Salir");
  });
  call("PRODDORNAVEL");
  modal.verify();
}

TEST_F(InfoScreensTest, SupportLinksAndTheConnectionTest) {
  call("SOPORTE", {xb::Value::integer(1)});
  call("SOPORTE", {xb::Value::integer(2)});
  call("SOPORTE", {xb::Value::integer(3)});
  // Option 3 records no open call; only options 1 and 2 record one.
  EXPECT_EQ(services.calls(), (std::vector<std::string>{"open https://www.dornavelle.com.co/contacto01.html",
                                                        "open https://www.dornavelle.com.co/phpbb3/index.php"}));
  // The connection check returns whatever the services' internet flag says.
  services.internet = false;
  EXPECT_FALSE(call("ESTAMOSCONECTADOSAINTERNET").asLogical());
  services.internet = true;
  EXPECT_TRUE(call("ESTAMOSCONECTADOSAINTERNET").asLogical());
}

}  // namespace
}  // namespace shell
