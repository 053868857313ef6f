#include "engine/engine.h"

#include <QLabel>
#include <QTableView>
#include <algorithm>
#include <cmath>

#include "base/editvars.h"
#include "base/opener.h"
#include "gui/printer.h"
#include "gui/browse_object.h"
#include "gui/browse_xbase.h"
#include "gui/controls.h"
#include "gui/services.h"
#include "gui/text.h"
#include "gui/xbase_bridge.h"
#include "host/services.h"
#include "engine/runtime_access.h"
#include "shell/mainwin.h"
#include "shell/programs.h"
#include "ui/calendar.h"
#include "xb/areas.h"
#include "xb/lib.h"
#include "xb/lib_format.h"
#include "xb/registry.h"
#include "host/codepage.h"

namespace forms {

using xb::Value;

namespace {

constexpr int kAreasInRegistry = 15;
const char* const kNoDeclarant = "No hay datos básicos de Declarantes";
const char* const kNotice = "Atención.....";

// The forms open now, innermost last; modal, so at most one in practice.
struct OpenForms {
  std::vector<FormWindow*> stack;
};
OpenForms& openForms(xb::Runtime& rt) { return rt.extension<OpenForms>("forms.open"); }

ImportService& importService(xb::Runtime& rt) { return rt.extension<ImportService>("forms.import"); }
PrintScript& printScript(xb::Runtime& rt) { return rt.extension<PrintScript>("forms.print"); }

struct OpenScope {
  OpenScope(xb::Runtime& rt, FormWindow* w) : rt_(rt) { openForms(rt).stack.push_back(w); }
  ~OpenScope() { openForms(rt_).stack.pop_back(); }
  xb::Runtime& rt_;
};

// Work areas 1 to 15 in turn: the first whose alias is the master alias.
int findMasterArea(xb::Runtime& rt, const char* alias) {
  const std::string wanted = xb::upperName(alias);
  for (int n = 1; n <= kAreasInRegistry; ++n) {
    Value a = call(rt, "ALIAS", {Value::integer(n)});
    if (a.isText() && xb::upperName(a.asText()) == wanted) return n;
  }
  return 0;
}

void selectArea(xb::Runtime& rt, int area) {
  if (area > 0) call(rt, "DBSELECTAREA", {Value::integer(area)});
}

void selectAlias(xb::Runtime& rt, const char* alias) { call(rt, "DBSELECTAREA", {Value::text(alias)}); }

// The engine's variables of an open form, with their start values.
void declareEngineVariables(xb::Runtime& rt, const FormConstants& constants) {
  rt.declarePrivate(constants.lineList(), Value::newArray());
  rt.declarePrivate("LSALIRF1", Value::logical(false));
  rt.declarePrivate("ALOSCMP", Value::newArray(static_cast<size_t>(constants.values)));
  rt.declarePrivate("CMNOMBRE", Value::text(""));
  rt.declarePrivate("MCORRECC", Value::logical(false));
  rt.declarePrivate("MNUMADHE", Value::text(std::string(20, ' ')));
  rt.declarePrivate("MFECHADH", Value::emptyDate());
  rt.declarePrivate("MCODCORR", Value::text(" "));
  rt.declarePrivate("MSALV", Value::logical(false));
}

enum class Found { Stored, Appended, Missing, Refused };

// The return found by the subject's key. A form with one return per subject
// (forms 1 and 6) appends it, with the subject's identity, the first time it
// opens; another form stands at the end of the table until it saves.
Found findSubjectRecord(xb::Runtime& rt, const FormDefinition& def) {
  const Subject& subject = def.constants->subject;
  if (call(rt, "DBSEEK", {Value::text(subjectKey(rt, subject))}).asLogical()) {
    loadHeader(rt, def.header);
    return Found::Stored;
  }
  if (!subject.onePerSubject) return Found::Missing;
  call(rt, "DBAPPEND");
  if (xb::lib::netErr(rt) || call(rt, "EOF").asLogical()) return Found::Refused;
  std::vector<HeaderField> identity;
  for (const HeaderField& h : def.header)
    if (h.field == "ANIO" || h.field == "DOC_NUM" || h.field == "DIGV" || h.field == "NOMBRE") identity.push_back(h);
  writeHeader(rt, identity);
  call(rt, "DBCOMMIT");
  call(rt, "DBUNLOCK");
  return Found::Appended;
}

// The form's rules after a typed edit, on the line list `list`.
void applyAfterEdit(xb::Runtime& rt, const FormDefinition& def, xb::Value list, const LineKinds& kinds, int position,
                    double nNew, double nOld) {
  if (!list.isArray() || !def.afterEdit) return;
  Lines r = valuesOf(list);
  if (static_cast<int>(r.size()) <= def.constants->values) return;
  def.afterEdit(rt, r, position, nNew, nOld);
  setValues(list, r, kinds);
}

std::string joinItems(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& i : items) out += i + "\r\n";
  return out;
}

}  // namespace

