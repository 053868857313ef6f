/*
 * Provides the screen that ties each import line of a form to up to kSlots chart-of-accounts codes
 * and a formula, along with the xbase functions that open it. parameterScreen checks the declarant
 * and company, lets the user pick a form and opens the chart copy under Maestro. ParameterScreen
 * then reads the form's lines into lines_ and into the ABDFORM1 array that its grid shows.
 * Choosing a row opens a LineEditor on the ParmFor1 table. There each code is looked up in
 * Maestro, with a picker on F4 or when no code matches, and saving validates the formula, writes
 * the record and shows the value the line would import.
 */
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QTableView>
#include <QWidget>

#include <algorithm>
#include <memory>

#include "base/opener.h"
#include "gui/alert.h"
#include "declarants/window.h"
#include "gui/browse.h"
#include "gui/browse_area.h"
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
#include "import/balances.h"
#include "import/context.h"
#include "import/params.h"
#include "tables.h"
#include "widgets.h"
#include "xb/lib_format.h"
#include "xb/registry.h"
#include "xb/areas.h"
#include "base/notice.h"

namespace imp {

using xb::Value;
namespace d = detail;

// --- the screen's rules -----------------------------------------------------------

namespace {

std::string blanks20() { return std::string(20, ' '); }

// The value a line would import, told to the user.
void showPreview(const std::string& code, double value) {
  // The amount is shown with two decimals and thousands separators, after "Valor" on a second
  // line.
  kit::MsgInfo(host::cp1252("Renglón: ") + code + "\r\nValor" +
               xb::fmt::transformNumber(value, 0, 2, "###,###,###,###,###.##"));
}

// Closes the table open under alias, through the opener, when the scope
// ends; the current area stays.
struct ClosesAtEnd {
  xb::Runtime& rt;
  const char* alias;
  // The string literals given as alias live for the whole run, so the pointer stays valid here.
  ~ClosesAtEnd() {
    xb::KeepArea keep(rt);
    base::cerrar(rt, alias);
  }
};

}  // namespace

// Total rows come from one of two sources. When the form's import constants list total codes,
// those texts and refused rows are taken as given and totalCodes stays empty. Otherwise each line
// flagged total adds its item, through valText, to totalCodes and its 1-based row to refusedRows.
// All three lists are cleared first either way.
void ScreenLines::markTotals() {
  totalCodes.clear();
  totalTexts.clear();
  refusedRows.clear();
  if (const forms::FormConstants* f = d::importForm(form); f && !f->import.totalCodes.empty()) {
    totalTexts.assign(f->import.totalCodes.begin(), f->import.totalCodes.end());
    refusedRows.assign(f->import.refusedRows.begin(), f->import.refusedRows.end());
    return;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].total) continue;
    totalCodes.push_back(xb::fmt::valText(lines[i].item));
    refusedRows.push_back(static_cast<int>(i) + 1);
  }
}

bool ScreenLines::shaded(int row) const {
  // Rows are 1-based like the grid's nAt, and rows out of range are never shaded.
  if (row < 1 || row > static_cast<int>(lines.size())) return false;
  const std::string& item = lines[static_cast<std::size_t>(row - 1)].item;
  if (const forms::FormConstants* f = d::importForm(form); f && !f->import.totalCodes.empty()) {
    // The two-blank entries of form 4 match no trimmed code.
    const std::string code = trimmed(item);
    return std::find(totalTexts.begin(), totalTexts.end(), code) != totalTexts.end();
  }
  // The item goes through the same valText conversion that markTotals applied to the flagged
  // lines.
  return std::find(totalCodes.begin(), totalCodes.end(), xb::fmt::valText(item)) != totalCodes.end();
}

bool ScreenLines::refused(int row) const {
  // refusedRows holds 1-based rows, and editLine opens no editor for them.
  return std::find(refusedRows.begin(), refusedRows.end(), row) != refusedRows.end();
}

std::string formTitle(int form) {
  const forms::FormConstants* f = d::importForm(form);
  // Gives an empty title when the form has no import constants.
  return f ? host::cp1252(f->import.title) : std::string();
}

EditorBuffer EditorBuffer::blank() {
  EditorBuffer b;
  // Each code and the formula start as 20 blanks.
  b.codes.fill(blanks20());
  b.formula = blanks20();
  return b;
}

