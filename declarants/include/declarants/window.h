// The declarants window (DATOSBASEDEC): a non-modal MDI child of the main
// window that lists the declarants of DATA\DatDecla.dbf, open under the alias
// DatosDecl for as long as the window is open, in one of four orders; a bar
// to create, modify, delete and search them; and a panel of form buttons
// that open the tax forms for the declarant under the cursor (each form by
// its command in the forms' registry; a form not registered yet says so).
//
// Also here: the text search BUSCA1/BUSCA2 that every master-data window
// and picker shares, the deletion of a declarant with its stored returns
// (BORRADECLA), and the grid's re-positioning after a deletion.
#pragma once

#include <functional>
#include <string>
#include <vector>
#include "host/codepage.h"

class QWidget;

namespace kit {
class TSBrowse;
class TMdiChild;
}  // namespace kit

namespace xb {
class Runtime;
}
namespace dbf {
class WorkArea;
}

namespace declarants {

// UTF-8; the window's title in the runtime's code page is host::cp1252(kWindowTitle).
inline constexpr const char* kWindowTitle = "Datos básicos del Declarante Impuestos Generales";

// The import's parameter screen, which the window's "Parametrizar
// importación de datos" button opens: handed over by the import module,
// which sits above this one. Without it the button tells the user the
// screen is not available.
using ImportParameters = std::function<void(xb::Runtime&)>;
void setImportParameters(xb::Runtime& rt, ImportParameters open);

// DATOSBASEDEC: opens the window unless one is open (then nothing happens).
// Nothing is built when the table cannot be opened (the opener has told the
// user). Returns at once; the window lives in the main window's loop.
void openDeclarantsWindow(xb::Runtime& rt);
// The open window and its grid, if any.
kit::TMdiChild* declarantsWindow();
kit::TSBrowse* declarantsGrid();

// The four orders of the window: 1 Documento, 4 NombreForm, 6 UltDigito,
// 7 DigVerif, chosen by the first two letters of the list's item.
int orderOfChoice(const std::string& item);

// The "Propietario" / "Nombre" cell of the master-data grids: the display
// name rule applied to the current record of the area.
std::string personOrCompany(dbf::WorkArea& area);
// The "Número" cell: DOC_NUM grouped in thousands, " - " and DIGV.
std::string documentCell(dbf::WorkArea& area);

// BUSCA1: the modal dialog "Buscar texto" over the table open under alias;
// fields are field names, titles their titles. On return the table stands on
// the record found, or where it stood.
void searchDialog(xb::Runtime& rt, QWidget* owner, kit::TSBrowse* grid, const std::string& alias,
                  const std::vector<std::string>& fields, const std::vector<std::string>& titles);
// BUSCA2's search: the text (upper-cased, trimmed) is looked for, as data,
// inside the field of the chosen title: a text field's content upper-cased,
// a date written in the program's date format, a number written with its
// field's width. Forward in the current order from the current record itself
// (at most 300000 records), then from the top over the whole table; when
// nothing matches the table goes back where it stood. True when found.
bool searchTable(xb::Runtime& rt, const std::string& alias, const std::string& field, const std::string& text);

// BORRADECLA: after the user confirms, deletes the declarant under the
// cursor and its returns of forms 1 to 6, each record under REC_LOCK; the
// returns that could not be locked are named to the user. The grid goes to
// the record that followed the deleted one (the one before it when it was
// the last).
void deleteDeclarant(xb::Runtime& rt, kit::TSBrowse* grid);

// After a deletion: the grid's length is read again and its cursor goes to
// the row that now holds key number keyNo (the last row when keyNo is past
// the end). The property and vehicle windows share it.
void repositionAfterDelete(kit::TSBrowse& grid, long keyNo);

// DATOSBASEDEC, BUSCA1, BUSCA2 and BORRADECLA.
void registerWindow(xb::Runtime& rt);

}  // namespace declarants
