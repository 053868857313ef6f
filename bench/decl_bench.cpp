// The master-data windows over a large installation: fills DatDecla.dbf and
// DatPredi.dbf with many declarants and properties (100,000 each unless
// told), builds their tags, then times for each window what a user waits
// for: opening it (first screen of rows painted), changing the order, going
// to the end, a name search that finds the last record from the first, and
// one that finds nothing.
//
//   decl_bench [declarants] [folder]
// The folder (a scratch one under /tmp unless given) is left in place.
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "base/catalog.h"
#include "base/create.h"
#include "base/opener.h"
#include "base/program_runtime.h"
#include "dbf/workarea.h"
#include "declarants/module.h"
#include "declarants/record.h"
#include "declarants/master_window.h"
#include "declarants/window.h"
#include "host/codepage.h"
#include "gui/browse.h"
#include "gui/resources.h"
#include "gui/text.h"
#include "gui/window.h"
#include "gui/xbase_bridge.h"
#include "host/paths.h"
#include "install.h"
#include "property_vehicle/records.h"
#include "xb/lib.h"
#include "xb/lib_areas.h"
#include "xb/lines.h"
#include "xb/runtime.h"
#include "host/codepage.h"
#include "host/blanks.h"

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

// Fills the table of a catalogue entry with count records through the
// engine alone (fill sets record i), then builds its tags.
bool fillTable(xb::Runtime& rt, xb::DbfAreas& areas, const char* tableVar, long count,
               const std::function<void(dbf::WorkArea&, long)>& fill) {
  const base::CatalogTable* table = nullptr;
  for (const base::CatalogTable& t : base::catalogTables())
    if (std::string_view(t.tableVar) == tableVar) table = &t;
  if (!table) return false;
  base::creaFic(rt, Value::text(table->templ), table->file, "");
  auto start = Clock::now();
  std::vector<Value> use{Value::logical(true),     Value(),
                         Value::text(table->file), Value::text("FILL"),
                         Value::logical(false),    Value::logical(false)};
  rt.callFunction("DBUSEAREA", use);
  dbf::WorkArea* a = areas.area();
  for (long i = 0; i < count; ++i) {
    (void)a->appendBlank();
    fill(*a, i);
  }
  std::vector<Value> none;
  rt.callFunction("DBCLOSEAREA", none);
  report((std::string("fill ") + table->file).c_str(), seconds(start));
  start = Clock::now();
  for (const base::CatalogTag& tag : table->tags) base::indexa(rt, table->file, table->indexFile, tag.key, tag.name);
  report("build its tags", seconds(start));
  return true;
}

