// General maintenance and start-up repair: when maintenance refuses (a table
// open here, another workstation active, the semaphore held by another
// process), the order of the passes and their progress dialogs, and the
// semaphore's life, including a holder killed while holding it.
//
// The opener is a stand-in registered under its names and the catalogue
// passes stand-ins in the maintenance's slots, so the order of calls is
// visible.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "base/maint.h"
#include "ui/meter_dialog.h"
#include "base/program_runtime.h"
#include "gui/responder.h"
#include "gui_test.h"
#include "host/file.h"
#include "host/paths.h"
#include "ui/meter.h"
#include "xb/lib.h"
#include "xb/lib_areas.h"
#include "xb/lines.h"
#include "xb/runtime.h"

namespace base {
namespace {

using xb::Value;

// Pumps events in 20 ms slices until the widget is hidden or deleted, with a 10-second limit. The
// QPointer becomes null on deletion, so a dialog freed by its own code is never touched. It serves
// as the drive callback for the pass dialogs.
void waitUntilClosed(QWidget* w) {
  QPointer<QWidget> guard(w);
  QElapsedTimer clock;
  clock.start();
  while (guard && guard->isVisible() && clock.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Another process holding the semaphore file open exclusively, with "%" in
// its first byte, until told to go or killed.
class OtherHolder {
 public:
  // The child reports on the ready pipe whether it got the file. It then blocks on the go pipe
  // until the parent writes to it or closes it. If pipe creation fails, pid_ stays -1 and held()
  // is false.
  explicit OtherHolder(const std::filesystem::path& file) {
    int ready[2], go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(go[1]);
      host::File f;
      char ok = 0;
      // OpenAlways creates the file when it is missing, so a holder can exist before any
      // maintenance has ever run.
      if (f.open(file, host::Access::ReadWrite, host::Share::Exclusive, host::Disposition::OpenAlways) &&
          f.write(0, "%", 1))
        ok = 1;
      // _exit skips the atexit handlers and static destructors the child inherited from the test
      // process.
      if (write(ready[1], &ok, 1) != 1) _exit(2);
      char c;
      (void)!read(go[0], &c, 1);
      // This byte is cleared only on the normal way out. A SIGKILL leaves "%" in place, as a
      // crashed holder would.
      f.write(0, "\0", 1);
      _exit(0);
    }
    close(ready[1]);
    close(go[0]);
    goFd_ = go[1];
    char ok = 0;
    // held_ is true only when the child got the exclusive open and wrote its byte. A read that
    // fails or hits end-of-file counts as not held.
    held_ = read(ready[0], &ok, 1) == 1 && ok == 1;
    close(ready[0]);
  }
  ~OtherHolder() { release(); }
  bool held() const { return held_; }
  // Lets go the normal way and waits for the process to end.
  void release() {
    // After a release or a kill, pid_ is -1, so the destructor's release does nothing.
    if (pid_ <= 0) return;
    char c = 1;
    (void)!write(goFd_, &c, 1);
    // After the child has been reaped, the first byte is back to 0 and the exclusive open is gone.
    reap();
  }
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    reap();
  }

 private:
  void reap() {
    // Closing the go end also wakes a child that never received a byte. waitpid makes sure the
    // process and its exclusive open are gone before the test goes on.
    close(goFd_);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  pid_t pid_ = -1;
  int goFd_ = -1;
  bool held_ = false;
};

// Answers modal requests with a function, for answers with a side effect.
class AnswerWith : public kit::Responder {
 public:
  // The previous responder is saved at construction and put back at destruction, so instances must
  // be destroyed in reverse order of creation.
  explicit AnswerWith(std::function<kit::ModalAnswer(const kit::ModalRequest&)> fn)
      : fn_(std::move(fn)), previous_(kit::setResponder(this)) {}
  ~AnswerWith() override { kit::setResponder(previous_); }
  kit::ModalAnswer respond(const kit::ModalRequest& r) override {
    // Each request's text is kept in seen before fn_ is called, so a test can count and check the
    // questions afterwards.
    seen.push_back(r.text);
    return fn_(r);
  }
  void leftOpen(const kit::ModalRequest&) override {}
  QStringList seen;

 private:
  std::function<kit::ModalAnswer(const kit::ModalRequest&)> fn_;
  kit::Responder* previous_;
};

class MaintTest : public kit::test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // The process id plus a per-process serial gives every test its own folder, even when test
    // processes run side by side.
    static std::atomic<int> serial{0};
    folder = std::filesystem::temp_directory_path() /
             ("base_maint_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    std::filesystem::create_directories(folder);
    paths.emplace(host::PathConfig{folder, {}, {}});
    rt = std::make_unique<xb::Runtime>();
    areas = startRuntime(*rt);
    ui::registerMeter(*rt);  // the passes' progress dialog
    // Each error is recorded as "genCode operation". It returns .F. when the error allows a
    // default and NIL otherwise.
    rt->setErrorBlock(Value::block(xb::makeNativeBlock([this](xb::Runtime&, std::vector<Value>& args) {
      xb::ErrorRef e = xb::asError(args.at(0));
      errors.push_back(std::to_string(e->genCode) + " " + e->operation);
      return e->canDefault ? Value::logical(false) : Value();
    })));
    registerStandIns();
  }
  void TearDown() override {
    // The tables go before the runtime they were started on, and the folder is removed only after
    // nothing holds files in it. A failing remove_all is ignored through ec.
    areas.reset();
    rt.reset();
    paths.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    GuiTest::TearDown();
  }

  void registerStandIns() {
    auto& f = rt->functions();
    f.add("ABRIR", [this](xb::Runtime& r, xb::Args& a) {
      calls.push_back("ABRIR " + a.text(1) + " " + a.text(2));
      // DBUSEAREA is called with a new area, the default driver, the file, the alias, shared and
      // not read-only. The result is whether the alias is now in use, not DBUSEAREA's own result.
      std::vector<Value> args{Value::logical(true), Value(), a[2], a[1], Value::logical(true), Value::logical(false)};
      r.callFunction("DBUSEAREA", args);
      return Value::logical(used(a.text(1)));
    });
    f.add("CERRAR", [this](xb::Runtime& r, xb::Args& a) {
      calls.push_back("CERRAR " + a.text(1));
      std::vector<Value> sel{a[1]};
      // CERRAR selects the area by alias and closes whatever is then current.
      r.callFunction("DBSELECTAREA", sel);
      std::vector<Value> none;
      r.callFunction("DBCLOSEAREA", none);
      return Value();
    });
    f.add("USADA", [this](xb::Runtime&, xb::Args& a) { return Value::logical(used(a.text(1))); });
    // Each pass logs its name first. The failing pass throws before it touches the dialog.
    // Otherwise it records the bar's total and samples the semaphore while the pass holds it.
    auto standIn = [this](const char* pass) {
      return [this, pass](xb::Runtime& r, PassProgress& progress) {
        calls.push_back(pass);
        if (failingPass == pass) throw xb::BreakException{Value::text("falla")};
        // The pass drives the dialog's bar and text as the real ones do.
        progress.setTotal(21);
        progress.setStep(21);
        meterTotals.push_back(shownTotal());
        progress.setText(std::string("Paso de ") + pass);
        semaphoreByteDuringPass = firstByte();
        // semStatus is true when the semaphore is free, so its negation means held.
        heldDuringPass = !semStatus(r);
      };
    };
    MaintenancePasses& passes = maintenancePasses(*rt);
    passes.create = standIn("INIBASES");
    passes.pack = standIn("PACKBASES");
    passes.index = standIn("INDEXBASES");
  }

  // The total the progress dialog's bar shows, -1 when no bar shows.
  static double shownTotal() {
    // Returns the first visible top-level window that contains a TVMeter. A hidden leftover dialog
    // does not count.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* bar = w->findChild<ui::TVMeter*>(); bar && w->isVisible()) return bar->nTotal();
    return -1;
  }

  bool used(const std::string& alias) {
    std::vector<Value> args{Value::text(alias)};
    Value n = rt->callFunction("SELECT", args);
    // SELECT gives the alias's area number, and anything not above 0 means not open.
    return n.isNumber() && n.asNumber() > 0;
  }

  void makeUsers(const std::vector<std::pair<std::string, std::string>>& rows) {
    // The presence table has a terminal name and an ACTIVO flag, S or N. The values are spliced
    // into the expression text, so they must not contain quotes.
    rt->evalText("DBCREATE('vkUsers', {{'TERMINAL','C',12,0},{'ACTIVO','C',1,0}})");
    // The last argument .F. opens it exclusive for filling, and it is closed again before the test
    // starts.
    rt->evalText("DBUSEAREA(.T.,, 'vkUsers', 'USR', .F.)");
    for (const auto& [terminal, activo] : rows) {
      rt->evalText("DBAPPEND()");
      rt->evalText("FIELDPUT(1, '" + terminal + "')");
      rt->evalText("FIELDPUT(2, '" + activo + "')");
    }
    rt->evalText("DBCLOSEAREA()");
    // gtest evaluates the streamed errors.front() only when the assertion fails, that is, when the
    // list is not empty.
    ASSERT_TRUE(errors.empty()) << errors.front();
  }

  std::filesystem::path semaphorePath() const { return folder / "VKSemaph"; }
  // The semaphore file's first byte, -1 when it is missing or empty.
  int firstByte() const {
    std::ifstream in(semaphorePath(), std::ios::binary);
    char c;
    if (!in.get(c)) return -1;
    // The cast keeps bytes above 127 positive, so -1 can only mean missing or empty.
    return static_cast<unsigned char>(c);
  }
  bool anyAreaOpen() {
    // Any of areas 1 to 15 with an alias counts as open.
    for (int n = 1; n <= 15; ++n) {
      std::vector<Value> args{Value::integer(n)};
      if (!rt->callFunction("ALIAS", args).asText().empty()) return true;
    }
    return false;
  }
  void expectPassDialog(const char* title) { modal.on(kit::ModalKind::Dialog).withTitle(title).drive(waitUntilClosed); }
  // Button 1 on the confirmation question goes ahead with the maintenance, and button 2 leaves
  // (see DoesNothingWhenTheUserLeaves).
  void expectQuestion() { modal.on(kit::ModalKind::Alert, "Proceder con Automantenimiento General").press(1); }

  std::filesystem::path folder;
  std::optional<host::PathScope> paths;
  std::unique_ptr<xb::Runtime> rt;
  std::unique_ptr<xb::DbfAreas> areas;
  std::vector<std::string> errors;
  std::vector<std::string> calls;
  std::vector<double> meterTotals;
  std::string failingPass;
  // -2 differs from firstByte's -1, so a pass that never ran cannot be taken for a missing file.
  int semaphoreByteDuringPass = -2;
  bool heldDuringPass = false;
};

TEST_F(MaintTest, RunsThePassesInOrderUnderTheSemaphoreWhenOnlyTheServerIsActive) {
  // Only the server row has ACTIVO S, so no other workstation blocks the run.
  makeUsers({{"SERVIDOR.000", "S"}, {"000000000001", "N"}});
  expectQuestion();
  // The first pass's dialog title has no trailing dots, and the two later ones do.
  expectPassDialog("Por favor espere");
  expectPassDialog("Por favor espere.....");
  expectPassDialog("Por favor espere.....");
  autoMantenimiento(*rt);
  modal.verify();
  EXPECT_EQ(calls,
            (std::vector<std::string>{"ABRIR Tmp vkUsers", "CERRAR Tmp", "INIBASES", "PACKBASES", "INDEXBASES"}));
  EXPECT_EQ(meterTotals, (std::vector<double>{21, 21, 21}));
  EXPECT_EQ(semaphoreByteDuringPass, '%');
  EXPECT_TRUE(heldDuringPass);
  // After the run, the byte is cleared back to 0 rather than the file being deleted.
  EXPECT_EQ(firstByte(), 0);  // free again afterwards
  EXPECT_TRUE(semStatus(*rt));
  EXPECT_FALSE(anyAreaOpen());
  EXPECT_TRUE(errors.empty());
}

TEST_F(MaintTest, APassThatBreaksStillGivesTheSemaphoreBack) {
  makeUsers({{"SERVIDOR.000", "S"}});
  failingPass = "PACKBASES";
  expectQuestion();
  expectPassDialog("Por favor espere");
  expectPassDialog("Por favor espere.....");
  // The Break from the pack pass reaches the caller, and INDEXBASES never runs.
  EXPECT_THROW(autoMantenimiento(*rt), xb::BreakException);
  modal.verify();
  EXPECT_EQ(calls.back(), "PACKBASES");
  EXPECT_EQ(firstByte(), 0);
  EXPECT_TRUE(semStatus(*rt));
}

TEST_F(MaintTest, RefusesWhileATableIsOpenOnThisWorkstation) {
  makeUsers({{"SERVIDOR.000", "S"}});
  rt->evalText("DBUSEAREA(.T.,, 'vkUsers', 'DatosDecl', .T.)");
  modal.on(kit::ModalKind::MsgStop, "Cierre todos los procesos que").withTitle("Atención.....").press(1);
  autoMantenimiento(*rt);
  modal.verify();
  EXPECT_TRUE(calls.empty());
  // The refusal comes before the semaphore is touched, so its file is never created.
  EXPECT_EQ(firstByte(), -1);  // the semaphore was never taken
}

TEST_F(MaintTest, RefusesWhileAnotherWorkstationIsActive) {
  makeUsers({{"SERVIDOR.000", "S"}, {"000000000001", "N"}, {"000000000002", "S"}});
  expectQuestion();
  modal.on(kit::ModalKind::Alert, "Por favor reintente más tarde.").withTitle("Atención.....").press(1);
  autoMantenimiento(*rt);
  modal.verify();
  // The presence table was read and closed again before the refusal.
  EXPECT_EQ(calls, (std::vector<std::string>{"ABRIR Tmp vkUsers", "CERRAR Tmp"}));
  EXPECT_EQ(firstByte(), -1);
  EXPECT_FALSE(anyAreaOpen());
}

TEST_F(MaintTest, AMissingPresenceTableIsAnErrorAndTouchesNothing) {
  expectQuestion();
  // The handler reports it and breaks out of the maintenance.
  EXPECT_THROW(autoMantenimiento(*rt), xb::BreakException);
  modal.verify();
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.front().find("DBUSEAREA"), std::string::npos) << errors.front();
  EXPECT_EQ(calls, (std::vector<std::string>{"ABRIR Tmp vkUsers"}));
  // The opener's failure stops everything before the semaphore is taken.
  EXPECT_EQ(firstByte(), -1);
}

TEST_F(MaintTest, DoesNothingWhenTheUserLeaves) {
  makeUsers({{"SERVIDOR.000", "S"}});
  modal.on(kit::ModalKind::Alert, "Proceder con Automantenimiento General").press(2);
  autoMantenimiento(*rt);
  modal.verify();
  EXPECT_TRUE(calls.empty());
}

TEST_F(MaintTest, RefusesWhileAnotherProcessHoldsTheSemaphore) {
  makeUsers({{"SERVIDOR.000", "S"}});
  OtherHolder other(semaphorePath());
  ASSERT_TRUE(other.held());
  // A live exclusive holder makes semStatus false, and semCrash cannot clear it either.
  EXPECT_FALSE(semStatus(*rt));
  EXPECT_FALSE(semCrash(*rt));  // nobody can clear a live holder's semaphore
  expectQuestion();
  modal.on(kit::ModalKind::Alert, "El Semáforo está en rojo").press(1);  // Abandonar
  autoMantenimiento(*rt);
  modal.verify();
  EXPECT_EQ(calls, (std::vector<std::string>{"ABRIR Tmp vkUsers", "CERRAR Tmp"}));
  EXPECT_EQ(firstByte(), '%');  // still the other's
}

TEST_F(MaintTest, GoingOnTryingGetsTheSemaphoreOnceTheHolderLetsGo) {
  OtherHolder other(semaphorePath());
  ASSERT_TRUE(other.held());
  int questions = 0;
  AnswerWith answers([&](const kit::ModalRequest& r) {
    ++questions;
    EXPECT_TRUE(r.text.contains(QStringLiteral("El Semáforo está en rojo"))) << r.text.toStdString();
    other.release();
    // Releasing the holder inside the answer means the next try succeeds, so exactly one question
    // is asked.
    return kit::ModalAnswer::pressButton(2);  // Seguir
  });
  // Five tries. A handle of 0 or more means the lock was taken.
  const long long h = semLock(*rt, 5);
  EXPECT_GE(h, 0);
  EXPECT_EQ(questions, 1);
  // The byte is "%" while the lock is held and 0 after semUnlock.
  EXPECT_EQ(firstByte(), '%');
  EXPECT_TRUE(semUnlock(*rt, h));
  EXPECT_EQ(firstByte(), 0);
}

TEST_F(MaintTest, AHolderKilledWhileHoldingDoesNotBlockTheNextMaintenance) {
  makeUsers({{"SERVIDOR.000", "S"}});
  OtherHolder other(semaphorePath());
  ASSERT_TRUE(other.held());
  other.kill();
  EXPECT_EQ(firstByte(), '%');  // what the dead holder left behind
  // The file still starts with "%", yet semStatus reports it free, so the status does not go by
  // the byte alone.
  EXPECT_TRUE(semStatus(*rt));
  // No question about the semaphore: the maintenance runs straight through.
  expectQuestion();
  expectPassDialog("Por favor espere");
  expectPassDialog("Por favor espere.....");
  expectPassDialog("Por favor espere.....");
  autoMantenimiento(*rt);
  modal.verify();
  EXPECT_EQ(calls.size(), 5u);
  EXPECT_EQ(firstByte(), 0);
}

TEST_F(MaintTest, SemaphoreRoutinesByName) {
  std::vector<Value> none;
  // With no semaphore file yet, both the status and the crash clear report success.
  EXPECT_TRUE(rt->callFunction("SEMSTATUS", none).asLogical());  // no file: free
  EXPECT_TRUE(rt->callFunction("SEMCRASH", none).asLogical());
  // The file follows G_CAMINO.
  std::filesystem::create_directories(folder / "12345678");
  // G_CAMINO is taken as a subfolder ending in a backslash, and the semaphore file is created
  // inside it.
  rt->declarePublic("G_CAMINO", Value::text("12345678\\"));
  std::vector<Value> tries{Value::integer(3)};
  Value h = rt->callFunction("SEMLOCK", tries);
  ASSERT_TRUE(h.isNumber());
  EXPECT_GE(h.asNumber(), 0);
  EXPECT_TRUE(std::filesystem::exists(folder / "12345678" / "VKSemaph"));
  EXPECT_FALSE(rt->callFunction("SEMSTATUS", none).asLogical());
  std::vector<Value> handle{h};
  EXPECT_TRUE(rt->callFunction("SEMUNLOCK", handle).asLogical());
  EXPECT_TRUE(rt->callFunction("SEMSTATUS", none).asLogical());
  // A "%" left behind is cleared by SEMCRASH.
  { std::ofstream(folder / "12345678" / "VKSemaph", std::ios::binary) << '%'; }
  EXPECT_TRUE(rt->callFunction("SEMCRASH", none).asLogical());
  std::ifstream in(folder / "12345678" / "VKSemaph", std::ios::binary);
  char c = 'x';
  in.get(c);
  EXPECT_EQ(c, '\0');
}

TEST_F(MaintTest, StartUpRepairCreatesThenReindexesAndKeepsTheArea) {
  // Area 3 is selected first so the test can show that INIARC selects it again at the end.
  rt->evalText("DBSELECTAREA(3)");
  expectPassDialog("Por favor espere");
  expectPassDialog("Por favor espere");
  std::vector<Value> none;
  rt->callFunction("INIARC", none);
  modal.verify();
  // The start-up repair runs create and index only, with no pack pass.
  EXPECT_EQ(calls, (std::vector<std::string>{"INIBASES", "INDEXBASES"}));
  EXPECT_EQ(rt->callFunction("SELECT", none).asNumber(), 3);
  EXPECT_EQ(firstByte(), -1);  // start-up repair takes no semaphore
}

}  // namespace
}  // namespace base
