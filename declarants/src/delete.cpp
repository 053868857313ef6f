// Deleting a declarant with its stored returns (BORRADECLA).
#include <string>
#include <vector>

#include "base/opener.h"
#include "declarants/record.h"
#include "declarants/window.h"
#include "gui/browse.h"
#include "gui/browse_object.h"
#include "gui/services.h"
#include "gui/text.h"
#include "internal.h"
#include "xb/registry.h"
#include "xb/runtime.h"
#include "host/codepage.h"
#include "xb/tables.h"
#include "forms/registry.h"
#include "xb/vars.h"
#include "base/notice.h"
#include "host/blanks.h"

namespace declarants {

namespace {

using xb::Value;

using ReturnTable = forms::FormConstants;

// The returns deleted with their declarant (forms 1 to 6), in form order,
// which is the order they are opened and emptied.
std::vector<ReturnTable> returnTables(xb::Runtime& rt) {
  // Keeps the registry's row order, and only rows that are deleted with their subject and whose
  // subject is a declarant.
  std::vector<ReturnTable> out;
  for (const forms::FormConstants& f : forms::registry(rt).rows())
    if (f.deletedWithSubject() && f.subject.kind == forms::SubjectKind::Declarant) out.push_back(f);
  return out;
}

void select(xb::Runtime& rt, const std::string& alias) { xb::selectByAlias(rt, alias); }

dbf::Status deleteRecord(dbf::WorkArea& w) { return w.deleteRecord(); }

// "Impuesto sobre las Ventas I.V.A. año 2011 período 03" for a return that stays.
std::string describe(xb::Runtime& rt, const ReturnTable& t) {
  // Year and period are read from the return's current record. Each is appended only when it is
  // non-blank text.
  std::string line = host::cp1252(t.panelPrompt);
  Value year = aliasField(rt, t.deleteAlias, "ANIO");
  if (year.isText() && !host::trimmed(year.asText()).empty())
    line += host::cp1252(" año ") + host::trimmed(year.asText());
  Value period = aliasField(rt, t.deleteAlias, "PER");
  if (period.isText() && !host::trimmed(period.asText()).empty())
    line += host::cp1252(" período ") + host::trimmed(period.asText());
  return line;
}

// Closes only the first `opened` tables, so a failure midway closes exactly the ones that were
// opened.
void closeReturns(xb::Runtime& rt, const std::vector<ReturnTable>& returns, std::size_t opened) {
  for (std::size_t i = 0; i < opened; ++i) base::cerrar(rt, returns[i].deleteAlias);
}

}  // namespace

// The grid is refreshed first so that keyCount reflects the deletion.
void repositionAfterDelete(kit::TSBrowse& grid, long keyNo) {
  grid.Refresh();
  kit::AreaCursor* cursor = grid.area();
  if (!cursor) return;
  const long count = cursor->keyCount();
  // With no rows left, the cursor is not moved.
  if (count > 0) {
    // The record that followed the deleted one now holds its key number;
    // past the end, the one before it.
    cursor->goKey(keyNo > count ? count : std::max(1L, keyNo));
  }
  grid.UpStable();
  grid.Refresh();
  kit::SysRefresh();
}

void deleteDeclarant(xb::Runtime& rt, kit::TSBrowse* grid) {
  select(rt, kAlias);
  // At end of file there is no declarant under the cursor, and nothing happens.
  if (xb::atEof(rt)) return;
  std::uint64_t position = 0;
  // position stays 0 when there is no selected area or ORDKEYNO fails; the grid then goes to the
  // first row.
  if (dbf::WorkArea* w = xb::selectedArea(rt)) xb::engineCall(rt, "ORDKEYNO", [&] { return w->keyNo(&position); });
  const long keyNo = static_cast<long>(position);
  const Value name = aliasField(rt, kAlias, "NOMBREFORM");
  const std::string question =
      "Seguro desea borrar datos del declarante;" + (name.isText() ? host::trimmed(name.asText()) : std::string());
  // Button 2 is "Si". Any other result, including closing the alert, deletes nothing.
  if (kit::ALERT(question, {"   &No   ", "   &Si   "}, base::noticeTitle()) != 2) return;

  // Every return table is opened before anything is deleted. On the first failure, those already
  // opened are closed and nothing is deleted.
  const std::vector<ReturnTable> returns = returnTables(rt);
  std::size_t opened = 0;
  for (const ReturnTable& t : returns) {
    // The table and index paths are read from the runtime text variables named by the form's
    // constants.
    if (!base::abrir(rt, t.deleteAlias, xb::textVariable(rt, t.tableVar), "S", {xb::textVariable(rt, t.indexVar)})) {
      closeReturns(rt, returns, opened);
      select(rt, kAlias);
      kit::MsgStop("Error en la apertura de Base de Datos. Por favor reintente.", base::noticeTitle());
      return;
    }
    ++opened;
  }

  select(rt, kAlias);
  // The declarant record itself must be locked first; without the lock no return is touched
  // either.
  if (!base::recLock(rt)) {
    // REC_LOCK has told the user; nothing is deleted.
    closeReturns(rt, returns, opened);
    select(rt, kAlias);
    return;
  }
  xb::onCurrentArea(rt, "DBDELETE", deleteRecord);
  xb::unlockCurrent(rt);
  // DOC_NUM and DIGV are read after the delete from the still-current record. The number as text,
  // followed by the digit, is the key the return tables are scoped to.
  const Value number = aliasField(rt, kAlias, "DOC_NUM");
  const Value digit = aliasField(rt, kAlias, "DIGV");
  const std::string key = xb::numberToStr(number) + (digit.isText() ? digit.asText() : std::string());

  std::vector<std::string> kept;
  for (const ReturnTable& t : returns) {
    select(rt, t.deleteAlias);
    const dbf::KeyValue scope = dbf::KeyValue::character(key);
    // Top and bottom scope set to the same key limit the order to this declarant's returns.
    xb::onCurrentArea(rt, "ORDSCOPE", [&](dbf::WorkArea& w) { return w.setScopeTop(&scope); });
    xb::onCurrentArea(rt, "ORDSCOPE", [&](dbf::WorkArea& w) { return w.setScopeBottom(&scope); });
    // Record numbers are collected before any deletion, so the walk over the scoped order is not
    // disturbed by records being deleted under it.
    std::vector<std::uint32_t> records;
    for (xb::goTop(rt); !xb::atEof(rt); xb::skipRecords(rt))
      if (dbf::WorkArea* w = xb::selectedArea(rt)) records.push_back(w->recno());
    // The scope is cleared before the records are visited, so each one is reached by DBGOTO
    // whatever its key.
    xb::onCurrentArea(rt, "ORDSCOPE", [](dbf::WorkArea& w) { return w.setScopeTop(nullptr); });
    xb::onCurrentArea(rt, "ORDSCOPE", [](dbf::WorkArea& w) { return w.setScopeBottom(nullptr); });
    for (std::uint32_t recno : records) {
      xb::onCurrentArea(rt, "DBGOTO", [&](dbf::WorkArea& w) { return w.goTo(recno); });
      // A return whose record cannot be locked stays. It is named to the user, and the loop goes
      // on with the rest.
      if (!base::recLock(rt)) {
        kept.push_back("- " + describe(rt, t));
        continue;
      }
      xb::onCurrentArea(rt, "DBDELETE", deleteRecord);
      xb::unlockCurrent(rt);
    }
  }
  // All return tables are closed, and the declarant alias is selected again for the grid.
  closeReturns(rt, returns, opened);
  select(rt, kAlias);

  if (!kept.empty()) {
    std::string text =
        "No se pudieron borrar las siguientes declaraciones del declarante,\r\n"
        "en uso en otra terminal:\r\n";
    for (const std::string& line : kept) text += "\r\n" + line;
    kit::MsgStop(text, base::noticeTitle());
  }
  // Without a grid only the tables change; the grid is re-positioned to the saved key number.
  if (grid) repositionAfterDelete(*grid, keyNo);
}

namespace {

// Argument 1 is the grid object.
Value fnBorraDecla(xb::Runtime& rt, xb::Args& a) {
  xb::Frame frame(rt, "BORRADECLA");
  deleteDeclarant(rt, kit::browseOf(a[1]));
  return {};
}

}  // namespace

void registerDelete(xb::Runtime& rt) { rt.functions().add("BORRADECLA", fnBorraDecla); }

}  // namespace declarants
