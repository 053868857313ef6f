// The printer settings screen.
#include <QDialog>
#include <QToolButton>
#include <algorithm>
#include <QVBoxLayout>

#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/resources.h"
#include "gui/printers.h"
#include "gui/responder.h"
#include "gui/sbutton.h"
#include "gui/services.h"
#include "gui/text.h"
#include "host/blanks.h"
#include "host/codepage.h"
#include "host/dir.h"
#include "shell/globals.h"
#include "shell/printer_settings.h"
#include "xb/registry.h"
#include "xb/runtime.h"

namespace shell {
namespace {

using kit::nRGB;

// The printer-adjustment guide, at its size of 550 x 475 dialog units: its
// lines wrap within it.
void showGuide() {
  QDialog dlg;
  dlg.setWindowTitle("Importante");
  auto* layout = new QVBoxLayout(&dlg);
  layout->setContentsMargins(0, 0, 0, 0);
  const QRect area = kit::dialogUnitsToPixels(0, 0, 550, 475);
  kit::TRichEdit* viewer = guideViewer(&dlg, area);
  viewer->setAccessibleName(QString::fromUtf8("Guía ajuste impresora"));
  layout->addWidget(viewer);
  dlg.resize(area.size());
  kit::ModalRequest req;
  req.kind = kit::ModalKind::Dialog;
  req.title = dlg.windowTitle();
  kit::execModal(req, dlg);
}

kit::TSButton* textButton(kit::TDialog* dlg, int top, int left, const char* caption, const char* normal,
                          const char* over, const std::string& tooltip, std::function<void()> action) {
  kit::TSButton::Look look;
  look.cBmpNormal = normal;
  look.cBmpOver = over;
  look.lBorder = false;
  auto* b = new kit::TSButton(dlg, top, left, 100, 30, caption, look, std::move(action));
  b->SetToolTip(tooltip);
  b->bClrText = [](const kit::TSButton& self) { return self.lMouseOver() ? nRGB(255, 0, 0) : nRGB(0, 0, 128); };
  return b;
}

// Up and down arrows beside a margin field: a millimetre more or less.
void addArrows(QWidget* parent, kit::TGet* field, double& value) {
  const QRect r = field->geometry();
  for (int step : {1, -1}) {
    auto* b = new QToolButton(parent);
    b->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
    b->setGeometry(r.right() + 2, step > 0 ? r.top() : r.top() + r.height() / 2, 16, r.height() / 2);
    b->setToolTip(QString::fromUtf8(step > 0 ? "Aumenta un milímetro" : "Disminuye un milímetro"));
    b->setAccessibleName(field->accessibleName() + (step > 0 ? " aumentar" : " disminuir"));
    QObject::connect(b, &QToolButton::clicked, field, [field, &value, step] {
      value = std::clamp(value + step, -99.99, 999.99);
      field->Refresh();
    });
  }
}

xb::Value fnParametriza(xb::Runtime& rt, xb::Args&) {
  printerSettings(rt);
  return {};
}

}  // namespace

kit::TRichEdit* guideViewer(QWidget* parent, const QRect& area) {
  auto* viewer = new kit::TRichEdit(parent, area.top(), area.left(), area.width(), area.height(), true);
  viewer->setLineWrapMode(QTextEdit::WidgetWidth);
  viewer->LoadFile("JPG\\impresora01.rtf");  // a missing guide leaves the viewer empty
  viewer->moveCursor(QTextCursor::Start);
  return viewer;
}

void printerSettings(xb::Runtime& rt) {
  if (!host::fileExists(kParamFile)) {
    // Without the file the settings start again from their defaults; the
    // printer in use stays, or leaving with "&Salir" would store none.
    const std::string inUse = currentChoice(rt).printer;
    resetPrinterParameters(rt);
    rt.declarePublic("lParmImpNr", xb::Value::text(inUse));
  }
  // No printer stored: the default printer becomes it, as at start-up.
  if (host::trimmed(currentChoice(rt).printer).empty())
    rt.declarePublic("lParmImpNr", xb::Value::text(kit::defaultPrinterName()));
  PrinterChoice choice = currentChoice(rt);
  const std::vector<std::string> installed = kit::installedPrinters();
  std::vector<std::string> list = printerList(installed);
  // The stored name may be cut short or belong to another workstation: it
  // shows as the printer it stands for here, else as it is stored.
  if (auto match = kit::matchPrinter(choice.printer, installed))
    choice.printer = *match;
  else if (!host::trimmed(choice.printer).empty())
    list.insert(list.begin(), choice.printer);
  double weight = choice.bold ? 2 : 1;

  kit::TDialog dlg(0, 0, 470, 560, host::cp1252("Configuración Impresora"), nullptr, true);
  dlg.SetColor(nRGB(0, 0, 0), nRGB(230, 236, 245));
  auto label = [&](int top, int left, int width, const std::string& text, QWidget* buddy) {
    auto* s = new kit::TSay(&dlg, top, left, width, 20, {});
    s->SetText(text);
    if (buddy) s->setBuddy(buddy);
  };
  auto* printer = new kit::TComboBox(&dlg, 14, 120, 420, 24, kit::Binding::of(choice.printer), list);
  printer->setAccessibleName("Impresora");
  label(16, 14, 100, "Impresora:", printer);
  std::vector<std::string> fonts(std::begin(kPrinterFonts), std::end(kPrinterFonts));
  auto* font = new kit::TComboBox(&dlg, 48, 120, 200, 24, kit::Binding::of(choice.font), fonts);
  font->setAccessibleName("Fuente");
  label(50, 14, 100, "Fuente:", font);
  new kit::TRadMenu(&dlg, 48, 340, 180, 22, {"Normal", "Negrita"}, kit::Binding::of(weight));

  // A row of corrections for each form, in registry order.
  std::vector<kit::TGet*> topFields, leftFields;
  label(104, 120, 120, "Margen superior", nullptr);
  label(104, 250, 120, "Margen izquierdo", nullptr);
  for (std::size_t i = 0; i < choice.forms.size(); ++i) {
    const int row = 128 + 30 * static_cast<int>(i);
    const std::string n = std::to_string(choice.forms[i].number);
    auto* top = new kit::TGet(&dlg, row, 120, 100, 24, kit::Binding::of(choice.top[i]), "@ ###.##");
    auto* left = new kit::TGet(&dlg, row, 250, 100, 24, kit::Binding::of(choice.left[i]), "@ ###.##");
    top->setAccessibleName(kit::toQt("Margen superior formulario " + n));
    left->setAccessibleName(kit::toQt("Margen izquierdo formulario " + n));
    for (kit::TGet* g : {top, left}) g->SetToolTip(host::cp1252("Aumenta o disminuye milimetros de margen"));
    topFields.push_back(top);
    leftFields.push_back(left);
    addArrows(&dlg, top, choice.top[i]);
    addArrows(&dlg, left, choice.left[i]);
    label(row + 2, 14, 100, "Formulario " + n, top);
  }
  new kit::TCheckBox(&dlg, 128, 380, 170, 24, kit::Binding::of(choice.separators), "Separadores de miles");

  bool save = false;
  kit::TSButton::Look helpLook;
  helpLook.cBmpNormal = "Help4";
  auto* help = new kit::TSButton(&dlg, 200, 400, 100, 30, "Ayuda", helpLook, showGuide);
  help->SetToolTip(host::cp1252("Guía ajuste impresora"));
  textButton(&dlg, 420, 300, "&Grabar", "Ok1", "Ok2", host::cp1252("Grabar parámetros"), [&] {
    if (auto refused = refusedCorrection(choice)) {
      kit::ALERT(refusalNotice(*refused), {"&Aceptar"}, host::cp1252("Atención"));
      for (std::size_t i = 0; i < choice.forms.size(); ++i)
        if (choice.forms[i].number == refused->form) (refused->top ? topFields : leftFields)[i]->setFocus();
      return;
    }
    save = true;
    dlg.End(kit::IDOK);
  });
  textButton(&dlg, 420, 420, "&Salir", "Exit1", "Exit2", host::cp1252("Salir sin grabar parámetros"),
             [&] { dlg.End(kit::IDCANCEL); });
  dlg.Activate();

  if (save) {
    choice.bold = weight == 2;
    applyChoice(rt, choice);
  }
  saveParameters(rt);
}

void registerPrinterSettings(xb::Runtime& rt) { rt.functions().add("PARAMETRIZA", fnParametriza); }

}  // namespace shell
