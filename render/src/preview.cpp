/*
 * Shows a print document's pages in a preview window, either inside an MDI child of the main frame
 * or as a window of its own, with a button bar, a zoom-factor combo, a page label, two scroll bars
 * and two PageView controls that paint pages through the document. TMultiPreview::open sets the
 * script flags, checks the resource library and the limit on open previews, then builds the window
 * and may run it modally. The preview keeps the 1-based current page, the zoom factor and the zoom
 * and two-page states. Navigation ends in showPages and refreshBar, while layout changes end in
 * PaintMeta. Scroll-bar values are turned into the zoomed page's origin in the left PageView.
 * Printing runs through a dialog that sends the chosen pages to a QPrinter (a printer or a PDF
 * file), or in raw mode sends the text file's bytes to the printer port.
 */
#include "render/preview.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QComboBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QMdiArea>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <optional>

#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/gdi.h"
#include "gui/printers.h"
#include "gui/resources.h"
#include "gui/services.h"
#include "gui/text.h"
#include "gui/window.h"
#include "gui/xbase_bridge.h"
#include "host/paths.h"
#include "host/services.h"
#include "render/printers.h"
#include "render/textpage.h"
#include "scripts/channel.h"
#include "xb/registry.h"
#include "xb/runtime.h"
#include "host/codepage.h"
#include "xb/vars.h"

namespace render {
namespace {

using xb::Value;

// Resource library chosen while building and printing; its name also begins the error shown when
// it cannot be chosen.
constexpr const char* kLibrary = "Prev32.dll";

// Process-wide preview settings: open() refuses a new preview once open reaches maxOpen, the
// constructor and destructor keep open counted, and mdi chooses an MDI child over a separate
// window.
struct Settings {
  int maxOpen = 10;
  int open = 0;
  bool mdi = true;
};
// Function-local static, so it is created on first use and shared by every preview and by the
// script functions.
Settings& settings() {
  static Settings s;
  return s;
}

// The preview's texts by their numbers in the library's string table.
std::string text(int n) {
  // Numbers without a text give an empty string. Accented texts pass through host::cp1252. A
  // button's tooltip number plus 14 gives its status text, e.g. 7 "Primera" pairs with 21 "Ir a la
  // primera página".
  switch (n) {
    case 7:
      return "Primera";
    case 8:
      return "Anterior";
    case 9:
      return "Siguiente";
    case 10:
      return host::cp1252("Última");
    case 11:
      return "Zoom";
    case 12:
      return "Normal";
    case 13:
      return host::cp1252("Dos páginas");
    case 14:
      return host::cp1252("Una página");
    case 15:
      return "Imprimir";
    case 16:
      return "Salir";
    case 19:
      return host::cp1252("Página: ");
    case 21:
      return host::cp1252("Ir a la primera página");
    case 22:
      return host::cp1252("Ir a la página anterior");
    case 23:
      return host::cp1252("Ir a la página siguiente");
    case 24:
      return host::cp1252("Ir a la última página");
    case 25:
      return host::cp1252("Ampliar la página");
    case 26:
      return host::cp1252("Volver al tamaño normal");
    case 27:
      return host::cp1252("Ver dos páginas");
    case 28:
      return host::cp1252("Ver una página");
    case 29:
      return "Imprimir el documento";
    case 30:
      return "Cerrar la vista preliminar";
    case 32:
      return "Error";
    case 33:
      return host::cp1252("no se encuentra: no se puede mostrar la vista preliminar");
    case 34:
      return host::cp1252("Hay demasiadas vistas preliminares abiertas. Cierre alguna e intente de nuevo.");
    default:
      return {};
  }
}

QString qtext(int n) { return kit::toQt(text(n)); }

// Makes a program-wide flag when it does not exist.
void ensureFlag(xb::Runtime& rt, const char* name, Value v) {
  // An existing variable keeps its value and type, even a wrong one, which is why open() repairs
  // lParmLaser separately.
  if (!rt.findVariable(name)) rt.declarePublic(name, std::move(v));
}

// 1 prints through QPrinter and 2 sends raw text to the printer port (see PrintPage). A missing or
// non-numeric lParmLaser counts as 1, and fractions are truncated.
int printMode(xb::Runtime& rt) {
  Value* v = rt.findVariable("lParmLaser");
  return v && v->isNumber() ? static_cast<int>(v->asNumber()) : 1;
}

// Null when oWin does not exist or its widget is not an MDI frame; callers then open a separate
// window and never run modally.
kit::TMdiFrame* mainFrame(xb::Runtime& rt) {
  Value* w = rt.findVariable("oWin");
  return w ? qobject_cast<kit::TMdiFrame*>(kit::widgetOf(*w)) : nullptr;
}

// Chooses the preview's resource library for a scope, and gives the
// previous one back.
class LibraryScope {
 public:
  // SetResources returns the previously chosen library. When it throws, ok_ stays false and the
  // destructor restores nothing.
  LibraryScope() {
    try {
      previous_ = kit::SetResources(kLibrary);
      ok_ = true;
    } catch (const kit::ResourceError&) {
      ok_ = false;
    }
  }
  // Restores only after a successful switch with a known previous library. A failing restore is
  // swallowed so the destructor never throws.
  ~LibraryScope() {
    if (!ok_ || previous_.empty()) return;
    try {
      kit::SetResources(previous_);
    } catch (const kit::ResourceError&) {
    }
  }
  bool ok() const { return ok_; }

