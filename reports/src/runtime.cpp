/*
 * Supplies the report scripts' runtime: the functions in kRuntimeFunctions, added by
 * registerReportRuntime, plus lookupList, printFiltered and browseArea for other code. PANTAINF1
 * runs the pre-print dialog, whose PrePrint object keeps the interval keys, criterion, operators,
 * dates and destination. On Imprimir it packs these into a Selection, sets dNomi1, dNomi2 and
 * cTitFiltro, and calls printFiltered with the body script named in cCuerpo. printFiltered applies
 * the selection to the current area, runs the body and then removes the filter. Record lookups go
 * through chooseRecord, which lists the current area and leaves it on the chosen record, and
 * through lookupList, which also replaces the shared list font variable oFontLbx.
 */
#include "reports/runtime.h"

#include <QRadioButton>

#include "dbf/workarea.h"
#include "declarants/window.h"
#include "gui/browse_object.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/sbutton.h"
#include "gui/services.h"
#include "gui/xbase_bridge.h"
#include "common.h"
#include "host/blanks.h"
#include "host/codepage.h"
#include "reports/lookup.h"
#include "reports/selection.h"
#include "reports/tools.h"
#include "scripts/runner.h"
#include "xb/lib.h"
#include "xb/lib_areas.h"
#include "xb/registry.h"
#include "xb/runtime.h"
#include "xb/tables.h"
#include "base/notice.h"