// --- bindings -----------------------------------------------------------------

kit::Binding variableBinding(xb::Runtime& rt, std::string name) {
  return {[&rt, name] {
            Value* v = rt.findVariable(name);
            return v ? kit::fromXb(*v) : kit::Value();
          },
          [&rt, name](const kit::Value& v) { rt.assign(name, kit::toXb(v)); }};
}

std::vector<std::string> stickerNumberMissing(xb::Runtime& rt) {
  std::vector<std::string> items;
  std::string sticker = textVariable(rt, "MNUMADHE");
  sticker.erase(std::remove(sticker.begin(), sticker.end(), ' '), sticker.end());
  if (logicalVariable(rt, "MCORRECC") && sticker.empty()) items.push_back(host::cp1252("- Núm. Autoadhesivo"));
  return items;
}

// --- the window ------------------------------------------------------------------

FormWindow::FormWindow(xb::Runtime& rt, const FormDefinition& def)
    : rt_(rt), def_(def), valueFont_("Tahoma", 0, -12, true), gridFont_("Ms Sans Serif", 0, -11, true) {}

FormWindow::~FormWindow() {
  valueFont_.End();
  gridFont_.End();
  delete dlg_.data();
}

xb::Value FormWindow::lineList() const {
  Value* v = rt_.findVariable(constants().lineList());
  return v ? *v : Value();
}

Lines FormWindow::values() const { return valuesOf(lineList()); }
void FormWindow::setValues(const Lines& r) { forms::setValues(lineList(), r, kinds_); }
LineKind FormWindow::kindOf(int position) const { return kindAt(kinds_, position); }

kit::Control* FormWindow::value(int id, std::function<xb::Value()> text, const std::string& picture) {
  auto* say = new kit::TSay(
      dlg_, id, [text = std::move(text)] { return kit::fromXb(text()); }, picture);
  say->SetFont(valueFont_);
  say->SetColor(kit::nRGB(0, 0, 128), constants().background);
  say->Refresh();
  return say;
}

kit::Control* FormWindow::field(int id, const std::string& variable, const std::string& picture, int caption) {
  auto* get = new kit::TGet(dlg_, id, variableBinding(rt_, variable), picture);
  if (auto* label = qobject_cast<QLabel*>(dlg_->item(caption))) label->setBuddy(get);
  return get;
}

kit::Control* FormWindow::checkBox(int id, const std::string& variable) {
  auto* box = new kit::TCheckBox(dlg_, id, variableBinding(rt_, variable));
  box->SetColor(kit::nRGB(0, 0, 0), constants().background);
  return box;
}

void FormWindow::show(std::initializer_list<int> ids, bool visible) {
  for (int id : ids)
    if (QWidget* w = dlg_->item(id)) w->setVisible(visible);
}

bool FormWindow::visible(int id) const {
  QWidget* w = dlg_->item(id);
  return w && !w->isHidden();
}

