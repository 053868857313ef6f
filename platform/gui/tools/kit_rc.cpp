// Checks resource scripts and shows their dialogs, for whoever writes a
// screen's template:
//
//   kit_rc SCRIPT                    parse; list the dialogs and images, or
//                                    print the first fault as file:line
//   kit_rc SCRIPT DIALOG OUT.png     also build DIALOG and save it as a PNG
//
// Exit status: 0 fine, 1 a fault in the script or an unknown dialog, 2 usage.
#include <QApplication>
#include <cstdio>

#include "gui/dialog.h"
#include "gui/resources.h"
#include "gui/text.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: kit_rc SCRIPT [DIALOG OUT.png]\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  try {
    kit::ResourceLibrary lib = kit::ResourceLibrary::load(argv[1]);
    for (const std::string& name : lib.dialogNames()) {
      const kit::DialogTemplate* d = lib.dialog(name);
      const QRect px = kit::dialogUnitsToPixels(0, 0, d->cx, d->cy, d->fontSize);
      std::printf("%s: %zu items, %d x %d units (%d x %d pixels), \"%s\"\n", name.c_str(), d->items.size(), d->cx,
                  d->cy, px.width(), px.height(), d->caption.c_str());
    }
    if (argc == 4) {
      kit::useResources(lib);
      kit::TDialog dlg(argv[2]);
      dlg.show();
      QApplication::processEvents();
      if (!dlg.grab().save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
      }
      dlg.hide();
    }
  } catch (const kit::ResourceError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