 private:
  std::string previous_;
  bool ok_ = false;
};

// A bar button's image. Most stock images are drawn light grey, the way a
// disabled button looks, so a working button shows such an image darkened
// (its lighter parts stay lighter, so the shape keeps its detail); every
// disabled button shows its image paled.
QIcon iconOf(const char* bitmap) {
  // An unreadable bitmap gives an empty icon, and the button shows no image.
  kit::TBitmap b = kit::TBitmap::fromResource(bitmap);
  if (!b.valid()) return {};
  const QImage image = b.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  // Alpha-weighted mean grey, so transparent pixels do not count. An opaque pixel of grey 200 next
  // to a fully transparent black one averages 200, above 140, so the image counts as light.
  double light = 0, weight = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      light += qGray(image.pixel(x, y)) * qAlpha(image.pixel(x, y));
      weight += qAlpha(image.pixel(x, y));
    }
  const bool lightImage = weight > 0 && light / weight > 140;
  // Applies shade to each colour channel of a copy and keeps the alpha.
  auto mapped = [&image](auto shade) {
    QImage out = image;
    for (int y = 0; y < out.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < out.width(); ++x)
        line[x] = qRgba(shade(qRed(line[x])), shade(qGreen(line[x])), shade(qBlue(line[x])), qAlpha(line[x]));
    }
    return QPixmap::fromImage(out);
  };
  QIcon icon;
  // Darkening squares and halves each channel: 200 becomes 200*200/255/2 = 78 and 100 becomes 19,
  // so lighter parts stay lighter. Images that are not light are used as they are.
  icon.addPixmap(lightImage ? mapped([](int c) { return c * c / 255 / 2; }) : QPixmap::fromImage(image), QIcon::Normal);
  // Paling moves each channel two thirds of the way to white: 0 becomes 170, 150 becomes 220.
  icon.addPixmap(mapped([](int c) { return 255 - (255 - c) / 3; }), QIcon::Disabled);
  return icon;
}

// Indexes into buttons_; the order must match the buttons array in BuildBtnBar.
enum Button { kTop, kPrevious, kNext, kBottom, kZoom, kTwoPages, kPrinter, kExit };

// In a window of its own the preview is a frame to assistive technology,
// named by its title as every other window; inside the main window's MDI
// child it is the child's client area.
class PreviewAccessible final : public QAccessibleWidget {
 public:
  explicit PreviewAccessible(QWidget* w) : QAccessibleWidget(w) {}
  // Decided on each query, so a preview later moved out of a modal screen or MDI child reports the
  // right role.
  QAccessible::Role role() const override { return widget()->isWindow() ? QAccessible::Window : QAccessible::Client; }
};

// Returns null for any other object, so Qt falls back to its default interfaces.
QAccessibleInterface* previewAccessible(const QString&, QObject* object) {
  auto* preview = qobject_cast<TMultiPreview*>(object);
  return preview ? new PreviewAccessible(preview) : nullptr;
}

}  // namespace

// --- the page control ---------------------------------------------------------

PageView::PageView(TMultiPreview* preview, QWidget* parent, bool left)
    : QWidget(parent), preview_(preview), left_(left) {
  // Opaque because paintEvent fills the whole control itself before drawing the page.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Only the left control takes focus; the right one passes keys and wheel events to its parent.
  setFocusPolicy(left ? Qt::StrongFocus : Qt::NoFocus);
  setCursor(kit::TCursor("Lupa").cursor());
  setAccessibleName(kit::toQt(host::cp1252(left ? "Página" : "Página siguiente")));
}

// Index is 0-based; -1 shows an empty white control, as the right page does when there is no next
// page.
void PageView::setPage(int index) {
  page_ = index;
  update();
}

// With no page size the whole control is used. Unzoomed, the page fits and is centred: a 2480x3508
// page in a 400x600 control scales by min(0.161, 0.171), giving 400x566 with 17 pixels above.
// Zoomed at factor 2 in a 400-wide control, the same page is drawn 800 wide and the origin, in
// page pixels, is multiplied by the same scale.
QRectF PageView::pageRect() const {
  const QSize px = preview_->document().pagePixels();
  if (px.isEmpty()) return rect();
  if (zoom_) {
    // The zoomed page keeps its proportions: its width is the factor
    // times the control's, and the origin scrolls it.
    const double scale = width() * zx_ / px.width();
    return QRectF(-origin_.x() * scale, -origin_.y() * scale, px.width() * scale, px.height() * scale);
  }
  const double scale = std::min(width() / static_cast<double>(px.width()), height() / static_cast<double>(px.height()));
  const QSizeF size(px.width() * scale, px.height() * scale);
  return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void PageView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Window));
  // No page: the whole control is white and nothing is played.
  if (page_ < 0) {
    p.fillRect(rect(), Qt::white);
    return;
  }
  const QRectF r = pageRect();
  p.fillRect(r, Qt::white);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.translate(r.topLeft());
  // The painter is moved to the page's corner, and the document draws the page scaled to the given
  // size.
  preview_->document().playPage(page_, p, r.size());
}

void PageView::mouseDoubleClickEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  // Control coordinates go to the preview. The left control zooms at the click, and the right one
  // first makes its page the current one.
  xb::protectedCall([&] {
    if (left_)
      preview_->SetOrg1(at.x(), at.y());
    else
      preview_->SetOrg2(at.x(), at.y());
  });
}

void PageView::keyPressEvent(QKeyEvent* e) {
  // Only the left control handles keys; the right control lets the parent widget have them.
  if (!left_) return QWidget::keyPressEvent(e);
  xb::protectedCall([&] { preview_->KeyDown(e->key(), e->modifiers()); });
}

void PageView::wheelEvent(QWheelEvent* e) {
  if (!left_) return QWidget::wheelEvent(e);
  const int delta = e->angleDelta().y();
  // Zero vertical delta (a purely horizontal wheel) is ignored. Holding the middle button changes
  // what the wheel does (see CheckMouseWheel).
  if (delta == 0) return;
  xb::protectedCall([&] { preview_->CheckMouseWheel(delta, e->buttons() & Qt::MiddleButton); });
  e->accept();
}

// --- the window ---------------------------------------------------------------

