// Date and time functions.
#include <cstdio>

#include "host/services.h"
#include "lib_internal.h"
#include "xb/lib.h"
#include "xb/lib_date.h"
#include "xb/registry.h"
#include "xb/runtime.h"

namespace xb {
namespace {

// Reads the local clock through the host services rather than the C library directly.
Value fnDate(Runtime&, Args&) {
  host::DateTime c = host::services().localNow();
  return Value::date(date::toJulian(c.year, c.month, c.day));
}

// Parsing follows the runtime's current date format, century and epoch. Text that does not parse
// gives the empty date.
Value fnCToD(Runtime& rt, Args& a) { return Value::date(date::fromText(a.text(1), lib::dateSettings(rt))); }

Value fnDToC(Runtime& rt, Args& a) { return Value::text(date::toText(a.date(1), lib::dateSettings(rt))); }

Value fnDToS(Runtime&, Args& a) { return Value::text(date::toStamp(a.date(1))); }

// With no argument the result is the empty date 0, not an error.
Value fnSToD(Runtime&, Args& a) { return Value::date(a.has(1) ? date::fromStamp(a.text(1)) : 0); }

// The classic widths: Str(Year(d)) is " 2011", Str(Month(d)) "  3".
Value fnYear(Runtime&, Args& a) { return Value::number(date::fromJulian(a.date(1)).year, 5, 0); }
Value fnMonth(Runtime&, Args& a) { return Value::number(date::fromJulian(a.date(1)).month, 3, 0); }
Value fnDay(Runtime&, Args& a) { return Value::number(date::fromJulian(a.date(1)).day, 3, 0); }
Value fnDoW(Runtime&, Args& a) { return Value::number(date::dayOfWeek(a.date(1)), 3, 0); }

Value fnCMonth(Runtime&, Args& a) { return Value::text(date::monthName(date::fromJulian(a.date(1)).month)); }
Value fnCDoW(Runtime&, Args& a) { return Value::text(date::dayName(date::dayOfWeek(a.date(1)))); }

Value fnSeconds(Runtime&, Args&) {
  host::DateTime c = host::services().localNow();
  // Milliseconds are cut to hundredths by integer division. At 12:00:05.678 this gives 43200 + 5 +
  // 67/100.0 = 43205.67. Width 0 leaves the display width to formatting.
  double s = c.hour * 3600 + c.minute * 60 + c.second + (c.millisecond / 10) / 100.0;
  return Value::number(s, 0, 2);
}

Value fnTime(Runtime&, Args&) {
  host::DateTime c = host::services().localNow();
  char buf[16];
  // Each field is reduced modulo 100 so it prints as at most two digits, keeping the text at eight
  // characters within the buffer.
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", c.hour % 100, c.minute % 100, c.second % 100);
  return Value::text(buf);
}

const FunctionEntry kDateFunctions[] = {
    {"DATE", fnDate}, {"CTOD", fnCToD},       {"DTOC", fnDToC}, {"DTOS", fnDToS}, {"STOD", fnSToD},
    {"YEAR", fnYear}, {"MONTH", fnMonth},     {"DAY", fnDay},   {"DOW", fnDoW},   {"CMONTH", fnCMonth},
    {"CDOW", fnCDoW}, {"SECONDS", fnSeconds}, {"TIME", fnTime},
};

}  // namespace

// All thirteen date functions are added, and none of them is marked pure here.
void registerDateFunctions(FunctionRegistry& r) { r.add(kDateFunctions); }

}  // namespace xb
