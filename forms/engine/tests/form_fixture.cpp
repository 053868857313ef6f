/*
 * Sets up each form test in its own copy of a program folder that is prepared once per test
 * process. The copy gets a runtime built as the program builds it, an error block that collects
 * run-time errors, and the engine and income forms registered. Helpers create catalogued tables,
 * write declarants and stored returns either straight to DBF files or through the runtime's xBase
 * functions, and read them back. Free functions drive an open form's grid and button bar with
 * simulated keys and clicks. TearDown fails the test on any collected error, releases what SetUp
 * made and deletes the copy.
 */
#include "form_fixture.h"

#include "form_folder.h"

#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <QLineEdit>
#include <QTest>
#include <atomic>

#include "base/catalog.h"
#include "base/create.h"
#include "base/editvars.h"
#include "base/opener.h"
#include "base/util.h"
#include "gui/resources.h"
#include "gui/window.h"
#include "gui/xbase_bridge.h"
#include "host/paths.h"
#include "income/income.h"
#include "install.h"
#include "xb/error.h"
#include "xb/lib.h"
#include "xb/lib_format.h"
#include "xb/lines.h"
#include "xb/registry.h"

namespace forms::test {

namespace fs = std::filesystem;
using xb::Value;

namespace {

// A program folder made once per test program and copied for each test:
// the one the build prepared (prepare_forms_folder), else one of its own.
class PreparedFolder {
 public:
  // The build's folder is used only when it carries kPreparedMark; otherwise a folder named after
  // the process id is prepared in the temp directory and owned, so the destructor removes only
  // folders made here.
  PreparedFolder() {
#ifdef DRN_FORMS_FOLDER
    if (fs::exists(fs::path(DRN_FORMS_FOLDER) / kPreparedMark)) {
      folder_ = DRN_FORMS_FOLDER;
      return;
    }
#endif
    folder_ = fs::temp_directory_path() / ("forms_prepared_" + std::to_string(::getpid()));
    owned_ = true;
    // The error is kept rather than asserted here; SetUp reports it in every test that starts.
    error_ = prepareFormsFolder(folder_);
  }
  ~PreparedFolder() {
    std::error_code ec;
    if (owned_) fs::remove_all(folder_, ec);
  }
  const fs::path& folder() const { return folder_; }
  const std::string& error() const { return error_; }