// Times what a user of a master-data window waits for: opening it (first
// screen of rows painted), the second order of its list, going to the end,
// a name search that finds the last record from the first, and back to the
// first order and to the end. False when the window shows wrong rows.
bool timeWindow(xb::Runtime& rt, const char* entry, const std::string& alias, const std::string& title, long count) {
  std::vector<Value> none;
  auto start = Clock::now();
  rt.callFunction(entry, none);
  settle();
  report("open the window (rows painted)", seconds(start));
  kit::TSBrowse* grid = declarants::masterGrid(title);
  if (!grid || grid->nLen() != count) {
    std::fprintf(stderr, "the grid shows %ld rows, not %ld\n", grid ? grid->nLen() : -1L, count);
    return false;
  }

  auto* orders = declarants::masterWindow(title)->findChild<QComboBox*>("orderList");
  start = Clock::now();
  orders->setFocus();
  QTest::keyClick(orders, Qt::Key_Down);
  settle();
  report("change to the second order", seconds(start));

  start = Clock::now();
  grid->GoBottom();
  settle();
  report("go to the end", seconds(start));
  const std::string last = host::trimmed(declarants::aliasField(rt, alias, "APELLID1").asText());

  start = Clock::now();
  grid->GoTop();
  const bool found = declarants::searchTable(rt, alias, "NOMBREFORM", last);
  grid->UpStable();
  settle();
  report("search the last name from the first row", seconds(start));
  if (!found || grid->nAt() != count) {
    std::fprintf(stderr, "search did not reach the last row (%ld)\n", grid->nAt());
    return false;
  }
  // A text no record holds: the whole table twice, back where it was.
  start = Clock::now();
  const bool nothing = declarants::searchTable(rt, alias, "NOMBREFORM", "NADIE");
  grid->UpStable();
  settle();
  report("search a text no record holds", seconds(start));
  if (nothing || grid->nAt() != count) {
    std::fprintf(stderr, "a search that found nothing moved the grid to row %ld\n", grid->nAt());
    return false;
  }
  start = Clock::now();
  orders->setFocus();
  QTest::keyClick(orders, Qt::Key_Up);
  grid->GoBottom();
  settle();
  report("back to the first order, to the end", seconds(start));

  declarants::masterWindow(title)->End();
  settle();
  return true;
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
  const std::unique_ptr<xb::DbfAreas> engine = base::startRuntime(rt);
  xb::DbfAreas& areas = *engine;
  base::declareStartVariables(rt);
  declarants::registerDeclarants(rt);
  propveh::registerRecords(rt);
  kit::useRuntime(&rt);

  if (!setup::prepareInstallation(folder).ok()) return 1;
  std::vector<Value> none;
  rt.callFunction("PUBLIBASES", none);

  const bool filled =
      fillTable(rt, areas, "DATDECLA", count,
                [](dbf::WorkArea& a, long i) {
                  const std::string ap = surname(i);
                  (void)a.putString(a.fieldIndex("TIP_DECLA"), "N");
                  (void)a.putString(a.fieldIndex("DOC_T"), "C");
                  (void)a.putNumber(a.fieldIndex("DOC_NUM"), 10000000.0 + static_cast<double>(i) * 37);
                  (void)a.putString(a.fieldIndex("DIGV"), std::string(1, static_cast<char>('0' + i % 10)));
                  (void)a.putString(a.fieldIndex("APELLID1"), ap);
                  (void)a.putString(a.fieldIndex("NOMBRE1"), "JUAN");
                  (void)a.putString(a.fieldIndex("NOMBREFORM"), ap + "  JUAN ");
                }) &&
      fillTable(rt, areas, "DATPREDI", count, [](dbf::WorkArea& a, long i) {
        const std::string ap = surname(i);
        char matinm[16];
        std::snprintf(matinm, sizeof matinm, "050N%08ld", (i * 7919) % 100000000);
        (void)a.putString(a.fieldIndex("MATINM"), matinm);
        (void)a.putString(a.fieldIndex("CHIP1"), "1234");
        (void)a.putString(a.fieldIndex("CHIP2"), "ABCD");
        (void)a.putString(a.fieldIndex("TIP_DECLA"), "N");
        (void)a.putString(a.fieldIndex("DOC_T"), "C");
        (void)a.putNumber(a.fieldIndex("DOC_NUM"), 10000000.0 + static_cast<double>(i) * 37);
        (void)a.putString(a.fieldIndex("APELLID1"), ap);
        (void)a.putString(a.fieldIndex("NOMBRE1"), "ANA");
        (void)a.putString(a.fieldIndex("NOMBREFORM"), ap + "  ANA ");
      });
  if (!filled) return 1;

  kit::setResourceFolder(DRN_SOURCE_DIR "/data/resources");
  kit::SetResources("DRNIMR32.DLL");
  auto* frame = new kit::TMdiFrame("Sistema");
  frame->setObjectName(QStringLiteral("mainWindow"));
  frame->resize(1024, 740);
  frame->show();
  settle();

  std::printf("declarants window\n");
  if (!timeWindow(rt, "DATOSBASEDEC", "DatosDecl", host::cp1252(declarants::kWindowTitle), count)) return 1;
  std::printf("property window\n");
  if (!timeWindow(rt, "DATOSBASEPRED", propveh::aliasOf(propveh::Subject::Property),
                  host::cp1252(propveh::kPropertyTitle), count))
    return 1;

  delete frame;
  kit::useRuntime(nullptr);
  return 0;
}
