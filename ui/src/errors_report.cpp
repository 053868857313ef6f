// The error report: the text stored with each logged error and shown in the
// error dialog. Built from the error object, the runtime's frames and
// variables and the open work areas; no widget involved.
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "host/codepage.h"
#include "host/paths.h"
#include "host/services.h"
#include "ui/errors.h"
#include "ui/record.h"
#include "xb/lib.h"
#include "xb/lib_areas.h"

namespace ui {

using xb::Value;

namespace {

// Every report line ends in CR LF, including the last.
constexpr const char* kEol = "\r\n";
// callFrames stops after this many named frames.
constexpr int kMaxCallLevels = 72;  // levels 2 to 73 of the call stack
// No more than this many orders are listed for each work area.
constexpr int kMaxOrders = 15;

// Strings longer than n stay whole; nothing is cut.
std::string padRight(std::string s, std::size_t n) {
  if (s.size() < n) s.append(n - s.size(), ' ');
  return s;
}

// Strings at least n long come back unchanged.
std::string padLeft(const std::string& s, std::size_t n) {
  return s.size() >= n ? s : std::string(n - s.size(), ' ') + s;
}

// Example: num(7, 3) gives "  7".
std::string num(long long n, int width) { return padLeft(std::to_string(n), static_cast<std::size_t>(width)); }

// "9,999,999": thousands separated by commas, right-aligned in 9 positions.
std::string withThousands(unsigned long long n) {
  // A comma goes before each position that leaves a multiple of three digits. For 1234567 that is
  // i = 1 and 4, giving "1,234,567". 1234 gives "    1,234", and numbers longer than 9 characters
  // are not cut.
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return padLeft(out, 9);
}

// A value in the variables section: texts quoted, objects by class, lists by length.
std::string shownValue(xb::Runtime& rt, const Value& v) {
  // Every type not handled here is shown by the runtime's textForm.
  switch (v.type()) {
    case xb::Type::Text:
      return '"' + v.asText() + '"';
    case xb::Type::Object:
      return "Class: " + v.asObject()->className();
    case xb::Type::Array:
      return "Len: " + num(static_cast<long long>(v.items().size()), 4);
    case xb::Type::Block:
      return "{|| ... }";
    default:
      return xb::lib::textForm(rt, v);
  }
}

// Lines builds the report text, ending each line with kEol. A heading is a blank line, the title
// and a rule of the same length in the chosen character.
class Lines {
 public:
  void add(const std::string& line) { text_ += line + kEol; }
  void heading(const std::string& title, char rule) {
    add("");
    add(title);
    add(std::string(title.size(), rule));
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The frames of the call list, innermost first (the handler has no frame of
// its own, so the innermost frame is the routine that raised the error).
std::vector<const xb::FrameInfo*> callFrames(xb::Runtime& rt) {
  std::vector<const xb::FrameInfo*> out;
  const auto& frames = rt.frames();
  // Walking the frames backwards gives innermost first. Unnamed frames are skipped and do not
  // count toward kMaxCallLevels.
  for (auto it = frames.rbegin(); it != frames.rend() && static_cast<int>(out.size()) < kMaxCallLevels; ++it) {
    if (!it->name.empty()) out.push_back(&*it);
  }
  return out;
}

// "  : SCRIPT - Lin.:          7" while a script runs, for the runner's level.
std::string scriptSuffix(xb::Runtime& rt, const std::string& frameName) {
  // Only frames whose name contains EJECUTAR qualify. The line comes from NLINEJEC of the OAPEJEC
  // object and the script name from G_REP, empty unless it is text. Any missing piece, or a line
  // that is not positive, gives no suffix.
  if (frameName.find("EJECUTAR") == std::string::npos) return {};
  const Value* rec = rt.findVariable("OAPEJEC");
  if (!rec || !rec->isObject()) return {};
  auto* pub = dynamic_cast<TPublic*>(rec->asObject().get());
  if (!pub || !pub->isDef("NLINEJEC")) return {};
  Value line = pub->get(rt, "NLINEJEC");
  if (!line.isNumber() || line.asNumber() <= 0) return {};
  const Value* rep = rt.findVariable("G_REP");
  std::string script = rep && rep->isText() ? rep->asText() : std::string();
  // A width of 10 pads the line number as in the example above.
  return "  : " + script + " - Lin.: " + xb::numberToStr(line.asNumber(), 10, 0);
}

// Objects directly in v, or inside arrays up to two levels deep, are recorded. depth 0 descends to
// 1 and then 2, but an array at depth 2 is not opened. Objects' own contents are not searched.
// Each class name appears once, in first-seen order.
void addClassNames(const Value& v, std::vector<std::string>& names, int depth) {
  if (v.isObject()) {
    std::string n = v.asObject()->className();
    if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  } else if (v.isArray() && depth < 2) {
    for (const Value& item : v.items()) addClassNames(item, names, depth + 1);
  }
}

// Each open area from 1 to kMaxAreas gets a block. "=> " marks the selected area and, within an
// area, its current order; orders with an empty key are skipped.
void tablesSection(xb::Runtime& rt, Lines& out) {
  out.heading("Ficheros en uso", '=');
  xb::DbfAreas* areas = xb::dbfAreas(rt);
  if (!areas) return;
  dbf::Workspace& ws = areas->workspace();
  for (int n = 1; n <= dbf::Workspace::kMaxAreas; ++n) {
    dbf::WorkArea* a = ws.area(n);
    if (!a) continue;
    out.add("");
    out.add(num(n, 3) + ": " + (n == ws.selected() ? "=> " : "   ") + padRight(a->alias(), 15) + std::string(20, ' ') +
            "RddName: DBFCDX");
    out.add("     ==============================");
    out.add("     RecNo    RecCount    BOF   EOF");
    out.add("    " + num(a->recno(), 5) + std::string(6, ' ') + num(a->recCount(), 5) + std::string(6, ' ') +
            (a->bof() ? ".T." : ".F.") + "   " + (a->eof() ? ".T." : ".F."));
    out.add("");
    out.add("     Indices in uso " + std::string(23, ' ') + "TagName");
    out.add("     ------------------------------------- -------");
    for (int o = 1; o <= std::min(a->orderCount(), kMaxOrders); ++o) {
      std::string key = a->orderKey(o);
      if (key.empty()) continue;
      out.add(std::string(8, ' ') + (o == a->order() ? "=> " : "   ") + padRight(key, 35) + a->orderName(o));
    }
    out.add("");
    // The engine does not yet list an area's relations; the heading stays
    // so the report keeps its shape.
    out.add("     Relaciones en uso");
  }
}

}  // namespace

// Example: osCode 0, severity above warning, subsystem DBFCDX, subCode 1001, description "Open
// error" and fileName x.dbf give "Error DBFCDX/1001  Open error: x.dbf". A nonzero osCode 2
// instead opens with "(DOS Error 2) ". The file name takes precedence over the operation.
std::string errorMessageLine(const xb::Error& err) {
  std::string line;
  if (err.osCode == 0)
    line = err.severity > xb::kSevWarning ? "Error " : host::cp1252("Atención ");
  else
    line = "(DOS Error " + std::to_string(err.osCode) + ") ";
  line += err.subSystem.empty() ? "???" : err.subSystem;
  line += err.subCode != 0 ? "/" + std::to_string(err.subCode) : std::string("/???");
  const std::string description = shownDescription(err);
  if (!description.empty()) line += "  " + description;
  if (!err.fileName.empty())
    line += ": " + err.fileName;
  else if (!err.operation.empty())
    line += ": " + err.operation;
  return line;
}

// Each figure that cannot be read stays as SystemFigures sets it by default.
SystemFigures systemFigures(xb::Runtime&) {
  SystemFigures s;
  std::error_code ec;
  // The program's own path comes from the /proc/self/exe link; the size drops to 0 if it cannot be
  // read.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    s.programPath = host::fileNameToRuntime(exe.string());
    s.programSize = std::filesystem::file_size(exe, ec);
    if (ec) s.programSize = 0;
  }
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0)
    s.fileHandleLimit = static_cast<int>(std::min<rlim_t>(files.rlim_cur, 999));
  rlimit stack{};
  // An unlimited stack leaves stackLimit unchanged.
  if (getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY) s.stackLimit = stack.rlim_cur;

