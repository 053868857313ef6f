/*
 * Timers that run an action at an interval, either through a lazily made QTimer or, in manual
 * mode, only when fireTimers() is called. Every TTimer adds itself to a process-wide list on
 * construction and removes itself on destruction, and fireTimers walks that list. The manual flag
 * is read in Activate, so a timer activated while it is off gets a QTimer that later switching the
 * flag does not stop.
 */
#include "gui/timer.h"

#include <QTimer>
#include <algorithm>
#include <vector>

#include "gui/protect.h"

namespace kit {
namespace {
bool gManual = false;
std::vector<TTimer*>& live() {
  static std::vector<TTimer*> v;
  return v;
}
}  // namespace

TTimer::TTimer(int nInterval, std::function<void()> bAction, QObject* parent)
    : QObject(parent), interval_(nInterval), action_(std::move(bAction)) {
  live().push_back(this);
}

TTimer::~TTimer() {
  auto& v = live();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void TTimer::Activate() {
  // An ended timer never starts again.
  if (ended_) return;
  active_ = true;
  if (gManual) return;
  // The QTimer is parented to this object, so Qt deletes it along with the TTimer.
  if (!timer_) {
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] { fire(); });
  }
  timer_->start(interval_);
}

void TTimer::DeActivate() {
  active_ = false;
  if (timer_) timer_->stop();
}

void TTimer::End() {
  DeActivate();
  ended_ = true;
}

void TTimer::SetTime(int nInterval) {
  interval_ = nInterval;
  // Only a running QTimer restarts with the new interval; a stopped one picks it up at its next
  // Activate.
  if (timer_ && timer_->isActive()) timer_->start(interval_);
}

void TTimer::fire() {
  // Both the QTimer path and fireTimers end here, so a deactivated timer or one with no action
  // does nothing.
  if (!active_ || !action_) return;
  protectedCall("timer", [&] { action_(); });
}

void TTimer::setManualMode(bool manual) { gManual = manual; }
bool TTimer::manualMode() { return gManual; }

int TTimer::fireTimers() {
  // A tick may create or end timers: run over a snapshot, skipping the dead.
  std::vector<TTimer*> snapshot = live();
  int ran = 0;
  for (TTimer* t : snapshot) {
    auto& v = live();
    // A timer destroyed by an earlier action in this pass is no longer in the list and is skipped;
    // the returned count covers only the timers that actually fired.
    if (std::find(v.begin(), v.end(), t) == v.end() || !t->active_) continue;
    t->fire();
    ++ran;
  }
  return ran;
}

}  // namespace kit
