// The error dialog, the printout of a report and the error-log browser.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>

#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/report.h"
#include "gui/services.h"
#include "gui/text.h"
#include "host/codepage.h"
#include "host/services.h"
#include "ui/errors.h"
#include "xb/lib_areas.h"

namespace ui {

using xb::Value;

namespace {

// Buttons from addButton start at this size, in dialog units; dlg.toPixels turns it into pixels,
// so the buttons scale with the dialog's font. fitToTexts may widen them later.
constexpr int kButtonWidth = 30, kButtonHeight = 12;  // dialog units
// Windows of the NT family gave the dialog more room; this platform is laid
// out as they were.
constexpr int kRowShift = 24, kListExtra = 18, kHeightExtra = 50;

// The function is called only when the runtime defines it under this name, so a program without it
// gets a button that does nothing. The call's result is discarded.
void callByName(xb::Runtime& rt, const char* name, std::vector<Value> args) {
  if (!rt.functions().contains(name)) return;
  rt.callFunction(name, args);
}

// Values 0 to 9 get a leading zero, so 7 becomes "07" and 12 stays "12".
std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// A button at its place in dialog units, of the dialogs' common size.
kit::TButton* addButton(kit::TDialog& dlg, int row, int col, const char* caption, std::function<void()> action) {
  // toPixels takes the column before the row, but TButton wants top before left, so the
  // rectangle's fields are passed in that order.
  QRect r = dlg.toPixels(col, row, kButtonWidth, kButtonHeight);
  return new kit::TButton(&dlg, r.top(), r.left(), r.width(), r.height(), caption, std::move(action));
}

// Titles and captions are never cut. The buttons share the width of the
// widest caption (at least their own), and one that would then cover its
// left neighbour in the row moves right; the dialog grows to hold the
// buttons and to show its whole title.
void fitToTexts(kit::TDialog& dlg) {
  // Only push buttons that are direct children of the dialog take part; nested ones keep their
  // size.
  QList<QPushButton*> buttons = dlg.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
  int width = 0;
  // One common width results: the largest current width or caption need among all the buttons.
  for (QPushButton* b : buttons) width = std::max({width, b->width(), kit::buttonWidthFor(b)});
  // Sorting by row and then by column puts each button right after its left neighbour in the same
  // row, which the overlap test below relies on.
  std::sort(buttons.begin(), buttons.end(),
            [](QPushButton* a, QPushButton* b) { return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x(); });
  constexpr int kGap = 6;
  int right = 0;
  for (qsizetype i = 0; i < buttons.size(); ++i) {
    QPushButton* b = buttons[i];
    int x = b->x();
    // The neighbour has already been widened and perhaps moved, so shifts carry along the row.
    // Example: buttons at x 10 and 50 widened to 60: the first ends at 69, so the second moves to
    // 69 + 1 + 6 = 76.
    if (i > 0 && buttons[i - 1]->y() == b->y()) x = std::max(x, buttons[i - 1]->geometry().right() + 1 + kGap);
    b->setGeometry(x, b->y(), width, b->height());
    // right ends as the rightmost button edge plus one gap, which is the width the buttons need.
    right = std::max(right, b->geometry().right() + 1 + kGap);
  }
  // The dialog never narrows. It takes the largest of its own width, the buttons' extent, and the
  // title's text width plus 80 pixels.
  const int needed = std::max({dlg.width(), right, kit::titleTextWidth(dlg.windowTitle()) + 80});
  if (needed > dlg.width()) dlg.setFixedWidth(needed);
}

// The error's name often ends in a file's whole path, which has no blanks to
// wrap at: a break is allowed after each separator (a zero-width space the
// label does not show).
QString breakablePaths(const QString& text) {
  // Only the text after the first ": " changes; without one, the text comes back unchanged. In the
  // dialog the first ": " follows the "Nombre del error" caption, so the whole message gets break
  // points.
  const qsizetype from = text.indexOf(QStringLiteral(": "));
  if (from < 0) return text;
  QString tail = text.mid(from);
  tail.replace(QChar('/'), QStringLiteral("/\u200B"));
  tail.replace(QChar('\\'), QStringLiteral("\\\u200B"));
  return text.left(from) + tail;
}

// The label gets the width of the dialog and the height its wrapped text
// needs, and whatever lies below its top moves down so nothing covers it;
// the dialog grows by as much.
void makeRoomFor(kit::TDialog& dlg, QLabel* label) {
  // The label keeps at least its own width and otherwise stretches to 8 pixels short of the
  // dialog's right edge.
  const int width = std::max(label->width(), dlg.width() - label->x() - 8);
  // Height is at least one text line, or as much as the text needs when wrapped at that width.
  label->resize(width, std::max(label->fontMetrics().height(), label->heightForWidth(width)));
  const QList<QWidget*> others = dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  // Starting at the dialog's height means that, with nothing below the label, its bottom is
  // measured against the dialog's bottom edge.
  int firstBelow = dlg.height();
  for (QWidget* w : others)
    if (w != label && w->y() > label->y()) firstBelow = std::min(firstBelow, w->y());
  // Example: label bottom at 60, highest widget below at 55: shift = 60 + 3 − 55 = 8, so every
  // lower widget moves down 8 and the dialog grows by 8. Widgets whose top is level with the
  // label's top are not moved.
  const int shift = label->geometry().bottom() + 3 - firstBelow;
  if (shift <= 0) return;
  for (QWidget* w : others)
    if (w != label && w->y() > label->y()) w->move(w->x(), w->y() + shift);
  dlg.setFixedHeight(dlg.height() + shift);
}

}  // namespace

// The dialog is modal. Its result is the code passed to End by Salir, Reintentar or Omitir;
// Imprimir and Mas run their actions and leave it open.
int showErrorDialog(xb::Runtime& rt, const xb::Error& err, const ErrorReport& report) {
  kit::TDialog dlg(0, 0, 240 + kHeightExtra, 300, "LISTA DE ERRORES PRODUCIDOS POR EL PROGAMA", nullptr, true);
  dlg.SetFont(kit::TFont("Ms Sans Serif", 0, -10));

  // Like addButton, toPixels takes the column first, then the row.
  auto place = [&](QWidget* w, int row, int col, int width, int height) {
    w->setGeometry(dlg.toPixels(col, row, width, height));
  };
  // The message passes from the OEM code page to ANSI and then to a QString. Plain text makes any
  // markup-like characters show as written, and word wrap uses the zero-width breaks.
  auto* name = new QLabel(breakablePaths(kit::toQt(kit::oemToAnsi("   Nombre del error: " + errorMessageLine(err)))),
                          &dlg);
  name->setObjectName("errorName");
  name->setTextFormat(Qt::PlainText);
  name->setWordWrap(true);
  // The label spans columns 22 to 148 and rows 3 to 25; makeRoomFor may widen it and make it
  // taller later.
  place(name, 3, 22, 148 - 22, 25 - 3);
  auto* stack = new QLabel(kit::toQt("&Llamadas"), &dlg);
  place(stack, 24, 4, 48, 8);
  auto* more = new QLabel(kit::toQt("\"&Mas...\" visualiza el Registro de Errores"), &dlg);
  more->setTextFormat(Qt::PlainText);
  place(more, 24, 53, 145, 8);

  auto* list = new QListWidget(&dlg);
  list->setObjectName("callList");
  // A report with no call lines leaves the list empty with nothing selected; otherwise the
  // innermost call is selected.
  for (const std::string& line : report.callLines) list->addItem(kit::toQt(line));
  if (list->count() > 0) list->setCurrentRow(0);
  place(list, 33, 3, 145, 62 + kListExtra);
  // The buddy lets the "&Llamadas" mnemonic move focus to the list.
  stack->setBuddy(list);

  // Every button of this dialog goes through this helper, so each row gets kRowShift.
  auto button = [&](int row, int col, const char* caption, std::function<void()> action) {
    return addButton(dlg, row + kRowShift, col, caption, std::move(action));
  };
  // The lambda keeps its own copy of the printout text rather than a reference into report.
  const std::string printout = report.printout;
  // IMPERROR receives an empty first argument and the printout as its second.
  kit::TButton* print = button(90, 30, "&Imprimir", [&rt, printout] {
    callByName(rt, "IMPERROR", {Value(), Value::text(printout)});
  });
  // As the default button, Enter prints.
  print->setDefault(true);
  button(90, 90, "&Mas...", [&rt] { callByName(rt, "_SHOWERROR", {}); });
  button(105, 38, "&Salir", [&dlg] { dlg.End(kErrorDialogLeave); });
  // When both optional buttons appear, row 105 reads Reintentar (13), Salir (38), Omitir (108).
  // With retry alone, Reintentar goes to 82, right of Salir. fitToTexts pushes any overlap to the
  // right.
  if (err.canRetry) button(105, err.canDefault ? 13 : 82, "&Reintentar", [&dlg] { dlg.End(kErrorDialogRetry); });
  if (err.canDefault) button(105, 108, "&Omitir", [&dlg] { dlg.End(kErrorDialogDefault); });
  // Order matters: makeRoomFor sizes the name label from the dialog's width, so the dialog must
  // already be widened for buttons and title. The label's wrapped height then pushes the buttons
  // down.
  fitToTexts(dlg);
  makeRoomFor(dlg, name);

  return dlg.Activate();
}

// The text prints as a one-column report 65 wide. The column block, bWhile and bSkip share the
// cursor at over the pre-wrapped lines.
void printErrorText(xb::Runtime& rt, const std::string& text) {
  host::DateTime t = host::services().localNow();
  kit::TReport report("Registro de Errores");
  report.aTitle = {"ERROR DEL PROGRAMA " + systemFigures(rt).programPath};
  // The header shows day and month as two digits and the year as it is; the time shows three
  // two-digit fields.
  report.aHeader = {"Fecha :" + two(t.day) + "-" + two(t.month) + "-" + std::to_string(t.year),
                    "Hora :" + two(t.hour) + ":" + two(t.minute) + ":" + two(t.second)};
  // The page number is right-aligned in three places: page 7 gives "Página   7" and page 12 gives
  // "Página  12". Four or more digits get no padding.
  report.bFooter = [](int page) {
    std::string n = std::to_string(page);
    return host::cp1252("Página ") + std::string(n.size() < 3 ? 3 - n.size() : 0, ' ') + n;
  };
  report.SetFont("Times New Roman", 10);
  std::vector<std::string> lines;
  // The text is converted from OEM to ANSI before it is split into lines.
  std::string rest = kit::oemToAnsi(text);
  std::size_t start = 0;
  // Using <= lets a text that ends in '\n' yield a final empty line. The break below ends the loop
  // once no '\n' is left, and an empty text still yields one blank line.
  while (start <= rest.size()) {
    std::size_t end = rest.find('\n', start);
    std::string line = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // CRLF line ends lose their '\r' too.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> wrapped = kit::TReport::Wrap(line, 65);
    // An empty source line still adds a blank row, so paragraph breaks survive wrapping.
    if (wrapped.empty()) wrapped.push_back("");
    lines.insert(lines.end(), wrapped.begin(), wrapped.end());
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // The three lambdas hold lines and at by reference, so they are valid only while this function
  // runs, and Activate is called before it returns.
  std::size_t at = 0;
  report.AddColumn(
      host::cp1252("Descripción del error"), [&] { return lines[at]; }, 65);
  report.bWhile = [&] { return at < lines.size(); };
  report.bSkip = [&] { ++at; };
  report.Activate();
}

void showErrorLog(xb::Runtime& rt) {
  xb::DbfAreas* areas = xb::dbfAreas(rt);
  // The log shows silently nothing when there are no work areas or the error table cannot be
  // opened.
  if (!areas || !openErrorTable(rt)) return;
  dbf::Workspace& ws = areas->workspace();
  // The area that openErrorTable opened is found by its alias.
  dbf::WorkArea* a = ws.area(std::string_view("Error"));

  struct Entry {
    std::string date, time, message, text;
  };
  std::vector<Entry> entries;  // newest first, as the descending tag orders them
  const int fDate = a->fieldIndex("FECHA"), fTime = a->fieldIndex("HORA"), fMsg = a->fieldIndex("ERROR"),
            fText = a->fieldIndex("TEXTO");
  // Reading stops at end of file or as soon as goTop or skip reports failure.
  for (bool ok = static_cast<bool>(a->goTop()); ok && !a->eof(); ok = static_cast<bool>(a->skip(1))) {
    Entry e;
    e.date = xb::dateToDtos(a->getDate(fDate));
    e.time = a->getString(fTime);
    e.message = a->getString(fMsg);
    (void)a->getMemo(fText, &e.text);
    entries.push_back(std::move(e));
  }
  (void)ws.close(a->number());
  areas->layoutChanged();

  // Today's newest entry, else the oldest one.
  host::DateTime t = host::services().localNow();
  // Today's date in the same eight-character year-month-day form as the stored dates, so plain
  // string comparison works.
  const std::string today = xb::dateToDtos(xb::julianFromYmd(t.year, t.month, t.day));
  // The default is the last entry, the oldest. With no entries it is −1 and no row gets selected.
  int start = static_cast<int>(entries.size()) - 1;
  // Entries run newest first, so the first match is today's newest.
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].date == today) {
      start = static_cast<int>(i);
      break;
    }

