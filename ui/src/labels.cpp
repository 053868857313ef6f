// TRSay and TSSay (see ui/labels.h).
#include "ui/labels.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cstdlib>

#include "gui/dialog.h"
#include "gui/protect.h"
#include "gui/services.h"
#include "gui/text.h"
#include "gui/window.h"

namespace ui {

using kit::Color;
using kit::GetSysColor;
using kit::toQColor;

namespace {

// The labels draw crisp text, as the classic bitmap fonts did.
QFont crisp(QFont f) {
  // The font arrives by value, so the caller's font keeps its antialiasing.
  f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

// Windows writes text with its reference point at the top left of the first
// character cell; Qt draws at the baseline.
void writeAt(QPainter& p, int x, int y, const QString& text, int align) {
  const QFontMetrics fm = p.fontMetrics();
  const int w = fm.horizontalAdvance(text);
  // TA_CENTER is tested for all of its bits before TA_RIGHT, because a centred value also passes
  // the TA_RIGHT test. Example: text 40 wide at x 100 starts at 80 when centred and at 60 when
  // right-aligned.
  if ((align & TA_CENTER) == TA_CENTER)
    x -= w / 2;
  else if (align & TA_RIGHT)
    x -= w;
  // For the top reference the baseline is y plus the ascent; for the bottom reference it is y
  // minus the descent.
  const int baseline = (align & TA_BOTTOM) ? y - fm.descent() : y + fm.ascent();
  p.drawText(QPoint(x, baseline), text);
}

// The kit's 3-D frames: inset (shadow above and left, light below and
// right) and raised (the reverse), one pixel wide.
void frame3d(QPainter& p, const QRect& r, bool raised) {
  const QColor light = toQColor(GetSysColor(kit::COLOR_BTNHIGHLIGHT));
  const QColor dark = toQColor(GetSysColor(kit::COLOR_BTNSHADOW));
  // The top and left lines use one colour, the bottom and right lines the other.
  p.setPen(raised ? light : dark);
  p.drawLine(r.left(), r.top(), r.right(), r.top());
  p.drawLine(r.left(), r.top(), r.left(), r.bottom());
  p.setPen(raised ? dark : light);
  p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

// The message bar of the program's main window, when there is one.
kit::TMsgBar* messageBar() {
  // The first visible MDI frame that has a message bar supplies it; otherwise nullptr.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<kit::TMdiFrame*>(w); f && f->isVisible() && f->oMsgBar()) return f->oMsgBar();
  return nullptr;
}

QPointer<TSSay>& hovered() {
  // One label is hovered at a time across all TSSay instances. QPointer nulls itself once that
  // label is destroyed.
  static QPointer<TSSay> label;
  return label;
}

}  // namespace

// --- TRSay ----------------------------------------------------------------------

TRSay::TRSay(QWidget* parent, int top, int left, int width, int height, std::function<kit::Value()> bText, Style style)
    : kit::TSay(parent, top, left, width, height, std::move(bText), style.cPicture) {
  setup(style);
}

TRSay::TRSay(kit::TDialog* dialog, int id, std::function<kit::Value()> bText, Style style)
    : kit::TSay(dialog, id, std::move(bText), style.cPicture) {
  setup(style);
}

TRSay::~TRSay() { brush_.End(); }

void TRSay::setup(const Style& style) {
  brush_ = kit::TBrush("NULL", 0);
  setAutoFillBackground(false);
  setWordWrap(false);
  lRaised = style.lRaised;
  lShaded = style.lShaded;
  // Missing colours default to black text on the button-face colour.
  SetColor(style.nClrText.value_or(kit::nRGB(0, 0, 0)), style.nClrBack.value_or(GetSysColor(kit::COLOR_BTNFACE)));
  if (style.oFont) kit::TSay::SetFont(*style.oFont);
  // The accessible name follows the text; Refresh and SetText update it again.
  setAccessibleName(text());
  fit();
}

void TRSay::Refresh() {
  kit::TSay::Refresh();
  setAccessibleName(text());
  fit();
}

void TRSay::SetText(const std::string& cp1252) {
  kit::TSay::SetText(cp1252);
  setAccessibleName(text());
  fit();
}

void TRSay::SetFont(const kit::TFont& font) {
  kit::TSay::SetFont(font);
  fit();
}

// The text is one line from the top left, with the copies one or two pixels
// beyond it; the label grows rather than cut what it writes.
void TRSay::fit() {
  const QFontMetrics fm(font());
  // The 2 extra pixels cover the copies drawn at +1 or +2. The label only grows, never shrinks, so
  // a shorter text keeps the old size.
  const int w = fm.horizontalAdvance(text()) + 2;
  const int h = fm.height() + 2;
  if (w > width() || h > height()) resize(std::max(w, width()), std::max(h, height()));
  update();
}

void TRSay::Paint(QPainter& p) {
  p.setBackgroundMode(Qt::TransparentMode);
  p.setFont(crisp(font()));
  // Mnemonic ampersands are removed because text is drawn directly, not as a label caption.
  const QString t = text().remove(QLatin1Char('&'));
  const Color light = GetSysColor(kit::COLOR_BTNHIGHLIGHT);
  const Color dark = GetSysColor(kit::COLOR_BTNSHADOW);
  // Raised copies sit one pixel either side of the text, so the text itself
  // is written one pixel in from the top left.
  const int x = lRaised ? 1 : 0, y = lRaised ? 1 : 0;
  // Raised text puts a highlight copy up-left and a shadow copy down-right. Shaded, used only when
  // not raised, puts a shadow 2 pixels down-right. The copies come first so the real text covers
  // them.
  if (lRaised) {
    p.setPen(toQColor(light));
    writeAt(p, x - 1, y - 1, t, 0);
    p.setPen(toQColor(dark));
    writeAt(p, x + 1, y + 1, t, 0);
  } else if (lShaded) {
    p.setPen(toQColor(dark));
    writeAt(p, x + 2, y + 2, t, 0);
  }
  p.setPen(toQColor(nClrText()));
  writeAt(p, x, y, t, 0);
}

void TRSay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  kit::protectedCall("paint", [&] { Paint(p); });
}

// --- TSSay rules --------------------------------------------------------------------

int ssayAlignBits(bool lCentered, bool lRight, bool lBottom) {
  // Centred wins over right when both are asked for, and bottom combines with either.
  int bits = lBottom ? TA_BOTTOM : 0;
  if (lCentered)
    bits += TA_CENTER;
  else if (lRight)
    bits += TA_RIGHT;
  return bits;
}

SSayBounds ssayBounds(int nRow, int nCol, bool lPixel, int nFontWidth, int nFontHeight, int nCaptionLen, int nWidth,
                      int nHeight) {
  // A font size of 0 means defaults of 6 by 15, and negative sizes count by absolute value.
  const int fw = nFontWidth ? std::abs(nFontWidth) : 6;
  const int fh = nFontHeight ? std::abs(nFontHeight) : 15;
  SSayBounds b;
  // In text mode, rows and columns are character cells: row 2, column 10 with a 6 by 15 font gives
  // top 32 and left 60.
  b.nTop = lPixel ? nRow : nRow * fh + 2;
  b.nLeft = lPixel ? nCol : nCol * fw;
  const int h = nHeight >= 0 ? nHeight : fh;
  // A negative width means the caption's width: 10 characters at width 6 give 56. A negative
  // height means one font line. Bottom and right are inclusive.
  const int w = nWidth >= 0 ? nWidth : fw * nCaptionLen - 4;
  b.nBottom = b.nTop + h - 1;
  b.nRight = b.nLeft + w - 1;
  return b;
}

SSayLayout ssayLayout(int nAlign, bool lShaded, bool lBox, int w, int h) {
  SSayLayout l;
  l.centered = (nAlign & TA_CENTER) == TA_CENTER;
  // Because right is also true for centred text, shading moves centred text left by 4 as well.
  l.right = (nAlign & TA_RIGHT) != 0;  // also true for centred
  l.bottom = (nAlign & TA_BOTTOM) != 0;
  // The anchor is where writeAt aims: for bottom-aligned text the lower edge h, for centred the
  // middle, for right-aligned the right edge.
  l.nSTop = l.bottom ? h : 0;
  l.nSLeft = l.centered ? w / 2 : l.right ? w : 0;
  // Example for a 100-pixel-wide label: shaded top-left text is anchored at (4, 3), and shaded
  // right-aligned text at (96, 0).
  if (lShaded) {
    if (!l.bottom) l.nSTop += 3;
    if (!l.right)
      l.nSLeft += 4;
    else
      l.nSLeft -= 4;
  }
  // The rectangle DrawBox uses sits 2 pixels inside a boxed label and 1 pixel inside otherwise.
  const int inset = lBox ? 2 : 1;
  l.rectTop = inset;
  l.rectLeft = inset;
  l.rectBottom = h - inset;
  l.rectRight = w - inset;
  return l;
}

// Splitting on '\n' drops a trailing '\r' and trailing blanks from each line. There is always at
// least one line, and a caption ending in '\n' gets an empty last line.
std::vector<std::string> ssayLines(const std::string& caption) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (true) {
    std::size_t e = caption.find('\n', i);
    std::string line = caption.substr(i, e == std::string::npos ? std::string::npos : e - i);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
    if (e == std::string::npos) break;
    i = e + 1;
  }
  return lines;
}

// --- TSSay ------------------------------------------------------------------------

namespace {

// An explicit font width is used when set, else the average character width. Without a valid font
// the result is 0, which ssayBounds turns into 6.
int fontWidthOf(const std::optional<kit::TFont>& f) {
  if (!f || !f->valid()) return 0;
  if (f->nWidth()) return f->nWidth();
  return QFontMetrics(f->font()).averageCharWidth();
}

int fontHeightOf(const std::optional<kit::TFont>& f) {
  if (!f || !f->valid()) return 0;
  if (f->nHeight()) return f->nHeight();
  return QFontMetrics(f->font()).height();
}

std::string formatted(const kit::Value& v, const std::string& picture) {
  return picture.empty() ? kit::valueText(v) : kit::valueText(v, picture);
}

}  // namespace

TSSay::TSSay(QWidget* parent, int nRow, int nCol, std::function<kit::Value()> bText, Options o)
    : kit::TControl(parent, 0, 0, 1, 1) {
  bGet = std::move(bText);
  cPicture = o.cPicture;
  kit::Value v;
  // The block is read once here to size the label; Refresh reads it again later.
  if (bGet) kit::protectedCall("say block", [&] { v = bGet(); });
  caption_ = formatted(v, cPicture);
  const SSayBounds b = ssayBounds(nRow, nCol, o.lPixel, fontWidthOf(o.oFont), fontHeightOf(o.oFont),
                                  static_cast<int>(caption_.size()), o.nWidth, o.nHeight);
  // Width and height are kept at 1 pixel or more.
  setGeometry(b.nLeft, b.nTop, std::max(b.width(), 1), std::max(b.height(), 1));
  // lDrag must be set before setup, which chooses the focus policy from it.
  lDrag = o.lDesign;
  setup(o);
}

TSSay::TSSay(kit::TDialog* dialog, int nId, std::function<kit::Value()> bText, Options o) : kit::TControl(dialog, nId) {
  bGet = std::move(bText);
  cPicture = o.cPicture;
  kit::Value v;
  if (bGet) kit::protectedCall("say block", [&] { v = bGet(); });
  caption_ = formatted(v, cPicture);
  // On a dialog, an empty caption falls back to the template item's own text.
  if (caption_.empty()) caption_ = dialog->templateItem(nId).text;
  setup(o);
}

TSSay::~TSSay() {
  // The shared hover pointer is cleared when it names this label.
  if (hovered() == this) hovered() = nullptr;
  cursor_.End();
}

TSSay* TSSay::underMouse() { return hovered().data(); }

void TSSay::setup(const Options& o) {
  setFocusPolicy(lDrag ? Qt::StrongFocus : Qt::NoFocus);
  bAction = o.bAction;
  bMOver = o.bMOver;
  nClrOver = o.nClrOver;
  lShaded = o.lShaded;
  lBox = o.lBox;
  lRaised = o.lRaised;
  lTransparent = o.lTransparent;
  lLight = o.lLight;
  // l3D is true when any of the three frame styles is on.
  l3D = lShaded || lBox || lRaised;
  nAlign = ssayAlignBits(o.lCentered, o.lRight, o.lBottom);
  // The font is set before Default, which measures the caption with it.
  if (o.oFont) SetFont(*o.oFont);
  // A transparent label has no pane: the parent's background shows.
  SetColor(o.nClrText.value_or(parentText()), lTransparent ? parentPane() : o.nClrBack.value_or(parentPane()));
  setAttribute(Qt::WA_NoSystemBackground, lTransparent);
  // The cursor defaults to "HAND" when none is given.
  cursor_ = kit::TCursor(o.cCursor.empty() ? std::string("HAND") : o.cCursor);
  border_ = o.lBorder;
  Default();
}

// Parent colours are looked up in order: a kit dialog, a kit control, the Qt palette, and finally
// black text or the button-face pane when there is no parent.
Color TSSay::parentText() const {
  QWidget* p = parentWidget();
  if (auto* d = qobject_cast<kit::TDialog*>(p)) return d->nClrText();
  if (kit::Control* c = kit::Control::of(p)) return c->nClrText();
  return p ? kit::fromQColor(p->palette().color(QPalette::WindowText)) : kit::nRGB(0, 0, 0);
}

Color TSSay::parentPane() const {
  QWidget* p = parentWidget();
  if (auto* d = qobject_cast<kit::TDialog*>(p)) return d->nClrPane();
  if (kit::Control* c = kit::Control::of(p)) return c->nClrPane();
  return p ? kit::fromQColor(p->palette().color(QPalette::Window)) : GetSysColor(kit::COLOR_BTNFACE);
}

std::string TSSay::format(const kit::Value& v) const { return formatted(v, cPicture); }

// Default recomputes line height, the widest line, the anchor and the box from the current
// caption, font and size. It runs on text changes, resizes and at setup.
void TSSay::Default() {
  const QFontMetrics fm(font());
  nTxtWidth = 0;
  nTxtHeight = fm.height();
  aCaption = ssayLines(caption_);
  for (const std::string& line : aCaption) nTxtWidth = std::max(nTxtWidth, fm.horizontalAdvance(kit::toQt(line)));
  const SSayLayout l = ssayLayout(nAlign, lShaded, lBox, width(), height());
  nSTop = l.nSTop;
  nSLeft = l.nSLeft;
  aRect[0] = l.rectTop;
  aRect[1] = l.rectLeft;
  aRect[2] = l.rectBottom;
  aRect[3] = l.rectRight;
  setAccessibleName(kit::toQt(caption_));
  update();
}

void TSSay::SetText(const std::string& cp1252) {
  caption_ = cp1252;
  Default();
}

void TSSay::SetValue(const kit::Value& v) { SetText(format(v)); }

// The block yields the value itself; Refresh formats it once.
void TSSay::VarPut(const kit::Value& v) {
  bGet = [v] { return v; };
}

// Without a block, Refresh keeps the current caption.
void TSSay::Refresh() {
  if (!bGet) return;
  kit::Value v;
  kit::protectedCall("say block", [&] { v = bGet(); });
  SetValue(v);
}

void TSSay::resizeEvent(QResizeEvent* e) {
  kit::TControl::resizeEvent(e);
  Default();
}

void TSSay::DrawBox(QPainter& p, bool over) {
  // The hovered box uses the parent's text colour. Otherwise it uses the parent's pane colour,
  // which paints over a box drawn earlier.
  p.setPen(QPen(toQColor(over ? parentText() : parentPane()), 1));
  const int top = aRect[0], left = aRect[1], bottom = aRect[2], right = aRect[3];
  // The right and bottom sides are drawn one pixel inside aRect.
  const QPoint pts[] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}, {left, top}};
  p.drawPolyline(pts, 5);
}

