// The progress bar: its values, its gradient painting and its xBase object.
#include "ui/meter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "gui/dialog.h"
#include "gui/text.h"
#include "gui/xbase_bridge.h"
#include "xb/runtime.h"
#include "host/blanks.h"

namespace ui {

using kit::Color;

// Builds one colour per line of a bar, moving each channel from `from` toward `to` by
// |to-from|/span per line and truncating after every step, so the last line falls short of `to`.
// For example, 4 lines with red going from 0 to 255 step by 63.75 and give 0, 63, 126 and 189. The
// mirrored kind fills only the first half and copies each colour to the matching line from the far
// end, giving from, to, from.
std::vector<Color> gradientColors(Color from, Color to, int kind, int lines) {
  std::vector<Color> out;
  // A zero or negative line count gives an empty list.
  if (lines <= 0) return out;
  out.resize(static_cast<std::size_t>(lines));
  const bool mirrored = kind == kGradientMirrored;
  const double span = mirrored ? lines / 2.0 : lines;
  // Odd counts round up, so the middle line is written once by both index i and lines-1-i. For
  // example, 5 mirrored lines with red going from 0 to 255 use a span of 2.5 and a step of 102,
  // giving 0, 102, 204, 102, 0.
  const int count = mirrored ? (lines + 1) / 2 : lines;
  const int fromC[3] = {kit::redOf(from), kit::greenOf(from), kit::blueOf(from)};
  const int toC[3] = {kit::redOf(to), kit::greenOf(to), kit::blueOf(to)};
  double cur[3], step[3];
  for (int c = 0; c < 3; ++c) {
    cur[c] = fromC[c];
    step[c] = std::abs(toC[c] - fromC[c]) / span;
  }
  for (int i = 0; i < count; ++i) {
    Color col = kit::nRGB(static_cast<int>(cur[0]), static_cast<int>(cur[1]), static_cast<int>(cur[2]));
    out[static_cast<std::size_t>(i)] = col;
    if (mirrored) out[static_cast<std::size_t>(lines - 1 - i)] = col;
    for (int c = 0; c < 3; ++c) {
      cur[c] += toC[c] >= cur[c] ? step[c] : -step[c];
      cur[c] = std::clamp(std::trunc(cur[c]), 0.0, 255.0);
    }
  }
  return out;
}

// Options for a control redefined on a dialog: black text and pane, and nTipo 3.
MeterOptions MeterOptions::forReDefine() {
  MeterOptions o;
  o.nClrPane = kit::nRGB(0, 0, 0);
  o.nClrText = kit::nRGB(0, 0, 0);
  o.nTipo = 3;
  return o;
}

namespace {

// The pane and text colours of the window a control is put on.
void parentColors(QWidget* parent, Color& text, Color& pane) {
  // The defaults apply when there is no parent: black text on the button-face colour.
  text = kit::nRGB(0, 0, 0);
  pane = kit::GetSysColor(kit::COLOR_BTNFACE);
  if (!parent) return;
  // A dialog's own colours come first, then those of a kit control wrapping the widget, and
  // otherwise the Qt palette.
  if (auto* d = qobject_cast<kit::TDialog*>(parent)) {
    text = d->nClrText();
    pane = d->nClrPane();
  } else if (kit::Control* c = kit::Control::of(parent)) {
    text = c->nClrText();
    pane = c->nClrPane();
  } else {
    text = kit::fromQColor(parent->palette().color(QPalette::WindowText));
    pane = kit::fromQColor(parent->palette().color(QPalette::Window));
  }
}

// This binding always reads 1.0 and ignores writes. Because its value is never nil, Default()
// leaves it unchanged.
kit::Binding defaultValue() {
  return {[] { return kit::Value(1.0); }, [](const kit::Value&) {}};
}

}  // namespace

// After setup, the meter adds itself to its parent dialog or parent control. The ReDefine
// constructor below makes no such call.
TVMeter::TVMeter(QWidget* parent, int nTop, int nLeft, int nWidth, int nHeight, kit::Binding bValue,
                 const MeterOptions& options)
    : kit::TControl(parent, nTop, nLeft, nWidth, nHeight), bSetGet(bValue ? std::move(bValue) : defaultValue()) {
  setup(options);
  if (auto* d = qobject_cast<kit::TDialog*>(parent))
    d->AddControl(this);
  else if (auto* c = dynamic_cast<kit::TControl*>(kit::Control::of(parent)))
    c->AddControl(this);
}

TVMeter::TVMeter(kit::TDialog* dialog, int nId, kit::Binding bValue, const MeterOptions& options)
    : kit::TControl(dialog, nId), bSetGet(bValue ? std::move(bValue) : defaultValue()) {
  setup(options);
}

// Without lPixel, rows and columns become pixels at 14 and 8 each: row 2, column 5 gives top 28
// and left 40. Width and height are always taken as given.
TVMeter* TVMeter::New(QWidget* parent, int nRow, int nCol, kit::Binding bValue, int nWidth, int nHeight, bool lPixel,
                      MeterOptions options) {
  const int top = lPixel ? nRow : nRow * 14;
  const int left = lPixel ? nCol : nCol * 8;
  return new TVMeter(parent, top, left, nWidth, nHeight, std::move(bValue), options);
}

TVMeter* TVMeter::ReDefine(kit::TDialog* dialog, int nId, kit::Binding bValue, MeterOptions options) {
  return new TVMeter(dialog, nId, std::move(bValue), options);
}

// Explicit option colours override those taken from the parent. The final Default() call needs the
// binding already stored.
void TVMeter::setup(const MeterOptions& o) {
  total_ = o.nTotal;
  text_ = o.cText;
  percentage_ = !o.lNoPercentage;
  bar1_ = o.nClrBar1;
  bar2_ = o.nClrBar2;
  tipo_ = o.nTipo;
  vertical_ = o.lVertical;
  Color text, pane;
  parentColors(parentWidget(), text, pane);
  SetColor(o.nClrText.value_or(text), o.nClrPane.value_or(pane));
  if (o.oFont) SetFont(*o.oFont);
  // A progress bar only shows; it takes the focus only while being designed.
  setFocusPolicy(o.lDesign ? Qt::StrongFocus : Qt::NoFocus);
  Default();
}

void TVMeter::Default() {
  // Writes 0 only when the binding can both read and write and currently reads nil.
  if (bSetGet.get && kit::isNil(bSetGet.get()) && bSetGet.set) bSetGet.set(kit::Value(0.0));
}

double TVMeter::percent() const {
  // A zero total shows nothing, as the runtime's division rule gives 0.
  if (total_ == 0) return 0;
  // For example, value 3 of a total of 10 gives 30.
  return value_ / total_ * 100.0;
}

// After End() the call does nothing. With no argument, the value comes from the binding, and a
// non-number reads as 0. The binding is never written back.
void TVMeter::Set(std::optional<double> nValue) {
  if (ended_) return;
  double v = 0;
  if (nValue) {
    v = *nValue;
  } else if (bSetGet.get) {
    kit::Value got = bSetGet.get();
    if (auto* d = std::get_if<double>(&got)) v = *d;
  }
  // The value is clamped to 0..total only when the total is not negative.
  if (total_ >= 0) v = std::clamp(v, 0.0, total_);
  value_ = v;
  double p = percent();
  const double whole = std::floor(p);
  // The comparison uses the whole percent computed before this bump to 1. value_ is always
  // updated, but a repaint happens only when the whole percent differs from the floor of the last
  // stored one.
  if (p < 1) p = 1;
  if (whole == std::floor(perAnt_)) return;
  perAnt_ = p;
  Display();
}

// Repaints at once without re-clamping value_ or updating perAnt_.
void TVMeter::SetTotal(double nTotal) {
  total_ = nTotal;
  Display();
}

// ended_ makes every later Set() return early.
void TVMeter::End() {
  ended_ = true;
  hide();
}

void TVMeter::SetCaptionText(const std::string& cp1252) {
  text_ = cp1252;
  Display();
}

void TVMeter::SetBarColors(Color from, Color to) {
  bar1_ = from;
  bar2_ = to;
  Display();
}

// repaint() paints at once instead of scheduling a paint, so the bar updates while a long pass
// keeps the event loop busy.
void TVMeter::Display() { repaint(); }

// Joins the text, a space and the rounded percent, then trims, so an empty text or a missing
// percent leaves no stray space. For example, "Copying" at value 1 of total 3 gives "Copying 33%".
// Unlike percent(), a zero total divides by 1 here.
std::string TVMeter::caption() const {
  std::string c = text_.empty() ? std::string() : text_ + " ";
  if (percentage_) {
    const double total = total_ == 0 ? 1 : total_;
    c += std::to_string(std::llround(value_ * 100.0 / total)) + "%";
  }
  return host::trimmed(c);
}

// Length of the filled part along the bar: 30 percent of a 322-pixel width gives floor(3.22 * 30)
// = 96. Anything under 1 percent fills nothing.
int TVMeter::filledExtent() const {
  double p = percent();
  if (std::floor(p) == 0) return 0;
  if (p < 1) p = 1;
  const int full = vertical_ ? height() : width();
  return static_cast<int>(std::floor(full / 100.0 * p));
}

// The gradient runs across the bar's thickness: a horizontal bar gets one-pixel rows from top to
// bottom, and a vertical bar gets one-pixel columns from left to right.
void TVMeter::paintGradient(QPainter& p, const QRect& r, Color from, Color to) const {
  const int lines = vertical_ ? r.width() : r.height();
  const std::vector<Color> colors = gradientColors(from, to, tipo_, lines);
  for (int i = 0; i < lines; ++i) {
    const QColor c = kit::toQColor(colors[static_cast<std::size_t>(i)]);
    if (vertical_)
      p.fillRect(QRect(r.left() + i, r.top(), 1, r.height()), c);
    else
      p.fillRect(QRect(r.left(), r.top() + i, r.width(), 1), c);
  }
}

// A horizontal caption is centred in a single 14-pixel line. A vertical one stacks one character
// per 14-pixel line: 3 characters in a height of 100 start at (100-42)/2 = 29.
void TVMeter::paintCaption(QPainter& p, Color color) const {
  const QString text = kit::toQt(caption());
  if (text.isEmpty()) return;
  QFont f = font();
  // Drawn without smoothing, as a raster face is: each caption pixel is
  // either the text colour or the bar beneath it.
  f.setStyleStrategy(QFont::NoAntialias);
  p.setFont(f);
  p.setPen(kit::toQColor(color));
  const QFontMetrics fm(f);
  constexpr int kLine = 14;
  if (!vertical_) {
    const int left = (width() - fm.horizontalAdvance(text)) / 2;
    const int top = (height() - kLine) / 2 + 1;
    p.drawText(left, top + fm.ascent(), text);
    return;
  }
  const int top0 = (height() - static_cast<int>(text.size()) * kLine) / 2;
  for (qsizetype k = 0; k < text.size(); ++k) {
    const QString ch(text[k]);
    const int left = (width() - fm.horizontalAdvance(ch)) / 2;
    p.drawText(left, top0 + static_cast<int>(k) * kLine + fm.ascent(), ch);
  }
}

// Paints the whole bar in one scheme, then repaints a clipped part in the other, so the caption
// changes colour exactly at the fill edge. A horizontal bar fills from the left. A vertical bar
// starts fully coloured and repaints its unfilled top in system colours, so it fills from the
// bottom.
void TVMeter::Paint(QPainter& p) {
  const Color black = kit::nRGB(0, 0, 0);
  const Color sysFrom = kit::GetSysColor(kit::COLOR_BTNSHADOW);
  const Color sysTo = kit::GetSysColor(kit::COLOR_BTNHIGHLIGHT);
  const int extent = filledExtent();
  if (!vertical_) {
    paintGradient(p, rect(), sysFrom, sysTo);
    paintCaption(p, black);
    if (extent > 0) {
      const QRect filled(0, 0, extent, height());
      // save and restore drop the clip again after the filled part is drawn.
      p.save();
      p.setClipRect(filled);
      paintGradient(p, filled, bar1_, bar2_);
      paintCaption(p, barText_);
      p.restore();
    }
    return;
  }
  paintGradient(p, rect(), bar1_, bar2_);
  paintCaption(p, barText_);
  const int empty = height() - extent;
  if (empty > 0) {
    const QRect top(0, 0, width(), empty);
    p.save();
    p.setClipRect(top);
    paintGradient(p, top, sysFrom, sysTo);
    paintCaption(p, black);
    p.restore();
  }
}

// --- the xBase object ---------------------------------------------------------

class MeterObject final : public xb::Object {
 public:
  // m_ becomes null once the meter is deleted. kit_ is the general control object that receives
  // every message not handled here.
  explicit MeterObject(TVMeter* m) : m_(m), kit_(kit::objectOf(m)) {}

