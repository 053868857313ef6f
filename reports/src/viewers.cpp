// The two windows scripts open to look at data: a text file in a grid
// (SEETEXTO) and a table's records (HACEBROWSE).
#include <QApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMenuBar>
#include <QTableView>
#include <QVBoxLayout>
#include <QVBoxLayout>

#include "common.h"
#include "gui/browse.h"
#include "gui/browse_area.h"
#include "gui/column.h"
#include "gui/dialog.h"
#include "gui/gdi.h"
#include "gui/sbutton.h"
#include "gui/services.h"
#include "gui/text.h"
#include "gui/window.h"
#include "gui/xbase_bridge.h"
#include "host/blanks.h"
#include "host/dir.h"
#include "host/file.h"
#include "host/paths.h"
#include "render/preview.h"
#include "xb/areas.h"
#include "xb/lib_areas.h"
#include "xb/tables.h"
#include "xb/registry.h"

namespace reports {
namespace {

using namespace detail;
using kit::nRGB;
using xb::Value;

constexpr const char* kViewerTitle = "Visualizador de archivo texto";

kit::TMdiFrame* mainFrame(xb::Runtime& rt) {
  Value* w = rt.findVariable("oWin");
  return w ? qobject_cast<kit::TMdiFrame*>(kit::widgetOf(*w)) : nullptr;
}

// The file's lines (CR LF, or a lone LF, ends one), as Windows-1252 texts.
std::shared_ptr<kit::VectorRows> fileLines(const std::filesystem::path& path) {
  auto rows = std::make_shared<kit::VectorRows>();
  const std::string text = host::readFile(path).value_or(std::string());
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    rows->rows().push_back({kit::GridValue(line)});
    start = end + 1;
  }
  return rows;
}

// SEETEXTO: the file in a grid, in a window of the main frame. Opened by the
// script of a modal screen (a form) it is a window of that screen instead,
// or the screen would hold back its clicks.
Value fnSeeTexto(xb::Runtime& rt, xb::Args& a) {
  const std::string file = a.optText(1, "");
  auto path = host::resolve(file);
  if (!path || !host::fileExists(file)) {
    kit::MsgInfo("El archivo " + file + " no existe.");
    return {};
  }
  kit::TMdiFrame* frame = mainFrame(rt);
  QWidget* modalScreen = QApplication::activeModalWidget();
  kit::TMdiChild* child = nullptr;
  QWidget* window = nullptr;
  QWidget* client = nullptr;
  if (frame && !modalScreen) {
    child = new kit::TMdiChild(frame, kViewerTitle);
    window = child;
    client = child->client();
  } else {
    window = client = new QWidget(nullptr, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(kit::toQt(kViewerTitle));
    if (modalScreen) render::belongToModalScreen(window, modalScreen);
  }
  window->setObjectName(QStringLiteral("textFileViewer"));

  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* menu = new QMenuBar(client);
  QAction* leave = menu->addAction(kit::toQt("&Salir del Previsualizador"));
  QObject::connect(leave, &QAction::triggered, window, [child, window] {
    if (child)
      child->End();
    else
      window->close();
  });
  layout->setMenuBar(menu);

  auto* grid = new kit::TSBrowse(client);
  grid->SetArray(fileLines(*path));
  grid->AddColumn(kit::TSColumn::Element(1, "Archivo " + file));
  const kit::ColorValue text(nRGB(0, 0, 0)), pane(nRGB(235, 235, 235));
  // No highlight bar: the cursor row looks like every other row.
  grid->SetColor({kit::CLR_TEXT, kit::CLR_PANE, kit::CLR_HEADTEXT, kit::CLR_HEADPANE, kit::CLR_FOCUSTEXT,
                  kit::CLR_FOCUSPANE, kit::CLR_SELTEXT, kit::CLR_SELPANE},
                 {text, pane, kit::ColorValue(nRGB(255, 255, 255)),
                  kit::ColorValue(kit::Grade{nRGB(255, 255, 255), nRGB(128, 0, 0)}), text, pane, text, pane});
  const kit::TFont font("COURIER NEW", 0, 14);
  grid->view()->setFont(font.font());
  grid->view()->setShowGrid(false);
  grid->SetNoHScroll(true);
  // Rows of 12 pixels, or the face's height where this desktop draws it taller.
  grid->SetRowHeight(std::max(12, QFontMetrics(font.font()).height()));
  grid->SetHeaderHeight(grid->view()->horizontalHeader()->sizeHint().height() + 8);
  grid->view()->horizontalHeader()->setStretchLastSection(true);
  grid->widget()->setAccessibleName(kit::toQt("Archivo " + file));
  layout->addWidget(grid->widget(), 1);

  if (child) {
    // From the top left corner to 100 pixels above the frame's bottom and
    // 10 short of its right edge.
    QMdiArea* area = frame->oWndClient();
    child->setGeometry(0, 0, std::max(200, area->width() - 10), std::max(150, area->height() - 100));
    child->Activate();
  } else {
    window->resize(760, 520);
    window->show();
    window->activateWindow();
  }
  return {};
}

// HACEBROWSE: every field of the table, one column each, in the area's
// order; the user looks and leaves. The area and its record are as before.
Value fnHaceBrowse(xb::Runtime& rt, xb::Args& a) {
  xb::KeepArea keep(rt);
  if (a[1].isText() && !host::trimmed(a[1].asText()).empty()) xb::selectByAlias(rt, a[1].asText());
  xb::DbfAreas* areas = xb::dbfAreas(rt);
  dbf::WorkArea* area = areas ? areas->area() : nullptr;
  if (!area) return {};
  const std::uint32_t here = area->recno();
  {
    kit::TDialog dlg(0, 0, 420, 640, area->alias(), nullptr, true);
    auto* grid = new kit::TSBrowse(&dlg);
    auto cursor = std::make_shared<kit::WorkAreaCursor>(*area);
    // The columns read the area the browse opened on, whichever is current.
    const int number = area->number();
    for (int i = 1; i <= area->fieldCount(); ++i)
      grid->AddColumn(std::make_shared<kit::TSColumn>(area->field(i - 1).name, [&rt, areas, number, i] {
        return kit::fromXb(areas->fieldGet(rt, number, i));
      }));
    grid->SetLogicLen([cursor] { return cursor->eof() ? 0L : cursor->keyCount(); });
    grid->SetAlias(cursor);
    grid->widget()->setGeometry(6, 6, 628, 360);
    grid->widget()->setAccessibleName(kit::toQt(area->alias()));
    new kit::TSButton(&dlg, 374, 534, 100, 28, "&Salir", {}, [&dlg] { dlg.End(kit::IDOK); });
    kit::TDialog::Activation how;
    how.init = [grid](kit::TDialog&) { grid->view()->setFocus(); };
    dlg.Activate(how);
    grid->SetAlias(nullptr);
  }
  xb::engineCall(rt, "DBGOTO", [area, here] { return area->goTo(here); });
  return {};
}

const xb::FunctionEntry kViewerFunctions[] = {
    {"SEETEXTO", fnSeeTexto},
    {"HACEBROWSE", fnHaceBrowse},
};

}  // namespace

void detail::registerViewers(xb::Runtime& rt) { rt.functions().add(kViewerFunctions); }

}  // namespace reports
