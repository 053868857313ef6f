// The backup and restore screens driven as a user would: the entry dialog,
// a backup to a folder and onto removable media, a restore, and the
// refusals on the way, and where each dialog opens.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <atomic>
#include <map>
#include <optional>

#include "backup/archive.h"
#include "backup/dialogs.h"
#include "base/program_runtime.h"
#include "base/util.h"
#include "gui/controls.h"
#include "gui/sbutton.h"
#include "gui/text.h"
#include "gui/window.h"
#include "gui_test.h"
#include "host/codepage.h"
#include "host/paths.h"
#include "scratch.h"
#include "xb/lib.h"
#include "xb/lib_areas.h"
#include "xb/lines.h"
#include "xb/runtime.h"

namespace backup {
namespace {

namespace fs = std::filesystem;
using testing::read;
using testing::Scratch;
using testing::write;
using xb::Value;

// Buttons hold their captions in code page 1252, so the UTF-8 caption is converted before
// comparing; returns null when no button matches.
kit::TSButton* sbutton(QWidget* w, const char* caption) {
  for (auto* b : w->findChildren<kit::TSButton*>())
    if (b->GetText() == host::cp1252(caption)) return b;
  return nullptr;
}

// ASSERT in a void helper returns from it early, so a missing or disabled button is reported and
// never clicked.
void click(QWidget* w, const char* caption) {
  kit::TSButton* b = sbutton(w, caption);
  ASSERT_NE(b, nullptr) << caption;
  ASSERT_TRUE(b->lEnabled()) << caption;
  b->Click();
}

std::string textOf(QWidget* w, const char* name) {
  auto* s = w->findChild<kit::TSay*>(QString::fromLatin1(name));
  return s ? host::toUtf8(s->GetText()) : std::string("<none>");
}

// Lets the dialog's own work run until pred holds (or 20 s pass).
template <class Pred>
bool waitFor(Pred pred) {
  // Runs the event loop in 20 ms slices for up to 20,000 ms, so work the dialog queues can
  // proceed; the final call to pred counts a success that arrives right at the limit.
  QElapsedTimer clock;
  clock.start();
  while (!pred() && clock.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return pred();
}

// A removable medium that is always mounted and reports 1 << 30 free bytes, so a backup onto it
// fits in one piece.
class Shelf : public Medium {
 public:
  using Medium::Medium;
  std::optional<std::uint64_t> freeSpace() override { return 1u << 30; }

 protected:
  bool mounted() const override { return true; }
};

class BackupDialogTest : public kit::test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // Paths are scoped to the install scratch folder for the duration of the test.
    paths.emplace(host::PathConfig{install.path(), {}, {}});
    rt = std::make_unique<xb::Runtime>();
    areas = base::startRuntime(*rt);
    registerBackup(*rt);
    // vkUsers holds the workstations, with TERMINAL and an ACTIVO flag read by the refusal checks.
    rt->evalText("DBCREATE('vkUsers', {{'TERMINAL','C',12,0},{'ACTIVO','C',1,0}})");
    // Two listed files totalling 2000 + 512 = 2512 bytes; the .VK script does not match BACKUP.LST
    // and stays out of the count.
    write(install / "DATA/DatDecla.dbf", std::string(2000, 'd'));
    write(install / "DATA/DatDecla.cdx", std::string(512, 'i'));
    write(install / "FORMS/VKIMRTJR.VK", "script");
    // The list uses CRLF line ends, as the program's own files do.
    write(install / "BACKUP.LST", "*.DBF\r\n*.CDX\r\n");
    // Backups go to the dest scratch folder by default.
    settings("[respaldo]\r\ncarpeta=" + dest.path().string() + "\r\n");
  }
  void TearDown() override {
    // Clears any medium factory a test installed so it cannot reach later tests; the rest is
    // released in the reverse order of SetUp.
    setMediumFactory({});
    areas.reset();
    rt.reset();
    paths.reset();
    GuiTest::TearDown();
  }
  void selectBackupRestoreExpectingCancel() {
    // Drives the entry dialog by pressing Cancelar; verify then checks that the dialog really
    // appeared, so reaching it proves no refusal came first.
    modal.on(kit::ModalKind::Dialog).withTitle("Backup Dornavelle Quadrantis").drive([](QWidget* w) {
      click(w, "&Cancelar");
    });
    selectBackupRestore(*rt);
    modal.verify();
  }
  void settings(const std::string& ini) { write(install / "vkDrn.INI", ini); }
  // DATA\DatDecla.dbf a real table of two records with a structural index.
  void makeTable() {
    // The placeholder files are removed first so DBCREATE and ORDCREATE start from nothing.
    fs::remove(install / "DATA/DatDecla.dbf");
    fs::remove(install / "DATA/DatDecla.cdx");
    rt->evalText("DBCREATE('DATA\\DatDecla', {{'NOMBRE','C',20,0}})");
    // Opens the new table in a new area under alias T, not shared, and closes it again so later
    // checks for open tables pass.
    rt->evalText("DBUSEAREA(.T.,, 'DATA\\DatDecla', 'T', .F.)");
    for (const char* name : {"UNO", "DOS"}) {
      rt->evalText("DBAPPEND()");
      rt->evalText(std::string("FIELDPUT(1, '") + name + "')");
    }
    rt->evalText("ORDCREATE('DATA\\DatDecla.cdx', 'NOMBRE', 'NOMBRE')");
    rt->evalText("DBCLOSEAREA()");
    ASSERT_GT(read(install / "DATA/DatDecla.dbf").size(), 100u);
    ASSERT_GT(read(install / "DATA/DatDecla.cdx").size(), 512u);
  }
  void addUser(const char* terminal, const char* activo) {
    // Opens vkUsers in its own area and closes it after the append, so no table is left open for
    // the backup's open-area check.
    rt->evalText("DBUSEAREA(.T.,, 'vkUsers', 'USR', .F.)");
    rt->evalText("DBAPPEND()");
    rt->evalText(std::string("FIELDPUT(1, '") + terminal + "')");
    rt->evalText(std::string("FIELDPUT(2, '") + activo + "')");
    rt->evalText("DBCLOSEAREA()");
  }
  void expectEntry(const char* choice, const char* png = nullptr) {
    modal.on(kit::ModalKind::Dialog).withTitle("Backup Dornavelle Quadrantis").drive([=](QWidget* w) {
      // The entry dialog keeps a fixed 250 by 287 size.
      EXPECT_EQ(w->size(), QSize(250, 287));
      if (png) {
        EXPECT_TRUE(kit::test::renderToPng(w, png));
      }
      click(w, choice);
    });
  }
  void expectBackupUpToDestination() {
    modal.on(kit::ModalKind::Dialog).withTitle("Backup Dornavelle Quadrantis").drive([](QWidget* w) {
      // Two files match BACKUP.LST; their sizes, 2000 + 512, give 2,512, right-aligned in its
      // field.
      EXPECT_EQ(textOf(w, "archivos"), "2 Archivos");
      EXPECT_EQ(textOf(w, "bytes"), "      2,512 bytes");
      EXPECT_TRUE(kit::test::renderToPng(w, "backup_dialog.png"));
      click(w, "&Aceptar");
    });
    modal.on(kit::ModalKind::Dialog).withTitle("Comprimiendo Archivos").drive([](QWidget* w) {
      // Compression runs while events are processed; Continuar is enabled only when it has
      // finished.
      ASSERT_TRUE(waitFor([w] { return sbutton(w, "Continuar")->lEnabled(); }));
      EXPECT_EQ(textOf(w, "estado1"), "Compresión terminada.");
      EXPECT_TRUE(kit::test::renderToPng(w, "backup_compression.png"));
      click(w, "Continuar");
    });
  }

