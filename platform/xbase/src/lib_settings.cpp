// SET state as functions, and line output to the outputs that are on.
//
// Set(nSetting, [xNew], [lAdditive]) returns the setting's value before the
// call and changes it when xNew is given. nSetting takes the classic numbers,
// which scripts name through the program-wide _SET_* variables made here.
// Logical settings also take the texts "ON" and "OFF".
//
// Outputs: the console goes to the runtime's output sink; the printer to the
// printer file when one is set (Set(_SET_PRINTFILE, cFile)), else to the
// sink's printer channel; the alternate output only to its file
// (Set(_SET_ALTFILE, cFile)). Files are named the Windows way and created
// anew unless lAdditive is .T.; "" closes them. Lines end with CR LF.
#include <cstdint>
#include <string>

#include "host/file.h"
#include "host/paths.h"
#include "lib_internal.h"
#include "xb/error.h"
#include "xb/lib.h"
#include "xb/lib_areas.h"
#include "xb/lib_format.h"
#include "xb/registry.h"
#include "xb/runtime.h"

namespace xb {
namespace {

enum SetId : int {
  kSetExact = 1,
  kSetFixed = 2,
  kSetDecimals = 3,
  kSetDateFormat = 4,
  kSetEpoch = 5,
  kSetExclusive = 8,
  kSetSoftSeek = 9,
  kSetDeleted = 11,
  kSetConsole = 17,
  kSetAlternate = 18,
  kSetAltFile = 19,
  kSetDevice = 20,
  kSetPrinter = 23,
  kSetPrintFile = 24,
};

const struct {
  const char* name;
  int id;
} kSetNames[] = {
    {"_SET_EXACT", kSetExact},           {"_SET_FIXED", kSetFixed},         {"_SET_DECIMALS", kSetDecimals},
    {"_SET_DATEFORMAT", kSetDateFormat}, {"_SET_EPOCH", kSetEpoch},         {"_SET_EXCLUSIVE", kSetExclusive},
    {"_SET_SOFTSEEK", kSetSoftSeek},     {"_SET_DELETED", kSetDeleted},     {"_SET_CONSOLE", kSetConsole},
    {"_SET_ALTERNATE", kSetAlternate},   {"_SET_ALTFILE", kSetAltFile},     {"_SET_DEVICE", kSetDevice},
    {"_SET_PRINTER", kSetPrinter},       {"_SET_PRINTFILE", kSetPrintFile},
};

struct OutFile {
  host::File file;
  std::uint64_t pos = 0;
};

struct Outputs {
  OutFile alternate;
  OutFile printer;
  std::string device = "SCREEN";
};

Outputs& outputs(Runtime& rt) { return rt.extension<Outputs>(); }

// A failed create or write of an output file; the handler may retry it or
// let the output go without (default).
Runtime::Answer raiseOutputError(Runtime& rt, int genCode, const host::Status& st, const std::string& name,
                                 const char* operation) {
  ErrorRef err = hostError(genCode, st, operation, name);
  err->canDefault = true;
  err->canRetry = true;
  err->subCode = genCode == kErrCreate ? 2013 : 2014;
  return rt.raise(err).answer;
}

// Opens `name` as an output file; "" only closes. A failure raises a create
// error; retry tries again, default leaves the output closed.
void openOutput(Runtime& rt, OutFile& out, const std::string& name, bool additive) {
  out.file.close();
  out.pos = 0;
  if (lib::rtrim(name).empty()) return;
  while (true) {
    host::Status st;
    auto path = host::resolve(lib::rtrim(name));
    if (path) {
      st = out.file.open(*path, host::Access::ReadWrite, host::Share::Shared,
                         additive ? host::Disposition::OpenAlways : host::Disposition::CreateAlways);
      if (st) {
        auto size = out.file.size();
        out.pos = additive && size ? *size : 0;
        return;
      }
    } else {
      st = path.status();
    }
    if (raiseOutputError(rt, kErrCreate, st, name, "SET") != Runtime::Answer::Retry) return;
  }
}

void writeFile(Runtime& rt, OutFile& out, std::string_view text, const std::string& name) {
  if (!out.file.isOpen() || text.empty()) return;
  while (true) {
    host::Status st = out.file.write(out.pos, text.data(), text.size());
    if (st) {
      out.pos += text.size();
      return;
    }
    if (raiseOutputError(rt, kErrWrite, st, name, "QOUT") != Runtime::Answer::Retry) return;
  }
}

void emit(Runtime& rt, std::string_view text) {
  Settings& s = rt.settings();
  Outputs& o = outputs(rt);
  if (s.console && rt.output) rt.output(Channel::Console, text);
  if (s.printer) {
    if (o.printer.file.isOpen())
      writeFile(rt, o.printer, text, s.printerFile);
    else if (rt.output)
      rt.output(Channel::Printer, text);
  }
  if (s.alternate) writeFile(rt, o.alternate, text, s.alternateFile);
}

std::string joined(Runtime& rt, Args& a) {
  std::string line;
  for (int i = 1; i <= a.count(); ++i) {
    if (i > 1) line += ' ';
    line += lib::textForm(rt, a[i]);
  }
  return line;
}

Value fnQOut(Runtime& rt, Args& a) {
  lib::lineOut(rt, joined(rt, a));
  return {};
}

Value fnQQOut(Runtime& rt, Args& a) {
  lib::lineOutSameLine(rt, joined(rt, a));
  return {};
}

bool logicalArg(Args& a, int i) {
  const Value& v = a[i];
  if (v.isLogical()) return v.asLogical();
  if (v.isText()) {
    std::string t = fmt::upper(lib::ltrim(lib::rtrim(v.asText())));
    if (t == "ON") return true;
    if (t == "OFF") return false;
  }
  a.argError();
}

Value setLogical(Args& a, bool& slot) {
  Value old = Value::logical(slot);
  if (a.has(2)) slot = logicalArg(a, 2);
  return old;
}

Value fnSet(Runtime& rt, Args& a) {
  Settings& s = rt.settings();
  long long id = a.integer(1);
  switch (id) {
    case kSetExact:
      return setLogical(a, s.exact);
    case kSetFixed:
      return setLogical(a, s.fixed);
    case kSetExclusive:
      return setLogical(a, s.exclusive);
    case kSetSoftSeek:
      return setLogical(a, s.softSeek);
    case kSetDeleted:
      return setLogical(a, s.deleted);
    case kSetConsole:
      return setLogical(a, s.console);
    case kSetAlternate:
      return setLogical(a, s.alternate);
    case kSetPrinter:
      return setLogical(a, s.printer);
    case kSetDecimals: {
      Value old = Value::integer(s.decimals);
      if (a.has(2)) {
        long long d = a.integer(2);
        if (d < 0 || d > 15) a.argError();
        s.decimals = static_cast<int>(d);
      }
      return old;
    }
    case kSetEpoch: {
      Value old = Value::integer(s.epoch);
      if (a.has(2)) {
        long long e = a.integer(2);
        if (e < 100 || e > 9999) a.argError();
        s.epoch = static_cast<int>(e);
      }
      return old;
    }
    case kSetDateFormat: {
      Value old = Value::text(date::effectiveFormat(lib::dateSettings(rt)));
      if (a.has(2)) {
        s.dateFormat = a.text(2);
        // The format's own year run decides the century, as SET DATE does.
        std::size_t ys = 0;
        for (char c : s.dateFormat) ys += (c == 'y' || c == 'Y') ? 1 : 0;
        if (ys > 0) s.century = ys >= 4;
      }
      return old;
    }
    case kSetAltFile: {
      Value old = Value::text(s.alternateFile);
      if (a.has(2)) lib::setAlternateFile(rt, a.text(2), a.optLogical(3, false));
      return old;
    }
    case kSetPrintFile: {
      Value old = Value::text(s.printerFile);
      if (a.has(2)) lib::setPrinterFile(rt, a.text(2), a.optLogical(3, false));
      return old;
    }
    case kSetDevice: {
      Outputs& o = outputs(rt);
      Value old = Value::text(o.device);
      if (a.has(2)) o.device = fmt::upper(a.text(2)).rfind("PRIN", 0) == 0 ? "PRINTER" : "SCREEN";
      return old;
    }
    default:
      if (id < 1 || id > 47) a.argError();
      return {};  // a classic setting this runtime does not keep
  }
}

// SetCentury([lOn]): the century switch; returns its state before the call.
Value fnSetCentury(Runtime& rt, Args& a) {
  Settings& s = rt.settings();
  Value old = Value::logical(s.century);
  if (a.has(1)) s.century = logicalArg(a, 1);
  return old;
}

const FunctionEntry kSettingFunctions[] = {
    {"SET", fnSet}, {"SETCENTURY", fnSetCentury}, {"__SETCENTURY", fnSetCentury}, {"QOUT", fnQOut}, {"QQOUT", fnQQOut},
};

}  // namespace

void registerSettingFunctions(FunctionRegistry& r) { r.add(kSettingFunctions); }

void defineSetConstants(Runtime& rt) {
  for (const auto& c : kSetNames) rt.declarePublic(c.name, Value::integer(c.id));
}

namespace lib {

void lineOut(Runtime& rt, std::string_view text) {
  std::string line = "\r\n";
  line += text;
  emit(rt, line);
}

void lineOutSameLine(Runtime& rt, std::string_view text) { emit(rt, text); }

bool setAlternateFile(Runtime& rt, const std::string& name, bool additive) {
  Settings& s = rt.settings();
  OutFile& out = outputs(rt).alternate;
  s.alternateFile.clear();
  openOutput(rt, out, name, additive);
  if (out.file.isOpen()) s.alternateFile = name;
  return out.file.isOpen() || lib::rtrim(name).empty();
}

bool setPrinterFile(Runtime& rt, const std::string& name, bool additive) {
  Settings& s = rt.settings();
  OutFile& out = outputs(rt).printer;
  s.printerFile.clear();
  openOutput(rt, out, name, additive);
  if (out.file.isOpen()) s.printerFile = name;
  return out.file.isOpen() || lib::rtrim(name).empty();
}

void closeOutputs(Runtime& rt) {
  Outputs& o = outputs(rt);
  o.alternate.file.close();
  o.printer.file.close();
  rt.settings().alternateFile.clear();
  rt.settings().printerFile.clear();
}

}  // namespace lib
}  // namespace xb
