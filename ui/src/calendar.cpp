// The date picker (see ui/calendar.h).
#include "ui/calendar.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <array>

#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/keys.h"
#include "gui/protect.h"
#include "gui/sbutton.h"
#include "gui/services.h"
#include "gui/text.h"
#include "ui/buttons.h"
#include "host/services.h"
#include "xb/lib_date.h"
#include "xb/registry.h"
#include "xb/runtime.h"
#include "host/codepage.h"
#include "base/notice.h"

namespace ui {

using kit::Color;
using kit::nRGB;
using kit::toQColor;

namespace {

// Indexed by month minus one.
constexpr std::array<const char*, 12> kMonths = {"Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                                                 "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
// Weeks start on Monday; "Sá" is written in the program's code page.
const std::array<std::string, 7>& dayInitials() {
  // Built once on first use, Monday first to match the grid columns.
  static const std::array<std::string, 7> names = {"Lu", "Ma", "Mi", "Ju", "Vi", host::cp1252("Sá"), "Do"};
  return names;
}

constexpr Color kNavy = nRGB(0, 0, 128);
constexpr Color kGreen = nRGB(0, 128, 0);
constexpr Color kLabelBlue = nRGB(0, 0, 88);

// Control ids in the "CALEND2" dialog; the twelve months take ids 120 to 131.
constexpr int kToday = 110, kBack = 113, kForward = 114, kYear = 106, kTodayText = 105, kExit = 200;
constexpr int kFrameTop = 701, kFrameMonths = 702, kFirstMonth = 120;

// Column of a day of the week, Monday first.
int mondayColumn(std::int32_t julian) { return (xb::date::dayOfWeek(julian) + 5) % 7; }

// Dates are written dd/mm/yyyy while the picker is open; the format in force
// before comes back when it closes.
class DateFormatScope {
 public:
  explicit DateFormatScope(xb::Runtime& rt)
      : rt_(rt), format_(rt.settings().dateFormat), century_(rt.settings().century) {
    rt.settings().dateFormat = "dd/mm/yyyy";
    rt.settings().century = true;
  }
  // Restores the saved format even when the picker is left through an exception.
  ~DateFormatScope() {
    rt_.settings().dateFormat = format_;
    rt_.settings().century = century_;
  }
  DateFormatScope(const DateFormatScope&) = delete;
  DateFormatScope& operator=(const DateFormatScope&) = delete;

 private:
  xb::Runtime& rt_;
  std::string format_;
  bool century_;
};

// Today's date as a Julian number from the host's local clock.
std::int32_t today() {
  host::DateTime now = host::services().localNow();
  return xb::date::toJulian(now.year, now.month, now.day);
}

// Uses whatever format is in force, which inside the picker is dd/mm/yyyy.
std::string dateText(xb::Runtime& rt, std::int32_t julian) {
  xb::date::Settings s;
  s.format = rt.settings().dateFormat;
  s.century = rt.settings().century;
  s.epoch = rt.settings().epoch;
  return xb::date::toText(julian, s);
}

}  // namespace

// Months outside 1..12 give an empty string.
std::string spanishMonth(int month) { return month >= 1 && month <= 12 ? kMonths[month - 1] : ""; }

std::string todayCaption(int year, int month, int day) {
  // The day always takes two digits: 5 gives "05", so month 3 day 5 gives "Marzo 05 de " followed
  // by the year.
  char dd[3] = {static_cast<char>('0' + day / 10 % 10), static_cast<char>('0' + day % 10), 0};
  return spanishMonth(month) + " " + dd + " de " + std::to_string(year);
}

std::int32_t moveYears(std::int32_t julian, int years) {
  xb::date::Ymd d = xb::date::fromJulian(julian);
  const int year = d.year + years;
  // The day is clamped to the target month: the 29th of February moved by one year becomes the
  // 28th.
  return xb::date::toJulian(year, d.month, std::min(d.day, xb::date::daysInMonth(year, d.month)));
}

// --- TMonthCal ---------------------------------------------------------------------

TMonthCal::TMonthCal(kit::TDialog* dialog, int id) : kit::TControl(dialog, id) {
  setFocusPolicy(Qt::StrongFocus);
  // Black text on a white pane.
  SetColor(nRGB(0, 0, 0), nRGB(255, 255, 255));
}

// A date of 0 means no month is shown; any other date also names the month and year for
// accessibility.
void TMonthCal::SetDate(std::int32_t julian) {
  date_ = julian;
  xb::date::Ymd d = xb::date::fromJulian(julian);
  setAccessibleName(kit::toQt(spanishMonth(d.month) + " " + std::to_string(d.year)));
  update();
}

int TMonthCal::cellWidth() const { return std::max(1, width() / 7); }
// Eight rows: the title, the day initials, and up to six week rows.
int TMonthCal::cellHeight() const { return std::max(1, height() / 8); }
int TMonthCal::gridTop() const { return 2 * cellHeight(); }

QRect TMonthCal::dayRect(int day) const {
  xb::date::Ymd d = xb::date::fromJulian(date_);
  // An empty rectangle contains no point, so dayAt skips days outside the month and returns 0 when
  // there is no date.
  if (date_ == 0 || day < 1 || day > xb::date::daysInMonth(d.year, d.month)) return {};
  // If the 1st falls in column 2, day 10 takes slot 11: column 4 of the second week row.
  const int slot = mondayColumn(xb::date::toJulian(d.year, d.month, 1)) + day - 1;
  return QRect((slot % 7) * cellWidth(), gridTop() + (slot / 7) * cellHeight(), cellWidth(), cellHeight());
}

int TMonthCal::dayAt(QPoint p) const {
  xb::date::Ymd d = xb::date::fromJulian(date_);
  if (date_ == 0) return 0;
  for (int day = 1; day <= xb::date::daysInMonth(d.year, d.month); ++day)
    if (dayRect(day).contains(p)) return day;
  return 0;
}

void TMonthCal::Paint(QPainter& p) {
  p.fillRect(rect(), toQColor(nClrPane()));
  if (date_ == 0) return;
  xb::date::Ymd d = xb::date::fromJulian(date_);
  QFont f = font();
  f.setBold(true);
  p.setFont(f);
  p.setPen(toQColor(kNavy));
  p.drawText(QRect(0, 0, width(), cellHeight()), Qt::AlignCenter,
             kit::toQt(spanishMonth(d.month) + " " + std::to_string(d.year)));
  f.setBold(false);
  p.setFont(f);
  p.setPen(toQColor(kGreen));
  for (int c = 0; c < 7; ++c)
    p.drawText(QRect(c * cellWidth(), cellHeight(), cellWidth(), cellHeight()), Qt::AlignCenter,
               kit::toQt(dayInitials()[static_cast<std::size_t>(c)]));
  // Rule under the day initials.
  p.drawLine(0, gridTop() - 1, 7 * cellWidth(), gridTop() - 1);
  const std::int32_t now = today();
  for (int day = 1; day <= xb::date::daysInMonth(d.year, d.month); ++day) {
    const QRect r = dayRect(day);
    // The marked day is the day of date_, drawn white on navy.
    const bool marked = day == d.day;
    if (marked) p.fillRect(r.adjusted(1, 1, -1, -1), toQColor(kNavy));
    p.setPen(toQColor(marked ? nRGB(255, 255, 255) : nClrText()));
    p.drawText(r, Qt::AlignCenter, QString::number(day));
    // Today is outlined in green in whichever month shows it.
    if (xb::date::toJulian(d.year, d.month, day) == now) {
      p.setPen(toQColor(kGreen));
      p.drawRect(r.adjusted(1, 1, -2, -2));
    }
  }
}

void TMonthCal::LButtonUp(int nRow, int nCol, int nFlags) {
  // The base handler runs first; a click outside the days then changes nothing.
  kit::TControl::LButtonUp(nRow, nCol, nFlags);
  const int day = dayAt(QPoint(nCol, nRow));
  if (day == 0) return;
  xb::date::Ymd d = xb::date::fromJulian(date_);
  SetDate(xb::date::toJulian(d.year, d.month, day));
  // bAction receives the newly picked Julian date.
  if (bAction) bAction(date_);
}

// Arrows move the marked day within the month; Enter or the space bar picks it.
void TMonthCal::KeyDown(int nKey, int nFlags) {
  xb::date::Ymd d = xb::date::fromJulian(date_);
  if (date_ == 0) return kit::TControl::KeyDown(nKey, nFlags);
  int step = 0;
  switch (nKey) {
    case kit::VK_LEFT:
      step = -1;
      break;
    case kit::VK_RIGHT:
      step = 1;
      break;
    case kit::VK_UP:
      step = -7;
      break;
    case kit::VK_DOWN:
      step = 7;
      break;
    case kit::VK_RETURN:
    case kit::VK_SPACE:
      if (bAction) bAction(date_);
      return;
    default:
      return kit::TControl::KeyDown(nKey, nFlags);
  }
  const int day = d.day + step;
  // Steps that leave the month are ignored: day 3 with the up arrow gives -4 and nothing moves.
  if (day >= 1 && day <= xb::date::daysInMonth(d.year, d.month)) SetDate(xb::date::toJulian(d.year, d.month, day));
}

// The tooltip names the full date of the day under the pointer and hides outside the days; the
// event is consumed either way.
bool TMonthCal::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const int day = dayAt(help->pos());
    if (day == 0) {
      QToolTip::hideText();
    } else {
      xb::date::Ymd d = xb::date::fromJulian(date_);
      QToolTip::showText(
          help->globalPos(),
          kit::toQt(std::to_string(day) + " de " + spanishMonth(d.month) + " de " + std::to_string(d.year)), this);
    }
    return true;
  }
  return kit::TControl::event(e);
}

