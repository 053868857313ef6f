/*
 * Puts into effect the script functions of the print channel and the bookkeeping behind them.
 * VKCONFIR (confirm) asks, then either waits for a ready printer port or opens a print file in the
 * temporary folder as the alternate output, noting it in the workstation's list that
 * deleteOwnPrintFiles later works from. One ChannelState per runtime is shared by
 * runStarted/runEnded, which count nested script runs, and by the output hook that registerChannel
 * installs. That hook holds back printer-channel text until the outermost runEnded sends it to the
 * port, so registerChannel must come before any run that prints directly.
 */
#include "scripts/channel.h"

#include <QSysInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>

#include "gui/services.h"
#include "gui/text.h"
#include "host/codepage.h"
#include "host/confine.h"
#include "host/dir.h"
#include "host/file.h"
#include "host/paths.h"
#include "host/services.h"
#include "scripts/runner.h"
#include "ui/wait.h"
#include "xb/error.h"
#include "xb/lib.h"
#include "xb/registry.h"
#include "xb/runtime.h"
#include "host/blanks.h"
#include "xb/vars.h"
#include "base/notice.h"

namespace scripts {
namespace {

using xb::Value;

// Names built by printFileName, "AI" plus six digits plus ".txt", match this mask, so
// deleteOwnPrintFiles accepts them.
constexpr const char* kPrintMask = "AI??????.txt";
constexpr const char* kDefaultQuestion = "Seleccione su opción";

// Kept as a runtime extension, so every caller of state(rt) on one runtime sees the same counters
// and buffer.
struct ChannelState {
  int depth = 0;           // nesting of script runs
  std::string outermost;   // the script of the outermost run
  // Filled by the output hook with printer-channel text and emptied only when the depth falls back
  // to zero.
  std::string directText;  // printer output waiting for the port
};

ChannelState& state(xb::Runtime& rt) { return rt.extension<ChannelState>(); }

// The caller's own variable: a script that did not create it gets the
// runtime's "variable does not exist" error.
void assignCallers(xb::Runtime& rt, const char* name, Value v) {
  // No variable is created here directly: the assignment happens only when the name can be found
  // after asking rt.variable for it.
  if (!rt.findVariable(name)) rt.variable(name);
  if (rt.findVariable(name)) rt.assign(name, std::move(v));
}

using host::trimmed;

// The temporary print folder as a host path.
std::optional<std::filesystem::path> tempFolder(xb::Runtime& rt) {
  auto p = host::resolve(trimmed(xb::textVariable(rt, "cDirTmpImpr", "TEMP\\")));
  if (!p) return std::nullopt;
  return *p;
}

// Both sides of the folder comparison in printFile go through here, so "TEMP\" and an equivalent
// spelling of it settle alike; when the filesystem call fails the path is only normalised
// lexically.
std::filesystem::path settled(const std::filesystem::path& p) {
  std::error_code ec;
  std::filesystem::path out = std::filesystem::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : out.lexically_normal();
}

// The workstation's name as a file name: letters, digits, "-" and "_".
std::string workstationName() {
  std::string out;
  for (QChar c : QSysInfo::machineHostName())
    if (c.isLetterOrNumber() || c == '-' || c == '_') out += static_cast<char>(c.toUpper().toLatin1());
  // For example "pc-07.local" gives "PC-07LOCAL", since the dot is dropped; a name left empty
  // becomes "ESTACION", and a long one is cut to 40 characters.
  return out.empty() ? std::string("ESTACION") : out.substr(0, 40);
}

// Entries are separated by CR LF and empty ones skipped, so "A\r\n\r\nB" gives {"A","B"}; text
// after the last CR LF is still a name, and a missing or unresolvable file gives an empty list.
std::vector<std::string> readList(const std::string& windowsPath) {
  std::vector<std::string> names;
  auto path = host::resolve(windowsPath);
  if (!path) return names;
  const std::string text = host::readFile(*path).value_or(std::string());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    if (end > pos) names.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return names;
}

void writeList(const std::string& windowsPath, const std::vector<std::string>& names) {
  auto path = host::resolve(windowsPath);
  if (!path) return;
  // An empty list erases the list file instead of leaving an empty one behind.
  if (names.empty()) {
    host::eraseFile(*path);
    return;
  }
  std::string text;
  for (const std::string& n : names) text += n + "\r\n";
  host::File f;
  // CreateAlways replaces the whole list; when the file cannot be opened exclusively, the list on
  // disk stays as it was.
  if (!f.open(*path, host::Access::ReadWrite, host::Share::Exclusive, host::Disposition::CreateAlways)) return;
  f.write(0, text.data(), text.size());
}

void noteOwnFile(xb::Runtime& rt, const std::string& fileName) {
  const std::string list = ownListPath(rt);
  std::vector<std::string> names = readList(list);
  // Compared without case in code page 1252, so each name appears in the list once.
  for (const std::string& n : names)
    if (host::equalNoCase1252(n, fileName)) return;
  names.push_back(fileName);
  writeList(list, names);
}

// Asks with the decision box; Conforme gets "S" or "N".
void decide(xb::Runtime& rt, const std::string& message, bool withoutAsking) {
  if (withoutAsking) {
    assignCallers(rt, "Conforme", Value::text("S"));
    return;
  }
  kit::MSGBEEP();
  int choice = kit::ALERT(message, {"&Continuar", "Ca&ncelar"}, base::noticeTitle());
  // Only the first button ("Continuar") gives "S"; any other result gives "N".
  assignCallers(rt, "Conforme", Value::text(choice == 1 ? "S" : "N"));
}

bool portReady() {
  const host::ServicesConfig& c = host::services().config();
  // A configured printer command counts as ready with no check; otherwise the device must exist,
  // or at least its parent folder must be a directory.
  if (!c.printerCommand.empty()) return true;
  std::error_code ec;
  return !c.printerDevice.empty() && (std::filesystem::exists(c.printerDevice, ec) ||
                                      std::filesystem::is_directory(c.printerDevice.parent_path(), ec));
}

// The print file named by SAL_DSK, which must lie in the temporary print
// folder; nothing (after the error handler) otherwise.
std::optional<std::filesystem::path> printFile(xb::Runtime& rt) {
  const std::string name = trimmed(xb::textVariable(rt, "SAL_DSK"));
  auto folder = tempFolder(rt);
  auto path = host::resolve(name);
  // For example, SAL_DSK "TEMP\AI123456.txt" with cDirTmpImpr "TEMP\" passes, while
  // "TEMP\SUB\X.txt" or an empty SAL_DSK falls to the error below.
  if (folder && path && !name.empty() && settled(path->parent_path()) == settled(*folder)) return *path;
  auto err = std::make_shared<xb::Error>(xb::kErrCreate, "VKCONFIR",
                                         host::cp1252("El archivo de impresión debe estar en la carpeta ") +
                                             xb::textVariable(rt, "cDirTmpImpr", "TEMP\\"));
  err->fileName = name;
  err->osCode = host::win::kAccessDenied;
  err->canDefault = true;
  rt.raise(err);
  return std::nullopt;
}

// True when path is now this print's: made new here, or left by a print
// that is over (nobody holds it open: a preview keeps its file open).
bool freeForThisPrint(const std::filesystem::path& path) {
  host::File f;
  // CreateNew succeeds only for a new file; for an existing one, the exclusive open succeeds only
  // when no one else holds it open.
  if (f.open(path, host::Access::ReadWrite, host::Share::Exclusive, host::Disposition::CreateNew)) return true;
  return static_cast<bool>(
      f.open(path, host::Access::ReadWrite, host::Share::Exclusive, host::Disposition::OpenExisting));
}

// The print file's name, in the folder SAL_DSK names: SAL_DSK's own when
// no other print holds it, else a new name of the mask that nobody has
// (scripts name their files from the clock, and two prints may read the
// same time). "" when none could be had.
std::string printFileName(const std::string& name, const std::filesystem::path& path) {
  if (freeForThisPrint(path)) return name;
  const std::size_t cut = name.find_last_of('\\');
  const std::string folder = cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
  constexpr int kNames = 1000000, kTries = 1000;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(host::services().now().time_since_epoch());
  // The search starts at the clock's milliseconds modulo a million and walks up to 1000
  // consecutive numbers, wrapping: a start of 999999 tries AI999999.txt, then AI000000.txt. The
  // first CreateNew that succeeds reserves the name by creating the file.
  const int start = static_cast<int>(ms.count() % kNames);
  for (int i = 0; i < kTries; ++i) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06d", (start + i) % kNames);
    const std::string candidate = folder + "AI" + digits + ".txt";
    auto p = host::resolve(candidate);
    host::File f;
    if (p && f.open(*p, host::Access::ReadWrite, host::Share::Exclusive, host::Disposition::CreateNew))
      return candidate;
  }
  return {};
}

void confirm(xb::Runtime& rt, bool ask) {
  xb::Settings& s = rt.settings();
  // The literal "TEMP" folder is made, whatever cDirTmpImpr names.
  if (auto folder = host::resolve("TEMP"); folder && !host::folderExists("TEMP")) host::makeFolder(*folder);
  if (ask)
    decide(rt, host::cp1252(kDefaultQuestion), false);
  else
    assignCallers(rt, "Conforme", Value::text("S"));
  assignCallers(rt, "ReciboPV", Value::text("RPV40"));
  const std::string conforme = xb::textVariable(rt, "Conforme");
  // Salir is set only when Conforme starts with "N" or "n"; an empty Conforme proceeds.
  const bool salir = !conforme.empty() && (conforme[0] == 'N' || conforme[0] == 'n');
  assignCallers(rt, "Salir", Value::logical(salir));
  if (salir) return;

  if (xb::logicalVariable(rt, "IMPRE") && !xb::logicalVariable(rt, "DISCO")) {
    // Direct printing repeats the message and the question until the port is ready. Declining
    // turns IMPRE off, clears the printer file and sets Salir.
    while (!portReady()) {
      ui::vkMensaj(rt, "Impresora no esta en linea");
      decide(rt, host::cp1252(kDefaultQuestion), false);
      if (xb::textVariable(rt, "Conforme") != "S") {
        rt.assign("IMPRE", Value::logical(false));
        xb::lib::setPrinterFile(rt, "");
        assignCallers(rt, "Salir", Value::logical(true));
        return;
      }
    }
    s.printer = true;
    s.console = false;
  } else {
    s.console = true;
    if (xb::logicalVariable(rt, "DISCO")) {
      // Printing to a file also sets IMPRE to .T. and turns the console off, so the text goes only
      // to the file.
      rt.assign("IMPRE", Value::logical(true));
      s.console = false;
      std::optional<std::filesystem::path> file = printFile(rt);
      if (!file) {
        assignCallers(rt, "Salir", Value::logical(true));
        return;
      }
      const std::string name = printFileName(trimmed(xb::textVariable(rt, "SAL_DSK")), *file);
      if (name.empty()) {
        kit::MsgStop(host::cp1252("No hay un nombre libre para el archivo de impresión en ") +
                         xb::textVariable(rt, "cDirTmpImpr", "TEMP\\"),
                     base::noticeTitle());
        assignCallers(rt, "Salir", Value::logical(true));
        return;
      }
      // When another name had to be chosen, SAL_DSK is changed to it, so the script's later uses
      // of SAL_DSK name the file actually opened.
      if (name != trimmed(xb::textVariable(rt, "SAL_DSK"))) {
        rt.assign("SAL_DSK", Value::text(name));
        if (auto moved = host::resolve(name)) file = *moved;
      }
      // The file is listed as the workstation's own only once it is open as the alternate file.
      if (xb::lib::setAlternateFile(rt, name, false)) {
        noteOwnFile(rt, host::fileNameToRuntime(file->filename().string()));
        s.alternate = true;
      }
    }
  }
  // Reached only by paths that did not return early: a cancelled or failed confirm leaves the
  // century setting as it was.
  s.century = false;
}

Value fnVkConfir(xb::Runtime& rt, xb::Args& a) {
  confirm(rt, a.optLogical(1, true));
  return {};
}

Value fnVkDecis(xb::Runtime& rt, xb::Args& a) {
  std::string message = a[1].isText() ? a[1].asText() : host::cp1252(kDefaultQuestion);
  // withoutAsking defaults to true, so VKDECIS called with only a message sets Conforme to "S"
  // without showing the box.
  decide(rt, message, a.optLogical(2, true));
  return {};
}

Value fnVkPonFec(xb::Runtime& rt, xb::Args& a) {
  // The frame makes Tabula and Espacio privates that VKHEADER.VK can see, and they end with this
  // call.
  xb::Frame frame(rt, "VKPONFEC");
  rt.declarePrivate("Tabula", a[1]);
  rt.declarePrivate("Espacio", a[2]);
  runScript(rt, "VKHEADER.VK");
  return {};
}

Value fnVkTitulo(xb::Runtime& rt, xb::Args&) {
  runScript(rt, "VKCABEZA.VK");
  return {};
}

Value fnDelImpresos(xb::Runtime& rt, xb::Args&) {
  deleteOwnPrintFiles(rt);
  return {};
}

Value fnAmplia(xb::Runtime&, xb::Args& a) { return Value::text(amplia(a.text(1))); }

Value fnParteLinea(xb::Runtime&, xb::Args& a) {
  auto [first, rest] = parteLinea(a.text(1), a.optNumber(2, 0));
  return xb::arrayOf({Value::text(first), Value::text(rest)});
}

const xb::FunctionEntry kChannelFunctions[] = {
    {"VKCONFIR", fnVkConfir},       {"VKDECIS", fnVkDecis}, {"VKPONFEC", fnVkPonFec},     {"VKTITULO", fnVkTitulo},
    {"DELIMPRESOS", fnDelImpresos}, {"AMPLIA", fnAmplia},   {"PARTELINEA", fnParteLinea},
};

}  // namespace

