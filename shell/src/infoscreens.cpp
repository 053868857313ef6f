/*
 * Builds the shell's information screens: a tax calendar with a tree beside a rich-text viewer, an
 * about box, a list of other products and a product showcase with picture buttons. It also holds
 * the helpers that build and open support addresses, and exposes all of it to scripts through a
 * function table that registerInfoScreens adds to the runtime. Each screen creates a kit::TDialog,
 * adds its controls as children, puts setup and painting into the init and paint callbacks of an
 * Activation, and deletes the dialog once Activate returns. The calendar tree and viewer share
 * state through each node's Cargo: buildCalendarTree stores a page name there, and calendarPage
 * reads it back whenever the selection changes.
 */
#include "shell/infoscreens.h"

#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "gui/alert.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/protect.h"
#include "gui/resources.h"
#include "gui/sbutton.h"
#include "gui/services.h"
#include "gui/text.h"
#include "gui/xbase_bridge.h"
#include "host/codepage.h"
#include "host/services.h"
#include "shell/mainwin.h"
#include "ui/alphabmp.h"
#include "ui/labels.h"
#include "ui/scrwnd.h"
#include "ui/treeview.h"
#include "xb/registry.h"
#include "xb/runtime.h"
#include "base/notice.h"

namespace shell {
namespace {

using kit::nRGB;
using xb::Value;

// Every layout below multiplies by this. For example, a heading at row 17 lands at pixel 34.
constexpr int kUnit = 2;  // screen pixels per dialog unit of the code

// Labels take a callback that returns a kit::Value, so fixed text is wrapped here.
kit::Value textValue(const std::string& s) { return kit::Value(s); }

// A box drawn raised: light above and left, dark below and right.
void raisedBox(QPainter& p, int top, int left, int bottom, int right) {
  // The light pen draws the top and left edges first and the dark pen draws the bottom and right
  // edges last. The bottom-left and top-right corner pixels therefore end up dark.
  const QColor light = kit::toQColor(kit::GetSysColor(kit::COLOR_BTNHIGHLIGHT));
  const QColor dark = kit::toQColor(kit::GetSysColor(kit::COLOR_BTNSHADOW));
  p.setPen(light);
  p.drawLine(left, top, right, top);
  p.drawLine(left, top, left, bottom);
  p.setPen(dark);
  p.drawLine(left, bottom, right, bottom);
  p.drawLine(right, top, right, bottom);
}

// Names only the normal and hover images. Callers add any other look settings, as the calendar
// does with a round rectangle and no border.
kit::TSButton::Look exitLook() {
  kit::TSButton::Look look;
  look.cBmpNormal = "Exit1";
  look.cBmpOver = "Exit2";
  return look;
}

// Black caption, red under the mouse.
void redUnderMouse(kit::TSButton* b) {
  // The colour is worked out each time the button asks for it, so it follows the mouse without any
  // extra event handling.
  b->bClrText = [](const kit::TSButton& self) { return self.lMouseOver() ? nRGB(255, 0, 0) : nRGB(0, 0, 0); };
}

// A resource library chosen for one screen, the previous one back after it.
class ResourcesFor {
 public:
  // SetResources returns the library that was active before. changed_ is set only when the switch
  // does not throw, so a failed switch leaves nothing to restore.
  explicit ResourcesFor(const char* library) {
    try {
      previous_ = kit::SetResources(library);
      changed_ = true;
    } catch (const kit::ResourceError&) {
      // Without its script the screen still finds the kit's named images.
    }
  }
  // Restores only after a switch that succeeded and returned a non-empty previous name. A failure
  // to restore is swallowed, so the destructor never throws.
  ~ResourcesFor() {
    if (!changed_ || previous_.empty()) return;
    try {
      kit::SetResources(previous_);
    } catch (const kit::ResourceError&) {
    }
  }

