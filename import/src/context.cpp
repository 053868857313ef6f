#include "import/context.h"

#include <tuple>
#include <vector>

#include <QTableView>
#include <QWidget>

#include <memory>

#include "base/create.h"
#include "base/opener.h"
#include "gui/browse.h"
#include "gui/browse_object.h"
#include "gui/browse_xbase.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/keys.h"
#include "gui/services.h"
#include "gui/text.h"
#include "gui/xbase_bridge.h"
#include "host/codepage.h"
#include "host/dir.h"
#include "host/file.h"
#include "host/paths.h"
#include "import/formula.h"
#include "tables.h"
#include "widgets.h"
#include "xb/registry.h"
#include "xb/areas.h"
#include "forms/registry.h"
#include "xb/vars.h"
#include "base/notice.h"

namespace imp {

using xb::Value;
namespace d = detail;

namespace {

const std::array<Edition, 2> kEditions = {{
    {1, "Dornavelle Quadrantis", "\\DrnVs\\", "DRNVS", "\\DRNVS\\VK.EXE", "\\DRNVS\\VKDRNV32.DLL", "LHAYQUADRANT"},
    {2, "Dornavelle Dozireda", "\\DrnContb\\", "DRNCONTB", "\\DRNCONTB\\VKCONTAB.EXE", "\\DRNCONTB\\DRNCNT32.DLL",
     "LHAYCONTABLE"},
}};

std::string upper(std::string_view s) { return host::upper1252(s); }

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// The components of a folder text, without empty ones at the end.
std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : path) {
    if (isSeparator(c)) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// The edition the first choice starts on: Quadrantis, unless only the
// Dozireda edition is installed.
const Edition& defaultEdition(xb::Runtime& rt) {
  bool quadrantis = xb::logicalVariable(rt, kEditions[0].flag);
  bool dozireda = xb::logicalVariable(rt, kEditions[1].flag);
  return dozireda && !quadrantis ? kEditions[1] : kEditions[0];
}

}  // namespace

const std::array<Edition, 2>& editions() { return kEditions; }

const Edition& editionOf(std::string_view root) {
  std::string u = upper(root);
  if (u.find("DRNVS") != std::string::npos) return kEditions[0];
  if (u.find("DRNCONTB") != std::string::npos) return kEditions[1];
  return kEditions[0];
}

bool editionInstalled(const Edition& e) { return host::fileExists(e.exe) && host::fileExists(e.dll); }

namespace {

// The forms with an import button, each with its parameter table.
std::vector<forms::FormConstants> importForms() {
  std::vector<forms::FormConstants> out;
  for (const forms::FormConstants& f : forms::allForms())
    if (f.hasImport()) out.push_back(f);
  return out;
}

// PARMFOR1 ..: the program-wide variable naming a form's parameter table.
std::string parmForVariable(const forms::FormConstants& f) { return xb::upperName(f.import.parm); }

}  // namespace

bool Context::hasCompany() const { return !trimmed(cEmpresa).empty() && !trimmed(cElPath).empty(); }

Context contextOf(const SourceChoice& choice) {
  Context c;
  c.cEmpresa = choice.company;
  c.cElPath = choice.folder;
  c.cPathOrigen = trimmed(choice.root);
  c.cPathEmpr = c.cPathOrigen;
  c.cPrograma = editionOf(c.cPathOrigen).name;
  c.cPeriodo = choice.period;
  const std::string carpeta = trimmed(choice.carpeta);
  const std::string folder = trimmed(choice.folder);
  c.cLaRuta = c.cPathOrigen + folder;
  // Without a folder of its own the declarant has no parameter folder: the
  // path would otherwise start at the root of the drive.
  if (!carpeta.empty()) {
    c.cLaCarpeta = carpeta + "\\";
    c.gCamino = c.cLaCarpeta + (c.cPathOrigen.empty() ? "" : c.cPathOrigen.substr(1)) + folder;
  }
  for (const forms::FormConstants& f : importForms())
    c.parmFor[f.number] = c.gCamino + f.import.parm + ".dbf";
  return c;
}

void publish(xb::Runtime& rt, const Context& c) {
  d::setGlobal(rt, "CEMPRESA", c.cEmpresa);
  d::setGlobal(rt, "CELPATH", c.cElPath);
  d::setGlobal(rt, "CPATHORIGEN", c.cPathOrigen);
  d::setGlobal(rt, "CPATHEMPR", c.cPathEmpr);
  d::setGlobal(rt, "CPROGRAMA", c.cPrograma);
  d::setGlobal(rt, "CPERIODO", c.cPeriodo);
  d::setGlobal(rt, "CLACARPETA", c.cLaCarpeta);
  d::setGlobal(rt, "CLARUTA", c.cLaRuta);
  d::setGlobal(rt, "G_CAMINO", c.gCamino);
  for (const forms::FormConstants& f : importForms())
    d::setGlobal(rt, parmForVariable(f), c.parmFor.count(f.number) ? c.parmFor.at(f.number) : std::string());
}

Context currentContext(xb::Runtime& rt) {
  Context c;
  c.cEmpresa = xb::textVariable(rt, "CEMPRESA");
  c.cElPath = xb::textVariable(rt, "CELPATH");
  c.cPathOrigen = xb::textVariable(rt, "CPATHORIGEN");
  c.cPathEmpr = xb::textVariable(rt, "CPATHEMPR");
  c.cPrograma = xb::textVariable(rt, "CPROGRAMA");
  c.cPeriodo = xb::textVariable(rt, "CPERIODO");
  c.cLaCarpeta = xb::textVariable(rt, "CLACARPETA");
  c.cLaRuta = xb::textVariable(rt, "CLARUTA");
  c.gCamino = xb::textVariable(rt, "G_CAMINO");
  for (const forms::FormConstants& f : importForms())
    c.parmFor[f.number] = xb::textVariable(rt, parmForVariable(f));
  return c;
}

bool plainRelativeFolder(std::string_view name) {
  std::string t = trimmed(name);
  if (t.empty() || isSeparator(t.front())) return false;
  for (unsigned char c : t)
    if (c < 0x20 || c == ':' || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*') return false;
  for (const std::string& part : components(t))
    // ".", ".." and names of only dots and blanks all lead elsewhere.
    if (host::trimWindowsName(part).empty()) return false;
  return true;
}

bool knownEditionRoot(std::string_view root) {
  std::string u = upper(trimmed(root));
  if (u.empty()) return true;
  for (const Edition& e : kEditions)
    if (u == upper(e.root)) return true;
  return false;
}

std::optional<std::string> refusedFolder(const SourceChoice& choice) {
  if (!trimmed(choice.folder).empty() && !plainRelativeFolder(choice.folder)) return trimmed(choice.folder);
  if (!knownEditionRoot(choice.root)) return trimmed(choice.root);
  const std::string carpeta = trimmed(choice.carpeta);
  if (!carpeta.empty() && !plainRelativeFolder(carpeta)) return carpeta;
  if (carpeta.empty() && (!trimmed(choice.company).empty() || !trimmed(choice.folder).empty())) return std::string();
  return std::nullopt;
}

void noticeRefusedFolder(const std::string& name) {
  std::string text = name.empty() ? host::cp1252("El declarante no tiene carpeta asignada: no se puede importar.")
                                  : host::cp1252("La carpeta \"") + name +
                                        host::cp1252(
                                            "\" no es válida.\r\nSolo se aceptan nombres de carpeta "
                                            "relativos, sin unidad ni \"..\".");
  kit::MsgStop(text, base::noticeTitle());
}

std::vector<std::string> folderTree(const Context& ctx) {
  std::vector<std::string> tree;
  const std::string carpeta = trimmed(ctx.cLaCarpeta);
  if (!plainRelativeFolder(carpeta) || !knownEditionRoot(ctx.cPathOrigen)) return tree;
  std::string path = upper(components(carpeta).front()) + "\\";
  for (std::size_t i = 1; i < components(carpeta).size(); ++i) path += upper(components(carpeta)[i]) + "\\";
  tree.push_back(path);
  if (trimmed(ctx.cPathOrigen).empty()) return tree;
  path += editionOf(ctx.cPathOrigen).folder + std::string("\\");
  tree.push_back(path);
  const std::string folder = trimmed(ctx.cElPath);
  if (folder.empty() || !plainRelativeFolder(folder)) return tree;
  for (const std::string& part : components(folder)) {
    path += upper(part) + "\\";
    tree.push_back(path);
  }
  return tree;
}

std::vector<Company> readRegister(xb::Runtime& rt, const std::string& root) {
  std::vector<Company> out;
  const std::string file = root + "vkCtl.org";
  if (!d::readable(rt, file)) return out;
  d::OpenOptions o;
  o.readOnly = true;
  dbf::WorkArea* a = nullptr;
  if (dbf::Status st = d::openTable(rt, "vkCtl", file, o, &a); !st.ok()) {
    d::fileNotice(st, file);
    return out;
  }
  for (dbf::Status st = a->goTop(); st.ok() && !a->eof(); st = a->skip()) {
    out.push_back({d::text(*a, "EMPRESA"), d::text(*a, "CAMINO"), d::text(*a, "ULT_PER")});
  }
  d::closeTable(rt, "vkCtl");
  return out;
}

void loadContext(xb::Runtime& rt) {
  SourceChoice c;
  if (dbf::WorkArea* decl = d::area(rt, "DatosDecl")) {
    c.company = d::text(*decl, "IMPORT1");
    c.folder = d::text(*decl, "IMPORT2");
    c.root = d::text(*decl, "CPATHPROG");
    c.period = d::text(*decl, "ULT_PER");
    c.carpeta = d::text(*decl, "CARPETA");
  }
  if (std::optional<std::string> bad = refusedFolder(c)) {
    noticeRefusedFolder(*bad);
    SourceChoice kept;
    if (plainRelativeFolder(c.carpeta)) kept.carpeta = c.carpeta;
    c = kept;
  }
  publish(rt, contextOf(c));
}

void createParameterTables(xb::Runtime& rt, const Context& ctx, bool eraseTemplate) {
  bool missing = false;
  for (const auto& [form, file] : ctx.parmFor) missing = missing || !host::fileExists(file);
  if (!missing) return;
  for (const auto& [form, file] : ctx.parmFor) base::creaFic(rt, Value::text("ParmFor1.INI"), file, "");
  if (eraseTemplate) {
    if (auto p = host::resolve("ParmFor1.INI"); p.isOk()) (void)host::eraseFile(p.value());
  }
}

namespace {

// Creates the folders of the tree that are missing; false when the first
// (the declarant's own folder) could not be made. *createdLast tells whether
// the company folder was missing.
bool makeTree(const std::vector<std::string>& tree, bool* createdLast) {
  *createdLast = false;
  for (std::size_t i = 0; i < tree.size(); ++i) {
    if (host::folderExists(tree[i])) continue;
    auto p = host::resolve(tree[i]);
    bool made = p.isOk() && host::makeFolder(p.value()).isOk();
    if (!made && i == 0) return false;
    if (i + 1 == tree.size()) *createdLast = true;
  }
  return true;
}

}  // namespace

void repairFolders(xb::Runtime& rt) {
  Context ctx = currentContext(rt);
  std::vector<std::string> tree = folderTree(ctx);
  // Only a complete tree (the company folder at its end) holds tables.
  if (!ctx.hasCompany() || tree.size() < 3) return;
  bool createdLast = false;
  if (makeTree(tree, &createdLast) && createdLast) createParameterTables(rt, ctx, false);
}

bool storeChoice(xb::Runtime& rt, const Edition& edition, const Company& company) {
  dbf::WorkArea* decl = d::area(rt, "DatosDecl");
  if (!decl || decl->eof()) return false;
  SourceChoice c{company.name, trimmed(company.folder), upper(edition.root), company.lastPeriod,
                 d::text(*decl, "CARPETA")};
  if (std::optional<std::string> bad = refusedFolder(c)) {
    noticeRefusedFolder(*bad);
    return false;
  }
  {
    xb::KeepArea keep(rt);
    (void)d::workspace(rt).select(decl->number());
    if (!base::recLock(rt)) return false;
    d::putText(*decl, "IMPORT1", c.company);
    d::putText(*decl, "IMPORT2", c.folder);
    d::putText(*decl, "CPATHPROG", c.root);
    d::putText(*decl, "ULT_PER", c.period);
    (void)decl->unlock();
  }
  Context ctx = contextOf(c);
  publish(rt, ctx);
  bool createdLast = false;
  if (!makeTree(folderTree(ctx), &createdLast)) {
    kit::MsgStop(host::cp1252("Error en la creación de la carpeta ") + ctx.cLaCarpeta, base::noticeTitle());
    return true;
  }
  createParameterTables(rt, ctx, true);
  return true;
}

// --- the choice dialog ---------------------------------------------------------

namespace {

// The dialog's list of companies, reloaded when the edition changes.
struct CompanyList {
  std::vector<Company> entries;
  std::shared_ptr<kit::VectorRows> rows = std::make_shared<kit::VectorRows>();

  void load(xb::Runtime& rt, const Edition& e) {
    d::setGlobal(rt, "CPATHORIGEN", e.root);
    entries = readRegister(rt, e.root);
    rows->rows().clear();
    for (const Company& c : entries) rows->rows().push_back({c.name, c.folder, c.lastPeriod});
  }
};

}  // namespace

void chooseCompany(xb::Runtime& rt, const ChoiceScreen& screen) {
  xb::KeepArea keep(rt);
  const bool quadrantis = xb::logicalVariable(rt, kEditions[0].flag);
  const bool dozireda = xb::logicalVariable(rt, kEditions[1].flag);
  const Edition* edition = &defaultEdition(rt);
  if (screen.mode == 'M') {
    dbf::WorkArea* decl = d::area(rt, "DatosDecl");
    std::string root = decl ? trimmed(d::text(*decl, "CPATHPROG")) : std::string();
    if (!root.empty()) edition = &editionOf(root);
  }
  CompanyList list;
  list.load(rt, *edition);
  double option = edition->number;

  kit::TDialog dlg("SelecEmpr0", screen.parent);
  dlg.SetTitle("Seleccione empresa origen");
  dlg.SetColor(kit::nRGB(0, 0, 0), d::screenColor());
  const kit::TFont bold("Ms Sans Serif", 0, -8, true);

  auto* head = new kit::TSay(&dlg, 101, [&]() -> kit::Value {
    if (quadrantis && dozireda) return std::string("Seleccione programa");
    return std::string("Importar de ") + (dozireda ? kEditions[1].name : kEditions[0].name);
  });
  head->SetFont(bold);
  head->SetColor(kit::nRGB(0, 0, 128), kit::GetSysColor(kit::COLOR_BTNFACE));

  auto* grid = new kit::TSBrowse(&dlg);
  dlg.redefine(110, grid->widget());
  grid->view()->setAccessibleName(QStringLiteral("Empresas"));
  grid->AddColumn(kit::TSColumn::Element(1, "Empresa", 200));
  grid->AddColumn(kit::TSColumn::Element(2, "Carpeta", 80));
  grid->AddColumn(kit::TSColumn::Element(3, "Ult_Per", 40));
  grid->SetArray(list.rows);

  auto* radios = new kit::TRadMenu(&dlg, {102, 103}, kit::Binding::of(option));
  radios->bChange = [&](kit::Control&) {
    edition = &kEditions[option == 2 ? 1 : 0];
    list.load(rt, *edition);
    grid->SetArray(list.rows);
    grid->GoTop();
    grid->Refresh();
  };

  std::optional<Company> chosen;
  auto take = [&] {
    long n = grid->nAt();
    if (n >= 1 && n <= static_cast<long>(list.entries.size())) chosen = list.entries[static_cast<std::size_t>(n - 1)];
    dlg.End(kit::IDOK);
  };
  grid->bLDblClick = [&](int, int, int) { take(); };
  grid->bKeyDown = [&](int key, int) {
    if (key == kit::VK_RETURN) take();
  };
  d::gridButton(dlg, 200, "&Seleccionar", "OK1", "OK2", "Selecciona empresa", take);
  d::gridButton(dlg, 201, "&Cancelar", "Exit1", "Exit2", "Sale sin seleccionar empresa",
                [&] { dlg.End(kit::IDCANCEL); });

  kit::TDialog::Activation how;
  how.centered = screen.mode != 'M';
  how.init = [&](kit::TDialog& self) {
    if (!(quadrantis && dozireda))
      for (QRadioButton* rb : radios->aItems()) rb->hide();
    if (screen.mode == 'M' && screen.parent) {
      QPoint at = screen.parent->mapToGlobal(QPoint(0, 0));
      self.move(at.x() + 285, at.y() + 114);
    }
  };
  dlg.Activate(how);

  if (chosen && !trimmed(chosen->name).empty()) {
    if (storeChoice(rt, *edition, *chosen) && screen.mode == 'M' && screen.captions)
      screen.captions(currentContext(rt));
  } else {
    d::setGlobal(rt, "CPATHORIGEN", kEditions[0].root);
  }
}

// --- registered entries ----------------------------------------------------------

namespace {

Value fnActuDatImpor(xb::Runtime& rt, xb::Args&) {
  xb::Frame frame(rt, "ACTUDATIMPOR");
  loadContext(rt);
  return {};
}

// Sends a message to an xBase object, when it is one.
void send(xb::Runtime& rt, const Value& target, const char* message, std::vector<Value> args = {}) {
  if (target.isObject()) target.asObject()->send(rt, message, args);
}

Value fnSeleccEmpr0(xb::Runtime& rt, xb::Args& a) {
  xb::Frame frame(rt, "SELECCEMPR0");
  ChoiceScreen screen;
  std::string mode = a.optText(1, "N");
  screen.mode = !mode.empty() && (mode[0] == 'M' || mode[0] == 'm') ? 'M' : 'N';
  if (screen.mode == 'M') {
    screen.parent = kit::widgetOf(a[4]);
    Value program = a[2], company = a[3], period = a[5];
    screen.captions = [&rt, program, company, period](const Context& ctx) {
      send(rt, program, "SETTEXT", {Value::text(ctx.cPrograma)});
      send(rt, company, "SETTEXT", {Value::text(ctx.cEmpresa)});
      send(rt, period, "SETTEXT", {Value::text(ctx.cPeriodo)});
      for (const Value* v : {&program, &company, &period}) send(rt, *v, "REFRESH");
    };
  }
  chooseCompany(rt, screen);
  return Value::logical(true);
}

Value fnCargaVkCtl(xb::Runtime& rt, xb::Args& a) {
  xb::Frame frame(rt, "CARGAVKCTL");
  xb::KeepArea keep(rt);
  const Edition& e = kEditions[a.optInt(1, 1) == 2 ? 1 : 0];
  d::setGlobal(rt, "CPATHORIGEN", e.root);
  std::vector<Value> rows;
  for (const Company& c : readRegister(rt, e.root))
    rows.push_back(xb::arrayOf({Value::text(c.name), Value::text(c.folder), Value::text(c.lastPeriod)}));
  Value entries = xb::arrayOf(std::move(rows));
  if (kit::TSBrowse* grid = kit::browseOf(a[2])) {
    grid->SetArray(std::make_shared<kit::XbArrayRows>(entries.asArray()));
    grid->Refresh();
  }
  return entries;
}

Value fnRecreaCarpetasImport(xb::Runtime& rt, xb::Args&) {
  xb::Frame frame(rt, "RECREACARPETASIMPORT");
  repairFolders(rt);
  return {};
}

const xb::FunctionEntry kContextFunctions[] = {
    {"ACTUDATIMPOR", fnActuDatImpor},
    {"SELECCEMPR0", fnSeleccEmpr0},
    {"CARGAVKCTL", fnCargaVkCtl},
    {"RECREACARPETASIMPORT", fnRecreaCarpetasImport},
};

}  // namespace

void registerContext(xb::Runtime& rt) { rt.functions().add(kContextFunctions); }

}  // namespace imp
