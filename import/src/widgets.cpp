#include "widgets.h"

namespace imp::detail {

namespace {
void dress(kit::TSButton* b) {
  b->bClrText = [](const kit::TSButton& self) { return self.lMouseOver() ? kit::nRGB(255, 0, 0) : kit::nRGB(0, 0, 0); };
  b->bClrPane = [](const kit::TSButton&) { return kit::nRGB(192, 192, 192); };  // the middle of its grey-to-white face
}
}  // namespace

kit::TSButton* gridButton(kit::TDialog& dlg, int id, const std::string& caption, const std::string& bmpNormal,
                          const std::string& bmpOver, const std::string& tooltip, std::function<void()> action) {
  kit::TSButton::Look look;
  look.cBmpNormal = bmpNormal;
  look.cBmpOver = bmpOver;
  auto* b = new kit::TSButton(&dlg, id, caption, look, std::move(action));
  dress(b);
  if (!tooltip.empty()) b->SetToolTip(tooltip);
  return b;
}

kit::TSButton* gridButton(QWidget* parent, int top, int left, int width, int height, const std::string& caption,
                          const std::string& bmpNormal, const std::string& bmpOver, std::function<void()> action) {
  kit::TSButton::Look look;
  look.cBmpNormal = bmpNormal;
  look.cBmpOver = bmpOver;
  auto* b = new kit::TSButton(parent, top, left, width, height, caption, look, std::move(action));
  dress(b);
  return b;
}

}  // namespace imp::detail