// A trailing blank is kept after the last character, and an empty or all-blank text gives "".
std::string amplia(std::string_view text) {
  std::string out;
  for (char c : trimmed(text)) {
    out += c;
    out += ' ';
  }
  return out;
}

// Blanks are cut off from the end until the part fits: "HOLA MUNDO LARGO" with nMax 10 becomes
// "HOLA MUNDO" (10 characters), and the rest starts after the blank, giving "LARGO". A too-long
// text with no blank at all gives {"", whole text}.
std::pair<std::string, std::string> parteLinea(std::string_view text, double nMax) {
  std::string first(text);
  bool cutAtBlank = true;
  while (static_cast<double>(first.size()) > nMax) {
    std::size_t blank = first.rfind(' ');
    if (blank == std::string::npos) {
      first.clear();
      cutAtBlank = false;
      break;
    }
    first.erase(blank);
  }
  if (first.empty() && !cutAtBlank) return {first, std::string(text)};
  std::size_t restStart = first.size() + 1;
  return {first, restStart < text.size() ? std::string(text.substr(restStart)) : std::string()};
}

std::string ownListPath(xb::Runtime& rt) {
  std::string folder = trimmed(xb::textVariable(rt, "cDirTmpImpr", "TEMP\\"));
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  // With cDirTmpImpr "TEMP" and the host name "pc-07", this gives "TEMP\PC-07.IMP".
  return folder + workstationName() + ".IMP";
}

