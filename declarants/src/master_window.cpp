// The master-data windows (see declarants/master_window.h).
#include "declarants/master_window.h"

#include <QEvent>
#include <QLabel>
#include <QMdiArea>
#include <QPointer>
#include <QResizeEvent>

#include <map>

#include "base/opener.h"
#include "dbf/workarea.h"
#include "declarants/window.h"
#include "host/codepage.h"
#include "gui/browse.h"
#include "gui/browse_area.h"
#include "gui/controls.h"
#include "gui/sbutton.h"
#include "gui/services.h"
#include "gui/text.h"
#include "gui/window.h"
#include "shell/mainwin.h"
#include "xb/lib_areas.h"
#include "xb/runtime.h"
#include "host/codepage.h"
#include "xb/vars.h"

namespace declarants {

namespace {

using xb::Value;

constexpr kit::Color kBackground = kit::nRGB(255, 247, 223);
constexpr int kBarHeight = 40;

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

class MasterWindow;
std::map<std::string, QPointer<MasterWindow>>& openWindows() {
  static std::map<std::string, QPointer<MasterWindow>> windows;
  return windows;
}

// The window: its widgets and state, owned by the MDI child.
class MasterWindow final : public QObject {
 public:
  MasterWindow(xb::Runtime& rt, kit::TMdiFrame* frame, MasterWindowSetup setup);

  kit::TMdiChild* child = nullptr;
  kit::TSBrowse* grid = nullptr;
  void applyOrder();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void buildBar();
  void buildPanel();
  void buildGrid();
  void layout();
  void refreshGrid(bool focus);
  void edit(char mode);
  void chooseOrder(const std::string& item);
  void openForm(const PanelButton& b);
  void onClose();

