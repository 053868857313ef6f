#include "decl_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <atomic>

#include "base/catalog.h"
#include "base/create.h"
#include "base/opener.h"
#include "base/program_runtime.h"
#include "declarants/checkdigit.h"
#include "declarants/module.h"
#include "declarants/prevyear.h"
#include "declarants/record.h"
#include "declarants/window.h"
#include "decl_folder.h"
#include "gui/browse.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/resources.h"
#include "gui/window.h"
#include "gui/xbase_bridge.h"
#include "host/paths.h"
#include "prepared_folder.h"
#include "shell/mainwin.h"
#include "ui/calendar.h"
#include "ui/errors.h"
#include "xb/lines.h"
#include "host/blanks.h"

extern char** environ;

namespace declarants::test {

using xb::Value;

namespace {

// The installation the build prepared (prepare_declarants_folder), else one
// of the test program's own; each test copies it.
const setup::test::PreparedFolder& prepared() {
  static const setup::test::PreparedFolder p(DRN_DECLARANTS_FOLDER, "declarants", prepareDeclarantsFolder);
  return p;
}

}  // namespace

void DeclarantsTest::SetUp() {
  GuiTest::SetUp();
  static std::atomic<int> serial{0};
  folder = std::filesystem::temp_directory_path() /
           ("decl_" + std::to_string(::getpid()) + "_" + std::to_string(serial++)) / "DRNIMP11";
  ASSERT_TRUE(prepared().error().empty()) << prepared().error();
  prepared().copyTo(folder);
  paths.emplace(host::PathConfig{folder, {}, {}});

  rt = std::make_unique<xb::Runtime>();
  areas = base::startRuntime(*rt);
  base::declareStartVariables(*rt);
  rt->declarePublic("CLACARPETA", Value::text(""));
  declarants::registerDeclarants(*rt);
  ui::registerCalendar(*rt);
  // The main window's commands of this module, as the program wires them.
  shell::MainWindowHooks& screens = shell::mainWindowHooks(*rt);
  screens.declarants = openDeclarantsWindow;
  screens.checkDigit = showCheckDigitCalculator;
  screens.previousYearImport = importPreviousYear;
  binding.emplace(*rt);
  ui::setProgramEndHook([this](int code) { endCodes.push_back(code); });
  ui::installErrorHandler(*rt);

  call("PUBLIBASES");

  kit::setResourceFolder(DRN_SOURCE_DIR "/data/resources");
  kit::SetResources("DRNIMR32.DLL");
  frame = new kit::TMdiFrame("Sistema");
  frame->setObjectName(QStringLiteral("mainWindow"));
  frame->SetMsgBar("Seleccione su opción");
  frame->resize(1024, 700);
  frame->show();
  QApplication::processEvents();
}

void DeclarantsTest::TearDown() {
  if (kit::TMdiChild* w = declarantsWindow()) w->End();
  delete frame;
  frame = nullptr;
  QApplication::processEvents();
  binding.reset();
  areas.reset();
  rt.reset();
  ui::setProgramEndHook({});
  paths.reset();
  std::error_code ec;
  std::filesystem::remove_all(folder.parent_path(), ec);
  GuiTest::TearDown();
  EXPECT_TRUE(endCodes.empty()) << "the error handler ended the program";
}

void DeclarantsTest::createTable(const std::string& tableVar) {
  const base::CatalogTable* t = catalogEntry(tableVar);
  ASSERT_TRUE(t) << tableVar;
  base::creaFic(*rt, Value::text(t->templ), t->file, "");
  for (const base::CatalogTag& tag : t->tags) base::indexa(*rt, t->file, t->indexFile, tag.key, tag.name);
}

std::string DeclarantsTest::hostPath(const std::string& windowsName) const {
  auto p = host::resolve(windowsName);
  return p ? p->string() : std::string();
}

void DeclarantsTest::setClock(int year, int month, int day, int hour, int minute, int second) {
  host::DateTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  services.setLocalNow(t);
}

Value DeclarantsTest::eval(const std::string& text) { return rt->evalText(text); }

Value DeclarantsTest::call(const std::string& name, std::vector<Value> args) { return rt->callFunction(name, args); }

int DeclarantsTest::addRecord(const std::string& tableVar, const std::string& indexVar, const Fields& fields) {
  const int previous = rt->workAreas()->currentArea();
  const std::string file = rt->findVariable(tableVar)->asText();
  const std::string index = rt->findVariable(indexVar)->asText();
  call("DBUSEAREA", {Value::logical(true), Value(), Value::text(file), Value::text("FILLER"), Value::logical(true),
                     Value::logical(false)});
  call("ORDLISTADD", {Value::text(index)});
  call("DBAPPEND");
  for (const auto& [name, value] : fields) {
    Value pos = call("FIELDPOS", {Value::text(name)});
    EXPECT_GT(pos.asNumber(), 0) << name;
    call("FIELDPUT", {pos, value});
  }
  const int recno = static_cast<int>(call("RECNO").asNumber());
  call("DBCLOSEAREA");
  call("DBSELECTAREA", {Value::integer(previous)});
  return recno;
}

int DeclarantsTest::addDeclarant(double docNum, const std::string& digit, const std::string& kind,
                                 const std::string& name, Fields more) {
  more["TIP_DECLA"] = Value::text(kind);
  more.emplace("DOC_T", Value::text(kind == "J" ? "N" : "C"));
  more["DOC_NUM"] = Value::number(docNum);
  more["DIGV"] = Value::text(digit);
  if (kind == "J") {
    more["RAZONSOC"] = Value::text(name);
    more["NOMBREFORM"] = Value::text(name);
  } else {
    const std::size_t blank = name.find(' ');
    more["APELLID1"] = Value::text(name.substr(0, blank));
    if (blank != std::string::npos) more["NOMBRE1"] = Value::text(name.substr(blank + 1));
    more["NOMBREFORM"] = Value::text(more["APELLID1"].asText() + "  " +
                                     (blank != std::string::npos ? name.substr(blank + 1) : "") + " ");
  }
  return addRecord("DATDECLA", "DATDECLX", more);
}

int DeclarantsTest::addReturn(const std::string& tableVar, double docNum, const std::string& digit,
                              const std::string& year, const std::string& period) {
  const base::CatalogTable* t = catalogEntry(tableVar);
  Fields f{{"ANIO", Value::text(year)}, {"DOC_NUM", Value::number(docNum)}, {"DIGV", Value::text(digit)}};
  // Only the periodic returns have a period.
  const std::string v = tableVar;
  if (!period.empty() && (v == "DATIMPVT" || v == "DATRETFT" || v == "DATIMPIC" || v == "DATRETIC"))
    f["PER"] = Value::text(period);
  return addRecord(tableVar, t->indexVar, f);
}

std::vector<DeclarantsTest::Row> DeclarantsTest::rows(const std::string& tableVar,
                                                      const std::vector<std::string>& fields) {
  std::vector<Row> out;
  const int previous = rt->workAreas()->currentArea();
  call("DBUSEAREA", {Value::logical(true), Value(), Value::text(rt->findVariable(tableVar)->asText()),
                     Value::text("READER"), Value::logical(true), Value::logical(true)});
  const bool deletedHidden = rt->settings().deleted;
  rt->settings().deleted = false;
  for (call("DBGOTOP"); !call("EOF").asLogical(); call("DBSKIP")) {
    Row r;
    r.deleted = call("DELETED").asLogical();
    for (const std::string& f : fields) {
      Value pos = call("FIELDPOS", {Value::text(f)});
      Value v = pos.asNumber() > 0 ? call("FIELDGET", {pos}) : Value();
      r.text[f] = v.isText()      ? host::trimmed(v.asText())
                  : v.isNumber()  ? host::trimmed(xb::numberToStr(v))
                  : v.isLogical() ? (v.asLogical() ? ".T." : ".F.")
                                  : "";
    }
    out.push_back(r);
  }
  rt->settings().deleted = deletedHidden;
  call("DBCLOSEAREA");
  call("DBSELECTAREA", {Value::integer(previous)});
  return out;
}

QWidget* item(QWidget* dialog, int id) {
  auto* d = qobject_cast<kit::TDialog*>(dialog);
  return d ? d->item(id) : nullptr;
}

std::string shown(QWidget* dialog, int id) { return host::trimmed(kit::Control::of(item(dialog, id))->GetText()); }
bool checked(QWidget* dialog, int id) { return qobject_cast<QAbstractButton*>(item(dialog, id))->isChecked(); }
bool visible(QWidget* dialog, int id) { return !item(dialog, id)->isHidden(); }

void activate(QWidget* window) {
  window->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(window));
}

