#include "import_test_support.h"

#include <QLineEdit>
#include <QTest>

#include "fixture_drive.h"

#include "base/create.h"
#include "base/opener.h"
#include "dbf/workarea.h"
#include "gui/resources.h"
#include "gui/sbutton.h"
#include "host/dir.h"
#include "host/paths.h"
#include "import/balances.h"
#include "import/import.h"
#include "prepared_folder.h"
#include "xb/lib_areas.h"

namespace imp::test {

namespace fs = std::filesystem;
using xb::Value;

namespace {

// The installation the build prepared (prepare_import_folder), else one of
// the test program's own; each test copies it.
const setup::test::PreparedFolder& prepared() {
  static const setup::test::PreparedFolder p(DRN_IMPORT_FOLDER, "import", setup::test::prepareInstallationOnly);
  return p;
}

}  // namespace

void ImportTest::SetUp() {
  TablesTest::SetUp();
  ASSERT_TRUE(prepared().error().empty()) << prepared().error();
  prepared().copyTo(folder);
  drive = folder / "drive";
  fs::create_directories(drive);
  host::PathConfig cfg = paths->paths().config();
  cfg.driveRoot = drive;
  paths->paths().setConfig(cfg);
  registerImport(*rt);
  kit::setResourceFolder(std::string(DRN_SOURCE_DIR) + "/data/resources");
  kit::SetResources("DRNIMR32.DLL");
  rt->declarePublic("LHAYQUADRANT", Value::logical(false));
  rt->declarePublic("LHAYCONTABLE", Value::logical(false));
  publish(*rt, contextOf({}));
}

void ImportTest::TearDown() {
  if (areas) (void)areas->workspace().closeAll();
  TablesTest::TearDown();
}

void ImportTest::installEditions(bool quadrantis, bool dozireda) {
  copyEditions(areas->workspace(), drive, quadrantis, dozireda);
  areas->layoutChanged();
  *rt->findVariable("LHAYQUADRANT") = Value::logical(editionInstalled(editions()[0]));
  *rt->findVariable("LHAYCONTABLE") = Value::logical(editionInstalled(editions()[1]));
}

void ImportTest::withFirstCompany() {
  installEditions();
  openDeclarant();
  ASSERT_TRUE(storeChoice(*rt, editions()[0], {"COMERCIAL ANDINA S.A.", "EMPRESA1\\", "03"}));
}

void ImportTest::openDeclarant(const SourceChoice& stored, const std::string& carpeta) {
  base::creaFic(*rt, Value::text("DATDECLA.INI"), "DATA\\DatDecla.dbf", "");
  ASSERT_TRUE(base::abrir(*rt, "DatosDecl", "DATA\\DatDecla.dbf", "S"));
  dbf::WorkArea* d = areas->workspace().area("DatosDecl");
  ASSERT_TRUE(d);
  ASSERT_TRUE(d->appendBlank().ok());
  auto put = [&](const char* name, const std::string& v) { ASSERT_TRUE(d->putString(d->fieldIndex(name), v).ok()); };
  put("TIP_DECLA", "J");
  put("DOC_T", "N");
  ASSERT_TRUE(d->putNumber(d->fieldIndex("DOC_NUM"), 800123456).ok());
  put("DIGV", "7");
  put("RAZONSOC", "FERRETERIA EL TORNILLO S.A.");
  put("IMPORT1", stored.company);
  put("IMPORT2", stored.folder);
  put("CPATHPROG", stored.root);
  put("ULT_PER", stored.period);
  put("CARPETA", carpeta);
  ASSERT_TRUE(d->unlock().ok());
}

std::string ImportTest::declarantField(const std::string& name) {
  dbf::WorkArea* d = areas->workspace().area("DatosDecl");
  if (!d) return {};
  std::uint32_t rec = d->recno();
  (void)d->goTo(rec);  // the record as stored now
  int i = d->fieldIndex(name);
  return i < 0 ? std::string() : d->getString(i);
}

std::string ImportTest::global(const std::string& name) {
  Value* v = rt->findVariable(name);
  return v && v->isText() ? v->asText() : std::string();
}

void ImportTest::loadDeclarantContext() {
  std::vector<Value> none;
  rt->callFunction("ACTUDATIMPOR", none);
}

bool ImportTest::exists(const std::string& windowsPath) {
  return host::fileExists(windowsPath) || host::folderExists(windowsPath);
}

void ImportTest::setParameters(const std::string& file, const std::string& code,
                               const std::vector<std::pair<int, std::string>>& accounts, const std::string& formula) {
  writeLineParameters(*areas, file, code, accounts, formula);
}

void ImportTest::parameterRecords(const std::string& file, const std::vector<std::string>& codes) {
  fillParameterRecords(*areas, file, codes);
}

double ImportTest::storedValue(const std::string& file, const std::string& code) {
  return storedLineValue(*areas, file, code);
}

namespace {

// Opens a parameter table apart for a moment; the current area stays.
class ParameterTable {
 public:
  ParameterTable(xb::DbfAreas& areas, const std::string& file, bool readOnly) : areas_(areas) {
    dbf::UseOptions o;
    o.alias = "PARMTEST";
    o.openStructuralIndex = false;
    o.readOnly = readOnly;
    previous_ = areas_.workspace().selected();
    dbf::Status st = areas_.workspace().use(host::resolve(file).value().string(), o, &area_);
    EXPECT_TRUE(st.ok()) << file << ": " << st.message();
  }
  ~ParameterTable() {
    if (area_) (void)areas_.workspace().close(area_);
    (void)areas_.workspace().select(previous_);
    areas_.layoutChanged();
  }
  dbf::WorkArea* operator->() { return areas_.workspace().area(area_); }
  dbf::WorkArea* get() { return area_ ? areas_.workspace().area(area_) : nullptr; }

