// The declarants window (see declarants/window.h).
#include "declarants/window.h"

#include <QEvent>
#include <QLabel>
#include <QMdiArea>
#include <QPointer>
#include <QResizeEvent>

#include "base/opener.h"
#include "declarants/dialog.h"
#include "declarants/record.h"
#include "dbf/workarea.h"
#include "gui/browse.h"
#include "gui/browse_area.h"
#include "gui/controls.h"
#include "gui/sbutton.h"
#include "gui/services.h"
#include "gui/text.h"
#include "gui/window.h"
#include "internal.h"
#include "shell/mainwin.h"
#include "xb/lib_areas.h"
#include "xb/registry.h"
#include "xb/runtime.h"
#include "host/codepage.h"
#include "engine/registry.h"

namespace declarants {

namespace {

using xb::Value;

constexpr kit::Color kBackground = kit::nRGB(255, 247, 223);
constexpr int kBarHeight = 40;
constexpr int kGridLeft = 227;
constexpr int kSplitterLeft = 222;

// The grid's table: found by its alias at every call, so a grid never holds
// on to an area that was closed under it.
class AliasCursor final : public kit::AreaCursor {
 public:
  AliasCursor(xb::Runtime& rt, std::string alias) : rt_(rt), alias_(std::move(alias)) {}
  long keyCount() override {
    return with([](kit::WorkAreaCursor& c) { return c.keyCount(); }, 0L);
  }
  long keyNo() override {
    return with([](kit::WorkAreaCursor& c) { return c.keyNo(); }, 0L);
  }
  bool goKey(long n) override {
    return with([n](kit::WorkAreaCursor& c) { return c.goKey(n); }, false);
  }
  long skip(long n) override {
    return with([n](kit::WorkAreaCursor& c) { return c.skip(n); }, 0L);
  }
  bool eof() override {
    return with([](kit::WorkAreaCursor& c) { return c.eof(); }, true);
  }
  std::uint32_t recNo() override {
    return with([](kit::WorkAreaCursor& c) { return c.recNo(); }, std::uint32_t{0});
  }
  void goRec(std::uint32_t recno) override {
    with(
        [recno](kit::WorkAreaCursor& c) {
          c.goRec(recno);
          return 0;
        },
        0);
  }
  dbf::WorkArea* area() {
    xb::DbfAreas* areas = xb::dbfAreas(rt_);
    return areas ? areas->workspace().area(alias_) : nullptr;
  }

 private:
  template <class F, class R>
  R with(F f, R none) {
    xb::DbfAreas* areas = xb::dbfAreas(rt_);
    dbf::WorkArea* a = areas ? areas->workspace().area(alias_) : nullptr;
    if (!a) return none;
    areas->syncSettings();
    kit::WorkAreaCursor c(*a);
    return f(c);
  }
  xb::Runtime& rt_;
  std::string alias_;
};

struct FormButton {
  int row;
  const char* prompt;  // UTF-8
  std::string entry;
};

// A button for each form of a declarant, as the registry places it.
std::vector<FormButton> formButtons() {
  std::vector<FormButton> out;
  for (const forms::FormConstants& f : forms::allForms())
    if (f.subject.kind == forms::SubjectKind::Declarant) out.push_back({f.panelRow, f.panelPrompt, f.formular()});
  return out;
}

struct BarButton {
  const char* bitmap;
  const char* message;  // UTF-8
  const char* tooltip;
  bool gap;
};
constexpr BarButton kBarButtons[] = {
    {"NUEVO", "Crea Ficha de un nuevo Declarante", "Nueva ficha", false},
    {"EDITAR", "Modifica Ficha de un Declarante existente", "Modificar ficha", false},
    {"BORRAR", "Elimina Ficha de un Declarante", "Borrar ficha", false},
    {"BUSCAR", "Busca Ficha de un Declarante por Número de Documento o Nombre", "Buscar", true},
    {"CERRAR", "Cierra el control de fichas de Declarantes", "Cerrar control de fichas", true},
};

const std::vector<std::string>& orderItems() {
  static const std::vector<std::string> items = {host::cp1252("Número Documento"), "Nombre",
                                                 host::cp1252("Ultimo dígito"), host::cp1252("Dígito verificador")};
  return items;
}

bool flagOn(xb::Runtime& rt, const char* name) {
  const Value* v = rt.findVariable(name);
  return v && v->isLogical() && v->asLogical();
}

// Shows a bar button's message in the main window's message bar while the
// mouse is over it.
class BarMessage final : public QObject {
 public:
  BarMessage(QWidget* button, std::string message) : QObject(button), message_(std::move(message)) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::Enter && e->type() != QEvent::Leave) return false;
    if (kit::TMdiFrame* f = shell::mainWindow(); f && f->oMsgBar())
      f->oMsgBar()->SetMsg(e->type() == QEvent::Enter ? message_ : std::string());
    return false;
  }