void typeInto(QWidget* dialog, int id, const char* utf8Text) {
  QWidget* w = item(dialog, id);
  ASSERT_TRUE(w) << "no item " << id;
  w->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  QTest::keyClicks(w, QString::fromUtf8(utf8Text));
  QTest::keyClick(w, Qt::Key_Tab);
  QApplication::processEvents();
}

void clickItem(QWidget* dialog, int id) {
  QWidget* w = item(dialog, id);
  ASSERT_TRUE(w) << "no item " << id;
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  QApplication::processEvents();
}

kit::TBtnBmp* barButton(QWidget* window, const char* tooltipUtf8) {
  auto* bar = window ? window->findChild<kit::TBar*>() : nullptr;
  if (bar)
    for (kit::TBtnBmp* b : bar->aControls())
      if (b->toolTip() == QString::fromUtf8(tooltipUtf8)) return b;
  ADD_FAILURE() << "no bar button " << tooltipUtf8;
  return nullptr;
}

void pressBarButton(QWidget* window, const char* tooltipUtf8) {
  if (kit::TBtnBmp* b = barButton(window, tooltipUtf8)) QTest::mouseClick(b, Qt::LeftButton);
  QApplication::processEvents();
}

void chooseOrder(QWidget* window, int index) {
  auto* combo = window->findChild<QComboBox*>("orderList");
  ASSERT_TRUE(combo);
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Home);
  for (int i = 0; i < index; ++i) QTest::keyClick(combo, Qt::Key_Down);
  QApplication::processEvents();
}

