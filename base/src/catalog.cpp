// The table catalogue and its three passes; registration by name.
#include "base/catalog.h"

#include <chrono>
#include <filesystem>

#include "base/create.h"
#include "base/opener.h"
#include "dbf/table.h"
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

std::vector<CatalogTable> makeCatalog() {
  std::vector<CatalogTable> t = {
      {"DATRTAJR", "DATA\\DatRtaJr.dbf", "DATRTAJX", "DATA\\DatRtaJx.cdx", "DatRtaJr.INI", {kDocumento}},
      {"DATIMPVT", "DATA\\DatImpVt.dbf", "DATIMPVX", "DATA\\DatImpVx.cdx", "DatImpVt.INI", {kDocumento}},
      {"DATRETFT", "DATA\\DatRetFt.dbf", "DATRETFX", "DATA\\DatRetFx.cdx", "DatRetFt.INI", {kDocumento}},
      {"DATIMPIC", "DATA\\DatImpIC.dbf", "DATIMPIX", "DATA\\DatImpIx.cdx", "DatImpIC.INI", {kDocumento}},
      {"DATRETIC", "DATA\\DatRetIC.dbf", "DATRETIX", "DATA\\DatRetIx.cdx", "DatRetIC.INI", {kDocumento}},
      {"DATRTANT", "DATA\\DatRtaNt.dbf", "DATRTANX", "DATA\\DatRtaNx.cdx", "DatRtaNt.INI", {kDocumento}},
      {"DATDECLA",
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
        {"DigVerif", "DIGV+Str(DOC_NUM)"}}},
  };
  // The nine line-definition tables share one template and have no index.
  static const char* const kForms[9][2] = {
      {"BDFORMU1", "DATA\\BdFormu1.dbf"}, {"BDFORMU2", "DATA\\BdFormu2.dbf"}, {"BDFORMU3", "DATA\\BdFormu3.dbf"},
      {"BDFORMU4", "DATA\\BdFormu4.dbf"}, {"BDFORMU5", "DATA\\BdFormu5.dbf"}, {"BDFORMU6", "DATA\\BdFormu6.dbf"},
      {"BDFORMU7", "DATA\\BdFormu7.dbf"}, {"BDFORMU8", "DATA\\BdFormu8.dbf"}, {"BDFORMU9", "DATA\\BdFormu9.dbf"},
  };
  for (const auto& f : kForms) t.push_back({f[0], f[1], "", "", "BdFormu1.INI", {}});
  t.push_back({"DATPREDI",
               "DATA\\DatPredi.dbf",
               "DATPREDX",
               "DATA\\DatPredx.cdx",
               "DatPredi.INI",
               {kDocumento, kNombre, kRazonSoc, kNombreForm, kNombRazSoc, {"Matricula", "MATINM"}}});
  t.push_back({"DATVEHIC",
               "DATA\\DatVehic.dbf",
               "DATVEHIX",
               "DATA\\DatVehix.cdx",
               "DatVehic.INI",
               {kDocumento, kNombre, kRazonSoc, kNombreForm, kNombRazSoc, {"Placa", "PLACA"}}});
  t.push_back(
      {"DATIMPRE", "DATA\\DatImPre.dbf", "DATIMPRX", "DATA\\DatImPrx.cdx", "DatImPre.INI", {{"Matricula", "MATINM"}}});
  t.push_back(
      {"DATIMVEH", "DATA\\DatImVeh.dbf", "DATIMVHX", "DATA\\DatImVhx.cdx", "DatImVeh.INI", {{"Placa", "PLACA"}}});
  t.push_back({"DATRCPAG", "DATA\\DatRcPag.dbf", "DATRCPAX", "DATA\\DatRcPax.cdx", "DatRcPag.INI", {kDocumento}});
  return t;
}

// Reindex pass: which catalogue row each step rebuilds; 0 is an idle step.
constexpr int kIndexSteps[kCatalogSteps] = {1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 17, 18, 0, 0, 0, 19, 20, 21};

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
void beginPass(Runtime& rt, PassProgress& progress) {
  progress.setTotal(kCatalogSteps);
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

const std::vector<CatalogTable>& catalogTables() {
  static const std::vector<CatalogTable> tables = makeCatalog();
  return tables;
}

void nombBases(Runtime& rt) {
  for (const CatalogTable& t : catalogTables()) {
    rt.assign(t.tableVar, Value::text(t.file));
    if (*t.indexVar) rt.assign(t.indexVar, Value::text(t.indexFile));
  }
  std::string camino = gCamino(rt);
  for (int n = 1; n <= 6; ++n)
    rt.assign("PARMFOR" + std::to_string(n), Value::text(camino + "ParmFor" + std::to_string(n) + ".dbf"));
  rt.assign("VKUSERS", Value::text("vkUsers.dbf"));
}

void publiBases(Runtime& rt) {
  for (const CatalogTable& t : catalogTables()) {
    rt.declarePublic(t.tableVar);
    if (*t.indexVar) rt.declarePublic(t.indexVar);
  }
  for (int n = 1; n <= 6; ++n) rt.declarePublic("PARMFOR" + std::to_string(n));
  rt.declarePublic("VKUSERS");
  nombBases(rt);
}

void iniBases(Runtime& rt, PassProgress& progress) {
  xb::Frame frame(rt, "INIBASES");
  int previous = rt.workAreas() ? rt.workAreas()->currentArea() : 0;
  beginPass(rt, progress);
  int step = 0;
  for (const CatalogTable& t : catalogTables()) {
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
  beginPass(rt, progress);
  const auto& tables = catalogTables();
  for (int step = 1; step <= kCatalogSteps; ++step) {
    int row = kIndexSteps[step - 1];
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
  beginPass(rt, progress);
  int step = 0;
  for (const CatalogTable& t : catalogTables()) {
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