EditorBuffer EditorBuffer::of(const LineParameters& p) {
  EditorBuffer b;
  b.codes = p.codes;
  b.formula = p.formula;
  return b;
}

// Trailing blanks are ignored on both sides, so a blank buffer matches a stored record with empty
// fields.
bool bufferChanged(const EditorBuffer& buffer, const LineParameters& stored) {
  for (std::size_t i = 0; i < buffer.codes.size(); ++i)
    if (rtrimmed(buffer.codes[i]) != rtrimmed(stored.codes[i])) return true;
  return rtrimmed(buffer.formula) != rtrimmed(stored.formula);
}

// --- the account picker -----------------------------------------------------------

namespace {

// BROWFICHA2 over the chart copy open under Maestro: the chosen account's
// code, or value when cancelled.
std::string pickAccount(xb::Runtime& rt, QWidget* parent, const std::string& value) {
  dbf::WorkArea* chart = d::area(rt, "Maestro");
  // Without the chart open, the given value comes back unchanged.
  if (!chart) return value;
  kit::TDialog dlg(0, 0, 400, 450, "P.U.C.", parent, true);
  auto* grid = new kit::TSBrowse(&dlg);
  // The grid spans the dialog's width, so that an account name (up to 40
  // characters) shows whole beside its code.
  QRect area = dlg.toPixels(0, 0, 204, 200);
  area.setWidth(std::max(area.width(), dlg.width()));
  grid->widget()->setGeometry(area);
  grid->widget()->setFont(kit::TFont("System", 0, 12).font());
  grid->view()->setAccessibleName(QStringLiteral("Plan de Cuentas"));
  auto text = [chart](int field) { return [chart, field]() -> kit::GridValue { return chart->getString(field); }; };
  const int code = chart->fieldIndex("CODIGO"), name = chart->fieldIndex("NOMBRE"), marca = chart->fieldIndex("MARCA");
  // The name takes what the code leaves of the grid's width, so it is not cut.
  const int codeWidth = 90;
  // For example, a 400-pixel grid with a 17-pixel scroll bar leaves 400 - 90 - 17 - 4 = 289 pixels
  // for the name.
  const int nameWidth =
      grid->widget()->width() - codeWidth - grid->widget()->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 4;
  grid->AddColumn(std::make_shared<kit::TSColumn>(host::cp1252("Código") + std::string(9, ' '), text(code), "@K",
                                                  kit::Align::Left, codeWidth));
  grid->AddColumn(std::make_shared<kit::TSColumn>("Nombre de la Cuenta" + std::string(20, ' '), text(name), "@K",
                                                  kit::Align::Left, nameWidth));
  grid->SetColor(
      kit::CLR_PANE, kit::ColorBlock([chart, marca](long, int) -> kit::ColorValue {
        // Accounts with MARCA true get the blue tint and the rest the red one. When the chart has
        // no MARCA field the index is negative and every row is red.
        bool on = marca >= 0 && chart->getLogical(marca);
        return kit::Grade{kit::nRGB(255, 255, 255), on ? kit::nRGB(218, 218, 245) : kit::nRGB(255, 168, 168)};
      }));
  grid->SetAlias(std::make_shared<kit::WorkAreaCursor>(*chart));
  grid->SetLogicLen([chart] {
    std::uint64_t n = 0;
    // A failed key count shows an empty grid rather than an error.
    return chart->keyCount(&n).ok() ? static_cast<long>(n) : 0L;
  });

  std::string result = value;
  auto choose = [&] {
    // At end of file there is no current account, so result keeps the value passed in, yet the
    // dialog still closes.
    if (!chart->eof()) result = chart->getString(code);
    dlg.End(kit::IDOK);
  };
  grid->bLDblClick = [&](int, int, int) { choose(); };
  grid->bKeyDown = [&](int key, int) {
    if (key == kit::VK_RETURN) choose();
  };
  auto at = [&](int col) { return dlg.toPixels(col, 210, 62, 12); };
  QRect r = at(8);
  d::gridButton(&dlg, r.top(), r.left(), r.width(), r.height(), "S&eleccionar", "Nuevo1", "Nuevo2", choose);
  r = at(74);
  d::gridButton(&dlg, r.top(), r.left(), r.width(), r.height(), "B&uscar", "Buscar1", "Buscar2", [&] {
    declarants::searchDialog(rt, &dlg, grid, "Maestro", {"CODIGO", "NOMBRE"},
                             {host::cp1252("Código"), "Nombre de la Cuenta"});
    // The search moves the chart's record, and UpStable and Refresh bring the grid to it.
    grid->UpStable();
    grid->Refresh();
    grid->widget()->setFocus();
  });
  r = at(140);
  d::gridButton(&dlg, r.top(), r.left(), r.width(), r.height(), "&Cancelar", "Exit1", "Exit2",
                [&] { dlg.End(kit::IDCANCEL); });
  kit::TDialog::Activation how;
  how.init = [grid](kit::TDialog&) {
    grid->UpStable();
    grid->widget()->setFocus();
  };
  dlg.Activate(how);
  // Detaches the grid from the chart before the dialog goes, leaving Maestro open for the caller.
  grid->SetAlias(nullptr);
  return result;
}

// Positions the chart copy on the first account whose code begins with
// text; soft: on the next code when none does. Whether one begins with it.
bool seekAccount(dbf::WorkArea& chart, const std::string& text, bool soft) {
  // Trimming keeps the trailing blanks of a 20-character code field out of the seek.
  return chart.seek(dbf::KeyValue::character(trimmed(text)), soft).ok() && chart.found();
}

}  // namespace