 private:
  std::string message_;
};

class DeclarantsWindow;
QPointer<DeclarantsWindow>& current();

// The window: its widgets and state, owned by the MDI child.
class DeclarantsWindow final : public QObject {
 public:
  DeclarantsWindow(xb::Runtime& rt, kit::TMdiFrame* frame);

  kit::TMdiChild* child = nullptr;
  kit::TSBrowse* grid = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void buildBar();
  void buildPanel();
  void buildGrid();
  void layout();
  void refreshGrid(bool focus);
  void chooseOrder(const std::string& item);
  void applyOrder();
  void openForm(const FormButton& f);
  void onClose();

  xb::Runtime& rt_;
  std::shared_ptr<AliasCursor> cursor_;
  QWidget* client_ = nullptr;
  kit::TBar* bar_ = nullptr;
  kit::TSplitter* splitter_ = nullptr;
  QWidget* panelLabel_ = nullptr;
  int order_ = 1;
  std::string orderChoice_;
  kit::TFont barFont_, panelFont_, buttonFont_, gridFont_;
};

QPointer<DeclarantsWindow>& current() {
  static QPointer<DeclarantsWindow> w;
  return w;
}

DeclarantsWindow::DeclarantsWindow(xb::Runtime& rt, kit::TMdiFrame* frame)
    : QObject(nullptr), rt_(rt), cursor_(std::make_shared<AliasCursor>(rt, kAlias)) {
  child = new kit::TMdiChild(frame, host::cp1252(kWindowTitle));
  setParent(child);
  child->setObjectName(QStringLiteral("declarantsWindow"));
  child->setWindowIcon(kit::TIcon::fromResource("dornavel").icon());
  client_ = child->client();
  client_->setAutoFillBackground(true);
  QPalette p = client_->palette();
  p.setColor(QPalette::Window, kit::toQColor(kBackground));
  p.setColor(QPalette::WindowText, kit::toQColor(kit::nRGB(0, 0, 0)));
  client_->setPalette(p);
  barFont_ = kit::TFont("Ms Sans Serif", 0, -8, true);
  panelFont_ = kit::TFont("Ms Sans Serif", 0, -14, true, false, true);
  buttonFont_ = kit::TFont("Ms Sans Serif", 0, -10);
  gridFont_ = kit::TFont("Ms Sans Serif", 0, -11);
  orderChoice_ = orderItems().front();
  buildBar();
  buildPanel();
  buildGrid();
  client_->installEventFilter(this);
  child->bEnd = [this](kit::TMdiChild&) { onClose(); };
}

void DeclarantsWindow::buildBar() {
  bar_ = new kit::TBar(client_, 45, 34);
  bar_->setObjectName(QStringLiteral("declarantsBar"));
  for (const BarButton& b : kBarButtons) {
    auto* btn = new kit::TBtnBmp(bar_, b.bitmap, host::cp1252(b.tooltip), {}, b.gap);
    btn->setAccessibleName(kit::toQt(host::cp1252(b.tooltip)));
    btn->installEventFilter(new BarMessage(btn, host::cp1252(b.message)));
    const std::string bitmap = b.bitmap;
    btn->bAction = [this, bitmap] {
      if (bitmap == "NUEVO") {
        editDeclarant(rt_, 'I', grid);
        refreshGrid(true);
      } else if (bitmap == "EDITAR") {
        // Only when the table holds records, deleted ones too.
        if (cursor_->area() && cursor_->area()->recCount() > 0) {
          editDeclarant(rt_, 'M', grid);
          refreshGrid(true);
        }
      } else if (bitmap == "BORRAR") {
        editDeclarant(rt_, 'B', grid);
        refreshGrid(true);
      } else if (bitmap == "BUSCAR") {
        searchDialog(rt_, nullptr, grid, kAlias, {"DOC_NUM", "NOMBREFORM"}, {host::cp1252("Núm. Doc."), "Nombre"});
        applyOrder();
        refreshGrid(true);
      } else {
        child->End();
      }
    };
  }
  bar_->bRClicked = [](const QPoint&) {};
  auto* label = new QLabel(kit::toQt("Ordenado por:"), bar_);
  label->setFont(barFont_.font());
  label->setGeometry(350, 10, 80, 16);
  auto* orders = new kit::TComboBox(bar_, 6, 430, 160, 24, kit::Binding::of(orderChoice_), orderItems());
  orders->setObjectName(QStringLiteral("orderList"));
  orders->SetFont(barFont_);
  orders->setAccessibleName(QStringLiteral("Ordenado por"));
  orders->bChange = [this](kit::Control&) { chooseOrder(orderChoice_); };
}

