// The forms' test folder with the industry-and-commerce return tables, a
// company declarant under the declarants window's cursor, and the pages and
// controls of the open form as the user reaches them.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include "base/catalog.h"
#include "base/create.h"
#include "base/opener.h"
#include "form_fixture.h"
#include "gui/controls.h"
#include "ica/ica.h"

namespace forms::test {

class IcaFormTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    for (const char* table : {"DATIMPIC", "DATRETIC"}) createTable(table);
    registerIcaForms(*rt);
    addDeclarant(Declarant{});
    openDeclarants(900123456);
  }

  // Opens the form active, as the user sees it, so that leaving a field
  // runs its check.
  void withActiveForm(int form, std::function<void(QWidget*)> drive) {
    FormTest::withForm(form, [drive = std::move(drive)](QWidget* dlg) {
      dlg->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
      drive(dlg);
    });
  }

  // Form 4's folder and its pages (form 5: its dialog).
  kit::TFolder* pages() { return qobject_cast<kit::TFolder*>(window(4)->dialog()->item(200)); }
  kit::TDialog* page(int form, int n) { return form == 4 ? pages()->aDialogs().at(n - 1) : window(5)->dialog(); }
  void turnTo(int n) {
    QTabBar* tabs = pages()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(n - 1).center());
    ASSERT_EQ(pages()->currentIndex(), n - 1);
  }
  QWidget* item(int form, int pageNo, int id) { return page(form, pageNo)->item(id); }
  // Clicks option n of a radio group whose first item is `first`.
  void clickRadio(int form, int pageNo, int first, int n) {
    auto* rb = qobject_cast<QRadioButton*>(item(form, pageNo, first + n - 1));
    ASSERT_NE(rb, nullptr);
    // On the button's circle: the rest of its width takes no clicks.
    QTest::mouseClick(rb, Qt::LeftButton, {}, QPoint(6, rb->height() / 2));
  }
  // Chooses period n (1 .. 6) with the keys.
  void choosePeriod(int form, int n) {
    auto* combo = qobject_cast<QComboBox*>(item(form, 1, 209));
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < n; ++i) QTest::keyClick(combo, Qt::Key_Down);
  }
  // Replaces a field's text as the user does and leaves it with Tab.
  void typeField(int form, int pageNo, int id, const char* text) {
    auto* get = qobject_cast<QLineEdit*>(item(form, pageNo, id));
    ASSERT_NE(get, nullptr) << id;
    get->setFocus();
    QTest::keyClicks(get, text);
    QTest::keyClick(get, Qt::Key_Tab);
  }
  QString shown(int form, int pageNo, int id) {
    QWidget* w = item(form, pageNo, id);
    return w ? w->property("text").toString().trimmed() : QString();
  }
  // The stored return of a period, or null.
  std::unique_ptr<dbf::Table> storedPeriod(const std::string& table, const std::string& period) {
    std::unique_ptr<dbf::Table> t;
    dbf::OpenOptions o;
    if (!dbf::Table::open((FormTest::folder / table).string(), o, &t).ok()) return nullptr;
    for (uint32_t r = 1; r <= t->recCount(); ++r)
      if (t->go(r).ok() && !t->deleted() && t->getString(t->fieldIndex("PER")) == period) return t;
    return nullptr;
  }
};

}  // namespace forms::test