// --- the screen ---------------------------------------------------------------

namespace {

class ParameterScreen {
 public:
  ParameterScreen(xb::Runtime& rt, int form) : rt_(rt) { lines_.form = form; }

  bool loadLines();
  void show();

 private:
  // ABDFORM1 is declared private by parameterScreen before any screen is built, and the grid's
  // rows are read from it.
  Value& lineList() { return *rt_.findVariable("ABDFORM1"); }
  std::string parmFile() {
    const Context ctx = currentContext(rt_);
    auto it = ctx.parmFor.find(lines_.form);
    // Gives an empty name when the context holds no parameter file for this form.
    return it == ctx.parmFor.end() ? std::string() : it->second;
  }
  std::vector<std::string> codes() const {
    std::vector<std::string> out;
    // Item codes in row order, passed to fillEmptyTable here and in the editor.
    for (const ScreenLine& l : lines_.lines) out.push_back(l.item);
    return out;
  }
  bool fillParameterTable();
  void changeCompany();
  void editLine();

  xb::Runtime& rt_;
  ScreenLines lines_;
  kit::TDialog* dlg_ = nullptr;
  kit::TSBrowse* grid_ = nullptr;
  std::vector<kit::TSay*> captions_;
};

bool ParameterScreen::loadLines() {
  xb::KeepArea keep(rt_);
  Value* file = rt_.findVariable("BDFORMU" + std::to_string(lines_.form));
  // Fails when the BDFORMU variable for this form is missing or not text, or when its table will
  // not open under BDForm1.
  if (!file || !file->isText() || !base::abrir(rt_, "BDForm1", file->asText(), "S")) return false;
  dbf::WorkArea* table = d::area(rt_, "BDForm1");
  std::vector<Value> list;
  for (dbf::Status st = table->goTop(); st.ok() && !table->eof(); st = table->skip()) {
    ScreenLine l{trimmed(d::text(*table, "CONCEPTO")), trimmed(d::text(*table, "ITEM")), d::text(*table, "COLOR"),
                 d::logical(*table, "LSUMA")};
    // Each grid row holds the concept text, the item, 0, its 1-based row number, the color and the
    // total flag. The grid shows elements 1 and 2.
    list.push_back(xb::arrayOf({Value::text(l.text), Value::text(l.item), Value::number(0),
                                Value::number(static_cast<double>(lines_.lines.size() + 1)), Value::text(l.color),
                                Value::logical(l.total)}));
    lines_.lines.push_back(std::move(l));
  }
  base::cerrar(rt_, "BDForm1");
  // Called after lines_ is complete, since both shading and refusal rely on it.
  lines_.markTotals();
  lineList() = xb::arrayOf(std::move(list));
  return true;
}

bool ParameterScreen::fillParameterTable() {
  xb::KeepArea keep(rt_);
  // The table is opened, filled for the current codes and closed again, and each line editor
  // reopens it.
  if (!base::abrir(rt_, "ParmFor1", parmFile(), "S")) return false;
  dbf::Status st = fillEmptyTable(*d::area(rt_, "ParmFor1"), codes());
  base::cerrar(rt_, "ParmFor1");
  if (!st.ok()) d::fileNotice(st, parmFile());
  return st.ok();
}

void ParameterScreen::show() {
  // If the table cannot be prepared, no screen is shown.
  if (!fillParameterTable()) return;
  kit::TDialog dlg("DLG_Param1");
  dlg_ = &dlg;
  dlg.SetTitle(host::cp1252("Parametrización Importación datos Formulario ") + formTitle(lines_.form));
  dlg.SetColor(kit::nRGB(0, 0, 0), d::screenColor());
  const kit::TFont bold("Ms Sans Serif", 0, -8, true);

  auto* button = d::gridButton(dlg, 200, "Seleccionar\r\n&empresa", "OK1", "OK2", "Seleccionar empresa",
                               [this] { changeCompany(); });
  (void)button;
  // Each caption reads its variable when drawn, so refreshing captions_ after a company change
  // shows the new values.
  auto value = [&](int id, const char* variable) {
    auto* say = new kit::TSay(&dlg, id, [this, variable]() -> kit::Value {
      Value* v = rt_.findVariable(variable);
      return v && v->isText() ? v->asText() : std::string();
    });
    say->SetFont(bold);
    say->SetColor(kit::nRGB(0, 0, 128), d::screenColor());
    captions_.push_back(say);
  };
  value(236, "CPROGRAMA");
  value(237, "CEMPRESA");
  value(105, "CPERIODO");
  for (int id : {100, 102, 103, 104})
    if (auto* say = new kit::TSay(&dlg, id); id == 100) say->SetFont(bold);

  // The header strip over the grid.
  auto* strip = new QWidget(&dlg);
  dlg.redefine(101, strip);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // These widths sit over the grid's two columns of 500 and 52 pixels.
  for (auto [title, width] : {std::pair{"Concepto", 502}, std::pair{"Renglón", 52}}) {
    auto* l = new QLabel(kit::toQt(host::cp1252(title)), strip);
    l->setFixedWidth(width);
    l->setFrameStyle(QFrame::Panel | QFrame::Raised);
    l->setAlignment(Qt::AlignCenter);
    row->addWidget(l);
  }
  row->addStretch();

  auto* grid = new kit::TSBrowse(&dlg);
  grid_ = grid;
  dlg.redefine(350, grid->widget());
  grid->view()->setAccessibleName(kit::toQt(host::cp1252("Doble Click o Enter sobre el renglón a parametrizar")));
  grid->widget()->setFont(bold.font());
  grid->SetNoHeader(true);
  grid->SetNoHScroll(true);
  grid->AddColumn(kit::TSColumn::Element(1, "", 500));
  grid->AddColumn(kit::TSColumn::Element(2, "", 52, kit::Align::Center));
  grid->SetArray(std::make_shared<kit::XbArrayRows>(lineList().asArray()));
  grid->SetColor(kit::CLR_TEXT, kit::ColorValue(kit::nRGB(0, 0, 0)));
  // nAt is the 1-based row being painted. Rows with color "1" are white and others cream, while
  // shaded total rows take a darker grey or tan.
  grid->SetColor(kit::CLR_PANE, kit::ColorBlock([this](long nAt, int) -> kit::ColorValue {
                   const ScreenLine& l = lines_.lines[static_cast<std::size_t>(nAt - 1)];
                   const bool white = l.color == "1";
                   if (lines_.shaded(static_cast<int>(nAt)))
                     return white ? kit::nRGB(225, 225, 225) : kit::nRGB(225, 215, 185);
                   return white ? kit::nRGB(255, 255, 255) : kit::nRGB(255, 245, 215);
                 }));
  grid->bLDblClick = [this](int, int, int) { editLine(); };
  grid->bKeyDown = [this](int key, int) {
    if (key == kit::VK_RETURN) editLine();
  };
  d::gridButton(dlg, 201, "&Terminar", "Salir2", "Salir2", host::cp1252("Cerrar ventana de parametrización"),
                [&dlg] { dlg.End(kit::IDOK); });

  kit::TDialog::Activation how;
  how.centered = false;
  how.init = [grid](kit::TDialog& self) {
    self.move(55, 16);
    grid->widget()->setFocus();
  };
  dlg.Activate(how);
  // dlg is local, so both pointers are cleared once it closes, and editLine checks grid_ before
  // using it.
  dlg_ = nullptr;
  grid_ = nullptr;
}

void ParameterScreen::changeCompany() {
  ChoiceScreen choice;
  choice.mode = 'M';
  choice.parent = dlg_;
  bool changed = false;
  choice.captions = [&](const Context&) {
    // Runs only when a company is chosen: it records the change and redraws the captions.
    changed = true;
    for (kit::TSay* say : captions_) say->Refresh();
  };
  chooseCompany(rt_, choice);
  if (!changed) return;
  // The picker and the preview work on the chart of the company chosen now.
  xb::KeepArea keep(rt_);
  // Closing Maestro first lets openChartCopy open the new company's chart under the same alias.
  base::cerrar(rt_, "Maestro");
  openChartCopy(rt_);
}

// --- the line editor ------------------------------------------------------------

class LineEditor {
 public:
  // line_ refers into the ParameterScreen's lines_, which outlives the editor.
  LineEditor(xb::Runtime& rt, const ScreenLine& line, std::vector<std::string> codes, std::string parmFile)
      : rt_(rt), line_(line), codes_(std::move(codes)), parmFile_(std::move(parmFile)) {}
  void run(QWidget* parent);