 private:
  xb::DbfAreas& areas_;
  int area_ = 0;
  int previous_ = 0;
};

}  // namespace

void writeLineParameters(xb::DbfAreas& areas, const std::string& file, const std::string& code,
                         const std::vector<std::pair<int, std::string>>& accounts, const std::string& formula) {
  ParameterTable t(areas, file, false);
  ASSERT_TRUE(t.get());
  std::uint32_t rec = findLineRecord(*t.get(), code);
  ASSERT_NE(rec, 0u) << "no parameter record for line " << code;
  std::array<std::string, kSlots> codes;
  for (const auto& [slot, account] : accounts) codes[static_cast<std::size_t>(slot - 1)] = account;
  dbf::Status st = writeParameters(*t.get(), rec, codes, formula);
  EXPECT_TRUE(st.ok()) << st.message();
}

void fillParameterRecords(xb::DbfAreas& areas, const std::string& file, const std::vector<std::string>& codes) {
  ParameterTable t(areas, file, false);
  ASSERT_TRUE(t.get());
  EXPECT_TRUE(fillEmptyTable(*t.get(), codes).ok());
}

double storedLineValue(xb::DbfAreas& areas, const std::string& file, const std::string& code) {
  ParameterTable t(areas, file, true);
  if (!t.get()) return -1;
  std::uint32_t rec = findLineRecord(*t.get(), code);
  return rec ? t->getNumber(t->fieldIndex("VALOR")) : -1;
}

void sourceFirstCompany(xb::Runtime& rt, xb::DbfAreas& areas, host::PathScope& paths, const fs::path& folder,
                        const std::string& parmFile, const std::vector<std::string>& codes) {
  host::PathConfig cfg = paths.paths().config();
  cfg.driveRoot = folder / "drive";
  paths.paths().setConfig(cfg);
  fs::create_directories(cfg.driveRoot);
  copyEditions(areas.workspace(), cfg.driveRoot, true, false);
  rt.assign("LHAYQUADRANT", Value::logical(true));
  dbf::WorkArea* decl = areas.workspace().area("DatosDecl");
  ASSERT_TRUE(decl);
  ASSERT_TRUE(decl->lockRecord().ok());
  ASSERT_TRUE(decl->putString(decl->fieldIndex("CARPETA"), "00000123").ok());
  ASSERT_TRUE(decl->unlock().ok());
  ASSERT_TRUE(storeChoice(rt, editions()[0], {"COMERCIAL ANDINA S.A.", "EMPRESA1\\", "03"}));
  fillParameterRecords(areas, parmFile, codes);
}

void answerPeriodBox(kit::test::ModalScript& modal, const char* typed, const char* offered) {
  modal.on(kit::ModalKind::Dialog).withTitle("Seleccione per").drive([typed, offered](QWidget* w) {
    EXPECT_EQ(kit::test::textsThatDoNotFit(w), QStringList());
    auto* field = w->findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text().trimmed(), offered) << "the period offered";
    field->setFocus();
    QTest::keyClicks(field, typed);
    for (kit::TSButton* b : w->findChildren<kit::TSButton*>())
      if (b->GetText() == " &Ok ") b->Click();
  });
}

}  // namespace imp::test
