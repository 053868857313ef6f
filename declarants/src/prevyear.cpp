// Taking over last year's declarants, property and vehicle records and the
// declarants' folders (IMPORFICH2006).
#include "declarants/prevyear.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "base/foreign.h"
#include "base/opener.h"
#include "declarants/record.h"
#include "gui/services.h"
#include "gui/text.h"
#include "host/paths.h"
#include "ui/meter.h"
#include "ui/meter_dialog.h"
#include "xb/areas.h"
#include "xb/lib_areas.h"
#include "xb/registry.h"
#include "xb/runtime.h"
#include "xb/tables.h"
#include "xb/value.h"
#include "host/codepage.h"
#include "xb/vars.h"
#include "base/notice.h"
#include "base/maint.h"
#include "host/blanks.h"

namespace declarants {

namespace fs = std::filesystem;
using xb::Value;

namespace {

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

constexpr const char* kDeclarantFields[] = {
    "TIP_DECLA", "DOC_T",      "DOC_NUM",   "DIGV",       "RAZONSOC",   "APELLID1",   "APELLID2",   "NOMBRE1",
    "NOMBRE2",   "NOMBREFORM", "DIRECC",    "TELEF",      "CODADM",     "CODDPT",     "CODCIU",     "NUM_NITD",
    "DIGVD",     "APELL1_D",   "APELL2_D",  "NOMBR1_D",   "NOMBR2_D",   "GRAN_DEC",   "NUM_NITC",   "DIGVC",
    "CODCALD",   "TIP_SIG",    "TARJ_PROF", "ACTECO",     "TIP_CNTY",   "IMPORT1",    "IMPORT2",    "CPATHPROG",
    "ULT_PER",   "CARPETA",    "TIP_DOCD",  "TIP_DOCS",   "IMP_ENC",    "ING_PAT",    "APELL1_S",   "APELL2_S",
    "NOMBR1_S",  "NOMBR2_S",   "COD_DEU",   "TIP_DEU",    "TIP_DOCDEU", "NUM_DOCDEU", "DIGV_DEU",   "APELL1DEU",
    "APELL2DEU", "NOMBR1DEU",  "NOMBR2DEU", "RAZ_SOCDEU", "DIREC_DEU",  "TELEF_DEU",  "COD_DPTDEU", "COD_CIUDEU"};
constexpr const char* kPropertyFields[] = {
    "CHIP1",     "CHIP2",    "MATINM",   "ESTRT",    "CEDCAT",   "DIRECC",  "AREATERR", "AREACONS",  "DEST",
    "TIP_DECLA", "RAZONSOC", "APELLID1", "APELLID2", "NOMBRE1",  "NOMBRE2", "CALIDCNT", "DOC_T",     "DOC_NUM",
    "DIGV",      "TELEF",    "DIRNOTIF", "CODMUNIC", "NOMBRE_F", "DOC_TF",  "DOC_NUMF", "NOMBREFORM"};
// GRUPO2 is last year's GRUPO2: the two groups are distinct data.
constexpr const char* kVehicleFields[] = {
    "PLACA",     "MODELO",   "CLASE",    "ANTIG",    "USO",      "BLIND",    "CILINDR",    "CARGA",
    "PASAJER",   "COD_MAR",  "NOM_MAR",  "COD_LIN",  "NOM_LIN",  "GRUPO1",   "GRUPO2",     "CALIDCNT",
    "TIP_DECLA", "RAZONSOC", "APELLID1", "APELLID2", "NOMBRE1",  "NOMBRE2",  "NOMBREFORM", "DOC_T",
    "DOC_NUM",   "DIGV",     "TELEF",    "DIRNOTIF", "CODMUNIC", "NOMBRE_F", "DOC_TF",     "DOC_NUMF"};

struct Table {
  const char* source;  // alias of last year's table
  const char* sourceFile;
  const char* sourceIndex;
  const char* target;  // alias of this year's table
  const char* fileVar;
  const char* indexVar;
  const char* order;  // tag both are read and searched in
};
constexpr Table kDeclarants{"DatosDec06",
                            "\\DRNIMP10\\DATA\\DatDecla.dbf",
                            "\\DRNIMP10\\DATA\\DatDeclx.cdx",
                            "DatosDec07",
                            "DATDECLA",
                            "DATDECLX",
                            "Documento"};
constexpr Table kProperties{"DatosPre06",
                            "\\DRNIMP10\\DATA\\DatPredi.dbf",
                            "\\DRNIMP10\\DATA\\DatPredx.cdx",
                            "DatosPre07",
                            "DATPREDI",
                            "DATPREDX",
                            "Matricula"};
constexpr Table kVehicles{"DatosVeh06",
                          "\\DRNIMP10\\DATA\\DatVehic.dbf",
                          "\\DRNIMP10\\DATA\\DatVehix.cdx",
                          "DatosVeh07",
                          "DATVEHIC",
                          "DATVEHIX",
                          "Placa"};

void select(xb::Runtime& rt, const char* alias) { xb::selectByAlias(rt, alias); }

std::string fieldText(xb::Runtime& rt, const char* alias, const char* field) {
  const Value v = aliasField(rt, alias, field);
  if (v.isText()) return host::trimmed(v.asText());
  if (v.isNumber()) return host::trimmed(xb::numberToStr(v));
  return {};
}

// The fields of the source alias's current record copied by name into the
// target alias's current record; a field either table lacks is left out.
void copyFields(xb::Runtime& rt, const Table& t, const char* const* fields, std::size_t count) {
  xb::WorkAreas* areas = rt.workAreas();
  const int from = areas->areaOfAlias(t.source);
  const int to = areas->areaOfAlias(t.target);
  for (std::size_t i = 0; i < count; ++i) {
    const int src = areas->fieldPos(from, fields[i]);
    const int dst = areas->fieldPos(to, fields[i]);
    if (src > 0 && dst > 0) areas->fieldPut(rt, to, dst, areas->fieldGet(rt, from, src));
  }
}

// The key a source record is searched with in this year's table.
std::string keyOf(xb::Runtime& rt, const Table& t) {
  if (&t == &kDeclarants) {
    const Value number = aliasField(rt, t.source, "DOC_NUM");
    const Value digit = aliasField(rt, t.source, "DIGV");
    return xb::numberToStr(number.isNumber() ? number.asNumber() : 0.0, 11, 0) + (digit.isText() ? digit.asText() : "");
  }
  const Value v = aliasField(rt, t.source, &t == &kProperties ? "MATINM" : "PLACA");
  return v.isText() ? v.asText() : std::string();
}

bool appendCopy(xb::Runtime& rt, const Table& t, const char* const* fields, std::size_t count) {
  select(rt, t.target);
  xb::appendRecord(rt);
  if (base::netError(rt)) return false;
  copyFields(rt, t, fields, count);
  if (xb::DbfAreas* areas = xb::dbfAreas(rt))
    xb::engineCall(rt, "DBCOMMITALL", [&] { return areas->workspace().commitAll(); });
  xb::unlockCurrent(rt);
  return true;
}

// How the closing notice names a source record: a declarant by its number
// and check digit as the program shows them, and its name.
std::string recordName(xb::Runtime& rt, const Table& t, const std::string& key) {
  if (&t != &kDeclarants) return host::trimmed(key);
  const std::string number =
      host::trimmed(formatDocument(fieldText(rt, t.source, "DOC_NUM"), fieldText(rt, t.source, "DIGV")));
  const std::string name = fieldText(rt, t.source, "NOMBREFORM");
  return "Declarante " + number + (name.empty() ? "" : " " + name);
}

// The folder of the declarant just appended (COPIACARPETSUNIONES): copied
// only when it had an import context; a name that could leave the
// installation is not followed, and the notice says so.
void copyFolderOf(xb::Runtime& rt, PrevYearResult& result) {
  const char* source = kDeclarants.source;
  if (fieldText(rt, source, "IMPORT1").empty() || fieldText(rt, source, "IMPORT2").empty()) return;
  const std::string carpeta = fieldText(rt, source, "CARPETA");
  const std::optional<std::string> folder =
      declarantFolder(carpeta, fieldText(rt, source, "CPATHPROG"), fieldText(rt, source, "IMPORT2"));
  if (!folder) {
    result.folderNotCopied.push_back(recordName(rt, kDeclarants, {}) + host::cp1252(": carpeta no válida (\"") +
                                     carpeta + "\")");
    return;
  }
  copyDeclarantFolder(std::string(kPreviousInstallation) + "\\" + *folder, *folder, *folder, result.notCopied,
                      result.kept);
}

struct Progress {
  const std::function<void(double)>& advance;
  double done = 0;
  void step() {
    ++done;
    if (advance) advance(done);
    if (static_cast<long>(done) % 100 == 0) kit::SysRefresh();
  }
};

// One source table into its target; returns how many records were taken.
int copyTable(xb::Runtime& rt, const Table& t, const char* const* fields, std::size_t count, Progress& progress,
              PrevYearResult& result) {
  int taken = 0;
  select(rt, t.source);
  for (xb::goTop(rt); !xb::atEof(rt); select(rt, t.source), xb::skipRecords(rt)) {
    const std::string key = keyOf(rt, t);
    select(rt, t.target);
    const bool present = xb::seekKey(rt, dbf::KeyValue::character(key));
    if (!present) {
      if (appendCopy(rt, t, fields, count)) {
        ++taken;
        if (&t == &kDeclarants) copyFolderOf(rt, result);
      } else {
        result.refused.push_back(recordName(rt, t, key) + host::cp1252(": no se pudo agregar"));
      }
    }
    progress.step();
  }
  return taken;
}

bool openTables(xb::Runtime& rt, std::vector<const char*>& opened) {
  auto open = [&](const char* alias, const std::string& file, const std::string& index, const char* order) {
    if (!base::abrir(rt, alias, file, "S", {index})) return false;
    opened.push_back(alias);
    if (order) {
      if (dbf::WorkArea* w = xb::selectedArea(rt))
        xb::engineCall(rt, "ORDSETFOCUS", [&] { return w->setOrder(std::string_view(order)); });
      xb::goTop(rt);
    }
    return true;
  };
  auto target = [&](const Table& t) {
    return open(t.target, xb::textVariable(rt, t.fileVar), xb::textVariable(rt, t.indexVar), t.order);
  };
  auto source = [&](const Table& t) { return open(t.source, t.sourceFile, t.sourceIndex, t.order); };
  return target(kDeclarants) && target(kProperties) && target(kVehicles) && source(kProperties) && source(kVehicles) &&
         source(kDeclarants);
}

bool previousInstalled() {
  auto root = host::resolve(kPreviousInstallation);
  auto exe = host::resolve(std::string(kPreviousInstallation) + "\\" + kPreviousProgram);
  std::error_code ec;
  return root && exe && fs::is_directory(*root, ec) && fs::is_regular_file(*exe, ec);
}

Value fnImporFich(xb::Runtime& rt, xb::Args&) {
  importPreviousYear(rt);
  return {};
}

}  // namespace

std::optional<std::string> checkedFolder(std::string_view carpeta) {
  std::string f = host::trimmed(carpeta);
  if (f.size() != 8) return std::nullopt;
  for (char c : f)
    if (c < '0' || c > '9') return std::nullopt;
  return f;
}

std::optional<std::string> checkedRelative(std::string_view name) {
  std::string n = host::trimmed(name);
  if (n.empty()) return std::string();
  for (char& c : n)
    if (c == '/') c = '\\';
  // Stored names start with one separator ("\\DRNCONTB\\") because they are
  // joined to the folder before them; two start a "\\server" name.
  if (n.rfind("\\\\", 0) == 0) return std::nullopt;
  std::string out;
  std::size_t start = 0;
  while (start <= n.size()) {
    std::size_t end = n.find('\\', start);
    if (end == std::string::npos) end = n.size();
    const std::string part = host::trimmed(std::string_view(n).substr(start, end - start));
    if (part == "..") return std::nullopt;
    for (unsigned char c : part)
      if (c < 32 || std::string_view("<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos)
        return std::nullopt;
    if (!part.empty() && part != ".") out += (out.empty() ? "" : "\\") + part;
    start = end + 1;
  }
  return upper(out);
}

std::optional<std::string> declarantFolder(std::string_view carpeta, std::string_view cpathprog,
                                           std::string_view import2) {
  auto f = checkedFolder(carpeta);
  auto p = checkedRelative(cpathprog);
  auto e = checkedRelative(import2);
  if (!f || !p || !e) return std::nullopt;
  std::string out = *f;
  for (const std::string* part : {&*p, &*e})
    if (!part->empty()) out += "\\" + *part;
  return out;
}

bool skippedFileName(std::string_view name) {
  if (!name.empty() && name.front() == '.') return true;
  const std::string n = upper(host::trimmed(name));
  return n == "ERROR" || n == "DATA" || n == "FORMS" || n == "JPG";
}

std::string prevYearNotice(const PrevYearResult& r) {
  std::string text = "Fichas importadas: " + std::to_string(r.declarants) + " declarantes, " +
                     std::to_string(r.properties) + " predios, " + std::to_string(r.vehicles) +
                     " veh\xED"
                     "culos.";
  auto section = [&](const std::vector<std::string>& lines, const std::string& heading) {
    if (lines.empty()) return;
    text += "\r\n\r\n" + heading;
    for (const std::string& line : lines) text += "\r\n- " + line;
  };
  section(r.refused, "No se importaron:");
  section(r.folderNotCopied, host::cp1252("Se importaron sin copiar su carpeta del año anterior:"));
  section(r.notCopied, "No se pudieron copiar " + std::to_string(r.notCopied.size()) + " archivos o carpetas:");
  section(r.kept, host::cp1252("Se conservaron estos archivos de este año, que ya existían (los del año anterior ") +
                      "siguen en " + kPreviousInstallation + "):");
  if (r.declarants + r.properties + r.vehicles > 0)
    text +=
        "\r\n\r\nPara completar adecuadamente el proceso ejecute Automantenimiento.\r\n"
        "Luego proceda a completar manualmente los datos requeridos en las fichas\r\n"
        "de esta versi\xF3"
        "n 2011, tales como apellidos y nombres de los\r\n"
        "signatarios, gran contribuyente, etc.";
  return text;
}

void copyDeclarantFolder(const std::string& sourceWin, const std::string& targetWin, const std::string& relative,
                         std::vector<std::string>& failures, std::vector<std::string>& kept) {
  std::error_code ec;
  auto source = host::resolve(sourceWin);
  auto target = host::resolve(targetWin);
  if (!source || !target || !fs::is_directory(*source, ec)) {
    failures.push_back(relative + " (carpeta no encontrada)");
    return;
  }
  fs::create_directories(*target, ec);
  if (ec) {
    failures.push_back(relative + " (no se pudo crear)");
    return;
  }
  fs::directory_iterator it(*source, ec);
  if (ec) {
    failures.push_back(relative + " (no se pudo leer)");
    return;
  }
  for (const fs::directory_entry& entry : it) {
    std::error_code e;
    const std::string name = host::fileNameToRuntime(entry.path().filename().string());
    if (!entry.is_regular_file(e) || skippedFileName(name)) continue;
    // A file of this year's folder (found as the program finds its files,
    // without regard to case) stays: its parameters are this year's work.
    auto there = host::resolve(targetWin + "\\" + name);
    if (!there) {
      failures.push_back(relative + "\\" + name);
      continue;
    }
    if (fs::exists(*there, e)) {
      kept.push_back(relative + "\\" + name);
      continue;
    }
    fs::copy_file(entry.path(), *there, fs::copy_options::none, e);
    if (e) failures.push_back(relative + "\\" + name);
  }
}

PrevYearResult copyPreviousYear(xb::Runtime& rt, const std::function<void(double)>& setTotal,
                                const std::function<void(double)>& advance) {
  PrevYearResult result;
  double total = 0;
  for (const Table* t : {&kDeclarants, &kProperties, &kVehicles}) {
    select(rt, t->source);
    std::uint64_t keys = 0;
    if (dbf::WorkArea* w = xb::selectedArea(rt)) xb::engineCall(rt, "ORDKEYCOUNT", [&] { return w->keyCount(&keys); });
    total += static_cast<double>(keys);
  }
  if (setTotal) setTotal(total);
  kit::SysRefresh();
  Progress progress{advance};
  result.declarants = copyTable(rt, kDeclarants, kDeclarantFields, std::size(kDeclarantFields), progress, result);
  result.properties = copyTable(rt, kProperties, kPropertyFields, std::size(kPropertyFields), progress, result);
  result.vehicles = copyTable(rt, kVehicles, kVehicleFields, std::size(kVehicleFields), progress, result);
  return result;
}

void importPreviousYear(xb::Runtime& rt) {
  xb::Frame frame(rt, "IMPORFICH2006");
  const std::string title = base::noticeTitle();
  if (base::anyTableOpen(rt)) {
    kit::MsgStop(host::cp1252("Cierre todos los procesos que estén en uso para importar Fichas."), title);
    return;
  }
  if (!previousInstalled()) {
    kit::MsgStop(host::cp1252("No se encuentra instalada una versión anterior de Dornavelle Tributario") +
                     "\r\n(falta " + kPreviousInstallation + "\\" + kPreviousProgram + ")",
                 title);
    return;
  }
  // Last year's files, then this year's, as the copy opens them: one that
  // cannot be read stops the import before anything changes.
  std::vector<base::ForeignTable> tables;
  for (const Table* t : {&kDeclarants, &kProperties, &kVehicles})
    tables.push_back({t->sourceFile, {t->sourceIndex}, {t->order}, true});
  for (const Table* t : {&kDeclarants, &kProperties, &kVehicles})
    tables.push_back({xb::textVariable(rt, t->fileVar), {xb::textVariable(rt, t->indexVar)}, {t->order}, true});
  if (!base::foreignTablesReadable(rt, tables, title, host::cp1252("No se importó nada."))) return;
  std::vector<const char*> opened;
  const bool ok = openTables(rt, opened);
  PrevYearResult result;
  if (ok) {
    ui::msgMeter(
        rt, ui::MeterPlace::Screen,
        [&](ui::MeterRun& run) {
          result = copyPreviousYear(
              rt, [&](double n) { run.meter.SetTotal(n); }, [&](double n) { run.meter.Set(n); });
          return Value();
        },
        "Importando fichas.....", title);
  }
  for (auto it = opened.rbegin(); it != opened.rend(); ++it) base::cerrar(rt, *it);
  if (ok) kit::MsgInfo(prevYearNotice(result), title);
}

void registerPrevYear(xb::Runtime& rt) { rt.functions().add("IMPORFICH2006", fnImporFich); }

}  // namespace declarants