 private:
  dbf::WorkArea* table() { return d::area(rt_, "ParmFor1"); }
  LineParameters stored();
  bool save();               // GRABAPARAM1, with the preview
  void preview();            // IMPORTADATOS
  void cancel();             // CHECKCAMBPUC
  void pickFor(int slot);    // _F4PUC
  bool checkSlot(int slot);  // FOUNDCODPUC

  xb::Runtime& rt_;
  const ScreenLine& line_;
  std::vector<std::string> codes_;
  std::string parmFile_;
  EditorBuffer buffer_ = EditorBuffer::blank();
  // Zero means the item has no record in ParmFor1.
  std::uint32_t recno_ = 0;
  kit::TDialog* dlg_ = nullptr;
  // The code fields by slot, used for first focus, the picker and VarPut.
  std::array<kit::TGet*, kSlots> slots_{};
};

LineParameters LineEditor::stored() {
  dbf::WorkArea* t = table();
  // Gives default parameters when there is no table or record, or when the move fails.
  if (!t || recno_ == 0 || !t->goTo(recno_).ok()) return LineParameters{};
  return readParameters(*t);
}

void LineEditor::run(QWidget* parent) {
  {
    xb::KeepArea keep(rt_);
    if (!base::abrir(rt_, "ParmFor1", parmFile_, "S")) return;
    // A failure to fill the table is reported but does not stop the editor.
    if (dbf::Status st = fillEmptyTable(*table(), codes_); !st.ok()) d::fileNotice(st, parmFile_);
    recno_ = findLineRecord(*table(), line_.item);
    // When the item has no record, the buffer stays blank.
    if (recno_) buffer_ = EditorBuffer::of(stored());
  }
  // The parameter table closes whatever way the editor ends.
  ClosesAtEnd closer{rt_, "ParmFor1"};

  kit::TDialog dlg("DLG_CmpParam", parent);
  dlg_ = &dlg;
  dlg.SetTitle(host::cp1252("Códigos del P.U.C. a importar"));
  dlg.SetColor(kit::nRGB(0, 0, 0), d::screenColor());
  const kit::TFont bold("System", 0, -9, true);
  for (int id : {141, 101, 130, 142}) new kit::TSay(&dlg, id);
  new kit::TGroup(&dlg, 90);
  for (auto [id, text] : {std::pair{201, line_.item}, std::pair{140, line_.text}}) {
    auto* say = new kit::TSay(&dlg, id, [text]() -> kit::Value { return text; });
    say->SetFont(bold);
    say->SetColor(kit::nRGB(0, 0, 128), d::screenColor());
  }
  for (int i = 0; i < kSlots; ++i) {
    new kit::TSay(&dlg, 102 + i);
    // Each slot is bound to its entry in buffer_, and save and cancel read the codes from there.
    auto* get = new kit::TGet(&dlg, 202 + i, kit::Binding::of(buffer_.codes[static_cast<std::size_t>(i)]), "@!");
    get->SetFont(bold);
    // checkSlot always returns true, so a slot can be left with any code; it only offers the
    // picker.
    get->bValid = [this, i](kit::Control&) { return checkSlot(i); };
    get->bKeyDown = [this, i](int key, int) {
      if (key == kit::VK_F1 + 3) pickFor(i);  // F4
    };
    get->setAccessibleName(kit::toQt("C" + std::to_string(i + 1)));
    slots_[static_cast<std::size_t>(i)] = get;
  }
  auto* formula = new kit::TGet(&dlg, 230, kit::Binding::of(buffer_.formula), "@!");
  formula->SetFont(bold);
  formula->setAccessibleName(kit::toQt(host::cp1252("Fórmula")));
  formula->SetToolTip(host::cp1252("Si desea efectuar operaciones con los datos contenidos en las cuentas del PUC "
                                   "seleccionadas, digite aquí la fórmula.") +
                      "\r\n" + host::cp1252("No hay límite en en el tipo de cálculos que se pueden efectuar."));
  d::gridButton(dlg, 400, "&Grabar", "OK1", "OK2", "Graba datos", [this] {
    // The dialog closes only when save succeeds, so a bad formula keeps it open.
    if (save()) dlg_->End(kit::IDOK);
  });
  auto* cancelButton =
      d::gridButton(dlg, 401, "&Cancelar", "Exit1", "Exit2", "Sale sin grabar datos", [this] { cancel(); });
  // Leaving a slot for the cancel button does not open the picker.
  cancelButton->setProperty("kitCancel", true);
  kit::TDialog::Activation how;
  how.init = [this](kit::TDialog&) { slots_[0]->SetFocus(); };
  dlg.Activate(how);
  dlg_ = nullptr;
}

bool LineEditor::save() {
  std::string error;
  // The formula is checked before anything is written, and the message carries the parser's error
  // with its position.
  if (!formulaAcceptable(buffer_.formula, &error)) {
    kit::MsgStop(host::cp1252("La fórmula no es válida: ") + error + ".\r\n" +
                     host::cp1252("Use números, C1 a C18, + - * / y paréntesis."),
                 base::noticeTitle());
    return false;
  }
  {
    xb::KeepArea keep(rt_);
    dbf::WorkArea* t = table();
    // The record is looked up again by item. When none is found nothing is written, yet the
    // preview still runs and the editor closes.
    recno_ = t ? findLineRecord(*t, line_.item) : 0;
    if (recno_) {
      if (dbf::Status st = writeParameters(*t, recno_, buffer_.codes, buffer_.formula); !st.ok()) {
        d::fileNotice(st, parmFile_);
        return false;
      }
    }
  }
  preview();
  return true;
}

void LineEditor::preview() {
  double value = 0;
  {
    xb::KeepArea keep(rt_);
    // Makes ParmFor1 the current area for previewValue, and KeepArea restores the previous area
    // afterwards.
    if (dbf::WorkArea* t = table()) (void)d::workspace(rt_).select(t->number());
    value = previewValue(rt_, line_.item);
  }
  showPreview(line_.item, value);
}

void LineEditor::cancel() {
  // An unchanged buffer closes at once without asking.
  if (!bufferChanged(buffer_, stored())) {
    dlg_->End(kit::IDCANCEL);
    return;
  }
  kit::MSGBEEP();
  int answer =
      kit::ALERT(host::cp1252("Ha efectuado modificaciones en la parametrización. Desea guardarlas ?"),
                 {"   &Si   ", "   &No   ", "&Cancelar"}, host::cp1252("Atención, tiene modificaciones pendientes"));
  // Answer 1 (Si) saves and closes if saving works, and 2 (No) closes without saving. Any other
  // answer, such as Cancelar, keeps the editor open.
  if (answer == 1) {
    if (save()) dlg_->End(kit::IDOK);
  } else if (answer == 2) {
    dlg_->End(kit::IDCANCEL);
  }
}

void LineEditor::pickFor(int slot) {
  dbf::WorkArea* chart = d::area(rt_, "Maestro");
  kit::TGet* get = slots_[static_cast<std::size_t>(slot)];
  if (!chart || !get) return;
  const std::string text = get->GetText();
  {
    xb::KeepArea keep(rt_);
    // A soft seek lands on the typed code or the next one, so the picker opens near it. Past the
    // last code, it starts at the top.
    if (!seekAccount(*chart, text, true)) (void)chart->goTop();
  }
  std::string chosen = pickAccount(rt_, dlg_, text);
  // A cancelled picker returns the typed text, so the field is left as it was.
  get->VarPut(kit::Value(chosen));
  kit::SysRefresh();
}

bool LineEditor::checkSlot(int slot) {
  dbf::WorkArea* chart = d::area(rt_, "Maestro");
  kit::TGet* get = slots_[static_cast<std::size_t>(slot)];
  if (!chart || !get) return true;
  std::string text = buffer_.codes[static_cast<std::size_t>(slot)];
  bool found = false;
  {
    xb::KeepArea keep(rt_);
    found = seekAccount(*chart, text, false);
    // No code begins with the text, so a soft seek puts the picker where such a code would be.
    if (!found) seekAccount(*chart, text, true);
  }
  if (!found) {
    text = pickAccount(rt_, dlg_, text);
    get->VarPut(kit::Value(text));
  }
  return true;
}

void ParameterScreen::editLine() {
  if (!grid_) return;
  const int row = static_cast<int>(grid_->nAt());
  // Rows outside the list, and refused total rows, open no editor.
  if (row < 1 || row > static_cast<int>(lines_.lines.size()) || lines_.refused(row)) return;
  // codes() and parmFile() are taken fresh, so a company chosen since the screen opened is used.
  LineEditor editor(rt_, lines_.lines[static_cast<std::size_t>(row - 1)], codes(), parmFile());
  editor.run(dlg_);
  grid_->widget()->setFocus();
}

// LSELEFORMPARM: the form whose parameters are edited, in NOPCIONRAD.
bool chooseForm(xb::Runtime& rt, double& option) {
  kit::TDialog dlg("DLG_FORM_PARM");
  dlg.SetTitle("Seleccione formulario a parametrizar");
  dlg.SetColor(kit::nRGB(0, 0, 0), d::screenColor());
  new kit::TRadMenu(&dlg, {102, 103, 104, 105, 106, 107}, kit::Binding::of(option));
  bool chosen = false;
  d::gridButton(dlg, 400, "&Seleccionar", "OK1", "OK2",
                host::cp1252("Selecciona Formulario y procede a parametrización"), [&] {
                  chosen = true;
                  dlg.End(kit::IDOK);
                });
  d::gridButton(dlg, 401, "&Cancelar", "Exit1", "Exit2", "Sale sin seleccionar Formulario",
                [&] { dlg.End(kit::IDCANCEL); });
  (void)rt;
  dlg.Activate();
  // Only Seleccionar counts as a choice; Cancelar or closing the window gives false.
  return chosen;
}

bool declarantPresent(xb::Runtime& rt) {
  dbf::WorkArea* decl = d::area(rt, "DatosDecl");
  // The DatosDecl area must be open and on a record.
  if (decl && !decl->eof()) return true;
  kit::MsgStop(host::cp1252("No hay datos básicos de Declarantes"), base::noticeTitle());
  return false;
}

bool chartPresent(const Context& ctx) {
  return host::fileExists(ctx.cLaRuta + "vkMae.dbf") && host::fileExists(ctx.cLaRuta + "vkNom.dbf");
}

}  // namespace