TMultiPreview* TMultiPreview::open(xb::Runtime& rt, std::shared_ptr<kit::PrintDocument> doc) {
  // Returns the preview when it stays open without blocking, and null when the document is null,
  // when opening fails, or when a modal preview has already ended.
  if (!doc) return nullptr;
  ensureFlag(rt, "lParmLaser", Value::integer(1));
  // A non-numeric lParmLaser is reset to 1 so printMode and the print dialog see a mode.
  if (Value* laser = rt.findVariable("lParmLaser"); laser && !laser->isNumber()) *laser = Value::integer(1);
  ensureFlag(rt, "lEsFacNor", Value::logical(false));
  ensureFlag(rt, "lEsFacPos", Value::logical(false));
  ensureFlag(rt, "lImprimio", Value::logical(false));

  // Kept for the whole of open so bar icons and the window icon come from the preview's library;
  // the previous library comes back on every return.
  LibraryScope library;
  if (!library.ok()) {
    kit::MsgStop(std::string(kLibrary) + " " + text(33), text(32));
    return nullptr;
  }
  Settings& s = settings();
  // Refusing also clears the document's pages.
  if (s.open >= s.maxOpen) {
    kit::MsgStop(text(34), text(32));
    doc->aMeta.clear();  // the new document's pages go
    return nullptr;
  }
  kit::TMdiFrame* frame = mainFrame(rt);
  // Built without a parent, then placed into the MDI child's client or shown as its own window
  // below.
  auto* preview = new TMultiPreview(rt, doc, nullptr);
  if (s.mdi && frame) {
    auto* child = new kit::TMdiChild(frame, doc->cDocument);
    auto* layout = new QVBoxLayout(child->client());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(preview);
    // holder_ makes frameWindow() return the child, so the Exit button, icon and minimised check
    // act on the child.
    preview->holder_ = child;
    QMdiArea* area = frame->oWndClient();
    // The child fills the MDI area less 10 pixels across and 100 down, and is never smaller than
    // 300x200.
    child->setGeometry(0, 0, std::max(300, area->width() - 10), std::max(200, area->height() - 100));
    child->Activate();
    frame->TileVertical();
  } else {
    // Printed from a modal screen (a form), the preview belongs to that
    // screen while it is open, or the screen would hold back its input;
    // when the screen closes the preview goes on by itself.
    if (QWidget* modalScreen = QApplication::activeModalWidget()) {
      belongToModalScreen(preview, modalScreen);
    } else {
      preview->setWindowFlag(Qt::Window);
    }
    // A separate window takes the main frame's geometry, or 1000x760 when there is no frame.
    if (frame)
      preview->setGeometry(frame->geometry());
    else
      preview->resize(1000, 760);
    preview->show();
  }
  if (QWidget* w = preview->frameWindow()) {
    kit::TIcon icon = kit::TIcon::fromResource("Print0");
    if (icon.valid()) w->setWindowIcon(icon.icon());
  }
  // lZoom_ is still false from BuildMeta, so this zooms in at the combo's current factor, 1 on a
  // new combo.
  preview->SetFactor(true);  // opens zoomed at the combo's factor
  preview->meta1_->setFocus();

  // Modal only when there is a main frame to hide.
  const bool modal = doc->lPrvModal && frame;
  if (!modal) return preview;
  // A modal preview hides the main window and waits for its own end.
  QPointer<TMultiPreview> watch(preview);
  frame->hide();
  QEventLoop loop;
  // The loop ends when the preview is destroyed, which WA_DeleteOnClose causes when it closes. The
  // QPointer skips the loop if the preview is already gone.
  QObject::connect(preview, &QObject::destroyed, &loop, &QEventLoop::quit);
  if (watch) loop.exec();
  // The preview no longer exists here, hence the null return.
  frame->show();
  return nullptr;
}

TMultiPreview::TMultiPreview(xb::Runtime& rt, std::shared_ptr<kit::PrintDocument> doc, QWidget* parent)
    : QWidget(parent), rt_(rt), doc_(std::move(doc)) {
  // The static initialiser installs the accessibility factory once per process, on the first
  // preview built.
  static const bool accessible = (QAccessible::installFactory(previewAccessible), true);
  (void)accessible;
  // Closing deletes the preview, and the destructor then lowers the open count.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("preview"));
  setWindowTitle(kit::toQt(doc_->cDocument));
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, Qt::black);
  pal.setColor(QPalette::Window, kit::toQColor(kit::GetSysColor(kit::COLOR_BTNFACE)));
  setPalette(pal);
  setAutoFillBackground(true);
  // The text file is read only by PrintP16. When it cannot be resolved or opened, text_ stays
  // closed and raw printing returns false.
  if (auto path = host::resolve(textFile())) text_.open(*path, host::Access::Read, host::Share::Shared);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildBtnBar();
  layout->addWidget(bar_);

  auto* body = new QWidget(this);
  auto* grid = new QGridLayout(body);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  area_ = new QWidget(body);
  area_->setObjectName(QStringLiteral("pages"));
  vBar_ = new QScrollBar(Qt::Vertical, body);
  hBar_ = new QScrollBar(Qt::Horizontal, body);
  vBar_->setAccessibleName(QStringLiteral("Desplazamiento vertical"));
  hBar_->setAccessibleName(QStringLiteral("Desplazamiento horizontal"));
  grid->addWidget(area_, 0, 0);
  grid->addWidget(vBar_, 0, 1);
  grid->addWidget(hBar_, 1, 0);
  layout->addWidget(body, 1);
  // Range 0..0 until zoom; scroll() does nothing while the maximum is 0.
  setRanges(0);
  // Arrows move one step, the page areas a tenth of the range, the thumb
  // to its place; the origin follows the bar.
  connect(vBar_, &QScrollBar::valueChanged, this, [this](int) { VScroll(0, false, vBar_->value()); });
  connect(hBar_, &QScrollBar::valueChanged, this, [this](int) { HScroll(0, false, hBar_->value()); });

  // Must follow BuildBtnBar, because BuildMeta's refreshBar uses buttons_ and oPage_.
  BuildMeta();
  settings().open++;
  // Set only after construction succeeds, so the destructor decrements only what was counted.
  counted_ = true;
}

TMultiPreview::~TMultiPreview() {
  if (counted_) settings().open--;
}

// The MDI child when there is one, otherwise the preview itself.
QWidget* TMultiPreview::frameWindow() const {
  if (holder_) return holder_;
  return const_cast<TMultiPreview*>(this);
}

