// The forms' grid pickers (see engine/picker.h) and SELEDECLA, the declarant
// picker the forms fall back on when no declarants window holds the declarants table.
#include <QKeyEvent>
#include <QTableView>

#include "base/editvars.h"
#include "base/opener.h"
#include "declarants/record.h"
#include "gui/browse.h"
#include "gui/browse_area.h"
#include "gui/dialog.h"
#include "gui/gdi.h"
#include "gui/keys.h"
#include "gui/services.h"
#include "gui/text.h"
#include "gui/xbase_bridge.h"
#include "engine/engine.h"
#include "engine/picker.h"
#include "engine/runtime_access.h"
#include "xb/areas.h"
#include "xb/lib_areas.h"
#include "xb/lib_format.h"
#include "xb/registry.h"
#include "host/codepage.h"

namespace forms {

using xb::Value;

bool pickFromGrid(xb::Runtime& rt, const GridPicker& picker) {
  xb::WorkAreas& areas = *rt.workAreas();
  xb::KeepArea keep(&areas);
  if (!base::abrir(rt, picker.alias, catalogFile(rt, picker.table), "S", {catalogFile(rt, picker.index)})) {
    return false;
  }
  call(rt, "ORDSETFOCUS", {Value::text(picker.order)});
  call(rt, "DBGOTOP");
  if (call(rt, "EOF").asLogical()) {
    kit::MsgStop(host::cp1252("No hay datos básicos de Declarantes"), host::cp1252("Atención....."));
    base::cerrar(rt, picker.alias);
    return false;
  }

  bool picked = false;
  {
    kit::TDialog dlg("SelecEmpr");
    dlg.SetTitle(picker.title);
    dlg.SetBrush(kit::TBrush("DIAGCROSS", kit::nRGB(192, 160, 128)));
    auto* grid = new kit::TSBrowse(&dlg);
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
    grid->SetRowHeight(grid->view()->fontMetrics().height() + 7);
    grid->SetHeaderHeight(grid->view()->fontMetrics().height() + 22);
    grid->SetNoHScroll(true);
    grid->view()->setAccessibleName(kit::toQt(picker.gridName));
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
    how.init = [grid](kit::TDialog&) { grid->widget()->setFocus(); };
    dlg.Activate(std::move(how));
  }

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

bool pickDeclarant(xb::Runtime& rt) {
  constexpr const char* kAlias = "DatosDcl2";
  GridPicker p{
      kAlias, "DATDECLA", "DATDECLX", "Nombre", host::cp1252("Seleccione Declarante"), host::cp1252("Declarantes"), {}};
  p.columns = {
      {host::cp1252("Nombre"), [&rt] { return declarants::poneNombre(rt, kAlias); }, kit::Align::Left, 415},
      {host::cp1252("Tipo Doc."),
       [&rt] { return declarants::idTypeText(declarants::allTrim(textOf(fieldByName(rt, "DOC_T")))); },
       kit::Align::Center, 63},
      {host::cp1252("Número  "),
       [&rt] {
         Value n = fieldByName(rt, "DOC_NUM");
         return declarants::formatDocumentOf(rt, kAlias, xb::fmt::strNumber(n.isNumber() ? n.asNumber() : 0.0, 11, 0));
       },
       kit::Align::Right, 109},
  };
  return pickFromGrid(rt, p);
}

}  // namespace forms