void DeclarantsWindow::buildPanel() {
  auto* label =
      new kit::TSay(client_, 43, 33, 180, 17, [] { return kit::Value(std::string("Seleccione formulario")); });
  label->SetFont(panelFont_);
  label->SetColor(kit::nRGB(0, 0, 120), kBackground);
  label->Refresh();
  panelLabel_ = label;
  const std::vector<FormButton> buttons = formButtons();
  // The import parameters, when an accounting edition was installed as the
  // window opened.
  const bool accounting = flagOn(rt_, "LHAYQUADRANT") || flagOn(rt_, "LHAYCONTABLE");
  for (const FormButton& f : buttons) {
    kit::TSButton::Look look;
    look.lBorder = false;
    look.lRoundRect = true;
    auto* b = new kit::TSButton(client_, f.row, 4, 216, 28, host::cp1252(f.prompt), look, [this, f] { openForm(f); });
    b->SetFont(buttonFont_);
    b->SetColor(kit::nRGB(0, 0, 0), kit::nRGB(235, 235, 250));
    b->bClrPane = [](const kit::TSButton& s) {
      return s.lMouseOver() ? kit::nRGB(255, 238, 194) : kit::nRGB(235, 235, 250);
    };
    b->setObjectName(QString::fromStdString(f.entry));
  }
  if (accounting) {
    kit::TSButton::Look look;
    look.lBorder = false;
    look.lRoundRect = true;
    static const FormButton kImport{298, "Parametrizar importación de datos", "PARAMFORMU1"};
    auto* b = new kit::TSButton(client_, kImport.row, 12, 190, 28, host::cp1252(kImport.prompt), look,
                                [this] { openForm(kImport); });
    b->SetFont(buttonFont_);
    b->SetColor(kit::nRGB(0, 0, 0), kit::nRGB(235, 235, 250));
    b->setObjectName(QStringLiteral("PARAMFORMU1"));
  }
}

void DeclarantsWindow::buildGrid() {
  grid = new kit::TSBrowse(client_);
  grid->widget()->setObjectName(QStringLiteral("declarantsGrid"));
  grid->widget()->setFont(gridFont_.font());
  auto area = [this]() { return cursor_->area(); };
  auto text = [area](const char* field) {
    dbf::WorkArea* a = area();
    if (!a) return std::string();
    const int i = a->fieldIndex(field);
    return i < 0 ? std::string() : a->getString(i);
  };
  grid->AddColumn(std::make_shared<kit::TSColumn>(
      "Tipo\r\nDeclar.", [text] { return kit::Value(kindShort(allTrim(text("TIP_DECLA")))); }, "", kit::Align::Center,
      40));
  grid->AddColumn(std::make_shared<kit::TSColumn>(
      "Tipo\r\nDoc.", [text] { return kit::Value(idTypeText(allTrim(text("DOC_T")))); }, "", kit::Align::Center, 35));
  grid->AddColumn(std::make_shared<kit::TSColumn>(
      host::cp1252("Número  "),
      [area, text] {
        dbf::WorkArea* a = area();
        const int i = a ? a->fieldIndex("DOC_NUM") : -1;
        if (i < 0) return kit::Value(std::string());
        const dbf::Field& f = a->field(i);
        return kit::Value(formatDocument(xb::numberToStr(a->getNumber(i), f.length, f.decimals), text("DIGV")));
      },
      "", kit::Align::Right, 120));
  grid->AddColumn(std::make_shared<kit::TSColumn>(
      "Nombre",
      [text] {
        NameParts p{text("RAZONSOC"), text("APELLID1"), text("APELLID2"), text("NOMBRE1"), text("NOMBRE2")};
        return kit::Value(displayName(allTrim(text("TIP_DECLA")), p));
      },
      "", kit::Align::Left, 445));
  grid->SetLogicLen([this] { return cursor_->eof() ? 0L : cursor_->keyCount(); });
  grid->SetAlias(cursor_);
  grid->SetRowHeight(grid->widget()->fontMetrics().height() + 6 + 4);
  grid->SetHeaderHeight(2 * grid->widget()->fontMetrics().height() + 3 + 4);
  grid->SetFreeze(3, true);
  grid->SetNoHScroll(true);
  grid->SetColor(
      {kit::CLR_TEXT, kit::CLR_PANE, kit::CLR_HEADTEXT, kit::CLR_HEADPANE, kit::CLR_FOCUSTEXT, kit::CLR_FOCUSPANE,
       kit::CLR_LINES},
      {kit::ColorValue(kit::nRGB(0, 0, 0)),
       kit::ColorValue(kit::Grade{kit::nRGB(255, 255, 255), kit::nRGB(220, 220, 255)}),
       kit::ColorValue(kit::nRGB(0, 0, 0)),
       kit::ColorValue(kit::Grade{kit::nRGB(255, 255, 255), kit::nRGB(255, 78, 78)}),
       kit::ColorValue(kit::nRGB(0, 0, 0)), kit::ColorValue(kit::Grade{kit::nRGB(255, 255, 255), kit::nRGB(0, 228, 0)}),
       kit::ColorValue(kit::nRGB(0, 228, 0))});
  grid->bLDblClick = [this](int, int, int) {
    editDeclarant(rt_, 'M', grid);
    refreshGrid(true);
  };
  grid->bKeyDown = [this](int key, int) {
    if (key != kit::VK_RETURN) return;
    editDeclarant(rt_, 'M', grid);
    refreshGrid(true);
  };
  splitter_ = new kit::TSplitter(client_, kBarHeight, kSplitterLeft, 4, 100, true, {}, {grid->widget()}, kSplitterLeft,
                                 kSplitterLeft);
  splitter_->setAccessibleName(QStringLiteral("Separador"));
}

