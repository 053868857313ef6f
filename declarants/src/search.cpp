// The text search of the master-data windows and pickers (BUSCA1, BUSCA2).
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "declarants/record.h"
#include "internal.h"
#include "declarants/window.h"
#include "dbf/value.h"
#include "dbf/workarea.h"
#include "gui/browse.h"
#include "gui/browse_object.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/resources.h"
#include "gui/sbutton.h"
#include "gui/text.h"
#include "gui/xbase_bridge.h"
#include "host/codepage.h"
#include "xb/lib_areas.h"
#include "xb/lib_date.h"
#include "xb/registry.h"
#include "xb/runtime.h"
#include "host/blanks.h"

namespace declarants {

namespace {

// Finds the first record whose chosen field contains a typed text. It does this either through a
// small modal dialog (BUSCA1) or directly for a caller that already has the field title and the
// text (BUSCA2). fieldHolds turns the field's type into a predicate over raw record bytes.
// searchTable runs that predicate with the work area's locate, first forward from the current
// record within kForwardLimit, then from the top with no practical limit. On a hit the area stays
// on the found record; on a miss it goes back to where it was. Field names and titles arrive as
// two arrays matched by position.
constexpr long kForwardLimit = 300000;

// Whether a record's field holds the search text: a text field upper-cased,
// a date written in the program's date format, a number with its field
// width. Reads the record's bytes, so a search looks at a whole table in one
// pass.
std::function<bool(std::string_view)> fieldHolds(xb::Runtime& rt, const dbf::Field& f, std::string text) {
  // The field is captured by value, so each predicate keeps its offset and length after the
  // caller's Field is gone.
  auto raw = [f](std::string_view record) { return record.substr(f.offset, size_t(f.length)); };
  if (f.type == 'C')
    return [raw, text = std::move(text)](std::string_view record) {
      const std::string_view v = raw(record);
      // Only the record's bytes are upper-cased; the caller passes text already upper-cased, so
      // typing "acme" finds both "Acme" and "ACME".
      return std::search(v.begin(), v.end(), text.begin(), text.end(),
                         [](char a, char b) { return host::upper1252(a) == b; }) != v.end();
    };
  if (f.type == 'D') {
    xb::date::Settings s;
    s.format = rt.settings().dateFormat;
    s.century = rt.settings().century;
    s.epoch = rt.settings().epoch;
    return [raw, s, text = std::move(text)](std::string_view record) {
      // The stored date is turned into text with the runtime's current date format, century and
      // epoch. The typed text must therefore match the date as the program shows it, and any part
      // of it counts as a match.
      return xb::date::toText(dbf::julianFromDtos(raw(record)), s).find(text) != std::string::npos;
    };
  }
  return [raw, f, text = std::move(text)](std::string_view record) {
    // Every type other than C and D is read as a number written at the field's width and decimals,
    // and any substring matches, so "12" finds 312.
    return xb::numberToStr(dbf::parseNumber(raw(record)), f.length, f.decimals).find(text) != std::string::npos;
  };
}

}  // namespace

bool searchTable(xb::Runtime& rt, const std::string& alias, const std::string& fieldName, const std::string& typed) {
  xb::DbfAreas* areas = xb::dbfAreas(rt);
  dbf::WorkArea* area = areas ? areas->workspace().area(alias) : nullptr;
  if (!area) return false;
  const int field = area->fieldIndex(fieldName);
  if (field < 0) return false;
  areas->syncSettings();
  // Kept so that a failed search leaves the cursor where the user had it.
  const std::uint32_t before = area->recno();
  const auto holds = fieldHolds(rt, area->field(field), host::upper1252(host::trimmed(typed)));

  // From the current record itself, so a second search for the same text
  // finds the same record again; then from the top.
  bool found = false;
  // At eof the first pass is skipped and the search starts from the top.
  if (!area->eof() && area->locate(holds, kForwardLimit, &found).ok() && found) return true;
  // This pass also rescans the records the first pass already saw.
  if (area->goTop().ok() && !area->eof() && area->locate(holds, UINT64_MAX, &found).ok() && found) return true;
  (void)area->goTo(before);
  return false;
}

void searchDialog(xb::Runtime& rt, QWidget* owner, kit::TSBrowse* grid, const std::string& alias,
                  const std::vector<std::string>& fields, const std::vector<std::string>& titles) {
  xb::Frame frame(rt, "BUSCA1");
  kit::TDialog dlg(1, 1, 110, 280, "Buscar texto", owner, true);
  kit::TFont font("Ms Sans Serif", 0, -11);
  dlg.SetFont(font);
  auto at = [](int row, int col, int width, int height) { return kit::dialogUnitsToPixels(col, row, width, height); };

  // The combo starts on the first title; the text buffer is twenty spaces, the width that the "@!"
  // picture edits.
  std::string title = titles.empty() ? std::string() : titles.front();
  std::string text(20, ' ');
  QRect r = at(6, 2, 46, 10);
  auto* byLabel = new kit::TSay(&dlg, r.top(), r.left(), r.width(), r.height(),
                                [] { return kit::Value(std::string("Buscar por")); });
  r = at(5, 50, 70, 80);
  auto* by = new kit::TComboBox(&dlg, r.top(), r.left(), r.width(), 22, kit::Binding::of(title), titles);
  r = at(20, 2, 46, 10);
  auto* whatLabel = new kit::TSay(&dlg, r.top(), r.left(), r.width(), r.height(),
                                  [] { return kit::Value(std::string("Dato a buscar")); });
  r = at(20, 50, 88, 10);
  auto* what = new kit::TGet(&dlg, r.top(), r.left(), r.width(), r.height() + 4, kit::Binding::of(text), "@!");
  r = at(38, 50, 50, 12);
  kit::TSButton::Look look;
  look.cBmpNormal = "Buscar1";
  look.cBmpOver = "Buscar2";
  auto* go = new kit::TSButton(&dlg, r.top(), r.left(), r.width(), r.height() + 4, "&Buscar", look, [&] {
    // The typed text reaches the binding when the field is left; the button
    // reads what is shown now.
    text = what->GetText();
    std::string field;
    // The chosen title picks the field at the same position; the loop stops at the first match,
    // and titles with no matching field are ignored.
    for (std::size_t i = 0; i < titles.size() && i < fields.size() && field.empty(); ++i)
      if (titles[i] == by->GetText()) field = fields[i];
    if (!field.empty()) searchTable(rt, alias, field, text);
    // The dialog closes whether or not a field was chosen or a record was found.
    dlg.End(kit::IDOK);
  });
  // The button text is red while the mouse is over it and black otherwise.
  go->bClrText = [](const kit::TSButton& b) { return b.lMouseOver() ? kit::nRGB(255, 0, 0) : kit::nRGB(0, 0, 0); };
  for (kit::Control* c : std::initializer_list<kit::Control*>{byLabel, by, whatLabel, what, go}) dlg.AddControl(c);
  by->setAccessibleName(QStringLiteral("Buscar por"));
  what->setAccessibleName(QStringLiteral("Dato a buscar"));

  kit::TDialog::Activation how;
  how.init = [what](kit::TDialog&) { what->SetFocus(); };
  dlg.Activate(how);
  // The font is ended only after the modal dialog has returned.
  font.End();
  if (grid) grid->UpStable();
}

namespace {

std::vector<std::string> texts(const xb::Value& v) {
  std::vector<std::string> out;
  if (!v.isArray()) return out;
  // Non-text elements become empty strings, so fields and titles keep their positions aligned.
  for (const xb::Value& e : v.items()) out.push_back(e.isText() ? e.asText() : std::string());
  return out;
}

xb::Value fnBusca1(xb::Runtime& rt, xb::Args& a) {
  // The arguments are owner widget, grid, alias, field names and field titles.
  searchDialog(rt, kit::widgetOf(a[1]), kit::browseOf(a[2]), a.text(3), texts(a[4]), texts(a[5]));
  return {};
}

// BUSCA2(oDialog, oGrid, cAlias, cTitle, cText, aFields, aTitles)
xb::Value fnBusca2(xb::Runtime& rt, xb::Args& a) {
  xb::Frame frame(rt, "BUSCA2");
  const std::vector<std::string> fields = texts(a[6]), titles = texts(a[7]);
  const std::string title = a.optText(4, "");
  for (std::size_t i = 0; i < titles.size() && i < fields.size(); ++i)
    if (titles[i] == title) {
      searchTable(rt, a.text(3), fields[i], a.optText(5, ""));
      break;
    }
  // The given dialog is closed with IDOK even when no title matched or nothing was found.
  if (auto* dlg = qobject_cast<kit::TDialog*>(kit::widgetOf(a[1]))) dlg->End(kit::IDOK);
  return {};
}

}  // namespace

void registerSearch(xb::Runtime& rt) {
  rt.functions().add("BUSCA1", fnBusca1);
  rt.functions().add("BUSCA2", fnBusca2);
}

}  // namespace declarants