void TMultiPreview::BuildBtnBar() {
  bar_ = new QWidget(this);
  bar_->setObjectName(QStringLiteral("previewBar"));
  bar_->setContextMenuPolicy(Qt::PreventContextMenu);  // right-clicking the bar does nothing
  // Buttons are 30 pixels square when the application font is over 10 points, otherwise 26.
  const bool largeFonts = QApplication::font().pointSizeF() > 10;
  const int side = largeFonts ? 30 : 26;
  bar_->setFixedHeight(side + 4);
  struct BarButton {
    const char* bitmap;
    int tip;
    bool group;
    void (TMultiPreview::*action)();
  };
  // Order must match the Button enum. group adds an 8-pixel gap before the button. Exit has no
  // action and closes the frame window.
  const BarButton buttons[] = {
      {"Top2", 7, false, &TMultiPreview::TopPage},       {"Previous2", 8, false, &TMultiPreview::PrevPage},
      {"Next2", 9, false, &TMultiPreview::NextPage},     {"Bottom2", 10, false, &TMultiPreview::BottomPage},
      {"Zoom2", 11, true, &TMultiPreview::Zoom},         {"Two_Pages2", 13, false, &TMultiPreview::TwoPages},
      {"Printer2", 15, true, &TMultiPreview::PrintPage}, {"Exit2", 16, true, nullptr},
  };
  int x = 2;
  for (const BarButton& s : buttons) {
    if (s.group) x += 8;
    auto* b = new QToolButton(bar_);
    b->setGeometry(x, 2, side, side);
    b->setIcon(iconOf(s.bitmap));
    b->setIconSize(QSize(16, 16));
    b->setToolTip(qtext(s.tip));
    b->setAccessibleName(qtext(s.tip));
    // Status text is the tooltip's text number plus 14, e.g. 16 "Salir" pairs with 30.
    b->setStatusTip(qtext(s.tip + 14));
    b->setFocusPolicy(Qt::NoFocus);
    auto action = s.action;
    connect(b, &QToolButton::clicked, this, [this, action] {
      xb::protectedCall([&] {
        if (action)
          (this->*action)();
        else
          frameWindow()->close();
      });
    });
    buttons_.push_back(b);
    x += side;
  }
  const QString labelStyle = QStringLiteral("color: black; background-color: rgb(209,224,246);");
  auto* factorLabel = new QLabel(QStringLiteral("Factor:"), bar_);
  factorLabel->setGeometry(275, 7, 60, 15);
  factorLabel->setStyleSheet(labelStyle);
  oFactor_ = new QComboBox(bar_);
  oFactor_->setGeometry(315, 3, 50, 22);
  // Items 1 to 9, so item index i gives zoom factor i + 1.
  for (int i = 1; i <= 9; ++i) oFactor_->addItem(QString::number(i));
  oFactor_->setAccessibleName(QStringLiteral("Factor"));
  oFactor_->setFocusPolicy(Qt::NoFocus);
  // activated fires only on user choices. The new factor applies without switching zoom on.
  connect(oFactor_, &QComboBox::activated, this, [this](int) { xb::protectedCall([&] { SetFactor(false); }); });
  oPage_ = new QLabel(bar_);
  oPage_->setGeometry(400, 7, 160, 15);
  oPage_->setStyleSheet(labelStyle);
  oPage_->setAccessibleName(QStringLiteral("Página"));
}

// nPage_ is 1-based while PageView indexes are 0-based: page 1 is index 0. The right control
// starts empty and hidden.
void TMultiPreview::BuildMeta() {
  meta1_ = new PageView(this, area_, true);
  meta2_ = new PageView(this, area_, false);
  meta1_->setPage(0);
  meta2_->setPage(-1);
  meta2_->hide();
  nPage_ = 1;
  nZFactor_ = 1;
  lTwoPages_ = false;
  lZoom_ = false;
  refreshBar();
}

QString TMultiPreview::pageLabel() const { return oPage_->text(); }

QPoint TMultiPreview::origin() const { return meta1_->origin(); }

// Zoom, Print and Exit are never disabled here. With 5 pages on page 5, first and previous are on,
// next and last are off, and the label reads "Página: 5 / 5". A single page disables all four
// moves and two-page view.
void TMultiPreview::refreshBar() {
  const int count = nPages();
  const bool many = count > 1;
  buttons_[kTop]->setEnabled(many && nPage_ > 1);
  buttons_[kPrevious]->setEnabled(many && nPage_ > 1);
  buttons_[kNext]->setEnabled(many && nPage_ < count);
  buttons_[kBottom]->setEnabled(many && nPage_ < count);
  buttons_[kTwoPages]->setEnabled(many);
  oPage_->setText(qtext(19) + QString::number(nPage_) + QStringLiteral(" / ") + QString::number(count));
}

void TMultiPreview::beep() { host::services().playTone(kit::kDefaultSoundHz, kit::kDefaultSoundMs); }

// The right control shows the next page, or nothing when the current page is the last: with 5
// pages on page 5 it gets -1.
void TMultiPreview::showPages() {
  meta1_->setPage(nPage_ - 1);
  if (lTwoPages_) meta2_->setPage(nPage_ < nPages() ? nPage_ : -1);
  refreshBar();
}

void TMultiPreview::NextPage() {
  if (nPage_ >= nPages()) return beep();
  ++nPage_;
  showPages();
}

void TMultiPreview::PrevPage() {
  if (nPage_ <= 1) return beep();
  --nPage_;
  showPages();
}

void TMultiPreview::TopPage() {
  if (nPage_ <= 1) return beep();
  nPage_ = 1;
  showPages();
}

void TMultiPreview::BottomPage() {
  if (nPage_ >= nPages()) return beep();
  nPage_ = nPages();
  showPages();
  if (lTwoPages_) meta2_->setPage(-1);
}

