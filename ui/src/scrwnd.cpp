/*
 * Pairs a widget that lays out a client area beside optional scroll bars with a controller that
 * turns the bars' actions into pixel scrolls of that client. ScrollWindow only positions its
 * children; TScrWnd keeps its own logical position for each axis and wires each bar's signals to
 * the VScroll and HScroll family of handlers. Every handler goes through an Axis, which bundles a
 * bar, a pointer to that axis's stored position, the pixels per step and the orientation. scrollTo
 * then shifts the client by the difference between the stored and new positions and stores the new
 * one.
 */
#include "ui/scrwnd.h"

#include <QScrollBar>
#include <algorithm>

#include "gui/services.h"

namespace ui {

namespace {
// Width of a vertical bar and height of a horizontal one, taken out of the client area.
constexpr int kBarThickness = 16;
}

ScrollWindow::ScrollWindow(QWidget* parent, bool lVScroll, bool lHScroll) : QWidget(parent) {
  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("client"));
  if (lVScroll) vbar_ = new QScrollBar(Qt::Vertical, this);
  if (lHScroll) hbar_ = new QScrollBar(Qt::Horizontal, this);
}

// Example: a 200x100 window with both bars gives a 184x84 client, a vertical bar at x=184 that is
// 84 high, and a horizontal bar at y=84 that is 184 wide. The max(0, …) calls stop sizes from
// going negative when the window is smaller than a bar.
void ScrollWindow::resizeEvent(QResizeEvent*) {
  const int w = width() - (vbar_ ? kBarThickness : 0);
  const int h = height() - (hbar_ ? kBarThickness : 0);
  client_->setGeometry(0, 0, std::max(0, w), std::max(0, h));
  if (vbar_) vbar_->setGeometry(w, 0, kBarThickness, std::max(0, h));
  if (hbar_) hbar_->setGeometry(0, h, std::max(0, w), kBarThickness);
}

TScrWnd::TScrWnd(ScrollWindow* window, int nVMin, int nVMax, int nHMin, int nHMax) : QObject(window), wnd_(window) {
  SetScroll(nVMin, nVMax, nHMin, nHMax);
}

TScrWnd::Axis TScrWnd::vAxis() { return {wnd_->oVScroll(), &vPos_, kVPixels, true}; }
TScrWnd::Axis TScrWnd::hAxis() { return {wnd_->oHScroll(), &hPos_, kHPixels, false}; }

// The stored positions start from each bar's value after its range is set, so the first scroll is
// measured from there.
void TScrWnd::SetScroll(int nVMin, int nVMax, int nHMin, int nHMax) {
  if (QScrollBar* v = wnd_->oVScroll()) {
    v->setRange(nVMin, nVMax);
    vPos_ = v->value();
    wire(v, true);
  }
  if (QScrollBar* h = wnd_->oHScroll()) {
    h->setRange(nHMin, nHMax);
    hPos_ = h->value();
    wire(h, false);
  }
}

void TScrWnd::wire(QScrollBar* bar, bool vertical) {
  // Dropping this object's earlier connections first means a second SetScroll does not leave a bar
  // firing each handler twice.
  bar->disconnect(this);
  bar->setPageStep(kPage);
  bar->setSingleStep(1);
  connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, vertical](int action) {
    // The bar's slider position already holds where the action takes it;
    // the page moves are our own so that they stop at the range's ends.
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd:
      case QAbstractSlider::SliderSingleStepSub:
      case QAbstractSlider::SliderToMinimum:
      case QAbstractSlider::SliderToMaximum:
        vertical ? VScroll() : HScroll();
        break;
      case QAbstractSlider::SliderPageStepAdd:
        vertical ? VScrollPgDown() : HScrollPgDown();
        break;
      case QAbstractSlider::SliderPageStepSub:
        vertical ? VScrollPgUp() : HScrollPgUp();
        break;
      case QAbstractSlider::SliderMove:
        vertical ? VScrollTrack(bar->sliderPosition()) : HScrollTrack(bar->sliderPosition());
        break;
      default:
        break;
    }
  });
  connect(bar, &QAbstractSlider::sliderReleased, this, [this, bar, vertical] {
    vertical ? VScrollThumb(bar->sliderPosition()) : HScrollThumb(bar->sliderPosition());
  });
}

void TScrWnd::scrollTo(const Axis& a, int newPos) {
  kit::SysRefresh();
  // The stored position minus the new one, times the axis's pixels per step. Moving from 3 to 5
  // gives a negative delta, so the client content shifts up or left.
  const int delta = (*a.pos - newPos) * a.pixels;
  if (delta != 0) {
    QWidget* c = wnd_->client();
    a.vertical ? c->scroll(0, delta) : c->scroll(delta, 0);
  }
  *a.pos = newPos;
}

void TScrWnd::lineMove(const Axis& a) {
  // For line steps the bar has already moved, so its slider position is taken as the target.
  if (!a.bar || *a.pos < a.bar->minimum() || *a.pos > a.bar->maximum()) return;
  scrollTo(a, a.bar->sliderPosition());
}

void TScrWnd::thumbMove(const Axis& a, int nPos) {
  if (!a.bar || *a.pos < a.bar->minimum() || *a.pos > a.bar->maximum()) return;
  // A position outside the range goes no further than its end.
  a.bar->setSliderPosition(nPos);
  scrollTo(a, a.bar->sliderPosition());
}

void TScrWnd::pageMove(const Axis& a, int step) {
  if (!a.bar) return;
  int target;
  if (step > 0) {
    // Going past the end clamps to the maximum or minimum, and a page move from an end does
    // nothing at all.
    if (*a.pos >= a.bar->maximum()) return;
    target = std::min(*a.pos + step, a.bar->maximum());
  } else {
    if (*a.pos <= a.bar->minimum()) return;
    target = std::max(*a.pos + step, a.bar->minimum());
  }
  a.bar->setSliderPosition(target);
  scrollTo(a, target);
}

void TScrWnd::VScroll() { lineMove(vAxis()); }
void TScrWnd::HScroll() { lineMove(hAxis()); }
void TScrWnd::VScrollThumb(int nPos) { thumbMove(vAxis(), nPos); }
void TScrWnd::VScrollTrack(int nPos) { thumbMove(vAxis(), nPos); }
void TScrWnd::HScrollThumb(int nPos) { thumbMove(hAxis(), nPos); }
void TScrWnd::HScrollTrack(int nPos) { thumbMove(hAxis(), nPos); }
void TScrWnd::VScrollPgDown() { pageMove(vAxis(), kPage); }
void TScrWnd::VScrollPgUp() { pageMove(vAxis(), -kPage); }
void TScrWnd::HScrollPgDown() { pageMove(hAxis(), kPage); }
void TScrWnd::HScrollPgUp() { pageMove(hAxis(), -kPage); }

}  // namespace ui
