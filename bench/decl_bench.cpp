// The declarants window over a large installation: fills DatDecla.dbf with
// many declarants (100,000 unless told), builds its tags, then times what a
// user waits for: opening the window (first screen of rows painted), changing
// the order, going to the end, and a name search that finds the last
// declarant from the first.
//
//   decl_bench [declarants] [folder]
// The folder (a scratch one under /tmp unless given) is left in place.
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/catalog.h"
#include "base/create.h"
#include "base/editvars.h"
#include "base/opener.h"
#include "base/util.h"
#include "dbf/workarea.h"
#include "declarants/module.h"
#include "declarants/record.h"
#include "declarants/window.h"
#include "gui/browse.h"
#include "gui/resources.h"
#include "gui/window.h"
#include "gui/xbase_bridge.h"
#include "host/paths.h"
#include "install.h"
#include "xb/lib.h"
#include "xb/lib_areas.h"
#include "xb/lines.h"
#include "xb/runtime.h"

using Clock = std::chrono::steady_clock;
using xb::Value;

namespace {

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void report(const char* what, double secs) { std::printf("%-52s %8.3f s\n", what, secs); }

void settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

std::string surname(long i) {
  static const char* const kNames[] = {"GOMEZ", "PEREZ", "RUIZ", "DIAZ", "TORRES", "ROJAS", "VARGAS", "MORENO"};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%06ld", kNames[i % 8], (i * 7919) % 1000000);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 100000;
  std::filesystem::path folder =
      argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path() / "decl_bench" / "DRNIMP11";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  host::PathConfig cfg;
  cfg.programFolder = folder;
  host::setPathConfig(cfg);

  xb::Runtime rt;
  xb::registerLibrary(rt);
  xb::applyStartupSettings(rt);
  xb::DbfAreas areas(rt);
  kit::registerKitFunctions(rt.functions());
  base::registerUtil(rt);
  base::registerEditVars(rt);
  base::registerOpener(rt);
  base::registerCatalog(rt);
  base::registerCreate(rt);
  base::makeOpenRegistry(rt);
  for (const char* name : {"NETER", "LHAYQUADRANT", "LHAYCONTABLE"}) rt.declarePublic(name, Value::logical(false));
  rt.declarePublic("G_CAMINO", Value::text(""));
  declarants::registerDeclarants(rt);
  kit::useRuntime(&rt);

  if (!setup::prepareInstallation(folder).ok()) return 1;
  std::vector<Value> none;
  rt.callFunction("PUBLIBASES", none);
  const base::CatalogTable* decl = nullptr;
  for (const base::CatalogTable& t : base::catalogTables())
    if (std::string_view(t.tableVar) == "DATDECLA") decl = &t;
  base::creaFic(rt, Value::text(decl->templ), decl->file, "");

  // Filled exclusively through the engine, the tags built afterwards.
  auto start = Clock::now();
  std::vector<Value> use{Value::logical(true),    Value(),
                         Value::text(decl->file), Value::text("FILL"),
                         Value::logical(false),   Value::logical(false)};
  rt.callFunction("DBUSEAREA", use);
  dbf::WorkArea* a = areas.area();
  const int fKind = a->fieldIndex("TIP_DECLA"), fDocT = a->fieldIndex("DOC_T"), fNum = a->fieldIndex("DOC_NUM"),
            fDig = a->fieldIndex("DIGV"), fAp1 = a->fieldIndex("APELLID1"), fNom1 = a->fieldIndex("NOMBRE1"),
            fName = a->fieldIndex("NOMBREFORM");
  for (long i = 0; i < count; ++i) {
    (void)a->appendBlank();
    const std::string ap = surname(i);
    (void)a->putString(fKind, "N");
    (void)a->putString(fDocT, "C");
    (void)a->putNumber(fNum, 10000000.0 + static_cast<double>(i) * 37);
    (void)a->putString(fDig, std::string(1, static_cast<char>('0' + i % 10)));
    (void)a->putString(fAp1, ap);
    (void)a->putString(fNom1, "JUAN");
    (void)a->putString(fName, ap + "  JUAN ");
  }
  rt.callFunction("DBCLOSEAREA", none);
  report("fill (declarants)", seconds(start));
  start = Clock::now();
  for (const base::CatalogTag& tag : decl->tags) base::indexa(rt, decl->file, decl->indexFile, tag.key, tag.name);
  report("build the five tags", seconds(start));

  kit::setResourceFolder(DRN_SOURCE_DIR "/data/resources");
  kit::SetResources("DRNIMR32.DLL");
  auto* frame = new kit::TMdiFrame("Sistema");
  frame->setObjectName(QStringLiteral("mainWindow"));
  frame->resize(1024, 740);
  frame->show();
  settle();

  start = Clock::now();
  rt.callFunction("DATOSBASEDEC", none);
  settle();
  report("open the window (rows painted)", seconds(start));
  kit::TSBrowse* grid = declarants::declarantsGrid();
  if (!grid || grid->nLen() != count) {
    std::fprintf(stderr, "the grid shows %ld rows, not %ld\n", grid ? grid->nLen() : -1L, count);
    return 1;
  }

  auto* orders = declarants::declarantsWindow()->findChild<QComboBox*>("orderList");
  start = Clock::now();
  orders->setFocus();
  QTest::keyClick(orders, Qt::Key_Down);  // "Nombre"
  settle();
  report("change the order to \"Nombre\"", seconds(start));

  start = Clock::now();
  grid->GoBottom();
  settle();
  report("go to the end", seconds(start));
  const std::string last = declarants::allTrim(declarants::aliasField(rt, "DatosDecl", "APELLID1").asText());

  start = Clock::now();
  grid->GoTop();
  const bool found = declarants::searchTable(rt, "DatosDecl", "NOMBREFORM", last);
  grid->UpStable();
  settle();
  report("search the last name from the first row", seconds(start));
  if (!found || grid->nAt() != count) {
    std::fprintf(stderr, "search did not reach the last row (%ld)\n", grid->nAt());
    return 1;
  }
  start = Clock::now();
  orders->setFocus();
  QTest::keyClick(orders, Qt::Key_Up);  // "Número Documento"
  grid->GoBottom();
  settle();
  report("back to \"Número Documento\", to the end", seconds(start));

  declarants::declarantsWindow()->End();
  settle();
  delete frame;
  kit::useRuntime(nullptr);
  return 0;
}