void FormWindow::buildSharedHeader() {
  xb::Runtime& rt = rt_;
  auto text = [&rt](const char* name) {
    return [&rt, name] {
      Value* v = rt.findVariable(name);
      return v ? *v : Value();
    };
  };
  auto joined = [&rt](std::vector<const char*> parts) {
    return [&rt, parts] {
      std::string out;
      for (size_t i = 0; i < parts.size(); ++i) {
        std::string p = textVariable(rt, parts[i]);
        while (!p.empty() && p.back() == ' ') p.pop_back();
        out += (i ? " " : "") + p;
      }
      return Value::text(out);
    };
  };
  // A document number with its thousands points; nothing when none is
  // recorded (the picture alone would show its separators: ", , ,").
  auto number = [&rt](const char* name) {
    return [&rt, name] {
      Value* v = rt.findVariable(name);
      if (!v || !v->isNumber() || v->asNumber() == 0) return Value::text("");
      return Value::text(kit::valueText(kit::fromXb(*v), "@RE 99,999,999,999"));
    };
  };
  std::map<int, std::function<Value()>> blocks = {
      {201, text("ANIOFISCRT")},
      {202, number("MDOC_NUM")},
      {203, text("MDIGV")},
      {204, text("CMNOMBRE")},
      {229, [&rt] { return Value::text(textVariable(rt, "MACTECO").substr(0, 4)); }},
      {220, number("MNUM_NITD")},
      {221, text("MDIGVD")},
      {222, joined({"MAPELL1_D", "MAPELL2_D", "MNOMBR1_D", "MNOMBR2_D"})},
      {223, text("MCODCALD")},
      {224, number("MNUM_NITC")},
      {225, text("MDIGVC")},
      {226, joined({"MAPELL1_S", "MAPELL2_S", "MNOMBR1_S", "MNOMBR2_S"})},
      {228,
       [&rt] {
         std::string card = textVariable(rt, "MTARJ_PROF");
         while (!card.empty() && card.back() == ' ') card.pop_back();
         return Value::text(card);
       }},
  };
  // The signatory's role: empty without a signatory.
  blocks[227] = [&rt, name = blocks[226]] {
    std::string who = name().asText();
    Value* doc = rt.findVariable("MNUM_NITC");
    if (who.find_first_not_of(' ') == std::string::npos || !doc || !doc->isNumber() || doc->asNumber() == 0)
      return Value::text("");
    const std::string role = textVariable(rt, "MTIP_SIG");
    return Value::text(role == "R" ? "Revisor Fiscal" : role == "C" ? "Contador" : "");
  };
  for (const auto& [id, fn] : def_.headerValues) blocks[id] = [&rt, fn] { return fn(rt); };
  const kit::DialogTemplate* t = dlg_->dialogTemplate();
  for (auto& [id, fn] : blocks)
    if (t && t->item(id)) value(id, fn);
}

void FormWindow::buildGrid() {
  grid_ = new kit::TSBrowse(dlg_);
  kit::TSBrowse& g = *grid_;
  xb::Value list = lineList();
  g.view()->setFont(gridFont_.font());
  g.SetArray(std::make_shared<kit::XbArrayRows>(list.asArray()));
  // The headings are not shown; they name the columns for screen readers.
  g.AddColumn(kit::TSColumn::Element(kConcept, host::cp1252("Concepto"), 500));
  g.AddColumn(kit::TSColumn::Element(kItem, host::cp1252("Renglón"), 33, kit::Align::Center));
  auto valueColumn =
      kit::TSColumn::Element(kValue, host::cp1252("Valor"), 127, kit::Align::Right, "@) 9,999,999,999,999");
  kit::TSColumn& c = *valueColumn;
  c.lEdit = true;
  typedValueColumn(*this, g, c);
  c.bPrevEdit = [this](const kit::Value& v) {
    if (auto* n = std::get_if<double>(&v)) editOld_ = *n;
    return true;
  };
  c.bPostEdit = [this](const kit::Value& v, bool changed) {
    const double nNew = std::holds_alternative<double>(v) ? std::get<double>(v) : 0.0;
    afterEdit(*this, static_cast<int>(grid_->nAt()), nNew, editOld_);
    if (changed) {
      grid_->Refresh();
      if (def_.refreshAfterEdit) kit::SysRefresh();
    }
  };
  g.AddColumn(valueColumn);
  if (def_.positionColumn)
    g.AddColumn(kit::TSColumn::Element(kPosition, host::cp1252("Línea"), 20, kit::Align::Center, "99"));
  g.SetColor(kit::CLR_TEXT, kit::ColorValue(kit::nRGB(0, 0, 0)));
  g.SetColor(kit::CLR_PANE, kit::ColorBlock([this](long nAt, int) -> kit::ColorValue {
               xb::Value l = lineList();
               if (!l.isArray() || nAt < 1 || nAt > static_cast<long>(l.items().size()))
                 return kit::nRGB(255, 255, 255);
               const xb::Value& row = l.items()[static_cast<size_t>(nAt - 1)];
               if (!row.isArray() || row.items().size() < kColor) return kit::nRGB(255, 255, 255);
               return rowBackground(textOf(row.items()[kColor - 1]), textOf(row.items()[kItem - 1]), totals_);
             }));
  placeLinesGrid(*dlg_, g, 2);
}

