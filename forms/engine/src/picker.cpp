// The forms' pickers (see engine/picker.h) and SELEDECLA, the declarant
// picker the forms fall back on when no declarants window holds the declarants table.
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>

#include "base/editvars.h"
#include "base/opener.h"
#include "declarants/record.h"
#include "gui/browse.h"
#include "gui/browse_area.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/gdi.h"
#include "gui/keys.h"
#include "gui/services.h"
#include "gui/text.h"
#include "gui/xbase_bridge.h"
#include "engine/engine.h"
#include "engine/picker.h"
#include "engine/runtime_access.h"
#include "xb/tables.h"
#include "xb/areas.h"
#include "xb/lib_areas.h"
#include "xb/lib_format.h"
#include "xb/registry.h"
#include "host/codepage.h"
#include "base/notice.h"
#include "host/blanks.h"

namespace forms {

using xb::Value;

// Opens the picker's table under its alias with its index, shows its records in a modal grid, and
// when a row is taken copies the current record into variables with base::igualVar. Returns true
// only for a row taken by double click or Enter; a failed open, an empty table or a dialog closed
// any other way returns false. Once opened, the table is closed again on every path.
bool pickFromGrid(xb::Runtime& rt, const GridPicker& picker) {
  xb::WorkAreas& areas = *rt.workAreas();
  xb::KeepArea keep(&areas);
  if (!base::abrir(rt, picker.alias, catalogFile(rt, picker.table), "S", {catalogFile(rt, picker.index)})) {
    return false;
  }
  xb::setOrder(rt, picker.order);
  xb::goTop(rt);
  // An empty table shows the stop notice and closes the table before any dialog is built.
  if (xb::atEof(rt)) {
    kit::MsgStop(host::cp1252("No hay datos básicos de Declarantes"), base::noticeTitle());
    base::cerrar(rt, picker.alias);
    return false;
  }

  bool picked = false;
  {
    kit::TDialog dlg("SelecEmpr");
    dlg.SetTitle(picker.title);
    dlg.SetBrush(kit::TBrush("DIAGCROSS", kit::nRGB(192, 160, 128)));
    auto* grid = new kit::TSBrowse(&dlg);
    // The grid's cursor is the alias's own work area, so the row highlighted when the dialog ends
    // is that area's current record, which is what igualVar copies below.
    grid->SetAlias(std::make_shared<kit::WorkAreaCursor>(*xb::dbfAreas(rt)->area(areas.areaOfAlias(picker.alias))));
    for (const PickerColumn& c : picker.columns)
      grid->AddColumn(std::make_shared<kit::TSColumn>(
          c.header, [cell = c.cell] { return kit::Value(cell()); }, std::string(), c.align, c.width));
    grid->view()->setFont(kit::TFont("Ms Sans Serif", 0, -11, true).font());
    grid->SetColor(kit::CLR_TEXT, kit::ColorValue(kit::nRGB(0, 0, 0)));
    grid->SetColor(kit::CLR_PANE, kit::ColorValue(kit::Grade{kit::nRGB(255, 255, 255), kit::nRGB(128, 128, 192)}));
    grid->SetColor(kit::CLR_FOCUSPANE, kit::ColorValue(kit::Grade{kit::nRGB(255, 255, 255), kit::nRGB(0, 228, 0)}));
    grid->SetColor(kit::CLR_FOCUSTEXT, kit::ColorValue(kit::nRGB(0, 0, 0)));
    grid->SetColor(kit::CLR_LINES, kit::ColorValue(kit::nRGB(0, 128, 0)));
    // Row and header heights follow the font set above: its height plus 7 pixels and plus 22
    // pixels.
    grid->SetRowHeight(grid->view()->fontMetrics().height() + 7);
    grid->SetHeaderHeight(grid->view()->fontMetrics().height() + 22);
    grid->SetNoHScroll(true);
    grid->view()->setAccessibleName(kit::toQt(picker.gridName));
    // Double click and Enter share pick; any other way out leaves picked false.
    auto pick = [&] {
      picked = true;
      dlg.End(kit::IDOK);
    };
    grid->bLDblClick = [&](int, int, int) { pick(); };
    grid->bKeyDown = [&](int key, int) {
      if (key == kit::VK_RETURN) pick();
    };
    dlg.redefine(101, grid->widget());
    kit::TDialog::Activation how;
    // Focus goes to the grid as the dialog opens, so Enter reaches bKeyDown at once.
    how.init = [grid](kit::TDialog&) { grid->widget()->setFocus(); };
    dlg.Activate(std::move(how));
  }

  // The picker's area is selected so igualVar copies from its record; _ME is set to nil before and
  // after the copy so the picker leaves no value in it.
  if (picked) {
    areas.selectArea(areas.areaOfAlias(picker.alias));
    rt.assign("_ME", Value());
    base::igualVar(rt);
    rt.assign("_ME", Value());
  }
  // Only the picker's own table is closed, picked or not.
  base::cerrar(rt, picker.alias);
  return picked;
}

namespace {

// Enter in the year list takes the highlighted year.
class EnterTakes : public QObject {
 public:
  explicit EnterTakes(std::function<void()> take) : take_(std::move(take)) {}
  // Returning true consumes the key so the list never sees it; every other event passes through.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    take_();
    return true;
  }

