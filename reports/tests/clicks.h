// A user's clicks on the report tools' dialogs.
#pragma once

#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "gui/sbutton.h"

namespace reports::test {

// The drawn button whose caption is caption, clicked with the mouse.
inline void clickDrawn(QWidget* w, const char* caption) {
  for (auto* b : w->findChildren<kit::TSButton*>())
    if (b->GetText() == caption) return QTest::mouseClick(b, Qt::LeftButton);
  ADD_FAILURE() << "no button " << caption;
}

// The option whose caption (without "&") is utf8Caption, clicked on its circle.
inline void chooseOption(QWidget* w, const char* utf8Caption) {
  for (auto* r : w->findChildren<QRadioButton*>())
    if (r->text().remove('&') == QString::fromUtf8(utf8Caption)) {
      QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(6, r->height() / 2));
      EXPECT_TRUE(r->isChecked()) << utf8Caption;
      return;
    }
  ADD_FAILURE() << "no option " << utf8Caption;
}

}  // namespace reports::test
