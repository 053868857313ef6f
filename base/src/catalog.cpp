// The table catalogue and its three passes; registration by name.
#include "base/catalog.h"

#include <chrono>
#include <filesystem>

#include "base/create.h"
#include "base/opener.h"
#include "dbf/table.h"
#include "forms/registry.h"
#include "gui/services.h"
#include "host/file.h"
#include "host/paths.h"
#include "host/services.h"
#include "xb/registry.h"
#include "xb/call.h"
#include "xb/lib_areas.h"
#include "xb/vars.h"

namespace base {

using xb::Args;
using xb::Runtime;
using xb::Value;

namespace {

// Tags shared by the declarants and the property and vehicle records.
const CatalogTag kNombre{"Nombre", "APELLID1+APELLID2+NOMBRE1+NOMBRE2"};
const CatalogTag kRazonSoc{"RazonSoc", "RAZONSOC"};
const CatalogTag kNombreForm{"NombreForm", "NOMBREFORM"};
const CatalogTag kNombRazSoc{"NombRazSoc", "RAZONSOC+APELLID1+APELLID2+NOMBRE1+NOMBRE2"};
const CatalogTag kDocumento{"Documento", "Str(DOC_NUM)+DIGV"};

CatalogTable returnTable(const forms::FormConstants& f) {
  return {f.tableVar, f.dataFile, f.indexVar, f.indexFile, f.dataTempl, {{f.subject.tagName, f.subject.tagKey}}};
}

// The catalogue of a registry's forms: the tables in the order of the create
// and pack passes, and the reindex pass's steps, each a catalogue row
// (1-based) or 0 for an idle step where a line table (which has no index)
// stands. The reindex pass takes the line tables of the returns kept with
// their declarant before the property and vehicle records, the others after.
struct Catalogue {
  std::vector<CatalogTable> tables;
  std::vector<int> indexSteps;
};

Catalogue makeCatalog(std::span<const forms::FormConstants> rows) {
  Catalogue c;
  auto add = [&c](CatalogTable t) {
    c.tables.push_back(std::move(t));
    return static_cast<int>(c.tables.size());
  };
  auto idle = [&c, rows](forms::CataloguePlace place) {
    for (const forms::FormConstants& f : rows)
      if (f.cataloguePlace == place) c.indexSteps.push_back(0);
  };
  auto returns = [&](forms::CataloguePlace place) {
    for (const forms::FormConstants& f : rows)
      if (f.cataloguePlace == place) c.indexSteps.push_back(add(returnTable(f)));
  };
  returns(forms::CataloguePlace::BeforeDeclarants);
  c.indexSteps.push_back(add({"DATDECLA",
                              "DATA\\DatDecla.dbf",
                              "DATDECLX",
                              "DATA\\DatDeclx.cdx",
                              "DatDecla.INI",
                              {{"Documento", "Str(DOC_NUM,11,0)+DIGV"},
                               kNombre,
                               kRazonSoc,
                               kNombreForm,
                               kNombRazSoc,
                               {"UltDigito", "SubStr(StrZero(DOC_NUM,9),9)+SubStr(StrZero(DOC_NUM,9),1,8)"},
                               {"DigVerif", "DIGV+Str(DOC_NUM)"}}}));
  // The line-definition tables share one template and have no index.
  for (const forms::FormConstants& f : rows) add({f.lineVar, f.lineFile, "", "", "BdFormu1.INI", {}});
  idle(forms::CataloguePlace::BeforeDeclarants);
  c.indexSteps.push_back(add({"DATPREDI",
                              "DATA\\DatPredi.dbf",
                              "DATPREDX",
                              "DATA\\DatPredx.cdx",
                              "DatPredi.INI",
                              {kDocumento, kNombre, kRazonSoc, kNombreForm, kNombRazSoc, {"Matricula", "MATINM"}}}));
  c.indexSteps.push_back(add({"DATVEHIC",
                              "DATA\\DatVehic.dbf",
                              "DATVEHIX",
                              "DATA\\DatVehix.cdx",
                              "DatVehic.INI",
                              {kDocumento, kNombre, kRazonSoc, kNombreForm, kNombRazSoc, {"Placa", "PLACA"}}}));
  idle(forms::CataloguePlace::AfterRecords);
  returns(forms::CataloguePlace::AfterRecords);
  return c;
}

const Catalogue& standardCatalogue() {
  static const Catalogue c = makeCatalog(forms::allForms());
  return c;
}

// The catalogue of the runtime's forms: the program's own unless the
// runtime holds another registry.
Catalogue catalogueOf(Runtime& rt) { return makeCatalog(forms::registry(rt).rows()); }

using xb::call;

// Selects work area n (0: the first free one), as DbSelectArea(n).
void selectArea(Runtime& rt, int n) {
  xb::DbfAreas* areas = xb::dbfAreas(rt);
  if (!areas) return;
  if (dbf::Status st = areas->workspace().select(n); !st) xb::raiseEngineError(rt, st, "DBSELECTAREA");
}

std::string gCamino(Runtime& rt) { return xb::textVariable(rt, "G_CAMINO", ""); }

void eraseIfPresent(const std::string& windowsName) {
  auto path = host::resolve(windowsName);
  std::error_code ec;
  if (path && std::filesystem::exists(*path, ec)) host::eraseFile(*path);
}

// What every pass does first: total 21, messages through, a free area.
void beginPass(Runtime& rt, PassProgress& progress, std::size_t steps) {
  progress.setTotal(static_cast<int>(steps));
  kit::SysRefresh();
  selectArea(rt, 0);
}

void showStep(PassProgress& progress, int step, const std::string& caption) {
  progress.setStep(step);
  progress.setText(caption);
  kit::SysRefresh();
}

// The bar and text a script hands a pass, driven by message; nothing
// reaches what is not an object.
class ObjectProgress final : public PassProgress {
 public:
  ObjectProgress(Runtime& rt, Value meter, Value text) : rt_(rt), meter_(std::move(meter)), text_(std::move(text)) {}
  void setTotal(int steps) override { send(meter_, "SETTOTAL", {Value::integer(steps)}); }
  void setStep(int step) override { send(meter_, "SET", {Value::integer(step)}); }
  void setText(const std::string& text) override { send(text_, "SETTEXT", {Value::text(text)}); }
  void end() override { send(meter_, "END"); }