 private:
  std::string previous_;
  bool changed_ = false;
};

// Each entry gives text, parent index, two image numbers and a page file. Parent -1 hangs the node
// on the root; any other parent is an index of an earlier entry, so a child must come after its
// parent. For example, "Grandes Contribuyentes" has parent 0 and sits under "RENTA Y
// COMPLEMENTARIOS". That group has an empty page, so selecting it hides the viewer.
const std::vector<CalendarNode> kCalendar = {
    {"RENTA Y COMPLEMENTARIOS", -1, 3, 2, ""},
    {"Grandes Contribuyentes", 0, 0, 6, "CalDian1.rtf"},
    {"Personas Jurídicas", 0, 0, 6, "CalDian2.rtf"},
    {"Personas Naturales", 0, 0, 6, "CalDian3.rtf"},
    {"IMPUESTO SOBRE LAS VENTAS", -1, 3, 2, "CalDian4.rtf"},
    {"IMPUESTO AL PATRIMONIO", -1, 3, 2, "CalDian5.rtf"},
    {"RETENCION EN LA FUENTE", -1, 3, 2, "CalDian6.rtf"},
    {"INDUSTRIA Y COMERCIO", -1, 3, 2, "CalDian7.rtf"},
    {"PREDIAL UNIFICADO", -1, 3, 2, "CalDian8.rtf"},
    {"VEHICULOS AUTOMOTORES", -1, 3, 2, "CalDian9.rtf"},
};

// CLICKTREE: the viewer follows the selected node's page; a node without a
// page hides it.
void clickTree(ui::TTreeView& tree, kit::TRichEdit& viewer) {
  // Runs as the tree's bChange callback. Group nodes, and rows with no link, give an empty page.
  const std::string page = calendarPage(tree, tree.GetCurSel());
  if (page.empty()) {
    viewer.Disable();
    viewer.Hide();
    return;
  }
  viewer.Enable();
  viewer.Show();
  // Page files are looked up under the JPG directory.
  viewer.LoadFile("JPG\\" + page);
  // Resets the scroll position, so a new page never opens at the offset the previous page was
  // scrolled to.
  viewer.verticalScrollBar()->setValue(0);
  viewer.update();
}

}  // namespace

const std::vector<CalendarNode>& calendarNodes() { return kCalendar; }

// Handed to the calendar tree as its image list in showTaxCalendar.
const std::vector<std::string>& calendarBitmaps() {
  static const std::vector<std::string> names = {"Mn_Audit2", "FoldClose", "FoldOpen", "Folder1", "Folder2", "Libro1"};
  return names;
}

// made holds the links in kCalendar order, so a child's parent index looks up its parent's link
// directly. A parent index that is not below the child's own index would read past made.
void buildCalendarTree(ui::TTreeView& tree) {
  std::vector<ui::TTreeLink*> made;
  for (const CalendarNode& n : kCalendar) {
    ui::TTreeLink* parent = n.parent < 0 ? tree.GetRoot() : made[static_cast<std::size_t>(n.parent)];
    ui::TTreeLink* link = parent->AddLastChild(host::cp1252(n.text), n.bmpOpen, n.bmpClose);
    // The page belongs to the node: a number 0 for none, as the calendar keeps it.
    link->TreeItem->Cargo = *n.page ? kit::Value(std::string(n.page)) : kit::Value(0.0);
    made.push_back(link);
  }
  // Refreshes the view once, after all nodes are added, then gives the tree the focus.
  tree.UpdateTV();
  tree.setFocus();
}

// Returns empty for a missing link, a link without an item, or a Cargo that is not a string, such
// as the number 0 stored for group nodes.
std::string calendarPage(const ui::TTreeView& tree, int row) {
  const ui::TTreeLink* n = tree.GetLinkAt(row);
  if (!n || !n->TreeItem) return {};
  const auto* page = std::get_if<std::string>(&n->TreeItem->Cargo);
  return page ? *page : std::string();
}

const std::vector<std::string>& otherProducts() {
  // Converted once, on the first call. showOtherProducts reads exactly indexes 0 to 9, so this
  // list must keep at least ten names.
  static const std::vector<std::string> products = {
      host::cp1252("Dornavelle Contabilidad General"),
      host::cp1252("Dornavelle Nómina"),
      host::cp1252("Dornavelle Inventarios"),
      host::cp1252("Dornavelle Facturación"),
      host::cp1252("Dornavelle Activos Fijos"),
      host::cp1252("Dornavelle Cartera"),
      host::cp1252("Dornavelle Tesorería"),
      host::cp1252("Dornavelle Presupuesto"),
      host::cp1252("Dornavelle Costos"),
      host::cp1252("Dornavelle Tributario"),
  };
  return products;
}

std::string supportAddress(xb::Runtime& rt, int n) {
  // Trailing slashes are stripped first, so a base that ends in "/" or "//" still joins with
  // exactly one slash.
  std::string base = webAddress(rt);
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (n == 1) return base + "/contacto01.html";
  if (n == 2) return base + "/phpbb3/index.php";
  // Any number other than 1 or 2 gives an empty address.
  return {};
}

void openSupport(xb::Runtime& rt, int n) {
  const std::string address = supportAddress(rt, n);
  // An empty address does nothing and shows no message. A ShellExecute result of 32 or less counts
  // as failure, and the message shows the address so the user can open it by hand.
  if (!address.empty() && kit::ShellExecute("open", address) <= 32)
    kit::MsgStop(
        host::cp1252("No se pudo abrir la dirección de soporte:\r\n") + address +
            host::cp1252("\r\n\r\nÁbrala en su navegador. Para que el programa abra direcciones de internet, el equipo "
                         "necesita el programa xdg-open (paquete xdg-utils)."),
        base::noticeTitle());
}

bool internetConnected() { return host::services().internetAvailable(); }

void showTaxCalendar(xb::Runtime&) {
  auto* d = new kit::TDialog(0, 0, 470, 790, kCalendarTitle, nullptr, true);
  // The paper brush is applied only if the resource was found; otherwise the dialog keeps its
  // default background.
  kit::TBrush paper = kit::TBrush::fromResource("WPaper2");
  if (paper.brush().style() != Qt::NoBrush) d->SetBrush(paper);

  ui::TRSay::Style heading;
  heading.oFont = kit::TFont("MS Sans Serif", 0, -21, true);
  heading.nClrText = nRGB(0, 0, 128);
  heading.lShaded = true;
  new ui::TRSay(
      d, 17 * kUnit, 8 * kUnit, 120 * kUnit, 20 * kUnit, [] { return textValue("Calendario Tributario"); }, heading);
  new ui::TRSay(
      d, 30 * kUnit, 45 * kUnit, 60 * kUnit, 12 * kUnit, [] { return textValue("2011"); }, heading);

  kit::TRichEdit* viewer = new kit::TRichEdit(d, 5 * kUnit, 120 * kUnit, 269 * kUnit, 225 * kUnit, true);
  viewer->setObjectName(QStringLiteral("calendarPage"));
  ui::TTreeView::Options o;
  o.aBitmaps = calendarBitmaps();
  o.nClrText = nRGB(0, 0, 128);
  o.nClrPane = nRGB(245, 255, 235);
  o.oFont = kit::TFont("Ms Sans Serif", 0, -8 - 4);
  o.nTreeStyle = 3;
  // The lambda holds the viewer pointer. The viewer is a child of d, like the tree, so it lives as
  // long as the tree that calls this.
  o.bChange = [viewer](ui::TTreeView& t, ui::TTreeLink*) { clickTree(t, *viewer); };
  auto* tree = new ui::TTreeView(d, 50 * kUnit, 5 * kUnit, 111 * kUnit, 125 * kUnit, std::move(o));
  tree->setObjectName(QStringLiteral("calendarTree"));
  // Fills the tree before the splitter takes both controls.
  buildCalendarTree(*tree);
  new kit::TSplitter(d, 5 * kUnit, 116 * kUnit, 2 * kUnit, 225 * kUnit, true, {tree}, {viewer}, 50, 400);

  kit::TSButton::Look look = exitLook();
  look.lRoundRect = true;
  look.lBorder = false;
  auto* salir =
      new kit::TSButton(d, 180 * kUnit, 30 * kUnit, 58 * kUnit, 18 * kUnit, "&Salir", look, [d] { d->End(); });
  redUnderMouse(salir);

  kit::TDialog::Activation how;
  // Once all nodes are open, row 1 is "Grandes Contribuyentes", whose page is the CalDian1 file
  // that is loaded here alongside the selection.
  how.init = [tree, viewer](kit::TDialog&) {
    tree->OpenAll();
    tree->SetCurSel(1);
    viewer->LoadFile("JPG\\CalDian1.rtf");
  };
  // The box runs from 4 to 467 and from 4 to 786, which keeps it just inside the 470 by 790
  // dialog.
  how.paint = [](kit::TDialog&, QPainter& p) { raisedBox(p, 4, 4, 467, 786); };
  d->Activate(how);
  // Deleting the dialog also removes the tree, viewer, splitter and button that were created as
  // its children.
  delete d;
}

void showAbout(xb::Runtime& rt, const std::string& title, const std::string& version) {
  // The box is 327 x 200 pixels; what it holds is placed in dialog units.
  auto* d = new kit::TDialog(0, 0, 200, 327, title, nullptr, true);
  // Without a frame there is no title bar to close the box from; the OK button ends it.
  d->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  const kit::Color pane = nRGB(255, 255, 225);
  d->SetColor(nRGB(0, 0, 0), pane);
  d->SetBrush(kit::TBrush(pane));
  const QRect g = kit::dialogUnitsToPixels(2, 24, 159, 74);
  new kit::TGroup(d, g.top(), g.left(), g.bottom(), g.right(), "");
  // dialogUnitsToPixels takes the column first. This wrapper accepts the row first, matching the
  // order the rest of the code uses.
  auto place = [](int row, int col, int w, int h) { return kit::dialogUnitsToPixels(col, row, w, h); };
  // All these lines sit at column 10 and are 144 units wide, with centred text. Only the row,
  // text, colour and weight change.
  auto raised = [&](int row, const std::string& text, kit::Color color, bool bold) {
    ui::TRSay::Style s;
    s.oFont = kit::TFont("Arial", 0, -14, bold);
    s.nClrText = color;
    s.nClrBack = pane;
    s.lRaised = true;
    const QRect r = place(row, 10, 144, 12);
    auto* l = new ui::TRSay(
        d, r.top(), r.left(), r.width(), r.height(), [text] { return textValue(text); }, s);
    l->setAlignment(Qt::AlignHCenter);
    return l;
  };
  raised(31, title, nRGB(0, 0, 125), true)->setObjectName(QStringLiteral("aboutTitle"));
  raised(41, host::cp1252("Versión ") + version, nRGB(0, 0, 125), true)->setObjectName(QStringLiteral("aboutVersion"));
  raised(55, host::cp1252("Dornavelle. Todos los derechos reservados."), nRGB(0, 0, 75), false);
  const std::string address = webAddress(rt);
  ui::TSSay::Options web;
  web.oFont = kit::TFont("Arial", 0, -14, false, false, true);
  web.nClrText = nRGB(0, 0, 175);
  web.nClrBack = pane;
  web.lCentered = true;
  web.lPixel = true;
  const QRect wr = place(64, 10, 144, 8);
  web.nWidth = wr.width();
  web.nHeight = wr.height() + 4;
  // Clicking the address opens it. Unlike openSupport, the ShellExecute result is not checked
  // here.
  web.bAction = [address](ui::TSSay&) { kit::ShellExecute("open", address); };
  auto* link = new ui::TSSay(
      d, wr.top(), wr.left(), [address] { return textValue(address); }, web);
  link->setObjectName(QStringLiteral("aboutWeb"));
  const QRect ok = place(81, 62, 40, 12);
  new kit::TButton(d, ok.top(), ok.left(), ok.width(), ok.height(), "OK", [d] { d->End(kit::IDOK); });

  // The logo is loaded before Activate and captured by reference. It outlives the dialog because
  // Activate returns before this function ends. An image that fails to load is simply not drawn.
  const ui::LoadedBitmap logo = ui::loadBitmapByName("Soluc02");
  kit::TDialog::Activation how;
  how.paint = [&logo](kit::TDialog&, QPainter& p) {
    if (logo.valid()) ui::drawAlpha(p, logo, 5, 4);
  };
  d->Activate(how);
  delete d;
}

void showOtherProducts(xb::Runtime&) {
  kit::TDialog* d = nullptr;
  try {
    // The dialog comes from the current resource library. If it is missing, the user sees the
    // error and no dialog is created.
    d = new kit::TDialog("Dlg_Productos");
  } catch (const kit::ResourceError& e) {
    kit::MsgStop(e.what(), base::noticeTitle());
    return;
  }
  kit::TBrush brick = kit::TBrush::fromResource("BlueBrick");
  if (brick.brush().style() != Qt::NoBrush) d->SetBrush(brick);
  d->SetFont(kit::TFont("Ms Sans Serif", 0, -11));
  // These controls take a number instead of coordinates, attaching them to items that the resource
  // dialog defines. The same holds for the labels and the button below.
  new kit::TSLines(d, 700, kit::TSLines::Kind::Box, nRGB(255, 255, 255), nRGB(255, 255, 255));
  new kit::TSLines(d, 701, kit::TSLines::Kind::Box, nRGB(0, 0, 0), nRGB(0, 0, 0));
  new kit::TSLines(d, 702, kit::TSLines::Kind::Box, nRGB(255, 255, 255), nRGB(255, 255, 255));
  ui::TRSay::Style title;
  title.oFont = kit::TFont("MS Sans Serif", 0, -18, true);
  title.lRaised = true;
  new ui::TRSay(
      d, 140, [] { return textValue(kProductsTitle); }, title);
  ui::TRSay::Style line;
  line.oFont = kit::TFont("MS Sans Serif", 0, -14, true);
  line.nClrText = nRGB(0, 0, 128);
  line.nClrBack = nRGB(255, 247, 223);
  line.lRaised = true;
  for (int i = 0; i < 10; ++i) {
    const std::string text = otherProducts()[static_cast<std::size_t>(i)];
    // Labels 141 to 150 receive the ten product names in order.
    new ui::TRSay(
        d, 141 + i, [text] { return textValue(text); }, line);
  }
  kit::TSButton::Look okLook;
  okLook.cBmpNormal = "Ok1";
  okLook.cBmpOver = "Ok2";
  okLook.lTransparent = true;
  redUnderMouse(new kit::TSButton(d, 201, "&Ok", okLook, [d] { d->End(kit::IDOK); }));
  kit::TDialog::Activation how;
  how.init = [](kit::TDialog& dlg) {
    // By animateWindow's own flag values, this slides the dialog in from one width to the left
    // over 600 ms.
    animateWindow(&dlg, 600, 0x40000 | 0x1);
    dlg.update();
  };
  d->Activate(how);
  delete d;
}

void showProductShowcase(xb::Runtime& rt) {
  // The showcase's library stays active until this function returns, which is after the dialog has
  // been deleted.
  ResourcesFor library("DrnProd.DLL");
  auto* d = new kit::TDialog(0, 0, 550, 745, kProductsTitle, nullptr, true);
  d->SetColor(nRGB(0, 0, 0), nRGB(255, 255, 255));
  d->setWindowIcon(kit::TIcon::fromResource("dornavel").icon());

  std::vector<kit::TSButton*> buttons;
  kit::TImage* image = nullptr;
  ui::TScrWnd* scroller = nullptr;
  // image and scroller are null until init creates them, so button clicks before then skip the
  // picture and scroll steps. For n = 3, the buttons get BOTON1, BOTON2, BOTON3o, BOTON4 and so
  // on.
  auto change = [&](int n) {
    // CAMBIOJPG: the picture of button n, the page back at its top, and the
    // selected look on button n only.
    if (image) {
      image->LoadImage("JPG\\IMAGE" + std::to_string(n) + ".JPG");
      // Keeps the picture at its fixed size after each load, because lStretch is off.
      image->resize(589, 1160);
    }
    // Moves the thumb back to the top, so a new picture opens at its start.
    if (scroller) scroller->VScrollThumb(1);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      const std::string name = "BOTON" + std::to_string(i + 1) + (static_cast<int>(i + 1) == n ? "o" : "");
      buttons[i]->SetBitmaps(name);
    }
    if (image) image->setFocus();
  };
  for (int n = 1; n <= 10; ++n) {
    kit::TSButton::Look look;
    look.cBmpNormal = n == 1 ? "BOTON1o" : "Boton" + std::to_string(n);
    // Buttons are stacked 21 units apart: button 1 sits at pixel 20 and button 10 at pixel 398.
    // The click lambda holds change by reference, which is valid only while this function runs
    // Activate.
    auto* b = new kit::TSButton(d, (10 + 21 * (n - 1)) * kUnit, 2 * kUnit, 65 * kUnit, 20 * kUnit, "", look,
                                [&change, n] { change(n); });
    b->setObjectName(QStringLiteral("boton%1").arg(n));
    b->setAccessibleName(QStringLiteral("Producto %1").arg(n));
    buttons.push_back(b);
  }
  new kit::TSLines(d, 220 * kUnit, 73 * kUnit, 282 * kUnit, 2, kit::TSLines::Kind::Horizontal, nRGB(0, 0, 128),
                   nRGB(255, 255, 0));
  new kit::TButton(d, 225 * kUnit, 10 * kUnit, 48 * kUnit, 14 * kUnit, "&Salir", [d] { d->End(); });
  const std::string address = webAddress(rt);
  ui::TSSay::Options web;
  web.oFont = kit::TFont("Ms Sans Serif", 0, -16, true, false, true);
  web.nClrText = nRGB(0, 0, 128);
  web.nClrOver = nRGB(0, 0, 255);
  web.nClrBack = nRGB(255, 255, 255);
  web.lPixel = true;
  web.nWidth = 120 * kUnit;
  web.nHeight = 12 * kUnit;
  web.bAction = [address](ui::TSSay&) { kit::ShellExecute("open", address); };
  new ui::TSSay(
      d, 230 * kUnit, 240 * kUnit, [address] { return textValue(address); }, web);

