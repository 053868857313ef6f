#include "backup/dialogs.h"

#include <QTimer>
#include <algorithm>
#include <system_error>

#include "backup/archive.h"
#include "backup/restore_check.h"
#include "backup/scan.h"
#include "base/maint.h"
#include "base/util.h"
#include "gui/alert.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/placement.h"
#include "gui/protect.h"
#include "gui/sbutton.h"
#include "gui/services.h"
#include "host/codepage.h"
#include "host/dir.h"
#include "host/file.h"
#include "host/paths.h"
#include "host/services.h"
#include "shell/settings.h"
#include "ui/labels.h"
#include "ui/meter.h"
#include "ui/meter_dialog.h"
#include "xb/areas.h"
#include "xb/registry.h"
#include "xb/tables.h"
#include "base/notice.h"

namespace fs = std::filesystem;

namespace backup {
namespace {

using kit::nRGB;
using xb::Value;

constexpr int kUnit = 2;  // screen pixels per dialog unit of the code
constexpr kit::Color kSand = nRGB(224, 214, 143);
constexpr kit::Color kFieldText = nRGB(80, 80, 80);
constexpr kit::Color kFieldPane = nRGB(220, 220, 220);

MediumFactory& mediumFactory() {
  static MediumFactory f;
  return f;
}

std::unique_ptr<Medium> mediumAt(const fs::path& mount) {
  if (mediumFactory()) return mediumFactory()(mount);
  return std::make_unique<Medium>(mount);
}

std::string shown(const fs::path& p) { return host::fileNameToRuntime(p.string()); }

// A dialog built in code: a normal title bar, a frame without one, or a
// pop-up without either.
enum class Frame { Titled, FrameOnly, Popup };

kit::TDialog* codeDialog(int bottom, int right, const std::string& title, Frame frame) {
  auto* d = new kit::TDialog(0, 0, bottom, right, title, nullptr, true);
  if (frame == Frame::FrameOnly)
    d->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
  else if (frame == Frame::Popup)
    d->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  d->SetColor(nRGB(0, 0, 0), kSand);
  return d;
}

// Runs d modal, centred on the window the user was working in when it
// opened: the dialogs have no parent of their own to centre on.
void activate(kit::TDialog* d, kit::TDialog::Activation how = {}) {
  kit::centreOn(d, kit::startingWindow());
  how.centered = false;
  d->Activate(std::move(how));
}

kit::TSay* say(QWidget* parent, int row, int col, int w, int h, const std::string& text, const kit::TFont& font,
               kit::Color textColor = nRGB(0, 0, 0), kit::Color pane = kSand) {
  auto* s = new kit::TSay(parent, row * kUnit, col * kUnit, w * kUnit, h * kUnit, {});
  s->SetFont(font);
  s->SetColor(textColor, pane);
  s->SetText(text);
  return s;
}

// A read-only, centred field in grey.
kit::TSay* field(QWidget* parent, int row, int col, int w, int h, const std::string& text, const kit::TFont& font) {
  kit::TSay* s = say(parent, row, col, w, h, text, font, kFieldText, kFieldPane);
  s->setAlignment(Qt::AlignCenter);
  s->setAutoFillBackground(true);
  s->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  return s;
}

kit::TSButton* button(QWidget* parent, int row, int col, int w, int h, const std::string& caption, const char* normal,
                      const char* over, const std::string& tooltip, std::function<void()> action,
                      const kit::TFont& font) {
  kit::TSButton::Look look;
  look.cBmpNormal = normal ? normal : "";
  look.cBmpOver = over ? over : look.cBmpNormal;
  auto* b = new kit::TSButton(parent, row * kUnit, col * kUnit, w * kUnit, h * kUnit, caption, look, std::move(action));
  b->SetFont(font);
  b->SetToolTip(tooltip);
  // Red caption under the mouse; grey while disabled.
  b->bClrText = [](const kit::TSButton& self) {
    if (!self.lEnabled()) return nRGB(160, 160, 160);
    return self.lMouseOver() ? nRGB(255, 0, 0) : nRGB(0, 0, 0);
  };
  return b;
}

kit::TGroup* group(QWidget* parent, int top, int left, int bottom, int right) {
  auto* g = new kit::TGroup(parent, top * kUnit, left * kUnit, bottom * kUnit, right * kUnit, "");
  g->lower();
  return g;
}

void tone(int times) {
  for (int i = 0; i < times; ++i) host::services().playTone(900, 110);  // two clock ticks
}

fs::path programFolder() { return host::programFolder(); }
fs::path workFile() { return programFolder() / kWorkFile; }

void eraseWorkFile() {
  std::error_code ec;
  fs::remove(workFile(), ec);
}

std::string readListFile() {
  auto p = host::resolve(kListFile);
  if (!p) return {};
  std::error_code ec;
  if (!fs::is_regular_file(*p, ec)) return {};
  return host::readFile(*p).value_or(std::string());
}

// What one backup run carries from dialog to dialog.
struct BackupRun {
  FileList list;
  std::uint64_t archiveSize = 0;
  Destination destination;
};

// ---------------------------------------------------------------- presence

// The entry dialog's second check: no other workstation marked active in the
// presence table. False (after its notice) when one is, or when the table
// cannot be opened.
bool nobodyElseActive(xb::Runtime& rt) {
  Value* users = rt.findVariable("VKUSERS");
  const std::string file = users && users->isText() && !users->asText().empty() ? users->asText() : "vkUsers.dbf";
  if (!base::netUse(rt, file, "tmp")) return false;
  Value* user = rt.findVariable("USER");
  std::string self = user && user->isText() ? user->asText().substr(0, 12) : std::string();
  while (!self.empty() && self.back() == ' ') self.pop_back();
  bool busy = false;
  for (xb::goTop(rt); !xb::atEof(rt); xb::skipRecords(rt)) {
    const Value activo = rt.evalText("tmp->ACTIVO");
    const Value terminal = rt.evalText("tmp->TERMINAL");
    const bool active = activo.isText() && !activo.asText().empty() && activo.asText()[0] == 'S';
    const bool isSelf = terminal.isText() && terminal.asText().compare(0, self.size(), self) == 0;
    if (active && !isSelf) {
      busy = true;
      break;
    }
  }
  if (dbf::WorkArea* tmp = xb::aliasArea(rt, "tmp")) {
    xb::KeepArea keep(rt.workAreas(), tmp->number());
    xb::closeCurrentArea(rt);
  }
  if (busy)
    kit::MsgStop(host::cp1252("Por favor reintente más tarde.\r\nEn el momento hay Usuarios usando el Sistema."),
                 base::noticeTitle());
  return !busy;
}

// ---------------------------------------------------------------- copy

// What backup and restore tell alike while they work with media: errors with
// the warning sound, the bar moved with messages let through.
MediaDialog mediaDialog(std::function<void(int)> setBar) {
  MediaDialog d;
  d.error = [](const std::string& m, const std::string& t) {
    kit::MSGBEEP();
    kit::MsgStop(m, t);
  };
  d.progress = [setBar = std::move(setBar)](int p) {
    setBar(p);
    kit::SysRefresh();
  };
  return d;
}

bool saveToMedia(const fs::path& mount, kit::TSay* status, kit::TMeter* bar) {
  std::unique_ptr<Medium> medium = mediumAt(mount);
  const std::string where = shown(mount);
  MediaDialog d = mediaDialog([bar](int p) { bar->Set(p); });
  d.insert = [&](int n) {
    tone(1);
    return kit::ALERT(host::cp1252("Introduzca el diskette de COPIA ") + pieceId(n) + ";     En la unidad " + where,
                      {"&Continuar", "&Salir"}, host::cp1252("Seleccione una opción")) == 1;
  };
  d.notPresent = [] {
    kit::MsgInfo(host::cp1252("Verifique que el diskette se encuentre en la unidad"), "Error.....");
  };
  d.overwrite = [&] {
    tone(3);
    return kit::ALERT(host::cp1252("El diskette de la unidad ") + where + host::cp1252(" ya contiene datos."),
                      {"&Sobreescribirlos", "&Salir sin respaldar"}, host::cp1252("Seleccione una opción")) == 1;
  };
  d.status = [status](const std::string& s) { status->SetText(s); };
  const bool ok = spreadOverMedia(workFile(), *medium, d);
  if (ok) eraseWorkFile();
  return ok;
}

bool saveToFolder(const fs::path& folder) {
  const fs::path target = folder / (std::string(kBaseName) + ".PK1");
  Outcome o = copyWhole(workFile(), target);
  if (!o) {
    kit::MSGBEEP();
    kit::MsgStop(host::cp1252("No se pudo guardar la copia en ") + shown(target) + "\r\n" + o.error, "Error");
    return false;
  }
  if (!host::services().playWave("LASER.WAV")) kit::MSGBEEP();
  kit::MsgInfo(host::cp1252("Copia terminada. Ficheros respaldados en ") + shown(target),
               host::cp1252("Copia terminada"));
  return true;
}

// ---------------------------------------------------------------- dialogs

void destinationDialog(BackupRun& run) {
  const kit::TFont font("Ms Sans Serif", 0, -12);
  kit::TDialog* d =
      codeDialog(235, 400, std::string(kBackupTitle) + "  -  Guardar Copia de Seguridad", Frame::FrameOnly);
  group(d, 0, 5, 82, 195);
  say(d, 7, 9, 180, 10, host::cp1252("Empresa:  ") + kCompanyText, font);
  say(d, 17, 9, 180, 10, host::cp1252("Tamaño del archivo comprimido:  ") + withThousands(run.archiveSize) + " bytes",
      font);
  say(d, 29, 9, 28, 10, "Destino:", font);
  auto destText = [&run] {
    return run.destination.kind == DestinationKind::Removable
               ? shown(run.destination.path) + host::cp1252(" (extraíble)")
               : shown(run.destination.path);
  };
  kit::TSay* dest = field(d, 28, 38, 70, 10, destText(), font);
  dest->setObjectName(QStringLiteral("destino"));
  button(
      d, 27, 110, 60, 12, "Cambiar &Drive", nullptr, nullptr, "",
      [&run, dest, destText] {
        std::string chosen = kit::cGetDir("Cambiar carpeta", shown(run.destination.path));
        while (!chosen.empty() && chosen.back() == ' ') chosen.pop_back();
        if (chosen.empty()) return;
        run.destination = {DestinationKind::Folder, fs::path(host::toUtf8(chosen))};
        dest->SetText(destText());
      },
      font);
  say(d, 42, 9, 180, 10, host::cp1252("Nombre de la Copia:  ") + kBaseName, font);
  double barValue = 0;
  auto* bar = new kit::TMeter(d, 57 * kUnit, 20 * kUnit, 160 * kUnit, 8 * kUnit, kit::Binding::of(barValue), 100);
  kit::TSay* status = say(d, 67, 9, 170, 12, " ", font);
  bool closing = false;
  kit::TSButton* save = nullptr;
  save = button(
      d, 90, 28, 60, 12, "&Guardar Copia", "Ok1", "Ok2", "Guardar Backup en destino",
      [&] {
        save->Disable();
        kit::MSGBEEP();
        kit::CursorWait();
        bool ok = false;
        kit::protectedCall("backup copy", [&] {
          ok = run.destination.kind == DestinationKind::Removable ? saveToMedia(run.destination.path, status, bar)
                                                                  : saveToFolder(run.destination.path);
        });
        kit::CursorArrow();
        if (ok) {
          closing = true;
          d->End(kit::IDOK);
        } else {
          save->Enable();
        }
      },
      font);
  button(
      d, 90, 109, 45, 12, "&Cancelar", "Exit1", "Exit2", "Cancela la copia",
      [&] {
        closing = true;
        d->End(kit::IDCANCEL);
      },
      font);
  kit::TDialog::Activation how;
  how.valid = [&](kit::TDialog&) { return closing; };
  activate(d, std::move(how));
  delete d;
}

void compressionDialog(BackupRun& run) {
  const kit::TFont font("Ms Sans Serif", 0, -12);
  kit::TDialog* d = codeDialog(220, 400, std::string(kBackupTitle) + "  -  Comprimiendo Archivos", Frame::FrameOnly);
  group(d, 0, 5, 78, 195);
  say(d, 7, 9, 180, 10, host::cp1252("Empresa:  ") + kCompanyText, font);
  field(d, 18, 30, 60, 10, countText(run.list.files.size()), font);
  field(d, 18, 100, 76, 10, bytesText(run.list.totalBytes), font);
  kit::TSay* line1 = say(d, 30, 6, 189, 10, " ", font);
  line1->setObjectName(QStringLiteral("estado1"));
  kit::TSay* line2 = say(d, 67, 6, 189, 10, " ", font);
  line2->setObjectName(QStringLiteral("estado2"));
  double fileValue = 0;
  auto* fileBar = new kit::TMeter(d, 40 * kUnit, 20 * kUnit, 160 * kUnit, 8 * kUnit, kit::Binding::of(fileValue), 100);
  ui::MeterOptions mo;
  mo.nTotal = 100;
  mo.nClrBar1 = nRGB(0, 0, 0);
  mo.nClrBar2 = nRGB(255, 0, 0);
  mo.nTipo = 2;
  ui::TVMeter* overall = ui::TVMeter::New(d, 55 * kUnit, 20 * kUnit, {}, 160 * kUnit, 8 * kUnit, true, mo);
  bool closing = false, next = false;
  kit::TSButton* cont = button(
      d, 83, 35, 50, 12, "Continuar", "OK1", "OK2", "Envia copia al destino",
      [&] {
        closing = next = true;
        d->End(kit::IDOK);
      },
      font);
  kit::TSButton* cancel = button(
      d, 83, 115, 45, 12, "&Cancelar", "Exit1", "Exit2", "Cancela BackUp",
      [&] {
        closing = true;
        d->End(kit::IDCANCEL);
      },
      font);
  cont->Disable();

  auto pack = [&] {
    kit::CursorWait();
    cancel->Disable();
    overall->Set(0);
    std::size_t shownFile = static_cast<std::size_t>(-1);
    Outcome o = makeArchive(run.list.files, workFile(), [&](std::size_t file, double fileShare, double all) {
      if (file != shownFile) {
        shownFile = file;
        line1->SetText("Comprimiendo " + fileRow(run.list.files[file]));
      }
      fileBar->Set(static_cast<int>(fileShare * 100));
      overall->Set(static_cast<int>(all * 100));
      kit::SysRefresh();
    });
    if (o) {
      fileBar->Set(100);
      std::error_code ec;
      run.archiveSize = fs::file_size(workFile(), ec);
      line1->SetText(host::cp1252("Compresión terminada."));
      line2->SetText(withThousands(run.archiveSize) + " bytes");
      // The program folder keeps the latest archive.
      o = copyWhole(workFile(), programFolder() / (std::string(kBaseName) + ".PK1"));
    }
    cancel->Enable();
    kit::CursorArrow();
    if (!o) {
      line1->SetText(host::cp1252("No se pudo comprimir."));
      kit::MSGBEEP();
      kit::MsgStop(o.error, "Error");
      return;
    }
    cont->Enable();
    cont->SetFocus();
  };
  kit::TDialog::Activation how;
  how.init = [&](kit::TDialog& dlg) {
    ui::runOnceShown(&dlg, [&] { kit::protectedCall("backup compression", pack); });
  };
  how.valid = [&](kit::TDialog&) { return closing; };
  activate(d, std::move(how));
  delete d;
  if (next) destinationDialog(run);
}

// The origin dialog; false when the user left.
bool originDialog(Destination& origin) {
  const kit::TFont font("Ms Sans Serif", 0, -12);
  kit::TDialog* d = codeDialog(141, 400, host::cp1252("Seleccione origen"), Frame::FrameOnly);
  group(d, 0, 3, 58, 197);
  say(d, 8, 9, 30, 10, "Origen:", font);
  auto text = [&origin] {
    const fs::path file =
        origin.kind == DestinationKind::Removable ? origin.path / (std::string(kBaseName) + ".PK1") : origin.path;
    return shown(file);
  };
  kit::TSay* f = field(d, 8, 40, 150, 10, text(), font);
  f->setObjectName(QStringLiteral("origen"));
  button(
      d, 24, 68, 60, 12, "Cambiar &Origen", nullptr, nullptr, "Seleccionar Drive/Carpeta de origen",
      [&] {
        const std::string chosen = kit::cGetFile("*.pk1", "Selecciona el archivo", text());
        if (chosen.empty()) return;
        origin = {DestinationKind::Folder, fs::path(host::toUtf8(chosen))};
        f->SetText(text());
      },
      font);
  bool closing = false, left = false;
  button(
      d, 41, 25, 60, 12, "&Continuar", "Ok1", "Ok2", host::cp1252("Continúa proceso de restauración"),
      [&] {
        closing = true;
        d->End(kit::IDOK);
      },
      font);
  button(
      d, 41, 110, 60, 12, "&Salir", "Exit1", "Exit2", host::cp1252("Cancela proceso de restauración"),
      [&] {
        closing = left = true;
        d->End(kit::IDCANCEL);
      },
      font);
  kit::TDialog::Activation how;
  how.valid = [&](kit::TDialog&) { return closing; };
  activate(d, std::move(how));
  delete d;
  return !left;
}

void closeAllTables(xb::Runtime& rt) { xb::closeAllAreas(rt); }

void refuse(xb::Runtime& rt, const std::string& message) {
  kit::MSGBEEP();
  kit::MsgStop(message, "Error");
  closeAllTables(rt);
}

// The restore dialog: joins a series when the origin is removable, then
// restores the archive into the program folder. True when it was restored.
bool restoreDialog(xb::Runtime& rt, const Destination& origin, const fs::path& archiveFile) {
  const kit::TFont font("Arial", 0, -14);
  kit::TDialog* d = codeDialog(118, 400, kRestoreTitle, Frame::FrameOnly);
  group(d, 0, 5, 44, 195);
  say(d, 7, 12, 185, 10, host::cp1252("Carpeta de destino: ") + shown(programFolder()), font);
  kit::TSay* name = say(d, 17, 12, 180, 12, " ", font);
  name->setObjectName(QStringLiteral("nombre"));
  ui::MeterOptions mo;
  mo.nTotal = 100;
  mo.cText = "";
  ui::TVMeter* bar = ui::TVMeter::New(d, 30 * kUnit, 20 * kUnit, {}, 160 * kUnit, 8 * kUnit, true, mo);
  bool closing = false, restored = false;
  auto work = [&] {
    kit::CursorWait();
    fs::path archive = archiveFile;
    bool ready = true;
    name->SetText(host::cp1252("Archivo Origen: ") + shown(archiveFile));
    if (origin.kind == DestinationKind::Removable) {
      bar->SetCaptionText("Leyendo diskette...");
      bar->Set(0);
      std::unique_ptr<Medium> medium = mediumAt(origin.path);
      const std::string where = shown(origin.path);
      MediaDialog md = mediaDialog([bar](int p) { bar->Set(p); });
      md.insert = [&](int n) {
        kit::MSGBEEP();
        return kit::ALERT(host::cp1252("Inserte el diskette de COPIA ") + pieceId(n) + ";En la unidad " + where,
                          {"&Continuar", "&Salir"}, host::cp1252("Selecciona una opción")) == 1;
      };
      md.outOfSequence = [](int n) {
        kit::MSGBEEP();
        kit::MsgStop(host::cp1252("Disquete fuera de secuencia. REEMPLAZALO por el disquete ") + pieceId(n), "Error");
      };
      ready = joinFromMedia(*medium, workFile(), md);
      archive = workFile();
    }
    kit::CursorArrow();
    bar->SetCaptionText("");
    bar->Set(0);
    if (ready) {
      const fs::path root = programFolder();
      Outcome o = restoreArchive(
          archive, root,
          [&](std::size_t done, std::size_t count, const std::string& n) {
            bar->SetCaptionText(n);
            bar->Set(static_cast<double>(done * 100 / std::max<std::size_t>(count, 1)));
            kit::SysRefresh();
          },
          freeSpaceOf, [&](const std::vector<Landed>& files) { return checkRestoredTables(rt, root, files); });
      if (!o) {
        kit::MSGBEEP();
        kit::MsgStop(host::cp1252("La copia no se restauró; no se cambió ningún archivo.\r\n") + o.error, "Error");
      }
      restored = static_cast<bool>(o);
    }
    closing = true;
    d->End(kit::IDOK);
  };
  kit::TDialog::Activation how;
  how.init = [&](kit::TDialog& dlg) { ui::runOnceShown(&dlg, [&] { kit::protectedCall("restore", work); }); };
  how.valid = [&](kit::TDialog&) { return closing; };
  activate(d, std::move(how));
  delete d;
  eraseWorkFile();
  kit::MSGBEEP();
  return restored;
}

}  // namespace

void setMediumFactory(MediumFactory factory) { mediumFactory() = std::move(factory); }

void runBackup(xb::Runtime&) {
  eraseWorkFile();
  BackupRun run;
  run.destination = readBackupSettings(shell::workstationFilePath()).initial();
  const MaskList masks = parseList(readListFile());
  if (!masks.refused.empty()) {
    std::string lines;
    for (const std::string& l : masks.refused) lines += "\r\n" + l;
    kit::MsgStop(host::cp1252("BACKUP.LST tiene máscaras que salen de la carpeta del programa; no se usan:") + lines,
                 base::noticeTitle());
  }
  kit::CursorWait();
  run.list = scanFiles(programFolder(), masks);
  kit::CursorArrow();

  const kit::TFont font("Ms Sans Serif", 0, -14);
  const kit::TFont arial("Arial", 0, -14);
  kit::TDialog* d = codeDialog(115, 391, kBackupTitle, Frame::Titled);
  d->SetFont(font);
  group(d, 0, 2, 32, 192);
  say(d, 7, 5, 34, 10, "Empresa:", font);
  field(d, 7, 40, 150, 10, kCompanyText, arial);
  field(d, 20, 25, 60, 10, countText(run.list.files.size()), font)->setObjectName(QStringLiteral("archivos"));
  field(d, 20, 95, 76, 10, bytesText(run.list.totalBytes), font)->setObjectName(QStringLiteral("bytes"));
  bool next = false;
  button(
      d, 40, 35, 45, 12, "&Aceptar", "Ok1", "Ok2", "Comprime datos e inicia BackUp",
      [&] {
        if (run.list.files.empty()) {
          kit::MsgStop(host::cp1252("La lista de respaldo no selecciona ningún archivo."), base::noticeTitle());
          return;
        }
        next = true;
        d->End(kit::IDOK);
      },
      font);
  button(
      d, 40, 115, 45, 12, "&Cancelar", "Exit1", "Exit2", "Cancela BackUp", [&] { d->End(kit::IDCANCEL); }, font);
  activate(d);
  delete d;
  if (next) compressionDialog(run);
  eraseWorkFile();
}

void runRestore(xb::Runtime& rt) {
  const BackupSettings settings = readBackupSettings(shell::workstationFilePath());
  Destination origin = settings.initial();
  if (origin.kind == DestinationKind::Folder) origin.path /= std::string(kBaseName) + ".PK1";
  if (!originDialog(origin)) return;

  fs::path first;
  if (origin.kind == DestinationKind::Removable) {
    kit::MsgInfo(host::cp1252("Inserte el disquete No. 1 de la copia en la unidad ") + shown(origin.path) +
                     host::cp1252(" de su sistema y pulse Aceptar para continuar"),
                 host::cp1252("Restauración de datos"));
    std::error_code ec;
    for (fs::directory_iterator it(origin.path, ec), end; !ec && it != end; it.increment(ec))
      if (host::wildcardMatch("*.PK1", host::fileNameToRuntime(it->path().filename().string())) &&
          fs::is_regular_file(it->symlink_status(ec))) {
        first = it->path();
        break;
      }
  } else {
    std::error_code ec;
    if (fs::is_regular_file(origin.path, ec)) first = origin.path;
  }
  if (first.empty()) {
    refuse(rt, host::cp1252(
                   "Diskette no es el primero de la serie o no es del tipo Zip\r\nPor favor verifique el orden...."));
    return;
  }
  std::string base = host::fileNameToRuntime(first.filename().string());
  base = host::upper1252(base.substr(0, base.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  if (base != kBaseName) {
    refuse(rt, host::cp1252("Datos a restaurar no corresponden a la empresa seleccionada"));
    return;
  }
  // Maintenance is asked for only when data were restored: a refused or
  // abandoned restore changed nothing.
  if (!restoreDialog(rt, origin, first)) return;
  kit::MsgInfo(host::cp1252("Para que los datos recuperados queden adecuadamente restaurados,\r\n"
                            "es INDISPENSABLE PROCEDER CON AUTOMANTENIMIENTO GENERAL\r\n"
                            "ANTES DE INGRESAR A LA EMPRESA QUE RESTAURO."),
               host::cp1252("Atención..... MUY IMPORTANTE"));
}

void runBackupOrRestore(xb::Runtime& rt, char mode) {
  if (!host::fileExists(kListFile)) {
    kit::ALERT("Falta archivo BACKUP.LST");
    return;
  }
  if (mode == 'B')
    runBackup(rt);
  else if (mode == 'R')
    runRestore(rt);
}

void selectBackupRestore(xb::Runtime& rt) {
  if (base::anyTableOpen(rt)) {
    kit::MsgStop(
        host::cp1252("Cierre todos los procesos que estén en uso para proceder a Respaldar o Recuperar datos."),
        base::noticeTitle());
    return;
  }
  if (!nobodyElseActive(rt)) return;

  const kit::TFont bold("MS Sans Serif", 0, -14, true);
  kit::TDialog* d = codeDialog(287, 250, kBackupTitle, Frame::Popup);
  d->move(230, 75);
  new kit::TSLines(d, 2 * kUnit, 2 * kUnit, 138 * kUnit, 120 * kUnit, kit::TSLines::Kind::Box, nRGB(255, 255, 255),
                   nRGB(255, 255, 255));
  ui::TRSay::Style heading;
  heading.oFont = bold;
  heading.nClrText = nRGB(0, 0, 58);
  heading.lRaised = true;
  auto* title = new ui::TRSay(
      d, 10 * kUnit, 8 * kUnit, 130 * kUnit, 10 * kUnit,
      [] { return kit::Value(std::string("Sistema de Seguridad de Datos")); }, heading);
  title->setAlignment(Qt::AlignHCenter);
  ui::TRSay::Style warn;
  warn.oFont = bold;
  warn.nClrText = nRGB(128, 0, 0);
  for (auto [row, text] : {std::pair{23, "Verifique que no haya otra"}, std::pair{31, "terminal en uso"}}) {
    auto* l = new ui::TRSay(
        d, row * kUnit, 8 * kUnit, 130 * kUnit, 8 * kUnit, [t = std::string(text)] { return kit::Value(t); }, warn);
    l->setAlignment(Qt::AlignHCenter);
  }
  char mode = 0;
  button(
      d, 45, 15, 95, 20, "&Iniciar Copia", "BackUp1", nullptr,
      "Comprime datos e inicia BackUp de la Empresa a seleccionar",
      [&] {
        mode = 'B';
        d->End(kit::IDOK);
      },
      bold);
  button(
      d, 78, 15, 95, 20, "&Recuperar Copia", "BackUp1", nullptr, "Restaura datos de la Empresa a seleccionar",
      [&] {
        mode = 'R';
        d->End(kit::IDOK);
      },
      bold);
  button(
      d, 110, 15, 95, 20, "&Cancelar", "Exit1", "Exit2", host::cp1252("Cancela acción"), [&] { d->End(kit::IDCANCEL); },
      bold);
  kit::TDialog::Activation how;
  how.centered = false;
  d->Activate(how);
  delete d;
  if (mode) runBackupOrRestore(rt, mode);
}

namespace {

Value fnSeleBacRes(xb::Runtime& rt, xb::Args&) {
  selectBackupRestore(rt);
  return {};
}

Value fnFwBacRes(xb::Runtime& rt, xb::Args& a) {
  const std::string mode = host::upper1252(a.optText(1, ""));
  runBackupOrRestore(rt, mode.empty() ? 0 : mode[0]);
  return {};
}

Value fnFwBackup(xb::Runtime& rt, xb::Args&) {
  runBackup(rt);
  return {};
}

Value fnFwRestore(xb::Runtime& rt, xb::Args&) {
  runRestore(rt);
  return {};
}

const xb::FunctionEntry kBackupFunctions[] = {
    {"SELEBACRES", fnSeleBacRes},
    {"FWBACRES", fnFwBacRes},
    {"FWBACKUP", fnFwBackup},
    {"FWRESTORE", fnFwRestore},
};

}  // namespace

void registerBackup(xb::Runtime& rt) { rt.functions().add(kBackupFunctions); }

}  // namespace backup