// Signals are blocked so range clamping does not move the origin. A positive max gives 1..max with
// a page step of a tenth, at least 1: max 40 gives step 4.
void TMultiPreview::setRanges(int max) {
  QSignalBlocker bv(vBar_), bh(hBar_);
  const int min = max > 0 ? 1 : 0;
  vBar_->setRange(min, max);
  hBar_->setRange(min, max);
  vBar_->setSingleStep(1);
  hBar_->setSingleStep(1);
  vBar_->setPageStep(std::max(1, max / 10));
  hBar_->setPageStep(std::max(1, max / 10));
}

// Turning zoom on first leaves two-page view. The range is 20 steps per factor, so factor 2 gives
// 1..40. Turning zoom off resets the origin.
void TMultiPreview::Zoom() {
  lZoom_ = !lZoom_;
  if (lZoom_) {
    if (lTwoPages_) TwoPages();
    buttons_[kZoom]->setIcon(iconOf("UNZOOM2"));
    buttons_[kZoom]->setToolTip(qtext(12));
    buttons_[kZoom]->setAccessibleName(qtext(12));
    setRanges(20 * nZFactor_);
  } else {
    buttons_[kZoom]->setIcon(iconOf("ZOOM2"));
    buttons_[kZoom]->setToolTip(qtext(11));
    buttons_[kZoom]->setAccessibleName(qtext(11));
    setRanges(0);
    meta1_->setOrigin({0, 0});
  }
  meta1_->setZoom(lZoom_, nZFactor_, nZFactor_);
  PaintMeta();
}

void TMultiPreview::TwoPages() {
  const QSize px = doc_->pagePixels();
  // Turning two-page view on is refused with a beep for a single page or for pages at least as
  // wide as tall; turning it off is always allowed.
  if (!lTwoPages_ && (nPages() <= 1 || px.width() >= px.height())) return beep();
  lTwoPages_ = !lTwoPages_;
  if (lTwoPages_) {
    // Two pages and zoom exclude each other, in both directions.
    if (lZoom_) Zoom();
    buttons_[kTwoPages]->setIcon(iconOf("ONE_PAGE2"));
    buttons_[kTwoPages]->setToolTip(qtext(14));
    buttons_[kTwoPages]->setAccessibleName(qtext(14));
    meta2_->setPage(nPage_ < nPages() ? nPage_ : -1);
    meta2_->show();
  } else {
    buttons_[kTwoPages]->setIcon(iconOf("TWO_PAGES2"));
    buttons_[kTwoPages]->setToolTip(qtext(13));
    buttons_[kTwoPages]->setAccessibleName(qtext(13));
    meta2_->hide();
  }
  PaintMeta();
}

// With turnOn and zoom off, Zoom() applies the factor read just above. Otherwise the range follows
// the factor only while zoomed.
void TMultiPreview::SetFactor(bool turnOn) {
  nZFactor_ = oFactor_->currentIndex() + 1;
  if (turnOn && !lZoom_) {
    Zoom();
    return;
  }
  if (lZoom_) setRanges(20 * nZFactor_);
  meta1_->setZoom(lZoom_, nZFactor_, nZFactor_);
}

// One scroll bar move: nType 1 up/left, 2 down/right, 0 the thumb at nPos.
static int scrollTo(QScrollBar* bar, int nType, bool page, std::optional<int> pos) {
  const int max = bar->maximum();
  int amount = pos.value_or(page ? max / 10 : 1);
  if (nType == 1) amount = -amount;
  int value = bar->value();
  if (nType == 0) {
    value = pos.value_or(value);
  } else {
    value = std::clamp(value + amount, bar->minimum(), max);
  }
  // Blocked so setting the value does not re-enter scroll through valueChanged.
  QSignalBlocker block(bar);
  bar->setValue(value);
  return value;
}

// The page origin follows the bar: the page's extent over the range,
// truncated, per bar step.
void TMultiPreview::scroll(Qt::Orientation o, int nType, bool lPage, std::optional<int> nPos) {
  QScrollBar* bar = o == Qt::Vertical ? vBar_ : hBar_;
  const int max = bar->maximum();
  if (max <= 0) return;
  const int value = scrollTo(bar, nType, lPage, nPos);
  const QSize page = doc_->pagePixels();
  const int extent = o == Qt::Vertical ? page.height() : page.width();
  // Page height 3508 with max 40 gives 87 pixels per step, so value 14 puts the origin at 87*13 =
  // 1131.
  const int at = std::clamp(extent / max * (value - 1), 0, extent);
  QPoint origin = meta1_->origin();
  if (o == Qt::Vertical)
    origin.setY(at);
  else
    origin.setX(at);
  meta1_->setOrigin(origin);
}

void TMultiPreview::VScroll(int nType, bool lPage, std::optional<int> nPos) {
  scroll(Qt::Vertical, nType, lPage, nPos);
}

void TMultiPreview::HScroll(int nType, bool lPage, std::optional<int> nPos) {
  scroll(Qt::Horizontal, nType, lPage, nPos);
}

void TMultiPreview::SetOrg1(int nCol, int nRow) {
  if (lZoom_) {
    Zoom();
    return;
  }
  // Widths of at least 1 keep the division defined for a collapsed control.
  const int cw = std::max(1, meta1_->width());
  const int ch = std::max(1, meta1_->height());
  // Click position as a share of the control over the 20*factor range, less 9: x 300 of 400 at
  // factor 2 gives 30 - 9 = 21. Zero means no scroll.
  const int colStep = std::max(static_cast<int>(nCol / static_cast<double>(cw) * 20 * nZFactor_) - 9, 0);
  const int rowStep = std::max(static_cast<int>(nRow / static_cast<double>(ch) * 20 * nZFactor_) - 9, 0);
  // Zooming first sets the bar ranges; before that the maximum is 0 and the scrolls would do
  // nothing.
  Zoom();
  if (colStep) HScroll(0, false, colStep);
  if (rowStep) VScroll(0, false, rowStep);
}

void TMultiPreview::SetOrg2(int nCol, int nRow) {
  // A click on the empty right control does nothing.
  if (meta2_->page() < 0) return;
  if (!lZoom_) {
    // The right page becomes the current page, so the zoom that follows (which leaves two-page
    // view) shows the page that was clicked.
    nPage_ = meta2_->page() + 1;
    showPages();
  }
  SetOrg1(nCol, nRow);
}