namespace reports {
namespace {

using namespace detail;
using kit::nRGB;
using xb::Value;

// Squeezes each run of blanks to one, keeping a single leading or trailing blank: "A   B  "
// becomes "A B ".
std::string collapseBlanks(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

// A non-array gives an empty list; items that are not text become empty strings, so positions
// still line up with the array.
std::vector<std::string> texts(const Value& v) {
  std::vector<std::string> out;
  if (!v.isArray()) return out;
  for (const Value& item : v.items()) out.push_back(item.isText() ? item.asText() : std::string());
  return out;
}

// Only assigns a variable that already exists; a name that was never declared stays undeclared.
void setVariable(xb::Runtime& rt, const char* name, Value v) {
  if (Value* p = rt.findVariable(name)) *p = std::move(v);
}

constexpr const char* kListFontVariable = "oFontLbx";

// The program-wide list font; the one made at start-up when the variable
// holds no font.
QFont listFont(xb::Runtime& rt) {
  const Value* v = rt.findVariable(kListFontVariable);
  if (const QFont* f = v ? kit::fontOf(*v) : nullptr) return *f;
  return kit::TFont("Ms Sans Serif", 0, -8).font();
}

// PICTLISTB: the list colours on the grid, when there is one; then the
// list font of the lists to come.
void colourListAndSetFont(xb::Runtime& rt, kit::TSBrowse* grid) {
  if (grid) colourAsList(*grid);
  // The stored font is always the size-5 one made here, replacing any font a script put in the
  // variable.
  const Value font = kit::fontObject(kit::TFont("Ms Sans Serif", 5, -1).font());
  if (Value* v = rt.findVariable(kListFontVariable))
    *v = font;
  else
    rt.declarePublic(kListFontVariable, font);
}

// OrdSetFocus(n) in the current area: without one nothing changes.
void setOrder(xb::Runtime& rt, int n) {
  if (dbf::WorkArea* area = xb::selectedArea(rt))
    xb::engineCall(rt, "ORDSETFOCUS", [area, n] { return area->setOrder(n); });
}

// Seeks key as a character key in the controlling order; leaveInterval treats a true result as a
// found record.
bool seekText(xb::Runtime& rt, const std::string& key) { return xb::seekKey(rt, dbf::KeyValue::character(key)); }

// The records of the current area as rows of the field expressions; the
// user's choice leaves the area on that record. False when nothing chosen.
bool chooseRecord(xb::Runtime& rt, const std::vector<std::string>& fields, const std::vector<std::string>& headers,
                  const std::string& title, int widthAdd, int heightAdd) {
  dbf::WorkArea* area = xb::selectedArea(rt);
  if (!area || fields.empty()) return false;
  // More than seven fields collapse to the first one alone: 3 fields show 3 columns, while 9
  // fields show 1.
  const std::vector<std::string> shownFields(fields.begin(), fields.begin() + (fields.size() <= 7 ? fields.size() : 1));
  // This is the starting record: the list opens on its row, and the area returns to it when
  // nothing is chosen.
  const std::uint32_t here = area->recno();
  std::vector<std::vector<std::string>> rows;
  std::vector<std::uint32_t> recnos;
  int start = 0;
  xb::engineCall(rt, "DBGOTOP", [area] { return area->goTop(); });
  // Walks the whole area from the top; a failing DBSKIP ends the walk with the rows read so far.
  while (!area->eof()) {
    std::vector<std::string> row;
    for (const std::string& f : shownFields) row.push_back(xb::lib::textForm(rt, rt.evalText(f)));
    const std::uint32_t n = area->recno();
    if (n == here) start = static_cast<int>(rows.size());
    rows.push_back(std::move(row));
    recnos.push_back(n);
    if (!xb::engineCall(rt, "DBSKIP", [area] { return area->skip(1); })) break;
  }
  // Headers are cut or blank-padded to the number of shown columns, so a short header list still
  // fits.
  std::vector<std::string> shownHeaders(headers.begin(),
                                        headers.begin() + std::min(headers.size(), shownFields.size()));
  while (shownHeaders.size() < shownFields.size()) shownHeaders.push_back({});
  ListLook look;
  look.title = "Seleccione " + title;
  look.widthAdd = widthAdd;
  look.heightAdd = heightAdd;
  look.start = start;
  // "Buscar texto" over the same fields, from the row under the cursor.
  const std::string alias = area->alias();
  auto goTo = [&rt, area](std::uint32_t n) { xb::engineCall(rt, "DBGOTO", [area, n] { return area->goTo(n); }); };
  // The search uses every field and header, not only the shown ones. It positions on the row's
  // record and returns the row of the record the search lands on, or nothing when that record is
  // not in the list.
  look.search = [&](QWidget* dialog, int row) -> std::optional<int> {
    if (recnos.empty()) return std::nullopt;
    goTo(recnos[static_cast<std::size_t>(row)]);
    declarants::searchDialog(rt, dialog, nullptr, alias, fields, headers);
    const auto found = std::find(recnos.begin(), recnos.end(), area->recno());
    if (found == recnos.end()) return std::nullopt;
    return static_cast<int>(found - recnos.begin());
  };
  auto chosen = lookupList(rt, rows, shownHeaders, std::move(look));
  // The area ends on the chosen record, or back on the record it started on.
  goTo(chosen ? recnos[static_cast<std::size_t>(*chosen)] : here);
  return chosen.has_value();
}

// PONEINDEX: the order at position pos of the list (or the number the
// order-number list holds there) controls, from the first record.
void setListedOrder(xb::Runtime& rt, int pos, const Value& orderNums) {
  // pos is 1-based into orderNums, and a numeric entry there replaces it. With {3, 1}, pos 2 sets
  // order 1, while pos 3 is past the list and sets order 3.
  double order = pos;
  if (orderNums.isArray() && pos >= 1 && static_cast<std::size_t>(pos) <= orderNums.items().size() &&
      orderNums.items()[static_cast<std::size_t>(pos - 1)].isNumber())
    order = orderNums.items()[static_cast<std::size_t>(pos - 1)].asNumber();
  setOrder(rt, static_cast<int>(order));
  xb::goTop(rt);
}

// The current record's key in the controlling order, as a text.
std::string currentKey(xb::Runtime& rt) {
  dbf::WorkArea* area = xb::selectedArea(rt);
  // Order 0 means there is no controlling order, so there is no key to read.
  if (!area || area->order() == 0) return {};
  const Value v = rt.evalText(area->orderKey(area->order()));
  return v.isText() ? v.asText() : xb::lib::textForm(rt, v);
}

// ------------------------------------------------------------ pre-print

struct PrePrintArgs {
  // orders label the order combo, fields and headers feed the record lookups, and criteria holds
  // the expressions the criterion combo offers; the flags enable parts of the dialog.
  std::vector<std::string> orders, fields, headers, criteria;
  std::string title;
  bool dates = true, date2 = true, interval = true, useCriteria = true, closeOnPrint = false;
  Value orderNums;
};

// Holds the pre-print dialog's state while run shows it. The controls' bindings and callbacks
// point into this object, so it must outlive the dialog, which run's local dlg ensures.
class PrePrint {
 public:
  PrePrint(xb::Runtime& rt, PrePrintArgs a) : rt_(rt), a_(std::move(a)) {}
  void run();

 private:
  // Binds a control straight to a Value member, converting in both directions on every read and
  // write.
  kit::Binding valueBinding(Value& v) {
    return {[&v] { return kit::fromXb(v); }, [&v](const kit::Value& k) { v = kit::toXb(k); }};
  }
  std::string orderName() const {
    return orderPos_ >= 1 && static_cast<std::size_t>(orderPos_) <= a_.orders.size()
               ? a_.orders[static_cast<std::size_t>(orderPos_ - 1)]
               : std::string();
  }
  void leaveInterval(int which);
  void lookupInterval(int which);
  void criteriaChanged();
  void firstOperatorChanged();
  void print();

  xb::Runtime& rt_;
  PrePrintArgs a_;
  kit::TDialog* dlg_ = nullptr;
  // These are doubles because the combos and radio menus bind to doubles; all positions are
  // 1-based.
  double orderPos_ = 1, criteriaPos_ = 1, op1Pos_ = 1, op2Pos_ = 1, destination_ = 1;
  // shown_ is what each interval field displays; bound_ is the trimmed key actually used as that
  // interval's limit.
  Value shown_[2], value1_, value2_;
  std::string bound_[2];
  kit::Date date1_, date2_;
  kit::TGet *intervalGet_[2] = {}, *value1Get_ = nullptr, *value2Get_ = nullptr;
  kit::TComboBox* op2Combo_ = nullptr;
};

// Blank text clears the limit, and a key the seek finds is taken as typed. Otherwise the lookup
// opens from the top; if the user then picks nothing, bound_ keeps its earlier value.
void PrePrint::leaveInterval(int which) {
  const std::string typed = host::trimmed(shown_[which].isText() ? shown_[which].asText() : std::string());
  if (typed.empty()) {
    bound_[which].clear();
    return;
  }
  if (seekText(rt_, typed)) {
    bound_[which] = typed;
    return;
  }
  xb::goTop(rt_);
  lookupInterval(which);
}

void PrePrint::lookupInterval(int which) {
  const std::string title =
      std::string(which == 0 ? "Primer" : "Segundo") + " dato  -  [Ordenado por " + orderName() + "]";
  // A lookup that ends with no choice leaves bound_ and the field unchanged.
  if (!chooseRecord(rt_, a_.fields, a_.headers, title, 210, 80)) return;
  bound_[which] = currentKey(rt_);
  std::string text = collapseBlanks(bound_[which]);
  // The shown text is the key with blanks collapsed, padded to at least 30 characters; bound_
  // keeps the raw key.
  text.resize(std::max<std::size_t>(text.size(), 30), ' ');
  shown_[which] = Value::text(text);
  intervalGet_[which]->Refresh();
}

void PrePrint::criteriaChanged() {
  // A position of 0 wraps to a huge index and counts as out of range, like any position past the
  // list; both give text values.
  const std::size_t i = static_cast<std::size_t>(criteriaPos_ - 1);
  const bool isDate = i < a_.criteria.size() && rt_.evalText(a_.criteria[i]).isDate();
  // Changing the criterion empties both values: an empty date for a date expression, otherwise 20
  // blanks with the upper-case picture.
  value1_ = isDate ? Value::emptyDate() : Value::text(std::string(20, ' '));
  value2_ = value1_;
  for (kit::TGet* g : {value1Get_, value2Get_}) {
    g->SetPicture(isDate ? "" : "@K!");
    g->Refresh();
  }
}

void PrePrint::firstOperatorChanged() {
  const std::string op = kCriteriaOperators[static_cast<int>(op1Pos_) - 1];
  // With these four operators the second limit is not used, so the second operator copies the
  // first and the second-row controls are locked; any other operator unlocks them.
  const bool single = op == "=" || op == "==" || op == "$" || op == "<>";
  if (single) {
    op2Pos_ = op1Pos_;
    op2Combo_->Select(static_cast<int>(op1Pos_));
    op2Combo_->Disable();
    value2Get_->Disable();
  } else {
    op2Combo_->Enable();
    value2Get_->Enable();
  }
}

void PrePrint::print() {
  // The chosen order is set and the area rewound before the selection is built.
  setListedOrder(rt_, static_cast<int>(orderPos_), a_.orderNums);
  // With closeOnPrint the dialog is told to end first, but printing still runs from this object's
  // values.
  if (a_.closeOnPrint) dlg_->End(kit::IDOK);
  // A part the script disabled still prints with the start values it set
  // there: disabling keeps the user from changing them, not from using them.
  Selection s;
  s.key1 = bound_[0];
  s.key2 = bound_[1];
  const std::size_t i = static_cast<std::size_t>(criteriaPos_ - 1);
  // An out-of-range criterion leaves field and values at the Selection defaults.
  if (i < a_.criteria.size()) {
    s.field = a_.criteria[i];
    s.value1 = value1_;
    s.value2 = value2_;
  }
  s.op1 = kCriteriaOperators[static_cast<int>(op1Pos_) - 1];
  s.op2 = kCriteriaOperators[static_cast<int>(op2Pos_) - 1];
  s.date1 = Value::date(date1_.julian);
  s.date2 = Value::date(date2_.julian);
  setVariable(rt_, "dNomi1", s.date1);
  setVariable(rt_, "dNomi2", s.date2);
  // Radio item 1 (Pantalla) gives 'P', item 2 (Impresora) gives 'I', and anything else gives 'D'.
  s.destination = destination_ == 1 ? 'P' : destination_ == 2 ? 'I' : 'D';
  setVariable(rt_, "cTitFiltro", Value::text(filterTitle(rt_, s)));
  // An undeclared or non-text cCuerpo gives an empty body name.
  const Value body = rt_.findVariable("cCuerpo") ? rt_.variable("cCuerpo") : Value();
  printFiltered(rt_, selectionArray(s), body.isText() ? body.asText() : std::string());
}

void PrePrint::run() {
  // Start values from the script's aMPreImp: 1, 2 interval, 5, 7 criteria, 8, 9 dates.
  const Value start = rt_.variable("aMPreImp");
  auto startValue = [&](std::size_t i) {
    return start.isArray() && i < start.items().size() ? start.items()[i] : Value();
  };
  // bound_ takes the given text without a seek, so a preset limit is used as given even when no
  // record has that key.
  for (int w = 0; w < 2; ++w) {
    const Value v = startValue(static_cast<std::size_t>(w));
    std::string text = v.isText() ? v.asText() : std::string();
    bound_[w] = host::trimmed(text);
    text.resize(std::max<std::size_t>(text.size(), 30), ' ');
    shown_[w] = Value::text(text);
  }
  // A text value gets room for 20 characters, as an emptied one has.
  auto criteriaStart = [&](std::size_t i) {
    Value v = startValue(i);
    if (v.isDate()) return v;
    std::string text = v.isText() ? v.asText() : std::string();
    text.resize(std::max<std::size_t>(text.size(), 20), ' ');
    return Value::text(text);
  };
  value1_ = criteriaStart(4);
  value2_ = criteriaStart(6);
  // The dates replace the defaults only when the entries really are dates.
  if (startValue(7).isDate()) date1_.julian = startValue(7).asDate();
  if (startValue(8).isDate()) date2_.julian = startValue(8).asDate();

  kit::TDialog dlg(0, 0, 420, 560, u("Interface Preimpresión  :  ") + a_.title, nullptr, true);
  dlg_ = &dlg;
  dlg.SetColor(nRGB(0, 0, 0), nRGB(236, 233, 216));
  auto label = [&](int top, int left, int width, const char* text, QWidget* buddy = nullptr) {
    auto* s = new kit::TSay(&dlg, top, left, width, 20, {});
    s->SetText(u(text));
    if (buddy) s->setBuddy(buddy);
  };
  auto named = [](QWidget* w, const char* utf8) { w->setAccessibleName(QString::fromUtf8(utf8)); };
  std::vector<std::string> opList(std::begin(kCriteriaOperators), std::end(kCriteriaOperators));

  auto* order = new kit::TComboBox(&dlg, 14, 130, 250, 24, kit::Binding::of(orderPos_), a_.orders);
  named(order, "Ordenado por");
  label(16, 14, 110, "Ordenado por:", order);
  // Picking an order applies it at once and rewinds, so the interval lookups list records in that
  // order.
  order->bChange = [this](kit::Control&) { setListedOrder(rt_, static_cast<int>(orderPos_), a_.orderNums); };

  for (int w = 0; w < 2; ++w) {
    auto* get = new kit::TGet(&dlg, 50 + 30 * w, 130, 250, 24, valueBinding(shown_[w]));
    intervalGet_[w] = get;
    named(get, w == 0 ? "Desde" : "Hasta");
    label(52 + 30 * w, 14, 110, w == 0 ? "Desde:" : "Hasta:", get);
    // Leaving the field always succeeds; leaveInterval may open a lookup first.
    get->bValid = [this, w](kit::Control&) {
      leaveInterval(w);
      return true;
    };
    kit::TSButton::Look look;
    look.cBmpNormal = "Buscar1";
    look.cBmpOver = "Buscar2";
    auto* find = new kit::TSButton(&dlg, 50 + 30 * w, 390, 30, 24, "", look, [this, w] {
      // A blank first interval looks up from the top, and a blank second interval from wherever
      // the area is. Otherwise the seek uses bound_, the last accepted key, rather than the text
      // now in the field.
      if (host::trimmed(shown_[w].asText()).empty()) {
        if (w == 0) xb::goTop(rt_);
      } else {
        seekText(rt_, bound_[w]);
      }
      lookupInterval(w);
    });
    find->SetToolTip(w == 0 ? "Seleccionar intervalo 1" : "Seleccionar intervalo 2");
    if (!a_.interval) {
      get->Disable();
      find->Disable();
    }
  }

  auto* field = new kit::TComboBox(&dlg, 130, 130, 250, 24, kit::Binding::of(criteriaPos_), a_.criteria);
  named(field, "Criterio");
  label(132, 14, 110, "Criterio:", field);
  auto* op1 = new kit::TComboBox(&dlg, 164, 130, 60, 24, kit::Binding::of(op1Pos_), opList);
  named(op1, "Operador 1");
  value1Get_ = new kit::TGet(&dlg, 164, 200, 220, 24, valueBinding(value1_), "@K!");
  named(value1Get_, "Valor 1");
  label(166, 14, 110, "Valor inicial:", value1Get_);
  op2Combo_ = new kit::TComboBox(&dlg, 194, 130, 60, 24, kit::Binding::of(op2Pos_), opList);
  named(op2Combo_, "Operador 2");
  value2Get_ = new kit::TGet(&dlg, 194, 200, 220, 24, valueBinding(value2_), "@K!");
  named(value2Get_, "Valor 2");
  label(196, 14, 110, "Valor final:", value2Get_);
  field->bChange = [this](kit::Control&) { criteriaChanged(); };
  op1->bChange = [this](kit::Control&) { firstOperatorChanged(); };
  // Accepting the first value copies it into the second, so a single-value criterion needs only
  // one entry.
  value1Get_->bValid = [this](kit::Control&) {
    value2_ = value1_;
    value2Get_->Refresh();
    return true;
  };
  // The second row starts locked until firstOperatorChanged unlocks it.
  op2Combo_->Disable();
  value2Get_->Disable();
  if (!a_.useCriteria)
    for (kit::Control* c : std::initializer_list<kit::Control*>{field, op1, value1Get_}) c->Disable();

  auto* from = new kit::TGet(&dlg, 240, 130, 110, 24, kit::Binding::of(date1_));
  named(from, "Fecha inicial");
  label(242, 14, 110, "Fecha inicial:", from);
  auto* to = new kit::TGet(&dlg, 270, 130, 110, 24, kit::Binding::of(date2_));
  named(to, "Fecha final");
  label(272, 14, 110, "Fecha final:", to);
  // Entering either date field empties dFechDesde.
  auto clearFrom = [this](kit::Control&) { setVariable(rt_, "dFechDesde", Value::emptyDate()); };
  from->bGotFocus = clearFrom;
  to->bGotFocus = clearFrom;
  if (!a_.dates) from->Disable();
  // The end date is enabled only when both dates and date2 are true.
  if (!a_.dates || !a_.date2) to->Disable();
  // The date pickers have no action yet: they stay disabled, whatever the flags.
  for (int w = 0; w < 2; ++w) {
    kit::TSButton::Look look;
    look.cBmpNormal = "Buscar1";
    look.cBmpOver = "Buscar2";
    auto* pick = new kit::TSButton(&dlg, 240 + 30 * w, 250, 30, 24, "", look, {});
    pick->SetToolTip(w == 0 ? "Seleccionar fecha inicial" : "Seleccionar fecha final");
    pick->Disable();
  }

  auto* destination =
      new kit::TRadMenu(&dlg, 240, 300, 200, 22, {"Pantalla", "Impresora", "Disco"}, kit::Binding::of(destination_));
  // Disco is shown but cannot be picked.
  destination->EnableItem(3, false);
  // MPREVW is true exactly when output goes to the screen; PANTAINF1 declares it true, which
  // matches the starting destination_ of 1.
  destination->bChange = [this](kit::Control&) { setVariable(rt_, "MPREVW", Value::logical(destination_ == 1)); };

  auto colours = [](kit::TSButton* b) {
    b->bClrText = [](const kit::TSButton& self) { return self.lMouseOver() ? nRGB(255, 0, 0) : nRGB(0, 0, 0); };
  };
  kit::TSButton::Look look;
  look.cBmpNormal = "Impr1";
  look.cBmpOver = "Impr2";
  auto* printButton = new kit::TSButton(&dlg, 350, 300, 110, 30, "&Imprimir", look, [this] { print(); });
  printButton->SetToolTip(u("Proceder con impresión"));
  colours(printButton);
  look.cBmpNormal = "Exit1";
  look.cBmpOver = "Exit2";
  auto* cancel = new kit::TSButton(&dlg, 350, 420, 110, 30, "&Cancelar", look, [&dlg] { dlg.End(kit::IDCANCEL); });
  cancel->SetToolTip(u("Cancela impresión"));
  colours(cancel);
  dlg.Activate();
}

// Arguments are 1-based: 1 orders, 2 fields, 3 headers, 4 title, 5 criteria. Items 6, 8, 10 and 11
// are enable flags that default to true when not logical, 12 holds order numbers, 13 is
// close-on-print (default false), 14 a starting order, and 15 an alias to select first.
Value fnPantaInf1(xb::Runtime& rt, xb::Args& a) {
  xb::Frame frame(rt, "PANTAINF1");
  if (a[15].isText() && !host::trimmed(a[15].asText()).empty()) xb::selectByAlias(rt, a[15].asText());
  PrePrintArgs p;
  p.orders = texts(a[1]);
  p.fields = texts(a[2]);
  p.headers = texts(a[3]);
  p.title = a[4].isText() ? a[4].asText() : std::string();
  p.criteria = texts(a[5]);
  p.dates = a[6].isLogical() ? a[6].asLogical() : true;
  p.date2 = a[8].isLogical() ? a[8].asLogical() : true;
  p.interval = a[10].isLogical() ? a[10].asLogical() : true;
  p.useCriteria = a[11].isLogical() ? a[11].asLogical() : true;
  p.orderNums = a[12];
  p.closeOnPrint = a[13].isLogical() && a[13].asLogical();
  rt.declarePublic("MPREVW", Value::logical(true));
  // These are declared after the frame opens, so print and ULTIMNOMI find them through setVariable
  // while the dialog runs.
  rt.declarePrivate("dNomi1", Value::emptyDate());
  rt.declarePrivate("dNomi2", Value::emptyDate());
  rt.declarePrivate("dFechDesde", Value::emptyDate());
  if (a[14].isNumber()) setOrder(rt, static_cast<int>(a[14].asNumber()));
  PrePrint(rt, std::move(p)).run();
  releaseMemory();
  return {};
}

// ------------------------------------------------------------ small dialogs

Value fnCntCopias(xb::Runtime&, xb::Args&) {
  // Returns {destination, copies, cancelled}. The destination is 1 for screen or 2 for printer,
  // copies can be edited only for printer, and cancelled stays true unless Aceptar closed the
  // dialog.
  double option = 1, copies = 1;
  bool cancelled = true;
  kit::TDialog dlg(0, 0, 170, 300, "Destino Informe", nullptr, true);
  auto* radio = new kit::TRadMenu(&dlg, 14, 20, 200, 22, {"Pantalla", "Impresora"}, kit::Binding::of(option));
  auto* count = new kit::TGet(&dlg, 70, 120, 80, 24, kit::Binding::of(copies), "@K 9,999");
  count->setAccessibleName("Copias");
  count->SetColor(nRGB(0, 0, 0), nRGB(192, 192, 192));
  count->Disable();
  radio->bChange = [&](kit::Control&) {
    if (option == 2) {
      count->SetColor(nRGB(0, 0, 0), nRGB(255, 255, 255));
      count->Enable();
      count->setFocus();
    } else {
      // Going back to screen resets copies to 1.
      copies = 1;
      count->Refresh();
      count->SetColor(nRGB(0, 0, 0), nRGB(192, 192, 192));
      count->Disable();
    }
  };
  kit::TSButton::Look look;
  auto* ok = new kit::TSButton(&dlg, 120, 40, 100, 28, "&Aceptar", look, [&] {
    cancelled = false;
    dlg.End(kit::IDOK);
  });
  ok->SetToolTip("Emitir informe");
  auto* no = new kit::TSButton(&dlg, 120, 160, 100, 28, "&Cancelar", look, [&] { dlg.End(kit::IDCANCEL); });
  no->SetToolTip(u("Cancela emisión de informe"));
  dlg.Activate();
  return Value::array(std::vector<Value>{Value::number(option), Value::number(copies), Value::logical(cancelled)});
}

Value fnSeleccFrm(xb::Runtime& rt, xb::Args& a) {
  double option = 0;
  kit::TDialog dlg(0, 0, 140, 300, u("Impresión"), nullptr, true);
  auto* radio =
      new kit::TRadMenu(&dlg, 14, 20, 260, 22, {a.optText(1, ""), a.optText(2, "")}, kit::Binding::of(option));
  // Nothing is preselected, so Imprimir with no choice returns 0.
  option = 0;
  for (QRadioButton* item : radio->aItems()) item->setChecked(false);
  kit::TSButton::Look look;
  new kit::TSButton(&dlg, 90, 40, 100, 28, "&Imprimir", look, [&] { dlg.forceClose(kit::IDOK); });
  new kit::TSButton(&dlg, 90, 160, 100, 28, "&Cancelar", look, [&] {
    // Cancelar also sets _EXIT, when it is declared, for the calling script to see.
    setVariable(rt, "_EXIT", Value::logical(true));
    dlg.forceClose(kit::IDCANCEL);
  });
  kit::TDialog::Activation how;
  how.valid = [](kit::TDialog&) { return false; };  // only its two buttons close it
  dlg.Activate(how);
  return Value::number(option);
}

// ------------------------------------------------------------ script functions

Value fnInform1(xb::Runtime& rt, xb::Args& a) {
  const std::string name = a.optText(1, "");
  // These are declared public for the report script and reset to 0 on every report.
  for (const char* n : {"nRow", "nCol", "nLineas", "nColums", "nRowStep", "nColStep", "nRowPie", "nContLin"})
    rt.declarePublic(n, Value::integer(0));
  rt.declarePublic("oPrn", Value());
  rt.declarePublic("Page", Value::integer(1));
  // The body script name is the first six characters of name plus "c.rpo": "VENTAS01" gives
  // "VENTASc.rpo", and "AB" gives "ABc.rpo".
  rt.declarePublic("cCuerpo", Value::text(name.substr(0, 6) + "c.rpo"));
  // A report script is read again on every report.
  rt.declarePublic("VINFR", Value());
  if (Value* cached = rt.findVariable(scripts::nameScript(name).cacheVariable)) *cached = Value();
  scripts::runScript(rt, name);
  releaseMemory();
  return {};
}

// Builds the selection array from the arguments without a dialog. Operators default to "=",
// non-date dates become empty, and destination 1 gives 'P', 2 gives 'I' and anything else 'D'.
// cTitFiltro receives the filter's title.
Value fnActlzParam(xb::Runtime& rt, xb::Args& a) {
  Selection s;
  s.key1 = a.optText(1, "");
  s.key2 = a.optText(2, "");
  s.field = a.optText(3, "");
  s.op1 = a.optText(4, "=");
  s.value1 = a[5];
  s.op2 = a.optText(6, "=");
  s.value2 = a[7];
  s.date1 = a[8].isDate() ? a[8] : Value::emptyDate();
  s.date2 = a[9].isDate() ? a[9] : Value::emptyDate();
  const double dest = a.optNumber(10, 1);
  s.destination = dest == 1 ? 'P' : dest == 2 ? 'I' : 'D';
  setVariable(rt, "cTitFiltro", Value::text(filterTitle(rt, s)));
  return selectionArray(s);
}

Value fnImpFac(xb::Runtime& rt, xb::Args& a) {
  printFiltered(rt, a[1], a.optText(2, ""));
  return {};
}

Value fnBrowsAux1(xb::Runtime& rt, xb::Args& a) {
  return browseArea(rt, a[1], texts(a[2]), texts(a[3]), a.optText(4, ""), static_cast<int>(a.optNumber(5, 0)),
                    static_cast<int>(a.optNumber(6, 0)));
}

Value fnPoneIndex(xb::Runtime& rt, xb::Args& a) {
  // The position is 1 by default, the combo's current item when argument 2 is a combo, and
  // argument 1 when it is numeric, which wins over the combo.
  int pos = 1;
  if (a[2].isObject())
    if (auto* combo = dynamic_cast<kit::TComboBox*>(kit::widgetOf(a[2]))) pos = combo->nAt();
  if (a[1].isNumber()) pos = static_cast<int>(a[1].asNumber());
  setListedOrder(rt, pos, a[3]);
  return {};
}

Value fnActuacDato(xb::Runtime& rt, xb::Args& a) {
  if (a[4].isNumber()) setOrder(rt, static_cast<int>(a[4].asNumber()));
  const std::string key = currentKey(rt);
  // Argument 1 receives the key by reference; argument 3 gets the key, with blanks collapsed,
  // appended to its text.
  a.setRef(1, Value::text(key));
  std::string shown = a[3].isText() ? a[3].asText() : std::string();
  a.setRef(3, Value::text(shown + collapseBlanks(key)));
  return Value::text(key);
}

Value fnUltimNomi(xb::Runtime& rt, xb::Args&) {
  setVariable(rt, "dFechDesde", Value::emptyDate());
  return {};
}

Value fnNothing(xb::Runtime&, xb::Args&) { return {}; }

Value fnPictListB(xb::Runtime& rt, xb::Args& a) {
  // Returns its argument, so the script can keep using the same list object.
  colourListAndSetFont(rt, kit::browseOf(a[1]));
  return a[1];
}

// MSGLIST: texts give the chosen position; rows that are arrays show as a
// grid of up to 5 columns and give 1.
Value fnMsgList(xb::Runtime& rt, xb::Args& a) {
  // An empty list or a non-array shows an error and gives 0.
  if (!a[1].isArray() || a[1].items().empty()) {
    kit::MsgStop(u("Alguno de los Parámetros pasados a MsgList es incorrecto"));
    return Value::integer(0);
  }
  ValueListLook look;
  look.title = a.optText(2, look.title);
  look.top = static_cast<int>(a.optNumber(3, look.top));
  look.left = static_cast<int>(a.optNumber(4, look.left));
  look.bottom = static_cast<int>(a.optNumber(5, look.bottom));
  look.right = static_cast<int>(a.optNumber(6, look.right));
  look.button = a.optText(7, look.button);
  const auto& items = a[1].items();
  auto shown = [&rt](const Value& v) { return v.isText() ? v.asText() : xb::lib::textForm(rt, v); };
  // The first item decides the layout; in grid mode, a later non-array item becomes an empty row.
  if (items.front().isArray()) {
    std::vector<std::vector<std::string>> rows;
    for (const Value& item : items) {
      std::vector<std::string> row;
      if (item.isArray())
        for (const Value& cell : item.items()) row.push_back(shown(cell));
      rows.push_back(std::move(row));
    }
    return Value::integer(valueGrid(rows, look));
  }
  std::vector<std::string> texts;
  for (const Value& item : items) texts.push_back(shown(item));
  return Value::integer(valueList(texts, look));
}

const xb::FunctionEntry kRuntimeFunctions[] = {
    {"INFORM1", fnInform1},       {"PANTAINF1", fnPantaInf1}, {"ACTLZPARAM", fnActlzParam}, {"IMPFAC", fnImpFac},
    {"CNTCOPIAS", fnCntCopias},   {"SELECCFRM", fnSeleccFrm}, {"BROWSAUX1", fnBrowsAux1},   {"PONEINDEX", fnPoneIndex},
    {"ACTUACDATO", fnActuacDato}, {"ULTIMNOMI", fnUltimNomi}, {"FULLFECNOM", fnNothing},    {"PICTLISTB", fnPictListB},
    {"MSGLIST", fnMsgList},
};

}  // namespace

std::optional<int> lookupList(xb::Runtime& rt, const std::vector<std::vector<std::string>>& rows,
                              const std::vector<std::string>& headers, ListLook look) {
  // The font is read before colourListAndSetFont overwrites oFontLbx, so this list uses whatever
  // the variable held before the call, or the start-up font.
  look.font = listFont(rt);
  colourListAndSetFont(rt, nullptr);  // the grid takes the list colours itself
  return pickRow(rows, headers, look);
}

void printFiltered(xb::Runtime& rt, const Value& params, const std::string& body) {
  // A failed selection is silent when no area is selected; otherwise the condition alert is shown.
  if (!applySelection(rt, selectionFromArray(params))) {
    if (!xb::selectedArea(rt)) return;
    kit::MSGBEEP();
    kit::ALERT(u("Condición no se cumple"), {}, base::noticeTitle());
    return;
  }
  // The filter belongs to this print: it goes however the body ends, so
  // the caller's table never keeps the report's criteria.
  xb::DbfAreas* areas = xb::dbfAreas(rt);
  // The filtered area is recorded before the body runs, because the body may select another area
  // before it fails.
  const int filtered = areas->currentArea();
  try {
    scripts::runScript(rt, body);
  } catch (...) {
    if (dbf::WorkArea* area = areas->workspace().area(filtered)) {
      area->clearFilter();
      (void)area->goTop();
    }
    throw;
  }
  releaseMemory();
  // On normal completion, clearSelection removes the filter.
  clearSelection(rt);
}

Value browseArea(xb::Runtime& rt, const Value& xValue, const std::vector<std::string>& fields,
                 const std::vector<std::string>& headers, const std::string& title, int widthAdd, int heightAdd) {
  // fields.front() cannot be reached with empty fields, because chooseRecord returns false for
  // them and xValue comes back unchanged.
  if (!chooseRecord(rt, fields, headers, title, widthAdd, heightAdd)) return xValue;
  return rt.evalText(fields.front());
}

void registerReportRuntime(xb::Runtime& rt) { rt.functions().add(kRuntimeFunctions); }

}  // namespace reports