  Scratch install, dest;
  std::optional<host::PathScope> paths;
  std::unique_ptr<xb::Runtime> rt;
  std::unique_ptr<xb::DbfAreas> areas;
};

TEST_F(BackupDialogTest, ABackupToAFolderGoesThroughEveryDialog) {
  expectEntry("&Iniciar Copia", "backup_entry.png");
  expectBackupUpToDestination();
  modal.on(kit::ModalKind::Dialog).withTitle("Guardar Copia de Seguridad").drive([this](QWidget* w) {
    EXPECT_EQ(textOf(w, "destino"), dest.path().string());
    click(w, "&Guardar Copia");
  });
  // The final message is matched by its leading words, and its button 1 is pressed.
  modal.on(kit::ModalKind::MsgInfo, "Copia terminada. Ficheros respaldados en").withTitle("Copia terminada").press(1);
  selectBackupRestore(*rt);
  modal.verify();

  ASSERT_TRUE(fs::exists(dest / "DRNIMP11.PK1"));
  // The copy at the destination must equal the archive left in the program folder.
  EXPECT_EQ(read(dest / "DRNIMP11.PK1"), read(install / "DRNIMP11.PK1"));
  // The temporary archive must not outlive a successful backup.
  EXPECT_FALSE(fs::exists(install / "FWBACKUP.TMP"));
  std::vector<ArchiveEntry> entries;
  ASSERT_TRUE(listArchive(dest / "DRNIMP11.PK1", &entries));
  ASSERT_EQ(entries.size(), 2u);
  // Entries come back sorted and upper-cased, so the CDX precedes the DBF.
  EXPECT_EQ(entries[0].name, "DATA/DATDECLA.CDX");
  EXPECT_EQ(entries[1].name, "DATA/DATDECLA.DBF");
  // A successful backup plays LASER.WAV through the host services, which the test records.
  EXPECT_NE(std::find(services.calls().begin(), services.calls().end(), "wave LASER.WAV"), services.calls().end());
}

TEST_F(BackupDialogTest, ABackupOntoRemovableMediaAsksForEachMedium) {
  const fs::path mount = dest / "usb";
  fs::create_directories(mount);
  write(mount / "VIEJO.TXT", "old");
  // destino=extraible switches to removable media mounted at unidad; carpeta is no longer set.
  settings("[respaldo]\r\ndestino=extraible\r\nunidad=" + mount.string() + "\r\n");
  // The factory makes every medium a Shelf, so the mount is always present with room for one
  // piece.
  setMediumFactory([](const fs::path& m) { return std::make_unique<Shelf>(m); });
  expectEntry("&Iniciar Copia");
  expectBackupUpToDestination();
  modal.on(kit::ModalKind::Dialog).withTitle("Guardar Copia de Seguridad").drive([&](QWidget* w) {
    EXPECT_EQ(textOf(w, "destino"), mount.string() + " (extraíble)");
    click(w, "&Guardar Copia");
  });
  // The first alert asks for medium 1; the second warns that the medium has data, and button 1
  // agrees to erase it.
  modal.on(kit::ModalKind::Alert, "Introduzca el diskette de COPIA 1").press(1);
  modal.on(kit::ModalKind::Alert, "ya contiene datos").press(1);
  selectBackupRestore(*rt);
  modal.verify();
  // The old file on the medium is gone and the piece equals the local archive.
  EXPECT_FALSE(fs::exists(mount / "VIEJO.TXT"));
  EXPECT_EQ(read(mount / "DRNIMP11.PK1"), read(install / "DRNIMP11.PK1"));
  EXPECT_FALSE(fs::exists(install / "FWBACKUP.TMP"));
}

TEST_F(BackupDialogTest, ARestoreReplacesTheFilesAndAsksForMaintenance) {
  makeTable();
  const std::string table = read(install / "DATA/DatDecla.dbf"), index = read(install / "DATA/DatDecla.cdx");
  FileList list = scanFiles(install.path(), parseList("*.DBF\n*.CDX"));
  ASSERT_TRUE(makeArchive(list.files, dest / "DRNIMP11.PK1"));
  // Both the table and its index change after the archive is made, so a restore that skipped
  // either would show.
  write(install / "DATA/DatDecla.dbf", "changed since");
  fs::remove(install / "DATA/DatDecla.cdx");
  expectEntry("&Recuperar Copia");
  modal.on(kit::ModalKind::Dialog).withTitle("Seleccione origen").drive([this](QWidget* w) {
    // The source defaults to the archive in the configured folder.
    EXPECT_EQ(textOf(w, "origen"), (dest / "DRNIMP11.PK1").string());
    click(w, "&Continuar");
  });
  modal.on(kit::ModalKind::Dialog).withTitle("Restore Dornavelle Quadrantis").drive([](QWidget* w) {
    QPointer<QWidget> g(w);
    // The restore dialog closes itself when done; QPointer becomes null if it is deleted, so both
    // deletion and hiding end the wait.
    ASSERT_TRUE(waitFor([g] { return !g || !g->isVisible(); }));
  });
  modal.on(kit::ModalKind::MsgInfo, "es INDISPENSABLE PROCEDER CON AUTOMANTENIMIENTO GENERAL")
      .withTitle("MUY IMPORTANTE")
      .press(1);
  selectBackupRestore(*rt);
  modal.verify();
  EXPECT_EQ(read(install / "DATA/DatDecla.dbf"), table);
  // The deleted index comes back under its archive name, upper-cased, while the table keeps its
  // existing name.
  EXPECT_EQ(read(install / "DATA/DATDECLA.CDX"), index);
}

TEST_F(BackupDialogTest, AnArchiveWithATableThatCannotBeReadChangesNothing) {
  makeTable();
  struct Case {
    const char* file;
    bool cut;  // else filled with garbage
    const char* notice;
  };
  // Each case breaks one file before archiving: the table is cut 10 bytes short, or the index is
  // overwritten with 'Z's; the notices name files with backslashes and in upper case.
  const Case cases[] = {
      {"DATA/DatDecla.dbf", true, "El archivo DATA\\DATDECLA.DBF está cortado: termina antes de su último registro."},
      {"DATA/DatDecla.cdx", false, "El archivo DATA\\DATDECLA.CDX está dañado (cabecera)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string whole = read(install / c.file);
    write(install / c.file, c.cut ? whole.substr(0, whole.size() - 10) : std::string(whole.size(), 'Z'));
    FileList list = scanFiles(install.path(), parseList("*.DBF\n*.CDX"));
    ASSERT_TRUE(makeArchive(list.files, dest / "DRNIMP11.PK1"));
    // After archiving, the file is made whole again and an extra stray file is added, so the
    // snapshot covers files the archive does not contain.
    write(install / c.file, whole);
    write(install / "DATA/DatDecla.dbf.old", "this year");
    const auto before = kit::test::filesUnder(install.path());
    modal.on(kit::ModalKind::Dialog).withTitle("Seleccione origen").drive([](QWidget* w) { click(w, "&Continuar"); });
    modal.on(kit::ModalKind::Dialog).withTitle("Restore").drive([](QWidget* w) {
      QPointer<QWidget> g(w);
      ASSERT_TRUE(waitFor([g] { return !g || !g->isVisible(); }));
    });
    modal.on(kit::ModalKind::MsgStop,
             (std::string("La copia no se restauró; no se cambió ningún archivo.\r\n") + c.notice).c_str())
        .press(1);
    runRestore(*rt);
    modal.verify();
    // Not one file under install may differ after the refusal.
    EXPECT_EQ(kit::test::changedFiles(kit::test::filesUnder(install.path()), before), std::vector<std::string>{});
    // The refused restore must leave no work area open.
    EXPECT_FALSE(rt->evalText("Used()").asLogical());
  }
}

// An archive the restore refuses, in words the user reads: nothing is
// restored, so nothing asks for maintenance of restored data.
TEST_F(BackupDialogTest, ARefusedArchiveIsToldAndNoMaintenanceIsAskedFor) {
  // Each case builds an archive that restore must refuse and the reason the user sees.
  const struct {
    const char* what;
    const char* reason;  // in the refusal, UTF-8
  } cases[] = {
      {"a name that climbs out", "Nombre no permitido en la copia: ../../ESCAPE.TXT"},
      {"an archive cut short", "La copia está incompleta o dañada"},
  };
  for (const auto& c : cases) {
    {
      // The source folder lives in its own block and is removed before the restore runs.
      Scratch src;
      write(src / "x.txt", std::string(4000, 'x'));
      std::vector<ListedFile> files{
          {std::string(c.what).starts_with("a name") ? "..\\..\\ESCAPE.TXT" : "DATA\\X.TXT", src / "x.txt", 4000}};
      ASSERT_TRUE(makeArchive(files, dest / "DRNIMP11.PK1"));
    }
    if (std::string(c.what).ends_with("short"))
      fs::resize_file(dest / "DRNIMP11.PK1", fs::file_size(dest / "DRNIMP11.PK1") / 2);
    modal.on(kit::ModalKind::Dialog).withTitle("Seleccione origen").drive([](QWidget* w) { click(w, "&Continuar"); });
    modal.on(kit::ModalKind::Dialog).withTitle("Restore").drive([](QWidget* w) {
      QPointer<QWidget> g(w);
      ASSERT_TRUE(waitFor([g] { return !g || !g->isVisible(); }));
    });
    // The stop message is matched by its start and must contain the reason word for word.
    modal.on(kit::ModalKind::MsgStop, "no se restaur").withText(c.reason).press(1);
    runRestore(*rt);
    modal.verify();
    // Every dialog seen is checked, so no maintenance request may follow a refusal.
    for (const kit::ModalRequest& r : modal.seen())
      EXPECT_FALSE(r.text.contains(QStringLiteral("AUTOMANTENIMIENTO"))) << c.what;
    // ESCAPE.TXT would land two levels above install if the ".." climb were followed.
    EXPECT_FALSE(fs::exists(install.path().parent_path().parent_path() / "ESCAPE.TXT")) << c.what;
    EXPECT_FALSE(fs::exists(install / "DATA/X.TXT")) << c.what;
  }
}

TEST_F(BackupDialogTest, EachDialogOpensCentredOnTheWindowThatStartedIt) {
  // The program's window, well away from the screen's centre.
  auto frame = std::make_unique<kit::TMdiFrame>("Principal");
  // The frame is placed away from the screen centre; the next check proves the gap exceeds 100
  // pixels, so a dialog centred on the screen fails.
  frame->setGeometry(120, 90, 700, 500);
  frame->show();
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
  ASSERT_GT((frame->geometry().center() - screenCentre).manhattanLength(), 100);
  std::vector<std::string> placed;
  auto onFrame = [&](QWidget* w) {
    placed.push_back(w->windowTitle().toStdString());
    // Centred before its frame is known: off by at most the frame's width.
    EXPECT_LE((w->geometry().center() - frame->geometry().center()).manhattanLength(), 8) << placed.back();
  };

  // runBackup skips the entry dialog and opens the counting dialog directly.
  modal.on(kit::ModalKind::Dialog).withTitle("Backup Dornavelle Quadrantis").drive([&](QWidget* w) {
    onFrame(w);
    click(w, "&Aceptar");
  });
  modal.on(kit::ModalKind::Dialog).withTitle("Comprimiendo Archivos").drive([&](QWidget* w) {
    onFrame(w);
    ASSERT_TRUE(waitFor([w] { return sbutton(w, "Continuar")->lEnabled(); }));
    click(w, "Continuar");
  });
  modal.on(kit::ModalKind::Dialog).withTitle("Guardar Copia de Seguridad").drive([&](QWidget* w) {
    onFrame(w);
    click(w, "&Cancelar");
  });
  runBackup(*rt);
  modal.verify();

  // makeTable comes after the backup so the restore has a readable table to take.
  makeTable();  // a restore takes only tables that read
  ASSERT_TRUE(makeArchive(scanFiles(install.path(), parseList("*.DBF")).files, dest / "DRNIMP11.PK1"));
  modal.on(kit::ModalKind::Dialog).withTitle("Seleccione origen").drive([&](QWidget* w) {
    onFrame(w);
    click(w, "&Continuar");
  });
  modal.on(kit::ModalKind::Dialog).withTitle("Restore Dornavelle Quadrantis").drive([&](QWidget* w) {
    onFrame(w);
    QPointer<QWidget> g(w);
    ASSERT_TRUE(waitFor([g] { return !g || !g->isVisible(); }));
  });
  modal.on(kit::ModalKind::MsgInfo, "AUTOMANTENIMIENTO").press(1);
  runRestore(*rt);
  modal.verify();
  // Three backup dialogs and two restore dialogs; the final message box is not placed by onFrame.
  EXPECT_EQ(placed.size(), 5u);  // every dialog of both runs was looked at
}

TEST_F(BackupDialogTest, RefusalsOnTheWay) {
  // Another workstation active; this one's own record does not count.
  rt->declarePublic("USER", Value::text("ESTA0001"));
  addUser("ESTA0001", "S");
  // An inactive record does not block either; the next call must reach the entry dialog and be
  // cancelled.
  addUser("OTRA0001", "N");
  selectBackupRestoreExpectingCancel();
  // A second workstation marked active makes the program refuse.
  addUser("OTRA0002", "S");
  modal.on(kit::ModalKind::MsgStop, "En el momento hay Usuarios usando el Sistema.").press(1);
  selectBackupRestore(*rt);
  modal.verify();

  // A table open on this workstation.
  rt->evalText("DBUSEAREA(.T.,, 'vkUsers', 'ABIERTA', .T.)");
  modal.on(kit::ModalKind::MsgStop, "Cierre todos los procesos").press(1);
  selectBackupRestore(*rt);
  modal.verify();
  rt->evalText("DBCLOSEALL()");

  // No list file.
  fs::remove(install / "BACKUP.LST");
  modal.on(kit::ModalKind::Alert, "Falta archivo BACKUP.LST").press(1);
  // 'B' asks for a backup directly, which needs BACKUP.LST.
  runBackupOrRestore(*rt, 'B');
  modal.verify();

  // An archive of another name, chosen through the file chooser.
  write(install / "BACKUP.LST", "*.DBF");
  // The chosen file's content, "zip", does not match the selected company, so the restore refuses
  // it.
  write(dest / "COPIA.PK1", "zip");
  modal.on(kit::ModalKind::Dialog).withTitle("Seleccione origen").drive([](QWidget* w) {
    // Cambiar Origen opens the file chooser, answered below with COPIA.PK1, before Continuar is
    // pressed.
    click(w, "Cambiar &Origen");
    click(w, "&Continuar");
  });
  modal.on(kit::ModalKind::FileOpen).choose((dest / "COPIA.PK1").string());
  modal.on(kit::ModalKind::MsgStop, "Datos a restaurar no corresponden a la empresa seleccionada").press(1);
  runBackupOrRestore(*rt, 'R');
  modal.verify();

  // Masks that reach out are named, and left out.
  write(install / "BACKUP.LST", "..\\*.DBF\r\n*.CDX\r\n");
  modal.on(kit::ModalKind::MsgStop, "..\\*.DBF").press(1);
  modal.on(kit::ModalKind::Dialog).withTitle("Backup Dornavelle Quadrantis").drive([](QWidget* w) {
    EXPECT_EQ(textOf(w, "archivos"), "1 Archivos");
    click(w, "&Cancelar");
  });
  runBackup(*rt);
  modal.verify();
}

}  // namespace
}  // namespace backup
