/*
 * Makes a TSButton whose pane is a vertical colour grade from nTop down to nBottom, filled first
 * so the base button draws its caption and images over it.
 */
#include "ui/buttons.h"

#include <QLinearGradient>
#include <QPainter>

namespace ui {

TGradeButton::TGradeButton(kit::TDialog* dialog, int nId, const std::string& cCaption, Look look, kit::Color nTop,
                           kit::Color nBottom, std::function<void()> bAction)
    : kit::TSButton(
          dialog, nId, cCaption,
          [&look] {
            // The base button must not paint its own pane, or it would cover the grade.
            look.lTransparent = true;  // the grade is the pane
            return look;
          }(),
          std::move(bAction)),
      nClrTop(nTop),
      nClrBottom(nBottom) {}

void TGradeButton::Paint(QPainter& p) {
  // The grade runs from the top edge to the bottom edge of the button.
  QLinearGradient g(0, 0, 0, height());
  g.setColorAt(0, kit::toQColor(nClrTop));
  g.setColorAt(1, kit::toQColor(nClrBottom));
  p.fillRect(rect(), g);
  kit::TSButton::Paint(p);
}

}  // namespace ui