 private:
  std::function<void()> take_;
};

}  // namespace

// Shows years in a modal list that starts on current. Returns the year taken by double click,
// Return or keypad Enter, or nullopt when the dialog closes without one; moved, when given, hears
// each newly highlighted year.
std::optional<std::string> pickYear(const std::vector<std::string>& years, const std::string& current, QWidget* parent,
                                    std::optional<QPoint> at, const std::function<void(const std::string&)>& moved) {
  const std::string title = host::cp1252("Seleccione año");
  kit::TDialog dlg(0, 0, 112, 113, title, parent, true);
  dlg.SetColor(kit::nRGB(0, 0, 0), kit::nRGB(255, 247, 223));
  kit::Value highlighted = current;
  kit::Binding b{[&highlighted] { return highlighted; }, [&highlighted](const kit::Value& v) { highlighted = v; }};
  auto* list = new kit::TListBox(&dlg, 8, 9, 40, 45, b, years);
  list->setAccessibleName(kit::toQt(host::cp1252("Años")));
  dlg.AddControl(list);
  // When current matched no row, Select(1) gives the list a row so take has an item to read.
  if (list->currentRow() < 0 && !years.empty()) list->Select(1);
  // Every year whole and all of them in view: no scroll bar to hide one.
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The width is the widest year plus both frame sides plus 16, never under 40: a 30-pixel year in
  // a 1-pixel frame gives 48.
  int textWidth = 0;
  for (const std::string& y : years)
    textWidth = std::max(textWidth, list->fontMetrics().horizontalAdvance(kit::toQt(y)));
  const int frame = 2 * list->frameWidth();
  // The height is one row per year, with an empty list counting as one row: 12 years of 16-pixel
  // rows in a 1-pixel frame give 194, never under 45.
  const int rows = std::max(1, static_cast<int>(years.size())) * std::max(1, list->sizeHintForRow(0));
  list->setGeometry(9, 8, std::max(40, textWidth + frame + 16), std::max(45, rows + frame));
  // The title whole on the title bar, beside its icon and close box.
  dlg.setFixedSize(std::max({dlg.width(), list->geometry().right() + 10, kit::titleTextWidth(kit::toQt(title)) + 80}),
                   std::max(dlg.height(), list->geometry().bottom() + 10));

  std::optional<std::string> taken;
  auto take = [&] {
    if (!list->currentItem()) return;
    taken = list->GetText();
    dlg.End(kit::IDOK);
  };
  list->bChange = [&](kit::Control&) {
    if (moved) moved(list->GetText());
  };
  list->bLDblClick = [&](int, int, int) { take(); };
  // The filter is a local declared after dlg, so it is destroyed first and still outlives the
  // modal Activate call that uses it.
  EnterTakes enter(take);
  list->installEventFilter(&enter);
  kit::TDialog::Activation how;
  how.centered = !at;
  how.init = [list, at](kit::TDialog& d) {
    if (at) d.move(*at);
    list->SetFocus();
  };
  dlg.Activate(std::move(how));
  return taken;
}

// Opens the declarants table under DatosDcl2, an alias of its own, ordered by Nombre, and lets the
// user choose a declarant through pickFromGrid.
bool pickDeclarant(xb::Runtime& rt) {
  constexpr const char* kAlias = "DatosDcl2";
  GridPicker p{
      kAlias, "DATDECLA", "DATDECLX", "Nombre", host::cp1252("Seleccione Declarante"), host::cp1252("Declarantes"), {}};
  p.columns = {
      {host::cp1252("Nombre"), [&rt] { return declarants::poneNombre(rt, kAlias); }, kit::Align::Left, 415},
      {host::cp1252("Tipo Doc."),
       [&rt] { return declarants::idTypeText(host::trimmed(textOf(fieldByName(rt, "DOC_T")))); }, kit::Align::Center,
       63},
      {host::cp1252("Número  "),
       [&rt] {
         // A DOC_NUM that is not a number shows as 0; the number is written 11 wide with no
         // decimals before formatDocumentOf lays it out.
         Value n = fieldByName(rt, "DOC_NUM");
         return declarants::formatDocumentOf(rt, kAlias, xb::fmt::strNumber(n.isNumber() ? n.asNumber() : 0.0, 11, 0));
       },
       kit::Align::Right, 109},
  };
  return pickFromGrid(rt, p);
}

}  // namespace forms