void typedValueColumn(FormWindow& w, kit::TSBrowse& grid, kit::TSColumn& value) {
  // The kind of the line under the cursor; none off the lines.
  auto kindAt = [&grid, &w]() -> std::optional<LineKind> {
    const long n = grid.nAt();
    const xb::Value list = w.lineList();
    if (n < 1 || n > w.constants().values || !list.isArray() || n > static_cast<long>(list.items().size()))
      return std::nullopt;
    return w.kindOf(static_cast<int>(n));
  };
  // Computed lines are never typed, nor is a choice.
  value.bWhen = [kindAt] {
    const std::optional<LineKind> kind = kindAt();
    return kind && typedInto(*kind);
  };
  value.bValid = [kindAt](kit::Value& v) {
    auto* n = std::get_if<double>(&v);
    const std::optional<LineKind> kind = kindAt();
    if (!n || !kind) return true;
    // A value the cell cannot show would not fit the stored field either.
    const std::optional<double> kept = cellValue(*kind, *n);
    if (kept) *n = *kept;
    return kept.has_value();
  };
  value.bRefused = [](const std::string&) {
    kit::MsgStop(host::cp1252("El valor digitado no es válido.\r\n"
                              "Digite un valor entero, sin puntos ni decimales, de máximo 13 dígitos."),
                 host::cp1252(kNotice));
  };
}

void placeLinesGrid(kit::TDialog& dialog, kit::TSBrowse& g, int frozen) {
  g.SetNoHeader(true);
  g.SetNoHScroll(true);
  g.SetRowHeight(g.view()->fontMetrics().height() + 5);
  g.SetFreeze(frozen, true);
  g.view()->setAccessibleName(kit::toQt(host::cp1252("Líneas del formulario")));
  dialog.redefine(350, g.widget());
  g.GoTop();
}

void FormWindow::build(const std::vector<LineDef>& defs) {
  totals_ = totalListsOf(defs);
  kinds_ = lineKindsOf(constants(), defs);
  dlg_ = new kit::TDialog(constants().templ);
  dlg_->SetTitle(constants().cTitle());
  dlg_->SetColor(kit::nRGB(0, 0, 0), constants().background);
  buildSharedHeader();
  if (def_.buildHeader) def_.buildHeader(*this);
  if (def_.buildGrid)
    def_.buildGrid(*this);
  else
    buildGrid();
}

// --- the bar ------------------------------------------------------------------------

