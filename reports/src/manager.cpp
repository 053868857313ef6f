/*
 * Gives the report scripts two functions, MAKEVKFTE and EDITRPO, added to the runtime by
 * registerStoreManager. MAKEVKFTE opens the manager dialog for the vkFuente store. The dialog has
 * a 12-character name field and five options. On Aceptar, an option includes, extracts, empties or
 * lists scripts through the store calls, or runs the named script, and tellOutcome turns each
 * store failure into a message. EDITRPO lets the user pick a report file under the program's FORMS
 * folder and opens it in the external editor. Both refuse to start while any table is open and
 * then return logical true; otherwise they return NIL.
 */
#include "reports/manager.h"

#include <filesystem>

#include "base/maint.h"
#include "base/util.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/sbutton.h"
#include "gui/services.h"
#include "common.h"
#include "host/blanks.h"
#include "host/codepage.h"
#include "host/paths.h"
#include "host/services.h"
#include "reports/lookup.h"
#include "reports/runtime.h"
#include "reports/store.h"
#include "scripts/runner.h"
#include "shell/programs.h"
#include "xb/error.h"
#include "xb/registry.h"
#include "xb/runtime.h"
#include "base/notice.h"

namespace reports {
namespace {

using namespace detail;
using kit::nRGB;
using xb::Value;

// Emptying the store is refused when free space is at or below this amount, 10 MiB.
constexpr std::uint64_t kLeastFreeSpace = 10ull * 1024 * 1024;

bool refusedWhileTablesOpen(xb::Runtime& rt, const char* message) {
  if (!base::anyTableOpen(rt)) return false;
  kit::MsgStop(u(message), base::noticeTitle());
  return true;
}

// Free bytes on the program folder's drive, or 0 when the query fails, so a failed query also
// blocks emptying.
std::uint64_t freeSpace() {
  std::error_code ec;
  auto info = std::filesystem::space(host::programFolder(), ec);
  return ec ? 0 : info.available;
}

// Puts a comma every three digits from the right and right-aligns the result to 15 columns; longer
// results are not cut. For 1234567 a comma goes in before i=1 and before i=4, giving "1,234,567"
// after six leading blanks.
std::string grouped(std::uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return std::string(out.size() < 15 ? 15 - out.size() : 0, ' ') + out;
}

// While another workstation holds the store: the opener's question.
bool askAgain() {
  base::vkBell();
  return base::decis(u("FICHERO vkFuente NO ESTA DISPONIBLE. ¿ Desea reintentar ?")) == "S";
}

// Tells the user why an operation on the store did nothing.
void tellOutcome(const StoreResult& r, const std::string& name) {
  switch (r.outcome) {
    case StoreOutcome::Done:
    case StoreOutcome::Busy:  // the user chose to stop waiting
      return;
    // NoLooseScript and NotStored show the same text and differ only in the sound played.
    case StoreOutcome::NoLooseScript:
      kit::MSGBEEP();
      kit::ALERT(u("El formato ") + name + u(" no existe"), {}, base::noticeTitle());
      return;
    case StoreOutcome::NotStored:
      base::vkBell();
      kit::ALERT(u("El formato ") + name + u(" no existe"), {}, base::noticeTitle());
      return;
    case StoreOutcome::BadName:
      kit::MSGBEEP();
      // r.detail is appended to the trimmed name inside the quotes, so the user sees the whole
      // name that was rejected.
      kit::ALERT(u("El nombre \"") + host::rtrimmed(name) + r.detail +
                     u("\" no es válido para un formato;no puede llevar \\, /, : ni .."),
                 {}, base::noticeTitle());
      return;
    case StoreOutcome::NotContiguous:
      kit::MSGBEEP();
      kit::ALERT(u("Las posiciones de los formatos en vkFuente no son consecutivas;"
                   "el Manejador no lo modifica. Por favor verifique."),
                 {}, base::noticeTitle());
      return;
    case StoreOutcome::Failed:
      kit::MSGBEEP();
      kit::ALERT(u("No se pudo completar el proceso; el Manejador quedó como estaba.;") + r.detail, {},
                 base::noticeTitle());
      return;
  }
}

void emptyTheStore() {
  const std::uint64_t before = freeSpace();
  // Button 2 is Si; any other answer returns before anything is measured or changed.
  if (kit::ALERT(u("Desea continuar ?"), {"  &No  ", "  &Si  "}, base::noticeTitle()) != 2) return;
  // This check uses the space measured before the question, and failing it throws
  // xb::QuitException instead of returning.
  if (before <= kLeastFreeSpace) {
    kit::ALERT(u("Espacio insuficiente ") + grouped(before));
    throw xb::QuitException{};
  }
  StoreResult r = emptyStore(nullptr, askAgain);
  tellOutcome(r, {});
  if (!r.ok()) return;
  const std::uint64_t after = freeSpace();
  // The space used is the drop in free space; if free space grew in the meantime, 0 is shown
  // rather than a wrapped unsigned difference.
  kit::ALERT(u("Espacio consumido=") + grouped(before > after ? before - after : 0));
}

// The option chosen on the manager, applied to the typed name.
void applyOption(xb::Runtime& rt, int option, std::string& name) {
  // Options follow the radio order 1 to 5; 0, meaning nothing picked, does nothing.
  switch (option) {
    case 1:
      tellOutcome(includeScript(name, askAgain), name);
      break;
    case 2:
      tellOutcome(extractScript(name, askAgain), name);
      break;
    case 3:
      emptyTheStore();
      break;
    case 4:
      scripts::runScript(rt, name);
      break;
    case 5: {
      std::vector<StoreEntry> entries;
      StoreResult r = readDirectory(&entries, askAgain);
      if (!r.ok()) {
        tellOutcome(r, name);
        break;
      }
      std::vector<std::vector<std::string>> rows;
      for (const StoreEntry& e : entries) rows.push_back({e.name});
      ListLook look;
      look.title = "Seleccione Formato";
      look.widthAdd = -260;
      if (auto chosen = lookupList(rt, rows, {"Nombre"}, look)) {
        // The picked name is padded or cut to 12 characters, the width the name field was created
        // with, so it behaves like a typed name.
        name = rows[static_cast<std::size_t>(*chosen)][0];
        name.resize(12, ' ');
      }
      break;
    }
    default:
      break;
  }
}

// Both return logical true only when the call was refused because tables are open, and NIL
// otherwise.
Value fnMakeVkFte(xb::Runtime& rt, xb::Args&) { return storeManager(rt) ? Value::logical(true) : Value(); }
Value fnEditRpo(xb::Runtime& rt, xb::Args&) { return editScript(rt) ? Value::logical(true) : Value(); }

const xb::FunctionEntry kManagerFunctions[] = {
    {"MAKEVKFTE", fnMakeVkFte},
    {"EDITRPO", fnEditRpo},
};

}  // namespace

bool storeManager(xb::Runtime& rt) {
  // _FORM is declared before the open-table check, so it exists even when the manager is refused.
  rt.declarePublic("_FORM", xb::arrayOf({Value::text("EXT")}));
  if (refusedWhileTablesOpen(rt, "Cierre todos los procesos que estén en uso para ingresar al Manejador de Informes."))
    return true;
  kit::MSGBEEP();
  if (kit::ALERT(u("Utilice este proceso con precaución y UNICAMENTE\r\nsi está familiarizado con la elaboración de "
                   "reportes\r\no procesos de programación\r\n\r\nDesea continuar ?"),
                 {"   &No   ", "   &Si   "}, u("Precaución............")) != 2)
    return false;

  // The name starts as 12 blanks; that length sets the width of the field, and the "@!" picture
  // turns the input to upper case.
  std::string name(12, ' ');
  double option = 0;
  kit::TDialog dlg(0, 0, 230, 360, u("Manejador de Informes/Procesos"), nullptr, true);
  dlg.SetColor(nRGB(0, 0, 0), nRGB(239, 239, 239));
  auto* frame = new kit::TGroup(&dlg, 6, 8, 62, 352, u("Formato"));
  frame->lower();
  auto* caption = new kit::TSay(&dlg, 26, 20, 60, 20, {});
  caption->SetText("Nombre:");
  auto* field = new kit::TGet(&dlg, 24, 90, 130, 22, kit::Binding::of(name), "@!");
  field->setAccessibleName("Nombre");
  caption->setBuddy(field);
  auto* options = new kit::TGroup(&dlg, 68, 8, 188, 352, u("Opción"));
  options->lower();
  auto* radio = new kit::TRadMenu(&dlg, 86, 20, 200, 20,
                                  {u("&Incluir en el Manejador"), u("E&xtraer del Manejador"),
                                   u("&Vaciar el Manejador"), u("E&jecutar"), u("&Listar")},
                                  kit::Binding::of(option));
  // No option is chosen until the user picks one.
  option = 0;
  for (QRadioButton* item : radio->aItems()) item->setChecked(false);
  kit::TSButton::Look look;
  look.cBmpNormal = "OK1";
  look.cBmpOver = "OK2";
  auto colours = [](kit::TSButton* b) {
    b->bClrText = [](const kit::TSButton& self) { return self.lMouseOver() ? nRGB(255, 255, 255) : nRGB(0, 0, 0); };
  };
  // Each option is followed by a field refresh, because option 5 can replace name, and by
  // DBCLOSEAREA on the current work area.
  auto* accept = new kit::TSButton(&dlg, 196, 170, 86, 26, "&Aceptar", look, [&] {
    applyOption(rt, static_cast<int>(option), name);
    field->Refresh();
    field->setFocus();
    std::vector<Value> none;
    rt.callFunction("DBCLOSEAREA", none);
  });
  colours(accept);
  look.cBmpNormal = "Exit1";
  look.cBmpOver = "Exit2";
  auto* leave = new kit::TSButton(&dlg, 196, 264, 86, 26, "&Salir", look, [&] { dlg.End(kit::IDCANCEL); });
  colours(leave);
  kit::TDialog::Activation how;
  how.init = [field](kit::TDialog&) { field->setFocus(); };
  dlg.Activate(how);
  // Returns false once the dialog has ended, however it was closed.
  return false;
}

bool editScript(xb::Runtime& rt) {
  if (refusedWhileTablesOpen(rt, "Cierre todos los procesos que estén en uso para ingresar a Edición de Informes."))
    return true;
  const std::string chosen = kit::cGetFile("Informe (*.*) |*.*|Adicional usuario (*.*) |*.*",
                                           u("Seleccione un Informe"), (host::programFolder() / "FORMS").string());
  // An empty path means the file dialog was cancelled.
  if (chosen.empty()) return false;
  // The path goes to the editor as its own argument: blanks or quotes in
  // it cannot split it or reach a shell.
  if (!host::services().startProgram("editor", {chosen})) shell::programNotStarted(u("Edición de Informes"), "editor");
  return false;
}

void registerStoreManager(xb::Runtime& rt) { rt.functions().add(kManagerFunctions); }

}  // namespace reports
