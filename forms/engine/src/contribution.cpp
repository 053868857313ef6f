/*
 * Shows a modal Sí/No dialog over the form, on the form's background, and returns the answer: true
 * for Sí, false for No, nothing when the dialog closed by other means.
 */
#include "engine/contribution.h"

#include "engine/engine.h"
#include "gui/dialog.h"
#include "gui/sbutton.h"
#include "host/codepage.h"

namespace forms {

std::optional<bool> askContribution(FormWindow& w) {
  kit::TDialog dlg("DLG_APORTEVOL", w.dialog());
  dlg.SetColor(kit::nRGB(0, 0, 0), w.constants().background);
  std::optional<bool> chosen;
  auto* no = new kit::TSButton(&dlg, 200, "  &No", kit::TSButton::Look{"NO1", {}, {}}, [&] {
    chosen = false;
    dlg.End(kit::IDOK);
  });
  new kit::TSButton(&dlg, 201, host::cp1252("  &Sí"), kit::TSButton::Look{"SI1", {}, {}}, [&] {
    chosen = true;
    dlg.End(kit::IDOK);
  });
  kit::TDialog::Activation how;
  // Focus starts on No, so a bare Enter answers no.
  how.init = [no](kit::TDialog&) { no->setFocus(); };
  dlg.Activate(std::move(how));
  return chosen;
}

}  // namespace forms