void TSSay::Paint(QPainter& p) {
  // A transparent label paints no background, so the parent shows through.
  if (!lTransparent) p.fillRect(rect(), toQColor(nClrPane()));
  p.setFont(crisp(font()));
  p.setBackgroundMode(Qt::TransparentMode);
  const QColor light = toQColor(nClrLight.value_or(GetSysColor(kit::COLOR_BTNHIGHLIGHT)));
  for (std::size_t n = 0; n < aCaption.size(); ++n) {
    const QString line = kit::toQt(aCaption[n]);
    // Each line sits nTxtHeight below the one before it, starting from the anchor nSTop.
    const int y = nSTop + static_cast<int>(n) * nTxtHeight;
    // Enabled text may get a light copy 1 pixel down-right and uses the hover colour while the
    // mouse is over it. Disabled text is always embossed in highlight and shadow.
    if (isEnabled()) {
      if (lLight) {
        p.setPen(light);
        writeAt(p, nSLeft + 1, y + 1, line, nAlign);
      }
      p.setPen(toQColor(lOver ? nClrOver : nClrText()));
      writeAt(p, nSLeft, y, line, nAlign);
    } else {
      p.setPen(toQColor(GetSysColor(kit::COLOR_BTNHIGHLIGHT)));
      writeAt(p, nSLeft + 1, y + 1, line, nAlign);
      p.setPen(toQColor(GetSysColor(kit::COLOR_BTNSHADOW)));
      writeAt(p, nSLeft, y, line, nAlign);
    }
  }
  // The box shows only on enabled labels.
  if (isEnabled() && lDrawBox) DrawBox(p, lOver);
  const QRect all(0, 0, width(), height());
  if (lShaded) frame3d(p, all, false);
  if (lRaised) frame3d(p, all, true);
  // A boxed label gets an inset outer frame and a raised frame 1 pixel inside it.
  if (lBox) {
    frame3d(p, all, false);
    frame3d(p, all.adjusted(1, 1, -1, -1), true);
  }
  if (border_) {
    p.setPen(toQColor(kit::nRGB(0, 0, 0)));
    p.drawRect(all.adjusted(0, 0, -1, -1));
  }
}