std::vector<std::string> deleteOwnPrintFiles(xb::Runtime& rt) {
  std::vector<std::string> erased;
  std::string folder = trimmed(xb::textVariable(rt, "cDirTmpImpr", "TEMP\\"));
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  const std::string list = ownListPath(rt);
  std::vector<std::string> kept;
  for (const std::string& name : readList(list)) {
    // Only a plain name of the mask: the list lies in a shared folder.
    if (name.find_first_of("\\/:") != std::string::npos || !host::wildcardMatch(kPrintMask, name)) continue;
    auto path = host::resolve(folder + name);
    if (!path) continue;
    // An erased name leaves the list, as does one already gone (file or path not found). Any other
    // failure, such as a file a preview holds open, keeps the name listed for the next call.
    host::Status st = host::eraseFile(*path);
    if (st)
      erased.push_back(name);
    else if (st.code() != host::win::kFileNotFound && st.code() != host::win::kPathNotFound)
      kept.push_back(name);
  }
  writeList(list, kept);
  return erased;
}

void runStarted(xb::Runtime& rt, std::string_view script) {
  ChannelState& st = state(rt);
  // Only the outermost run records its script; nested runs only raise the depth.
  if (st.depth++ == 0) st.outermost = script;
}

void runEnded(xb::Runtime& rt) {
  ChannelState& st = state(rt);
  if (--st.depth > 0) return;
  st.outermost.clear();
  if (st.directText.empty()) return;
  // The buffer is moved out and cleared before sending, so the next run starts with an empty
  // buffer whatever the port does.
  std::string text = std::move(st.directText);
  st.directText.clear();
  sendToPrinterPort(text);
}

const std::string& outermostScript(xb::Runtime& rt) { return state(rt).outermost; }

bool sendToPrinterPort(std::string_view bytes) {
  if (host::services().printRaw(bytes)) return true;
  kit::MsgStop(host::cp1252("No se pudo enviar la impresión al puerto de la impresora."), base::noticeTitle());
  return false;
}

void registerChannel(xb::Runtime& rt) {
  rt.functions().add(kChannelFunctions);
  // Direct printing: the printer output without a printer file waits for
  // the end of the run.
  auto previous = rt.output;
  // The hook wraps the output that was already installed: printer-channel text is kept back for
  // the port, and every other channel goes on to the previous output when there is one.
  rt.output = [&rt, previous](xb::Channel ch, std::string_view text) {
    if (ch == xb::Channel::Printer)
      state(rt).directText += text;
    else if (previous)
      previous(ch, text);
  };
}

}  // namespace scripts