bool parameterScreen(xb::Runtime& rt) {
  xb::Frame frame(rt, "PARAMFORMU1");
  rt.declarePrivate("ABDFORM1", Value::newArray());
  rt.declarePrivate("NOPCIONRAD", Value::number(1));
  xb::KeepArea keep(rt);
  // The context is loaded only when DatosDecl is open, and declarantPresent refuses otherwise.
  if (d::area(rt, "DatosDecl")) loadContext(rt);
  if (!declarantPresent(rt)) return false;

  Context ctx = currentContext(rt);
  // Without a company the chooser is offered once, and if there is still none, the screen ends
  // quietly with true.
  if (!ctx.hasCompany()) {
    chooseCompany(rt, {});
    ctx = currentContext(rt);
    if (!ctx.hasCompany()) return true;
  }
  // A company whose chart files are missing gets one more chance to choose another.
  if (!chartPresent(ctx)) {
    chooseCompany(rt, {});
    ctx = currentContext(rt);
    if (!ctx.hasCompany() || !chartPresent(ctx)) return true;
  }
  if (trimmed(ctx.gCamino).empty()) {
    noticeRefusedFolder("");
    return true;
  }
  // A single missing folder is enough to repair the tree, and only once.
  for (const std::string& f : folderTree(ctx))
    if (!host::folderExists(f)) {
      repairFolders(rt);
      break;
    }

  double option = 1;
  const bool chosen = declarantPresent(rt) && chooseForm(rt, option);
  *rt.findVariable("NOPCIONRAD") = Value::number(option);
  if (!chosen) return true;
  // The options are the forms with an import button, in registry order.
  std::vector<int> importing;
  for (const forms::FormConstants& f : forms::registry(rt).rows())
    if (f.hasImport()) importing.push_back(f.number);
  if (importing.empty()) return true;
  // option counts from 1 and is clamped: 0 picks the first form, and 9 with six importing forms
  // picks the sixth.
  const int form = importing[static_cast<std::size_t>(
      std::clamp(static_cast<int>(option), 1, static_cast<int>(importing.size())) - 1)];

  // Without the chart copy the screen does not open.
  if (!openChartCopy(rt)) return true;
  // The chart copy closes when the screen goes.
  ClosesAtEnd closer{rt, "Maestro"};
  ParameterScreen screen(rt, form);
  if (!screen.loadLines()) return true;
  screen.show();
  return true;
}