  kit::TDialog::Activation how;
  how.init = [&](kit::TDialog& dlg) {
    // CREATEPAGES: one page holding the scrolled picture.
    auto* pages = new kit::TFolder(&dlg, 13, 145, 732 - 145, 430 - 13, {""});
    pages->setObjectName(QStringLiteral("pages"));
    kit::TDialog* page = pages->aDialogs().front();
    auto* wnd = new ui::ScrollWindow(page, true, false);
    wnd->setObjectName(QStringLiteral("picturePage"));
    wnd->setGeometry(0, 0, 729 - 148, 427 - 16);
    // The 589 by 1160 picture is taller than its 581 by 411 window, so it is reached by scrolling.
    image = new kit::TImage(wnd->client(), 0, 0, 589, 1160, "JPG\\IMAGE1.JPG");
    image->setObjectName(QStringLiteral("picture"));
    image->lStretch = false;
    image->resize(589, 1160);
    scroller = new ui::TScrWnd(wnd, 1, 50, 0, 0);
    pages->show();
    wnd->show();
    wnd->setFocus();
  };
  d->Activate(how);
  delete d;
}

namespace {

Value fnCalendDian(xb::Runtime& rt, xb::Args&) {
  showTaxCalendar(rt);
  return {};
}

Value fnArmarTree(xb::Runtime&, xb::Args& a) {
  // An argument that is not a tree is ignored. The argument is returned unchanged either way.
  if (auto* t = qobject_cast<ui::TTreeView*>(kit::widgetOf(a[1]))) buildCalendarTree(*t);
  return a[1];
}

Value fnDerechosAut(xb::Runtime& rt, xb::Args&) {
  showAbout(rt, kAboutTitle, kAboutVersion);
  return {};
}

Value fnAcercaDe(xb::Runtime& rt, xb::Args& a) {
  // Missing arguments fall back to the default title and version.
  showAbout(rt, a.optText(1, kAboutTitle), a.optText(2, kAboutVersion));
  return {};
}

Value fnOtrosProdu(xb::Runtime& rt, xb::Args&) {
  showOtherProducts(rt);
  return {};
}

Value fnMsgProductos(xb::Runtime& rt, xb::Args&) {
  showProductShowcase(rt);
  return {};
}

Value fnSoporte(xb::Runtime& rt, xb::Args& a) {
  // With no argument the number is 0, which gives an empty address, so nothing opens.
  openSupport(rt, static_cast<int>(a.optInt(1, 0)));
  return {};
}

Value fnConectados(xb::Runtime&, xb::Args&) { return Value::logical(internetConnected()); }

// Script names map to handlers, and two names share the showcase handler.
const xb::FunctionEntry kInfoFunctions[] = {
    {"CALENDDIAN", fnCalendDian},     {"ARMARTREE", fnArmarTree},   {"DERECHOSAUT", fnDerechosAut},
    {"ACERCADE", fnAcercaDe},         {"OTROSPRODU", fnOtrosProdu}, {"PRODDORNAVEL", fnMsgProductos},
    {"MSGPRODUCTOS", fnMsgProductos}, {"SOPORTE", fnSoporte},       {"ESTAMOSCONECTADOSAINTERNET", fnConectados},
};

}  // namespace

void registerInfoScreens(xb::Runtime& rt) { rt.functions().add(kInfoFunctions); }

}  // namespace shell