std::vector<std::string> column(kit::TSBrowse* grid, int nCol) {
  std::vector<std::string> out;
  for (long n = 1; n <= grid->nLen(); ++n) {
    kit::GridValue v = grid->model()->value(n, nCol);
    out.push_back(std::holds_alternative<std::string>(v) ? host::trimmed(std::get<std::string>(v)) : "?");
  }
  return out;
}

// --- another workstation -----------------------------------------------------------

OtherWorkstation::OtherWorkstation(const std::filesystem::path& folder, const std::string& table, int record,
                                   const std::string& change) {
  int up[2], down[2];
  if (pipe(up) != 0 || pipe(down) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, down[0], 0);
  posix_spawn_file_actions_adddup2(&actions, up[1], 1);
  posix_spawn_file_actions_addclose(&actions, up[0]);
  posix_spawn_file_actions_addclose(&actions, down[1]);
  const std::string folderText = folder.string(), recordText = std::to_string(record);
  std::vector<char*> argv{const_cast<char*>(DECL_WORKSTATION),
                          const_cast<char*>(folderText.c_str()),
                          const_cast<char*>(table.c_str()),
                          const_cast<char*>(recordText.c_str()),
                          change.empty() ? nullptr : const_cast<char*>(change.c_str()),
                          nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, DECL_WORKSTATION, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(up[1]);
  close(down[0]);
  toChild_ = down[1];
  fromChild_ = up[0];
  if (rc != 0) return;
  pid_ = pid;
  std::string said;
  char c = 0;
  while (read(fromChild_, &c, 1) == 1 && c != '\n') said += c;
  holding_ = said == "held";
}

void OtherWorkstation::release() {
  if (pid_ <= 0) return;
  if (write(toChild_, "\n", 1) != 1) kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  holding_ = false;
}

OtherWorkstation::~OtherWorkstation() {
  release();
  if (toChild_ >= 0) close(toChild_);
  if (fromChild_ >= 0) close(fromChild_);
}

}  // namespace declarants::test