// --- registered entries ----------------------------------------------------------

namespace {

Value fnParamFormu1(xb::Runtime& rt, xb::Args&) {
  // Nothing but the refusal for want of a declarant is a result.
  return parameterScreen(rt) ? Value() : Value::logical(false);
}

Value fnLSeleFormParm(xb::Runtime& rt, xb::Args&) {
  xb::Frame frame(rt, "LSELEFORMPARM");
  if (!declarantPresent(rt)) return Value::logical(false);
  Value* v = rt.findVariable("NOPCIONRAD");
  // A missing or non-numeric NOPCIONRAD starts the choice at 1, and the result is written back
  // whether or not a form was chosen.
  double option = v && v->isNumber() ? v->asNumber() : 1;
  bool chosen = chooseForm(rt, option);
  rt.assign("NOPCIONRAD", Value::number(option));
  return Value::logical(chosen);
}

Value fnBrowFicha2(xb::Runtime& rt, xb::Args& a) {
  xb::Frame frame(rt, "BROWFICHA2");
  std::string value = a.optText(1, "");
  std::string chosen = pickAccount(rt, nullptr, value);
  // Argument 1 is taken by reference and receives the code as well. On cancel it gets back the
  // value passed in.
  a.setRef(1, Value::text(chosen));
  return Value::text(chosen);
}

Value fnImportaDatos(xb::Runtime& rt, xb::Args& a) {
  xb::Frame frame(rt, "IMPORTADATOS");
  const std::string code = a.optText(1, "");
  // Computes and shows the value the given line code would import, outside any editor.
  showPreview(code, previewValue(rt, code));
  return {};
}

const xb::FunctionEntry kParameterFunctions[] = {
    {"PARAMFORMU1", fnParamFormu1},
    {"LSELEFORMPARM", fnLSeleFormParm},
    {"BROWFICHA2", fnBrowFicha2},
    {"IMPORTADATOS", fnImportaDatos},
};

}  // namespace

void registerParameters(xb::Runtime& rt) {
  rt.functions().add(kParameterFunctions);
  // The declarants window's button opens the screen through this.
  declarants::setImportParameters(rt, [](xb::Runtime& rt) { parameterScreen(rt); });
}

}  // namespace imp