void buildBar(FormWindow& w) {
  xb::Runtime& rt = w.rt();
  const FormConstants& constants = w.constants();
  if (w.bar_) return;
  auto* bar = new kit::TBar(w.dialog(), 45, 40);
  bar->setGeometry(0, 0, w.dialog()->width(), 46);
  bar->raise();
  bar->show();
  w.bar_ = bar;
  bar->bRClicked = [](const QPoint&) {};
  auto button = [bar](const char* bitmap, const char* tip, bool group, std::function<void()> action) {
    auto* b = new kit::TBtnBmp(bar, bitmap, host::cp1252(tip), std::move(action), group);
    b->setAccessibleName(kit::toQt(host::cp1252(tip)));
    return b;
  };
  button("CALCUL", "Calculadora", false, [] {
    if (!host::services().startProgram("calculadora")) shell::programNotStarted("Calculadora", "calculadora");
  });
  button("CALENDAR", "Calendario", false, [&rt] { rt.assign("dFecha", ui::miCalendar(rt)); });
  // Bar buttons take no focus: the field the user was typing in is left
  // first, as if the user had moved on.
  auto* save = button("SAVEDISK2", "Guardar Datos ingresados", true, [&w] {
    if (kit::CommitFocusedField(w.dialog())) saveForm(w);
  });
  shell::showMessageWhileOver(save, host::cp1252("Guardar Datos ingresados"));
  auto* print = button("IMPRIMIR", "Imprimir Formulario", false, [&rt, &constants] {
    // The print is named after the form and its declarant, not its file.
    const std::string declarant = displayName(rt);
    kit::ScopedDocumentName printed(constants.cTitle() + (declarant.empty() ? "" : " - " + declarant));
    if (const PrintScript& print = printScript(rt))
      print(rt, constants.printScript);
    else
      shell::notAvailableYet(host::cp1252("Imprimir Formulario"));
  });
  shell::showMessageWhileOver(print, host::cp1252("Imprimir Formulario"));
  if (constants.hasImport() && (logicalVariable(rt, "LHAYQUADRANT") || logicalVariable(rt, "LHAYCONTABLE"))) {
    button("Form32", "Importar datos desde Dornavelle", true, [&w, &rt] {
      if (const ImportService& import = importService(rt); import.importInto)
        import.importInto(w);
      else
        shell::notAvailableYet(host::cp1252("Importar datos desde Dornavelle"));
    });
  }
  button("EXIT", "Cerrar Formulario", true, [&w] { closeForm(w); });
  // The print scripts see the bar as OBAR2; the import finds it through
  // FormWindow::bar().
  rt.declarePublic("OBAR2", kit::objectOf(bar));
}

void afterEdit(FormWindow& w, int position, double nNew, double nOld) {
  applyAfterEdit(w.rt(), w.definition(), w.lineList(), w.kinds(), position, nNew, nOld);
}

// --- save and close --------------------------------------------------------------------

bool saveForm(FormWindow& w) {
  xb::Runtime& rt = w.rt();
  const FormDefinition& def = w.definition();
  xb::KeepArea keep(rt);
  if (def.refusal) {
    const std::string why = def.refusal(rt, w.values());
    if (!why.empty()) {
      kit::MsgStop(why, host::cp1252(kNotice));
      return false;
    }
  }
  std::vector<std::string> missing = def.missingItems ? def.missingItems(rt) : stickerNumberMissing(rt);
  if (!missing.empty()) {
    kit::MsgStop(host::cp1252("Debe ingresar los siguientes datos:") + "\r\n\r\n" + joinItems(missing),
                 host::cp1252(kNotice));
    return false;
  }
  selectAlias(rt, w.constants().dataAlias);
  const bool tableLocked = static_cast<bool>(def.findForSave);
  if (tableLocked) {
    if (!base::proteger(rt, 1)) return false;
    def.findForSave(rt);
  }
  // The table engine writes a shared table only under a record lock; a
  // record another workstation holds makes the save wait, then give up.
  if (call(rt, "EOF").asLogical()) {
    call(rt, "DBAPPEND");
    if (xb::lib::netErr(rt) || call(rt, "EOF").asLogical()) {
      kit::MsgStop(host::cp1252("No fue posible agregar el registro de la declaración.\r\nIntente de nuevo."),
                   host::cp1252(kNotice));
      if (tableLocked) call(rt, "DBUNLOCK");
      return false;
    }
  } else if (!tableLocked && !base::recLock(rt)) {
    return false;
  }
  writeHeader(rt, def.header);
  writeValues(rt, w.constants(), w.values());
  call(rt, "DBCOMMIT");
  call(rt, "DBUNLOCK");
  return true;
}

bool formChanged(FormWindow& w) {
  xb::Runtime& rt = w.rt();
  xb::KeepArea keep(rt);
  selectAlias(rt, w.constants().dataAlias);
  return !headerDifference(rt, w.definition().header).empty() || valuesDiffer(rt, w.constants(), w.values());
}

int askUnsavedChanges() {
  kit::MSGBEEP();
  return kit::ALERT(host::cp1252("Ha efectuado modificaciones al formulario. Desea guardarlas ?"),
                    {"   &Si   ", "   &No   ", "&Cancelar"}, host::cp1252("Atención, tiene modificaciones pendientes"));
}