 private:
  void send(const Value& target, std::string_view message, std::vector<Value> args = {}) {
    if (target.isObject()) target.asObject()->send(rt_, message, args);
  }
  Runtime& rt_;
  Value meter_, text_;
};

}  // namespace

const std::vector<CatalogTable>& catalogTables() { return standardCatalogue().tables; }

std::vector<CatalogTable> catalogTables(const forms::Registry& registry) { return makeCatalog(registry.rows()).tables; }

void nombBases(Runtime& rt) {
  const forms::Registry& registry = forms::registry(rt);
  for (const CatalogTable& t : catalogTables(registry)) {
    rt.assign(t.tableVar, Value::text(t.file));
    if (*t.indexVar) rt.assign(t.indexVar, Value::text(t.indexFile));
  }
  std::string camino = gCamino(rt);
  for (const forms::FormConstants& f : registry.rows())
    if (f.hasImport()) rt.assign(xb::upperName(f.import.parm), Value::text(camino + f.import.parm + ".dbf"));
  rt.assign("VKUSERS", Value::text("vkUsers.dbf"));
}

void publiBases(Runtime& rt) {
  const forms::Registry& registry = forms::registry(rt);
  for (const CatalogTable& t : catalogTables(registry)) {
    rt.declarePublic(t.tableVar);
    if (*t.indexVar) rt.declarePublic(t.indexVar);
  }
  for (const forms::FormConstants& f : registry.rows())
    if (f.hasImport()) rt.declarePublic(xb::upperName(f.import.parm));
  rt.declarePublic("VKUSERS");
  nombBases(rt);
}

void iniBases(Runtime& rt, PassProgress& progress) {
  xb::Frame frame(rt, "INIBASES");
  int previous = rt.workAreas() ? rt.workAreas()->currentArea() : 0;
  const std::vector<CatalogTable> tables = catalogTables(forms::registry(rt));
  beginPass(rt, progress, tables.size());
  int step = 0;
  for (const CatalogTable& t : tables) {
    std::string file = xb::textVariable(rt, t.tableVar, t.file);
    showStep(progress, ++step, "Procesando " + file);
    creaFic(rt, Value::text(t.templ), file, gCamino(rt));
    // The template (and the memo file a catalogue structure may give it)
    // served this step only.
    auto templ = host::resolve(t.templ);
    std::error_code ec;
    if (templ && std::filesystem::exists(*templ, ec)) {
      eraseIfPresent(t.templ);
      eraseIfPresent(dbf::memoPathFor(t.templ));
    }
  }
  selectArea(rt, previous);
  progress.end();
}

void indexBases(Runtime& rt, PassProgress& progress) {
  xb::Frame frame(rt, "INDEXBASES");
  const Catalogue catalogue = catalogueOf(rt);
  const auto& tables = catalogue.tables;
  beginPass(rt, progress, catalogue.indexSteps.size());
  for (int step = 1; step <= static_cast<int>(catalogue.indexSteps.size()); ++step) {
    int row = catalogue.indexSteps[static_cast<std::size_t>(step - 1)];
    if (row == 0) {
      showStep(progress, step, "Reindexando ");
      host::services().sleep(std::chrono::milliseconds(100));
      continue;
    }
    const CatalogTable& t = tables[static_cast<std::size_t>(row - 1)];
    std::string file = xb::textVariable(rt, t.tableVar, t.file);
    std::string bag = xb::textVariable(rt, t.indexVar, t.indexFile);
    showStep(progress, step, "Reindexando " + file);
    eraseIfPresent(bag);
    for (const CatalogTag& tag : t.tags) indexa(rt, file, bag, tag.key, tag.name);
  }
}

bool paca(Runtime& rt, const std::string& file) {
  if (!abrir(rt, "EL_ALIAS", file, "E")) return false;
  call(rt, "__DBPACK");
  cerrar(rt);
  return true;
}

void packBases(Runtime& rt, PassProgress& progress) {
  xb::Frame frame(rt, "PACKBASES");
  int previous = rt.workAreas() ? rt.workAreas()->currentArea() : 0;
  const std::vector<CatalogTable> tables = catalogTables(forms::registry(rt));
  beginPass(rt, progress, tables.size());
  int step = 0;
  for (const CatalogTable& t : tables) {
    std::string file = xb::textVariable(rt, t.tableVar, t.file);
    showStep(progress, ++step, "Compactando " + file);
    paca(rt, file);
  }
  selectArea(rt, previous);
  progress.end();
}

// --- registered entries -------------------------------------------------------

namespace {

Value fnPubliBases(Runtime& rt, Args&) {
  publiBases(rt);
  return {};
}

Value fnNombBases(Runtime& rt, Args&) {
  nombBases(rt);
  return {};
}

Value fnIniBases(Runtime& rt, Args& a) {
  ObjectProgress progress(rt, a[1], a[2]);
  iniBases(rt, progress);
  return {};
}

Value fnIndexBases(Runtime& rt, Args& a) {
  ObjectProgress progress(rt, a[1], a[2]);
  indexBases(rt, progress);
  return {};
}

Value fnPackBases(Runtime& rt, Args& a) {
  ObjectProgress progress(rt, a[1], a[2]);
  packBases(rt, progress);
  return {};
}

Value fnPaca(Runtime& rt, Args& a) { return Value::logical(paca(rt, a.text(1))); }

const xb::FunctionEntry kCatalogFunctions[] = {
    {"PUBLIBASES", fnPubliBases}, {"NOMBBASES", fnNombBases}, {"INIBASES", fnIniBases},
    {"INDEXBASES", fnIndexBases}, {"PACKBASES", fnPackBases}, {"PACA", fnPaca},
};

}  // namespace

void registerCatalog(Runtime& rt) { rt.functions().add(kCatalogFunctions); }

}  // namespace base