  std::string className() const override { return "TVMETER"; }

  // Messages are compared exactly as received. Missing or non-number arguments become nullopt, so
  // SET with no argument reads the binding and SETTOTAL falls back to 0.
  xb::Value send(xb::Runtime& rt, std::string_view message, std::vector<xb::Value>& args) override {
    TVMeter* m = m_.data();
    if (!m) return {};
    auto num = [&](std::size_t i) -> std::optional<double> {
      if (i < args.size() && args[i].isNumber()) return args[i].asNumber();
      return std::nullopt;
    };
    const std::string msg(message);
    if (msg == "CLASSNAME") return xb::Value::text(className());
    if (msg == "SET") {
      m->Set(num(0));
      return {};
    }
    if (msg == "SETTOTAL") {
      m->SetTotal(num(0).value_or(0));
      return {};
    }
    if (msg == "NTOTAL") return xb::Value::number(m->nTotal());
    if (msg == "_NTOTAL") {
      // Sets the total directly without repainting, unlike SETTOTAL.
      m->total_ = num(0).value_or(0);
      return {};
    }
    if (msg == "NPERANT") return xb::Value::number(m->nPerAnt());
    if (msg == "CTEXT") return xb::Value::text(m->cText());
    if (msg == "_CTEXT") {
      // A missing or non-text argument clears the caption text.
      m->SetCaptionText(!args.empty() && args[0].isText() ? args[0].asText() : std::string());
      return {};
    }
    if (msg == "LPERCENTAGE") return xb::Value::logical(m->lPercentage());
    if (msg == "LVERTICAL") return xb::Value::logical(m->lVertical());
    if (msg == "NTIPO") return xb::Value::number(m->nTipo());
    if (msg == "NCLRBAR1") return xb::Value::number(m->nClrBar1());
    if (msg == "NCLRBAR2") return xb::Value::number(m->nClrBar2());
    if (msg == "DISPLAY" || msg == "PAINT") {
      m->Display();
      return xb::Value::integer(0);
    }
    if (msg == "DEFAULT") {
      m->Default();
      return {};
    }
    if (msg == "END") {
      m->End();
      return xb::Value::logical(true);
    }
    // Any other message goes to the general control object.
    return kit_.asObject()->send(rt, message, args);
  }

 private:
  QPointer<TVMeter> m_;
  xb::Value kit_;
};

// A null meter gives nil. Every call makes a new wrapper around the same meter.
xb::Value meterObject(TVMeter* meter) {
  if (!meter) return {};
  return xb::Value::object(std::make_shared<MeterObject>(meter));
}

}  // namespace ui
