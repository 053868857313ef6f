#include "scripts/runner.h"

#include <chrono>

#include "gui/services.h"
#include "gui/text.h"
#include "host/codepage.h"
#include "host/confine.h"
#include "host/dir.h"
#include "host/file.h"
#include "host/paths.h"
#include "host/services.h"
#include "scripts/channel.h"
#include "ui/errors.h"
#include "dbf/workarea.h"
#include "xb/lib.h"
#include "xb/lib_areas.h"
#include "xb/lines.h"
#include "xb/registry.h"
#include "xb/runtime.h"
#include "xb/tables.h"
#include "xb/call.h"
#include "base/notice.h"
#include "host/blanks.h"

namespace scripts {
namespace {

using xb::Value;

constexpr const char* kStoreTable = "vkFuente";
constexpr const char* kStoreIndex = "VKFUENTE.CDX";
constexpr const char* kStoreText = "vkFuente.dbt";
constexpr std::size_t kStoreKeyWidth = 12;
// Between two tries of the index creation while another workstation holds
// the store table.
constexpr std::chrono::milliseconds kStoreRetryPause{200};

using xb::call;

using xb::truthy;

std::optional<std::string> readWholeFile(const std::string& windowsPath) {
  auto path = host::resolve(windowsPath);
  if (!path) return std::nullopt;
  return host::readFile(*path);
}

std::string readBytes(const std::string& windowsPath, std::uint64_t offset, std::uint64_t length) {
  auto path = host::resolve(windowsPath);
  if (!path || length == 0) return {};
  host::File f;
  if (!f.open(*path, host::Access::Read, host::Share::Shared)) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  auto n = f.read(offset, text.data(), text.size());
  text.resize(n ? *n : 0);
  return text;
}

// Opens the store table in a new work area; true when it is open. A refusal
// by another workstation leaves NetErr() set.
bool openStore(xb::Runtime& rt, bool shared) {
  xb::UseArgs use;
  use.shared = shared;
  xb::useArea(rt, kStoreTable, use);
  return xb::selectedArea(rt) != nullptr;
}

// The program-wide _FORM list as texts.
std::vector<std::string> formList(xb::Runtime& rt) {
  std::vector<std::string> out;
  Value* form = rt.findVariable("_FORM");
  if (!form || !form->isArray()) return out;
  for (const Value& v : form->items())
    if (v.isText()) out.push_back(v.asText());
  return out;
}

void setLineCounter(xb::Runtime& rt, int n) {
  Value* rec = rt.findVariable("oApEjec");
  if (!rec || !rec->isObject()) return;
  std::vector<Value> args{Value::integer(n)};
  rec->asObject()->send(rt, "_NLINEJEC", args);
}

bool anyOutputOn(xb::Runtime& rt) {
  const xb::Settings& s = rt.settings();
  return s.printer || s.console || s.alternate;
}

// What a line's value does once it has run (see the header).
void emitValue(xb::Runtime& rt, const Value& v) {
  switch (v.type()) {
    case xb::Type::Nil:
    case xb::Type::Logical:
    case xb::Type::Block:  // already run over the records by the line runner
      return;
    case xb::Type::Array: {
      if (!anyOutputOn(rt)) return;
      std::string list;
      for (const Value& item : v.items()) list += "\r\n" + xb::lib::textForm(rt, item);
      kit::MsgInfo(list);
      return;
    }
    default:
      if (anyOutputOn(rt)) xb::lib::lineOut(rt, xb::lib::textForm(rt, v));
  }
}

void runLines(xb::Runtime& rt, xb::LineRun& run, const std::vector<std::string>& lines, ui::ScriptErrorScope& errors) {
  host::ScopedConfinement confined(host::programFolder());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    setLineCounter(rt, static_cast<int>(i + 1));
    errors.setLine(static_cast<int>(i + 1));
    std::optional<std::string> shown = run.run(lines[i]);
    // Nothing for assignments; "E\t..." for a line an error or a Break ended.
    if (shown && !shown->starts_with("E\t")) {
      Value* value = rt.findVariable("G_REP");
      if (value) emitValue(rt, *value);
    }
    if (run.exited() || errors.failed()) break;
  }
  // A failed run inside a line of another run ends that line too, and so
  // on up to the screen that started the first run.
  if (errors.failed() && errors.nested()) throw xb::BreakException{Value()};
}

}  // namespace

ScriptName nameScript(std::string_view name) {
  ScriptName n;
  std::string s(name);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  s = host::upper1252(s);
  if (s.find('.') == std::string::npos) s += '.';
  n.normalised = s;
  const std::size_t dot = s.find('.');
  if (s.find(".VK") != std::string::npos)
    n.filePath = s;
  else if (s != ".")
    n.filePath = "FORMS\\" + s;
  n.storeKey = dot + 1 == s.size() ? s.substr(0, dot) : s;
  std::string stem = s.substr(0, 3);
  if (dot + 1 < s.size()) stem += s[dot + 1];
  n.stem = host::trimmed(stem);
  n.cacheVariable = "V" + s;
  return n;
}

bool stemQualifies(const std::string& stem, const std::vector<std::string>& form) {
  for (const std::string& entry : form)
    if (host::upper1252(entry).starts_with(host::upper1252(stem))) return true;
  return false;
}