void TSSay::NcMouseMove() {
  // Only a label that is currently hovered reacts, so repeated leave events do nothing.
  if (!lOver) return;
  lOver = false;
  if (hovered() == this) hovered() = nullptr;
  // The message bar is cleared only by labels that set a message.
  if (!cMsg.empty())
    if (kit::TMsgBar* bar = messageBar()) bar->SetMsg({});
  repaint();
  if (bNonMOver) kit::protectedCall("mouse leave", [&] { bNonMOver(*this); });
}

void TSSay::MouseMove(int nRow, int nCol, int nFlags) {
  if (lDrag) {
    // Mouse positions are relative to the label, so moving by the offset from the press point
    // keeps that point under the cursor.
    if (dragging_) move(pos() + QPoint(nCol, nRow) - dragFrom_);
    // In design mode there is no hover handling; the base class gets the move.
    return kit::TControl::MouseMove(nRow, nCol, nFlags);
  }
  if (!isEnabled()) return kit::TControl::MouseMove(nRow, nCol, nFlags);
  if (!cMsg.empty())
    if (kit::TMsgBar* bar = messageBar()) bar->SetMsg(cMsg);
  if (!lOver) {
    // Entering this label first ends the hover on any other label, so only one is ever
    // highlighted.
    if (TSSay* before = hovered(); before && before != this) before->NcMouseMove();
    lOver = true;
    hovered() = this;
    repaint();
    if (bMOver) kit::protectedCall("mouse over", [&] { bMOver(*this); });
  }
  // The cursor is set on every move, not only on entry.
  setCursor(cursor_.cursor());
}

void TSSay::leaveEvent(QEvent* e) {
  kit::TControl::leaveEvent(e);
  // Leaving the widget ends the hover just as NcMouseMove does.
  kit::protectedCall("mouse leave", [&] { NcMouseMove(); });
}

void TSSay::LButtonDown(int nRow, int nCol, int nFlags) {
  if (lDrag) {
    dragging_ = true;
    // The press point is kept so MouseMove can drag by the offset from it.
    dragFrom_ = QPoint(nCol, nRow);
  }
  kit::TControl::LButtonDown(nRow, nCol, nFlags);
}

void TSSay::LButtonUp(int nRow, int nCol, int nFlags) {
  if (lDrag) {
    // Releasing ends a design-mode drag without running the action.
    dragging_ = false;
    return kit::TControl::LButtonUp(nRow, nCol, nFlags);
  }
  // The action runs on release, and only while the label is enabled.
  if (isEnabled() && bAction) bAction(*this);
  kit::TControl::LButtonUp(nRow, nCol, nFlags);
}

}  // namespace ui