void TMultiPreview::KeyDown(int key, Qt::KeyboardModifiers mods) {
  if (mods & Qt::ControlModifier) {
    switch (key) {
      case Qt::Key_I:
      case Qt::Key_P:
        return PrintPage();
      case Qt::Key_Z:
        return Zoom();
      case Qt::Key_T:
        return TwoPages();
      default:
        return;
    }
  }
  // Unzoomed, Home, End, PageUp and PageDown move between pages; other keys do nothing.
  if (!lZoom_) {
    switch (key) {
      case Qt::Key_Home:
        return TopPage();
      case Qt::Key_End:
        return BottomPage();
      case Qt::Key_PageUp:
        return PrevPage();
      case Qt::Key_PageDown:
        return NextPage();
      default:
        return;
    }
  }
  // Zoomed, arrows step, PageUp and PageDown move a tenth of the range, and Home and End jump to
  // the corners.
  switch (key) {
    case Qt::Key_Up:
      return VScroll(1);
    case Qt::Key_Down:
      return VScroll(2);
    case Qt::Key_PageUp:
      return VScroll(1, true);
    case Qt::Key_PageDown:
      return VScroll(2, true);
    case Qt::Key_Left:
      return HScroll(1);
    case Qt::Key_Right:
      return HScroll(2);
    case Qt::Key_Home: {
      QSignalBlocker bv(vBar_), bh(hBar_);
      vBar_->setValue(vBar_->minimum());
      hBar_->setValue(hBar_->minimum());
      meta1_->setOrigin({0, 0});
      return;
    }
    case Qt::Key_End: {
      QSignalBlocker bv(vBar_), bh(hBar_);
      vBar_->setValue(vBar_->maximum());
      hBar_->setValue(hBar_->maximum());
      const QSize px = doc_->pagePixels();
      // End puts the origin at 80% of the page in both directions: 1984, 2806 for a 2480x3508
      // page.
      meta1_->setOrigin({static_cast<int>(0.8 * px.width()), static_cast<int>(0.8 * px.height())});
      return;
    }
    default:
      return;
  }
}

// Positive delta is up. Unzoomed, the middle button jumps to the first or last page; zoomed, it
// pages the vertical bar instead of stepping.
void TMultiPreview::CheckMouseWheel(int delta, bool middleButton) {
  const bool up = delta > 0;
  if (!lZoom_) {
    if (middleButton)
      up ? TopPage() : BottomPage();
    else
      up ? PrevPage() : NextPage();
    return;
  }
  VScroll(up ? 1 : 2, middleButton);
}

void TMultiPreview::PaintMeta() {
  // Skipped while minimised; a resize on restore lays the controls out again.
  if (isMinimized() || (holder_ && holder_->isMinimized())) return;
  const int W = area_->width();
  const int H = area_->height();
  const bool largeFonts = QApplication::font().pointSizeF() > 10;
  const QSize px = doc_->pagePixels();
  if (!lTwoPages_) {
    // For a single page, the share is 0.4 for portrait, 0.8 for landscape and 0.47 zoomed. In an
    // 800x600 area with normal fonts, a portrait page unzoomed gets h = 570 and half = 212, so the
    // geometry is 188,30 424x510.
    const double f = lZoom_ ? 0.47 : (px.width() >= px.height() ? 0.8 : 0.4);
    const int w = lZoom_ ? W - 20 : W;
    const int h = H - (largeFonts ? 25 : 20) - (lZoom_ ? 0 : 10);
    const int half = static_cast<int>(lZoom_ ? w * f : (h - 40) * f);
    meta1_->setGeometry(w / 2 - half, 30, 2 * half, std::max(1, h - 60));
    meta2_->hide();
  } else {
    const double f = 0.4;
    const int bottom = H - (largeFonts ? 100 : 80);
    // Two pages use 0.4 of the width each, centred in each half: in an 800x600 area, left is 40
    // and width 320, the second starts at 440, and both are 470 high.
    const int left = static_cast<int>(W / 4.0 - W / 2.0 * f);
    const int width = static_cast<int>(W * f);
    meta1_->setGeometry(left, 50, width, std::max(1, bottom - 50));
    meta2_->setGeometry(left + W / 2, 50, width, std::max(1, bottom - 50));
    meta2_->show();
  }
  meta1_->update();
  meta2_->update();
  // Focus returns to the left control, which handles keys and the wheel.
  meta1_->setFocus();
}

void TMultiPreview::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  PaintMeta();
}

void TMultiPreview::keyPressEvent(QKeyEvent* e) {
  // Keys reaching the preview itself, when focus is not on the left page, get the same handling.
  xb::protectedCall([&] { KeyDown(e->key(), e->modifiers()); });
}

void TMultiPreview::closeEvent(QCloseEvent* e) {
  text_.close();
  QWidget::closeEvent(e);
  // Closing the preview also closes its MDI child.
  if (holder_) holder_->close();
}

// Option 1 is all pages, 2 the current page, 3 even pages, 4 odd pages and 5 a range clamped to
// the document. With 7 pages, option 3 gives 2,4,6, and option 5 with 0..9 gives 1..7. Other
// options give no pages.
std::vector<int> TMultiPreview::chosenPages(int option, int first, int last) const {
  std::vector<int> pages;
  const int count = nPages();
  switch (option) {
    case 1:
      for (int i = 1; i <= count; ++i) pages.push_back(i);
      break;
    case 2:
      pages.push_back(nPage_);
      break;
    case 3:
      for (int i = 2; i <= count; i += 2) pages.push_back(i);
      break;
    case 4:
      for (int i = 1; i <= count; i += 2) pages.push_back(i);
      break;
    case 5:
      for (int i = std::max(first, 1); i <= std::min(last, count); ++i) pages.push_back(i);
      break;
    default:
      break;
  }
  return pages;
}