// --- MICALENDAR ---------------------------------------------------------------------

xb::Value miCalendar(xb::Runtime& rt) {
  // Names this routine on the runtime's frame stack, which the error trace reads for its header.
  xb::Frame frame(rt, "MICALENDAR");
  // Lives until the function returns, so the dates shown by the month actions are written
  // dd/mm/yyyy.
  DateFormatScope format(rt);
  // Closing without picking returns today.
  std::int32_t picked = today();

  kit::TDialog dlg("CALEND2");
  kit::TFont font("Ms Sans Serif", 5, -13);
  kit::TFont yearFont("Ms Sans Serif", 0, -18, true);
  dlg.SetFont(font);

  std::array<TMonthCal*, 12> months{};
  for (int i = 0; i < 12; ++i) {
    months[static_cast<std::size_t>(i)] = new TMonthCal(&dlg, kFirstMonth + i);
    // A pick stores the date and shows it, but leaves the dialog open; only the exit button ends
    // it.
    months[static_cast<std::size_t>(i)]->bAction = [&rt, &picked](std::int32_t day) {
      picked = day;
      kit::MsgInfo("Fecha seleccionada:\r\n" + dateText(rt, day), base::noticeTitle());
    };
  }
  // The year label is recomputed from January's month on every Refresh.
  auto* year = new kit::TSay(
      &dlg, kYear, [&months] { return kit::Value(std::to_string(xb::date::fromJulian(months[0]->date()).year)); });
  year->SetFont(yearFont);
  year->SetColor(kLabelBlue, dlg.nClrPane());
  year->Refresh();

  const std::int32_t now = today();
  const xb::date::Ymd nowYmd = xb::date::fromJulian(now);
  auto* todayLabel = new kit::TSay(
      &dlg, kTodayText, [nowYmd] { return kit::Value(todayCaption(nowYmd.year, nowYmd.month, nowYmd.day)); });
  todayLabel->SetColor(kLabelBlue, dlg.nClrPane());
  todayLabel->Refresh();

  // The month holding today takes focus on opening and after the today button.
  TMonthCal* current = months[static_cast<std::size_t>(nowYmd.month - 1)];
  // Today's month marks today; every other month marks day 1 of the current year.
  auto reset = [&] {
    for (int i = 0; i < 12; ++i)
      months[static_cast<std::size_t>(i)]->SetDate(i + 1 == nowYmd.month ? now
                                                                         : xb::date::toJulian(nowYmd.year, i + 1, 1));
    year->Refresh();
  };
  // All twelve months move together, each day clamped by moveYears.
  auto shift = [&](int years) {
    for (TMonthCal* m : months) m->SetDate(moveYears(m->date(), years));
    year->Refresh();
  };

  // Both buttons: the caption red under the mouse, else black, on a grade
  // from grey to white.
  auto redOver = [](const kit::TSButton& b) { return b.lMouseOver() ? nRGB(255, 0, 0) : nRGB(0, 0, 0); };
  kit::TSButton::Look plain;
  plain.lBorder = true;
  // The look is taken by value, so the exit bitmaps set on plain next do not reach this button.
  auto* todayButton = new TGradeButton(&dlg, kToday, {}, plain, nRGB(130, 130, 130), nRGB(255, 255, 255), [&] {
    reset();
    current->SetFocus();
  });
  plain.cBmpNormal = "Exit1";
  plain.cBmpOver = "Exit2";
  auto* exitButton = new TGradeButton(&dlg, kExit, {}, plain, nRGB(130, 130, 130), nRGB(255, 255, 255),
                                      [&dlg] { dlg.End(kit::IDOK); });
  todayButton->bClrText = redOver;
  exitButton->bClrText = redOver;

  kit::TSButton::Look arrow;
  arrow.lBorder = false;
  arrow.lTransparent = true;
  arrow.cBmpNormal = "Retrocede";
  auto* back = new kit::TSButton(&dlg, kBack, {}, arrow, [&] { shift(-1); });
  back->SetToolTip(host::cp1252("Año anterior"));
  back->setAccessibleName(kit::toQt(host::cp1252("Año anterior")));
  arrow.cBmpNormal = "Avanza";
  auto* forward = new kit::TSButton(&dlg, kForward, {}, arrow, [&] { shift(1); });
  forward->SetToolTip(host::cp1252("Año siguiente"));
  forward->setAccessibleName(kit::toQt(host::cp1252("Año siguiente")));
  // The arrows never take focus, so it stays on a month.
  for (kit::TSButton* b : {back, forward}) b->setFocusPolicy(Qt::NoFocus);

  new kit::TSLines(&dlg, kFrameTop, kit::TSLines::Kind::Box, nRGB(255, 255, 255), kGreen);
  new kit::TSLines(&dlg, kFrameMonths, kit::TSLines::Kind::Box, nRGB(255, 255, 255), nRGB(255, 255, 255));

  kit::TDialog::Activation how;
  how.centered = true;
  // Runs when the dialog is activated, so the months are filled and focused before the user sees
  // them.
  how.init = [&](kit::TDialog&) {
    reset();
    current->SetFocus();
  };
  dlg.Activate(how);
  font.End();
  yearFont.End();
  // The last day picked, or today when none was.
  return xb::Value::date(picked);
}

namespace {

xb::Value fnMiCalendar(xb::Runtime& rt, xb::Args&) { return miCalendar(rt); }

const xb::FunctionEntry kCalendarFunctions[] = {{"MICALENDAR", fnMiCalendar}};

}  // namespace

// Makes MICALENDAR callable from the runtime.
void registerCalendar(xb::Runtime& rt) { rt.functions().add(kCalendarFunctions); }

}  // namespace ui