std::vector<std::string> keptLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find("\r\n", pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? text.size() + 1 : end + 2;
    if (line.find_first_not_of(" \t\r\n") == std::string_view::npos) continue;
    std::size_t first = line.find_first_not_of(' ');
    if (line.substr(first, 2) == "//") continue;
    lines.emplace_back(line);
  }
  return lines;
}

std::optional<std::string> readFromStore(xb::Runtime& rt, const std::string& key) {
  while (true) {
    // The index is made once, by whichever workstation finds it missing;
    // it needs the table to itself, which others hold only for a seek.
    while (!host::fileExists(kStoreIndex)) {
      if (openStore(rt, false)) {
        xb::createOrder(rt, {.bag = kStoreIndex,
                             .tag = "NOMBRE",
                             .key = "nombre",
                             .forText = {},
                             .unique = false,
                             .descending = false});
        xb::closeCurrentArea(rt);
        if (!host::fileExists(kStoreIndex)) return std::nullopt;  // the handler let it go
        break;
      }
      if (!xb::lib::netErr(rt)) return std::nullopt;  // not a matter of waiting
      host::services().sleep(kStoreRetryPause);
      kit::SysRefresh();
    }
    if (openStore(rt, true)) break;
    if (!xb::lib::netErr(rt)) return std::nullopt;
    kit::ALERT("Sistema en uso en otra terminal. Por favor espere un momento y digite <Enter>");
  }
  xb::clearOrders(rt);
  xb::addOrders(rt, kStoreIndex);
  if (dbf::WorkArea* store = xb::selectedArea(rt))
    xb::engineCall(rt, "ORDSETFOCUS", [store] { return store->setOrder(1); });
  std::string padded = key.substr(0, kStoreKeyWidth);
  padded.resize(kStoreKeyWidth, ' ');
  const bool found = xb::seekKey(rt, dbf::KeyValue::character(padded));
  dbf::WorkArea* store = xb::selectedArea(rt);
  double length = found && store ? xb::fieldNumber(*store, "LENGTH") : 0;
  double begin = found && store ? xb::fieldNumber(*store, "BEGIN") : 0;
  // The text is read while the directory is open: a rewrite of the store
  // holds it exclusively, so the text cannot change between the two.
  std::string text;
  if (found && length > 0 && begin >= 0)
    text = readBytes(kStoreText, static_cast<std::uint64_t>(begin), static_cast<std::uint64_t>(length));
  xb::closeCurrentArea(rt);
  if (!found) return std::nullopt;
  return text;
}

bool runScript(xb::Runtime& rt, std::string_view name, const std::optional<std::string>& replacement) {
  const ScriptName n = nameScript(name);
  struct Depth {
    xb::Runtime& rt;
    Depth(xb::Runtime& r, std::string_view script) : rt(r) { runStarted(rt, script); }
    ~Depth() { runEnded(rt); }
  } depth(rt, n.storeKey);
  xb::LineRun run(rt);  // G_REP, _EXIT, A_P; the area is selected again at the end
  setLineCounter(rt, 0);
  ui::ScriptErrorScope errors(rt, n.storeKey);
  const Value* ap = rt.findVariable("A_P");
  const int startArea = ap && ap->isNumber() ? static_cast<int>(ap->asNumber()) : 0;

  std::vector<std::string> lines;
  Value* cached = rt.findVariable(n.cacheVariable);
  if (cached && cached->isArray()) {
    for (const Value& v : cached->items())
      if (v.isText()) lines.push_back(v.asText());
  } else {
    std::string text;
    if (!n.filePath.empty() && host::fileExists(n.filePath)) {
      text = readWholeFile(n.filePath).value_or(std::string());
    } else {
      std::optional<std::string> stored = readFromStore(rt, n.storeKey);
      if (replacement) stored = replacement;
      text = stored.value_or(std::string());
      if (startArea > 0) xb::selectByNumber(rt, startArea);
    }
    if (text.empty()) return false;
    lines = keptLines(text);
    if (stemQualifies(n.stem, formList(rt))) {
      std::vector<Value> items;
      for (const std::string& l : lines) items.push_back(Value::text(l));
      rt.declarePublic(n.cacheVariable, Value::array(std::move(items)));
    }
  }
  runLines(rt, run, lines, errors);
  return true;
}

void runFormPrint(xb::Runtime& rt, std::string_view name) {
  if (runScript(rt, name)) return;
  kit::MsgStop(host::cp1252("No se encontró el formato de impresión ") + nameScript(name).storeKey +
                   host::cp1252(":\r\nno está en la carpeta FORMS del programa ni en el Manejador de Informes."),
               base::noticeTitle());
}

namespace {

Value fnEjecutar(xb::Runtime& rt, xb::Args& a) {
  std::optional<std::string> text;
  if (a[2].isText()) text = a[2].asText();
  runScript(rt, a[1].isText() ? a[1].asText() : std::string(), text);
  return {};
}

const xb::FunctionEntry kRunnerFunctions[] = {
    {"EJECUTAR", fnEjecutar},
};

}  // namespace

void registerRunner(xb::Runtime& rt) { rt.functions().add(kRunnerFunctions); }

}  // namespace scripts