void TMultiPreview::markPrinted() {
  // lImprimio is set only when lEsFacNor or lEsFacPos is true.
  if (xb::logicalVariable(rt_, "lEsFacNor") || xb::logicalVariable(rt_, "lEsFacPos"))
    rt_.assign("lImprimio", Value::logical(true));
}

bool TMultiPreview::PrintPrv(const std::vector<int>& pages, int copies, const std::string& target) {
  // Nothing is printed and false is returned for an empty page list.
  if (pages.empty()) return false;
  QPrinter printer(QPrinter::HighResolution);
  std::string where = target;
  // With no target chosen, the printer installed for the document's model is used, or a PDF file
  // when none is.
  if (where.empty()) {
    const std::optional<std::string> installed = kit::installedPrinterFor(doc_->cModel);
    where = installed ? *installed : std::string(kPdfChoice);
  }
  if (where == kPdfChoice) {
    // Proposed in the user's documents, never in the shared program folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const std::string proposed = (documents.isEmpty() ? std::string() : kit::fromQt(documents) + "/") + pdfFileName();
    std::string file = kit::cGetFile("PDF (*.pdf)|*.pdf", host::cp1252("Guardar como PDF"), proposed, true);
    // A cancelled file dialog prints nothing.
    if (file.empty()) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
  } else {
    printer.setPrinterName(kit::toQt(where));
  }
  printer.setDocName(kit::toQt(doc_->cDocument));
  printer.setCopyCount(std::max(1, copies));
  printer.setFullPage(true);
  // The page size comes from the document's paper in millimetres, with its orientation and no
  // margins, so pages are played over the whole sheet.
  printer.setPageLayout(QPageLayout(QPageSize(kit::paperMm(doc_->nPaper), QPageSize::Millimeter),
                                    doc_->lLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                    QMarginsF(0, 0, 0, 0)));
  kit::CursorWait();
  struct Arrow {
    ~Arrow() { kit::CursorArrow(); }
  } arrow;
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  bool first = true;
  for (int page : pages) {
    if (!first) printer.newPage();
    first = false;
    const QRect target = printer.pageLayout().fullRectPixels(printer.resolution());
    // Each page is played scaled to the full page rectangle in device pixels at the printer's
    // resolution.
    doc_->playPage(page - 1, painter, QSizeF(target.size()));
  }
  painter.end();
  markPrinted();
  return true;
}

// The document name stands in when there is no separate text file.
std::string TMultiPreview::textFile() const { return doc_->cTextFile.empty() ? doc_->cDocument : doc_->cTextFile; }

std::string TMultiPreview::pdfFileName() const {
  // The document's name, never a folder: a document named after its print
  // file gives the file's name without folder and extension.
  std::string name = doc_->cDocument;
  // A document named like its print file, e.g. "C:\tmp\Ventas 12.txt", becomes "Ventas 12". A name
  // that begins with its only point, such as ".txt", keeps it.
  if (name == textFile()) {
    if (std::size_t cut = name.find_last_of("\\/"); cut != std::string::npos) name.erase(0, cut + 1);
    if (std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
  }
  // Characters no file name may hold become "_", runs of blanks one blank;
  // no blank or point at the end, where the extension follows.
  std::string clean;
  for (char c : name) {
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) c = '_';
    if (c == ' ' && (clean.empty() || clean.back() == ' ')) continue;
    clean += c;
  }
  while (!clean.empty() && (clean.back() == ' ' || clean.back() == '.')) clean.pop_back();
  // "Ventas: enero  " becomes "Ventas_ enero.pdf". Leading blanks are dropped, and a name that
  // cleans down to nothing gives "documento.pdf".
  return (clean.empty() ? std::string("documento") : clean) + ".pdf";
}

bool TMultiPreview::PrintP16() {
  // Raw printing needs the text file opened by the constructor.
  if (!text_.isOpen()) return false;
  class HeldFile final : public ByteSource {
   public:
    // Adapts the open file for forEachLine: a failed size reads as 0, and a failed read as no
    // bytes.
    explicit HeldFile(const host::File& f) : f_(f) {}
    std::uint64_t size() const override {
      auto s = f_.size();
      return s ? *s : 0;
    }
    std::string read(std::uint64_t offset, std::size_t length) const override {
      std::string out(length, '\0');
      auto n = f_.read(offset, out.data(), length);
      out.resize(n ? *n : 0);
      return out;
    }

   private:
    const host::File& f_;
  } source(text_);
  std::string bytes;
  bool ended = false;
  // Line by line as the renderer cuts them; a line that begins with the
  // end-of-file mark is the last one.
  forEachLine(source, 272, [&](std::string_view line, std::uint64_t) {
    if (ended) return;
    bytes += line;
    if (!line.empty() && line[0] == '\x1a') ended = true;
  });
  // Only a successful send marks the document printed.
  const bool ok = scripts::sendToPrinterPort(bytes);
  if (ok) markPrinted();
  return ok;
}

