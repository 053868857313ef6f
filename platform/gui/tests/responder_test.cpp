/*
 * Exercises the GUI test harness: the scripted answers to modal requests held in the fixture's
 * `modal`, the hook that catches exceptions leaving event handlers, manually fired timers, the
 * check for windows left open, SysRefresh re-entry, keyPressed and shell requests sent to the
 * fixture's fake `services`. Failures the harness itself raises are captured with failuresOf, so a
 * test can assert on their messages instead of failing. Each test scripts its expectations on
 * `modal` before the call that raises the request, because the script hands them out front to
 * back, one per request.
 */
#include <gtest/gtest-spi.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QDate>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "gui/control.h"
#include "gui/keys.h"
#include "gui/protect.h"
#include "gui/services.h"
#include "gui/text.h"
#include "gui/timer.h"
#include "gui_test.h"

namespace {

using kit::ModalKind;
using testing::ScopedFakeTestPartResultReporter;
using testing::TestPartResultArray;

// Adds nothing to GuiTest; the tests use the `modal` script and `services` fake that its SetUp
// installs.
class ResponderTest : public kit::test::GuiTest {};

// Failures a block reports, caught instead of failing this test.
template <class F>
std::vector<std::string> failuresOf(F&& f) {
  TestPartResultArray results;
  {
    // While the reporter lives, failures raised on this thread go into results instead of the
    // running test; the inner block ends it before the messages are copied, so later assertions
    // count again.
    ScopedFakeTestPartResultReporter reporter(ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                                              &results);
    f();
  }
  std::vector<std::string> out;
  for (int i = 0; i < results.size(); ++i) out.push_back(results.GetTestPartResult(i).message());
  return out;
}

TEST_F(ResponderTest, UnexpectedMismatchedAndUnusedRequestsFail) {
  int result = -1;
  // Nothing is scripted, so the responder reports an unexpected request whose description includes
  // the alert text, then answers with cancel.
  auto unexpected = failuresOf([&] { result = kit::ALERT("Registro en uso", {"&Reintentar"}); });
  ASSERT_EQ(unexpected.size(), 1u);
  EXPECT_NE(unexpected[0].find("unexpected alert"), std::string::npos);
  EXPECT_NE(unexpected[0].find("Registro en uso"), std::string::npos);
  EXPECT_EQ(result, 0);  // answered as if closed

  // The text part is not found in the request's text, so the expectation is consumed, the failure
  // names the expected part, and the answer is cancel.
  modal.on(ModalKind::Alert, "otro texto").press(1);
  auto mismatched = failuresOf([&] { result = kit::ALERT("Registro en uso"); });
  ASSERT_EQ(mismatched.size(), 1u);
  EXPECT_NE(mismatched[0].find("otro texto"), std::string::npos);
  EXPECT_EQ(result, 0);

  modal.on(ModalKind::MsgInfo, "nunca").press(1);
  // verify also clears what it reports, so the fixture's own verify in TearDown does not report
  // this expectation a second time.
  auto unused = failuresOf([&] { modal.verify(); });
  ASSERT_EQ(unused.size(), 1u);
  EXPECT_NE(unused[0].find("never came"), std::string::npos);
}

// Each call takes the next expectation in order; title and text are matched as parts, so "Aviso"
// or "Abrir" need only occur within the shown title.
TEST_F(ResponderTest, RequestsAreAnsweredInOrderByKindTitleAndText) {
  modal.on(ModalKind::Alert, "primero").withTitle("Aviso").press(2);
  modal.on(ModalKind::MsgStop, "segundo").press(1);
  modal.on(ModalKind::FileOpen).withTitle("Abrir").choose("/tmp/a.dbf");
  modal.on(ModalKind::Folder).cancel();
  EXPECT_EQ(kit::ALERT("primero", {"&A", "&B"}, "Aviso"), 2);
  kit::MsgStop("segundo", "Error");
  EXPECT_EQ(kit::cGetFile("Tablas (*.dbf)|*.dbf", "Abrir tabla"), "/tmp/a.dbf");
  // A cancelled folder chooser yields an empty path.
  EXPECT_EQ(kit::cGetDir("Carpeta"), "");
  ASSERT_EQ(modal.seen().size(), 4u);
  // seen keeps every request, matched or not; the third is the file chooser, whose text is the
  // filter string given to cGetFile.
  EXPECT_EQ(modal.seen()[2].text, QStringLiteral("Tablas (*.dbf)|*.dbf"));
}

TEST_F(ResponderTest, NoticesAndQtsOwnTextsSpeakSpanish) {
  QString button;
  // The driver gets the real notice window, reads the caption of its first button and clicks it to
  // close the notice.
  modal.on(ModalKind::MsgInfo, "Listo").withTitle("Información").drive([&](QWidget* w) {
    QAbstractButton* b = w->findChild<QAbstractButton*>();
    button = b ? b->text() : QString();
    b->click();
  });
  kit::MsgInfo("Listo");
  modal.on(ModalKind::MsgStop, "Falta").withTitle("Error").press(1);
  kit::MsgStop("Falta");
  EXPECT_EQ(button, QStringLiteral("&Aceptar"));
  // The recorded options carry no accelerator mark, unlike the caption on the button itself.
  EXPECT_EQ(modal.seen()[0].options, QStringList{QStringLiteral("Aceptar")});

  // Without the translations every check below would fail for the same reason, so the test stops
  // here.
  ASSERT_TRUE(kit::useSpanishQtTexts()) << "the system's Qt translations are missing";
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
  EXPECT_EQ(QCoreApplication::translate("QWidgetTextControl", "&Copy"), QStringLiteral("&Copiar"));
  // The choosers' file lists date files in Spanish.
  EXPECT_EQ(QLocale().monthName(3), QStringLiteral("marzo"));
  EXPECT_EQ(QLocale().toString(QDate(2011, 4, 9), QStringLiteral("d MMMM yyyy")), QStringLiteral("9 abril 2011"));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Ver en:"));
}

TEST_F(ResponderTest, ADriverThatLeavesTheWindowOpenIsReportedAndTheWindowClosed) {
  // The driver returns without closing anything, so the harness reports the window left open,
  // closes it and answers 0.
  modal.on(ModalKind::Alert).drive([](QWidget*) {});
  int result = -1;
  auto failures = failuresOf([&] { result = kit::ALERT("se queda"); });
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("left open"), std::string::npos);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(kit::test::visibleTopLevels().isEmpty());
}

