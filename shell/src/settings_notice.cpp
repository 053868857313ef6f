// The first-run printer notice: the printer-adjustment guide with a checkbox
// that stops it from showing at the next starts.
#include <QCheckBox>
#include <QDialog>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/controls.h"
#include "gui/resources.h"
#include "gui/responder.h"
#include "gui/text.h"
#include "host/codepage.h"
#include "host/profile.h"
#include "shell/printer_settings.h"
#include "shell/settings.h"
#include "xb/runtime.h"

namespace shell {
void showFirstRunNotice(xb::Runtime& rt) {
  xb::Value* flag = rt.findVariable("lPriVez");
  if (!flag || !flag->isLogical() || !flag->asLogical()) return;

  QDialog dlg;
  dlg.setWindowTitle(kit::toQt(host::cp1252("Muy Importante...!!!")));
  QPalette pal = dlg.palette();
  pal.setColor(QPalette::Window, QColor(50, 143, 9));
  pal.setColor(QPalette::WindowText, Qt::black);
  dlg.setPalette(pal);
  dlg.setAutoFillBackground(true);

  auto* layout = new QVBoxLayout(&dlg);
  const QRect area = kit::dialogUnitsToPixels(5, 5, 418, 246);
  kit::TRichEdit* viewer = guideViewer(&dlg, area);
  viewer->setMinimumSize(area.size());
  layout->addWidget(viewer);
  auto* never = new QCheckBox(kit::toQt(host::cp1252("No volver a mostrar este cuadro")), &dlg);
  never->setChecked(false);
  layout->addWidget(never);
  auto* leave = new QPushButton(QStringLiteral("Salir"), &dlg);
  QObject::connect(leave, &QPushButton::clicked, &dlg, &QDialog::accept);
  layout->addWidget(leave, 0, Qt::AlignRight);

  kit::ModalRequest req;
  req.kind = kit::ModalKind::Dialog;
  req.title = dlg.windowTitle();
  kit::execModal(req, dlg);

  // Any way of closing counts as "Salir"; only the checkbox decides.
  host::writeProfileString(workstationFilePath(), "IMPRESORA", "lPriVez", never->isChecked() ? ".F." : ".T.");
}

}  // namespace shell