void closeForm(FormWindow& w) {
  xb::Runtime& rt = w.rt();
  if (!kit::CommitFocusedField(w.dialog())) return;
  auto leave = [&] {
    rt.assign("LSALIRF1", Value::logical(true));
    w.dialog()->End(kit::IDOK);
  };
  if (w.definition().closesAtOnce && w.definition().closesAtOnce(rt, w.values())) {
    leave();
    return;
  }
  if (!formChanged(w)) {
    leave();
    return;
  }
  const int answer = askUnsavedChanges();
  if (answer == 1) {
    if (saveForm(w)) leave();
  } else if (answer == 2) {
    leave();
  }
}

// --- opening --------------------------------------------------------------------------

namespace {
// Forms 1 and 6 are each for one kind of declarant: legal entities ("J") and
// individuals ("N"). Opened for the other kind, the form says which kind it
// is for and goes on only when the user agrees.
bool declarantKindAgreed(xb::Runtime& rt, const FormConstants& constants) {
  const std::string wanted = constants.number == 1 ? "J" : constants.number == 6 ? "N" : "";
  std::string kind = textVariable(rt, "MTIP_DECLA");
  while (!kind.empty() && kind.back() == ' ') kind.pop_back();
  if (wanted.empty() || kind.empty() || kind == wanted) return true;
  const std::string text =
      wanted == "J"
          ? host::cp1252("Este formulario es para personas jurídicas y el declarante es una persona natural.")
          : host::cp1252("Este formulario es para personas naturales y el declarante es una persona jurídica.");
  return kit::ALERT(text + ";" + host::cp1252("Desea abrirlo de todos modos ?"), {"   &Si   ", "   &No   "},
                    host::cp1252(kNotice)) == 1;
}
}  // namespace

void openForm(xb::Runtime& rt, const FormDefinition& def) {
  const FormConstants& constants = *def.constants;
  xb::Frame frame(rt, constants.formular());
  declareEngineVariables(rt, constants);
  if (def.declareVariables) def.declareVariables(rt);

  const int master = findMasterArea(rt, constants.masterAlias());
  if (master) {
    selectArea(rt, master);
    if (call(rt, "EOF").asLogical()) {
      kit::MsgStop(host::cp1252(kNoDeclarant), host::cp1252(kNotice));
      return;
    }
    // The edit variables follow the declarants table, whatever was edited before.
    rt.assign("_ME", Value());
    base::igualVar(rt);
  } else {
    if (!(def.pick ? def.pick(rt) : pickDeclarant(rt))) return;
  }
  if (!declarantKindAgreed(rt, constants)) return;
  rt.assign("CMNOMBRE", Value::text(displayName(rt)));
  // The import context belongs to the declarant of the master window.
  if (constants.hasImport() && master)
    if (const ImportService& import = importService(rt); import.loadContext) import.loadContext(rt);

  auto closeData = [&] {
    base::cerrar(rt, constants.dataAlias);
    rt.assign("_ME", Value());
    selectArea(rt, master);
  };
  if (!base::abrir(rt, constants.dataAlias, catalogFile(rt, constants.tableVar), "S",
                   {catalogFile(rt, constants.indexVar)})) {
    selectArea(rt, master);
    return;
  }
  bool found = false;
  if (def.findRecord) {
    found = def.findRecord(rt);
  } else {
    const Found f = findSubjectRecord(rt, def);
    if (f == Found::Refused) {
      kit::MsgStop(host::cp1252("El registro de la declaración está en uso en otra terminal.\r\nIntente de nuevo."),
                   host::cp1252(kNotice));
      closeData();
      return;
    }
    found = f == Found::Stored;
  }
  const Lines stored = found ? readStoredValues(rt, constants) : emptyLines(constants.values);
  if (found) {
    xb::Value aloscmp = rt.variable("ALOSCMP");
    for (int i = 1; i <= constants.values && aloscmp.isArray(); ++i)
      aloscmp.items()[static_cast<size_t>(i - 1)] = Value::number(stored[static_cast<size_t>(i)]);
  }
  const int dataArea = rt.workAreas()->currentArea();

  std::optional<std::vector<LineDef>> defs = readLineTable(rt, constants);
  if (!defs) {
    selectArea(rt, dataArea);
    closeData();
    return;
  }
  const LineKinds kinds = lineKindsOf(constants, *defs);
  xb::Value list = makeLineList(*defs, kinds);
  if (found) forms::setValues(list, stored, kinds);
  if (def.shapeLines) def.shapeLines(rt, list);
  rt.assign(constants.lineList(), list);
  selectArea(rt, master ? master : dataArea);

  FormWindow w(rt, def);
  OpenScope open(rt, &w);
  w.build(*defs);
  buildBar(w);
  kit::TDialog::Activation how;
  how.centered = true;
  how.init = [&w](kit::TDialog& dlg) {
    shell::slideInFromBottom(&dlg);
    dlg.update();
    if (w.definition().init) w.definition().init(w);
  };
  // The close button is the only way out.
  how.valid = [&rt](kit::TDialog&) { return logicalVariable(rt, "LSALIRF1"); };
  w.dialog()->Activate(std::move(how));
  closeData();
}