TEST_F(ResponderTest, ExceptionsNeverLeaveAnEventHandler) {
  std::vector<std::string> caught;
  // Replaces the fixture's hook for this test so escaped exceptions are collected with their
  // handler tag instead of failing; the previous hook is put back before the assertions.
  auto previous = kit::setFailureHook([&](std::exception_ptr e, const char* where) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      caught.push_back(std::string(where) + ": " + ex.what());
    }
  });
  QWidget top;
  auto* c = new kit::TControl(&top, 0, 0, 50, 20);
  c->bKeyDown = [](int nKey, int) {
    if (nKey == kit::VK_RETURN) throw std::runtime_error("boom");
  };
  top.show();
  QTest::keyClick(c, Qt::Key_Return);
  // Under the manual mode GuiTest turns on, fireTimers runs active timers at once, so the throwing
  // block runs inside this call.
  kit::TTimer timer(10, [] { throw std::runtime_error("tick"); });
  timer.Activate();
  kit::TTimer::fireTimers();
  kit::setFailureHook(previous);
  top.close();
  EXPECT_EQ(caught, (std::vector<std::string>{"key: boom", "timer: tick"}));
}

// Trace: the first fire runs only ta (a=1); the second runs both (a=2, b=1); after End, ta stays
// off, so the third runs only tb (b=2).
TEST_F(ResponderTest, TimersRunOnlyWhenTheTestFiresThem) {
  int a = 0, b = 0;
  kit::TTimer ta(50, [&] { ++a; });
  kit::TTimer tb(250, [&] { ++b; });
  ta.Activate();
  QTest::qWait(80);  // a real 50 ms timer would have ticked
  EXPECT_EQ(a, 0);
  EXPECT_EQ(kit::TTimer::fireTimers(), 1);
  tb.Activate();
  kit::TTimer::fireTimers();
  ta.End();
  ta.Activate();  // an ended timer stays ended
  kit::TTimer::fireTimers();
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 2);
}