  // Screens narrower than 800 pixels get a smaller dialog, smaller controls and a print button
  // captioned "&Ver".
  const bool small = host::services().screenSize().width < 800;
  kit::TDialog dlg(0, 0, small ? 440 : 500, small ? 600 : 750,
                   small ? "Registro de Errores del Programa" : "Registro de Errores del programa", nullptr, true);
  dlg.SetFont(kit::TFont("Arial", 0, -12));
  auto* list = new QListWidget(&dlg);
  list->setObjectName("errorList");
  list->setGeometry(dlg.toPixels(0, 5, small ? 302 : 377, small ? 100 : 97));
  for (const Entry& e : entries) {
    // The stored year-month-day string is reordered as day-month-year with dashes.
    std::string shownDate = e.date.substr(6, 2) + "-" + e.date.substr(4, 2) + "-" + e.date.substr(0, 4);
    list->addItem(kit::toQt(shownDate + "  " + e.time + "  " + e.message));
  }
  auto* text = new QTextEdit(&dlg);
  text->setObjectName("errorText");
  text->setReadOnly(true);
  text->setStyleSheet("QTextEdit { color: black; background: white; }");
  text->setGeometry(dlg.toPixels(0, 105, small ? 300 : 375, small ? 95 : 125));
  // The pane follows the selection, and an out-of-range row clears it. The connection is made
  // before setCurrentRow so the first selection fills the pane too; entries is held by reference,
  // which stays valid while Activate runs below.
  QObject::connect(list, &QListWidget::currentRowChanged, text, [&entries, text](int row) {
    text->setPlainText(row >= 0 && row < static_cast<int>(entries.size())
                           ? kit::toQt(kit::oemToAnsi(entries[static_cast<std::size_t>(row)].text))
                           : QString());
  });
  if (start >= 0) list->setCurrentRow(start);

  // With no row selected the button does nothing.
  auto print = [&rt, &entries, list] {
    const int row = list->currentRow();
    if (row >= 0 && row < static_cast<int>(entries.size()))
      printErrorText(rt, entries[static_cast<std::size_t>(row)].text);
  };
  addButton(dlg, small ? 205 : 235, 7, small ? "&Ver" : "&Imprimir", print);
  // Salir ends the dialog with IDCANCEL.
  addButton(dlg, small ? 205 : 235, small ? 255 : 340, "&Salir", [&dlg] { dlg.End(kit::IDCANCEL); });
  fitToTexts(dlg);
  dlg.Activate();
}

}  // namespace ui
