// Start-up repair, general maintenance, the presence check and the
// maintenance semaphore; registration by name.
#include "base/maint.h"

#include <string_view>
#include <vector>

#include "gui/controls.h"
#include "gui/services.h"
#include "gui/xbase_bridge.h"
#include "base/progress.h"
#include "host/codepage.h"
#include "xb/registry.h"
#include "host/blanks.h"
#include "xb/areas.h"
#include "xb/call.h"
#include "xb/lib_areas.h"
#include "xb/tables.h"
#include "xb/vars.h"
#include "base/notice.h"
#include "base/opener.h"

namespace base {

using xb::Args;
using xb::Runtime;
using xb::Value;

namespace {

constexpr long long kReadWriteExclusive = 2 | 0x10;  // FOPEN: read and write, nobody else

using xb::call;

using host::rtrimmed;

// Per-runtime holder of the dialog installed by setProgressDialog; while it is empty,
// runWithProgress runs every pass with NoProgress.
struct ProgressHook {
  ProgressDialog dialog;
};

// Shows nothing: a pass run with no dialog.
class NoProgress final : public PassProgress {
 public:
  void setTotal(int) override {}
  void setStep(int) override {}
  void setText(const std::string&) override {}
  void end() override {}
};

// One catalogue pass inside a progress dialog.
void runPass(Runtime& rt, ProgressPlace place, MaintenancePass MaintenancePasses::*pass, const char* text,
             const char* title) {
  // The pass is picked by member pointer from this runtime's MaintenancePasses; a pass left unset
  // is skipped inside the progress wrapper, which still runs with its text and title.
  const MaintenancePass run = maintenancePasses(rt).*pass;
  runWithProgress(
      rt, place,
      [&](PassProgress& progress) {
        if (run) run(rt, progress);
      },
      host::cp1252(text), host::cp1252(title));
}

// A result that is not a number counts as a failed open and becomes -1, like a negative handle.
long long fopen(Runtime& rt, const std::string& file, long long mode) {
  Value h = call(rt, "FOPEN", {Value::text(file), Value::integer(mode)});
  return h.isNumber() ? static_cast<long long>(h.asNumber()) : -1;
}

// Seeks to offset 0 from the start and writes one byte; true only when FWRITE reports exactly one
// byte written.
bool writeFirstByte(Runtime& rt, long long handle, char byte) {
  call(rt, "FSEEK", {Value::integer(handle), Value::integer(0), Value::integer(0)});
  Value n = call(rt, "FWRITE", {Value::integer(handle), Value::text(std::string(1, byte)), Value::integer(1)});
  return n.isNumber() && n.asNumber() == 1;
}

// A result that is not a logical counts as a failed close.
bool fclose(Runtime& rt, long long handle) {
  Value ok = call(rt, "FCLOSE", {Value::integer(handle)});
  return ok.isLogical() && ok.asLogical();
}

bool fileExists(Runtime& rt, const std::string& file) {
  Value v = call(rt, "FILE", {Value::text(file)});
  return v.isLogical() && v.asLogical();
}

// One attempt at the semaphore: the handle, or -1 while another holds it.
long long trySemaphore(Runtime& rt, const std::string& file) {
  // An existing file is opened for exclusive read and write; a missing one is created with FCREATE
  // and its numeric result taken as the handle.
  long long h = fileExists(rt, file) ? fopen(rt, file, kReadWriteExclusive)
                                     : static_cast<long long>(call(rt, "FCREATE", {Value::text(file)}).asNumber());
  if (h < 0) return -1;
  // Holding the exclusive open makes the semaphore ours: a "%" found here
  // was left by a holder that died, since a live one keeps us out.
  if (!writeFirstByte(rt, h, '%')) {
    // The handle is closed on a failed write so this attempt does not go on holding the file.
    fclose(rt, h);
    return -1;
  }
  return h;
}

}  // namespace

// One MaintenancePasses per runtime, kept in its extension storage and shared by runPass and
// whoever installs the passes.
MaintenancePasses& maintenancePasses(Runtime& rt) { return rt.extension<MaintenancePasses>(); }

void setProgressDialog(Runtime& rt, ProgressDialog dialog) { rt.extension<ProgressHook>().dialog = std::move(dialog); }

// With a dialog installed, the dialog receives the pass and is responsible for running it;
// otherwise the pass runs at once with NoProgress and place, text and title go unused.
void runWithProgress(Runtime& rt, ProgressPlace place, const ProgressPass& pass, const std::string& text,
                     const std::string& title) {
  const ProgressDialog& dialog = rt.extension<ProgressHook>().dialog;
  if (dialog) {
    dialog(rt, place, pass, text, title);
    return;
  }
  NoProgress none;
  pass(none);
}

// Areas 1 to kRegistryAreas are scanned; an alias that is blank after right-trimming counts as
// free, and no table engine means no table is open.
bool anyTableOpen(Runtime& rt) {
  xb::DbfAreas* areas = xb::dbfAreas(rt);
  if (!areas) return false;
  for (int n = 1; n <= kRegistryAreas; ++n)
    if (!rtrimmed(areas->workspace().alias(n)).empty()) return true;
  return false;
}

// The name is the text of G_CAMINO with "VKSemaph" appended directly, so no separator is added
// between them.
std::string semaphoreFile(Runtime& rt) { return xb::textVariable(rt, "G_CAMINO") + "VKSemaph"; }

// Each round makes nTries attempts back to back with no wait; then the box asks, "Abandonar"
// (button 1) returns kSemaphoreAbandoned and any other answer starts a new round. With nTries of 0
// or less the box appears at once every round.
long long semLock(Runtime& rt, int nTries) {
  const std::string file = semaphoreFile(rt);
  while (true) {
    for (int attempt = 0; attempt < nTries; ++attempt) {
      long long h = trySemaphore(rt, file);
      if (h >= 0) return h;
    }
    int choice = kit::ALERT(host::cp1252("El Semáforo está en rojo"), {"Abandonar", "Seguir"}, base::noticeTitle());
    if (choice == 1) return kSemaphoreAbandoned;
  }
}

// The first byte is cleared before closing; the result is FCLOSE's alone, so a failed write does
// not change it.
bool semUnlock(Runtime& rt, long long handle) {
  writeFirstByte(rt, handle, '\0');
  return fclose(rt, handle);
}

// A missing file counts as free; open mode 0 fails while a holder keeps its exclusive open.
bool semStatus(Runtime& rt) {
  const std::string file = semaphoreFile(rt);
  if (!fileExists(rt, file)) return true;
  // A holder keeps the file open exclusively: a file we can open is free.
  long long h = fopen(rt, file, 0);
  if (h < 0) return false;
  fclose(rt, h);
  return true;
}

// Clears a semaphore left marked by a holder that is gone: it succeeds only when nobody holds the
// file, and returns true only when both the write and the close succeed; a missing file is true.
bool semCrash(Runtime& rt) {
  const std::string file = semaphoreFile(rt);
  if (!fileExists(rt, file)) return true;
  long long h = fopen(rt, file, kReadWriteExclusive);
  if (h < 0) return false;
  bool wrote = writeFirstByte(rt, h, '\0');
  return fclose(rt, h) && wrote;
}

// Returns kSemaphoreAbandoned when the presence table cannot be used, kUsersActive when another
// terminal is active, or otherwise the handle semLock gives after five tries per round.
long long verifUsua(Runtime& rt) {
  xb::setVariable(rt, "VKUSERS", Value::text("vkUsers"));
  xb::setVariable(rt, "USERTERMIN", Value::text("SERVIDOR.000"));
  // Example: "SERVIDOR.000" is exactly 12 characters, so the whole name is this terminal's prefix.
  const std::string self = xb::textVariable(rt, "USERTERMIN").substr(0, 12);
  // The presence table is opened and closed through the registered routines,
  // which another module may put in their place.
  Value opened = call(rt, "ABRIR", {Value::text("Tmp"), Value::text(xb::textVariable(rt, "VKUSERS")), Value::text("")});
  // ABRIR also answers false for an alias already open, so the scan still goes on when TMP is in
  // use.
  if (!(opened.isLogical() && opened.asLogical())) {
    Value used = call(rt, "USADA", {Value::text("TMP")});
    if (!(used.isLogical() && used.asLogical())) return kSemaphoreAbandoned;
  }
  for (xb::goTop(rt); !xb::atEof(rt); xb::skipRecords(rt)) {
    const Value terminal = rt.evalText("Tmp->TERMINAL");
    const Value activo = rt.evalText("Tmp->ACTIVO");
    // compare(0, n, self) matches when TERMINAL begins with this terminal's name, so longer padded
    // texts still match.
    const bool isSelf = terminal.isText() && terminal.asText().compare(0, self.size(), self) == 0;
    // Only an ACTIVO of "S" after right-trimming counts; this terminal's own records are skipped
    // whatever they hold.
    if (!isSelf && activo.isText() && rtrimmed(activo.asText()) == "S") {
      kit::ALERT(host::cp1252("Por favor reintente más tarde.;En el momento hay Usuarios usando el Sistema."), {},
                 base::noticeTitle());
      call(rt, "CERRAR", {Value::text("Tmp")});
      return kUsersActive;
    }
  }
  call(rt, "CERRAR", {Value::text("Tmp")});
  // The semaphore is taken only after the presence table is closed again.
  return semLock(rt, 5);
}

// The selected area is saved first and selected again after the create and index passes.
void iniArc(Runtime& rt) {
  xb::Frame frame(rt, "INIARC");
  xb::WorkAreas* areas = rt.workAreas();
  const int area = areas ? areas->currentArea() : 0;
  runPass(rt, ProgressPlace::Screen, &MaintenancePasses::create, "Procesando datos...", "Por favor espere");
  runPass(rt, ProgressPlace::Screen, &MaintenancePasses::index, "Procesando datos...", "Por favor espere");
  if (areas) areas->selectArea(area);
}

void autoMantenimiento(Runtime& rt) {
  xb::Frame frame(rt, "AUTOMANTEN");
  if (anyTableOpen(rt)) {
    kit::MsgStop(host::cp1252("Cierre todos los procesos que estén en uso para proceder con automantenimiento."),
                 base::noticeTitle());
    return;
  }
  // Only the first button continues; any other answer leaves without touching the semaphore.
  if (kit::ALERT("Proceder con Automantenimiento General ?", {"&Continuar", " &Salir  "}, host::cp1252("Atención")) !=
      1)
    return;
  const long long handle = verifUsua(rt);
  // No semaphore is held in these two cases, so there is nothing to give back.
  if (handle == kUsersActive || handle == kSemaphoreAbandoned) return;
  // The semaphore is given back however the passes end; a failure while
  // giving it back must not replace the one that ended the passes.
  struct Release {
    Runtime& rt;
    long long h;
    ~Release() {
      try {
        semUnlock(rt, h);
      } catch (...) {
      }
    }
  } release{rt, handle};
  // Passes run in a fixed order on the main window: create, then pack, then index.
  runPass(rt, ProgressPlace::MainWindow, &MaintenancePasses::create, "Procesando datos...", "Por favor espere");
  runPass(rt, ProgressPlace::MainWindow, &MaintenancePasses::pack, "Procesando datos...", "Por favor espere.....");
  runPass(rt, ProgressPlace::MainWindow, &MaintenancePasses::index, "Reindexando datos...", "Por favor espere.....");
}

namespace {

Value fnIniArc(Runtime& rt, Args&) {
  iniArc(rt);
  return {};
}

Value fnAutoManten(Runtime& rt, Args&) {
  autoMantenimiento(rt);
  return {};
}

Value fnVerifUsua(Runtime& rt, Args&) { return Value::integer(verifUsua(rt)); }

Value fnSemLock(Runtime& rt, Args& a) {
  // Without a numeric first argument, each round makes 200 tries.
  const int tries = a.type(1) == xb::Type::Number ? static_cast<int>(a.integer(1)) : 200;
  return Value::integer(semLock(rt, tries));
}

Value fnSemUnlock(Runtime& rt, Args& a) { return Value::logical(semUnlock(rt, a.integer(1))); }
Value fnSemStatus(Runtime& rt, Args&) { return Value::logical(semStatus(rt)); }
Value fnSemCrash(Runtime& rt, Args&) { return Value::logical(semCrash(rt)); }

// Names the program calls, each mapped to its entry above.
const xb::FunctionEntry kMaintFunctions[] = {
    {"INIARC", fnIniArc},       {"AUTOMANTEN", fnAutoManten}, {"VERIFUSUA", fnVerifUsua}, {"SEMLOCK", fnSemLock},
    {"SEMUNLOCK", fnSemUnlock}, {"SEMSTATUS", fnSemStatus},   {"SEMCRASH", fnSemCrash},
};

}  // namespace

void registerMaint(Runtime& rt) { rt.functions().add(kMaintFunctions); }

}  // namespace base