void DeclarantsWindow::layout() {
  const int w = client_->width(), h = client_->height();
  bar_->setGeometry(0, 0, w, kBarHeight);
  splitter_->setGeometry(kSplitterLeft, kBarHeight, 4, std::max(0, h - kBarHeight));
  grid->widget()->setGeometry(kGridLeft, kBarHeight, std::max(0, w - kGridLeft), std::max(0, h - kBarHeight));
}

bool DeclarantsWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == client_ && e->type() == QEvent::Resize) layout();
  return false;
}

void DeclarantsWindow::refreshGrid(bool focus) {
  if (!grid) return;
  grid->Refresh();
  grid->UpStable();
  if (focus) grid->widget()->setFocus(Qt::OtherFocusReason);
}

void DeclarantsWindow::applyOrder() {
  if (dbf::WorkArea* a = cursor_->area()) (void)a->setOrder(order_);
}

void DeclarantsWindow::chooseOrder(const std::string& item) {
  order_ = orderOfChoice(item);
  applyOrder();
  grid->widget()->setFocus(Qt::OtherFocusReason);
  if (dbf::WorkArea* a = cursor_->area()) (void)a->goTop();
  grid->Refresh();
  grid->UpStable();
}

void DeclarantsWindow::openForm(const FormButton& f) {
  if (!rt_.functions().contains(f.entry)) {
    shell::notAvailableYet(host::cp1252(f.prompt));
    return;
  }
  // Forms of a declarant take 2 as their caller's mark.
  std::vector<Value> args;
  if (f.entry != "PARAMFORMU1") args.push_back(Value::text("2"));
  rt_.callFunction(f.entry, args);
  refreshGrid(true);
}

void DeclarantsWindow::onClose() {
  current().clear();
  if (grid) grid->SetAlias(nullptr);
  base::cerrar(rt_, kAlias);
  rt_.declarePublic("G_CAMINO", Value::text(""));
}

}  // namespace

int orderOfChoice(const std::string& item) {
  const std::string two = item.substr(0, 2);
  if (two == host::cp1252("Nú")) return 1;
  if (two == "No") return 4;
  if (two == "Ul") return 6;
  if (two == host::cp1252("Dí")) return 7;
  return 1;
}

void openDeclarantsWindow(xb::Runtime& rt) {
  // The record dialog takes the declarant table's fields.
  rt.declarePublic("_ME", Value());
  if (shell::existsWindow(host::cp1252(kWindowTitle))) return;
  kit::TMdiFrame* frame = shell::mainWindow();
  if (!frame) return;
  const Value* file = rt.findVariable("DATDECLA");
  const Value* index = rt.findVariable("DATDECLX");
  if (!base::abrir(rt, kAlias, file && file->isText() ? file->asText() : "DATA\\DatDecla.dbf", "S",
                   {index && index->isText() ? index->asText() : "DATA\\DatDeclx.cdx"}))
    return;
  auto* w = new DeclarantsWindow(rt, frame);
  current() = w;
  QMdiArea* area = frame->oWndClient();
  w->child->resize(area->viewport()->size());
  w->child->Activate();
  w->child->move(0, 0);
  w->grid->GoTop();
  w->grid->widget()->setFocus(Qt::OtherFocusReason);
}

kit::TMdiChild* declarantsWindow() { return current() ? current()->child : nullptr; }
kit::TSBrowse* declarantsGrid() { return current() ? current()->grid : nullptr; }

namespace {

Value fnDatosBaseDec(xb::Runtime& rt, xb::Args&) {
  xb::Frame frame(rt, "DATOSBASEDEC");
  openDeclarantsWindow(rt);
  return {};
}

}  // namespace

void registerWindow(xb::Runtime& rt) {
  rt.functions().add("DATOSBASEDEC", fnDatosBaseDec);
  registerSearch(rt);
  registerDelete(rt);
}

}  // namespace declarants