  xb::Runtime& rt_;
  MasterWindowSetup setup_;
  std::shared_ptr<AliasCursor> cursor_;
  QWidget* client_ = nullptr;
  kit::TBar* bar_ = nullptr;
  kit::TSplitter* splitter_ = nullptr;
  int order_ = 1;
  std::string orderChoice_;
  kit::TFont barFont_, panelFont_, buttonFont_, gridFont_;
};

MasterWindow::MasterWindow(xb::Runtime& rt, kit::TMdiFrame* frame, MasterWindowSetup setup)
    : QObject(nullptr),
      rt_(rt),
      setup_(std::move(setup)),
      cursor_(std::make_shared<AliasCursor>(rt, setup_.alias)),
      order_(setup_.startOrder) {
  child = new kit::TMdiChild(frame, setup_.title);
  setParent(child);
  child->setObjectName(QString::fromStdString(setup_.name + "Window"));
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
  if (!setup_.orderItems.empty()) orderChoice_ = setup_.orderItems.front();
  buildBar();
  buildPanel();
  buildGrid();
  client_->installEventFilter(this);
  child->bEnd = [this](kit::TMdiChild&) { onClose(); };
}

void MasterWindow::edit(char mode) {
  if (setup_.edit) setup_.edit(mode, grid);
  refreshGrid(true);
}

void MasterWindow::buildBar() {
  bar_ = new kit::TBar(client_, 45, 34);
  bar_->setObjectName(QString::fromStdString(setup_.name + "Bar"));
  for (const BarButton& b : kBarButtons) {
    auto* btn = new kit::TBtnBmp(bar_, b.bitmap, host::cp1252(b.tooltip), {}, b.gap);
    btn->setAccessibleName(kit::toQt(host::cp1252(b.tooltip)));
    shell::showMessageWhileOver(btn, host::cp1252(b.message));
    const std::string bitmap = b.bitmap;
    btn->bAction = [this, bitmap] {
      if (bitmap == "NUEVO") {
        edit('I');
      } else if (bitmap == "EDITAR") {
        // Only when the table holds records, deleted ones too.
        if (cursor_->area() && cursor_->area()->recCount() > 0) edit('M');
      } else if (bitmap == "BORRAR") {
        edit('B');
      } else if (bitmap == "BUSCAR") {
        searchDialog(rt_, nullptr, grid, setup_.alias, {"DOC_NUM", "NOMBREFORM"},
                     {host::cp1252("Núm. Doc."), "Nombre"});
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
  auto* orders =
      new kit::TComboBox(bar_, 6, 430, setup_.orderListWidth, 24, kit::Binding::of(orderChoice_), setup_.orderItems);
  orders->setObjectName(QStringLiteral("orderList"));
  orders->SetFont(barFont_);
  orders->setAccessibleName(QStringLiteral("Ordenado por"));
  orders->bChange = [this](kit::Control&) { chooseOrder(orderChoice_); };
}

void MasterWindow::buildPanel() {
  auto* label =
      new kit::TSay(client_, 43, 33, 180, 17, [] { return kit::Value(std::string("Seleccione formulario")); });
  label->SetFont(panelFont_);
  label->SetColor(kit::nRGB(0, 0, 120), kBackground);
  label->Refresh();
  for (const PanelButton& f : setup_.buttons) {
    kit::TSButton::Look look;
    look.lBorder = false;
    look.lRoundRect = true;
    auto* b = new kit::TSButton(client_, f.row, f.col, f.width, f.height, f.prompt, look, [this, f] { openForm(f); });
    b->SetFont(buttonFont_);
    b->SetColor(kit::nRGB(0, 0, 0), kit::nRGB(235, 235, 250));
    b->bClrPane = [](const kit::TSButton& s) {
      return s.lMouseOver() ? kit::nRGB(255, 238, 194) : kit::nRGB(235, 235, 250);
    };
    b->setObjectName(QString::fromStdString(f.name));
  }
}

void MasterWindow::buildGrid() {
  grid = new kit::TSBrowse(client_);
  grid->widget()->setObjectName(QString::fromStdString(setup_.name + "Grid"));
  grid->widget()->setFont(gridFont_.font());
  for (const MasterColumn& col : setup_.columns) {
    auto cursor = cursor_;
    auto cell = col.cell;
    grid->AddColumn(std::make_shared<kit::TSColumn>(
        col.header,
        [cursor, cell] {
          dbf::WorkArea* a = cursor->area();
          return kit::Value(a ? cell(*a) : std::string());
        },
        "", col.align, col.width));
  }
  grid->SetLogicLen([this] { return cursor_->eof() ? 0L : cursor_->keyCount(); });
  grid->SetAlias(cursor_);
  grid->SetRowHeight(grid->widget()->fontMetrics().height() + 6 + 4);
  grid->SetHeaderHeight(2 * grid->widget()->fontMetrics().height() + 3 + 4);
  grid->SetFreeze(setup_.frozenColumns, true);
  grid->SetNoHScroll(true);
  grid->SetColor(
      {kit::CLR_TEXT, kit::CLR_PANE, kit::CLR_HEADTEXT, kit::CLR_HEADPANE, kit::CLR_FOCUSTEXT, kit::CLR_FOCUSPANE,
       kit::CLR_LINES},
      {kit::ColorValue(kit::nRGB(0, 0, 0)), kit::ColorValue(kit::Grade{kit::nRGB(255, 255, 255), setup_.gradeTo}),
       kit::ColorValue(kit::nRGB(0, 0, 0)),
       kit::ColorValue(kit::Grade{kit::nRGB(255, 255, 255), kit::nRGB(255, 78, 78)}),
       kit::ColorValue(kit::nRGB(0, 0, 0)), kit::ColorValue(kit::Grade{kit::nRGB(255, 255, 255), kit::nRGB(0, 228, 0)}),
       kit::ColorValue(kit::nRGB(0, 228, 0))});
  grid->bLDblClick = [this](int, int, int) { edit('M'); };
  grid->bKeyDown = [this](int key, int) {
    if (key == kit::VK_RETURN) edit('M');
  };
  splitter_ = new kit::TSplitter(client_, kBarHeight, setup_.splitterLeft, 4, 100, true, {}, {grid->widget()},
                                 setup_.splitterLeft, setup_.splitterLeft);
  splitter_->setAccessibleName(QStringLiteral("Separador"));
}

void MasterWindow::layout() {
  const int w = client_->width(), h = client_->height();
  bar_->setGeometry(0, 0, w, kBarHeight);
  splitter_->setGeometry(setup_.splitterLeft, kBarHeight, 4, std::max(0, h - kBarHeight));
  grid->widget()->setGeometry(setup_.gridLeft, kBarHeight, std::max(0, w - setup_.gridLeft),
                              std::max(0, h - kBarHeight));
}

bool MasterWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == client_ && e->type() == QEvent::Resize) layout();
  return false;
}

void MasterWindow::refreshGrid(bool focus) {
  if (!grid) return;
  grid->Refresh();
  grid->UpStable();
  if (focus) grid->widget()->setFocus(Qt::OtherFocusReason);
}

void MasterWindow::applyOrder() {
  if (dbf::WorkArea* a = cursor_->area()) (void)a->setOrder(order_);
}

void MasterWindow::chooseOrder(const std::string& item) {
  order_ = setup_.orderOf ? setup_.orderOf(item) : 1;
  applyOrder();
  grid->widget()->setFocus(Qt::OtherFocusReason);
  if (dbf::WorkArea* a = cursor_->area()) (void)a->goTop();
  grid->Refresh();
  grid->UpStable();
}

void MasterWindow::openForm(const PanelButton& f) {
  if (!f.run || !f.run(rt_)) {
    shell::notAvailableYet(f.prompt);
    return;
  }
  refreshGrid(true);
}

void MasterWindow::onClose() {
  openWindows().erase(setup_.title);
  if (grid) grid->SetAlias(nullptr);
  base::cerrar(rt_, setup_.alias);
  rt_.declarePublic("G_CAMINO", Value::text(""));
}

}  // namespace

void openMasterWindow(xb::Runtime& rt, MasterWindowSetup setup) {
  // The record dialog takes the window's table's fields.
  rt.declarePublic("_ME", Value());
  if (shell::existsWindow(setup.title)) return;
  kit::TMdiFrame* frame = shell::mainWindow();
  if (!frame) return;
  if (!base::abrir(rt, setup.alias, xb::textVariable(rt, setup.tableVar, setup.defaultTable), "S",
                   {xb::textVariable(rt, setup.indexVar, setup.defaultIndex)}))
    return;
  const std::string title = setup.title;
  auto* w = new MasterWindow(rt, frame, std::move(setup));
  openWindows()[title] = w;
  QMdiArea* area = frame->oWndClient();
  w->child->resize(area->viewport()->size());
  w->child->Activate();
  w->child->move(0, 0);
  w->applyOrder();
  w->grid->GoTop();
  w->grid->widget()->setFocus(Qt::OtherFocusReason);
}

kit::TMdiChild* masterWindow(const std::string& title) {
  auto it = openWindows().find(title);
  return it != openWindows().end() && it->second ? it->second->child : nullptr;
}

kit::TSBrowse* masterGrid(const std::string& title) {
  auto it = openWindows().find(title);
  return it != openWindows().end() && it->second ? it->second->grid : nullptr;
}

std::string fieldText(dbf::WorkArea& area, const char* field) {
  const int i = area.fieldIndex(field);
  return i < 0 ? std::string() : area.getString(i);
}

std::vector<PanelButton> formButtons(xb::Runtime& rt, forms::SubjectKind subject, int width) {
  std::vector<PanelButton> out;
  for (const forms::FormConstants& f : forms::registry(rt).rows())
    if (f.subject.kind == subject)
      out.push_back({f.panelRow, 4, width, 28, host::cp1252(f.panelPrompt), f.formular(), [n = f.number](xb::Runtime& rt) {
                       const forms::FormCommands* commands = forms::registry(rt).findCommands(n);
                       if (!commands || !commands->open) return false;
                       commands->open(rt);
                       return true;
                     }});
  return out;
}

}  // namespace declarants