FormWindow* openFormWindow(xb::Runtime& rt, int form) {
  auto& stack = openForms(rt).stack;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it)
    if ((*it)->constants().number == form) return *it;
  return nullptr;
}

// --- routines by name ------------------------------------------------------------------

bool recomputeImportedLines(xb::Runtime& rt, int form) {
  FormWindow* w = openFormWindow(rt, form);
  if (!w || !w->definition().afterImport) return false;
  Lines r = w->values();
  w->definition().afterImport(rt, r);
  w->setValues(r);
  if (w->grid()) w->grid()->Refresh();
  return true;
}

void registerForm(xb::Runtime& rt, const FormDefinition& def) {
  const FormConstants& constants = *def.constants;
  const int n = constants.number;
  xb::FunctionRegistry& r = rt.functions();
  r.add(constants.formular(), [&def](xb::Runtime& rt, xb::Args&) {
    openForm(rt, def);
    return Value();
  });
  r.add(constants.ponectrl(), [n](xb::Runtime& rt, xb::Args&) {
    if (FormWindow* w = openFormWindow(rt, n)) buildBar(*w);
    return Value();
  });
  // (aLines, oBrw, nNew, nOld): the grid's row is the line just edited.
  r.add(constants.sumalineas(), [&def, n](xb::Runtime& rt, xb::Args& a) {
    kit::TSBrowse* grid = kit::browseOf(a[2]);
    const int position = grid ? static_cast<int>(grid->nAt()) : 0;
    FormWindow* w = openFormWindow(rt, n);
    applyAfterEdit(rt, def, a[1], w ? w->kinds() : LineKinds(), position, a.optNumber(3, 0), a.optNumber(4, 0));
    return Value();
  });
  r.add(constants.guardaform(), [n](xb::Runtime& rt, xb::Args&) {
    FormWindow* w = openFormWindow(rt, n);
    return Value::logical(w && saveForm(*w));
  });
  r.add(constants.saleformu(), [n](xb::Runtime& rt, xb::Args&) {
    if (FormWindow* w = openFormWindow(rt, n)) closeForm(*w);
    return Value();
  });
  // Against the current record of the form's data table.
  r.add(constants.checkcambfield(), [n](xb::Runtime& rt, xb::Args&) {
    FormWindow* w = openFormWindow(rt, n);
    if (!w) return Value::logical(false);
    xb::KeepArea keep(rt);
    selectAlias(rt, w->constants().dataAlias);
    return Value::logical(valuesDiffer(rt, w->constants(), w->values()));
  });
}

void setImportService(xb::Runtime& rt, ImportService service) { importService(rt) = std::move(service); }
void setPrintScript(xb::Runtime& rt, PrintScript print) { printScript(rt) = std::move(print); }

void registerEngine(xb::Runtime& rt) {
  rt.functions().add("SELEDECLA", [](xb::Runtime& rt, xb::Args&) { return Value::logical(pickDeclarant(rt)); });
}

}  // namespace forms