  std::ifstream cpu("/proc/cpuinfo");
  // Only the first "model name" line is used, and the text after the colon loses its leading
  // blanks.
  for (std::string line; std::getline(cpu, line);) {
    if (line.rfind("model name", 0) == 0) {
      std::size_t colon = line.find(':');
      if (colon != std::string::npos) s.cpuName = line.substr(line.find_first_not_of(' ', colon + 1));
      break;
    }
  }
  unsigned long long total = 0, available = 0;
  std::ifstream mem("/proc/meminfo");
  // Each meminfo line is read as a key and a number, and the rest of the line is skipped. Example:
  // 4000000 available of 16000000 total gives 25 percent; a missing total gives 0.
  for (std::string key; mem >> key;) {
    unsigned long long kb = 0;
    mem >> kb;
    if (key == "MemTotal:") total = kb;
    if (key == "MemAvailable:") available = kb;
    mem.ignore(64, '\n');
  }
  s.freeMemoryKb = available;
  s.freeResourcesPercent = total ? static_cast<int>(available * 100 / total) : 0;

  utsname u{};
  if (uname(&u) == 0) {
    std::istringstream release(u.release);
    // The release string is read as dot-separated numbers up to the first non-dot character or
    // four parts. "6.5.0-x" yields 6, 5, 0.
    for (int part; s.osVersion.size() < 4 && release >> part;) {
      s.osVersion.push_back(part);
      if (release.peek() == '.')
        release.get();
      else
        break;
    }
  }
  // Programs of this user, as the task list of the machine.
  const uid_t me = getuid();
  // Directories under /proc named only by digits are processes. Name is read before Uid in each
  // status file, and reading stops at Uid. Unreadable entries or a failing iterator just add
  // nothing.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), ::isdigit)) continue;
    std::ifstream status(entry.path() / "status");
    std::string name;
    bool mine = false;
    for (std::string key; status >> key;) {
      if (key == "Name:") status >> name;
      if (key == "Uid:") {
        unsigned long uid = 0;
        status >> uid;
        mine = uid == me;
        break;
      }
      status.ignore(4096, '\n');
    }
    if (mine && !name.empty()) s.tasks.push_back(name);
  }
  host::MemoryUse use = host::services().memoryUse();
  s.memoryInUse = use.inUse;
  s.memoryPeak = use.peak;
  return s;
}

// Four sections are built: application, calls, system, and the rest. The call lines also go to
// callLines for the dialog's list. The printout holds only the first two sections; date and time
// arrive already formatted.
ErrorReport errorReport(xb::Runtime& rt, const xb::Error& err, const SystemFigures& sys, const std::string& date,
                        const std::string& time) {
  ErrorReport report;
  const std::string messageLine = errorMessageLine(err);

  Lines app;
  app.add(host::cp1252("Aplicación:"));
  app.add("===========");
  app.add("   Path y nombre: " + sys.programPath);
  app.add("   Tam.: " + withThousands(sys.programSize) + " bytes");
  app.add(host::cp1252("   Máximo de ficheros abiertos: ( SetHandleCount() ) ") + num(sys.fileHandleLimit, 3));
  app.add(host::cp1252("   Error ocurrido el día: ") + date + ", a la hora: " + time);
  app.add("   Nombre del error: " + messageLine);
  // Arguments are numbered from 1, each with its type letter and text form.
  if (err.hasArgs) {
    app.add("   Args:");
    for (std::size_t i = 0; i < err.args.size(); ++i) {
      const Value& v = err.args[i];
      app.add("     [" + num(static_cast<long long>(i + 1), 4) + "] = " + v.letter() + "   " +
              xb::lib::textForm(rt, v));
    }
  }

  Lines calls;
  calls.heading("Llamadas a funciones", '=');
  const auto frames = callFrames(rt);
  for (const xb::FrameInfo* f : frames) {
    // Example line: "   Llamado por NAME(12)" followed by any script suffix.
    std::string line = "   Llamado por " + f->name + "(" + std::to_string(f->line) + ")" + scriptSuffix(rt, f->name);
    report.callLines.push_back(line);
    calls.add(line);
  }

  Lines system;
  system.heading("Sistema", '=');
  system.add("   CPU tipo: " + sys.cpuName);
  system.add("   Memoria: " + std::to_string(sys.freeMemoryKb) + " (" + std::to_string(sys.freeMemoryKb / 1024) +
             " megas)");
  system.add("");
  system.add("   Recursos libres .....: % " + std::to_string(sys.freeResourcesPercent));
  // This platform has no fixed pool of drawing or window objects to run out of.
  system.add("        GDI  recursos ..: % 100");
  system.add("        Usuarios recurs.: % 100");
  system.add("");
  // A missing version part shows as 0, so four fields always print, each in two places.
  std::vector<int> v = sys.osVersion;
  v.resize(4, 0);
  system.add("   Version de Windows y MS-Dos: " + num(v[0], 2) + "." + num(v[1], 2) + ", " + num(v[2], 2) + "." +
             num(v[3], 2));
  system.add("   Total de aplicaciones WIN ejecutandose: " + num(static_cast<long long>(sys.tasks.size()), 3));
  for (std::size_t i = 0; i < sys.tasks.size(); ++i)
    system.add("    " + num(static_cast<long long>(i + 1), 3) + " " + sys.tasks[i]);

  Lines rest;
  rest.heading("Variables en uso", '=');
  rest.add("   Programa      Tipo   Valor");
  rest.add("   ==========================");
  // Only each frame's parameters are listed, in the same innermost-first order as the call list.
  for (const xb::FrameInfo* f : frames) {
    rest.add("   " + f->name);
    for (std::size_t i = 0; i < f->params.size(); ++i) {
      const Value& p = f->params[i];
      rest.add("     Param " + num(static_cast<long long>(i + 1), 3) + ":    " + p.letter() + "    " +
               shownValue(rt, p));
    }
  }
  rest.heading("Linked RDDs", '=');
  rest.add("   DBFCDX");
  tablesSection(rt, rest);

  // Classes are collected from visible variables first and then from frame parameters, with each
  // class listed once.
  std::vector<std::string> classes;
  rt.forEachVisible([&](const xb::Runtime::VisibleVariable& var) { addClassNames(var.value, classes, 0); });
  for (const xb::FrameInfo* f : frames)
    for (const Value& p : f->params) addClassNames(p, classes, 0);
  rest.add("");
  rest.add("Clases en uso:");
  rest.add("===============");
  for (std::size_t i = 0; i < classes.size(); ++i)
    rest.add("   " + num(static_cast<long long>(i + 1), 3) + " " + classes[i]);

  // symbols counts every visible variable and publics only public ones. publicBytes is an
  // estimate: sizeof(Value) each, plus the length of text values.
  std::size_t publics = 0, publicBytes = 0, symbols = 0;
  rt.forEachVisible([&](const xb::Runtime::VisibleVariable& var) {
    ++symbols;
    if (!var.isPublic) return;
    ++publics;
    publicBytes += sizeof(Value) + (var.value.isText() ? var.value.asText().size() : 0);
  });
  rest.heading(host::cp1252("Análisis de Memoria"), '=');
  rest.add(host::cp1252("   Memoria estática:"));
  rest.add("      Segmento de datos: 64k");
  rest.add(host::cp1252("      Tamaño inicial:       ") + std::to_string(sys.programSize) +
           " bytes  (SYMP=" + std::to_string(symbols) + ", Stack=" + std::to_string(sys.stackLimit) +
           ", Heap=" + std::to_string(sys.memoryInUse) + ")");
  rest.add("      Velmora Stack:      " + std::to_string(sys.stackLimit) + " bytes");
  rest.add("      " + std::to_string(publics) + " Static variables: " + std::to_string(publicBytes) + " bytes");
  rest.add("");
  rest.add(host::cp1252("   Memoria dinámica consumida:"));
  rest.add("      Valor actual  : " + std::to_string(sys.memoryInUse) + " bytes");
  rest.add(host::cp1252("      Valor más alto: ") + std::to_string(sys.memoryPeak) + " bytes");

  // The printout puts one extra blank line between the application and call sections; text joins
  // all four sections directly, since each heading already starts with a blank line.
  report.printout = app.text() + kEol + calls.text();
  report.text = app.text() + calls.text() + system.text() + rest.text();
  return report;
}

}  // namespace ui
