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

// A message to the progress dialog's bar or text; nothing without an object.
void send(Runtime& rt, const Value& target, std::string_view message, std::vector<Value> args = {}) {
  if (!target.isObject()) return;
  target.asObject()->send(rt, message, args);
}

std::string gCamino(Runtime& rt) { return xb::textVariable(rt, "G_CAMINO", ""); }

void eraseIfPresent(const std::string& windowsName) {
  auto path = host::resolve(windowsName);
  std::error_code ec;
  if (path && std::filesystem::exists(*path, ec)) host::eraseFile(*path);
}

// What every pass does first: total 21, messages through, a free area.
void beginPass(Runtime& rt, const Value& meter, std::size_t steps) {
  send(rt, meter, "SETTOTAL", {Value::integer(static_cast<long>(steps))});
  kit::SysRefresh();
  call(rt, "DBSELECTAREA", {Value::integer(0)});
}

void showStep(Runtime& rt, const Value& meter, const Value& text, int step, const std::string& caption) {
  send(rt, meter, "SET", {Value::integer(step)});
  send(rt, text, "SETTEXT", {Value::text(caption)});
  kit::SysRefresh();
}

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

void iniBases(Runtime& rt, const Value& meter, const Value& text) {
  int previous = rt.workAreas() ? rt.workAreas()->currentArea() : 0;
  const std::vector<CatalogTable> tables = catalogTables(forms::registry(rt));
  beginPass(rt, meter, tables.size());
  int step = 0;
  for (const CatalogTable& t : tables) {
    std::string file = xb::textVariable(rt, t.tableVar, t.file);
    showStep(rt, meter, text, ++step, "Procesando " + file);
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
  call(rt, "DBSELECTAREA", {Value::integer(previous)});
  send(rt, meter, "END");
}

void indexBases(Runtime& rt, const Value& meter, const Value& text) {
  const Catalogue catalogue = catalogueOf(rt);
  const auto& tables = catalogue.tables;
  beginPass(rt, meter, catalogue.indexSteps.size());
  for (int step = 1; step <= static_cast<int>(catalogue.indexSteps.size()); ++step) {
    int row = catalogue.indexSteps[static_cast<std::size_t>(step - 1)];
    if (row == 0) {
      showStep(rt, meter, text, step, "Reindexando ");
      host::services().sleep(std::chrono::milliseconds(100));
      continue;
    }
    const CatalogTable& t = tables[static_cast<std::size_t>(row - 1)];
    std::string file = xb::textVariable(rt, t.tableVar, t.file);
    std::string bag = xb::textVariable(rt, t.indexVar, t.indexFile);
    showStep(rt, meter, text, step, "Reindexando " + file);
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

void packBases(Runtime& rt, const Value& meter, const Value& text) {
  int previous = rt.workAreas() ? rt.workAreas()->currentArea() : 0;
  const std::vector<CatalogTable> tables = catalogTables(forms::registry(rt));
  beginPass(rt, meter, tables.size());
  int step = 0;
  for (const CatalogTable& t : tables) {
    std::string file = xb::textVariable(rt, t.tableVar, t.file);
    showStep(rt, meter, text, ++step, "Compactando " + file);
    paca(rt, file);
  }
  call(rt, "DBSELECTAREA", {Value::integer(previous)});
  send(rt, meter, "END");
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
  xb::Frame frame(rt, "INIBASES");
  iniBases(rt, a[1], a[2]);
  return {};
}

Value fnIndexBases(Runtime& rt, Args& a) {
  xb::Frame frame(rt, "INDEXBASES");
  indexBases(rt, a[1], a[2]);
  return {};
}

Value fnPackBases(Runtime& rt, Args& a) {
  xb::Frame frame(rt, "PACKBASES");
  packBases(rt, a[1], a[2]);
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
