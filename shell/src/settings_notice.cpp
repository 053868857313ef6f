// The first-run printer notice: the printer-adjustment guide with a checkbox
// that stops it from showing at the next starts.
#include <QCheckBox>
#include <QDialog>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/resources.h"
#include "gui/responder.h"
#include "host/codepage.h"
#include "host/file.h"
#include "host/paths.h"
#include "host/profile.h"
#include "shell/settings.h"
#include "xb/runtime.h"

namespace shell {
namespace {

constexpr const char* kGuideFile = "JPG\\impresora01.rtf";

QString toQt(const std::string& bytes) { return QString::fromStdU16String(host::toUtf16(bytes)); }

// The whole guide, or "" when it is missing or unreadable.
std::string readGuide() {
  auto path = host::resolve(kGuideFile);
  if (!path) return {};
  host::File f;
  if (!f.open(*path, host::Access::Read, host::Share::Shared)) return {};
  auto size = f.size();
  if (!size) return {};
  std::string bytes(static_cast<std::size_t>(*size), '\0');
  auto got = f.read(0, bytes.data(), bytes.size());
  if (!got) return {};
  bytes.resize(*got);
  return bytes;
}

}  // namespace

void showFirstRunNotice(xb::Runtime& rt) {
  xb::Value* flag = rt.findVariable("lPriVez");
  if (!flag || !flag->isLogical() || !flag->asLogical()) return;

  QDialog dlg;
  dlg.setWindowTitle(toQt(host::cp1252("Muy Importante...!!!")));
  QPalette pal = dlg.palette();
  pal.setColor(QPalette::Window, QColor(50, 143, 9));
  pal.setColor(QPalette::WindowText, Qt::black);
  dlg.setPalette(pal);
  dlg.setAutoFillBackground(true);

  auto* layout = new QVBoxLayout(&dlg);
  auto* viewer = new QPlainTextEdit(&dlg);
  viewer->setReadOnly(true);
  viewer->setPlainText(toQt(rtfToText(readGuide())));
  viewer->moveCursor(QTextCursor::Start);
  const QRect area = kit::dialogUnitsToPixels(5, 5, 418, 246);
  viewer->setMinimumSize(area.size());
  layout->addWidget(viewer);
  auto* never = new QCheckBox(toQt(host::cp1252("No volver a mostrar este cuadro")), &dlg);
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