TEST_F(ResponderTest, WindowsLeftOpenAreReportedAndScreensCanBeSaved) {
  auto* w = new QLabel(QStringLiteral("hola"));
  w->setWindowTitle(QStringLiteral("Olvidada"));
  w->resize(120, 40);
  w->show();

  // The process id in the name keeps concurrent test processes from writing the same file.
  const std::string png =
      testing::TempDir() + "kit_render_" + std::to_string(QCoreApplication::applicationPid()) + ".png";
  ASSERT_TRUE(kit::test::renderToPng(w, png));
  QImage img(QString::fromStdString(png));
  EXPECT_EQ(img.size(), QSize(120, 40));
  std::filesystem::remove(png);

  // The leftover label is reported by its title and hidden, but it stays owned here and is deleted
  // below.
  auto failures = failuresOf([] { kit::test::expectNoWindowsLeft(); });
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("Olvidada"), std::string::npos);
  EXPECT_FALSE(w->isVisible());
  delete w;
}

TEST_F(ResponderTest, SysRefreshCalledWhileItRunsReturnsAtOnce) {
  std::vector<std::string> order;
  // Both single-shots are queued; the outer SysRefresh runs the first, and the nested call inside
  // it must return without running the second.
  QTimer::singleShot(0, [&] {
    order.push_back("first");
    kit::SysRefresh();  // nested: must not run the second timer inside the first
    order.push_back("first done");
  });
  QTimer::singleShot(0, [&] { order.push_back("second"); });
  kit::SysRefresh();
  // Runs the second single-shot if the outer SysRefresh did not already.
  QCoreApplication::processEvents();
  EXPECT_EQ(order, (std::vector<std::string>{"first", "first done", "second"}));
}

TEST_F(ResponderTest, KeyPressedReportsAPressOnceAndLetsMessagesThrough) {
  QLabel target;
  target.show();
  EXPECT_FALSE(kit::keyPressed());  // nothing pressed yet

  // A press still queued when the check runs is seen, and only once.
  bool timerRan = false;
  QTimer::singleShot(0, [&] { timerRan = true; });
  // keyPressed must process other pending events too: the timer queued before the key press has
  // run by the time it returns.
  QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
  EXPECT_TRUE(kit::keyPressed());
  EXPECT_TRUE(timerRan);
  // The press was consumed by the previous check, so it is not reported again.
  EXPECT_FALSE(kit::keyPressed());

  // A key release alone is not a press.
  QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a"));
  EXPECT_FALSE(kit::keyPressed());
  QTest::keyClick(&target, Qt::Key_Escape);
  EXPECT_TRUE(kit::keyPressed());
}

// ShellExecute passes verb and target to the fake services, which record each call as "verb
// target"; the returned code changes when openResult is false.
TEST_F(ResponderTest, ShellRequestsGoToTheHostServices) {
  EXPECT_EQ(kit::ShellExecute("open", "https://example.invalid/soporte"), 33);
  services.openResult = false;
  EXPECT_EQ(kit::ShellExecute("open", "ManuTrib.chm"), 2);
  EXPECT_EQ(services.calls(), (std::vector<std::string>{"open https://example.invalid/soporte", "open ManuTrib.chm"}));
}

}  // namespace
