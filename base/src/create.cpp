// Creation and structure upgrade of tables; registration by name.
#include "base/create.h"

#include <filesystem>
#include <memory>

#include "base/opener.h"
#include "dbf/table.h"
#include "host/codepage.h"
#include "host/file.h"
#include "host/paths.h"
#include "xb/error.h"
#include "xb/lib_areas.h"
#include "xb/registry.h"
#include "xb/call.h"
#include "host/blanks.h"

namespace base {

using xb::Args;
using xb::Runtime;
using xb::Value;

namespace {

// Texts this long or longer are read one field array at a time.
constexpr std::size_t kWholeTextLimit = 498;

using xb::call;

int currentArea(Runtime& rt) { return rt.workAreas() ? rt.workAreas()->currentArea() : 0; }

bool fileExists(const std::string& windowsName) {
  auto path = host::resolve(windowsName);
  std::error_code ec;
  return path && std::filesystem::is_regular_file(*path, ec);
}

// {name, type, length, decimals} with a text name, a one-letter type and
// whole numbers.
bool isFieldEntry(const Value& v) {
  if (!v.isArray() || v.items().size() != 4) return false;
  const auto& f = v.items();
  return f[0].isText() && f[1].isText() && f[1].asText().size() == 1 && f[2].isNumber() && f[3].isNumber();
}

bool isStructure(const Value& v) {
  if (!v.isArray() || v.items().empty()) return false;
  for (const Value& f : v.items())
    if (!isFieldEntry(f)) return false;
  return true;
}

void raiseError(Runtime& rt, int genCode, const std::string& operation, const std::string& file,
                const std::string& description, int osCode = 0, bool canRetry = false) {
  auto err = std::make_shared<xb::Error>(genCode, operation, description);
  err->fileName = file;
  err->osCode = osCode;
  err->canDefault = true;
  err->canRetry = canRetry;
  rt.raise(err);
}

dbf::Structure toStructure(const Value& v) {
  dbf::Structure out;
  for (const Value& f : v.items()) {
    const auto& e = f.items();
    out.push_back({e[0].asText(), static_cast<char>(host::upper1252(e[1].asText()[0])),
                   static_cast<int>(e[2].asNumber()), static_cast<int>(e[3].asNumber())});
  }
  return out;
}

bool present(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::exists(p, ec);
}

// The outcome of one replace: done, refused (old table untouched) or a
// failure after which the old files were put back.
struct ReplaceFailure {
  int osCode = 0;
  std::string what;
};

// Builds the new table at the table's own name from the copy set aside.
dbf::Status buildFrom(const std::filesystem::path& table, const std::filesystem::path& aside,
                      const dbf::Structure& structure) {
  if (dbf::Status s = dbf::Table::create(table.string(), structure); !s) return s;
  std::unique_ptr<dbf::Table> t;
  dbf::OpenOptions o;
  o.exclusive = true;
  if (dbf::Status s = dbf::Table::open(table.string(), o, &t); !s) return s;
  dbf::Status s = t->appendFrom(aside.string());
  if (s) s = t->commit(true);
  dbf::Status c = t->close();
  return s ? c : s;
}

// Where a table's old files wait while its new files are built: "~" before
// each name, in the table's folder, so the renames stay on one file system
// and each table has its own.
std::filesystem::path asideOf(const std::filesystem::path& p) {
  return p.parent_path() / ("~" + p.filename().string());
}

// Renames the old .dbf and memo aside, builds the new table in their place
// and erases the old files; on any failure the old files come back.
std::optional<ReplaceFailure> replaceTable(const std::filesystem::path& table, const dbf::Structure& structure) {
  const std::filesystem::path asideDbf = asideOf(table);
  const std::filesystem::path memo = dbf::memoPathFor(table.string());
  const std::filesystem::path asideMemo = dbf::memoPathFor(asideDbf.string());
  const bool hasMemo = present(memo);

  // Refused while any workstation has the table open.
  if (host::Status s = host::renameFile(table, asideDbf); !s) return ReplaceFailure{s.code(), s.message()};
  if (hasMemo) {
    if (host::Status s = host::renameFile(memo, asideMemo); !s) {
      host::renameFile(asideDbf, table);
      return ReplaceFailure{s.code(), s.message()};
    }
  }
  dbf::Status built = buildFrom(table, asideDbf, structure);
  if (!built) {
    // The new files go; the old pair comes back together.
    host::eraseFile(table);
    std::filesystem::path newMemo = dbf::memoPathFor(table.string());
    if (present(newMemo)) host::eraseFile(newMemo);
    host::renameFile(asideDbf, table);
    if (hasMemo) host::renameFile(asideMemo, memo);
    return ReplaceFailure{built.winCode, built.message()};
  }
  host::eraseFile(asideDbf);
  if (hasMemo) host::eraseFile(asideMemo);
  return std::nullopt;
}

// Old files set aside by an upgrade that did not finish. With the table
// gone they are the table: they are put back. With both present nobody can
// tell which is whole, so the upgrade waits (false) and neither is touched.
bool settleAside(Runtime& rt, const std::string& windowsName, const std::filesystem::path& table) {
  const std::filesystem::path asideDbf = asideOf(table);
  if (!present(asideDbf)) return true;
  const std::filesystem::path asideMemo = dbf::memoPathFor(asideDbf.string());
  if (!present(table)) {
    host::Status s = host::renameFile(asideDbf, table);
    if (s && present(asideMemo)) s = host::renameFile(asideMemo, dbf::memoPathFor(table.string()));
    if (s) return true;
  }
  raiseError(rt, xb::kErrCreate, "CREA_FIC", windowsName,
             host::cp1252("Quedó una copia anterior de la tabla (") +
                 host::fileNameToRuntime(asideDbf.filename().string()) +
                 host::cp1252("): revísela antes de actualizar"));
  return false;
}

}  // namespace

bool readEstructura(const std::string& text, Value& out) {
  std::string rest = host::trimmed(text);
  if (rest.size() < kWholeTextLimit) {
    Value v;
    if (!Runtime::parseLiteral(rest, v) || !isStructure(v)) return false;
    out = v;
    return true;
  }
  // One field array per piece: from the character after "{" or "," up to
  // and including the next "}"; the outer "}" ends the text.
  std::vector<Value> fields;
  while (!rest.empty() && rest[0] != '}') {
    std::size_t close = rest.find('}');
    if (close == std::string::npos || close < 1) return false;
    Value field;
    if (!Runtime::parseLiteral(rest.substr(1, close), field) || !isFieldEntry(field)) return false;
    fields.push_back(field);
    rest = rest.substr(close + 1);
  }
  if (rest != "}" || fields.empty()) return false;
  out = xb::arrayOf(std::move(fields));
  return true;
}

bool igualEst(const Value& a, const Value& b) {
  if (!a.isArray() || !b.isArray() || a.items().size() != b.items().size()) return false;
  for (std::size_t i = 0; i < a.items().size(); ++i) {
    const Value& x = a.items()[i];
    const Value& y = b.items()[i];
    if (!isFieldEntry(x) || !isFieldEntry(y)) return false;
    const auto& f = x.items();
    const auto& g = y.items();
    if (f[0].asText() != g[0].asText() || f[1].asText() != g[1].asText() || f[2].asNumber() != g[2].asNumber() ||
        f[3].asNumber() != g[3].asNumber())
      return false;
  }
  return true;
}

Value crearDbf(Runtime& rt, const std::string& templ, bool noCreate) {
  const std::string key = host::upper1252(host::trimmed(templ));
  // The catalogue's tag is made before the catalogue is opened: building a
  // tag needs the table to itself.
  if (fileExists("DRNBASES.INI") && !fileExists("DRNBASES.CDX"))
    indexa(rt, "DRNBASES.INI", "DrnBases.cdx", "_Field->Archivo", "Archivo");

  std::string text;
  bool inCatalogue = false;
  if (abrir(rt, "DRNBASES", "DRNBASES.INI", "S", {"DrnBases.cdx"})) {
    call(rt, "DBSEEK", {Value::text(key)});
    if (call(rt, "FOUND").asLogical()) {
      inCatalogue = true;
      Value v = call(rt, "FIELDGET", {call(rt, "FIELDPOS", {Value::text("ESTRUCTURA")})});
      text = v.isText() ? host::trimmed(v.asText()) : std::string();
    }
    cerrar(rt);
  } else if (usada(rt, "DRNBASES")) {
    cerrar(rt, "DRNBASES");  // open elsewhere in the program: put it back as it was
  }

  Value structure = Value::newArray();
  bool writeTemplate = false;
  if (inCatalogue) {
    if (!readEstructura(text, structure)) {
      raiseError(rt, xb::kErrSyntax, "CREARDBF", "DRNBASES.INI", "Estructura ilegible en DRNBASES.INI para " + key);
      return Value::newArray();
    }
    writeTemplate = true;
  } else {
    if (!abrir(rt, "Z", templ, "S")) {
      if (usada(rt, "Z")) cerrar(rt, "Z");
      return Value::newArray();  // a missing template went to the error handler
    }
    structure = call(rt, "DBSTRUCT");
    Value count = call(rt, "RECCOUNT");
    cerrar(rt);
    writeTemplate = count.isNumber() && count.asNumber() == 0;
  }
  // A template beside a table of the same name would share its memo file
  // name: a memo file without the template belongs to someone else.
  if (!fileExists(templ) && fileExists(dbf::memoPathFor(templ))) writeTemplate = false;
  if (!noCreate && writeTemplate) call(rt, "DBCREATE", {Value::text(templ), structure});
  return structure;
}

void creaFic(Runtime& rt, const Value& wanted, const std::string& table, const std::string& tmpDir) {
  (void)tmpDir;  // the rebuild happens beside the table, so the final rename stays on one file system
  const int previous = currentArea(rt);
  auto reselect = [&] { call(rt, "DBSELECTAREA", {Value::integer(previous)}); };

  auto path = host::resolve(table);
  if (path && !settleAside(rt, table, *path)) {
    reselect();
    return;
  }
  Value structure = wanted.isText() ? crearDbf(rt, wanted.asText()) : wanted;
  if (!isStructure(structure)) {
    if (!wanted.isText()) raiseError(rt, xb::kErrArg, "CREA_FIC", table, host::cp1252("Estructura no válida"));
    reselect();
    return;
  }
  if (!fileExists(table)) {
    call(rt, "DBCREATE", {Value::text(table), structure});
    reselect();
    return;
  }
  call(rt, "DBUSEAREA",
       {Value::logical(true), Value(), Value::text(table), Value::text("Destino"), Value::logical(true),
        Value::logical(false)});
  if (!rt.workAreas() || rt.workAreas()->areaOfAlias("Destino") == 0) {
    reselect();  // held exclusively elsewhere or unreadable: the handler has been told
    return;
  }
  Value current = call(rt, "DBSTRUCT");
  call(rt, "DBCLOSEAREA");
  if (igualEst(current, structure)) {
    reselect();
    return;
  }
  while (path) {
    std::optional<ReplaceFailure> failed = replaceTable(*path, toStructure(structure));
    if (!failed) break;
    auto err = std::make_shared<xb::Error>(xb::kErrCreate, "CREA_FIC",
                                           failed->osCode == host::win::kSharingViolation
                                               ? "Tabla en uso en otra terminal"
                                               : "No se pudo reconstruir la tabla: " + failed->what);
    err->fileName = table;
    err->osCode = failed->osCode;
    err->canDefault = true;
    err->canRetry = true;
    if (rt.raise(err).answer != Runtime::Answer::Retry) break;
  }
  if (auto* areas = xb::dbfAreas(rt)) areas->layoutChanged();
  reselect();
}

// --- registered entries -------------------------------------------------------

namespace {

Value fnCreaFic(Runtime& rt, Args& a) {
  xb::Frame frame(rt, "CREA_FIC");
  creaFic(rt, a[1], a.text(2), a.optText(3, ""));
  return {};
}

Value fnCrearDbf(Runtime& rt, Args& a) {
  xb::Frame frame(rt, "CREARDBF");
  return crearDbf(rt, a.text(1), a.optLogical(2, false));
}

Value fnIgualEst(Runtime&, Args& a) { return Value::logical(igualEst(a[1], a[2])); }

const xb::FunctionEntry kCreateFunctions[] = {
    {"CREA_FIC", fnCreaFic},
    {"CREARDBF", fnCrearDbf},
    {"IGUALEST", fnIgualEst},
};

}  // namespace

void registerCreate(Runtime& rt) { rt.functions().add(kCreateFunctions); }

}  // namespace base