 private:
  fs::path folder_;
  bool owned_ = false;
  std::string error_;
};

// A function-local static, so preparation runs once per process on first use and an owned folder
// is removed at program exit.
const PreparedFolder& prepared() {
  static PreparedFolder p;
  return p;
}

}  // namespace

void FormTest::SetUp() {
  GuiTest::SetUp();
  ASSERT_TRUE(prepared().error().empty()) << prepared().error();
  // The pid and a counter together give each test its own folder name, e.g. forms_4321_0 and then
  // forms_4321_1, even when several test processes run at once.
  static std::atomic<int> serial{0};
  folder = fs::temp_directory_path() / ("forms_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
  // Clears any leftover folder of the same name so that no file from an earlier run is in the way
  // of the copy.
  fs::remove_all(folder);
  fs::copy(prepared().folder(), folder, fs::copy_options::recursive);
  paths.emplace(host::PathConfig{folder, {}, {}});

  makeRuntime(rt, areas);
  // Records each error as "code operation description"; when the error allows a default it answers
  // false so execution carries on, otherwise it returns an empty Value.
  rt->setErrorBlock(Value::block(xb::makeNativeBlock([this](xb::Runtime&, std::vector<Value>& args) {
    xb::ErrorRef e = xb::asError(args.at(0));
    errors.push_back(std::to_string(e->genCode) + " " + e->operation + " " + e->description);
    return e->canDefault ? Value::logical(false) : Value();
  })));
  registerEngine(*rt);
  registerIncomeForms(*rt);
  binding.emplace(*rt);
  kit::setResourceFolder(std::string(DRN_SOURCE_DIR) + "/data/resources");
  kit::SetResources("DRNIMR32.DLL");
}

void FormTest::TearDown() {
  // errors.front() is only streamed when the expectation fails, that is, when errors is not empty.
  EXPECT_TRUE(errors.empty()) << errors.front();
  // Released in the reverse order of SetUp: the binding and work areas before the runtime, then
  // the path scope, and the folder last.
  binding.reset();
  areas.reset();
  rt.reset();
  paths.reset();
  std::error_code ec;
  fs::remove_all(folder, ec);
  GuiTest::TearDown();
}

Value FormTest::call(const std::string& name, std::vector<Value> args) { return rt->callFunction(name, args); }

// An expression that does not compile fails the test and yields an empty Value without evaluating
// anything.
Value FormTest::eval(const std::string& expression) {
  xb::ExprRef e = xb::Runtime::tryCompile(expression);
  EXPECT_TRUE(e) << expression;
  return e ? rt->eval(e) : Value();
}

std::string FormTest::tablePath(const char* tableVar) {
  for (const base::CatalogTable& t : base::catalogTables())
    if (std::string(t.tableVar) == tableVar) {
      std::string path = t.file;
      // Catalogue file names use backslashes; they become slashes so that the path joins a
      // std::filesystem folder.
      for (char& c : path)
        if (c == '\\') c = '/';
      return path;
    }
  return {};
}

void FormTest::createTable(const char* tableVar) {
  for (const base::CatalogTable& t : base::catalogTables()) {
    if (std::string(t.tableVar) != tableVar) continue;
    // An existing file is left alone, so a table the prepared folder already has keeps its
    // records.
    if (fs::exists(folder / tablePath(tableVar))) return;
    base::creaFic(*rt, Value::text(t.templ), t.file, "");
    for (const base::CatalogTag& tag : t.tags) base::indexa(*rt, t.file, t.indexFile, tag.key, tag.name);
    return;
  }
  ADD_FAILURE() << "no table " << tableVar;
}

void FormTest::addDeclarant(const Declarant& d) {
  auto t = std::unique_ptr<dbf::Table>();
  dbf::OpenOptions o;
  // The record is written through the dbf layer rather than the runtime, and the index is rebuilt
  // from the file afterwards.
  ASSERT_TRUE(dbf::Table::open((folder / "DATA" / "DatDecla.dbf").string(), o, &t).ok());
  ASSERT_TRUE(t->appendBlank().ok());
  auto put = [&](const char* field, const std::string& v) { ASSERT_TRUE(t->putString(t->fieldIndex(field), v).ok()); };
  put("TIP_DECLA", d.kind);
  // Fields the Declarant does not hold get fixed values: document type, activity, representative
  // and accountant.
  put("DOC_T", "N");
  ASSERT_TRUE(t->putNumber(t->fieldIndex("DOC_NUM"), d.number).ok());
  put("DIGV", d.digit);
  put("RAZONSOC", d.company);
  put("APELLID1", d.surname1);
  put("APELLID2", d.surname2);
  put("NOMBRE1", d.name1);
  put("NOMBRE2", d.name2);
  put("ACTECO", "46591");
  put("TIP_CNTY", "01");
  ASSERT_TRUE(t->putNumber(t->fieldIndex("NUM_NITD"), 79123456).ok());
  put("DIGVD", "3");
  put("APELL1_D", "RESTREPO");
  put("NOMBR1_D", "ANA");
  put("TIP_SIG", "C");
  ASSERT_TRUE(t->putNumber(t->fieldIndex("NUM_NITC"), 52111222).ok());
  put("APELL1_S", "GOMEZ");
  put("NOMBR1_S", "LUIS");
  put("TARJ_PROF", "12345-T");
  ASSERT_TRUE(t->putLogical(t->fieldIndex("ING_PAT"), d.incomeAndAssetsOnly).ok());
  ASSERT_TRUE(t->commit(true).ok());
  ASSERT_TRUE(t->close().ok());
  // The index file follows the table.
  for (const base::CatalogTable& c : base::catalogTables())
    if (std::string(c.tableVar) == "DATDECLA") {
      std::error_code ec;
      // The old index file is deleted first, so every tag is rebuilt from the whole table, new
      // record included.
      fs::remove(folder / "DATA" / "DatDeclx.cdx", ec);
      for (const base::CatalogTag& tag : c.tags) base::indexa(*rt, c.file, c.indexFile, tag.key, tag.name);
    }
}

void FormTest::openDeclarants(double number) {
  ASSERT_TRUE(base::abrir(*rt, "DatosDecl", "DATA\\DatDecla.dbf", "S", {"DATA\\DatDeclx.cdx"}));
  // Number 0 goes to the last record and skips past it, leaving the alias on no record.
  if (number == 0) {
    call("DBGOBOTTOM");
    call("DBSKIP");
    return;
  }
  // The key is the number formatted to 11 characters with no decimals; the seek counts as a hit
  // when DBSEEK returns true or Found() reports one.
  ASSERT_TRUE(call("DBSEEK", {Value::text(xb::fmt::strNumber(number, 11, 0))}).asLogical() ||
              eval("Found()").asLogical());
}

void FormTest::closeDeclarants() { base::cerrar(*rt, "DatosDecl"); }

std::unique_ptr<dbf::Table> FormTest::storedReturn(const std::string& table, double number) {
  std::unique_ptr<dbf::Table> t;
  dbf::OpenOptions o;
  if (!dbf::Table::open((folder / table).string(), o, &t).ok()) return nullptr;
  const int doc = t->fieldIndex("DOC_NUM");
  // Records are read in file order from 1 and deleted ones are skipped; the table comes back
  // positioned on the first live record whose DOC_NUM matches.
  for (uint32_t r = 1; r <= t->recCount(); ++r) {
    if (!t->go(r).ok() || t->deleted()) continue;
    if (t->getNumber(doc) == number) return t;
  }
  return nullptr;
}

double FormTest::storedValue(dbf::Table& t, const FormConstants& constants, int i) {
  // Value i sits i-1 fields after constants.header; e.g. a header of 10 and i of 3 read field 12.
  return t.getNumber(constants.header + i - 1);
}

void FormTest::storeReturn(const char* tableVar, double number, const std::string& digit,
                           const std::map<std::string, Value>& fields) {
  storeReturn(tableVar, {{"DOC_NUM", Value::number(number)}, {"DIGV", Value::text(digit)}}, fields);
}

namespace {

std::string trimmedRight(std::string s) {
  // For an all-blank string find_last_not_of gives npos, and npos + 1 wraps to 0, so everything is
  // erased; "AB  " becomes "AB".
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

bool sameValue(const Value& stored, const Value& wanted) {
  // Values of different kinds never match; texts are compared without the trailing blanks that DBF
  // character fields are padded with.
  if (stored.isNumber() && wanted.isNumber()) return stored.asNumber() == wanted.asNumber();
  if (stored.isText() && wanted.isText()) return trimmedRight(stored.asText()) == trimmedRight(wanted.asText());
  return false;
}

}  // namespace

void FormTest::storeReturn(const char* tableVar, const std::map<std::string, Value>& key,
                           const std::map<std::string, Value>& fields) {
  for (const base::CatalogTable& c : base::catalogTables()) {
    if (std::string(c.tableVar) != tableVar) continue;
    // The selected work area is remembered so that closing the fixture's alias does not leave the
    // test without its area; when it is 0 nothing is reselected.
    const int remembered = rt->workAreas()->currentArea();
    ASSERT_TRUE(base::abrir(*rt, "Fixture", c.file, "S", {c.indexFile}));
    auto fieldPos = [this](const std::string& name) { return call("FIELDPOS", {Value::text(name)}); };
    bool found = false;
    call("DBGOTOP");
    // A linear scan from the top that stops on the first record where every key field matches.
    while (!found && !call("EOF").asLogical()) {
      found = std::all_of(key.begin(), key.end(),
                          [&](const auto& k) { return sameValue(call("FIELDGET", {fieldPos(k.first)}), k.second); });
      if (!found) call("DBSKIP");
    }
    if (found) {
      // A found record is locked before it is written; an appended one gets the key fields, so a
      // later lookup by the same key finds it.
      ASSERT_TRUE(call("RLOCK").asLogical());
    } else {
      call("DBAPPEND");
      for (const auto& [name, value] : key) call("FIELDPUT", {fieldPos(name), value});
    }
    // Written after the key, so a key field that also appears in fields ends up with the value
    // from fields.
    for (const auto& [name, value] : fields) call("FIELDPUT", {fieldPos(name), value});
    call("DBCOMMIT");
    call("DBUNLOCK");
    base::cerrar(*rt, "Fixture");
    if (remembered) rt->workAreas()->selectArea(remembered);
    return;
  }
  ADD_FAILURE() << "no table " << tableVar;
}

void FormTest::openOnNewRecord(const char* tableVar, const char* alias, const std::map<std::string, Value>& fields) {
  for (const base::CatalogTable& c : base::catalogTables()) {
    if (std::string(c.tableVar) != tableVar) continue;
    // Unlike storeReturn, the alias stays open and positioned on the new record.
    ASSERT_TRUE(base::abrir(*rt, alias, c.file, "S", {c.indexFile}));
    call("DBAPPEND");
    for (const auto& [name, value] : fields) call("FIELDPUT", {call("FIELDPOS", {Value::text(name)}), value});
    call("DBCOMMIT");
    call("DBUNLOCK");
    return;
  }
  ADD_FAILURE() << "no table " << tableVar;
}

int FormTest::returnCount(const std::string& table) {
  std::unique_ptr<dbf::Table> t;
  dbf::OpenOptions o;
  // -1 tells a table that could not be opened from an empty one; recCount also counts deleted
  // records.
  if (!dbf::Table::open((folder / table).string(), o, &t).ok()) return -1;
  return static_cast<int>(t->recCount());
}

void FormTest::withForm(int form, std::function<void(QWidget*)> drive) {
  // The dialog expectation is registered before the form's function is called, because the dialog
  // opens during that call; verify then checks that the expectation was met.
  modal.on(kit::ModalKind::Dialog, formConstants(form).templ).drive(std::move(drive));
  call(formConstants(form).formular(), {Value::text("2")});
  modal.verify();
}

QString FormTest::cell(int form, int line, int column) {
  QTableView* view = gridView(form);
  return view ? view->model()->index(line - 1, column).data().toString().trimmed() : QString();
}

FormWindow* FormTest::window(int form) {
  FormWindow* w = openFormWindow(*rt, form);
  EXPECT_NE(w, nullptr) << "form " << form << " is not open";
  return w;
}

QTableView* FormTest::gridView(int form) {
  FormWindow* w = window(form);
  return w && w->grid() ? w->grid()->view() : nullptr;
}

void goToLine(xb::Runtime& rt, int form, int n) {
  FormWindow* w = openFormWindow(rt, form);
  ASSERT_TRUE(w && w->grid()) << "form " << form << " is not open";
  QTableView* view = w->grid()->view();
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
  for (int i = 1; i < n; ++i) QTest::keyClick(view, Qt::Key_Down);
  ASSERT_EQ(w->grid()->nAt(), n);
}

void typeIntoCell(xb::Runtime& rt, int form, const std::string& text) {
  FormWindow* w = openFormWindow(rt, form);
  ASSERT_TRUE(w && w->grid()) << "form " << form << " is not open";
  kit::TSBrowse* grid = w->grid();
  // Empty text would have no first key to open the cell's editor.
  ASSERT_FALSE(text.empty());
  // The first key opens the cell's editor; the rest go to it.
  QTest::keyClicks(grid->view(), QString::fromStdString(text.substr(0, 1)));
  QLineEdit* editor = grid->editor();
  ASSERT_NE(editor, nullptr) << "the cell did not open for editing";
  QTest::keyClicks(editor, QString::fromStdString(text.substr(1)));
  QTest::keyClick(editor, Qt::Key_Return);
}

void pressBarButton(xb::Runtime& rt, int form, const char* tooltipUtf8) {
  FormWindow* w = openFormWindow(rt, form);
  ASSERT_TRUE(w && w->bar()) << "form " << form << " is not open";
  // The tooltip must match exactly; the first button that matches is clicked.
  for (kit::TBtnBmp* b : w->bar()->aControls())
    if (b->toolTip() == QString::fromUtf8(tooltipUtf8)) {
      QTest::mouseClick(b, Qt::LeftButton);
      return;
    }
  ADD_FAILURE() << "no button " << tooltipUtf8;
}

}  // namespace forms::test