void TMultiPreview::PrintPage() {
  LibraryScope library;
  std::unique_ptr<kit::TDialog> dlg;
  try {
    // The dialog comes from the library's "PRINT" resource. Without it the same error as in open()
    // is shown.
    dlg = std::make_unique<kit::TDialog>("PRINT", frameWindow());
  } catch (const kit::ResourceError&) {
    kit::MsgStop(std::string(kLibrary) + " " + text(33), text(32));
    return;
  }
  dlg->SetFont(kit::TFont(font()));
  const int count = nPages();
  // In raw mode the target combo and options 2 to 5 are disabled, so only all pages can be chosen.
  const bool raw = printMode(rt_) == 2;
  std::string driver = doc_->cDriver, port = doc_->cPort;
  kit::Value option = 1.0;
  // Numbers are held as doubles in kit::Value, which is how number() reads them back. The range
  // starts at 1..page count.
  kit::Value first = 1.0, last = static_cast<double>(count);
  // Where the pages go: the installed printers and a PDF file, starting on
  // the document's printer when it is installed here.
  const std::vector<std::string> targets = printTargets();
  kit::Value target = std::string(kPdfChoice);
  // The document's printer is preselected only when it is among the targets; otherwise PDF is.
  if (std::find(targets.begin(), targets.end(), doc_->cModel) != targets.end()) target = doc_->cModel;
  auto* where = new kit::TComboBox(
      dlg.get(), 101, kit::Binding{[&target] { return target; }, [&target](const kit::Value& v) { target = v; }},
      targets);
  where->setAccessibleName(kit::toQt(host::cp1252("Imprimir en")));
  if (raw) where->setEnabled(false);  // raw text goes to the printer port
  new kit::TSay(dlg.get(), 102, [driver] { return kit::Value(driver); });
  new kit::TSay(dlg.get(), 103, [port] { return kit::Value(port); });
  auto bind = [](kit::Value& var) {
    return kit::Binding{[&var] { return var; }, [&var](const kit::Value& v) { var = v; }};
  };
  auto number = [](const kit::Value& v) { return kit::isNumber(v) ? static_cast<int>(std::get<double>(v)) : 0; };
  auto* getFirst = new kit::TGet(dlg.get(), 109, bind(first), "@K 99999");
  auto* getLast = new kit::TGet(dlg.get(), 110, bind(last), "@K 99999");
  getFirst->Disable();
  getLast->Disable();
  auto* choice = new kit::TRadMenu(dlg.get(), {104, 105, 106, 107, 108}, bind(option));
  // The range fields are editable only while option 5 is chosen.
  choice->bChange = [&](kit::Control&) {
    if (number(option) == 5)
      getFirst->Enable(), getLast->Enable();
    else
      getFirst->Disable(), getLast->Disable();
  };
  // Each field is held to the page count and to the other field while
  // that one is within bounds, so one wrong field never locks the other.
  auto inBounds = [&](int n) { return n >= 1 && n <= count; };
  // With 10 pages, first 7 and last 3 is refused. First 7 with last 15 is accepted, because last
  // is out of bounds, and the last field is then refused instead.
  getFirst->bValid = [&](kit::Control&) {
    const int f = number(first), l = number(last);
    if (!inBounds(f) || (inBounds(l) && f > l)) {
      beep();
      return false;
    }
    return true;
  };
  getLast->bValid = [&](kit::Control&) {
    const int f = number(first), l = number(last);
    if (!inBounds(l) || (inBounds(f) && l < f)) {
      beep();
      return false;
    }
    return true;
  };
  if (raw)
    for (int i = 2; i <= 5; ++i) choice->EnableItem(i, false);
  // Created without a parent; redefine places it in the dialog as control 111.
  auto* copies = new QSpinBox;
  copies->setRange(1, 999);
  copies->setValue(std::clamp(doc_->nCopies, 1, 999));
  copies->setAccessibleName(QStringLiteral("Copias"));
  dlg->redefine(111, copies);
  // The copy count is set on the document only while printing and restored afterwards. Modes other
  // than 1 and 2 print nothing, and the dialog ends with 120 whether printing succeeded or not.
  new kit::TButton(dlg.get(), 120, [&] {
    const int saved = doc_->nCopies;
    doc_->nCopies = copies->value();
    const int mode = printMode(rt_);
    if (mode == 1)
      PrintPrv(chosenPages(number(option), number(first), number(last)), doc_->nCopies,
               kit::isText(target) ? std::get<std::string>(target) : std::string());
    else if (mode == 2)
      PrintP16();
    doc_->nCopies = saved;
    dlg->End(120);
  });
  new kit::TButton(dlg.get(), 121, [&] { dlg->End(121); });
  kit::TDialog::Activation how;
  how.centered = true;
  dlg->Activate(how);
}

// Owned by the screen as a separate window, so it stays usable while the screen is modal.
void belongToModalScreen(QWidget* window, QWidget* screen) {
  window->setParent(screen, Qt::Window);
  auto* dlg = qobject_cast<QDialog*>(screen);
  if (!dlg) return;
  // The preview may be closed and deleted before the screen finishes; the QPointer checks for
  // that.
  QPointer<QWidget> keep(window);
  QObject::connect(dlg, &QDialog::finished, window, [keep] {
    if (!keep) return;
    const QRect where = keep->geometry();
    // Reparenting hides a widget, so the geometry is kept and the window is shown again.
    keep->setParent(nullptr, Qt::Window);
    keep->setGeometry(where);
    keep->show();
  });
}

// --- settings and registration ---------------------------------------------------

bool setMultiPreview(std::optional<bool> mdi) {
  // Returns the former setting; an absent value only queries. Only previews opened afterwards are
  // affected.
  bool old = settings().mdi;
  if (mdi) settings().mdi = *mdi;
  return old;
}

// Returns the former limit; zero or negative only queries. Previews already open stay open.
int setMaxPreviewWindows(int max) {
  int old = settings().maxOpen;
  if (max > 0) settings().maxOpen = max;
  return old;
}

int openPreviewCount() { return settings().open; }

namespace {

Value fnSetMultiPreview(xb::Runtime&, xb::Args& a) {
  std::optional<bool> mdi;
  // A non-logical argument only queries.
  if (a[1].isLogical()) mdi = a[1].asLogical();
  return Value::logical(setMultiPreview(mdi));
}

Value fnSetMaxPrvWnd(xb::Runtime&, xb::Args& a) {
  // A non-numeric argument is passed as 0 and so only queries.
  return Value::integer(setMaxPreviewWindows(a[1].isNumber() ? static_cast<int>(a[1].asNumber()) : 0));
}

// The names scripts use to call these functions.
const xb::FunctionEntry kPreviewFunctions[] = {
    {"SETMULTIPREVIEW", fnSetMultiPreview},
    {"SETMAXPRVWND", fnSetMaxPrvWnd},
};

}  // namespace

void registerPreview(xb::Runtime& rt) {
  rt.functions().add(kPreviewFunctions);
  // The hook keeps a reference to rt, so the runtime must outlive it. open's result is not used.
  kit::setPreviewHook([&rt](std::shared_ptr<kit::PrintDocument> doc) { TMultiPreview::open(rt, std::move(doc)); });
}

}  // namespace render
